// The real binary and what it does with outside input: host names that
// look like shell syntax, paths that climb out of a drive, links, command
// lines too long for the interpreter, a delete-all that is not confirmed,
// and files DOS keeps from DEL.  Each test here is named in SECURITY.md.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::lines;
using namespace e2e::texts;

// Every entry below a directory with its kind, mode, size, modification
// time and bytes (a link: where it leads).
std::map<std::string, std::string> snapshot(const std::string& root)
{
    return e2e::snapshot(root, [](const struct stat& st) {
        std::string text = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode)) {
            text += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
        }
        return text;
    });
}

// Two drives, C: and D:, and a directory beside them with a file no run
// may reach:  root/c  root/d  root/outside/KEEP.TXT
class Security : public e2e::DrivesInRoot {
protected:
    void SetUp() override
    {
        root.file("outside/KEEP.TXT", "outside\r\n");
        DrivesInRoot::SetUp();
    }

    // `env` adds to the environment; the drive map stays C: and D:.
    e2e::Result trax(std::vector<std::string> args, const std::string& input = "",
                     const std::map<std::string, std::string>& env = {})
    {
        Invocation how = invocation(std::move(args), input);
        how.env.insert(env.begin(), env.end());
        return e2e::run(*program, how);
    }
};

// ------------------------------------------------------------ host names

// Host names holding shell syntax.  Their 8.3 aliases keep none of the
// characters a command line would act on, and no shell ever reads the
// command: neither trax's own interpreter (no COMSPEC) nor trax-cmd as
// COMSPEC creates or removes anything, and a host program gets the file's
// host name whole, as one argument.
struct NameCase {
    const char* name;
    std::string command;
    bool comspec;
    std::string shown;  // the console output, spinner removed
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << c.name; }

class HostileNames : public Security, public ::testing::WithParamInterface<NameCase> {};

const std::vector<std::string> HOSTILE = {"a;rm -rf x &.txt",   "$(touch PWNED).txt", "`touch PWNED`.txt",
                                          "x|touch PWNED.txt", "b>PWNED.txt",        "c\"&del x\".txt",
                                          "d^&echo.txt"};

TEST_P(HostileNames, ExecuteCommand_FileNamesNeverBecomeCommandSyntax)
{
    const NameCase& t = GetParam();
    for (const std::string& name : HOSTILE) root.file("c/" + name, "content of " + name + "\n");
    root.file("c/x/CANARY.TXT", "still here\n");
    auto before = snapshot(root.path());

    std::map<std::string, std::string> env;
    if (t.comspec) env["COMSPEC"] = TRAX_CMD_BINARY;
    e2e::Result r = trax({"C:\\*.TXT", "/e:0", t.command}, "", env);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out), t.shown);
    EXPECT_EQ(snapshot(root.path()), before) << "the run changed the tree";
    EXPECT_FALSE(fs::exists(root.path() + "/c/PWNED"));
    EXPECT_FALSE(fs::exists(root.path() + "/PWNED"));
}

const std::string ALIASES =
    "C:\\$(WCYX~1.TXT\nC:\\A_7XQZ~1.TXT\nC:\\B_RRQP~1.TXT\nC:\\C_FHEL~1.TXT\nC:\\D_LB7G~1.TXT\n"
    "C:\\X_CJE2~1.TXT\nC:\\_T6IPG~1.TXT\n";
const std::string TOTALS = "\n7 " + FILES + " 187 Bytes\n";

INSTANTIATE_TEST_SUITE_P(
    E2E, HostileNames,
    ::testing::Values(
        NameCase{"Echo", "/c:echo !", false, ALIASES + TOTALS},
        NameCase{"EchoThroughTraxCmd", "/c:echo !", true, ALIASES + TOTALS},
        NameCase{"HostProgram", "/c:cat !", false,
                 "content of $(touch PWNED).txt\ncontent of a;rm -rf x &.txt\ncontent of b>PWNED.txt\n"
                 "content of c\"&del x\".txt\ncontent of d^&echo.txt\ncontent of x|touch PWNED.txt\n"
                 "content of `touch PWNED`.txt\n" + TOTALS}),
    [](const auto& p) { return std::string(p.param.name); });

