"""model.py - what a case of the DOSBox suite says.

A Group is one fixture: the drives with their files, where TRAX.EXE lies and
which message file lies beside it, and the cases that run on it, in order,
in one DOSBox session.  Cases of a group share the drives: a case sees what
the cases before it left, and the files a case names are looked at once the
whole session has ended.

Text is handled as latin-1 strings, one character per byte, so code page 437
bytes (box lines, shades) compare as they are.
"""
from dataclasses import dataclass, field
from typing import Optional


@dataclass
class Drive:
    files: dict = field(default_factory=dict)  # "S\\F0.TXT" -> content (str)
    dirs: tuple = ()                           # empty directories
    label: Optional[str] = None                # the volume label, or none
    days: dict = field(default_factory=dict)   # "S\\A\\F1.TXT" -> (year, month, day)


@dataclass
class Case:
    name: str
    args: list
    input: Optional[str] = ""   # standard input; None: the NUL device
    keys: Optional[str] = None  # typed at the console instead (KEYS.COM notation)
    cwd: str = "C:\\"           # current drive and directory at the start
    code: int = 0               # the exit code
    # The console, with the walk's spinner and its wipe taken out (lines()):
    out: Optional[str] = None   # exactly
    has: tuple = ()             # holds each of these
    lacks: tuple = ()           # holds none of these
    match: Optional[str] = None # a regular expression found in it
    raw: Optional[str] = None   # the console exactly, spinner and all
    # Files, by DOS path, looked at after the session:
    files: dict = field(default_factory=dict)    # path -> exact content
    patterns: dict = field(default_factory=dict) # path -> regular expression, whole file
    holds: dict = field(default_factory=dict)    # path -> tuple of texts it holds
    absent: tuple = ()                            # paths that must not exist
    # Where the case comes from, and how DOS differs:
    host: str = ""              # the Linux end-to-end case it mirrors, if any
    dos: dict = field(default_factory=dict)  # fields that differ in DOSBox, and "why"
    dos_only: bool = False      # no Linux counterpart: a behaviour of the DOS layer
    win: dict = field(default_factory=dict)  # fields that differ on Windows (harness.py --wine), and "why"
    report: bool = False        # its console is what harness.py --report writes


@dataclass
class Group:
    name: str
    drives: dict                # letter -> Drive
    cases: list
    messages: Optional[str] = "e2e"  # "e2e" (tests/data/e2e.msg), "english", or None
    program_drive: str = "Y"    # the drive TRAX.EXE lies on; "C" puts it in C:'s root
    program: str = "TRAX.EXE"   # or PLATEST.EXE, the test of the DOS platform alone
    memory: str = "ems=true\nxms=true"  # the [dos] settings of DOSBox's configuration
    dos_only: bool = False
