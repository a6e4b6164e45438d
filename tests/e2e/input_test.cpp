// The real binary and the input that names files or builds commands: taken
// whole or refused, never cut into pieces that run; drives named only by a
// leading letter and colon; and every delete of all files asked, echoed and
// logged, whatever its spelling.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::lines;
using namespace e2e::texts;

// Two drives: root/c is C:, root/d is D:.
class Input : public e2e::DrivesInRoot {
protected:
    // Runs a program with the host's current directory `cwd` below root;
    // `env` adds to the environment and may hold a drive map of its own.
    e2e::Result run(const Program& which, std::vector<std::string> args,
                    const std::string& input = "", const std::string& cwd = "c",
                    const std::map<std::string, std::string>& env = {})
    {
        Invocation how = invocation(std::move(args), input, cwd);
        for (const auto& [name, value] : env) how.env[name] = value;
        return e2e::run(which, how);
    }
};

std::string repeat(const std::string& text, int times)
{
    std::string s;
    for (int i = 0; i < times; i++) s += text;
    return s;
}

// ------------------------------------------------------------ the template

// A template of more than 57 characters is taken whole: every file is
// copied onto its own name in the target directory, not onto one file
// named by the first letter of the last directory.
TEST_F(Input, Template_LongerThan57CharactersRunsWhole)
{
    const std::string target = "BACKUPS/PROJECTS/ALPHA/SOURCE/MODULES/NETWORK/IN";
    root.dir("d/" + target);
    root.file("c/A.TXT", "alpha");
    root.file("c/B.TXT", "beta");
    std::string tmpl = "/c:copy ! D:\\BACKUPS\\PROJECTS\\ALPHA\\SOURCE\\MODULES\\NETWORK\\IN\\!";
    ASSERT_GT(tmpl.size() - 3, 57u);
    e2e::Result r = run(*program, {"C:\\*.TXT", tmpl});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(root.read("d/" + target + "/A.TXT"), "alpha");
    EXPECT_EQ(root.read("d/" + target + "/B.TXT"), "beta");
    EXPECT_FALSE(root.has("d/BACKUPS/PROJECTS/ALPHA/SOURCE/MODULES/NETWORK/I"));
    EXPECT_NE(root.read("c/TRAX.LOG").find("copy C:\\B.TXT D:\\BACKUPS\\PROJECTS\\ALPHA\\SOURCE\\MODULES\\NETWORK\\IN\\B.TXT\r\n"),
              std::string::npos);
}

// A template that would have to be cut is refused before any stream is
// opened: message naming it, exit 1, no file touched, no log or backup.
struct RefusedTemplate {
    const char* name;
    std::string arg;
    std::string message;  // what the console shows before the argument
};

std::ostream& operator<<(std::ostream& os, const RefusedTemplate& c) { return os << c.name; }

class RefusedTemplates : public Input, public ::testing::WithParamInterface<RefusedTemplate> {};

