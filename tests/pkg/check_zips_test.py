#!/usr/bin/env python3
"""check_zips_test.py - shows that check_zips.py passes a good pair of zips
and names the fault in each broken one: small build directories and zips
made here (with Python's zipfile), read by the checker through unzip.

    python3 tests/pkg/check_zips_test.py
"""
import os
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import check_zips  # noqa: E402

VERSION = "4.0"
README = "# trax\n\nA line in plain ASCII.\nThe German file writes \u00fc as 81h \u2013 one byte.\n"
LICENSE = "MIT License\n\nCopyright (c) 2026 The trax developers\n"
ENGLISH = "m00 Usage\nm01 Files\n"
GERMAN = "m00 Aufruf\nm01 Dateien\n"
DOS_EXE = b"MZ" + bytes(62) + b"the DOS program"


def windows_exe(machine=b"\x64\x86"):
    head = bytearray(b"MZ" + bytes(0x3E))
    head[0x3C:0x40] = (0x40).to_bytes(4, "little")
    return bytes(head) + b"PE\0\0" + machine + bytes(20)


def crlf(text):
    return text.replace("\n", "\r\n").encode("cp437", errors="replace")


LSM_LINES = [
    "Begin3",
    "Title:          trax",
    "Version:        " + VERSION,
    "Entered-date:   2026-12-25",
    "Description:    Walks directory trees on DOS drives and lists, prints or",
    "                runs a command on every file that matches a pattern",
    "Keywords:       file, directory, tree",
    "Author:         The trax developers",
    "Maintained-by:  trax maintainers <maintainers@trax.example.org>",
    "Platforms:      DOS",
    "Copying-policy: MIT License",
    "End",
]


def lsm(lines):
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def replace_line(start, new):
    """The LSM with the line that starts with start replaced (None drops it)."""
    lines = []
    for line in LSM_LINES:
        if line.startswith(start):
            if new is not None:
                lines.append(new)
        else:
            lines.append(line)
    return lsm(lines)


def good_dos():
    return {
        "APPINFO/": None,
        "APPINFO/TRAX.LSM": lsm(LSM_LINES),
        "BIN/": None,
        "BIN/TRAX.EXE": DOS_EXE,
        "BIN/TRAX.MSG": crlf(ENGLISH),
        "DOC/": None,
        "DOC/TRAX/": None,
        "DOC/TRAX/LICENSE.TXT": crlf(LICENSE),
        "DOC/TRAX/README.TXT": crlf(README),
    }


def good_win():
    return {
        "trax.exe": windows_exe(),
        "TRAX.MSG": crlf(ENGLISH),
        "TRAX_DE.MSG": crlf(GERMAN),
        "README.txt": README.replace("\n", "\r\n").encode("utf-8"),
        "LICENSE.txt": crlf(LICENSE),
    }


def with_(entries, **changes):
    """entries with some replaced; a value of False removes the entry.
    Keyword names stand for paths: __ is a slash, _ a dot."""
    result = dict(entries)
    for key, value in changes.items():
        name = key.replace("__", "/").replace("_", ".")
        if value is False:
            result.pop(name, None)
        else:
            result[name] = value
    return result


def without(entries, name):
    """entries without the one of that path."""
    return {k: v for k, v in entries.items() if k != name}


