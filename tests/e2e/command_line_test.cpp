// The real binary: its command line, help pager, message file and drive
// map, with the tests' own message file beside it.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using e2e::lines;


const std::string HELP_PAGE = [] {
    std::string s;
    for (int i = 1; i <= 22; i++) s += "help " + std::to_string(i) + "\n";
    return s;
}();

// The help as redirected input pages it when input has ended: every pause
// goes on by a page.
const std::string WIPE = "\r                       \r";
const std::string WHOLE_HELP = [] {
    std::string s = HELP_PAGE + "<more>" + WIPE;
    for (int i = 23; i <= 30; i++) s += "help " + std::to_string(i) + "\n";
    return s;
}();

class CommandLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program(e2e::testMessages().c_str()); }
    static void TearDownTestSuite() { delete program; }

    e2e::Result trax(std::vector<std::string> args, const std::string& input = "")
    {
        Invocation how;
        how.args = std::move(args);
        how.env["TRAX_DRIVES"] = "C=" + tree.path();
        how.cwd = tree.path();
        how.input = input;
        return e2e::run(*program, how);
    }

    static Program* program;
    TempDir tree;
};

Program* CommandLine::program;

struct LineCase {
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int code;
};

class CommandLines : public CommandLine, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLines, Trax_PrintsItsMessageAndEndsWithItsCode)
{
    e2e::Result r = trax(GetParam().args, GetParam().input);
    EXPECT_EQ(lines(r.out), GetParam().out);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    E2E, CommandLines,
    ::testing::Values(
        LineCase{{}, "", "M00\n\a" + WHOLE_HELP, 1},
        LineCase{{}, "q", "M00\n\a" + HELP_PAGE + "<more>" + WIPE + "\r                       ", 1},
        LineCase{{"C:\\*.*", "/lx"}, "", "M01 (Pos.2: /lx)\n\a" + WHOLE_HELP, 1},
        LineCase{{"C:\\*.*", "/l", "/trees"}, "q", "M01 (Pos.3: /trees)\n\a" + HELP_PAGE + "<more>" + WIPE + "\r                       ", 1},
        LineCase{{"C:\\/?"}, "q", "TRAX.EXE Version 4.00a  -  B.Quarm\n" + HELP_PAGE + "<more>" + WIPE + "\r                       ", 0},
        LineCase{{"/tree"}, "", "M04\n\a" + WHOLE_HELP, 2},
        LineCase{{"C:\\*.*", "/e:x5"}, "", "M01 (Pos.2: /e:x5)\n\a" + WHOLE_HELP, 4},
        LineCase{{"C:\\*.*", "/c:del"}, "", "M03\n\a" + WHOLE_HELP, 3},
        LineCase{{"C:\\*.*", "/g"}, "", "M02 (/TREE, /DISK, /I)\n\a" + WHOLE_HELP, 1},
        LineCase{{"C:\\*.*", "/lpt7"}, "", "M08 (LPT7)\n\a" + WHOLE_HELP, 1},
        LineCase{{"C:\\*.*", "/c:del!"}, "no\n", "E05 C:\\ E06\a", 0},
        LineCase{{"C:\\*.*", "/c:del!"}, "", "E05 C:\\ E06\a", 0},
        LineCase{{"C:\\*.*"}, "", "\n0 E11 0 Bytes\n", 0},
        LineCase{{"c:\\*.*", "/L", "/M"}, "", "\n0 E11 0 Bytes\n", 0}));

TEST_F(CommandLine, Trax_HelpPausesTakeKeysFromRedirectedInput)
{
    // Enter at the first pause shows one line, Space goes back to pages.
    e2e::Result r = trax({}, "\n ");
    std::string expected = "M00\n\a" + HELP_PAGE + "<more>" + WIPE + "help 23\n<more>" + WIPE;
    for (int i = 24; i <= 30; i++) expected += "help " + std::to_string(i) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.code, 1);
}

TEST_F(CommandLine, Trax_StatusFileIsADosTextFile)
{
    e2e::Result r = trax({"C:\\*.XYZ", "/f:OUT.TXT", "/a", "/status"});
    EXPECT_EQ(r.code, 0);
    std::string out = tree.read("OUT.TXT");
    EXPECT_NE(out.find("\r\nE13 \\*.XYZ /f:OUT.TXT /a /status \r\nE14 C:\\\r\n\r\n\r\n"
                       "0 E11 0 Bytes\r\n\r\n\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\n\n"), std::string::npos) << "a line end without its CR";
}

