/*
** runfiles_test.cpp - the run's own files held by identity, and files
** compared, counted and discarded by what they are.
*/
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/fs/runfiles.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

// C: and D: are one host directory; E: holds it as its subdirectory W.
class HeldFiles : public ::testing::Test {
protected:
    // The files are written before the drives are mapped. LOG.TXT can then be reached as
    // C:\LOG.TXT, D:\LOG.TXT and E:\W\LOG.TXT, three DOS names for one host file.
    void SetUp() override
    {
        hosttest::makeDir(t.at("W"));
        hosttest::writeFile(t.at("W/LOG.TXT"), "log\r\n");
        hosttest::writeFile(t.at("W/OTHER.TXT"), "other\r\n");
        hosttest::mapDrives("C=" + t.at("W") + ";D=" + t.at("W") + ";E=" + t.path());
    }
    // The hold is kept outside the fixture object, so it is dropped here even when an ASSERT ends
    // a test early; otherwise it could reach the next test.
    void TearDown() override { releaseRunFiles(); }
    TempDir t;
};

TEST_F(HeldFiles, RunFileNamed_EveryDriveAndSpellingOfAHeldStreamsFile)
{
    TextStream* s = streamOpen("C:\\LOG.TXT", "at");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(holdRunFile("C:\\LOG.TXT", s), 0);
    // D: is already W and has no W of its own, so in D:\W\..\LOG.TXT the ".." has to cancel a
    // directory that does not exist. The trailing dot and the forward slashes are other spellings
    // of the same name.
    for (const char* name : {"C:\\LOG.TXT", "c:\\log.txt", "D:\\LOG.TXT", "E:\\W\\LOG.TXT", "E:/W/LOG.TXT",
                             "C:\\LOG.TXT.", "D:\\W\\..\\LOG.TXT"}) {
        EXPECT_EQ(runFileNamed(name), 1) << name;
    }
    EXPECT_EQ(runFileNamed("D:\\OTHER.TXT"), 0);
    EXPECT_EQ(runFileNamed("NUL"), 0);
    // The built-in interpreter's ways to change it are refused.
    EXPECT_EQ(deleteFile("D:\\LOG.TXT"), 5);
    EXPECT_EQ(renameFile("E:\\W\\LOG.TXT", "E:\\W\\NEW.TXT"), 5);
    EXPECT_EQ(streamOpen("D:\\log.txt", "wt"), nullptr);
    EXPECT_EQ(streamOpen("E:\\W\\LOG.TXT", "at"), nullptr);
    TextStream* reading = streamOpen("D:\\LOG.TXT", "rt");
    EXPECT_NE(reading, nullptr); /* reading is no change */
    if (reading != nullptr) {
        streamClose(reading);
    }
    EXPECT_EQ(streamClose(s), 0);
    // With the hold released, the same name answers 0 and the delete refused with 5 above goes
    // through.
    releaseRunFiles();
    EXPECT_EQ(runFileNamed("D:\\LOG.TXT"), 0);
    EXPECT_EQ(deleteFile("D:\\LOG.TXT"), 0);
}

TEST_F(HeldFiles, HoldRunFile_AFileNotOpenIsHeldByItsEntryAndALinkToItIsIt)
{
    // The link's target is relative, so it resolves inside W, next to LOG.TXT.
    ASSERT_EQ(symlink("LOG.TXT", t.at("W/LINK.TXT").c_str()), 0);
    // The link was made by a host call and not through the platform layer, so the layer is told
    // before any name is looked up.
    host::noteOutsideChange();
    ASSERT_EQ(holdRunFile("C:\\LOG.TXT", nullptr), 0);
    EXPECT_EQ(runFileNamed("D:\\LINK.TXT"), 1);
    EXPECT_EQ(holdRunFile("C:\\NONE.TXT", nullptr), 2);
}

TEST_F(HeldFiles, SameFile_ByIdentityAcrossDrivesAndHardLinks)
{
    // The second name lies one directory up, at E:\HARD.TXT, so the two names share neither
    // directory nor spelling, only the file itself.
    ASSERT_EQ(link(t.at("W/LOG.TXT").c_str(), t.at("HARD.TXT").c_str()), 0);
    host::noteOutsideChange();
    EXPECT_EQ(sameFile("C:\\LOG.TXT", "D:\\log.txt"), 1);
    EXPECT_EQ(sameFile("C:\\LOG.TXT", "E:\\HARD.TXT"), 1);
    EXPECT_EQ(sameFile("C:\\LOG.TXT", "C:\\OTHER.TXT"), 0);
    EXPECT_EQ(sameFile("C:\\LOG.TXT", "C:\\NONE.TXT"), 0);
    EXPECT_EQ(fileLinks("C:\\LOG.TXT"), 2);
    EXPECT_EQ(fileLinks("C:\\OTHER.TXT"), 1);
    // A directory and a missing name both count 0 links, so 0 means "no file here" and not an
    // error code.
    EXPECT_EQ(fileLinks("E:\\W"), 0);
    EXPECT_EQ(fileLinks("C:\\NONE.TXT"), 0);
}

TEST_F(HeldFiles, DiscardFile_UnlinksAReadOnlyFileWithoutChangingItsMode)
{
    ASSERT_EQ(link(t.at("W/LOG.TXT").c_str(), t.at("HARD.TXT").c_str()), 0);
    // Mode belongs to the file and not to the name, so this makes LOG.TXT read-only too. The
    // surviving name later shows whether discarding touched the mode or the text.
    ASSERT_EQ(chmod(t.at("HARD.TXT").c_str(), 0444), 0);
    host::noteOutsideChange();
    EXPECT_EQ(discardFile("C:\\LOG.TXT"), 0);
    EXPECT_FALSE(hosttest::hostExists(t.at("W/LOG.TXT")));
    struct stat st;
    ASSERT_EQ(stat(t.at("HARD.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(hosttest::readFile(t.at("HARD.TXT")), "log\r\n");
}

TEST_F(HeldFiles, DiscardFile_RefusesADirectoryALinkAndAHeldFile)
{
    ASSERT_EQ(symlink("OTHER.TXT", t.at("W/LINK.TXT").c_str()), 0);
    host::noteOutsideChange();
    ASSERT_EQ(holdRunFile("C:\\LOG.TXT", nullptr), 0);
    EXPECT_EQ(discardFile("E:\\W"), 5);
    // The link is refused with 5 although its target is an ordinary file that is not held; a name
    // that is missing gives 2 instead.
    EXPECT_EQ(discardFile("C:\\LINK.TXT"), 5);
    EXPECT_EQ(discardFile("D:\\LOG.TXT"), 5);
    EXPECT_EQ(discardFile("C:\\NONE.TXT"), 2);
    EXPECT_TRUE(hosttest::hostExists(t.at("W/LINK.TXT")));
    EXPECT_TRUE(hosttest::hostExists(t.at("W/LOG.TXT")));
}

}  // namespace
