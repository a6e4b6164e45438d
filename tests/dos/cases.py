"""cases.py - the cases of the DOSBox suite, as tables.

Most cases are the Linux end-to-end cases (tests/e2e/*.cpp) on the same
fixtures, with the same expectations: the core is the same, so is what it
does.  Each names the case it mirrors.  Where DOS under DOSBox answers
otherwise, the case's `dos` entry holds the DOS expectation and says why;
cases marked dos_only try what only the DOS layer does.  harness.py --host
runs the same table against the Linux build.
"""
import texts
from model import Case, Drive, Group

# ---------------------------------------------------------------- texts

BANNER = "TRAX.EXE Version 4.00a  -  B.Quarm"

# The help as e2e.msg holds it: 30 lines; a pause after the 22nd.
HELP_PAGE = "".join("help %d\n" % i for i in range(1, 23))
WIPE = "\r                       \r"
QUIT_WIPE = texts.MORE_PROMPT + WIPE + "\r                       "
WHOLE_HELP = HELP_PAGE + texts.MORE_PROMPT + WIPE + "".join("help %d\n" % i for i in range(23, 31))

# The first line of a log or status file: banner, date and time.
STAMP = BANNER.replace(".", r"\.") + r"     \d\d-\d\d-\d{2,3}   \d\d:\d\d:\d\d\r\n"

DISK_LINE = (r"\n" + texts.DRIVE + r" %s: [ 0-9]{10} KB " + texts.FREE_OF
             + r" [ 0-9]{10} KB  \(Label: %s\)")

# DOSBox gives a drive mounted without a label the label X_DRIVE; the Linux
# layer gives it none.
UNLABELLED = "DOSBox names a drive mounted without a label X_DRIVE"

# Wine keeps the label of a drive in the file .windows-label in its root
# (hidden, as every dot file under Wine): the root counts one file more.
WINE_LABEL_FILE = "Wine keeps a drive's label in the hidden file .windows-label in its root"

# ------------------------------------------------------------ fixtures

WALK_TREE = {
    "S\\F0.TXT": "0",
    "S\\A\\F1.TXT": "11",
    "S\\A\\A1\\F2.TXT": "222",
    "S\\B\\F3.TXT": "3333",
    "S\\B\\OTHER.DOC": "x",
}

# ---------------------------------------------------------------- groups

