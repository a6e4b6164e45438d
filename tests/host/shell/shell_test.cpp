/*
** host_shell_test.cpp - trax's own command interpreter: reading command
** lines, the internal commands on temporary trees, redirection, host
** programs and batch files.
*/
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/pc/printers.h"
#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

/* ---------------------------------------------------------- reading lines */

struct RedirectCase {
    // For rows whose check is not LINE_OK the remaining fields are placeholders, because the loop
    // never compares them.
    const char* line;
    host::LineCheck check;
    const char* command;
    const char* input;
    const char* output;
    bool append;
};

TEST(ShellParse, TakeRedirections_SeparatesTheCommandFromItsFiles)
{
    // Only the redirections are cut out and the blanks around them stay: "sort<IN.TXT >OUT.TXT /r"
    // leaves "sort", a blank and " /r", hence two blanks. Leading blanks of the line are dropped.
    // With two outputs the last one wins together with its own append flag, and a ">" inside
    // quotes is plain text.
    const RedirectCase cases[] = {
        {"type C:\\A.TXT>NUL", host::LINE_OK, "type C:\\A.TXT", "", "NUL", false},
        {"echo hi >> LOG.TXT", host::LINE_OK, "echo hi ", "", "LOG.TXT", true},
        {"sort<IN.TXT >OUT.TXT /r", host::LINE_OK, "sort  /r", "IN.TXT", "OUT.TXT", false},
        {"  dir >A.TXT >>B.TXT", host::LINE_OK, "dir  ", "", "B.TXT", true},
        {"echo \"a>b\" <c", host::LINE_OK, "echo \"a>b\" ", "c", "", false},
        {"echo a | more", host::LINE_PIPE, "", "", "", false},
        {"echo a >", host::LINE_NO_TARGET, "", "", "", false},
        {"type X< >Y", host::LINE_NO_TARGET, "", "", "", false},
    };
    for (const RedirectCase& c : cases) {
        std::string command;
        // A fresh object for each row, so that a file name or append flag from an earlier line
        // cannot carry over.
        host::Redirections r;
        ASSERT_EQ(host::takeRedirections(c.line, &command, &r), c.check) << c.line;
        if (c.check != host::LINE_OK) {
            continue;
        }
        EXPECT_EQ(command, c.command) << c.line;
        EXPECT_EQ(r.input, c.input) << c.line;
        EXPECT_EQ(r.output, c.output) << c.line;
        EXPECT_EQ(r.append, c.append) << c.line;
    }
}

TEST(ShellParse, SplitCommandName_EndsInternalNamesAtDotAndBackslash)
{
    // The tail keeps its delimiter, since commands such as "ECHO." and "CD.." depend on it. A dot
    // or backslash ends the name only after an internal command: "ECHO." is split, while
    // "MYPROG.EXE" and a full path stay whole up to the blank.
    const struct {
        const char* command;
        const char* name;
        const char* tail;
    } cases[] = {
        {"CD..", "CD", ".."},
        {"cd\\TEMP", "cd", "\\TEMP"},
        {"ECHO.", "ECHO", "."},
        {"echo  two words", "echo", "  two words"},
        {"dir/w", "dir", "/w"},
        {"copy,a", "copy", ",a"},
        {"C:\\TOOLS\\RUN.EXE /x", "C:\\TOOLS\\RUN.EXE", " /x"},
        {"MYPROG.EXE a", "MYPROG.EXE", " a"},
    };
    for (const auto& c : cases) {
        std::string name;
        std::string tail;
        host::splitCommandName(c.command, &name, &tail);
        EXPECT_EQ(name, c.name) << c.command;
        EXPECT_EQ(tail, c.tail) << c.command;
    }
}

TEST(ShellParse, SplitArguments_SeparatesAtDosDelimitersAndSwitches)
{
    using Args = std::vector<std::string>;
    // A slash starts a new argument even without a blank before it, so "B.TXT/Y" gives two.
    EXPECT_EQ(host::splitArguments(" A.TXT  B.TXT/Y"), (Args{"A.TXT", "B.TXT", "/Y"}));
    EXPECT_EQ(host::splitArguments(" a,b;c=d\t e"), (Args{"a", "b", "c", "d", "e"}));
    // The "-" belongs to the switch, so "/-y" remains one argument.
    EXPECT_EQ(host::splitArguments("/p/-y"), (Args{"/p", "/-y"}));
    // Nothing but delimiters gives an empty list, not a list holding one empty string.
    EXPECT_EQ(host::splitArguments("   "), Args{});
}

