// The real binary: its command line, help pager, message file and drive
// map, with the tests' own message file beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using e2e::lines;
using namespace e2e::texts;


const std::string HELP_PAGE = [] {
    std::string s;
    for (int i = 1; i <= 22; i++) s += "help " + std::to_string(i) + "\n";
    return s;
}();

// The help as redirected input pages it when input has ended: every pause
// goes on by a page.
const std::string WIPE = "\r                       \r";
const std::string WHOLE_HELP = [] {
    std::string s = HELP_PAGE + MORE_PROMPT + WIPE;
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

TEST_P(CommandLines, ParseOptions_PrintsItsMessageAndEndsWithItsCode)
{
    e2e::Result r = trax(GetParam().args, GetParam().input);
    EXPECT_EQ(lines(r.out), GetParam().out);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    E2E, CommandLines,
    ::testing::Values(
        LineCase{{}, "", NO_PATH_SPEC + "\n\a" + WHOLE_HELP, 1},
        LineCase{{}, "q", NO_PATH_SPEC + "\n\a" + HELP_PAGE + MORE_PROMPT + WIPE + "\r                       ", 1},
        LineCase{{"C:\\*.*", "/lx"}, "", INVALID_ARGUMENT + " (Pos.2: /lx)\n\a" + WHOLE_HELP, 1},
        LineCase{{"C:\\*.*", "/l", "/trees"}, "q", INVALID_ARGUMENT + " (Pos.3: /trees)\n\a" + HELP_PAGE + MORE_PROMPT + WIPE + "\r                       ", 1},
        LineCase{{"C:\\/?"}, "q", "TRAX.EXE Version 4.00a  -  B.Quarm\n" + HELP_PAGE + MORE_PROMPT + WIPE + "\r                       ", 0},
        LineCase{{"/tree"}, "", SWITCH_FOR_PATH_SPEC + "\n\a" + WHOLE_HELP, 2},
        LineCase{{"C:\\*.*", "/e:x5"}, "", INVALID_ARGUMENT + " (Pos.2: /e:x5)\n\a" + WHOLE_HELP, 4},
        LineCase{{"C:\\*.*", "/c:del"}, "", COMMAND_NEEDS_A_MARK + "\n\a" + WHOLE_HELP, 3},
        LineCase{{"C:\\*.*", "/g"}, "", G_NEEDS_A_SWITCH + " (/TREE, /DISK, /I)\n\a" + WHOLE_HELP, 1},
        LineCase{{"C:\\*.*", "/lpt7"}, "", PRINTER_NOT_READY + " (LPT7)\n\a" + WHOLE_HELP, 1},
        LineCase{{"C:\\*.*", "/c:del!"}, "no\n", DELETE_ALL_FILES_IN + " C:\\ " + AND_REMOVE_DIRECTORIES + "\a", 0},
        LineCase{{"C:\\*.*", "/c:del!"}, "", DELETE_ALL_FILES_IN + " C:\\ " + AND_REMOVE_DIRECTORIES + "\a", 0},
        LineCase{{"C:\\*.*"}, "", "\n0 " + FILES + " 0 Bytes\n", 0},
        LineCase{{"c:\\*.*", "/L", "/M"}, "", "\n0 " + FILES + " 0 Bytes\n", 0}));

// The switches a Linux user tries first, as the sole argument: the help
// (paged as without arguments, but asked for: 0) and the version.  With no
// drive map and the shell in /, nothing may walk the file system.
TEST(LinuxSwitches, HelpAndVersion_OnlyAsTheSoleArgument)
{
    Program program(e2e::testMessages().c_str());
    const std::string version =
        "TRAX.EXE Version 4.00a  -  B.Quarm\ntrax " + std::string(TRAX_VERSION) + "\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
        int code;
    } cases[] = {
        {{"--help"}, "", WHOLE_HELP, 0},
        {{"-h"}, "", WHOLE_HELP, 0},
        {{"--help"}, "q", HELP_PAGE + MORE_PROMPT + WIPE + "\r                       ", 0},
        {{"--version"}, "", version, 0},
    };
    for (const Case& c : cases) {
        Invocation how;
        how.args = c.args;
        how.input = c.input;
        how.cwd = "/";
        e2e::Result r = e2e::run(program, how);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.code, c.code) << c.args[0] << r.err;
    }
}

