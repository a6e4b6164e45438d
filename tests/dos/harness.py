#!/usr/bin/env python3
"""harness.py - runs TRAX.EXE end to end inside a headless DOSBox.

    harness.py --exe build-dos/TRAX.EXE [--english build-dos/TRAX.MSG]
               [--report tests/dos/SYS-REPORT.txt] [--only TEXT] [--keep]
    harness.py --host build/trax          (the same cases on the Linux build)
    harness.py --wine build-win/trax.exe  (and on the Windows build under Wine)

Each group of cases.py is one DOSBox session.  Its drives are directories
of a temporary tree, mounted with DOSBox's MOUNT; TRAX.EXE lies in Y:\\ with
its message file beside it (tests/data/e2e.msg as a DOS text file) unless
the group puts it on C:.  X:\\ holds each case's standard input
(X:\\IN\\Cnn.IN) and what it leaves: its console (X:\\OUT\\Cnn.OUT, output
redirected with >) and its exit code (X:\\OUT\\Cnn.COD, written by a chain
of IF ERRORLEVEL).  A case that types at the console runs with the console
as its standard input, after X:\\KEYS.COM has put its keys into the BIOS
keyboard buffer.  Once DOSBox has ended, the console, the code and the
files each case names are compared with what it expects.

What differs on DOS is taken into account here, and nothing else:
  - The console is a DOS file: every line end the program writes is CR LF.
    The CR before each LF is dropped before comparing (a CR the program
    writes itself, as the spinner does, stays).
  - DOS upper-cases the names it creates (OUT.bak is OUT.BAK): files are
    looked up without regard to case.
  - Directory order: DOS returns entries in directory order, not sorted.
    DOSBox lists a mounted directory sorted by name, as the Linux layer
    does, so the walk's order is the same here; on a real disk it is not.
  - Attributes: DOSBox gives every file of a mounted directory the archive
    bit only; there are no hidden or system files to find.  The Linux case
    of hidden files has no DOS counterpart here.
  - Labels: a drive mounted without -label is labelled X_DRIVE.
  - Disk figures: DOSBox reports made-up ones; the cases match the shape of
    the disk lines, not their numbers, as the Linux cases do.
  - Dates: files get the dates set here (noon UTC, DOSBox runs with TZ=UTC);
    the date and time in log and status files are today's and are matched
    by their shape.
  - Standard input: DOSBox's NUL device reads as endless zero bytes; the
    DOS layer takes NUL for an input that has ended, and the cases use
    files (an empty one for no input).  Typed at the console, an answer is
    echoed by DOS line input: those cases have no Linux counterpart.
Per case, cases.py says where DOS expects something else, and why.

With --wine the cases run on trax.exe under Wine, one process each, in the
prefix WINEPREFIX names (scripts/win.sh makes a fresh one without Z:).
C: is the prefix's own drive there (Windows lives on it), so the cases'
C: and D: are the prefix's M: and N: (every drive letter a case gives and
expects is read so), and TRAX.EXE lies in Y:\\; each drive is a temporary
directory and each group a Wine session of its own.  A case's `win` entry
holds what Windows answers otherwise, and why.
"""
import argparse
import dataclasses
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import cases  # noqa: E402
from model import Case, Group  # noqa: E402

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
EXIT_CODES = list(range(0, 13)) + [255]
GROUP_TIMEOUT = 60  # seconds for one DOSBox session


# ------------------------------------------------------------ helpers

def lines(out):
    """The console without the walk's spinner ("C:[/]" and CR) and the
    wipe that follows it (six blanks and CR after something other than a
    blank): as trax_test::lines of the Linux tests."""
    at = 0
    while True:
        at = out.find(":[", at)
        if at < 0:
            break
        if at == 0 or len(out) < at + 5 or out[at + 4] != "\r":
            at += 1
            continue
        out = out[:at - 1] + out[at + 5:]
        at = at - 1 if at > 1 else 0
    at = 0
    while True:
        at = out.find("      \r", at)
        if at < 0:
            break
        if at > 0 and out[at - 1] == " ":
            at += 7
        else:
            out = out[:at] + out[at + 7:]
    return out


