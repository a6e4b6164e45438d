// The real binary walking real trees: order, drives, the long form, the
// output file and its backup, list files, Esc and the pause on redirected
// input, hidden files and links.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::setDay;
using e2e::lines;
using namespace e2e::texts;



class Walk : public e2e::TwoDrives {
protected:
    void SetUp() override
    {
        c.file("S/F0.TXT", "0");
        c.file("S/A/F1.TXT", "11");
        c.file("S/A/A1/F2.TXT", "222");
        c.file("S/B/F3.TXT", "3333");
        c.file("S/B/OTHER.DOC", "x");
    }

    std::string drives() const override { return TwoDrives::drives() + "|DATA"; }

    e2e::Result trax(std::vector<std::string> args, const std::string& input = "")
    {
        return run(*program, std::move(args), input);
    }
};

TEST_F(Walk, WalkDrives_ListsEachDirectoryBeforeItsSubdirectories)
{
    e2e::Result r = trax({"C:\\S\\*.TXT"});
    EXPECT_EQ(lines(r.out),
              "C:\\S\\F0.TXT\nC:\\S\\A\\F1.TXT\nC:\\S\\A\\A1\\F2.TXT\nC:\\S\\B\\F3.TXT\n"
              "\n4 " + FILES + " 10 Bytes\n");
    EXPECT_EQ(r.code, 0);
}

TEST_F(Walk, WalkDrives_RelativeSpecificationStartsInTheCurrentDirectory)
{
    Invocation how;
    how.args = {"*.TXT", "/e:0"};
    how.env["TRAX_DRIVES"] = "C=" + c.path();
    how.cwd = c.path() + "/S/A";
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(lines(r.out), "C:\\S\\A\\F1.TXT\n\n1 " + FILES + " 2 Bytes\n");
}

TEST_F(Walk, ListFile_LongFormShowsSizeDateAndPaddedName)
{
    setDay(c.path() + "/S/B/F3.TXT", 1993, 12, 24);
    e2e::Result r = trax({"C:\\S\\B\\*.*", "/l"});
    EXPECT_NE(lines(r.out).find("       4    12-24-93   C:\\S\\B\\F3.TXT      \n"), std::string::npos) << r.out;
}

TEST_F(Walk, MatchFiles_DateFilterMatchesTheListedDate)
{
    setDay(c.path() + "/S/A/F1.TXT", 2001, 3, 5);
    e2e::Result r = trax({"C:\\S\\*.*", "/t:03-05-101"});
    EXPECT_EQ(lines(r.out), "C:\\S\\A\\F1.TXT\n\n1 " + FILES + " 2 Bytes\n");
}

TEST_F(Walk, WalkDrives_VisitsEverySelectedDrive)
{
    d.file("S/ON_D.TXT", "dd");
    e2e::Result r = trax({"C:\\S\\*.TXT", "/d:CD", "/e:0"});
    EXPECT_EQ(lines(r.out), "C:\\S\\F0.TXT\nD:\\S\\ON_D.TXT\n\n2 " + FILES + " 3 Bytes\n");
}

TEST_F(Walk, WalkDrives_MissingStartDirectoryIsReported)
{
    e2e::Result r = trax({"D:\\NONE\\*.*"});
    EXPECT_EQ(lines(r.out), START_DIRECTORY_NOT_FOUND + " (D:\\NONE)\n\a\n0 " + FILES + " 0 Bytes\n");
    EXPECT_EQ(r.code, 0);
}

// Into a pipe the console holds exactly the listing lines, the messages
// and the totals: no spinner frame and no wipe, in any view; a question
// still stands there.
TEST_F(Walk, Spinner_IntoAPipeNoFrameOrWipe)
{
    e2e::Result r = trax({"C:\\S\\*.TXT"});
    EXPECT_EQ(r.out,
              "C:\\S\\F0.TXT\nC:\\S\\A\\F1.TXT\nC:\\S\\A\\A1\\F2.TXT\nC:\\S\\B\\F3.TXT\n"
              "\n4 " + FILES + " 10 Bytes\n");
    r = trax({"C:\\S\\*.TXT", "/status"});
    EXPECT_EQ(r.out, "\n4 " + FILES + " 10 Bytes\n");
    const std::vector<std::vector<std::string>> views = {
        {"C:\\S\\*.*", "/l"}, {"C:\\S", "/tree", "/g"}, {"C:\\S\\*.TXT", "/i"},
        {"C:\\", "/disk", "/d:CD"}, {"C:\\S\\*.TXT", "/d:CD", "/list:NONE.LST"},
    };
    for (const auto& args : views) {
        r = trax(args);
        EXPECT_EQ(r.out.find('\r'), std::string::npos) << args[1] << ":\n" << r.out;
        EXPECT_EQ(r.out.find(":["), std::string::npos) << args[1] << ":\n" << r.out;
    }
    r = trax({"C:\\S\\*.*", "/c:del!"}, "no\n");
    EXPECT_EQ(r.out, DELETE_ALL_FILES_IN + " C:\\S " + AND_REMOVE_DIRECTORIES + "\a");
    EXPECT_EQ(r.code, 0);
}