class Fixture:
    """A source tree, the two build directories and where the zips go."""

    def __init__(self, root):
        self.root = root
        self.top = os.path.join(root, "top")
        self.dos_build = os.path.join(root, "build-dos")
        self.win_build = os.path.join(root, "build-win")
        self.write(os.path.join(self.top, "README.md"), README.encode("utf-8"))
        self.write(os.path.join(self.top, "LICENSE"), LICENSE.encode("ascii"))
        self.write(os.path.join(self.top, "msg", "TRAX.MSG"), ENGLISH.encode("ascii"))
        self.write(os.path.join(self.top, "msg", "TRAX_DE.MSG"), GERMAN.encode("ascii"))
        self.write(os.path.join(self.dos_build, "TRAX.EXE"), DOS_EXE)
        self.write(os.path.join(self.dos_build, "TRAX.MSG"), crlf(ENGLISH))
        self.write(os.path.join(self.win_build, "trax.exe"), windows_exe())
        self.write(os.path.join(self.win_build, "TRAX.MSG"), ENGLISH.encode("ascii"))
        self.write(os.path.join(self.win_build, "TRAX_DE.MSG"), GERMAN.encode("ascii"))
        # The build's own subdirectories (a Linux build for comparisons) are no part of it.
        self.write(os.path.join(self.win_build, "linux", "TRAX.MSG"), ENGLISH.encode("ascii"))
        # What else a build directory holds is not packaged.
        self.write(os.path.join(self.win_build, "e2e.msg"), b"m00 test\n")
        self.write(os.path.join(self.win_build, "CMakeCache.txt"), b"\n")

    @staticmethod
    def write(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def zip(self, name, entries):
        path = os.path.join(self.root, name)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for entry, data in entries.items():
                if data is None:
                    z.writestr(zipfile.ZipInfo(entry), b"")
                else:
                    z.writestr(entry, data)
        return path


class CheckZipsTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.fx = Fixture(self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def dos_problems(self, entries):
        path = self.fx.zip("trax-dos.zip", entries)
        return check_zips.check_dos(path, self.fx.dos_build, self.fx.top, VERSION)

    def win_problems(self, entries):
        path = self.fx.zip("trax-win64.zip", entries)
        return check_zips.check_win(path, self.fx.win_build, self.fx.top)

    def test_GoodZips_PassEveryCheck(self):
        self.assertEqual(self.dos_problems(good_dos()), [])
        self.assertEqual(self.win_problems(good_win()), [])

    def test_BrokenDosZip_NamesTheFault(self):
        cases = [
            ("lower-case name", with_(good_dos(), BIN__TRAX_EXE=False, **{"BIN/trax.exe": DOS_EXE}),
             "trax.exe is not an 8.3 upper-case name"),
            ("long name", with_(good_dos(), **{"DOC/TRAX/READMEFILE.TXT": crlf(README)}),
             "READMEFILE.TXT is not an 8.3 upper-case name"),
            ("long directory", with_(good_dos(), **{"DOCUMENTS/": None}),
             "DOCUMENTS is not an 8.3 upper-case name"),
            ("extra file", with_(good_dos(), **{"BIN/PLATEST.EXE": DOS_EXE}),
             "holds BIN/PLATEST.EXE, which it should not"),
            ("no message file", with_(good_dos(), BIN__TRAX_MSG=False), "lacks BIN/TRAX.MSG"),
            ("no LSM", with_(good_dos(), APPINFO__TRAX_LSM=False), "lacks APPINFO/TRAX.LSM"),
            ("README with LF", with_(good_dos(), DOC__TRAX__README_TXT=README.encode("cp437", errors="replace")),
             "README.TXT is not CR LF text: a line ends with LF alone"),
            ("licence with a lone CR", with_(good_dos(), DOC__TRAX__LICENSE_TXT=crlf(LICENSE) + b"x\rx\r\n"),
             "LICENSE.TXT is not CR LF text: it holds a CR that ends no line"),
            ("last line open", with_(good_dos(), BIN__TRAX_MSG=crlf(ENGLISH) + b"m02 x"),
             "TRAX.MSG is not CR LF text: its last line does not end with CR LF"),
            ("stale program", with_(good_dos(), BIN__TRAX_EXE=DOS_EXE + b"old"),
             "BIN/TRAX.EXE is not the build's TRAX.EXE"),
            ("another licence", with_(good_dos(), DOC__TRAX__LICENSE_TXT=crlf("GPL\n")),
             "LICENSE.TXT is not LICENSE"),
            ("README cut short", with_(good_dos(), DOC__TRAX__README_TXT=crlf("# trax\n")),
             "README.TXT has 2 lines, README.md 5"),
            ("LSM without Begin3", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("Begin3", None)),
             "the LSM does not parse: the first line is not Begin3"),
            ("LSM without End", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("End", None)),
             "the LSM does not parse: the last line is not End"),
            ("LSM line not a field", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("Keywords", "Keywords file")),
             "the LSM does not parse: line 7 is not Field: value"),
            ("LSM field twice", with_(good_dos(), APPINFO__TRAX_LSM=lsm(LSM_LINES[:2] + LSM_LINES[1:])),
             "the LSM does not parse: line 3: Title a second time"),
            ("LSM with LF", with_(good_dos(), APPINFO__TRAX_LSM=lsm(LSM_LINES).replace(b"\r", b"")),
             "TRAX.LSM is not CR LF text"),
            ("LSM field missing", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("Maintained-by", None)),
             "the LSM has no Maintained-by"),
            ("LSM field empty", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("Author", "Author:")),
             "the LSM has no Author"),
            ("LSM of another version", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("Version", "Version: 3.9")),
             "the LSM says Version 3.9, not 4.0"),
            ("LSM date as DDMMMYY", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("Entered-date", "Entered-date: 25DEC26")),
             "Entered-date '25DEC26' is not a date YYYY-MM-DD"),
            ("LSM date that is no day", with_(good_dos(), APPINFO__TRAX_LSM=replace_line("Entered-date", "Entered-date: 2026-02-30")),
             "Entered-date '2026-02-30' is not a date YYYY-MM-DD"),
        ]
        for label, entries, fault in cases:
            with self.subTest(label):
                problems = self.dos_problems(entries)
                self.assertTrue(any(fault in p for p in problems), "%s not in %s" % (fault, problems))

    def test_BrokenWindowsZip_NamesTheFault(self):
        cases = [
            ("no German", without(good_win(), "TRAX_DE.MSG"), "lacks TRAX_DE.MSG"),
            ("a build subdirectory's file", with_(good_win(), linux__TRAX_MSG=crlf(ENGLISH)),
             "holds linux/TRAX.MSG, which it should not"),
            ("a test file", with_(good_win(), e2e_msg=b"m00 test\r\n"), "holds e2e.msg, which it should not"),
            ("a DOS program", with_(good_win(), trax_exe=DOS_EXE), "trax.exe is not a 64-bit Windows program"),
            ("a 32-bit program", with_(good_win(), trax_exe=windows_exe(b"\x4c\x01")),
             "trax.exe is not a 64-bit Windows program"),
            ("README with LF", with_(good_win(), README_txt=README.encode("utf-8")), "README.txt is not CR LF text"),
            ("message file with LF", with_(good_win(), TRAX_MSG=ENGLISH.encode("ascii")), "TRAX.MSG is not CR LF text"),
            ("an old README", with_(good_win(), README_txt=crlf("# trax\n")), "README.txt is not README.md"),
            ("no licence", with_(good_win(), LICENSE_txt=False), "lacks LICENSE.txt"),
        ]
        for label, entries, fault in cases:
            with self.subTest(label):
                problems = self.win_problems(entries)
                self.assertTrue(any(fault in p for p in problems), "%s not in %s" % (fault, problems))

    def test_WindowsBuildWithoutGerman_FailsForTheMissingLanguage(self):
        os.remove(os.path.join(self.fx.win_build, "TRAX_DE.MSG"))
        problems = self.win_problems(without(good_win(), "TRAX_DE.MSG"))
        self.assertIn("the messages of msg/TRAX_DE.MSG are not in %s" % os.path.join(self.fx.root, "trax-win64.zip"),
                      problems)

    def test_LsmContinuationLine_JoinsTheField(self):
        fields = check_zips.parse_lsm(lsm(LSM_LINES).decode("ascii"))
        self.assertEqual(fields["Description"],
                         "Walks directory trees on DOS drives and lists, prints or "
                         "runs a command on every file that matches a pattern")
        self.assertEqual(len(fields), len(check_zips.LSM_FIELDS))


if __name__ == "__main__":
    unittest.main(verbosity=1)