def dos_text(text):
    """A text file as DOS keeps it: CR LF line ends."""
    return re.sub(r"\r*\n", "\r\n", text)


def host_path(root, dos_path):
    """The host path of 'DIR\\NAME' below root, each part matched without
    regard to case; parts that do not exist are kept as written."""
    path = root
    for part in [p for p in dos_path.split("\\") if p]:
        found = part
        if os.path.isdir(path):
            for entry in os.listdir(path):
                if entry.upper() == part.upper():
                    found = entry
                    break
        path = os.path.join(path, found)
    return path


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


# ------------------------------------------------------------ the fixture

class Fixture:
    """A group's drives and program in a temporary directory."""

    def __init__(self, group, options):
        self.group = group
        self.root = tempfile.mkdtemp(prefix="trax-dos-")
        self.drives = {}
        for letter, drive in group.drives.items():
            d = os.path.join(self.root, "drive_" + letter.lower())
            os.makedirs(d)
            for name in drive.dirs:
                os.makedirs(os.path.join(d, *name.split("\\")), exist_ok=True)
            for name, content in drive.files.items():
                if options.wine:
                    content = wine_text(content)
                write_text(os.path.join(d, *name.split("\\")), content)
            for name, (y, m, day) in drive.days.items():
                t = time.mktime((y, m, day, 12, 0, 0, 0, 0, 0)) - time.timezone
                os.utime(os.path.join(d, *name.split("\\")), (t, t))
            self.drives[letter] = d
        if group.program_drive in self.drives:
            self.program_dir = self.drives[group.program_drive]
        else:
            self.program_dir = os.path.join(self.root, "program")
            os.makedirs(self.program_dir)
        messages = {"e2e": options.messages, "english": options.english}.get(group.messages)
        if group.messages == "e2e":
            write_text(os.path.join(self.program_dir, "TRAX.MSG"), dos_text(read_text(messages)))
        elif group.messages is not None:
            # As it is, LF line ends: reading takes those too.
            shutil.copy(messages, os.path.join(self.program_dir, "TRAX.MSG"))
        self.io_dir = os.path.join(self.root, "io")
        os.makedirs(os.path.join(self.io_dir, "IN"))
        os.makedirs(os.path.join(self.io_dir, "OUT"))

    def resolve(self, dos_path):
        letter, rest = dos_path[0].upper(), dos_path[2:]
        return host_path(self.drives[letter], rest)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


@dataclasses.dataclass
class Result:
    out: str = ""
    code: object = None  # None when the case did not end


# ------------------------------------------------------------ runners

DOSBOX_CONFIG = """\
[sdl]
output=surface
[cpu]
cycles=max
[mixer]
nosound=true
[dos]
%s
[autoexec]
"""