TEST_P(RefusedTemplates, Template_RefusedBeforeAnyStreamOpens)
{
    root.file("c/A.TXT", "a");
    root.file("c/TRAX.LOG", "old log");
    root.file("c/OUT.BAT", "old batch");
    for (bool batch : {false, true}) {
        std::vector<std::string> args = {"C:\\*.TXT", GetParam().arg};
        if (batch) args.push_back("/f:OUT.BAT");
        e2e::Result r = run(*program, args);
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(GetParam().message + " (" + GetParam().arg + ")\n"), std::string::npos)
            << r.out.substr(0, 200);
        EXPECT_EQ(root.read("c/A.TXT"), "a");
        EXPECT_EQ(root.read("c/TRAX.LOG"), "old log");
        EXPECT_EQ(root.read("c/OUT.BAT"), "old batch");
        EXPECT_FALSE(root.has("c/TRAX.bak"));
        EXPECT_FALSE(root.has("c/OUT.bak"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Input, RefusedTemplates,
    ::testing::Values(
        RefusedTemplate{"OneMoreThanALineHolds", "/c:del! " + std::string(1019, 'x'), COMMAND_TOO_LONG + " 1023"},
        RefusedTemplate{"FarLonger", "/c:copy ! D:\\" + repeat("LONGNAME\\", 200) + "!", COMMAND_TOO_LONG + " 1023"},
        RefusedTemplate{"TextAfterTheThirdMark", "/c:copy ! ! ! \\*.OBJ", TEXT_AFTER_THIRD_MARK},
        RefusedTemplate{"AMarkAfterTheThird", "/c:del ! ! !!", TEXT_AFTER_THIRD_MARK},
        RefusedTemplate{"FourthPartAfterALeadingMark", "/c:!x!y!z", TEXT_AFTER_THIRD_MARK}),
    [](const auto& test) { return std::string(test.param.name); });

// The longest template a line holds is taken.
TEST_F(Input, Template_AsLongAsALineHoldsIsTaken)
{
    root.file("c/A.TXT", "a");
    std::string tmpl = "/c:echo " + std::string(1023 - 6, 'y') + "!";
    ASSERT_EQ(tmpl.size() - 3, 1023u);
    e2e::Result r = run(*program, {"C:\\NONE.TXT", tmpl});
    EXPECT_EQ(r.code, 0) << r.out.substr(0, 200);
}

// ------------------------------------------------------------ list lines

// A list line of 127 characters whose 127th is the backslash before
// "*.OBJ": cut after 126, its second piece "\*.OBJ" would delete every
// .OBJ file of the drive.  It is skipped whole with its number; the lines
// after it run; the run ends with 9.
TEST_F(Input, ListLine_TooLongIsSkippedWholeAndTheRunFails)
{
    std::string dir = "SRC\\" + std::string(8, 'M');
    while (dir.size() < 126 - 3) dir += "\\" + std::string(8, 'M');
    dir.resize(126 - 3);  // "C:\" + dir is 126 characters
    std::string line = "C:\\" + dir + "\\*.OBJ";
    ASSERT_EQ(line[126], '\\');
    root.file("c/ROOT.OBJ", "root");
    root.file("c/OTHER/X.OBJ", "other");
    root.file("c/KEEP/Y.TMP", "tmp");
    root.file("c/LIST.TXT", line + "\r\n\r\nC:\\KEEP\\*.TMP\r\n");
    e2e::Result r = run(*program, {"x", "/c:del!", "/list:C:\\LIST.TXT"});
    EXPECT_EQ(r.code, 9) << r.out;
    EXPECT_NE(lines(r.out).find(LIST_LINE_SKIPPED + " 1 (" + LONGER_THAN_126 + ")\n"), std::string::npos)
        << lines(r.out);
    EXPECT_EQ(root.read("c/ROOT.OBJ"), "root");
    EXPECT_EQ(root.read("c/OTHER/X.OBJ"), "other");
    EXPECT_FALSE(root.has("c/KEEP/Y.TMP")) << "the line after it ran";
    std::string log = root.read("c/TRAX.LOG");
    EXPECT_EQ(log.find("OBJ"), std::string::npos) << log;
}

// 126 characters without the line end are a line; 127 are not, whatever
// the line end, or none at the end of the file.
struct LineLength {
    const char* name;
    size_t length;
    const char* end;
    bool runs;
};

std::ostream& operator<<(std::ostream& os, const LineLength& c) { return os << c.name; }

class LineLengths : public Input, public ::testing::WithParamInterface<LineLength> {};

TEST_P(LineLengths, ListLine_126CharactersAreTheMost)
{
    const LineLength& c = GetParam();
    root.file("c/T/A.TMP", "a");
    // "C:\T\", then ".\" as often as it takes, then the pattern.
    std::string line = "C:\\T\\" + repeat(".\\", int((c.length - 10) / 2)) +
                       ((c.length - 10) % 2 ? "A*.TMP" : "A.TMP");
    ASSERT_EQ(line.size(), c.length) << line;
    root.file("c/LIST.TXT", line + c.end + "C:\\NONE\\*.TMP\n");
    e2e::Result r = run(*program, {"x", "/c:del!", "/list:C:\\LIST.TXT"});
    EXPECT_EQ(root.has("c/T/A.TMP"), !c.runs) << lines(r.out);
    EXPECT_EQ(r.code, c.runs ? 0 : 9) << lines(r.out);
    EXPECT_EQ(lines(r.out).find(LIST_LINE_SKIPPED + " 1 (" + LONGER_THAN_126 + ")\n") != std::string::npos, !c.runs)
        << lines(r.out);
}

INSTANTIATE_TEST_SUITE_P(
    Input, LineLengths,
    ::testing::Values(LineLength{"Of126WithCrLf", 126, "\r\n", true},
                      LineLength{"Of126WithLf", 126, "\n", true},
                      LineLength{"Of127WithCrLf", 127, "\r\n", false},
                      LineLength{"Of127WithLf", 127, "\n", false},
                      LineLength{"Of300WithCrLf", 299, "\r\n", false}),
    [](const auto& test) { return std::string(test.param.name); });

// ------------------------------------------------------------ other input

// Every other input that names files is refused whole when too long for
// the command line, never cut to a name of something else.
struct LongArgument {
    const char* name;
    std::vector<std::string> args;
    int position;
};

std::ostream& operator<<(std::ostream& os, const LongArgument& c) { return os << c.name; }

class LongArguments : public Input, public ::testing::WithParamInterface<LongArgument> {};

TEST_P(LongArguments, Argument_LongerThanACommandLineIsRefused)
{
    root.file("c/A.TXT", "a");
    e2e::Result r = run(*program, GetParam().args);
    EXPECT_EQ(r.code, 1) << r.out.substr(0, 300);
    EXPECT_NE(r.out.find(INVALID_ARGUMENT + " (Pos." + std::to_string(GetParam().position) + ": " +
                         GetParam().args[size_t(GetParam().position - 1)] + ")\n"),
              std::string::npos)
        << r.out.substr(0, 300);
    EXPECT_EQ(root.read("c/A.TXT"), "a");
    EXPECT_FALSE(root.has("c/TRAX.LOG"));
}

const std::string LONG_DIR = "C:\\" + repeat("DIRNAME\\", 16);  // 131 characters

INSTANTIATE_TEST_SUITE_P(
    Input, LongArguments,
    ::testing::Values(LongArgument{"PathSpec", {LONG_DIR + "*.TXT", "/c:del!"}, 1},
                      LongArgument{"OutputFile", {"C:\\*.TXT", "/f:" + LONG_DIR + "OUT.LST"}, 2},
                      LongArgument{"ListFile", {"x", "/c:del!", "/list:" + LONG_DIR + "L.TXT"}, 3}),
    [](const auto& test) { return std::string(test.param.name); });

// A batch line longer than the interpreter's line runs nothing of itself;
// the next line runs.
TEST_F(Input, BatchLine_TooLongRunsNothingOfItself)
{
    root.file("c/A.TXT", "a");
    root.file("c/B.TXT", "b");
    root.file("c/C.TXT", "c");
    root.file("c/RUN.BAT", "del A.TXT" + std::string(1020, ' ') + "B.TXT\r\ndel C.TXT\r\n");
    e2e::Result r = run(*interpreter, {"RUN.BAT"});
    EXPECT_NE(r.out.find("Command line too long\n"), std::string::npos) << r.out;
    EXPECT_EQ(root.read("c/A.TXT"), "a");
    EXPECT_EQ(root.read("c/B.TXT"), "b");
    EXPECT_FALSE(root.has("c/C.TXT"));
}

// A NUL byte in a list line or a batch line never cuts the line there: the
// head before it ("*.T", "del *.T") must not run as a line of its own.
TEST_F(Input, NulByte_NeverCutsAListLineOrABatchLine)
{
    root.file("c/A.T", "a");
    root.file("c/B.TXT", "b");
    root.file("c/LIST.TXT", std::string("C:\\*.T") + '\0' + "X\r\nC:\\B.TXT\r\n");
    e2e::Result r = run(*program, {"x", "/c:del!", "/list:C:\\LIST.TXT"});
    EXPECT_EQ(r.code, 9) << r.out;
    EXPECT_NE(lines(r.out).find(LIST_LINE_SKIPPED + " 1 (" + BYTE_NO_PATH_HOLDS + ")\n"), std::string::npos)
        << lines(r.out);
    EXPECT_EQ(root.read("c/A.T"), "a");
    EXPECT_FALSE(root.has("c/B.TXT")) << "the line after it ran";

    root.file("c/RUN.BAT", std::string("del C:\\*.T") + '\0' + "X\r\n");
    r = run(*interpreter, {"RUN.BAT"});
    EXPECT_EQ(root.read("c/A.T"), "a") << r.out;
}

// A character code page 437 has no byte for never becomes a wildcard: the
// name that holds it matches nothing, and no other file is reached.
TEST_F(Input, CharacterWithoutACodePageByte_IsNoWildcard)
{
    for (const char* f : {"c/XA.TXT", "c/X1.TXT", "c/X\u20ac.TXT", "c/A.TXT"}) root.file(f, "keep");
    const std::map<std::string, std::string> utf8 = {{"LC_ALL", "C.UTF-8"}};
    e2e::Result r = run(*program, {"C:\\X\U0001F600.TXT", "/c:del!"}, "", "c", utf8);
    EXPECT_EQ(r.code, 0) << r.out;
    r = run(*interpreter, {"/c", "del X\u20ac.TXT"}, "", "c", utf8);
    r = run(*interpreter, {"/c", "copy A.TXT N\u20ac.TXT"}, "", "c", utf8);
    for (const char* f : {"c/XA.TXT", "c/X1.TXT", "c/X\u20ac.TXT", "c/A.TXT"}) {
        EXPECT_EQ(root.read(f), "keep") << f << "\n" << r.out;
    }
    EXPECT_FALSE(root.has("c/N.TXT")) << r.out;
}

// A drive directory, COMSPEC and a PATH entry far longer than a DOS path
// are taken whole: the program they name runs, the drive is refused when
// the host cannot reach it, never another directory.
TEST_F(Input, HostPaths_LongerThanADosPathAreTakenWhole)
{
    std::string deep = "p/" + repeat(std::string(60, 'P') + "/", 5);
    root.dir(deep);
    std::string record = root.path() + "/" + deep + "record";
    root.file(deep + "record", "#!/bin/sh\necho \"$@\" > \"" + root.path() + "/c/ARGS.OUT\"\n");
    ASSERT_EQ(chmod(record.c_str(), 0755), 0);
    root.file("c/A.TXT", "a");

    e2e::Result r = run(*program, {"C:\\A.TXT", "/c:echo !"}, "", "c", {{"COMSPEC", record}});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(root.read("c/ARGS.OUT"), "/c echo C:\\A.TXT\n");

    fs::remove(root.path() + "/c/ARGS.OUT");
    r = run(*program, {"C:\\A.TXT", "/c:record !"}, "", "c",
            {{"PATH", root.path() + "/" + deep + ":/usr/bin:/bin"}});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(root.read("c/ARGS.OUT"), root.path() + "/c/A.TXT\n");

    std::string drive = root.path() + "/" + repeat(std::string(200, 'D') + "/", 25);
    r = run(*program, {"C:\\*.TXT"}, "", "c", {{"TRAX_DRIVES", "C=" + root.path() + "/c;D=" + drive}});
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("TRAX_DRIVES: entry 2"), std::string::npos) << r.err;
    EXPECT_EQ(root.read("c/A.TXT"), "a");
}

// ------------------------------------------------------------ drives

// "D:" without a backslash names D: and its current directory, never the
// current drive: D:OLD\*.TMP walks OLD below it, D:*.TMP searches it.
struct DriveSpec {
    const char* name;
    const char* spec;
    const char* cwd;                  // the host's current directory below root
    std::vector<std::string> gone;    // files deleted
    std::vector<std::string> kept;    // files that stay
};

std::ostream& operator<<(std::ostream& os, const DriveSpec& c) { return os << c.name; }

class DriveSpecs : public Input, public ::testing::WithParamInterface<DriveSpec> {};

TEST_P(DriveSpecs, PathSpec_DriveLetterWithoutBackslashActsOnThatDrive)
{
    for (const char* f : {"c/W/A.TMP", "c/W/OLD/B.TMP", "c/OLD/C.TMP", "d/A.TMP", "d/OLD/B.TMP",
                          "d/W/OLD/C.TMP", "d/W/D.TMP"}) {
        root.file(f, f);
    }
    e2e::Result r = run(*program, {GetParam().spec, "/c:del!"}, "", GetParam().cwd);
    EXPECT_EQ(r.code, 0) << r.out;
    for (const std::string& f : GetParam().gone) EXPECT_FALSE(root.has(f)) << f << "\n" << r.out;
    for (const std::string& f : GetParam().kept) EXPECT_TRUE(root.has(f)) << f << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Input, DriveSpecs,
    ::testing::Values(
        DriveSpec{"RelativeDirectoryOnAnotherDrive", "D:OLD\\*.TMP", "c/W", {"d/OLD/B.TMP"},
                  {"c/W/OLD/B.TMP", "c/OLD/C.TMP", "d/A.TMP", "d/W/OLD/C.TMP"}},
        DriveSpec{"PatternOnAnotherDrive", "D:*.TMP", "c/W",
                  {"d/A.TMP", "d/OLD/B.TMP", "d/W/D.TMP"}, {"c/W/A.TMP", "c/W/OLD/B.TMP", "c/OLD/C.TMP"}},
        DriveSpec{"RelativeToTheCurrentDirectoryOfTheCurrentDrive", "D:OLD\\*.TMP", "d/W",
                  {"d/W/OLD/C.TMP"}, {"d/OLD/B.TMP", "c/OLD/C.TMP", "c/W/OLD/B.TMP"}},
        DriveSpec{"PatternInTheCurrentDirectory", "d:*.TMP", "d/W", {"d/W/D.TMP", "d/W/OLD/C.TMP"},
                  {"d/A.TMP", "d/OLD/B.TMP", "c/W/A.TMP"}},
        DriveSpec{"TheOtherWayRound", "C:OLD\\*.TMP", "d/W", {"c/OLD/C.TMP"},
                  {"c/W/OLD/B.TMP", "d/W/OLD/C.TMP", "d/OLD/B.TMP"}}),
    [](const auto& test) { return std::string(test.param.name); });

// Every list line relative to a drive starts from the directory the drive
// had when the run began, not from where an earlier line's walk left it.
TEST_F(Input, ListFile_RelativeLinesStartWhereTheDriveStoodAtTheStart)
{
    root.file("c/W/SUB/A.TXT", "a");
    root.file("c/W/SUB/SUB/B.TXT", "b");
    root.file("d/OLD/C.TXT", "c");
    root.file("d/OLD/OLD/D.TXT", "d");
    root.file("c/W/LIST.TXT", "SUB\\*.TXT\r\nD:OLD\\*.TXT\r\nSUB\\*.TXT\r\nD:OLD\\*.TXT\r\n");
    e2e::Result r = run(*program, {"x", "/list:LIST.TXT"}, "", "c/W");
    EXPECT_EQ(r.code, 0) << r.out;
    std::string shown = lines(r.out);
    EXPECT_NE(shown.find("C:\\W\\SUB\\A.TXT\n"), shown.rfind("C:\\W\\SUB\\A.TXT\n")) << "found twice\n" << shown;
    EXPECT_NE(shown.find("D:\\OLD\\C.TXT\n"), shown.rfind("D:\\OLD\\C.TXT\n")) << "found twice\n" << shown;
    EXPECT_NE(shown.find("\n8 " + FILES + " 8 Bytes\n"), std::string::npos) << shown;
}

// In tree mode "D:" is D:'s current directory.
TEST_F(Input, Tree_DriveAloneIsItsCurrentDirectory)
{
    root.dir("d/W/SUB");
    root.dir("d/OTHER");
    e2e::Result r = run(*program, {"D:", "/tree"}, "", "d/W");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(lines(r.out).find("D:\\W"), std::string::npos) << lines(r.out);
    EXPECT_NE(lines(r.out).find("SUB"), std::string::npos) << lines(r.out);
    EXPECT_EQ(lines(r.out).find("OTHER"), std::string::npos) << lines(r.out);
}

// A colon anywhere but after a leading drive letter: argument 1 is
// refused with exit 1; a list line is skipped with its number, the run goes
// on and ends with 9.  A list line "del C:\WORK\A.TXT" (a log read as a
// list) names no drive D: and deletes nothing on either drive.
TEST_F(Input, PathSpec_ColonAnywhereElseIsRefused)
{
    root.file("c/WORK/A.TXT", "c");
    root.file("d/WORK/A.TXT", "d");
    e2e::Result r = run(*program, {"C:\\WORK\\A:*.TXT", "/c:del!"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(COLON_AFTER_DRIVE_ONLY + " (Pos.1: C:\\WORK\\A:*.TXT)\n"), std::string::npos) << r.out;

    root.file("c/NONE/B.TXT", "b");
    root.file("c/LIST2.TXT", "del C:\\WORK\\A.TXT\r\nC:\\NONE\\*.TXT\r\n");
    r = run(*program, {"x", "/c:del!", "/list:C:\\LIST2.TXT"});
    EXPECT_EQ(r.code, 9) << r.out;
    EXPECT_NE(lines(r.out).find(LIST_LINE_SKIPPED + " 1 (" + COLON_AFTER_DRIVE_ONLY + ")\n"), std::string::npos)
        << lines(r.out);
    EXPECT_EQ(root.read("c/WORK/A.TXT"), "c");
    EXPECT_EQ(root.read("d/WORK/A.TXT"), "d");
    EXPECT_FALSE(root.has("c/NONE/B.TXT")) << "the next line ran";
}

// ------------------------------------------------------------ deletes of all files

// Every spelling the interpreter runs as DEL, with every pattern that
// matches all names: asked before the walk (no deletes nothing), then each
// delete echoed and logged; only a pattern beginning with *.* removes the
// emptied directories, and the question says which it does.
struct DeleteAll {
    const char* name;
    const char* command;
    const char* pattern;
    bool removesDirs;
};

std::ostream& operator<<(std::ostream& os, const DeleteAll& c) { return os << c.name; }

class DeleteAlls : public Input, public ::testing::WithParamInterface<DeleteAll> {};

TEST_P(DeleteAlls, Delete_EverySpellingAndAllMatchingPatternIsAskedEchoedAndLogged)
{
    const DeleteAll& c = GetParam();
    root.file("c/T/A.TXT", "a");
    root.file("c/T/NOEXT", "n");
    root.file("c/T/SUB/B.DAT", "b");
    std::string spec = std::string("C:\\T\\") + c.pattern;
    std::string question = DELETE_ALL_FILES_IN + " C:\\T " + (c.removesDirs ? AND_REMOVE_DIRECTORIES : DIRECTORIES_STAY);

    e2e::Result r = run(*program, {spec, c.command}, "no\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(question), std::string::npos) << r.out;
    EXPECT_TRUE(root.has("c/T/A.TXT"));
    EXPECT_TRUE(root.has("c/T/NOEXT"));
    EXPECT_TRUE(root.has("c/T/SUB/B.DAT"));

    r = run(*program, {spec, c.command}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(question), std::string::npos) << r.out;
    EXPECT_FALSE(root.has("c/T/A.TXT"));
    EXPECT_FALSE(root.has("c/T/NOEXT"));
    EXPECT_FALSE(root.has("c/T/SUB/B.DAT"));
    EXPECT_EQ(root.has("c/T/SUB"), !c.removesDirs);
    std::string log = root.read("c/TRAX.LOG");
    for (const char* file : {"C:\\T\\A.TXT", "C:\\T\\NOEXT", "C:\\T\\SUB\\B.DAT"}) {
        EXPECT_NE(lines(r.out).find(std::string(file) + "\n"), std::string::npos)
            << file << " echoed\n" << lines(r.out);
        EXPECT_NE(log.find(std::string(file) + "\r\n"), std::string::npos) << file << " logged\n" << log;
    }
    EXPECT_EQ(log.find("remove C:\\T\\SUB  [OK]") != std::string::npos, c.removesDirs) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Input, DeleteAlls,
    ::testing::Values(DeleteAll{"Del", "/c:del!", "*.*", true},
                      DeleteAll{"Erase", "/c:erase!", "*.*", true},
                      DeleteAll{"AtDel", "/c:@del!", "*.*", true},
                      DeleteAll{"AtBlanksErase", "/c:@  ERASE !", "*.*", true},
                      DeleteAll{"TabDel", "/c:\tDeL\t!", "*.*", true},
                      DeleteAll{"RedirectedDel", "/c:>NUL del !", "*.*", true},
                      DeleteAll{"DelAllExtensions", "/c:del!", "*.???", false},
                      DeleteAll{"EraseEightAndThree", "/c:Erase !", "????????.???", false},
                      DeleteAll{"AtDelQuestionStar", "/c:@del !", "*.?*", false},
                      DeleteAll{"DelStarDotStarLonger", "/c:del!", "*.*X", true},
                      DeleteAll{"CallDel", "/c:call del !", "*.*", true},
                      DeleteAll{"AtCallCallErase", "/c:@CALL\tcall erase !", "*.*", true}),
    [](const auto& test) { return std::string(test.param.name); });

// COPY and REN in every spelling are echoed and logged as well.
class CopyRenames : public Input, public ::testing::WithParamInterface<const char*> {};

TEST_P(CopyRenames, FileCommand_EverySpellingIsEchoedAndLogged)
{
    root.file("c/T/A.TXT", "a");
    root.dir("d/SAVE");
    e2e::Result r = run(*program, {"C:\\T\\A.TXT", GetParam()});
    EXPECT_EQ(r.code, 0) << r.out;
    std::string log = root.read("c/TRAX.LOG");
    EXPECT_NE(log.find("C:\\T\\A.TXT"), std::string::npos) << GetParam() << "\n" << log;
    EXPECT_NE(lines(r.out).find("C:\\T\\A.TXT"), std::string::npos) << lines(r.out);
}

INSTANTIATE_TEST_SUITE_P(Input, CopyRenames,
                         ::testing::Values("/c:@copy ! D:\\SAVE", "/c:\tCOPY ! D:\\SAVE\\!",
                                           "/c:@ren ! B.TXT", "/c:\tRename ! B.TXT",
                                           "/c:@  rename ! B.TXT"));

// An answer given for a directory holds for later list lines naming the
// same directory: not asked again.  Another directory is asked for.
TEST_F(Input, ListFile_AnAnswerHoldsForTheSameDirectory)
{
    root.file("c/T1/A.TXT", "a");
    root.file("c/T1/SUB/B.TXT", "b");
    root.file("c/T2/C.TXT", "c");
    root.file("c/LIST.TXT", "C:\\T1\\*.*\r\nC:\\t1\\.\\SUB\\..\\*.*\r\nC:\\T2\\*.*\r\n");
    e2e::Result r = run(*program, {"x", "/c:del!", "/list:C:\\LIST.TXT"}, "no\nyes\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find(DELETE_ALL_FILES_IN + " C:\\T1 " + AND_REMOVE_DIRECTORIES),
              r.out.rfind(DELETE_ALL_FILES_IN + " C:\\T1 " + AND_REMOVE_DIRECTORIES))
        << "asked once\n" << r.out;
    EXPECT_NE(r.out.find(DELETE_ALL_FILES_IN + " C:\\T2 " + AND_REMOVE_DIRECTORIES), std::string::npos) << r.out;
    EXPECT_TRUE(root.has("c/T1/A.TXT"));
    EXPECT_TRUE(root.has("c/T1/SUB/B.TXT"));
    EXPECT_FALSE(root.has("c/T2"));

    root.file("c/T1/LATE.TXT", "l");
    root.file("c/LIST.TXT", "C:\\T1\\*.???\r\nC:\\T1\\*.???\r\n");
    r = run(*program, {"x", "/c:del!", "/list:C:\\LIST.TXT"}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find(DELETE_ALL_FILES_IN + " C:\\T1 " + DIRECTORIES_STAY),
              r.out.rfind(DELETE_ALL_FILES_IN + " C:\\T1 " + DIRECTORIES_STAY))
        << "asked once\n" << r.out;
    EXPECT_FALSE(root.has("c/T1/A.TXT"));
    EXPECT_TRUE(root.has("c/T1/SUB"));
}

// The question names the directory the walk will empty, resolved: D:'s
// current directory for "D:*.*", not the drive's root.
TEST_F(Input, DeleteAll_QuestionNamesTheResolvedDirectory)
{
    root.file("d/W/A.TXT", "a");
    root.file("d/B.TXT", "b");
    e2e::Result r = run(*program, {"D:*.*", "/c:del!"}, "no\n", "d/W");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(DELETE_ALL_FILES_IN + " D:\\W " + AND_REMOVE_DIRECTORIES), std::string::npos) << r.out;
    r = run(*program, {"D:..\\W\\*.*", "/c:del!"}, "no\n", "d/W");
    EXPECT_NE(r.out.find(DELETE_ALL_FILES_IN + " D:\\W " + AND_REMOVE_DIRECTORIES), std::string::npos) << r.out;
    // A spec without a backslash walks the current directory of every
    // drive it visits, and the question names each of them.
    r = run(*program, {"*.*", "/c:del!", "/d:CD"}, "no\n", "d/W");
    EXPECT_NE(r.out.find(DELETE_ALL_FILES_IN + " C:\\ D:\\W " + AND_REMOVE_DIRECTORIES), std::string::npos) << r.out;
    root.file("c/W/C.TXT", "c");
    r = run(*program, {"*.TXT", "/d:CD"}, "", "c/W");
    EXPECT_NE(lines(r.out).find("C:\\W\\C.TXT\nD:\\B.TXT\nD:\\W\\A.TXT\n"), std::string::npos)
        << lines(r.out);
    EXPECT_TRUE(root.has("d/W/A.TXT"));
    EXPECT_TRUE(root.has("d/B.TXT"));
}

}  // namespace