COMMAND_LINE = Group(
    "command line",
    drives={"C": Drive()},
    cases=[
        Case("no argument pages the whole help", [], "",
             out=texts.NO_PATH_SPEC + "\n\a" + WHOLE_HELP, code=1,
             host="command_line_test.cpp CommandLines {}"),
        Case("q at the help's pause ends it", [], "q",
             out=texts.NO_PATH_SPEC + "\n\a" + HELP_PAGE + QUIT_WIPE, code=1,
             host="command_line_test.cpp CommandLines {} q"),
        Case("help with NUL as standard input goes on at every pause", [], None,
             out=texts.NO_PATH_SPEC + "\n\a" + WHOLE_HELP, code=1, dos_only=True),
        Case("Enter at a pause shows one line, Space a page", [], "\n ",
             raw=texts.NO_PATH_SPEC + "\n\a" + HELP_PAGE + texts.MORE_PROMPT + WIPE + "help 23\n"
                 + texts.MORE_PROMPT + WIPE
                 + "".join("help %d\n" % i for i in range(24, 31)),
             code=1, host="command_line_test.cpp ShowHelp_PausesTakeKeysFromRedirectedInput"),
        Case("bad switch at position 2", ["C:\\*.*", "/lx"], "",
             out=texts.INVALID_ARGUMENT + " (Pos.2: /lx)\n\a" + WHOLE_HELP, code=1,
             host="command_line_test.cpp CommandLines /lx"),
        Case("bad switch at position 3, q at the pause", ["C:\\*.*", "/l", "/trees"], "q",
             out=texts.INVALID_ARGUMENT + " (Pos.3: /trees)\n\a" + HELP_PAGE + QUIT_WIPE, code=1,
             host="command_line_test.cpp CommandLines /trees"),
        Case("/? in argument 1: banner and help, code 0", ["C:\\/?"], "q",
             out=BANNER + "\n" + HELP_PAGE + QUIT_WIPE, code=0,
             host="command_line_test.cpp CommandLines C:\\/?"),
        Case("a switch as argument 1", ["/tree"], "",
             out=texts.SWITCH_FOR_PATH_SPEC + "\n\a" + WHOLE_HELP, code=2,
             host="command_line_test.cpp CommandLines /tree"),
        Case("/e: without a digit", ["C:\\*.*", "/e:x5"], "",
             out=texts.INVALID_ARGUMENT + " (Pos.2: /e:x5)\n\a" + WHOLE_HELP, code=4,
             host="command_line_test.cpp CommandLines /e:x5"),
        Case("/c: without !", ["C:\\*.*", "/c:del"], "",
             out=texts.COMMAND_NEEDS_A_MARK + "\n\a" + WHOLE_HELP, code=3,
             host="command_line_test.cpp CommandLines /c:del"),
        Case("/c: longer than the 57 characters DOS takes", ["C:\\*.*", "/c:del!" + "x" * 54], "",
             out=texts.COMMAND_TOO_LONG + " 57 (/c:del!" + "x" * 54 + ")\n\a"
                 + WHOLE_HELP, code=1, dos_only=True),
        Case("/c: of 57 characters is taken", ["C:\\*.*", "/c:echo!" + "x" * 52], "",
             out="\n0 " + texts.FILES + " 0 Bytes\n", code=0, dos_only=True),
        Case("/g alone", ["C:\\*.*", "/g"], "",
             out=texts.G_NEEDS_A_SWITCH + " (/TREE, /DISK, /I)\n\a" + WHOLE_HELP, code=1,
             host="command_line_test.cpp CommandLines /g"),
        Case("a printer port that does not exist", ["C:\\*.*", "/lpt7"], "",
             out=texts.PRINTER_NOT_READY + " (LPT7)\n\a" + WHOLE_HELP, code=1,
             host="command_line_test.cpp CommandLines /lpt7"),
        Case("delete all declined", ["C:\\*.*", "/c:del!"], "no\n",
             out=texts.DELETE_ALL_FILES_IN + " C:\\ " + texts.AND_REMOVE_DIRECTORIES + "\a", code=0,
             host="command_line_test.cpp CommandLines /c:del! no"),
        Case("delete all without an answer", ["C:\\*.*", "/c:del!"], "",
             out=texts.DELETE_ALL_FILES_IN + " C:\\ " + texts.AND_REMOVE_DIRECTORIES + "\a", code=0,
             host="command_line_test.cpp CommandLines /c:del!"),
        Case("empty drive", ["C:\\*.*"], "",
             out="\n0 " + texts.FILES + " 0 Bytes\n", code=0,
             host="command_line_test.cpp CommandLines C:\\*.*"),
        Case("switches in any case", ["c:\\*.*", "/L", "/M"], "",
             out="\n0 " + texts.FILES + " 0 Bytes\n", code=0,
             host="command_line_test.cpp CommandLines /L /M"),
        Case("output file that cannot be opened", ["C:\\*.*", "/f:NODIR\\OUT.TXT"], "",
             raw="SYS0001: " + texts.CANNOT_OPEN_FILE + " (NODIR\\OUT.TXT)\n\a", code=1,
             host="command_line_test.cpp OpenStreams_OutputFileThatCannotBeOpenedIsSys0001"),
        Case("list file that cannot be opened", ["C:\\*.*", "/list:NONE.LST"], "",
             raw="SYS0010: " + texts.CANNOT_READ_FILE + " (NONE.LST)\n\a", code=10,
             host="command_line_test.cpp OpenStreams_ListFileThatCannotBeOpenedIsSys0010"),
        # Last: it leaves OUT.TXT in C:'s root.
        Case("status file is a DOS text file", ["C:\\*.XYZ", "/f:OUT.TXT", "/a", "/status"], "",
             out="\n0 " + texts.FILES + " 0 Bytes\n", code=0,
             patterns={"C:\\OUT.TXT": STAMP + texts.COMMAND_LINE + r" \\\*\.XYZ /f:OUT\.TXT /a /status \r\n"
                                      + texts.DIRECTORY + r" C:\\\r\n"
                                      r"\r\n\r\n0 " + texts.FILES + r" 0 Bytes\r\n\r\n\r\n"},
             host="command_line_test.cpp StatusMode_HeaderAndTotalsAreDosTextLines"),
    ],
)