def run_dosbox(fixture, options):
    """One DOSBox session for the whole group; the results by case."""
    group = fixture.group
    autoexec = []
    for letter, d in fixture.drives.items():
        label = group.drives[letter].label
        autoexec.append("mount %s %s%s" % (letter.lower(), d, " -label " + label if label else ""))
    if group.program_drive not in fixture.drives:
        autoexec.append("mount %s %s" % (group.program_drive.lower(), fixture.program_dir))
    autoexec.append("mount x %s" % fixture.io_dir)
    # DOSBox's AUTOEXEC.BAT holds little: the cases go into a batch file.
    autoexec += ["CALL X:\\RUN.BAT", "exit"]
    script = ["@ECHO OFF"]
    program = "%s:\\%s" % (group.program_drive, group.program)
    for n, case in enumerate(group.cases):
        tag = "C%02d" % n
        if case.keys is not None:
            script.append("X:\\KEYS.COM %s" % case.keys)
            stdin = None
        elif case.input is None:
            stdin = "NUL"
        else:
            stdin = "X:\\IN\\%s.IN" % tag
            write_text(os.path.join(fixture.io_dir, "IN", tag + ".IN"), case.input)
        out = "X:\\OUT\\%s.OUT" % tag
        code = "X:\\OUT\\%s.COD" % tag
        script.append(case.cwd[:2])
        script.append("CD %s" % (case.cwd[2:] or "\\"))
        script.append("%s %s%s >%s" % (program, " ".join(case.args),
                                         "" if stdin is None else " <" + stdin, out))
        for k in EXIT_CODES:
            test = "IF ERRORLEVEL %d IF NOT ERRORLEVEL %d" % (k, k + 1) if k < 255 else "IF ERRORLEVEL 255"
            script.append("%s ECHO %d>>%s" % (test, k, code))
    write_text(os.path.join(fixture.io_dir, "RUN.BAT"), "\r\n".join(script) + "\r\n")
    shutil.copy(options.keys, os.path.join(fixture.io_dir, "KEYS.COM"))
    conf = os.path.join(fixture.root, "dosbox.conf")
    write_text(conf, DOSBOX_CONFIG % group.memory + "\n".join(autoexec) + "\n")
    home = os.path.join(fixture.root, "home")
    os.makedirs(home)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=home, TZ="UTC")
    with open(os.path.join(fixture.root, "dosbox.log"), "wb") as log:
        try:
            subprocess.run([options.dosbox, "-conf", conf], env=env, stdin=subprocess.DEVNULL,
                           stdout=log, stderr=subprocess.STDOUT, timeout=GROUP_TIMEOUT)
        except subprocess.TimeoutExpired:
            print("  DOSBox did not end within %d s" % GROUP_TIMEOUT)
    results = []
    for n in range(len(group.cases)):
        tag = "C%02d" % n
        r = Result()
        out = os.path.join(fixture.io_dir, "OUT", tag + ".OUT")
        if os.path.exists(out):
            r.out = read_text(out).replace("\r\n", "\n")
        code = os.path.join(fixture.io_dir, "OUT", tag + ".COD")
        if os.path.exists(code):
            found = read_text(code).split()
            r.code = int(found[0]) if len(found) == 1 else "unknown (%s)" % " ".join(found)
        results.append(r)
    return results


def run_host(fixture, options):
    """The same cases on the Linux build, one process each."""
    group = fixture.group
    program = os.path.join(fixture.program_dir, "trax")
    shutil.copy(options.host, program)
    drive_map = ";".join("%s=%s%s" % (letter, d, "|" + group.drives[letter].label
                                      if group.drives[letter].label else "")
                         for letter, d in fixture.drives.items())
    env = {"PATH": "/usr/bin:/bin", "HOME": fixture.program_dir, "LC_ALL": "C", "TZ": "UTC",
           "TRAX_DRIVES": drive_map}
    results = []
    for case in group.cases:
        r = Result()
        stdin = None if case.input is None else case.input.encode("latin-1")
        try:
            p = subprocess.run([program] + case.args, env=env, cwd=fixture.resolve(case.cwd),
                               input=stdin, stdout=subprocess.PIPE, timeout=20,
                               stdin=subprocess.DEVNULL if stdin is None else None)
            r.out = p.stdout.decode("latin-1")
            r.code = p.returncode
        except subprocess.TimeoutExpired:
            pass
        results.append(r)
    return results


# Under Wine, C: is the prefix's own drive (Windows lives there): the
# cases' C: and D: are drives M: and N: of the prefix, and every drive
# letter in what a case gives and expects is read that way.
WINE_LETTERS = {"C": "M", "D": "N"}
WINE_LETTER = re.compile(r"(?<![A-Za-z0-9/\\])([CDcd]):")
WINE_DRIVES = ("M", "N", "Y")


def wine_text(text):
    def letter(m):
        mapped = WINE_LETTERS[m.group(1).upper()]
        return (mapped if m.group(1).isupper() else mapped.lower()) + ":"
    return None if text is None else WINE_LETTER.sub(letter, text)


def wine_argument(arg):
    if arg.lower().startswith("/d:"):
        return arg[:3] + "".join(WINE_LETTERS.get(c.upper(), c) for c in arg[3:])
    return wine_text(arg)


def wine_case(case):
    """The case with its drive letters as the Wine prefix has them; the
    paths of the files it names stay the fixture's."""
    return dataclasses.replace(
        case, args=[wine_argument(a) for a in case.args], cwd=wine_text(case.cwd),
        out=wine_text(case.out), raw=wine_text(case.raw), match=wine_text(case.match),
        has=tuple(wine_text(t) for t in case.has), lacks=tuple(wine_text(t) for t in case.lacks),
        files={k: wine_text(v) for k, v in case.files.items()},
        patterns={k: wine_text(v) for k, v in case.patterns.items()},
        holds={k: tuple(wine_text(t) for t in v) for k, v in case.holds.items()})