// Anywhere else they are what they are on DOS: a path spec, or a switch
// trax does not know.
TEST_F(CommandLine, HelpAndVersion_AmongOtherArgumentsAreNoSwitches)
{
    tree.file("--HELP");
    e2e::Result r = trax({"--help", "/l"});
    EXPECT_NE(lines(r.out).find("\n1 " + FILES + " 0 Bytes\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.code, 0);
    r = trax({"C:\\*.*", "--version"});
    EXPECT_EQ(r.out, INVALID_ARGUMENT + " (Pos.2: --version)\n\a" + WHOLE_HELP);
    EXPECT_EQ(r.code, 1);
}

TEST_F(CommandLine, ShowHelp_PausesTakeKeysFromRedirectedInput)
{
    // Enter at the first pause shows one line, Space goes back to pages.
    e2e::Result r = trax({}, "\n ");
    std::string expected = NO_PATH_SPEC + "\n\a" + HELP_PAGE + MORE_PROMPT + WIPE + "help 23\n" + MORE_PROMPT + WIPE;
    for (int i = 24; i <= 30; i++) expected += "help " + std::to_string(i) + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.code, 1);
}

TEST_F(CommandLine, StatusMode_HeaderAndTotalsAreDosTextLines)
{
    e2e::Result r = trax({"C:\\*.XYZ", "/f:OUT.TXT", "/a", "/status"});
    EXPECT_EQ(r.code, 0);
    std::string out = tree.read("OUT.TXT");
    EXPECT_NE(out.find("\r\n" + COMMAND_LINE + " \\*.XYZ /f:OUT.TXT /a /status \r\n" + DIRECTORY + " C:\\\r\n\r\n\r\n"
                       "0 " + FILES + " 0 Bytes\r\n\r\n\r\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("\n\n"), std::string::npos) << "a line end without its CR";
}

TEST_F(CommandLine, OpenStreams_OutputIsNeverAppendedThroughALink)
{
    std::filesystem::create_symlink("/dev/full", tree.path() + "/FULL.TXT");
    e2e::Result r = trax({"C:\\*.XYZ", "/f:FULL.TXT", "/a", "/status"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "SYS0001: " + CANNOT_OPEN_FILE + " (FULL.TXT)\n\a");
}

TEST_F(CommandLine, OpenStreams_OutputFileThatCannotBeOpenedIsSys0001)
{
    e2e::Result r = trax({"C:\\*.*", "/f:NODIR\\OUT.TXT"});
    EXPECT_EQ(r.out, "SYS0001: " + CANNOT_OPEN_FILE + " (NODIR\\OUT.TXT)\n\a");
    EXPECT_EQ(r.code, 1);
}

TEST_F(CommandLine, OpenStreams_ListFileThatCannotBeOpenedIsSys0010)
{
    e2e::Result r = trax({"C:\\*.*", "/list:NONE.LST"});
    EXPECT_EQ(r.out, "SYS0010: " + CANNOT_READ_FILE + " (NONE.LST)\n\a");
    EXPECT_EQ(r.code, 10);
}

TEST(MessageFile, LoadMessages_MissingFileIsSys0011WithItsDosName)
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

TEST(MessageFile, LoadMessages_FindsTheFileOutsideEveryDrive)
{
    Program program(e2e::testMessages().c_str());
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    how.cwd = tree.path();
    e2e::Result r = e2e::run(program, how);
    EXPECT_EQ(lines(r.out), "\n0 " + FILES + " 0 Bytes\n");
    EXPECT_EQ(r.code, 0);
}

TEST(MessageFile, LoadMessages_InstalledProgramFindsTheFileInShare)
{
    Program program(e2e::testMessages().c_str(), true);
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    how.cwd = tree.path();
    e2e::Result r = e2e::run(program, how);
    EXPECT_EQ(lines(r.out), "\n0 " + FILES + " 0 Bytes\n");
    EXPECT_EQ(r.code, 0);
}

// A program outside every drive shows in a letter the user never mapped:
// the messages about its message file name the file's host path instead.
TEST(MessageFile, MissingMessage_AFileOutsideEveryDriveIsNamedByItsHostPath)
{
    Program bare(nullptr);
    TempDir tree;
    Invocation how;
    how.args = {"C:\\*.*"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    how.cwd = tree.path();
    std::string hostPath = std::filesystem::canonical(bare.dir()).string() + "/TRAX.MSG";
    e2e::Result r = e2e::run(bare, how);
    EXPECT_EQ(r.out, "SYS0011: Error: file does not exist... (" + hostPath + ")\n\a");
    EXPECT_EQ(r.code, 11);
    Invocation help = how;
    help.args = {"--help"};
    r = e2e::run(bare, help);
    EXPECT_EQ(r.out, "SYS0011: Error: file does not exist... (" + hostPath + ")\n\a");
    EXPECT_EQ(r.code, 11);

    // CANNOT_READ_FILE: the file is gone when the system report reads its
    // sections (a command run for the one file of the walk removes it).
    Program program(e2e::testMessages().c_str());
    hostPath = std::filesystem::canonical(program.dir()).string() + "/TRAX.MSG";
    tree.file("A.TXT");
    tree.file("rm.sh", "#!/bin/sh\nrm -f '" + hostPath + "'\n");
    chmod((tree.path() + "/rm.sh").c_str(), 0755);
    how.args = {"C:\\A.TXT", "/c:x !", "/sys"};
    how.env["COMSPEC"] = tree.path() + "/rm.sh";
    r = e2e::run(program, how);
    EXPECT_NE(r.out.find(CANNOT_READ_FILE + " (" + hostPath + ")\n\a"), std::string::npos) << r.out;
    EXPECT_EQ(r.code, 11);
}

// An installed trax speaks the language of the locale: the first of
// LC_ALL, LC_MESSAGES and LANG that is set picks share/trax/de/TRAX.MSG
// when it names German; a message file beside the program still wins.
TEST(MessageFile, InstalledProgram_PicksItsMessagesByTheLocale)
{
    std::string english = e2e::testMessages();
    std::string german = english;
    german.replace(german.find("m00 M00"), 7, "m00 D00");
    Program installed(english.c_str(), true);
    TempDir tree;
    tree.file("de/TRAX.MSG", german);
    std::filesystem::create_directories(installed.dir() + "/share/trax/de");
    std::filesystem::copy_file(tree.path() + "/de/TRAX.MSG", installed.dir() + "/share/trax/de/TRAX.MSG");
    Program beside(english.c_str());
    Program noGerman(english.c_str(), true);
    struct Case {
        const Program* program;
        std::map<std::string, std::string> env;
        const char* first;
    } cases[] = {
        {&installed, {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "D00"},
        {&installed, {{"LC_ALL", "de_DE.UTF-8"}}, "D00"},
        {&installed, {{"LC_ALL", ""}, {"LC_MESSAGES", "de_AT@euro"}, {"LANG", "en_GB.UTF-8"}}, "D00"},
        {&installed, {{"LC_ALL", ""}, {"LANG", "de"}}, "D00"},
        {&installed, {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "M00"},
        {&installed, {{"LC_ALL", ""}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "M00"},
        {&installed, {{"LC_ALL", ""}, {"LANG", "en_US.UTF-8"}}, "M00"},
        {&installed, {{"LC_ALL", ""}, {"LANG", "dexx_XX"}}, "M00"},
        {&installed, {{"LC_ALL", ""}}, "M00"},
        {&beside, {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "M00"},
        {&noGerman, {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, "M00"},
    };
    for (const Case& c : cases) {
        Invocation how;
        how.env = c.env;
        how.env["TRAX_DRIVES"] = "C=" + tree.path();
        how.cwd = tree.path();
        e2e::Result r = e2e::run(*c.program, how);
        std::string env;
        for (auto& [k, v] : c.env) env += k + "=" + v + " ";
        EXPECT_EQ(r.out.substr(0, 5), std::string(c.first) + "\n\a") << env;
        EXPECT_EQ(r.code, 1) << env;
    }
}

TEST(MessageFile, ConsolePrint_IsUtf8OnlyWhenTheLocaleSaysSo)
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
    // A UTF-8 locale the machine may not have generated is UTF-8 all the
    // same; a plain one is not.
    how.env["LC_ALL"] = "";
    how.env["LANG"] = "xx_YY.UTF-8";
    EXPECT_EQ(lines(e2e::run(program, how).out), "\n0 F\u00fc\u00dfe \u2500\u2502 0 Bytes\n");
    how.env["LANG"] = "xx_YY.ISO-8859-1";
    EXPECT_EQ(lines(e2e::run(program, how).out), "\n0 F\x81\xE1" "e \xC4\xB3 0 Bytes\n");
}

struct DriveMapCase {
    std::string map;
};

class BadDriveMaps : public ::testing::TestWithParam<DriveMapCase> {};

TEST_P(BadDriveMaps, DriveMap_MalformedIsOneLineOnStandardErrorAndCode1)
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