MESSAGE_FILE = Group(
    "message file",
    drives={"C": Drive()},
    messages=None,
    program_drive="C",
    cases=[
        Case("missing message file is SYS0011 with its DOS name", ["C:\\*.*"], "",
             raw="SYS0011: Error: file does not exist... (C:\\TRAX.MSG)\n\a", code=11,
             host="command_line_test.cpp LoadMessages_MissingFileIsSys0011WithItsDosName"),
    ],
)

ROOT = Group(
    "root listing",
    drives={"C": Drive(files={
        # Written in an order that is not the name order.
        "Z.TXT": "zz", "B.TXT": "b", "SUB\\Y\\Y.TXT": "yyy", "SUB\\X.TXT": "x",
        "A\\A.TXT": "aaaa"})},
    cases=[
        Case("C:\\*.* lists each directory's files, then its subdirectories, by name",
             ["C:\\*.*"], "",
             out="C:\\B.TXT\nC:\\Z.TXT\nC:\\A\\A.TXT\nC:\\SUB\\X.TXT\nC:\\SUB\\Y\\Y.TXT\n"
                 "\n5 " + texts.FILES + " 11 Bytes\n",
             host="walk_test.cpp WalkDrives_ListsEachDirectoryBeforeItsSubdirectories, from the root"),
        Case("long listing from the root: size, date, padded name, one separator",
             ["C:\\*.TXT", "/l", "/e:0"], "",
             out="       1    06-01-94   C:\\B.TXT       \n"
                 "       2    06-01-94   C:\\Z.TXT       \n\n2 " + texts.FILES + " 3 Bytes\n",
             host="walk_test.cpp ListFile_LongFormShowsSizeDateAndPaddedName, from the root"),
    ],
)
for name in ROOT.drives["C"].files:
    ROOT.drives["C"].days[name] = (1994, 6, 1)