def wine_prefix():
    """The Wine prefix the cases run in: it must be one made for them, with
    no drive that maps the whole file system."""
    prefix = os.environ.get("WINEPREFIX", "")
    if not prefix or not os.path.isdir(os.path.join(prefix, "dosdevices")):
        sys.exit("--wine needs WINEPREFIX: a fresh prefix (scripts/win.sh makes one)")
    for name in os.listdir(os.path.join(prefix, "dosdevices")):
        target = os.path.realpath(os.path.join(prefix, "dosdevices", name))
        inside = target.startswith(os.path.realpath(tempfile.gettempdir()) + os.sep) or \
            target.startswith(os.path.realpath(prefix) + os.sep)
        if name.endswith(":") and not inside:
            sys.exit("drive %s of the prefix maps %s, outside a temporary directory" % (name, target))
    return prefix


def set_wine_drive(prefix, letter, target):
    """Points a drive of the prefix at `target` (None: an empty directory).
    A drive is never left out: Wine remembers a letter it found missing."""
    if target is None:
        target = os.path.join(prefix, "empty-drive")
        os.makedirs(target, exist_ok=True)
    link = os.path.join(prefix, "dosdevices", letter.lower() + ":")
    fresh = link + ".new"
    if os.path.lexists(fresh):
        os.remove(fresh)
    os.symlink(target, fresh)
    os.replace(fresh, link)


def run_wine(fixture, options):
    """The cases on the Windows build, one process each, under Wine."""
    group = fixture.group
    prefix = wine_prefix()
    # Each group in a Wine session of its own, as in a DOSBox session of
    # its own: Wine's mount manager keeps what it read of a drive (its
    # label) as long as the session lasts.
    subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix),
                   stderr=subprocess.DEVNULL)
    subprocess.run(["/usr/lib/wine/wineserver", "-w"], env=dict(os.environ, WINEPREFIX=prefix),
                   stderr=subprocess.DEVNULL)
    program = os.path.join(fixture.program_dir, "TRAX.EXE")
    shutil.copy(options.wine, program)
    letters = dict(WINE_LETTERS, Y="Y")
    mapped = []
    for letter, d in fixture.drives.items():
        label = group.drives[letter].label
        if label:
            with open(os.path.join(d, ".windows-label"), "w") as f:
                f.write(label + "\n")
        set_wine_drive(prefix, letters[letter], d)
        mapped.append(letters[letter])
    if group.program_drive not in fixture.drives:
        set_wine_drive(prefix, "Y", fixture.program_dir)
        mapped.append("Y")
    wine = os.path.join(TOP, "scripts", "wine-run.sh")
    exe = "%s:\\TRAX.EXE" % letters[group.program_drive]
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", TZ="UTC", LC_ALL="C.UTF-8")
    results = []
    for case in group.cases:
        case = wine_case(case)
        r = Result()
        stdin = None if case.input is None else case.input.encode("latin-1")
        cwd_letter = {v: k for k, v in letters.items()}[case.cwd[0]]
        try:
            p = subprocess.run([wine, exe] + case.args, env=env,
                               cwd=fixture.resolve(cwd_letter + case.cwd[1:]),
                               input=stdin, stdout=subprocess.PIPE, timeout=60,
                               stdin=subprocess.DEVNULL if stdin is None else None)
            r.out = p.stdout.decode("latin-1")
            r.code = p.returncode
        except subprocess.TimeoutExpired:
            pass
        results.append(r)
    for letter in WINE_DRIVES:
        set_wine_drive(prefix, letter, None)
    return results


# ------------------------------------------------------------ checking

def expected(case, on_dos, on_wine=False):
    if on_dos and case.dos:
        return dataclasses.replace(case, **{k: v for k, v in case.dos.items() if k != "why"})
    if on_wine:
        if case.win:
            case = dataclasses.replace(case, **{k: v for k, v in case.win.items() if k != "why"})
        return wine_case(case)
    return case


