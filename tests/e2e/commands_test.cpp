// The real binary running /c: commands through its own command
// interpreter (no COMSPEC in the environment), and trax-cmd running the
// batch file trax wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "harness.h"

namespace {

using e2e::lines;
using namespace e2e::texts;

// C: alone.
class Commands : public e2e::TwoDrives {
protected:
    std::string drives() const override { return "C=" + c.path(); }
};

TEST_F(Commands, Del_DeletesExactlyTheMatchesAndLogsEachCommand)
{
    c.file("TEMP/A.BAK", "a");
    c.file("TEMP/SUB/B.BAK", "b");
    c.file("TEMP/KEEP.TXT", "k");
    e2e::Result r = run(*program, {"C:\\TEMP\\*.BAK", "/c:del!"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(c.has("TEMP/A.BAK"));
    EXPECT_FALSE(c.has("TEMP/SUB/B.BAK"));
    EXPECT_TRUE(c.has("TEMP/KEEP.TXT"));

    std::string log = c.read("TRAX.LOG");
    EXPECT_NE(log.find("\r\ndel C:\\TEMP\\A.BAK\r\ndel C:\\TEMP\\SUB\\B.BAK\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("KEEP"), std::string::npos);
    for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1)) {
        ASSERT_GT(at, 0u);
        EXPECT_EQ(log[at - 1], '\r') << "a line end without CR in " << log;
    }
}

TEST_F(Commands, DeleteAll_RemovesFilesAndEmptiedDirectoriesButNotAReadOnlyFilesOne)
{
    c.file("TEMP/Y.TXT");
    c.file("TEMP/A/X.TXT");
    c.file("TEMP/B/RO.TXT", "keep");
    ASSERT_EQ(chmod((c.path() + "/TEMP/B/RO.TXT").c_str(), 0444), 0);
    e2e::Result r = run(*program, {"C:\\TEMP\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(c.has("TEMP/Y.TXT"));
    EXPECT_FALSE(c.has("TEMP/A"));
    EXPECT_EQ(c.read("TEMP/B/RO.TXT"), "keep");
    EXPECT_NE(lines(r.out).find("del C:\\TEMP\\B\\RO.TXT\nAccess denied\n"), std::string::npos)
        << r.out;

    std::string log = c.read("TRAX.LOG");
    EXPECT_NE(log.find("remove C:\\TEMP\\A  [OK]\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("remove C:\\TEMP\\B  [ERR]\r\n"), std::string::npos) << log;
}

TEST_F(Commands, Copy_CopiesEveryMatchIntoTheSaveDirectory)
{
    c.file("TEMP/A.TXT", "alpha");
    c.file("TEMP/SUB/B.TXT", "beta");
    c.dir("SAVE");
    e2e::Result r = run(*program, {"C:\\TEMP\\*.TXT", "/c:copy ! C:\\SAVE\\!"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(c.read("SAVE/A.TXT"), "alpha");
    EXPECT_EQ(c.read("SAVE/B.TXT"), "beta");
    EXPECT_EQ(c.read("TEMP/A.TXT"), "alpha");
}

TEST_F(Commands, Ren_NeverRenamesOverAnExistingFile)
{
    c.file("TEMP/OLD.TXT", "old");
    c.file("TEMP/NEW.TXT", "new");
    e2e::Result r = run(*program, {"C:\\TEMP\\OLD.TXT", "/c:ren ! NEW.TXT"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(lines(r.out).find("ren C:\\TEMP\\OLD.TXT NEW.TXT\nDuplicate file name or file not found\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(c.read("TEMP/OLD.TXT"), "old");
    EXPECT_EQ(c.read("TEMP/NEW.TXT"), "new");
}

TEST_F(Commands, BatchFile_TraxWritesItAndTraxCmdRunsIt)
{
    c.file("TEMP/A.BAK", "a");
    c.file("TEMP/SUB/B.BAK", "b");
    c.file("TEMP/KEEP.TXT", "k");
    e2e::Result written = run(*program, {"C:\\TEMP\\*.BAK", "/f:KILL.BAT", "/c:del!"});
    EXPECT_EQ(written.code, 0) << written.out << written.err;
    EXPECT_EQ(c.read("KILL.BAT"), "del C:\\TEMP\\A.BAK\r\ndel C:\\TEMP\\SUB\\B.BAK\r\n");
    EXPECT_TRUE(c.has("TEMP/A.BAK"));
    EXPECT_TRUE(c.has("TEMP/SUB/B.BAK"));

    e2e::Result ran = run(*interpreter, {"/c", "KILL.BAT"});
    EXPECT_EQ(ran.code, 0) << ran.out << ran.err;
    EXPECT_EQ(ran.out, "\nC:\\>del C:\\TEMP\\A.BAK\n\nC:\\>del C:\\TEMP\\SUB\\B.BAK\n");
    EXPECT_FALSE(c.has("TEMP/A.BAK"));
    EXPECT_FALSE(c.has("TEMP/SUB/B.BAK"));
    EXPECT_TRUE(c.has("TEMP/KEEP.TXT"));
}

TEST_F(Commands, TraxCmd_RunsABatchFileWithArgumentsAndEndsWithItsLastStatus)
{
    c.file("GO.BAT", "@echo off\r\necho %1 %2>C:\\OUT.TXT\r\ntype C:\\OUT.TXT\r\nnosuch\r\n");
    e2e::Result r = run(*interpreter, {"GO.BAT", "one", "two"});
    EXPECT_EQ(r.out, "one two\nBad command or file name\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(c.read("OUT.TXT"), "one two\r\n");

    e2e::Result one = run(*interpreter, {"/c", "echo", "hello"});
    EXPECT_EQ(one.out, "hello\n");
    EXPECT_EQ(one.code, 0);
}

TEST_F(Commands, Type_RedirectedToNulShowsNothingOfTheFiles)
{
    c.file("TEMP/A.TXT", "SECRET ONE\r\n");
    c.file("TEMP/B.TXT", "SECRET TWO\r\n");
    e2e::Result r = run(*program, {"C:\\TEMP\\*.TXT", "/c:type !>NUL"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out), "\n2 " + FILES + " 24 Bytes\n");
    EXPECT_EQ(r.err, "");
}

// "NAME." is the DOS name NAME: what trax and trax-cmd create under it is
// the host entry NAME, found again by the same name in the next run (a
// second run over it ends as well as the first).
struct TrailingDotCase {
    const char* what;
    bool viaTrax;
    std::vector<std::string> args;
    const char* created; // below C:
};

class TrailingDot : public Commands, public ::testing::WithParamInterface<TrailingDotCase> {};

TEST_P(TrailingDot, NewNameWithTrailingDot_CreatesTheNameWithoutIt)
{
    const TrailingDotCase& t = GetParam();
    c.file("a.txt", "a");
    c.file("W/OLD", "old");
    for (int round = 1; round <= 2; round++) {
        e2e::Result r = run(t.viaTrax ? *program : *interpreter, t.args);
        EXPECT_EQ(r.code, 0) << t.what << ", run " << round << "\n" << r.out << r.err;
    }
    EXPECT_TRUE(std::filesystem::exists(c.path() + "/" + t.created)) << t.what;
    for (const std::string& dir : {c.path(), c.path() + "/W"}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            EXPECT_NE(name.back(), '.') << t.what << ": " << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrailingDot,
    ::testing::Values(TrailingDotCase{"/f: over an existing file", true, {"C:\\*.TXT", "/f:W\\OLD."}, "W/OLD"},
                      TrailingDotCase{"/f: new", true, {"C:\\*.TXT", "/f:C:\\W\\OUT."}, "W/OUT"},
                      TrailingDotCase{"/f: batch file", true, {"C:\\*.TXT", "/c:echo !", "/f:RUN.BAT."}, "RUN.BAT"},
                      TrailingDotCase{"echo >", false, {"/c", "echo x > NEW."}, "NEW"},
                      TrailingDotCase{"echo >>", false, {"/c", "echo x >> C:\\W\\ADD."}, "W/ADD"},
                      TrailingDotCase{"copy", false, {"/c", "copy a.txt CP."}, "CP"},
                      TrailingDotCase{"copy by trax", true, {"C:\\A.TXT", "/c:copy ! C:\\W\\TC."}, "W/TC"},
                      TrailingDotCase{"ren", false, {"/c", "ren W\\OLD RN."}, "W/RN"},
                      TrailingDotCase{"md", false, {"/c", "md C:\\W\\DIR."}, "W/DIR"}));

// A drive whose root lies inside C: keeps it: RD and a delete-all leave a
// directory that is a drive's root, so the same drive map starts again.
struct NestedRootCase {
    const char* what;
    const char* nested; // D:'s root below C:'s
    std::vector<std::string> files; // below C:
    bool viaTrax;
    std::vector<std::string> args;
    const char* input;
};

class NestedRoot : public e2e::TwoDrives, public ::testing::WithParamInterface<NestedRootCase> {
protected:
    std::string drives() const override { return "C=" + c.path() + ";D=" + c.path() + "/" + GetParam().nested; }
};

TEST_P(NestedRoot, RemovingADrivesRoot_IsRefusedAndTheDriveMapStillStarts)
{
    const NestedRootCase& t = GetParam();
    c.dir(t.nested);
    for (const std::string& name : t.files) {
        c.file(name, "x");
    }
    e2e::Result r = run(t.viaTrax ? *program : *interpreter, t.args, t.input);
    EXPECT_TRUE(std::filesystem::is_directory(c.path() + "/" + t.nested)) << t.what << "\n" << r.out << r.err;
    e2e::Result again = run(*interpreter, {"/c", "echo started"});
    EXPECT_EQ(again.code, 0) << t.what << "\n" << again.out << again.err;
    EXPECT_EQ(again.out, "started\n") << t.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NestedRoot,
    ::testing::Values(NestedRootCase{"rd by its path on C:", "SUB", {}, false, {"/c", "rd C:\\SUB"}, ""},
                      NestedRootCase{"rd relative", "SUB", {}, false, {"/c", "rd SUB"}, ""},
                      NestedRootCase{"delete-all of the root itself", "W", {"W/A.TXT"}, true,
                                     {"C:\\W\\*.*", "/c:del!"}, "yes\n"},
                      NestedRootCase{"delete-all above the root", "W/DEEP", {"W/A.TXT"}, true,
                                     {"C:\\W\\*.*", "/c:del!"}, "yes\n"}));

}  // namespace