TEST_F(Walk, PollKey_EscOnRedirectedInputAbortsWith5)
{
    e2e::Result r = trax({"C:\\S\\*.TXT"}, "\x1b");
    EXPECT_EQ(r.code, 5);
    EXPECT_NE(r.out.find("\nSYS0005: " + RUN_ABORTED + "\n\n\a" +
                         COMMAND_LINE + " \\S\\*.TXT \n" + DIRECTORY + " C:\\\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Walk, PausePrompt_GoesOnAtTheEndOfInput)
{
    for (int i = 0; i < 30; i++) c.file("P/F" + std::to_string(100 + i) + ".TXT");
    e2e::Result r = trax({"C:\\P\\*.*", "/m"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("C:\\P\\F122.TXT\n" + MORE_PROMPT + "\r                       \r"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n30 " + FILES + " 0 Bytes\n"), std::string::npos);
}

TEST_F(Walk, OpenStreams_OutputFileIsADosTextFileWithOneBackup)
{
    c.file("OUT.LST", "older\r\n");
    e2e::Result r = trax({"C:\\S\\*.TXT", "/f:OUT.LST"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(c.read("OUT.LST"),
              "C:\\S\\F0.TXT\r\nC:\\S\\A\\F1.TXT\r\nC:\\S\\A\\A1\\F2.TXT\r\nC:\\S\\B\\F3.TXT\r\n");
    EXPECT_EQ(c.read("OUT.bak"), "older\r\n");
}

TEST_F(Walk, MakeBackup_ReadOnlyOldBackupIsReplacedByTheNextRun)
{
    c.file("OUT.LST", "older\r\n");
    ASSERT_EQ(trax({"C:\\S\\A\\*.TXT", "/f:OUT.LST"}).code, 0);
    ASSERT_EQ(chmod((c.path() + "/OUT.bak").c_str(), 0444), 0);
    e2e::Result r = trax({"C:\\S\\B\\*.TXT", "/f:OUT.LST"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(c.read("OUT.bak"), "C:\\S\\A\\F1.TXT\r\nC:\\S\\A\\A1\\F2.TXT\r\n");
    EXPECT_EQ(c.read("OUT.LST"), "C:\\S\\B\\F3.TXT\r\n");
}

TEST_F(Walk, CloseStreams_OutputWithoutMatchesLeavesOnlyTheBackup)
{
    c.file("OUT.LST", "older\r\n");
    EXPECT_EQ(trax({"C:\\S\\*.XYZ", "/f:OUT.LST"}).code, 0);
    EXPECT_FALSE(c.has("OUT.LST"));
    EXPECT_EQ(c.read("OUT.bak"), "older\r\n");
}

TEST_F(Walk, WalkListFile_RunsTheWalkOncePerLine)
{
    d.file("X/ON_D.TXT", "d");
    c.file("LIST.TXT", "C:\\S\\A\\*.TXT\r\n\r\nD:\\X\\*.TXT\r\n");
    e2e::Result r = trax({"C:\\NONE\\*.*", "/list:LIST.TXT"});
    EXPECT_EQ(lines(r.out),
              "\\S\\A\\*.TXT\nC:\\S\\A\\F1.TXT\nC:\\S\\A\\A1\\F2.TXT\n"
              "\\X\\*.TXT\n" + START_DIRECTORY_NOT_FOUND + " (C:\\X)\n\aD:\\X\\ON_D.TXT\n"
              "\n3 " + FILES + " 6 Bytes\n");
}

TEST_F(Walk, MatchFiles_HiddenFilesAreFoundAndTaggedByTheAttributeFilter)
{
    c.file("H/.HIDDEN", "h");
    c.file("H/SEEN.TXT", "s");
    e2e::Result r = trax({"C:\\H\\*.*", "/a:h"});
    std::string out = lines(r.out);
    EXPECT_EQ(out.find("SEEN.TXT"), std::string::npos) << out;
    EXPECT_NE(out.find(".h.a   C:\\H\\"), std::string::npos) << out;
    EXPECT_NE(out.find("\n1 " + FILES + " 1 Bytes\n"), std::string::npos) << out;
}

TEST_F(Walk, WalkDrives_LinksToDirectoriesAreNotEnteredLinksToFilesAreFiles)
{
    std::filesystem::create_directory_symlink(c.path() + "/S", c.path() + "/S/B/LOOP");
    std::filesystem::create_symlink(c.path() + "/S/F0.TXT", c.path() + "/S/B/LINK.TXT");
    e2e::Result r = trax({"C:\\S\\B\\*.TXT"});
    EXPECT_EQ(lines(r.out), "C:\\S\\B\\F3.TXT\nC:\\S\\B\\LINK.TXT\n\n2 " + FILES + " 5 Bytes\n");
}

TEST_F(Walk, PrintTreeLine_BoxLinesGoToTheOutputFile)
{
    e2e::Result r = trax({"C:\\S", "/tree", "/g", "/f:TREE.TXT"});
    EXPECT_EQ(r.code, 0);
    std::string tree = c.read("TREE.TXT");
    EXPECT_NE(tree.find("C:\\S\r\n\xC3\xC4\xC4\xC4" "A\r\n\xB3   \xC0\xC4\xC4\xC4" "A1\r\n\xC0\xC4\xC4\xC4" "B\r\n"
                        "\r\n" + DRIVE + " C:   3 " + DIRECTORIES + "\r\n"),
              std::string::npos)
        << tree;
}

}  // namespace