TEST(ShellParse, SplitProgramArguments_SeparatesAtBlanksOnlyAndHonoursQuotes)
{
    using Args = std::vector<std::string>;
    // Unlike splitArguments, ";" does not separate here. A quoted pair with nothing inside still
    // counts as an argument, and "$(x)" passes through as ordinary characters.
    EXPECT_EQ(host::splitProgramArguments(" a;b  \"c d\" \"\" $(x)"),
              (Args{"a;b", "c d", "", "$(x)"}));
}

TEST(ShellParse, WildcardName_KeepsTheSourceWhereThePatternHasWildcards)
{
    // Name and extension are matched separately, position by position. For "?X*.*" on ABC.TXT, "?"
    // keeps A, X replaces B and "*" keeps the rest, giving AXC.TXT. "*." drops the extension,
    // literal letters come out in upper case, and a name without an extension gains no trailing
    // dot.
    const struct {
        const char* pattern;
        const char* name;
        const char* result;
    } cases[] = {
        {"*.BAK", "A.TXT", "A.BAK"},
        {"?X*.*", "ABC.TXT", "AXC.TXT"},
        {"*.", "README.TXT", "README"},
        {"new.txt", "OLD.DOC", "NEW.TXT"},
        {"*.?Z?", "A.TXT", "A.TZT"},
        {"*.*", "MAKEFILE", "MAKEFILE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::wildcardName(c.pattern, c.name), c.result) << c.pattern << " " << c.name;
    }
}

TEST(ShellParse, ExpandBatchLine_ReplacesArgumentsAndSetVariablesOnly)
{
    // Both variables are pinned so that the tester's own environment cannot change the result;
    // nullptr stands for a variable that is not set.
    hosttest::ScopedEnv set("TRAX_SHELL_VALUE", "VAL");
    hosttest::ScopedEnv unset("TRAX_SHELL_UNSET", nullptr);
    std::vector<std::string> args = {"KILL.BAT", "ONE", "TWO"};
    // Element 0 of the list is the batch file's own name. %3 lies past the end of the list and
    // becomes nothing, which leaves the two blanks around it side by side.
    EXPECT_EQ(host::expandBatchLine("del %1 %2 %3 (%0)", args), "del ONE TWO  (KILL.BAT)");
    EXPECT_EQ(host::expandBatchLine("100%% %TRAX_SHELL_VALUE%!", args), "100% VAL!");
    // A name that is not set stays in the text with its percent signs. Here "B.TXT " lies between
    // two percent signs and could be taken for a variable name; replacing it with nothing would
    // make del act on a different file.
    EXPECT_EQ(host::expandBatchLine("del C:\\A%B.TXT %TRAX_SHELL_UNSET%", args),
              "del C:\\A%B.TXT %TRAX_SHELL_UNSET%");
}

TEST(ShellBatch, TextLines_EndAtCtrlZAndRewind)
{
    // The literal is split after \x1A because a hex escape takes every hex digit that follows, and
    // "ee" would become part of it. The split puts Ctrl-Z in the middle of a line: "thr" is still
    // delivered, "ee" and "four" are not.
    host::TextLines lines("one\r\ntwo\n\nthr\x1A"
                          "ee\nfour\n");
    std::vector<std::string> seen;
    std::string line;
    while (lines.nextLine(&line)) {
        seen.push_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "", "thr"}));
    // Rewinding must work even after the end was reached, as it was by the loop above.
    ASSERT_TRUE(lines.rewind());
    ASSERT_TRUE(lines.nextLine(&line));
    EXPECT_EQ(line, "one");
}

/* ---------------------------------------------------------- commands on a tree */

class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosttest::mapDrives("C=" + t.path());
        feed("");
    }
    // The printer directory is set for the whole process, not for the fixture. Putting it back
    // here also covers a test that stopped early on a failed assertion.
    void TearDown() override { host::setPrinterDeviceDir("/dev"); }

    /* Standard input for questions: exactly these bytes, then its end. */
    void feed(const std::string& bytes)
    {
        // The old input is destroyed before the new one is built, so two never stand in for
        // standard input at once.
        input.reset();
        input.emplace(bytes);
    }

    void file(const std::string& rel, const std::string& content = "x")
    {
        // Paths given to the helpers are relative to the tree and use host slashes, while command
        // lines use DOS paths. The directory is made only when missing, so several files can share
        // one.
        size_t slash = rel.rfind('/');
        if (slash != std::string::npos) {
            std::string dir = t.at(rel.substr(0, slash));
            if (!hosttest::hostExists(dir)) {
                hosttest::makeDir(dir);
            }
        }
        hosttest::writeFile(t.at(rel), content);
    }
    // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
    void readOnly(const std::string& rel) { ASSERT_EQ(chmod(t.at(rel).c_str(), 0444), 0); }
    bool has(const std::string& rel) { return hosttest::hostExists(t.at(rel)); }
    std::string read(const std::string& rel) { return hosttest::readFile(t.at(rel)); }

    /* Runs a command line; the console text it gave is in `shown`. */
    int run(const std::string& line)
    {
        int status = host::runCommandLine(line, &state, nullptr);
        // Fetching the text also starts a new collection: tests compare `shown` after each of
        // several commands and expect the output of the last one alone.
        shown = console.text();
        return status;
    }

    TempDir t;
    hosttest::CaughtOutput console;
    std::optional<hosttest::FedInput> input;
    // Kept between the run() calls of one test, so "echo off" still holds for the next command.
    // Each test gets a new fixture and with it a new state.
    host::ShellState state;
    std::string shown;
};

