#!/usr/bin/env python3
"""check_zips.py - checks the Windows and DOS zip packages of trax.

    check_zips.py --version 4.0 [--top DIR]
                  [--dos trax-4.0-dos.zip --dos-build build-dos]
                  [--win trax-4.0-win64.zip --win-build build-win]

Each zip is read as unzip reads it (unzip -l is shown, unzip -Z1 gives the
names, unzip -p the contents, unzip -tq tests it) and must hold exactly the
expected entries:

  DOS (a FreeDOS package; names 8.3, upper case, every level):
    APPINFO/TRAX.LSM     the package's LSM entry
    BIN/TRAX.EXE         the DOS build's program, byte for byte
    BIN/TRAX.MSG         its message file (and every other TRAX*.MSG of it)
    DOC/TRAX/README.TXT  the README, in code page 437
    DOC/TRAX/LICENSE.TXT the licence
    and the directory entries APPINFO/ BIN/ DOC/ DOC/TRAX/
  Windows:
    trax.exe             the Windows build's program (PE32+, x86-64)
    TRAX*.MSG            the message files beside it, as the build names
                         them; every language of msg/ must be among them
    README.txt, LICENSE.txt

Every text file (.TXT, .LSM, .MSG) is CR LF text: each line ends with CR LF
and no CR stands alone.  The LSM entry must parse: Begin3, Field: value
lines (an indented line continues the field before it), End; every field
an LSM carries present once and not empty, the version the given one, the
entered date a real date written YYYY-MM-DD.

Ends with 0 when every check passes, 1 otherwise (each failure is named).
"""
import argparse
import datetime
import os
import re
import subprocess
import sys

LSM_FIELDS = ("Title", "Version", "Entered-date", "Description", "Keywords",
              "Author", "Maintained-by", "Platforms", "Copying-policy")
TEXT_EXTENSIONS = (".TXT", ".LSM", ".MSG")
# What DOS allows in a short name besides letters and digits.
DOS_NAME_CHARS = "A-Z0-9_!#$%&'()@^`{}~-"
DOS_NAME = re.compile(r"^[%s]{1,8}(\.[%s]{1,3})?$" % (DOS_NAME_CHARS, DOS_NAME_CHARS))


class LsmError(Exception):
    pass


def parse_lsm(text):
    """The fields of an LSM entry as a dict; raises LsmError on bad syntax."""
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != "Begin3":
        raise LsmError("the first line is not Begin3")
    if lines[-1] != "End":
        raise LsmError("the last line is not End")
    fields = {}
    last = None
    for number, line in enumerate(lines[1:-1], start=2):
        if line.strip() == "":
            raise LsmError("line %d is empty" % number)
        if line[0] in " \t":
            if last is None:
                raise LsmError("line %d continues no field" % number)
            fields[last] = (fields[last] + " " + line.strip()).strip()
            continue
        match = re.match(r"^([A-Za-z][A-Za-z0-9-]*):(.*)$", line)
        if match is None:
            raise LsmError("line %d is not Field: value: %r" % (number, line))
        name = match.group(1)
        if name in ("Begin3", "End"):
            raise LsmError("line %d: %s inside the entry" % (number, name))
        if name in fields:
            raise LsmError("line %d: %s a second time" % (number, name))
        fields[name] = match.group(2).strip()
        last = name
    return fields


def lsm_problems(text, version):
    """What is wrong with an LSM entry (an empty list when nothing is)."""
    try:
        fields = parse_lsm(text)
    except LsmError as e:
        return ["the LSM does not parse: %s" % e]
    problems = []
    for name in LSM_FIELDS:
        if not fields.get(name):
            problems.append("the LSM has no %s" % name)
    if fields.get("Version") and fields["Version"] != version:
        problems.append("the LSM says Version %s, not %s" % (fields["Version"], version))
    date = fields.get("Entered-date")
    if date:
        try:
            if not re.match(r"^\d{4}-\d{2}-\d{2}$", date):
                raise ValueError
            datetime.date.fromisoformat(date)
        except ValueError:
            problems.append("the LSM's Entered-date %r is not a date YYYY-MM-DD" % date)
    return problems