// A batch file trax writes (/f: with /c:) runs the commands of the files
// it lists, and only those: a '%' in a name is written doubled, so that
// "A%1.TXT" does not become a batch parameter and delete A.TXT instead.
TEST_F(Security, BatchFile_PercentInANameIsNoBatchArgument)
{
    root.file("c/W/A%1.TXT", "matched");
    root.file("c/W/A.TXT", "never matched");
    e2e::Result written = trax({"C:\\W\\A%1.TXT", "/c:del!", "/f:KILL.BAT"});
    EXPECT_EQ(root.read("c/KILL.BAT"), "del C:\\W\\A%%1.TXT\r\n");
    EXPECT_EQ(written.code, 0) << written.out;
    ASSERT_TRUE(fs::exists(root.path() + "/c/W/A%1.TXT"));
    Invocation how;
    how.args = {"KILL.BAT"};
    how.env["TRAX_DRIVES"] = "C=" + root.path() + "/c";
    how.cwd = root.path() + "/c";
    e2e::Result ran = e2e::run(*interpreter, how);
    EXPECT_EQ(root.read("c/W/A.TXT"), "never matched") << ran.out;
    EXPECT_FALSE(fs::exists(root.path() + "/c/W/A%1.TXT")) << ran.out;
}

// ------------------------------------------------------------ leaving a drive

// ".." never climbs above a drive's root, and a host path in a DOS
// argument is a path inside the drive: nothing outside is listed, written
// or removed.
struct ClimbCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string shown;  // a part of the console output
};

std::ostream& operator<<(std::ostream& os, const ClimbCase& c) { return os << c.name; }

class Climbing : public Security, public ::testing::WithParamInterface<ClimbCase> {};

TEST_P(Climbing, DrivePaths_DotDotAndHostPathsStayInsideTheDrive)
{
    const ClimbCase& t = GetParam();
    root.file("c/IN.TXT", "in");
    auto outside = snapshot(root.path() + "/outside");
    e2e::Result r = trax(t.args, t.input);
    EXPECT_EQ(r.code, t.code) << r.out << r.err;
    EXPECT_NE(lines(r.out).find(t.shown), std::string::npos) << lines(r.out);
    EXPECT_EQ(snapshot(root.path() + "/outside"), outside);
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(root.path())) top.push_back(entry.path().filename());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"c", "d", "outside"}));
}

INSTANTIATE_TEST_SUITE_P(
    E2E, Climbing,
    ::testing::Values(
        ClimbCase{"ListAboveTheRoot", {"C:\\..\\..\\*.*"}, "", 0, "C:\\IN.TXT\n\n1 " + FILES + " 2 Bytes\n"},
        ClimbCase{"DeleteAboveTheRoot", {"C:\\..\\..\\OUTSIDE\\*.*", "/c:del!"}, "yes\n", 0,
                  START_DIRECTORY_NOT_FOUND + " (C:\\..\\..\\OUTSIDE)"},
        ClimbCase{"OutputAboveTheRoot", {"C:\\*.*", "/f:..\\..\\outside\\KEEP.TXT"}, "", 1,
                  "SYS0001: " + CANNOT_OPEN_FILE + " (..\\..\\outside\\KEEP.TXT)"},
        ClimbCase{"OutputByHostPath", {"C:\\*.*", "/f:/tmp/../outside/KEEP.TXT"}, "", 1,
                  "SYS0001: " + CANNOT_OPEN_FILE},
        ClimbCase{"ListFileByHostPath", {"C:\\*.*", "/list:/etc/passwd"}, "", 10,
                  "SYS0010: " + CANNOT_READ_FILE + " (/etc/passwd)"},
        ClimbCase{"CopyOutOfTheDrive", {"C:\\*.TXT", "/c:copy ! C:\\..\\..\\outside\\KEEP.TXT"}, "", 0,
                  "copy C:\\IN.TXT C:\\..\\..\\outside\\KEEP.TXT\n"}),
    [](const auto& p) { return std::string(p.param.name); });