WALK = Group(
    "walk",
    drives={
        "C": Drive(
            files=dict(WALK_TREE, **{
                "LIST.TXT": "C:\\S\\A\\*.TXT\r\n\r\nD:\\X\\*.TXT\r\n",
                "OUT.LST": "older\r\n",
                "NONE.LST": "older\r\n",
            }, **{"P\\F%d.TXT" % (100 + i): "" for i in range(30)}),
            days={"S\\B\\F3.TXT": (1993, 12, 24), "S\\A\\F1.TXT": (2001, 3, 5)}),
        "D": Drive(files={"S\\ON_D.TXT": "dd", "X\\ON_D.TXT": "d"}, label="DATA"),
    },
    cases=[
        Case("each directory before its subdirectories", ["C:\\S\\*.TXT"], "",
             out="C:\\S\\F0.TXT\nC:\\S\\A\\F1.TXT\nC:\\S\\A\\A1\\F2.TXT\nC:\\S\\B\\F3.TXT\n"
                 "\n4 " + texts.FILES + " 10 Bytes\n",
             host="walk_test.cpp WalkDrives_ListsEachDirectoryBeforeItsSubdirectories"),
        Case("into a file: no spinner frame, no wipe", ["C:\\S\\*.TXT", "/status"], "",
             raw="\n4 " + texts.FILES + " 10 Bytes\n",
             host="walk_test.cpp Spinner_IntoAPipeNoFrameOrWipe"),
        Case("a relative path starts in the current directory", ["*.TXT", "/e:0"], "",
             cwd="C:\\S\\A", out="C:\\S\\A\\F1.TXT\n\n1 " + texts.FILES + " 2 Bytes\n",
             host="walk_test.cpp: a relative path starts in the current directory"),
        Case("/l shows size, date and the padded name", ["C:\\S\\B\\*.*", "/l"], "",
             has=("       4    12-24-93   C:\\S\\B\\F3.TXT      \n",),
             host="walk_test.cpp ListFile_LongFormShowsSizeDateAndPaddedName"),
        Case("/t: matches the listed date", ["C:\\S\\*.*", "/t:03-05-101"], "",
             out="C:\\S\\A\\F1.TXT\n\n1 " + texts.FILES + " 2 Bytes\n",
             host="walk_test.cpp MatchFiles_DateFilterMatchesTheListedDate"),
        Case("/a: tags the files that have the attribute", ["C:\\S\\B\\*.*", "/a:a"], "",
             out="...a   C:\\S\\B\\F3.TXT\n...a   C:\\S\\B\\OTHER.DOC\n\n2 " + texts.FILES + " 5 Bytes\n",
             host="walk_test.cpp MatchFiles_HiddenFilesAreFoundAndTaggedByTheAttributeFilter, "
                  "with the archive bit: DOSBox's files have no other"),
        Case("/d: walks every selected drive", ["C:\\S\\*.TXT", "/d:CD", "/e:0"], "",
             out="C:\\S\\F0.TXT\nD:\\S\\ON_D.TXT\n\n2 " + texts.FILES + " 3 Bytes\n",
             host="walk_test.cpp WalkDrives_VisitsEverySelectedDrive"),
        Case("a missing start directory is reported", ["D:\\NONE\\*.*"], "",
             out=texts.START_DIRECTORY_NOT_FOUND + " (D:\\NONE)\n\a\n0 " + texts.FILES + " 0 Bytes\n",
             host="walk_test.cpp WalkDrives_MissingStartDirectoryIsReported"),
        Case("Esc on redirected input aborts with 5", ["C:\\S\\*.TXT"], "\x1b",
             code=5, has=("\nSYS0005: " + texts.RUN_ABORTED + "\n\n\a" + texts.COMMAND_LINE
                  + " \\S\\*.TXT \n" + texts.DIRECTORY + " C:\\\n",),
             host="walk_test.cpp PollKey_EscOnRedirectedInputAbortsWith5"),
        Case("/m pauses, and goes on at the end of input", ["C:\\P\\*.*", "/m"], "",
             has=("C:\\P\\F122.TXT\n" + texts.MORE_PROMPT + "\r                       \r",
                  "\n30 " + texts.FILES + " 0 Bytes\n"),
             host="walk_test.cpp PausePrompt_GoesOnAtTheEndOfInput"),
        Case("a list file runs the walk once per line", ["C:\\NONE\\*.*", "/list:LIST.TXT"], "",
             out="\\S\\A\\*.TXT\nC:\\S\\A\\F1.TXT\nC:\\S\\A\\A1\\F2.TXT\n"
                 "\\X\\*.TXT\n" + texts.START_DIRECTORY_NOT_FOUND + " (C:\\X)\n\aD:\\X\\ON_D.TXT\n\n3 "
                 + texts.FILES + " 6 Bytes\n",
             host="walk_test.cpp WalkListFile_RunsTheWalkOncePerLine"),
        Case("/tree on the console", ["C:\\S", "/tree"], "",
             out="C:\\S\nC:\\S\\A\nC:\\S\\A\\A1\nC:\\S\\B\n\n" + texts.DRIVE + " C:   3 "
                 + texts.DIRECTORIES + "\n\n\n",
             host="walk_test.cpp PrintTreeLine_BoxLinesGoToTheOutputFile, plain, on the console"),
        Case("/tree /g into an output file", ["C:\\S", "/tree", "/g", "/f:TREE.TXT"], "",
             holds={"C:\\TREE.TXT": ("C:\\S\r\n\xC3\xC4\xC4\xC4A\r\n\xB3   \xC0\xC4\xC4\xC4A1\r\n"
                                     "\xC0\xC4\xC4\xC4B\r\n\r\n" + texts.DRIVE + " C:   3 "
                                     + texts.DIRECTORIES + "\r\n",)},
             host="walk_test.cpp PrintTreeLine_BoxLinesGoToTheOutputFile"),
        Case("/f: writes a DOS text file and keeps one backup", ["C:\\S\\*.TXT", "/f:OUT.LST"], "",
             files={"C:\\OUT.LST": "C:\\S\\F0.TXT\r\nC:\\S\\A\\F1.TXT\r\nC:\\S\\A\\A1\\F2.TXT\r\n"
                                   "C:\\S\\B\\F3.TXT\r\n",
                    "C:\\OUT.BAK": "older\r\n"},
             host="walk_test.cpp OpenStreams_OutputFileIsADosTextFileWithOneBackup"),
        Case("/f: without matches leaves only the backup", ["C:\\S\\*.XYZ", "/f:NONE.LST"], "",
             files={"C:\\NONE.BAK": "older\r\n"}, absent=("C:\\NONE.LST",),
             host="walk_test.cpp CloseStreams_OutputWithoutMatchesLeavesOnlyTheBackup"),
    ],
)

