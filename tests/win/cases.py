#!/usr/bin/env python3
"""cases.py - the Windows-only cases of trax.exe, run under Wine.

    cases.py --exe build-win/trax.exe [--only TEXT]

WINEPREFIX names a prefix made for the run (scripts/win.sh makes a fresh
one, without the drive Z: that maps the whole file system).  Each case
gets its own temporary directory as drive N: of the prefix; trax.exe and
its message file lie on drive Y:, another temporary directory.  The cases
try what only Windows (and Wine) does: short names that are not unique,
wildcards that match short names, cmd.exe's own DEL, directories held
open, the console's code page, Wine's limit on working directories.
"""
import argparse
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WINE_RUN = os.path.join(TOP, "scripts", "wine-run.sh")
PROGRAM = "Y:\\TRAX.EXE"


def prefix():
    value = os.environ.get("WINEPREFIX", "")
    if not value or not os.path.isdir(os.path.join(value, "dosdevices")):
        sys.exit("cases.py needs WINEPREFIX: a fresh prefix (scripts/win.sh makes one)")
    if os.path.lexists(os.path.join(value, "dosdevices", "z:")):
        sys.exit("the prefix still has Z:, which maps the whole file system")
    inside = (os.path.realpath(tempfile.gettempdir()) + os.sep, os.path.realpath(value) + os.sep)
    for name in os.listdir(os.path.join(value, "dosdevices")):
        target = os.path.realpath(os.path.join(value, "dosdevices", name))
        if name.endswith(":") and not target.startswith(inside):
            sys.exit("drive %s of the prefix maps %s, outside a temporary directory" % (name, target))
    return value


def set_drive(letter, target):
    """Points a drive of the prefix at `target`; a letter is never left
    out, as Wine remembers a letter it found missing."""
    link = os.path.join(prefix(), "dosdevices", letter + ":")
    fresh = link + ".new"
    if os.path.lexists(fresh):
        os.remove(fresh)
    os.symlink(target, fresh)
    os.replace(fresh, link)


def wine(args, cwd, stdin=None, timeout=120):
    """Runs a Windows program; its standard output (latin-1) and exit code."""
    p = subprocess.run([WINE_RUN] + args, cwd=cwd, input=stdin, stdout=subprocess.PIPE,
                       stdin=subprocess.DEVNULL if stdin is None else None, timeout=timeout,
                       env=dict(os.environ, WINEDEBUG="-all", LC_ALL="C.UTF-8"))
    return p.stdout.decode("latin-1"), p.returncode


def trax(args, cwd, stdin=b""):
    return wine([PROGRAM] + args, cwd, stdin)