// A directory is never entered through a link, wherever it leads: a link
// to the host's root or out of the drive is not walked, not listed, and
// not emptied by a delete-all, which leaves the link itself in place too.
TEST_F(Security, WalkDrives_LinksToDirectoriesAreNeverWalked)
{
    root.file("c/T/IN.TXT", "in");
    fs::create_directory_symlink("/", root.path() + "/c/T/ROOT");
    fs::create_directory_symlink(root.path() + "/outside", root.path() + "/c/T/OUT");
    auto outside = snapshot(root.path() + "/outside");

    e2e::Result listed = trax({"C:\\T\\*.*", "/l"});
    EXPECT_EQ(lines(listed.out).find("ROOT"), std::string::npos) << lines(listed.out);
    EXPECT_NE(lines(listed.out).find("\n1 " + FILES + " 2 Bytes\n"), std::string::npos) << lines(listed.out);
    EXPECT_NE(lines(trax({"C:\\T\\OUT\\*.*"}).out).find(START_DIRECTORY_NOT_FOUND + " (C:\\T\\OUT)"),
              std::string::npos);

    e2e::Result emptied = trax({"C:\\T\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(emptied.code, 0) << emptied.out;
    EXPECT_FALSE(fs::exists(root.path() + "/c/T/IN.TXT"));
    EXPECT_TRUE(fs::is_symlink(root.path() + "/c/T/ROOT"));
    EXPECT_TRUE(fs::is_symlink(root.path() + "/c/T/OUT"));
    EXPECT_EQ(snapshot(root.path() + "/outside"), outside);
}

// A link to a file stands for the file, but DEL removes the link, never
// what it leads to.
TEST_F(Security, Del_OfALinkRemovesTheLinkNotItsTarget)
{
    fs::create_symlink(root.path() + "/outside/KEEP.TXT", root.path() + "/c/LINK.TXT");
    e2e::Result r = trax({"C:\\LINK.TXT", "/c:del!"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.path() + "/c/LINK.TXT")));
    EXPECT_EQ(root.read("outside/KEEP.TXT"), "outside\r\n");
}

// A file of the drive that is a hard link of one outside it is never
// written in place: neither `>` nor `>>` of the built-in interpreter, run by
// trax or by trax-cmd, changes the bytes the outside name holds.
TEST_F(Security, Redirection_NeverWritesThroughAHardLinkToAFileOutside)
{
    root.file("c/A.TXT", "a");
    ASSERT_EQ(link((root.path() + "/outside/KEEP.TXT").c_str(), (root.path() + "/c/HL.TXT").c_str()), 0);
    for (const char* tmpl : {"/c:type !>C:\\HL.TXT", "/c:type !>>C:\\HL.TXT"}) {
        e2e::Result r = trax({"C:\\A.TXT", tmpl});
        EXPECT_EQ(root.read("outside/KEEP.TXT"), "outside\r\n") << tmpl << "\n" << r.out;
    }
    for (const char* line : {"echo x > HL.TXT", "echo y >> HL.TXT"}) {
        Invocation how = invocation({"/c", line});
        e2e::Result r = e2e::run(*interpreter, how);
        EXPECT_EQ(root.read("outside/KEEP.TXT"), "outside\r\n") << line << "\n" << r.out;
    }
}

// The drive's own directory moved away in the middle of a delete (another
// put in its place): what was moved is outside the drive now, and nothing
// more is deleted there, by trax's own DEL or by the interpreter's.
TEST_F(Security, Del_DriveDirectoryMovedAwayDuringTheRunIsLeftAlone)
{
    for (const char* command : {"/c:del!", "/c:del!>NUL"}) {
        fs::remove_all(root.path() + "/c");
        fs::remove_all(root.path() + "/moved");
        for (int i = 10; i < 50; i++) root.file("c/SUB/F" + std::to_string(i) + ".TXT", "old");
        Invocation how = invocation({"C:\\SUB\\*.TXT", command, "/m"});
        how.env["TRAX_THREADS"] = "0";
        how.waitFor = MORE_PROMPT;
        how.meanwhile = [&]() {
            fs::rename(root.path() + "/c", root.path() + "/moved");
            for (int i = 10; i < 50; i++) root.file("c/SUB/F" + std::to_string(i) + ".TXT", "new");
        };
        how.input = std::string(20, ' ');
        e2e::Result r = e2e::run(*program, how);
        EXPECT_EQ(r.code, 9) << command << "\n" << lines(r.out);
        EXPECT_TRUE(fs::exists(root.path() + "/moved/SUB/F49.TXT")) << command << ": deleted outside the drive";
        for (int i = 10; i < 50; i++) {
            EXPECT_EQ(root.read("c/SUB/F" + std::to_string(i) + ".TXT"), "new") << command << " " << i;
        }
    }
}

// The same with a directory above the drive's own moved away: the host path
// of the drive no longer leads to the directory trax holds.
TEST_F(Security, Del_DirectoryAboveTheDriveMovedAwayDuringTheRunIsLeftAlone)
{
    for (const char* command : {"/c:del!", "/c:del!>NUL"}) {
        fs::remove_all(root.path() + "/outer");
        fs::remove_all(root.path() + "/moved");
        for (int i = 10; i < 50; i++) root.file("outer/c/SUB/F" + std::to_string(i) + ".TXT", "old");
        Invocation how = invocation({"C:\\SUB\\*.TXT", command, "/m"});
        how.env["TRAX_DRIVES"] = "C=" + root.path() + "/outer/c";
        how.cwd = root.path() + "/outer/c";
        how.env["TRAX_THREADS"] = "0";
        how.waitFor = MORE_PROMPT;
        how.meanwhile = [&]() {
            fs::rename(root.path() + "/outer", root.path() + "/moved");
            for (int i = 10; i < 50; i++) root.file("outer/c/SUB/F" + std::to_string(i) + ".TXT", "new");
        };
        how.input = std::string(20, ' ');
        e2e::Result r = e2e::run(*program, how);
        EXPECT_EQ(r.code, 9) << command << "\n" << lines(r.out);
        EXPECT_TRUE(fs::exists(root.path() + "/moved/c/SUB/F49.TXT")) << command << ": deleted outside the drive";
        for (int i = 10; i < 50; i++) {
            EXPECT_EQ(root.read("outer/c/SUB/F" + std::to_string(i) + ".TXT"), "new") << command << " " << i;
        }
    }
}

// ------------------------------------------------------------ command length

// A command longer than the interpreter takes (on Linux: 1023 characters)
// is shown and refused, never cut to a command that would do something
// else; one that fits beside it runs.
TEST_F(Security, ExecuteCommand_CommandLongerThanTheInterpreterTakesIsRefusedNotCut)
{
    std::string deep;
    for (int i = 0; i < 25; i++) deep += "AAAAAAAA/";
    root.file("c/A/FITS.TMP", "f");
    root.file("c/" + deep + "LONG.TMP", "t");  // C:\ + 25 * 9 + LONG.TMP: 236 characters, three times
    std::string pad(320, 'p');
    e2e::Result r = trax({"C:\\*.TMP", "/c:echo ! " + pad + " ! !"});
    EXPECT_EQ(r.code, 9) << "a command asked for was not run: " << r.out;
    EXPECT_NE(lines(r.out).find("\n1 " + FILES + " "), std::string::npos)
        << "only the file run is counted: " << lines(r.out);
    EXPECT_NE(lines(r.out).find("C:\\A\\FITS.TMP " + pad + " C:\\A\\FITS.TMP C:\\A\\FITS.TMP\n"),
              std::string::npos)
        << lines(r.out);
    std::string path = "C:\\" + deep + "LONG.TMP";
    std::replace(path.begin(), path.end(), '/', '\\');
    EXPECT_NE(lines(r.out).find("Command line too long, not run: " + path + "\n"), std::string::npos)
        << lines(r.out);
    EXPECT_EQ(lines(r.out).find(path + " "), std::string::npos) << "never run, not even in part";
}

// ------------------------------------------------------------ delete-all

// A delete-all asks first and names every drive it would empty; anything
// but yes (no, another word, q, the end of input) touches nothing, on any
// drive, not even the log.
struct AnswerCase {
    const char* name;
    std::string input;
};

std::ostream& operator<<(std::ostream& os, const AnswerCase& c) { return os << c.name; }

class DeleteAllAnswers : public Security, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DeleteAllAnswers, DeleteAll_NotConfirmedTouchesNothing)
{
    for (const char* drive : {"c", "d"}) {
        root.file(std::string(drive) + "/TEMP/A.TXT", "a");
        root.file(std::string(drive) + "/TEMP/SUB/B.TXT", "b");
    }
    root.file("c/TRAX.LOG", "old log\r\n");
    auto before = snapshot(root.path());
    e2e::Result r = trax({"\\TEMP\\*.*", "/d:CD", "/c:del!"}, GetParam().input);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines(r.out).rfind(DELETE_ALL_FILES_IN + " C:\\TEMP D:\\TEMP " + AND_REMOVE_DIRECTORIES + "\a", 0), 0u)
        << lines(r.out);
    EXPECT_EQ(lines(r.out).find("del "), std::string::npos) << lines(r.out);
    EXPECT_EQ(snapshot(root.path()), before);
}

