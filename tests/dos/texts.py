"""texts.py - the texts of the tests' message file by the message each
stands for.

tests/data/e2e.msg gives every entry its own key as its text, in capitals
(entry e11 reads "E11"); tests/e2e/texts.h names each after its English
text (FILES for "E11").  The names here are read from that header, so the
Linux and the DOSBox cases say the same name for the same text.
"""
import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "texts.h")

with open(_HEADER, encoding="ascii") as _f:
    for _name, _text in re.findall(r'^inline const std::string (\w+) = "([^"\\]*)";', _f.read(), re.M):
        globals()[_name] = _text