VIEWS = Group(
    "disk report",
    drives={"C": Drive(files={"A.TXT": "a"}, label="WORK.DSK"), "D": Drive()},
    cases=[
        Case("/disk: free, total and the label without its dot", ["C:\\", "/disk", "/d:CD"], "",
             match=DISK_LINE % ("C", "WORKDSK    ") + DISK_LINE % ("D", "           "),
             dos={"match": DISK_LINE % ("C", "WORKDSK    ") + DISK_LINE % ("D", "D_DRIVE    "),
                  "why": UNLABELLED},
             host="disk_test.cpp ReportDisk_ShowsFreeTotalAndTheLabelWithoutItsDot"),
        Case("/disk /g: a bar of 37 shades", ["C:\\", "/disk", "/g"], "",
             match="\n" + texts.DRIVE + " C: (\xB2|\xB0){37} \\(Label: WORKDSK    \\)",
             host="disk_test.cpp ReportDisk_BarHas37Shades"),
        Case("/i: the disk line follows the listing", ["C:\\*.TXT", "/i", "/p:101"], "",
             match="C:\\\\A.TXT\n\n" + texts.DRIVE + " C: [ 0-9]{10} KB " + texts.FREE_OF
                   + " [ 0-9]{10} KB  \\(Label: WORKDSK    \\)"
                   "  [ 0-9]{2,3}%\n\n\n1 " + texts.FILES + " 1 Bytes\n",
             host="disk_test.cpp ReportDisk_DriveInfoFollowsTheListing"),
        Case("/disk /f: the lines go to the output file", ["C:\\", "/disk", "/f:DISK.LST"], "",
             lacks=(texts.DRIVE + " C:",), holds={"C:\\DISK.LST": ("\r\n" + texts.DRIVE + " C: ",)},
             host="disk_test.cpp ReportDisk_LinesGoToTheOutputFile"),
    ],
)

TREE_SIZES = Group(
    "tree with sizes",
    drives={"C": Drive(files={"DOS\\A.COM": "12345", "DOS\\B.COM": "12", "TEXT\\OLD\\X.TXT": "x"},
                       dirs=("TEXT\\NEW",), label="WORK.DSK")},
    cases=[
        Case("/tree /l: each directory's own files and bytes", ["C:\\", "/tree", "/l"], "",
             out="          0      0  C:\\\n"
                 "          7      2  C:\\DOS\n"
                 "          0      0  C:\\TEXT\n"
                 "          0      0  C:\\TEXT\\NEW\n"
                 "          1      1  C:\\TEXT\\OLD\n"
                 "\n" + texts.DRIVE + " C:   4 " + texts.DIRECTORIES + "\n"
                 "            3 " + texts.FILES + " 8 Bytes\n"
                 "\n\n",
             win={"out": "          9      1  C:\\\n"
                         "          7      2  C:\\DOS\n"
                         "          0      0  C:\\TEXT\n"
                         "          0      0  C:\\TEXT\\NEW\n"
                         "          1      1  C:\\TEXT\\OLD\n"
                         "\nE15 C:   4 E12\n"
                         "            4 E11 17 Bytes\n"
                         "\n\n",
                  "why": WINE_LABEL_FILE},
             host="disk_test.cpp PrintTreeLine_SizesCountEachDirectorysOwnFiles"),
    ],
)