TEST_F(CommandLine, OpenStreams_OutputIsNeverAppendedThroughALink)
{
    std::filesystem::create_symlink("/dev/full", tree.path() + "/FULL.TXT");
    e2e::Result r = trax({"C:\\*.XYZ", "/f:FULL.TXT", "/a", "/status"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "SYS0001: M05 (FULL.TXT)\n\a");
}

TEST_F(CommandLine, Trax_OutputFileThatCannotBeOpenedIsSys0001)
{
    e2e::Result r = trax({"C:\\*.*", "/f:NODIR\\OUT.TXT"});
    EXPECT_EQ(r.out, "SYS0001: M05 (NODIR\\OUT.TXT)\n\a");
    EXPECT_EQ(r.code, 1);
}

TEST_F(CommandLine, Trax_ListFileThatCannotBeOpenedIsSys0010)
{
    e2e::Result r = trax({"C:\\*.*", "/list:NONE.LST"});
    EXPECT_EQ(r.out, "SYS0010: M09 (NONE.LST)\n\a");
    EXPECT_EQ(r.code, 10);
}

TEST(MessageFile, Trax_MissingMessageFileIsSys0011WithItsDosName)
{
    Program bare(nullptr);
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    how.env["TRAX_DRIVES"] = "C=" + bare.dir();
    how.cwd = tree.path();
    e2e::Result r = e2e::run(bare, how);
    EXPECT_EQ(r.out, "SYS0011: Error: file does not exist... (C:\\TRAX.MSG)\n\a");
    EXPECT_EQ(r.code, 11);
}

TEST(MessageFile, Trax_FindsItsMessageFileOutsideEveryDrive)
{
    Program program(e2e::testMessages().c_str());
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    how.cwd = tree.path();
    e2e::Result r = e2e::run(program, how);
    EXPECT_EQ(lines(r.out), "\n0 E11 0 Bytes\n");
    EXPECT_EQ(r.code, 0);
}

TEST(MessageFile, Trax_InstalledProgramFindsItsMessagesInShare)
{
    Program program(e2e::testMessages().c_str(), true);
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    how.cwd = tree.path();
    e2e::Result r = e2e::run(program, how);
    EXPECT_EQ(lines(r.out), "\n0 E11 0 Bytes\n");
    EXPECT_EQ(r.code, 0);
}

TEST(MessageFile, Trax_ConsoleIsUtf8OnlyWhenTheLocaleSaysSo)
{
    // e11 holds the code page 437 bytes of "Füße" and a box line.
    Program program("e11 F\x81\xE1" "e \xC4\xB3\n");
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    how.cwd = tree.path();
    how.env["LC_ALL"] = "C.UTF-8";
    EXPECT_EQ(lines(e2e::run(program, how).out), "\n0 F\u00fc\u00dfe \u2500\u2502 0 Bytes\n");
    how.env["LC_ALL"] = "C";
    EXPECT_EQ(lines(e2e::run(program, how).out), "\n0 F\x81\xE1" "e \xC4\xB3 0 Bytes\n");
}

struct DriveMapCase {
    std::string map;
};

class BadDriveMaps : public ::testing::TestWithParam<DriveMapCase> {};

TEST_P(BadDriveMaps, Trax_MalformedDriveMapIsOneLineOnStandardErrorAndCode1)
{
    Program program(e2e::testMessages().c_str());
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    std::string map = GetParam().map;
    for (size_t at; (at = map.find("@")) != std::string::npos;) map.replace(at, 1, tree.path());
    how.env["TRAX_DRIVES"] = map;
    how.cwd = tree.path();
    e2e::Result r = e2e::run(program, how);
    EXPECT_EQ(r.code, 1) << map;
    EXPECT_EQ(r.out, "") << map;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("TRAX_DRIVES"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    E2E, BadDriveMaps,
    ::testing::Values(DriveMapCase{"C"}, DriveMapCase{"1=@"}, DriveMapCase{"C=@;C=@"},
                      DriveMapCase{"C="}, DriveMapCase{"C=@/missing"},
                      DriveMapCase{"C=@|TWELVECHARSX"}, DriveMapCase{"C=@;;D=@"},
                      DriveMapCase{"CD=@"}, DriveMapCase{"C=@\n"}));

}  // namespace