def crlf_problem(data):
    """Why data is not CR LF text, or None."""
    if not data:
        return "it is empty"
    if data.count(b"\n") != data.count(b"\r\n"):
        return "a line ends with LF alone"
    if data.count(b"\r") != data.count(b"\r\n") and not data.endswith(b"\r"):
        return "it holds a CR that ends no line"
    if not data.endswith(b"\r\n"):
        return "its last line does not end with CR LF"
    return None


def dos_name_problem(entry):
    """Why a zip entry's path is not DOS 8.3 upper case, or None."""
    for part in entry.rstrip("/").split("/"):
        if not DOS_NAME.match(part):
            return "%s is not an 8.3 upper-case name" % part
    return None


def lines_of(data):
    return data.replace(b"\r\n", b"\n").split(b"\n")


def is_pe_x86_64(data):
    if data[:2] != b"MZ" or len(data) < 0x40:
        return False
    pe = int.from_bytes(data[0x3C:0x40], "little")
    return data[pe:pe + 4] == b"PE\0\0" and data[pe + 4:pe + 6] == b"\x64\x86"


class Zip:
    def __init__(self, path):
        self.path = path

    def listing(self):
        return subprocess.run(["unzip", "-l", self.path], check=True,
                              capture_output=True, text=True).stdout

    def names(self):
        out = subprocess.run(["unzip", "-Z1", self.path], check=True,
                             capture_output=True, text=True).stdout
        return [n for n in out.split("\n") if n]

    def read(self, name):
        # unzip takes the name as a pattern: brackets are escaped.
        pattern = re.sub(r"([\[\]*?])", r"[\1]", name)
        return subprocess.run(["unzip", "-p", self.path, pattern], check=True,
                              capture_output=True).stdout

    def tested(self):
        return subprocess.run(["unzip", "-tq", self.path],
                              capture_output=True).returncode == 0


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def compare_names(zip_, expected, problems):
    names = zip_.names()
    if len(names) != len(set(names)):
        problems.append("%s holds an entry twice" % zip_.path)
    missing = sorted(set(expected) - set(names))
    extra = sorted(set(names) - set(expected))
    for name in missing:
        problems.append("%s lacks %s" % (zip_.path, name))
    for name in extra:
        problems.append("%s holds %s, which it should not" % (zip_.path, name))
    return names


def check_text_files(zip_, names, problems):
    for name in names:
        if name.upper().endswith(TEXT_EXTENSIONS):
            why = crlf_problem(zip_.read(name))
            if why:
                problems.append("%s: %s is not CR LF text: %s" % (zip_.path, name, why))


def message_files(build):
    """The message files of a build directory, as paths relative to it:
    TRAX*.MSG beside the program (the build's subdirectories hold no part
    of the package)."""
    found = []
    for entry in sorted(os.listdir(build)):
        path = os.path.join(build, entry)
        if os.path.isfile(path) and re.match(r"^TRAX[^/]*\.MSG$", entry, re.I):
            found.append(entry)
    return found