COMMANDS = Group(
    "commands",
    drives={"C": Drive(files={"W\\A.BAK": "aa", "W\\B.TXT": "b", "W\\SUB\\C.BAK": "ccc",
                              "V\\X.BAK": "x", "V\\APP.TXT": "old\r\n\x1a"})},
    cases=[
        Case("/c:del! deletes, shows and logs each command", ["C:\\W\\*.BAK", "/c:del!"], "",
             out="del C:\\W\\A.BAK\ndel C:\\W\\SUB\\C.BAK\n\n2 " + texts.FILES + " 5 Bytes\n",
             absent=("C:\\W\\A.BAK", "C:\\W\\SUB\\C.BAK"),
             files={"C:\\W\\B.TXT": "b"},
             # The next case moves this log to its backup name.
             patterns={"C:\\TRAX.BAK": STAMP + texts.COMMAND_LINE + r" \\W\\\*\.BAK /c:del! \r\n"
                                       + texts.DIRECTORY + r" C:\\\r\n\r\n\r\n"
                                       r"del C:\\W\\A\.BAK\r\ndel C:\\W\\SUB\\C\.BAK\r\n\r\n2 "
                                       + texts.FILES + r"\r\n"}),
        Case("/c: with /f: writes the commands into a batch file", ["C:\\V\\*.BAK", "/c:del!", "/f:DEL.BAT"], "",
             out="C:\\V\\X.BAK\n\n1 " + texts.FILES + " 1 Bytes\n",
             files={"C:\\DEL.BAT": "del C:\\V\\X.BAK\r\n", "C:\\V\\X.BAK": "x"},
             patterns={"C:\\TRAX.LOG": STAMP + texts.COMMAND_LINE + r" \\V\\\*\.BAK /c:del! /f:DEL\.BAT \r\n"
                                       + texts.DIRECTORY + r" C:\\\r\n"
                                       r"\r\n\r\n\r\n1 " + texts.FILES + r"\r\n"}),
        Case("/a appends to an output file, before its end-of-file mark",
             ["C:\\V\\*.XYZ", "/f:V\\APP.TXT", "/a", "/status"], "",
             out="\n0 " + texts.FILES + " 0 Bytes\n",
             patterns={"C:\\V\\APP.TXT": "old\r\n" + STAMP
                       + texts.COMMAND_LINE + r" \\V\\\*\.XYZ /f:V\\APP\.TXT /a /status \r\n"
                       + texts.DIRECTORY + r" C:\\\r\n"
                         r"\r\n\r\n0 " + texts.FILES + r" 0 Bytes\r\n\r\n\r\n"}),
    ],
)