INSTANTIATE_TEST_SUITE_P(E2E, DeleteAllAnswers,
                         ::testing::Values(AnswerCase{"No", "no\n"}, AnswerCase{"OtherWord", "never mind\n"},
                                           AnswerCase{"Quit", "q\n"}, AnswerCase{"EndOfInput", ""},
                                           AnswerCase{"BlankLines", "\n\n  \n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The same question answered yes empties both drives: the test above
// would see a run that deletes.
TEST_F(Security, DeleteAll_ConfirmedEmptiesEveryDriveItNamed)
{
    for (const char* drive : {"c", "d"}) {
        root.file(std::string(drive) + "/TEMP/A.TXT", "a");
        root.file(std::string(drive) + "/TEMP/SUB/B.TXT", "b");
    }
    e2e::Result r = trax({"\\TEMP\\*.*", "/d:CD", "/c:del!"}, "Yes\n");
    EXPECT_EQ(r.code, 0) << r.out;
    for (const char* drive : {"c", "d"}) {
        EXPECT_FALSE(fs::exists(root.path() + "/" + drive + "/TEMP/A.TXT")) << drive;
        EXPECT_FALSE(fs::exists(root.path() + "/" + drive + "/TEMP/SUB")) << drive;
    }
}

// ------------------------------------------------------------ DOS attributes

// DEL keeps what DOS keeps: a read-only file, a hidden one (a dot name on
// the host), and one marked read-only, hidden or system in user.DOSATTRIB,
// whether the walk finds them by a wildcard, by the attribute filter or by
// name, in a delete-all too.
TEST_F(Security, Del_KeepsReadOnlyHiddenAndSystemFiles)
{
    root.file("c/W/RO.TXT", "read-only");
    ASSERT_EQ(chmod((root.path() + "/c/W/RO.TXT").c_str(), 0444), 0);
    root.file("c/W/.hidden", "hidden");
    root.file("c/W/SYS.TXT", "system");
    root.file("c/W/PLAIN.TXT", "plain");
    bool xattrs = setxattr((root.path() + "/c/W/SYS.TXT").c_str(), "user.DOSATTRIB", "0x24", 4, 0) == 0;
    for (std::vector<std::string> args : {std::vector<std::string>{"C:\\W\\*.TXT", "/c:del!"},
                                          {"C:\\W\\*.*", "/a:h", "/c:del!"},
                                          {"C:\\W\\*.*", "/a:s", "/c:del!"},
                                          {"C:\\W\\RO.TXT", "/c:del!"},
                                          {"C:\\W\\HIDDEN~1", "/a:h", "/c:del!"},
                                          {"C:\\W\\*.*", "/c:del!"}}) {
        e2e::Result r = trax(args, "yes\n");
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(root.read("c/W/RO.TXT"), "read-only") << args[0];
        EXPECT_EQ(root.read("c/W/.hidden"), "hidden") << args[0];
        if (xattrs) {
            EXPECT_EQ(root.read("c/W/SYS.TXT"), "system") << args[0];
        }
    }
    EXPECT_FALSE(fs::exists(root.path() + "/c/W/PLAIN.TXT")) << "the runs could delete";
}

}  // namespace