TEST_F(Shell, Del_WildcardLeavesReadOnlyHiddenAndSystemFilesAlone)
{
    file("A.BAK");
    file("RO.BAK");
    readOnly("RO.BAK");
    file("H.BAK");
    file("S.BAK");
    file(".hidden.bak");
    file("KEEP.TXT");
    /* Hidden and system as far as the layer can mark them. */
    setAttributes("C:\\H.BAK", ATTR_HIDDEN);
    setAttributes("C:\\S.BAK", ATTR_SYSTEM);
    // The marks are read back because a host may not be able to store them. Where a mark did not
    // stick, the file is an ordinary one and the checks below expect it to be deleted.
    uint8_t h = 0;
    uint8_t s = 0;
    getAttributes("C:\\H.BAK", &h);
    getAttributes("C:\\S.BAK", &s);

    // A wildcard passes over protected files without a message, whereas naming a read-only file
    // outright gives "Access denied".
    EXPECT_EQ(run("del C:\\*.BAK"), 0);
    EXPECT_FALSE(has("A.BAK"));
    EXPECT_TRUE(has("RO.BAK"));
    EXPECT_EQ(has("H.BAK"), (h & ATTR_HIDDEN) != 0);
    EXPECT_EQ(has("S.BAK"), (s & ATTR_SYSTEM) != 0);
    EXPECT_TRUE(has(".hidden.bak"));
    EXPECT_TRUE(has("KEEP.TXT"));
    EXPECT_EQ(shown, "");
}

TEST_F(Shell, Del_NamedReadOnlyFileIsAccessDenied)
{
    file("RO.TXT");
    readOnly("RO.TXT");
    // The status is 0 although nothing was deleted: internal commands report such failures by
    // message only.
    EXPECT_EQ(run("del C:\\RO.TXT"), 0);
    EXPECT_EQ(shown, "Access denied\n");
    EXPECT_TRUE(has("RO.TXT"));
}

TEST_F(Shell, Del_AllFilesAsksFirstAndTheEndOfInputMeansNo)
{
    // Naming the directory, "*.*" and all question marks each count as "all files". An answer that
    // is neither yes nor no does not delete: "maybe" is passed over and the N after it decides.
    // "Yes" counts by its first letter, and CR LF endings are accepted.
    const struct {
        const char* command;
        const char* answer;
        bool deleted;
    } cases[] = {
        {"del C:\\D", "", false},
        {"del C:\\D\\*.*", "n\n", false},
        {"erase C:\\D\\????????.???", "maybe\nN\n", false},
        {"del C:\\D", "y\n", true},
        {"del C:\\D\\*.*", "Yes\r\n", true},
    };
    for (const auto& c : cases) {
        // Made again for each row, because a row answered with yes removes them.
        file("D/A.TXT");
        file("D/B");
        feed(c.answer);
        EXPECT_EQ(run(c.command), 0);
        EXPECT_NE(shown.find("All files in directory will be deleted!\nAre you sure (Y/N)?"),
                  std::string::npos)
            << c.command;
        EXPECT_EQ(has("D/A.TXT"), !c.deleted) << c.command << " / " << c.answer;
        EXPECT_EQ(has("D/B"), !c.deleted) << c.command << " / " << c.answer;
        EXPECT_TRUE(has("D"));
    }
}