RUN_FILES = Group(
    "the run's own files",
    drives={"C": Drive(files={"W\\A.TXT": "a", "OUT.BAK": "keep\r\n",
                              "TRAX.LOG": "del C:\\W\\A.TXT\r\n", "TRAX.BAK": "C:\\W\\*.TXT\r\n",
                              "W\\L.LST": "C:\\W\\NUL\r\nC:\\W\\*.LST\r\n"})},
    cases=[
        Case("/f: that is its own backup ends the run before anything changes",
             ["C:\\W\\*.TXT", "/f:OUT.BAK"], "", code=1,
             has=("SYS0001: " + texts.NO_BACKUP_NAME + " (OUT.BAK)",),
             files={"C:\\OUT.BAK": "keep\r\n"},
             host="runfiles_test.cpp BackupNames/OutputIsItsOwnBackup"),
        Case("a list file that is the log's old backup ends the run before anything changes",
             ["C:\\W\\*.TXT", "/list:C:\\TRAX.BAK", "/c:del!"], "", code=1,
             has=("SYS0001: " + texts.NO_BACKUP_NAME,),
             # The last case moves the log; the file its old text names stays.
             files={"C:\\W\\A.TXT": "a"},
             host="runfiles_test.cpp BackupNames/ListFileIsTheLogBackup"),
        Case("/f: naming a device that takes no text ends the run", ["C:\\W\\*.TXT", "/f:AUX"], "",
             code=1, has=("SYS0001: " + texts.DEVICE_NAME + " (AUX)",),
             host="runfiles_test.cpp DeviceNames/OutputToAux"),
        Case("a list line naming a device is skipped; the list file is no command's file",
             ["C:\\X", "/list:C:\\W\\L.LST", "/c:del!"], "",
             has=(texts.DEVICE_NAME + " (\\W\\NUL)\n",), lacks=("del C:\\W\\L.LST",),
             files={"C:\\W\\L.LST": "C:\\W\\NUL\r\nC:\\W\\*.LST\r\n", "C:\\W\\A.TXT": "a"},
             host="runfiles_test.cpp DeviceNames/ListLinesNamingDevices, Identity/*"),
    ],
)

DELETE_ALL = Group(
    "delete all",
    drives={"C": Drive(files={"T\\A.TXT": "a", "T\\SUB\\B.TXT": "bb",
                              "T\\SUB\\DEEP\\C.TXT": "ccc", "KEEP.TXT": "k"},
                       dirs=("T\\EMPTY",))},
    cases=[
        Case("del with *.* empties the tree and removes its directories", ["C:\\T\\*.*", "/c:del!"],
             "Yes\n",
             out=texts.DELETE_ALL_FILES_IN + " C:\\T " + texts.AND_REMOVE_DIRECTORIES
                 + "\adel C:\\T\\A.TXT\nremove C:\\T\\EMPTY\ndel C:\\T\\SUB\\B.TXT\n"
                 "del C:\\T\\SUB\\DEEP\\C.TXT\nremove C:\\T\\SUB\\DEEP\nremove C:\\T\\SUB\n"
                 "remove C:\\T\n\n3 " + texts.FILES + " 6 Bytes\n",
             absent=("C:\\T",), files={"C:\\KEEP.TXT": "k"},
             patterns={"C:\\TRAX.LOG": STAMP + texts.COMMAND_LINE + r" \\T\\\*\.\* /c:del! \r\n"
                                       + texts.DIRECTORY + r" C:\\\r\n\r\n\r\n"
                       r"del C:\\T\\A\.TXT\r\nremove C:\\T\\EMPTY  \[OK\]\r\n"
                       r"del C:\\T\\SUB\\B\.TXT\r\ndel C:\\T\\SUB\\DEEP\\C\.TXT\r\n"
                       r"remove C:\\T\\SUB\\DEEP  \[OK\]\r\nremove C:\\T\\SUB  \[OK\]\r\n"
                       r"remove C:\\T  \[OK\]\r\n\r\n3 " + texts.FILES + r"\r\n"},
             host="no Linux end-to-end case; the same table passes on the Linux build"),
    ],
)

SYS = Group(
    "system report",
    drives={"C": Drive(files={"F.TXT": "f"})},
    messages="english",
    dos_only=True,
    cases=[
        Case("/sys alone: the report of DOSBox's machine", ["C:\\", "/sys"], "",
             has=("\nSystem report\n\n  DOS version:  5.0\n  Operating mode:  DOS\n\nEnvironment\n\n",
                  "  PATH=Z:\\\n",
                  "\nMachine settings\n\n  Current drive:  C:\n",
                  "  Memory (BIOS):  655360 Bytes\n",
                  "\nExpanded memory manager: status good\n\n",
                  "  EMS version:   4.00\n",
                  "  Page frame address:  E0000000\n\n",
                  "\nExtended memory (XMS) driver test\n  XMS version:   300\n"
                  "  Driver revision:   301\n"),
             match=r"  Free conventional memory:  6[0-9]{5} Bytes\n",
             lacks=(" Files ",), dos_only=True, report=True),
    ],
)