def check_dos(zip_path, build, top, version):
    problems = []
    zip_ = Zip(zip_path)
    if not zip_.tested():
        return ["%s fails unzip -t" % zip_path]
    messages = ["BIN/" + m for m in message_files(build) if "/" not in m]
    expected = ["APPINFO/", "APPINFO/TRAX.LSM", "BIN/", "BIN/TRAX.EXE",
                "DOC/", "DOC/TRAX/", "DOC/TRAX/LICENSE.TXT", "DOC/TRAX/README.TXT"]
    expected += [m for m in messages if m not in expected]
    if "BIN/TRAX.MSG" not in expected:
        problems.append("%s holds no TRAX.MSG" % build)
    names = compare_names(zip_, expected, problems)
    for name in names:
        why = dos_name_problem(name)
        if why:
            problems.append("%s: %s" % (zip_path, why))
    check_text_files(zip_, names, problems)
    present = set(names)
    if "BIN/TRAX.EXE" in present:
        exe = zip_.read("BIN/TRAX.EXE")
        if exe[:2] != b"MZ":
            problems.append("BIN/TRAX.EXE is not a DOS program")
        if exe != read_file(os.path.join(build, "TRAX.EXE")):
            problems.append("BIN/TRAX.EXE is not the build's TRAX.EXE")
    for name in messages:
        if name in present and zip_.read(name) != read_file(os.path.join(build, name[4:])):
            problems.append("%s is not the build's %s" % (name, name[4:]))
    if "DOC/TRAX/LICENSE.TXT" in present:
        if lines_of(zip_.read("DOC/TRAX/LICENSE.TXT")) != lines_of(read_file(os.path.join(top, "LICENSE"))):
            problems.append("DOC/TRAX/LICENSE.TXT is not LICENSE")
    if "DOC/TRAX/README.TXT" in present:
        # Code page 437 for DOS: the lines in plain ASCII are the README's own.
        shipped = lines_of(zip_.read("DOC/TRAX/README.TXT"))
        source = lines_of(read_file(os.path.join(top, "README.md")))
        if len(shipped) != len(source):
            problems.append("DOC/TRAX/README.TXT has %d lines, README.md %d" % (len(shipped), len(source)))
        elif any(s.isascii() and s != d for s, d in zip(source, shipped)):
            problems.append("DOC/TRAX/README.TXT differs from README.md")
    if "APPINFO/TRAX.LSM" in present:
        data = zip_.read("APPINFO/TRAX.LSM")
        try:
            text = data.decode("ascii")
        except UnicodeDecodeError:
            problems.append("APPINFO/TRAX.LSM is not plain ASCII")
        else:
            problems += lsm_problems(text, version)
    return problems


def check_win(zip_path, build, top):
    problems = []
    zip_ = Zip(zip_path)
    if not zip_.tested():
        return ["%s fails unzip -t" % zip_path]
    messages = message_files(build)
    if not messages:
        problems.append("%s holds no message file" % build)
    expected = ["trax.exe", "README.txt", "LICENSE.txt"] + messages
    names = compare_names(zip_, expected, problems)
    check_text_files(zip_, names, problems)
    present = set(names)
    if "trax.exe" in present:
        exe = zip_.read("trax.exe")
        if not is_pe_x86_64(exe):
            problems.append("trax.exe is not a 64-bit Windows program")
        if exe != read_file(os.path.join(build, "trax.exe")):
            problems.append("trax.exe is not the build's trax.exe")
    shipped = {tuple(lines_of(zip_.read(m))) for m in messages if m in present}
    for source in sorted(os.listdir(os.path.join(top, "msg"))):
        if source.upper().endswith(".MSG"):
            if tuple(lines_of(read_file(os.path.join(top, "msg", source)))) not in shipped:
                problems.append("the messages of msg/%s are not in %s" % (source, zip_path))
    for name, source in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
        if name in present and lines_of(zip_.read(name)) != lines_of(read_file(os.path.join(top, source))):
            problems.append("%s is not %s" % (name, source))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--version", required=True)
    parser.add_argument("--top", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--dos")
    parser.add_argument("--dos-build")
    parser.add_argument("--win")
    parser.add_argument("--win-build")
    args = parser.parse_args()
    if bool(args.dos) != bool(args.dos_build) or bool(args.win) != bool(args.win_build):
        parser.error("each zip needs the build directory it was made from")
    for path in (args.dos, args.win):
        if path:
            print(Zip(path).listing(), end="")
    problems = []
    if args.dos:
        problems += check_dos(args.dos, args.dos_build, args.top, args.version)
    if args.win:
        problems += check_win(args.win, args.win_build, args.top)
    for p in problems:
        print("FAIL: %s" % p, file=sys.stderr)
    if problems:
        return 1
    for path in (args.dos, args.win):
        if path:
            print("%s: ok" % path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