TEST_F(Shell, Del_SaysWhatIsMissing)
{
    file("A.TXT");
    // A missing directory is told apart from a missing file. The last row names a file that does
    // exist: the unknown switch must stop the command before anything is deleted, which the check
    // after the loop confirms.
    const struct {
        const char* command;
        const char* said;
    } cases[] = {
        {"del C:\\NONE.TXT", "File not found\n"},
        {"del C:\\*.DOC", "File not found\n"},
        {"del C:\\NODIR\\A.TXT", "Path not found\n"},
        {"del", "Required parameter missing\n"},
        {"del C:\\A.TXT /Q", "Invalid switch - /Q\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.command), 0) << c.command;
        EXPECT_EQ(shown, c.said) << c.command;
    }
    EXPECT_TRUE(has("A.TXT"));
}

TEST_F(Shell, Copy_IntoADirectoryKeepsTheNameAndTheDate)
{
    file("A.TXT", "alpha");
    hosttest::makeDir(t.at("SAVE"));
    // A date long past, so a copy stamped with the current time cannot pass by chance.
    utimbuf old{631152000, 631152000}; /* 1990 */
    ASSERT_EQ(utime(t.at("A.TXT").c_str(), &old), 0);

    EXPECT_EQ(run("copy C:\\A.TXT C:\\SAVE"), 0);
    EXPECT_EQ(read("SAVE/A.TXT"), "alpha");
    EXPECT_EQ(shown, "        1 file(s) copied\n");
    struct stat st;
    ASSERT_EQ(stat(t.at("SAVE/A.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 631152000);
}

TEST_F(Shell, Copy_WildcardsCopyEveryMatchUnderItsNewName)
{
    file("SRC/A.TXT", "a");
    file("SRC/B.TXT", "b");
    file("SRC/C.DOC", "c");
    hosttest::makeDir(t.at("DST"));
    // The target pattern is applied to each match in turn, A.TXT becoming A.BAK. Source names are
    // listed when the source has wildcards, but not for a single named file.
    EXPECT_EQ(run("copy C:\\SRC\\*.TXT C:\\DST\\*.BAK"), 0);
    EXPECT_EQ(read("DST/A.BAK"), "a");
    EXPECT_EQ(read("DST/B.BAK"), "b");
    EXPECT_FALSE(has("DST/C.BAK"));
    EXPECT_EQ(shown, "C:\\SRC\\A.TXT\nC:\\SRC\\B.TXT\n        2 file(s) copied\n");
}

TEST_F(Shell, Copy_SeveralFilesIntoOneFileJoinsThem)
{
    file("SRC/A.TXT", "a");
    file("SRC/B.TXT", "b");
    // The target is one plain name, so the matches are joined in it. The count is of files
    // written, hence 1 for two sources.
    EXPECT_EQ(run("copy C:\\SRC\\*.TXT C:\\ALL.TXT"), 0);
    EXPECT_EQ(read("ALL.TXT"), "ab");
    EXPECT_NE(shown.find("        1 file(s) copied\n"), std::string::npos);
}

TEST_F(Shell, Copy_NeverCopiesAFileOntoItself)
{
    file("SUB/A.TXT", "alpha");
    // The current directory has to be the source's own: without a target the copy goes to the
    // current directory, and "A.TXT" is looked up there.
    ASSERT_EQ(changeDir("C:\\SUB"), 0);
    // Four ways to reach the same file: through its directory, in different case, with no target
    // at all, and through a wildcard target.
    for (const char* command : {"copy C:\\SUB\\A.TXT C:\\SUB", "copy C:\\SUB\\A.TXT c:\\sub\\a.txt",
                                "copy C:\\SUB\\A.TXT", "copy A.TXT C:\\SUB\\*.*"}) {
        EXPECT_EQ(run(command), 0);
        EXPECT_EQ(shown, "File cannot be copied onto itself\n        0 file(s) copied\n")
            << command;
        // The content matters as much as the message, since opening the target for writing before
        // comparing the two would empty the source.
        EXPECT_EQ(read("SUB/A.TXT"), "alpha") << command;
    }
}

TEST_F(Shell, Copy_ReplacesWithoutAskingUnlessToldToAsk)
{
    // /-Y asks and /Y does not. COPYCMD supplies the default, and a switch on the command line
    // overrides it, as in the last row. The end of input counts as no, so OLD.TXT keeps its
    // content.
    const struct {
        const char* command;
        const char* copycmd;
        const char* answer;
        bool asks;
        const char* result;
    } cases[] = {
        {"copy C:\\NEW.TXT C:\\OLD.TXT", nullptr, "", false, "new"},
        {"copy C:\\NEW.TXT C:\\OLD.TXT /-Y", nullptr, "", true, "old"},
        {"copy C:\\NEW.TXT C:\\OLD.TXT /-Y", nullptr, "n\n", true, "old"},
        {"copy C:\\NEW.TXT C:\\OLD.TXT /-Y", nullptr, "y\n", true, "new"},
        {"copy C:\\NEW.TXT C:\\OLD.TXT", "/-Y", "", true, "old"},
        {"copy C:\\NEW.TXT C:\\OLD.TXT /Y", "/-Y", "", false, "new"},
    };
    for (const auto& c : cases) {
        // The rows with nullptr also need this, to hide a COPYCMD set in the tester's environment.
        hosttest::ScopedEnv copycmd("COPYCMD", c.copycmd);
        file("NEW.TXT", "new");
        file("OLD.TXT", "old");
        feed(c.answer);
        EXPECT_EQ(run(c.command), 0);
        EXPECT_EQ(read("OLD.TXT"), c.result) << c.command << " COPYCMD " << (c.copycmd ? c.copycmd : "-");
        EXPECT_EQ(shown.find("Overwrite C:\\OLD.TXT (Yes/No/All)?") != std::string::npos, c.asks)
            << c.command << " COPYCMD " << (c.copycmd ? c.copycmd : "-");
    }
}

TEST_F(Shell, Copy_OntoAPrinterWritesTheFileToItsDevice)
{
    file("A.TXT", "line 1\r\nline 2\r\n");
    hosttest::makeDir(t.at("dev"));
    hosttest::writeFile(t.at("dev/lp0"), "");
    // PRN is now looked up as lp0 in the tree, so no real printer device is touched; TearDown
    // undoes this.
    host::setPrinterDeviceDir(t.at("dev").c_str());
    EXPECT_EQ(run("copy C:\\A.TXT PRN"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("dev/lp0")), "line 1\r\nline 2\r\n");
    EXPECT_EQ(shown, "        1 file(s) copied\n");
}

TEST_F(Shell, Copy_FromConReadsStandardInput)
{
    feed("first\nsecond\n");
    // Lines typed with a bare LF are stored with CR LF, the DOS line ending.
    EXPECT_EQ(run("copy con C:\\TYPED.TXT"), 0);
    EXPECT_EQ(read("TYPED.TXT"), "first\r\nsecond\r\n");
}

TEST_F(Shell, Ren_NeverRenamesOverAnExistingFile)
{
    file("A.TXT", "a");
    file("B.TXT", "b");
    // The host's own rename() would replace B.TXT without a word, so the existing name has to be
    // noticed first.
    EXPECT_EQ(run("ren C:\\A.TXT B.TXT"), 0);
    EXPECT_EQ(shown, "Duplicate file name or file not found\n");
    EXPECT_EQ(read("A.TXT"), "a");
    EXPECT_EQ(read("B.TXT"), "b");
}

TEST_F(Shell, Ren_RefusesAPathInTheNewName)
{
    file("SUB/A.TXT", "a");
    // A full path, a leading backslash and a bare drive prefix are each refused, even where the
    // path names the file's own directory.
    for (const char* command : {"ren C:\\SUB\\A.TXT C:\\SUB\\B.TXT", "rename C:\\SUB\\A.TXT \\B.TXT",
                                "ren C:\\SUB\\A.TXT C:B.TXT"}) {
        EXPECT_EQ(run(command), 0);
        EXPECT_EQ(shown, "Invalid parameter\n") << command;
    }
    EXPECT_EQ(read("SUB/A.TXT"), "a");
    EXPECT_FALSE(has("B.TXT"));
    EXPECT_FALSE(has("SUB/B.TXT"));
}

TEST_F(Shell, Ren_WildcardsRenameEveryMatchInPlace)
{
    file("SUB/A.TXT", "a");
    file("SUB/B.TXT", "b");
    file("SUB/C.DOC", "c");
    // The new names apply in the directory of the source, not in the current one, which here is
    // the root.
    EXPECT_EQ(run("ren C:\\SUB\\*.TXT *.BAK"), 0);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(read("SUB/A.BAK"), "a");
    EXPECT_EQ(read("SUB/B.BAK"), "b");
    EXPECT_TRUE(has("SUB/C.DOC"));
    EXPECT_FALSE(has("SUB/A.TXT"));
}

TEST_F(Shell, Type_ShowsTheTextUpToCtrlZ)
{
    // CR LF reaches the console as a plain LF, and nothing from Ctrl-Z onwards is shown.
    file("A.TXT", "one\r\ntwo\r\n\x1Ahidden");
    EXPECT_EQ(run("type C:\\A.TXT"), 0);
    EXPECT_EQ(shown, "one\ntwo\n");
    EXPECT_EQ(run("type C:\\NONE.TXT"), 0);
    EXPECT_EQ(shown, "File not found\n");
}

TEST_F(Shell, Echo_ShowsTextOrTheEchoState)
{
    // The order of the rows matters, because they share one state: "echo off" makes the next plain
    // "echo" answer off, and "echo ON" sets it back for the last row. Only the one character after
    // the command is dropped, so inner blanks survive, and nothing but blanks counts as no text.
    const struct {
        const char* command;
        const char* shown;
    } cases[] = {
        {"echo hello  world", "hello  world\n"},
        {"echo.", "\n"},
        {"ECHO.indented", "indented\n"},
        {"echo", "ECHO is on\n"},
        {"echo off", ""},
        {"echo", "ECHO is off\n"},
        {"echo ON", ""},
        {"echo   ", "ECHO is on\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.command), 0);
        EXPECT_EQ(shown, c.shown) << c.command;
    }
}

TEST_F(Shell, MdAndRd_MakeAndRemoveOnlyEmptyDirectories)
{
    // The steps build on each other: the second attempt fails because NEW exists by then, and
    // rmdir at the end removes that same directory. An existing name and a missing parent give the
    // same message.
    file("FULL/A.TXT");
    EXPECT_EQ(run("md C:\\NEW"), 0);
    EXPECT_TRUE(has("NEW"));
    EXPECT_EQ(run("mkdir C:\\NEW"), 0);
    EXPECT_EQ(shown, "Unable to create directory\n");
    EXPECT_EQ(run("md C:\\NODIR\\NEW"), 0);
    EXPECT_EQ(shown, "Unable to create directory\n");

    EXPECT_EQ(run("rd C:\\FULL"), 0);
    EXPECT_EQ(shown, "Invalid path, not directory, or directory not empty\n");
    EXPECT_TRUE(has("FULL/A.TXT"));
    EXPECT_EQ(run("rmdir C:\\NEW"), 0);
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(has("NEW"));
}

TEST_F(Shell, Cd_ShowsAndChangesTheDirectoryOfTheDrive)
{
    hosttest::makeDir(t.at("SUB"));
    EXPECT_EQ(run("cd C:\\SUB"), 0);
    EXPECT_EQ(run("cd"), 0);
    EXPECT_EQ(shown, "C:\\SUB\n");
    EXPECT_EQ(run("cd.."), 0);
    // A drive alone shows that drive's directory and does not change it. The root shown here also
    // proves that "cd.." left SUB.
    EXPECT_EQ(run("cd C:"), 0);
    EXPECT_EQ(shown, "C:\\\n");
    EXPECT_EQ(run("chdir C:\\NOPE"), 0);
    EXPECT_EQ(shown, "Invalid directory\n");
    EXPECT_EQ(run("cd Q:\\"), 0);
    EXPECT_EQ(shown, "Invalid drive\n");
}

TEST_F(Shell, Dir_ListsNameExtensionSizeOrDirDateAndTime)
{
    file("D/ALPHA.TXT", "12345");
    hosttest::makeDir(t.at("D/SUB"));
    EXPECT_EQ(run("dir C:\\D"), 0);
    EXPECT_NE(shown.find(" Volume in drive C has no label\n Directory of C:\\D\n\n"),
              std::string::npos)
        << shown;
    // The text looked for stops before the date and time, which differ from run to run.
    EXPECT_NE(shown.find("\nALPHA    TXT         5 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nSUB          <DIR>     "), std::string::npos) << shown;
    // The count takes in directories: ALPHA.TXT, SUB and the "." and ".." entries make 4, while
    // only ALPHA.TXT adds bytes.
    EXPECT_NE(shown.find("        4 file(s)          5 bytes\n"), std::string::npos) << shown;

    // A name without an extension matches any extension, so ALPHA finds ALPHA.TXT.
    EXPECT_EQ(run("dir C:\\D\\ALPHA /B"), 0);
    EXPECT_EQ(shown, "ALPHA.TXT\n");
    EXPECT_EQ(run("dir C:\\D\\*.DOC"), 0);
    EXPECT_NE(shown.find("File not found\n"), std::string::npos);
}

TEST_F(Shell, Redirection_SendsOutputToFilesAndDevicesAndTakesInputFromFiles)
{
    file("A.TXT", "alpha\r\n");
    // The blank before ">>" belongs to the command and ends up in the file, so the second line is
    // "two " and the first, written without a blank, is "one". Redirected text gets CR LF where
    // the console gets LF.
    EXPECT_EQ(run("echo one>C:\\OUT.TXT"), 0);
    EXPECT_EQ(run("echo two >>C:\\OUT.TXT"), 0);
    EXPECT_EQ(read("OUT.TXT"), "one\r\ntwo \r\n");
    EXPECT_EQ(run("type C:\\A.TXT>C:\\OUT.TXT"), 0);
    EXPECT_EQ(read("OUT.TXT"), "alpha\r\n");
    EXPECT_EQ(run("type C:\\A.TXT > NUL"), 0);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(run("type C:\\NONE.TXT > NUL"), 0);
    EXPECT_EQ(shown, "File not found\n"); /* messages stay on the console */

    file("D/X.TXT");
    file("YES.TXT", "y\r\n");
    // The fixture's own input is empty, which would mean no; the files can go only if the answer
    // came from YES.TXT.
    EXPECT_EQ(run("del C:\\D <C:\\YES.TXT"), 0);
    EXPECT_FALSE(has("D/X.TXT"));

    // When a redirection cannot be opened, the command does not run and the status is 1, unlike
    // the 0 of an internal command that fails.
    EXPECT_EQ(run("echo x > C:\\NODIR\\OUT.TXT"), 1);
    EXPECT_EQ(shown, "File creation error\n");
    EXPECT_EQ(run("type < C:\\NONE.TXT"), 1);
    EXPECT_EQ(shown, "File not found\n");
}

TEST_F(Shell, Run_RefusesWhatItCannotRun)
{
    // The long line is "echo " plus SHELL_LINE_MAX - 4 characters, 5 + MAX - 4 = MAX + 1, one too
    // many. The accepted line after the loop has 5 + MAX - 9 + 4 for ">NUL", exactly MAX.
    const struct {
        std::string line;
        const char* said;
    } cases[] = {
        {"nosuchcommand a b", "Bad command or file name\n"},
        {"C:\\NONE.EXE", "Bad command or file name\n"},
        {"echo " + std::string(host::SHELL_LINE_MAX - 4, 'x'), "Command line too long\n"},
        {"echo a | sort", "Pipes are not supported\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.line), 1) << c.line;
        EXPECT_EQ(shown, c.said) << c.line;
    }
    /* the longest line taken, far past COMMAND.COM's 127 characters */
    EXPECT_EQ(run("echo " + std::string(host::SHELL_LINE_MAX - 9, 'x') + ">NUL"), 0);
}

/* ---------------------------------------------------------- host programs */

class ShellPrograms : public Shell {
protected:
    void script(const std::string& rel, const std::string& body)
    {
        file(rel, "#!/bin/sh\n" + body);
        // The execute bits are what let the host start the file; one made by file() alone is not
        // run as a program.
        ASSERT_EQ(chmod(t.at(rel).c_str(), 0755), 0);
    }
};

TEST_F(ShellPrograms, Run_FindsBareNamesOnPathAndHandsDosPathsOverAsHostPaths)
{
    file("DOC/A.TXT", "from a file\n");
    // cat could not open a DOS path, so the argument has to be turned into the host's. Its output
    // is stored byte for byte: the LF stays an LF, unlike text written by echo.
    EXPECT_EQ(run("cat C:\\DOC\\A.TXT >C:\\OUT.TXT"), 0);
    EXPECT_EQ(read("OUT.TXT"), "from a file\n");
}

TEST_F(ShellPrograms, Run_GivesArgumentsWithoutAShellInTheCurrentDirectory)
{
    // The script writes ARGS next to itself, not in the current directory, so the recorded pwd is
    // an independent check. Each argument gets its own line, which shows where one ends.
    script("REC.SH", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/ARGS\"\npwd >> \"$(dirname \"$0\")/ARGS\"\n");
    file("DOC/A.TXT");
    ASSERT_EQ(changeDir("C:\\DOC"), 0);
    // The bare A.TXT stays as typed, while arguments with a drive or directory become host paths,
    // even for NEW.TXT, which does not exist. /x stays a switch. The blank splits "$(touch
    // HACKED)" into two literal arguments, and neither it nor the backquotes are evaluated.
    EXPECT_EQ(run("C:\\REC.SH A.TXT C:\\DOC\\A.TXT ..\\NEW.TXT /x a;b $(touch HACKED) `id`"), 0);
    EXPECT_EQ(read("ARGS"), "A.TXT\n" + t.at("DOC/A.TXT") + "\n" + t.at("NEW.TXT") +
                                "\n/x\na;b\n$(touch\nHACKED)\n`id`\n" + t.at("DOC") + "\n");
    EXPECT_FALSE(has("DOC/HACKED"));
    EXPECT_FALSE(has("HACKED"));
}

TEST_F(ShellPrograms, Run_GivesTheProgramsExitStatus)
{
    script("EXIT7.SH", "exit 7\n");
    script("DIE.SH", "kill -TERM $$\n");
    file("PLAIN.TXT", "not a program\n");
    EXPECT_EQ(run("C:\\EXIT7.SH"), 7);
    // A program ended by a signal gives 128 plus the signal number, as shells do: SIGTERM is 15,
    // so 143.
    EXPECT_EQ(run("C:\\DIE.SH"), 128 + SIGTERM);
    // The file exists but is not executable, so the message differs from the "Bad command or file
    // name" given for a missing one.
    EXPECT_EQ(run("C:\\PLAIN.TXT"), 1);
    EXPECT_EQ(shown, "Access denied\n");
}

TEST_F(ShellPrograms, RunCommand_WithoutComspecRunsInProcessAndKeepsTheDirectories)
{
    hosttest::ScopedEnv comspec("COMSPEC", nullptr);
    hosttest::makeDir(t.at("SUB"));
    EXPECT_EQ(runCommand("echo made>C:\\MADE.TXT"), 0);
    EXPECT_EQ(read("MADE.TXT"), "made\r\n");
    // The command works, but its change of directory ends with it, as it would in a separate
    // interpreter. With run(), by contrast, "cd" lasts.
    EXPECT_EQ(runCommand("cd C:\\SUB"), 0);
    char here[260];
    currentDir(here);
    EXPECT_STREQ(here, "C:\\");
    EXPECT_EQ(runCommand("nosuchcommand"), 1);
}

/* ---------------------------------------------------------- batch files */

TEST_F(ShellPrograms, RunBatch_SubstitutesArgumentsFollowsGotoAndHidesEchoOff)
{
    // The "@" hides the first line itself, and "echo off" hides those after it. "goto :END" finds
    // ":end of it" because the colon is optional, case is ignored and only the first word of the
    // label counts.
    host::TextLines lines("@echo off\r\n"
                          "echo %1 and %2\r\n"
                          "goto :END\r\n"
                          "echo skipped\r\n"
                          ":end of it\r\n"
                          "echo done>C:\\OUT.TXT\r\n");
    EXPECT_EQ(host::runBatch(&lines, {"TEST.BAT", "ONE", "TWO"}, &state), 0);
    EXPECT_EQ(console.text(), "ONE and TWO\n");
    EXPECT_EQ(read("OUT.TXT"), "done\r\n");
}

TEST_F(ShellPrograms, RunBatch_ShowsEachCommandWhileEchoIsOn)
{
    // Each command shown is preceded by an empty line and the prompt. A line starting with "@"
    // gives only its output, and labels and empty lines give nothing, not even a prompt.
    host::TextLines lines("rem first\n@echo quiet\n:label\n\necho loud\n");
    EXPECT_EQ(host::runBatch(&lines, {"TEST.BAT"}, &state), 0);
    EXPECT_EQ(console.text(), "\nC:\\>rem first\nquiet\n\nC:\\>echo loud\nloud\n");
}

TEST_F(ShellPrograms, RunBatch_CallComesBackAndANamedBatchTakesOver)
{
    // "call" returns to the line after it. Naming a batch file without call replaces the running
    // one, so "echo never" is not reached. "SUB" is found without its extension in the current
    // directory, the root of C.
    file("SUB.BAT", "@echo in sub %1\r\n");
    host::TextLines lines("@echo off\n"
                          "call C:\\SUB.BAT X\n"
                          "echo back\n"
                          "SUB Y\n"
                          "echo never\n");
    EXPECT_EQ(host::runBatch(&lines, {"MAIN.BAT"}, &state), 0);
    EXPECT_EQ(console.text(), "in sub X\nback\nin sub Y\n");
}

TEST_F(ShellPrograms, RunBatch_GivesTheStatusOfTheLastCommand)
{
    script("EXIT7.SH", "exit 7\n");
    // The unknown command gives 1, but the program after it gives 7, and the later status counts.
    host::TextLines failing("@nosuch\n@C:\\EXIT7.SH\n");
    EXPECT_EQ(host::runBatch(&failing, {"A.BAT"}, &state), 7);
    // A successful internal command sets the status back, so the 7 before it is gone.
    host::TextLines recovering("@C:\\EXIT7.SH\n@echo x>NUL\n");
    EXPECT_EQ(host::runBatch(&recovering, {"B.BAT"}, &state), 0);
    // A missing label ends the batch file at once, with status 0; the second line never runs.
    host::TextLines missingLabel("@goto nowhere\n@echo not here\n");
    EXPECT_EQ(host::runBatch(&missingLabel, {"C.BAT"}, &state), 0);
    // The console was not read in between, so this is the output of all three batch files
    // together.
    EXPECT_EQ(console.text(), "Bad command or file name\nLabel not found\n");
}

} // namespace