SYS_BARE = Group(
    "system report without EMS and XMS",
    drives={"C": Drive()},
    messages="english",
    memory="ems=false\nxms=false",
    dos_only=True,
    cases=[
        Case("/sys with neither manager installed", ["C:\\", "/sys"], "",
             has=("\nNo expanded memory manager installed.\n\n",
                  "\nNo extended memory driver installed.\n\n"),
             lacks=("Page frame", "XMS version"), dos_only=True),
    ],
)

# Keys typed at the console (KEYS.COM fills the BIOS keyboard buffer): the
# BIOS keyboard for pauses and the poll, DOS line input for answers.
CONSOLE = Group(
    "console",
    drives={"C": Drive(files=dict(WALK_TREE))},
    dos_only=True,
    cases=[
        Case("Enter at a pause shows one line, Space a page", [], keys="~r~s",
             raw=texts.NO_PATH_SPEC + "\n\a" + HELP_PAGE + texts.MORE_PROMPT + WIPE + "help 23\n"
                 + texts.MORE_PROMPT + WIPE
                 + "".join("help %d\n" % i for i in range(24, 31)),
             code=1, dos_only=True),
        Case("Down, an extended key, goes on by a line like Enter", [], keys="~d~s",
             raw=texts.NO_PATH_SPEC + "\n\a" + HELP_PAGE + texts.MORE_PROMPT + WIPE + "help 23\n"
                 + texts.MORE_PROMPT + WIPE
                 + "".join("help %d\n" % i for i in range(24, 31)),
             code=1, dos_only=True),
        Case("q at the pause", [], keys="q",
             raw=texts.NO_PATH_SPEC + "\n\a" + HELP_PAGE + QUIT_WIPE, code=1, dos_only=True),
        Case("Esc typed during the walk aborts with 5", ["C:\\S\\*.TXT"], keys="~e",
             code=5, has=("\nSYS0005: " + texts.RUN_ABORTED + "\n\n\a" + texts.COMMAND_LINE
                  + " \\S\\*.TXT \n" + texts.DIRECTORY + " C:\\\n",), dos_only=True),
        # DOS echoes the line and its CR; the LF after it is the layer's.
        Case("an answer typed on the line", ["C:\\*.*", "/c:del!"], keys="no~r",
             raw=texts.DELETE_ALL_FILES_IN + " C:\\ " + texts.AND_REMOVE_DIRECTORIES
                 + "\ano\n", code=0, dos_only=True),
        # The second question takes the rest of the line: no second line is read.
        Case("two answers on one line", ["C:\\*.*", "/d:?", "/c:del!"], keys="no~sno~r",
             raw=texts.INCLUDE_DISKETTES + "no no\n" + texts.DELETE_ALL_FILES_IN + " C:\\ X:\\ Y:\\ Z:\\ "
                 + texts.AND_REMOVE_DIRECTORIES + "\a", code=0, dos_only=True),
    ],
)

# The DOS platform's operations one by one (tests/dos/platform_test.cpp).
PLATFORM = Group(
    "platform layer",
    drives={"C": Drive(files={"SUB\\DEEP\\D.TXT": "dddd", "SUB\\E.TXT": "e"})},
    messages=None,
    program="PLATEST.EXE",
    dos_only=True,
    cases=[
        # The arguments reach the program as "A  BB   C".
        Case("the operations of platform.h on their DOS functions", ["A ", "BB  ", "C"],
             "x  yes \r\nno", has=("\nplatform test: 0 failed\n",), lacks=("FAIL",),
             dos_only=True),
    ],
)

GROUPS = [COMMAND_LINE, MESSAGE_FILE, ROOT, WALK, VIEWS, TREE_SIZES, COMMANDS, RUN_FILES, DELETE_ALL, SYS,
          SYS_BARE, CONSOLE, PLATFORM]