def check(case, result, fixture):
    problems = []
    if result.code != case.code:
        problems.append("exit code %s, expected %s" % (result.code, case.code))
    console = lines(result.out)
    if case.out is not None and console != case.out:
        problems.append("console:\n    got      %r\n    expected %r" % (console, case.out))
    if case.raw is not None and result.out != case.raw:
        problems.append("console:\n    got      %r\n    expected %r" % (result.out, case.raw))
    for text in case.has:
        if text not in console:
            problems.append("console lacks %r:\n    got %r" % (text, console))
    for text in case.lacks:
        if text in console:
            problems.append("console holds %r:\n    %s" % (
                text, "\n    ".join(line for line in console.split("\n") if text in line)))
    if case.match is not None and not re.search(case.match, console):
        problems.append("console does not match %r:\n    got %r" % (case.match, console))
    wanted = [(p, "exact", v) for p, v in case.files.items()]
    wanted += [(p, "pattern", v) for p, v in case.patterns.items()]
    wanted += [(p, "holds", v) for p, v in case.holds.items()]
    for path, how, value in wanted:
        host = fixture.resolve(path)
        if not os.path.isfile(host):
            problems.append("%s is missing" % path)
            continue
        content = read_text(host)
        if how == "exact" and content != value:
            problems.append("%s:\n    got      %r\n    expected %r" % (path, content, value))
        if how == "pattern" and not re.fullmatch(value, content):
            problems.append("%s does not match %r:\n    got %r" % (path, value, content))
        if how == "holds":
            for text in value:
                if text not in content:
                    problems.append("%s lacks %r:\n    got %r" % (path, text, content))
    for path in case.absent:
        if os.path.exists(fixture.resolve(path)):
            problems.append("%s exists" % path)
    return problems


# ------------------------------------------------------------ main

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", default=os.path.join(TOP, "build-dos", "TRAX.EXE"))
    parser.add_argument("--platform-test", default=os.path.join(TOP, "build-dos", "PLATEST.EXE"))
    parser.add_argument("--keys", default=os.path.join(TOP, "build-dos", "KEYS.COM"))
    parser.add_argument("--messages", default=os.path.join(TOP, "tests", "data", "e2e.msg"))
    parser.add_argument("--english", default=os.path.join(TOP, "msg", "TRAX.MSG"))
    parser.add_argument("--dosbox", default="dosbox")
    parser.add_argument("--host", help="run the cases on this Linux build of trax instead")
    parser.add_argument("--wine", help="run the cases on this Windows build of trax under Wine instead")
    parser.add_argument("--report", help="write the console of the /sys case here")
    parser.add_argument("--only", default="", help="groups whose name holds this text")
    parser.add_argument("--keep", action="store_true", help="keep the temporary trees")
    options = parser.parse_args()
    on_wine = options.wine is not None
    on_dos = options.host is None and not on_wine
    platform = "dos" if on_dos else "wine" if on_wine else "host"

    if on_wine:
        for letter in WINE_DRIVES:
            set_wine_drive(wine_prefix(), letter, None)
    passed = failed = 0
    for group in cases.GROUPS:
        if options.only not in group.name or (not on_dos and group.dos_only):
            continue
        fixture = Fixture(group, options)
        if on_dos:
            exe = options.platform_test if group.program == "PLATEST.EXE" else options.exe
            shutil.copy(exe, os.path.join(fixture.program_dir, group.program))
            results = run_dosbox(fixture, options)
        elif on_wine:
            results = run_wine(fixture, options)
        else:
            results = run_host(fixture, options)
        for case, result in zip(group.cases, results):
            if not on_dos and case.dos_only:
                continue
            problems = check(expected(case, on_dos, on_wine), result, fixture)
            if options.report and case.report:
                write_text(options.report, result.out)
            if problems:
                failed += 1
                print("FAIL %s: %s" % (group.name, case.name))
                for p in problems:
                    print("  " + p)
            else:
                passed += 1
                print("ok   %s: %s" % (group.name, case.name))
        if options.keep:
            print("  kept %s" % fixture.root)
        else:
            fixture.remove()
    print("%s: %d passed, %d failed" % (platform, passed, failed))
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