def touch(path, text=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(os.path.basename(path) if text is None else text)


def short_names(drive_dir, dos_dir):
    """The short names Wine gives the entries of a directory (cmd's dir /x):
    long name -> short name."""
    out, _ = wine(["cmd", "/c", "dir /x " + dos_dir], drive_dir)
    names = {}
    for line in out.splitlines():
        m = re.match(r"\S+\s+\S+ [AP]M\s+(?:<DIR>|[\d,]+)\s+(\S+~\S+)\s+(.+)$", line)
        if m:
            names[m.group(2)] = m.group(1)
    return names


# ------------------------------------------------------------ the cases

def colliding_short_names(root):
    """Long names whose Wine short names collide, and a file whose own 8.3
    name is another's short name: a command for each reaches its own file."""
    d = os.path.join(root, "SIM")
    # Names Wine's short-name hash sends to few values ("report aa 0.txt"
    # and "report jk 4.txt" are both REPO~xxx.TXT).
    for a in "ajv":
        for b in "akt":
            for k in range(10):
                name = "report %s%s %d.txt" % (a, b, k)
                touch(os.path.join(d, name), name + "\r\n")
    shorts = short_names(root, "N:\\SIM")
    by_short = {}
    for long_name, short in sorted(shorts.items()):
        by_short.setdefault(short, []).append(long_name)
    shared = [names for names in by_short.values() if len(names) > 1][:4]
    if not shared:
        return ["Wine gave no two of these names one short name: nothing to try"]
    keep = {n for names in shared for n in names}
    # One long name keeps its short name alone, and a file takes that very
    # short name as its own 8.3 name.
    lone = next(n for n in sorted(shorts) if n not in keep)
    keep.add(lone)
    taken = shorts[lone]
    for name in os.listdir(d):
        if name not in keep:
            os.remove(os.path.join(d, name))
    touch(os.path.join(d, taken), "own 8.3 name " + taken + "\r\n")
    out, code = trax(["N:\\SIM\\*.TXT", "/c:type !"], root)
    problems = []
    if code != 0:
        problems.append("exit code %d" % code)
    for name in sorted(keep) + [taken]:
        content = name if name != taken else "own 8.3 name " + taken
        count = sum(1 for line in out.splitlines() if line == content)
        if count != 1:
            problems.append("%r reached %d times:\n%s" % (content, count, out))
    return problems


def wildcard_and_short_names(root):
    """*.HTM must not reach page.html through its short name PAGE~xxx.HTM,
    as cmd's own DEL *.htm does."""
    for d in ("T", "CMD"):
        for name in ("page.html", "page.htm", "other.txt"):
            touch(os.path.join(root, d, name))
    problems = []
    wine(["cmd", "/c", "del N:\\CMD\\*.htm"], root)
    if os.path.exists(os.path.join(root, "CMD", "page.html")):
        problems.append("cmd's del *.htm kept page.html: the trap this case is about is gone")
    out, code = trax(["N:\\T\\*.HTM", "/c:del !"], root)
    if not os.path.exists(os.path.join(root, "T", "page.html")):
        problems.append("page.html was deleted:\n" + out)
    if os.path.exists(os.path.join(root, "T", "page.htm")):
        problems.append("page.htm was kept:\n" + out)
    if "PAGE.HTM" not in out or code != 0:
        problems.append("console or code %d:\n%s" % (code, out))
    return problems


def read_only_kept(root):
    """A read-only file is kept by cmd's DEL; the others go."""
    touch(os.path.join(root, "R", "KEEP.TXT"))
    touch(os.path.join(root, "R", "GO.TXT"))
    os.chmod(os.path.join(root, "R", "KEEP.TXT"), 0o444)
    out, code = trax(["N:\\R\\*.TXT", "/c:del !"], root)
    problems = []
    if not os.path.exists(os.path.join(root, "R", "KEEP.TXT")):
        problems.append("the read-only file was deleted:\n" + out)
    if os.path.exists(os.path.join(root, "R", "GO.TXT")):
        problems.append("GO.TXT was kept:\n" + out)
    if "del N:\\R\\KEEP.TXT" not in out:
        problems.append("the command is not shown:\n" + out)
    os.chmod(os.path.join(root, "R", "KEEP.TXT"), 0o644)
    return problems


def held_directory(root):
    """While trax stands in a directory (paused at /m), another Windows
    program cannot rename it or the directory above it; once trax has
    ended it can."""
    for i in range(40):
        touch(os.path.join(root, "TOP", "HELD", "F%02d.TXT" % i))
    p = subprocess.Popen([WINE_RUN, PROGRAM, "N:\\TOP\\HELD\\*.TXT", "/m"], cwd=root,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         env=dict(os.environ, WINEDEBUG="-all"))
    problems = []
    try:
        # The walk stands in the directory once the first page is out.
        deadline = time.time() + 30
        seen = b""
        while b"More?" not in seen and time.time() < deadline:
            ready, _, _ = select.select([p.stdout], [], [], 1)
            if ready:
                chunk = os.read(p.stdout.fileno(), 4096)
                if not chunk:
                    break
                seen += chunk
        if b"More?" not in seen:
            problems.append("trax did not pause:\n%r" % seen)
        for source, target in (("N:\\TOP\\HELD", "N:\\MOVED"), ("N:\\TOP", "N:\\MOVED")):
            wine(["cmd", "/c", "move %s %s" % (source, target)], root)
            if os.path.exists(os.path.join(root, "MOVED")):
                problems.append("%s was moved while trax stood in it" % source)
                break
    finally:
        p.communicate(b"    \n", timeout=60)
    wine(["cmd", "/c", "move N:\\TOP\\HELD N:\\MOVED"], root)
    if not os.path.exists(os.path.join(root, "MOVED")):
        problems.append("the directory could not be moved after trax had ended either")
    return problems


def comspec_from_windows(root):
    """cmd.exe as COMSPEC, set by a Windows parent, runs DEL on every
    match; the log holds each command."""
    for name in ("A.TMP", "B.TMP", "sub/C.TMP", "KEEP.TXT", "a long name.tmp"):
        touch(os.path.join(root, "D", name))
    line = "set COMSPEC=C:\\windows\\system32\\cmd.exe&& %s N:\\D\\*.TMP /c:del!" % PROGRAM
    out, code = wine(["cmd", "/c", line], root)
    problems = []
    left = sorted(os.path.relpath(os.path.join(dp, f), os.path.join(root, "D"))
                  for dp, _, files in os.walk(os.path.join(root, "D")) for f in files)
    if left != ["KEEP.TXT"]:
        problems.append("left: %s\n%s" % (left, out))
    log = os.path.join(root, "TRAX.LOG")
    if not os.path.exists(log):
        problems.append("no log:\n" + out)
    else:
        text = open(log, encoding="latin-1").read()
        for shown in ("del N:\\D\\A.TMP", "del N:\\D\\B.TMP", "del N:\\D\\SUB\\C.TMP"):
            if shown not in text:
                problems.append("the log lacks %r:\n%s" % (shown, text))
    if code != 0:
        problems.append("exit code %d" % code)
    return problems


def console_code_page_restored(root):
    """On a console (a pty) started at code page 850 with a German UTF-8
    locale, trax shows box lines right and leaves the code page at 850."""
    touch(os.path.join(root, "S", "A", "F.TXT"))
    command = "chcp 850 >NUL & %s N:\\S /tree /g & chcp" % PROGRAM
    # German messages; the characters UTF-8 (C.UTF-8 is there on every
    # Debian system, de_DE.UTF-8 only where it was generated).
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    env.update(WINEDEBUG="-all", LANG="de_DE.UTF-8", LC_CTYPE="C.UTF-8")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(root)
        os.execve(WINE_RUN, [WINE_RUN, "cmd", "/c", command], env)
    out = b""
    deadline = time.time() + 60
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
    os.waitpid(pid, 0)
    text = out.decode("utf-8", "replace")
    problems = []
    if "\u2514\u2500\u2500\u2500A" not in text:
        problems.append("no box lines in UTF-8 on the console:\n%r" % text)
    pages = re.findall(r"(?:Codepage|code page):\s*(\d+)", text)
    if pages[-1:] != ["850"]:
        problems.append("the code page after the run is not 850:\n%r" % text)
    return problems


def pty_run(root, args, wait_for, keys, timeout=60):
    """Runs a Windows program on a pty (a console under Wine) and types
    `keys` once its output holds `wait_for`; the console's bytes and the
    exit code (None when it did not end in time)."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
    env.update(WINEDEBUG="-all", LC_CTYPE="C.UTF-8")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(root)
        os.execve(WINE_RUN, [WINE_RUN] + args, env)
    out = b""
    typed = False
    deadline = time.time() + timeout
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        if not typed and wait_for in out:
            os.write(fd, keys)
            typed = True
    ended, status = os.waitpid(pid, os.WNOHANG)
    if ended == 0:
        os.kill(pid, 15)
        os.waitpid(pid, 0)
        return out, None
    return out, os.waitstatus_to_exitcode(status)


def esc_on_the_console(root):
    """Esc typed on the console (a key event: Wine gives it with character
    0) stops the walk with 5; the run's totals count what it had found."""
    for i in range(3000):
        touch(os.path.join(root, "P", "F%04d.TXT" % i))
    out, code = pty_run(root, [PROGRAM, "N:\\P\\*.TXT"], b"F0001.TXT", b"\x1b")
    problems = []
    if code != 5:
        problems.append("exit code %s, expected 5" % code)
    if b"SYS0005" not in out or out.count(b".TXT") > 2000:
        problems.append("the walk was not stopped:\n%r" % out[-400:])
    return problems


def console_restored_after_ctrl_c(root):
    """Ctrl-C typed on the console during a walk ends trax with the code a
    console program ended by Ctrl-C has on Windows (C000013Ah; on Linux
    the run ends by SIGINT), and the console's code pages (850 before) and
    modes are what they were.  console_probe.exe runs trax on the console
    and stays through the Ctrl-C to look."""
    for i in range(3000):
        touch(os.path.join(root, "P", "F%04d.TXT" % i))
    out, code = pty_run(root, ["Y:\\PROBE.EXE", PROGRAM + " N:\\P\\*.TXT", "N:\\REPORT.TXT"],
                        b"F0001.TXT", b"\x03")
    problems = []
    report = os.path.join(root, "REPORT.TXT")
    if code != 0 or not os.path.exists(report):
        return ["the probe ended with %s and left no report:\n%r" % (code, out[-400:])]
    with open(report) as f:
        lines = f.read().splitlines()
    before = [l.split(": ", 1)[1] for l in lines if l.startswith("before: ")]
    after = [l.split(": ", 1)[1] for l in lines if l.startswith("after: ")]
    if "exit code c000013ah" not in lines:
        problems.append("trax did not end by Ctrl-C: %r" % lines)
    if not before or "input cp 850, output cp 850" not in before[0]:
        problems.append("the console did not start at 850: %r" % lines)
    if before != after:
        problems.append("the console is not as it was: %r" % lines)
    if out.count(b".TXT") > 2000:
        problems.append("the walk went on after Ctrl-C")
    return problems


def working_directory_too_long(root):
    """A command whose directory is 259 characters or more is refused with
    a message (Wine would run it elsewhere), and the run ends with 9."""
    parts = ["d" * 60 + str(i) for i in range(5)]
    deep = os.path.join(root, *parts)
    touch(os.path.join(deep, "F.TXT"))
    touch(os.path.join(root, "OK", "G.TXT"))
    out, code = trax(["N:\\*.TXT", "/c:echo ran !"], root)
    problems = []
    if "Directory too long for a command, not run" not in out:
        problems.append("no refusal:\n" + out)
    if "ran N:\\OK\\G.TXT" not in out:
        problems.append("the command in a short directory did not run:\n" + out)
    if out.count("ran ") != 1:
        problems.append("a command ran in the long directory:\n" + out)
    if code != 9:
        problems.append("exit code %d, expected 9" % code)
    return problems


# The system report without what belongs to the process rather than the
# emulated PC: the environment's strings (from the Environment heading to
# the master environment's size) and their size, and the drive's free space
# (the runs themselves change it).  The pager's prompts are taken out
# first (they fall after every screenful, so where depends on how many
# strings the environment holds).  Everything else must be the same.
def report_without_environment(text):
    text = re.sub(r"More\? \(H for help\)\r *\r", "", text).replace("\r\n", "\n")
    out = []
    skipping = False
    for line in text.split("\n"):
        if skipping and "Master environment:" not in line:
            continue
        skipping = False
        if line.strip() == "Environment":
            out += [line, "  (the environment's strings)"]
            skipping = True
            continue
        if "Environment strings:" in line:
            line = "  Environment strings:  (their size)"
        elif "Free space on it:" in line:
            line = "  Free space on it:  (the drive's)"
        out.append(line)
    return "\n".join(out)


def sys_report_over_the_example_profile(root):
    """/sys over example/machine.ini shows what the Linux program shows over
    the same profile, from the same emulated PC (DOS, memory, BIOS
    figures, the EMS manager and the XMS driver test), but for the
    environment's strings and size and the drive's free space."""
    if not LINUX_PROGRAM or not os.path.exists(LINUX_PROGRAM):
        return ["no Linux program to compare with (--linux)"]
    profile = os.path.join(root, "MACHINE.INI")
    shutil.copy(os.path.join(TOP, "example", "machine.ini"), profile)
    keys = b"     \n\n\n\n\n\n\n\n\n\n"
    # The Linux program over the same directory as drive N:, never beyond it.
    env = dict(os.environ, TRAX_DRIVES="N=" + root, TRAX_MACHINE=profile, LC_ALL="C.UTF-8")
    p = subprocess.run([LINUX_PROGRAM, "N:\\", "/sys"], cwd=root, input=keys, stdout=subprocess.PIPE,
                       env=env, timeout=60)
    linux = p.stdout.decode("latin-1")
    saved = os.environ.get("TRAX_MACHINE")
    os.environ["TRAX_MACHINE"] = "N:\\MACHINE.INI"
    try:
        windows, code = trax(["N:\\", "/sys"], root, keys)
    finally:
        if saved is None:
            del os.environ["TRAX_MACHINE"]
        else:
            os.environ["TRAX_MACHINE"] = saved
    problems = []
    if code != p.returncode:
        problems.append("exit code %d, on Linux %d" % (code, p.returncode))
    for must in ("EMS version:   4.00", "Allocated in the first phase:  3000 KB", "DOS version:  6.22"):
        if must not in windows:
            problems.append("no %r in the report:\n%s" % (must, windows))
    a, b = report_without_environment(linux), report_without_environment(windows)
    if a != b:
        import difflib
        problems.append("the report differs from Linux's:\n" + "\n".join(
            difflib.unified_diff(a.split("\n"), b.split("\n"), "linux", "windows", lineterm="")))
    return problems


def with_profile(root, name, text, args, keys=b"     \n\n\n\n\n\n\n\n\n\n"):
    """trax.exe with TRAX_MACHINE naming a profile of `text` on drive N:."""
    touch(os.path.join(root, name), text)
    saved = os.environ.get("TRAX_MACHINE")
    os.environ["TRAX_MACHINE"] = "N:\\" + name
    try:
        return trax(args, root, keys)
    finally:
        if saved is None:
            del os.environ["TRAX_MACHINE"]
        else:
            os.environ["TRAX_MACHINE"] = saved


def xms_free_memory_is_the_machines(root):
    """A profile whose [xms] gives no free_kb: the driver's free extended
    memory is the machine's free physical memory (GlobalMemoryStatusEx),
    not the 15,360 KB the Linux build gives."""
    out, code = with_profile(root, "XMS.INI", "[xms]\n", ["N:\\", "/sys"])
    m = re.search(r"Allocated in the first phase:\s+(\d+) KB", out)
    problems = []
    if code != 0 or m is None:
        problems.append("code %d, no allocation in the report:\n%s" % (code, out))
    elif int(m.group(1)) <= 15360:
        problems.append("the driver had %s KB free, not the machine's memory" % m.group(1))
    return problems


def malformed_profile_refused(root):
    """A malformed profile ends the start with one line naming the file,
    the line and what is wrong, and exit code 1, as on Linux."""
    touch(os.path.join(root, "BAD.INI"), "[bios]\nbase_memory = 700\n")
    saved = os.environ.get("TRAX_MACHINE")
    os.environ["TRAX_MACHINE"] = "N:\\BAD.INI"
    try:
        p = subprocess.run([WINE_RUN, PROGRAM, "N:\\", "/sys"], cwd=root, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                           env=dict(os.environ, WINEDEBUG="-all", LC_ALL="C.UTF-8"))
    finally:
        if saved is None:
            del os.environ["TRAX_MACHINE"]
        else:
            os.environ["TRAX_MACHINE"] = saved
    err = p.stderr.decode("latin-1").strip()
    want = "trax: TRAX_MACHINE: N:\\BAD.INI:2: [bios] base_memory: 700 is out of range (16 to 640)"
    problems = []
    if err != want or p.returncode != 1:
        problems.append("exit code %d, standard error %r; expected 1 and %r" % (p.returncode, err, want))
    if p.stdout:
        problems.append("output on a refused start: %r" % p.stdout)
    return problems


def linked_directory_not_entered(root):
    """A link to a directory (under Wine: a Unix symbolic link, which has
    the reparse-point attribute) is never entered: the walk reaches the
    directory by its own path alone."""
    touch(os.path.join(root, "REAL", "IN.TXT"))
    os.symlink(os.path.join(root, "REAL"), os.path.join(root, "LINK"))
    out, code = trax(["N:\\*.TXT"], root)
    problems = []
    if "N:\\REAL\\IN.TXT" not in out or "LINK" in out or code != 0:
        problems.append("code %d:\n%s" % (code, out))
    return problems


CASES = [
    ("colliding Wine short names: every command reaches its own file", colliding_short_names),
    ("*.HTM does not reach page.html through its short name", wildcard_and_short_names),
    ("a read-only file is kept by DEL", read_only_kept),
    ("a held directory cannot be moved by another Windows program", held_directory),
    ("cmd.exe as COMSPEC from a Windows parent deletes every match", comspec_from_windows),
    ("the console's code page is restored", console_code_page_restored),
    ("a too-long working directory is refused", working_directory_too_long),
    ("a linked directory is not entered", linked_directory_not_entered),
    ("Esc on the console stops the walk with 5", esc_on_the_console),
    ("Ctrl-C on the console: the code pages and modes are back", console_restored_after_ctrl_c),
    ("/sys over the example profile shows what Linux shows", sys_report_over_the_example_profile),
    ("a malformed machine profile is refused at the start", malformed_profile_refused),
    ("[xms] without free_kb: the machine's free memory", xms_free_memory_is_the_machines),
]

LINUX_PROGRAM = ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--exe", default=os.path.join(TOP, "build-win", "trax.exe"))
    parser.add_argument("--messages", default=os.path.join(TOP, "build-win", "TRAX.MSG"))
    parser.add_argument("--probe", default=os.path.join(TOP, "build-win", "console_probe.exe"))
    parser.add_argument("--linux", default=os.path.join(TOP, "build-win", "linux", "trax"),
                        help="the Linux program to compare the system report with")
    parser.add_argument("--only", default="")
    options = parser.parse_args()
    global LINUX_PROGRAM
    LINUX_PROGRAM = os.path.abspath(options.linux)
    prefix()
    program_dir = tempfile.mkdtemp(prefix="trax-win-program-")
    shutil.copy(options.exe, os.path.join(program_dir, "TRAX.EXE"))
    shutil.copy(options.messages, os.path.join(program_dir, "TRAX.MSG"))
    shutil.copy(options.probe, os.path.join(program_dir, "PROBE.EXE"))
    set_drive("y", program_dir)
    empty = tempfile.mkdtemp(prefix="trax-win-empty-")
    passed = failed = 0
    for name, case in CASES:
        if options.only not in name:
            continue
        root = tempfile.mkdtemp(prefix="trax-win-")
        set_drive("n", root)
        try:
            problems = case(root)
        except Exception as e:  # a case that breaks is a failed case
            problems = ["%s: %s" % (type(e).__name__, e)]
        if problems:
            failed += 1
            print("FAIL %s" % name)
            for p in problems:
                print("  " + p.replace("\n", "\n    "))
        else:
            passed += 1
            print("ok   %s" % name)
        set_drive("n", empty)
        shutil.rmtree(root, ignore_errors=True)
    shutil.rmtree(program_dir, ignore_errors=True)
    shutil.rmtree(empty, ignore_errors=True)
    print("windows: %d passed, %d failed" % (passed, failed))
    return 1 if failed or passed == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
