/*
** host_files_test.cpp - directory search, attributes and the file
** operations of the Linux layer.
*/
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <errno.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/fs/attributes.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/naming.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

/* ---------------------------------------------------------- patterns */

TEST(DosPattern, Matches_FieldByFieldOnTheEightThreeName)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const std::vector<Case> cases = {
        {"*.*", "README.TXT", true},
        {"*.*", "README", true},
        {"*.", "README", true},
        {"*.", "README.TXT", false},
        {"*", "README", true},
        {"*", "README.TXT", false},
        {"A*B.TXT", "AXY.TXT", true}, /* what follows '*' does not count */
        {"A*B.TXT", "A.TXT", true},
        {"A*.TXT", "B.TXT", false},
        {"?.TXT", "A.TXT", true},
        {"??.TXT", "A.TXT", true}, /* '?' matches the blank padding */
        {"?.TXT", "AB.TXT", false},
        {"READ????.*", "READ.ME", true},
        {"*.T?", "X.T", true},
        {"*.T?", "X.TXT", false},
        {"*.?", "X", true},
        {"readme.txt", "README.TXT", true},
        {"README.TX", "README.TXT", false},
        {"ABCDEFGHIJ.TXTX", "ABCDEFGH.TXT", true}, /* long fields are cut */
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"?", "..", false},
        {"*.TXT", ".", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::dosPatternMatches(c.pattern, c.name), c.match)
            << c.pattern << " ~ " << c.name;
    }
}

TEST(DosDateTime, HostTimes_BecomeLocalDosWordsWithinTheDosRange)
{
    struct Case {
        int year, month, day, hour, minute, second;
        uint16_t date, time;
    };
    const std::vector<Case> cases = {
        {1995, 6, 15, 13, 45, 31, (15 << 9) | (6 << 5) | 15, (13 << 11) | (45 << 5) | 15},
        {1980, 1, 1, 0, 0, 0, (0 << 9) | (1 << 5) | 1, 0},
        {1975, 3, 3, 12, 0, 0, (0 << 9) | (1 << 5) | 1, 0},
        {2107, 12, 31, 23, 59, 59, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
        {2150, 7, 1, 8, 0, 0, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Case& c : cases) {
        struct tm tm = {};
        tm.tm_year = c.year - 1900;
        tm.tm_mon = c.month - 1;
        tm.tm_mday = c.day;
        tm.tm_hour = c.hour;
        tm.tm_min = c.minute;
        tm.tm_sec = c.second;
        tm.tm_isdst = -1;
        uint16_t date = 0;
        uint16_t time = 0;
        host::dosDateTime(mktime(&tm), &date, &time);
        EXPECT_EQ(date, c.date) << c.year;
        EXPECT_EQ(time, c.time) << c.year;
    }
}

// The figures are the file system's own, past FAT16's 2 GB: 512-byte
// sectors, one a cluster while 32-bit counts hold them; past 64 PiB the
// sectors grow too, up to 4 EiB; only beyond that do the counts keep the
// ratio alone.
TEST(DiskSpace, Scale_GivesTheRealFiguresInThirtyTwoBitClusterCounts)
{
    struct Case {
        uint64_t total, free;
        uint32_t totalClusters, freeClusters;
        uint16_t sectorsPerCluster, bytesPerSector;
    };
    const uint64_t MiB = 1024 * 1024;
    const std::vector<Case> cases = {
        {10 * MiB, 5 * MiB, 20480, 10240, 1, 512},
        {100 * MiB, 25 * MiB, 204800, 51200, 1, 512},
        {270000 * MiB, 81000 * MiB, 552960000, 165888000, 1, 512},
        {2048 * MiB * 1024, 512 * MiB * 1024, 2147483648u, 536870912u, 2, 512},
        {4096 * MiB * 1024 * 1024, 4096 * MiB * 1024 * 1024, 2147483648u, 2147483648u, 4096, 512},
        {100 * (uint64_t(1) << 50), 100 * (uint64_t(1) << 50), 3355443200u, 3355443200u, 32768, 1024},
        {uint64_t(1) << 60, uint64_t(1) << 59, 2147483648u, 1073741824u, 32768, 16384},
        {uint64_t(1) << 63, uint64_t(1) << 62, 4294967295u, 2147483647u, 32768, 32768}, /* the ratio kept */
        {0, 0, 0, 0, 1, 512},
    };
    for (const Case& c : cases) {
        DiskSpace d;
        host::scaleDiskSpace(c.total, c.free, &d);
        EXPECT_EQ(d.bytesPerSector, c.bytesPerSector) << c.total;
        EXPECT_EQ(d.sectorsPerCluster, c.sectorsPerCluster) << c.total;
        EXPECT_EQ(d.totalClusters, c.totalClusters) << c.total;
        EXPECT_EQ(d.freeClusters, c.freeClusters) << c.total;
    }
}

/* ---------------------------------------------------------- a tree to search */

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosttest::makeDir(t.at("Sub"));
        hosttest::writeFile(t.at("Sub/b.txt"), "bb");
        hosttest::writeFile(t.at("Sub/A.TXT"), "a");
        hosttest::writeFile(t.at("Sub/c"), "ccc");
        hosttest::makeDir(t.at("Sub/Zed"));
        hosttest::writeFile(t.at("top.dat"), "top");
        hosttest::makeDir(t.at("Empty"));
        hosttest::makeDir(other.at("Work"));
        hosttest::mapDrives("C=" + t.path() + "|VOL1;D=" + other.path());
    }

    std::vector<std::string> found(const char* pattern, uint16_t mask = FIND_ALL)
    {
        std::vector<std::string> names;
        FindRecord rec;
        for (int16_t r = findFirst(pattern, mask, &rec); r == 0; r = findNext(&rec)) {
            names.push_back(rec.name);
        }
        return names;
    }
    TempDir t;
    TempDir other;
};

using Names = std::vector<std::string>;

TEST_F(Files, FindFirst_GivesDotEntriesFirstThenTheRestByDosName)
{
    EXPECT_EQ(found("C:\\SUB\\*.*"), (Names{".", "..", "A.TXT", "B.TXT", "C", "ZED"}));
    ASSERT_EQ(changeDir("C:\\SUB"), 0);
    EXPECT_EQ(found("*.TXT"), (Names{"A.TXT", "B.TXT"}));
    EXPECT_EQ(found("C:*."), (Names{".", "..", "C", "ZED"}));
}

TEST_F(Files, FindFirst_InALabelledRootGivesTheLabelFirstAndNoDotEntries)
{
    EXPECT_EQ(found("C:\\*.*"), (Names{"VOL1", "EMPTY", "SUB", "TOP.DAT"}));
    EXPECT_EQ(found("C:\\*.*", ATTR_VOLUME), (Names{"VOL1"}));
    EXPECT_EQ(found("D:\\*.*"), (Names{"WORK"}));
    FindRecord rec;
    ASSERT_EQ(findFirst("C:\\*.*", FIND_ALL, &rec), 0);
    EXPECT_EQ(rec.attribute, ATTR_VOLUME);
}

TEST_F(Files, FindFirst_LeavesOutDirectoriesWhenTheMaskLacksTheirBit)
{
    chmod(t.at("Sub/c").c_str(), 0444);
    EXPECT_EQ(found("C:\\SUB\\*.*", 0), (Names{"A.TXT", "B.TXT", "C"}));
    EXPECT_EQ(found("C:\\SUB\\*.*", ATTR_READONLY), (Names{"A.TXT", "B.TXT", "C"}));
    EXPECT_EQ(found("C:\\*.*", 0), (Names{"TOP.DAT"}));
}

TEST_F(Files, FindFirst_ReportsAttributesSizeAndModificationTime)
{
    struct tm tm = {};
    tm.tm_year = 95;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 30;
    tm.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&tm), 0}, {mktime(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, t.at("Sub/c").c_str(), times, 0), 0);
    chmod(t.at("Sub/c").c_str(), 0444);

    FindRecord rec;
    ASSERT_EQ(findFirst("C:\\SUB\\C", FIND_ALL, &rec), 0);
    EXPECT_STREQ(rec.name, "C");
    EXPECT_EQ(rec.attribute, ATTR_READONLY | ATTR_ARCHIVE);
    EXPECT_EQ(rec.size, 3u);
    EXPECT_EQ(rec.date, (15 << 9) | (6 << 5) | 15);
    EXPECT_EQ(rec.time, (13 << 11) | (45 << 5) | 15);
    EXPECT_NE(findNext(&rec), 0);

    ASSERT_EQ(findFirst("C:\\SUB\\ZED", FIND_ALL, &rec), 0);
    EXPECT_EQ(rec.attribute, ATTR_DIRECTORY);
    EXPECT_EQ(rec.size, 0u);
}

/* A search that leaves the attributes unread finds hidden and system files
** all the same and tells only the kind; a later search of the same
** directory that decides by hidden reads them, and so does getAttributes. */
TEST_F(Files, FindFirst_AttributesLeftUnreadAreReadForTheSearchThatNeedsThem)
{
    if (setxattr(t.at("Sub/b.txt").c_str(), "user.DOSATTRIB", "0x22", 4, 0) != 0) {
        GTEST_SKIP() << "no user extended attributes here (" << strerror(errno) << ")";
    }
    ASSERT_EQ(changeDir("C:\\SUB"), 0); /* the level stays held: what was read of it stays */
    const uint16_t unread = FIND_FILES | FIND_NO_ATTRIBUTES;
    EXPECT_EQ(found("*.*", unread), (Names{"A.TXT", "B.TXT", "C"}));
    FindRecord rec;
    ASSERT_EQ(findFirst("B.TXT", unread, &rec), 0);
    EXPECT_EQ(rec.attribute, 0);
    EXPECT_EQ(rec.size, 2u);
    /* Without hidden in the mask the bits decide what is found: read. */
    EXPECT_EQ(found("*.*", 0), (Names{"A.TXT", "C"}));
    EXPECT_EQ(found("*.*", ATTR_SYSTEM | FIND_NO_ATTRIBUTES), (Names{"A.TXT", "C"}));
    uint8_t attr = 0;
    ASSERT_EQ(getAttributes("B.TXT", &attr), 0);
    EXPECT_EQ(attr, ATTR_HIDDEN | ATTR_ARCHIVE);
    ASSERT_EQ(findFirst("B.TXT", FIND_FILES, &rec), 0);
    EXPECT_EQ(rec.attribute, ATTR_HIDDEN | ATTR_ARCHIVE);
}

TEST_F(Files, FindFirst_ListsLinksToFilesAsTheFilesAndNeverLinksToDirectories)
{
    ASSERT_EQ(symlink("Sub/c", t.at("Sub/Zed/toc").c_str()), 0);
    ASSERT_EQ(symlink("..", t.at("Sub/Zed/up").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", t.at("Sub/Zed/lost").c_str()), 0);
    ASSERT_EQ(symlink("../c", t.at("Sub/Zed/cfile").c_str()), 0);
    EXPECT_EQ(found("C:\\SUB\\ZED\\*.*"), (Names{".", "..", "CFILE"}));
    FindRecord rec;
    ASSERT_EQ(findFirst("C:\\SUB\\ZED\\CFILE", FIND_ALL, &rec), 0);
    EXPECT_EQ(rec.size, 3u);
    EXPECT_EQ(rec.attribute, ATTR_ARCHIVE);
}

TEST_F(Files, FindFirst_FailsWhenNothingMatchesOrThePathIsBad)
{
    FindRecord rec;
    for (const char* pattern : {"C:\\SUB\\*.BAK", "C:\\NOSUCH\\*.*", "Q:\\*.*", "C:\\SUB\\",
                                "C:\\TOP.DAT\\*.*", "C:\\EMPTY\\*.TXT"}) {
        EXPECT_NE(findFirst(pattern, FIND_ALL, &rec), 0) << pattern;
    }
}

TEST_F(Files, FindNext_AfterTheLastEntryKeepsFailing)
{
    FindRecord rec;
    ASSERT_EQ(findFirst("C:\\TOP.DAT", FIND_ALL, &rec), 0);
    EXPECT_NE(findNext(&rec), 0);
    EXPECT_NE(findNext(&rec), 0);
}

TEST_F(Files, FindNext_SearchesOfAllLevelsOfADeepWalkGoOnTogether)
{
    /* As many open searches as a walk down the deepest DOS path keeps. */
    std::vector<FindRecord> open(host::SEARCH_SLOTS);
    for (FindRecord& rec : open) {
        ASSERT_EQ(findFirst("C:\\SUB\\*.*", FIND_ALL, &rec), 0);
        EXPECT_STREQ(rec.name, ".");
    }
    for (FindRecord& rec : open) {
        ASSERT_EQ(findNext(&rec), 0);
        EXPECT_STREQ(rec.name, "..");
    }
}

TEST_F(Files, FindNext_AbandonedSearchesGiveWayToNewOnes)
{
    FindRecord rec;
    for (int i = 0; i < 3 * host::SEARCH_SLOTS; i++) {
        ASSERT_EQ(findFirst("C:\\SUB\\*.*", FIND_ALL, &rec), 0);
    }
    FindRecord oldest;
    ASSERT_EQ(findFirst("C:\\SUB\\*.*", FIND_ALL, &oldest), 0);
    for (int i = 0; i < host::SEARCH_SLOTS; i++) {
        ASSERT_EQ(findFirst("C:\\SUB\\*.*", FIND_ALL, &rec), 0);
    }
    EXPECT_NE(findNext(&oldest), 0) << "its room went to a newer search";
    EXPECT_EQ(found("C:\\SUB\\*.*"), (Names{".", "..", "A.TXT", "B.TXT", "C", "ZED"}));
}

/* ---------------------------------------------------------- attributes */

TEST_F(Files, Attributes_ReadOnlyIsTheOwnersWriteBit)
{
    uint8_t attr = 0;
    ASSERT_EQ(setAttributes("C:\\TOP.DAT", ATTR_READONLY | ATTR_ARCHIVE), 0);
    struct stat st;
    ASSERT_EQ(stat(t.at("top.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    ASSERT_EQ(getAttributes("c:\\top.dat", &attr), 0);
    EXPECT_EQ(attr, ATTR_READONLY | ATTR_ARCHIVE);
    ASSERT_EQ(setAttributes("C:\\TOP.DAT", ATTR_ARCHIVE), 0);
    ASSERT_EQ(stat(t.at("top.dat").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(getAttributes("C:\\TOP.DAT", &attr), 0);
    EXPECT_EQ(attr, ATTR_ARCHIVE);
}

TEST_F(Files, Attributes_OfDirectoriesDotNamesAndMissingEntries)
{
    hosttest::writeFile(t.at(".hid"), "");
    uint8_t attr = 0;
    ASSERT_EQ(getAttributes(("C:\\" + host::aliasOf(".hid", 1)).c_str(), &attr), 0);
    EXPECT_EQ(attr, ATTR_HIDDEN | ATTR_ARCHIVE);
    ASSERT_EQ(getAttributes("C:\\SUB", &attr), 0);
    EXPECT_EQ(attr, ATTR_DIRECTORY);
    ASSERT_EQ(getAttributes("C:\\", &attr), 0);
    EXPECT_EQ(attr, ATTR_DIRECTORY);
    EXPECT_NE(getAttributes("C:\\NOSUCH", &attr), 0);
    EXPECT_NE(setAttributes("C:\\NOSUCH", 0), 0);
    EXPECT_NE(setAttributes("C:\\TOP.DAT", ATTR_VOLUME), 0);
    EXPECT_NE(setAttributes("C:\\TOP.DAT", ATTR_DIRECTORY), 0);
}

TEST_F(Files, Exists_ForFilesDirectoriesAndRootsOnly)
{
    struct Case {
        const char* path;
        bool exists;
    };
    const std::vector<Case> cases = {
        {"C:\\TOP.DAT", true}, {"c:\\sub\\b.TXT", true}, {"C:\\SUB", true},
        {"D:\\", true},        {"C:\\NOSUCH", false},    {"C:\\NOSUCH\\X", false},
        {"Q:\\", false},       {"C:\\SUB\\ZED\\..\\C", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exists(c.path) == 0, c.exists) << c.path;
    }
}

/* ---------------------------------------------------------- file operations */

TEST_F(Files, RenameFile_NeverReplacesAndKeepsTheNewNameAsGiven)
{
    EXPECT_NE(renameFile("C:\\SUB\\A.TXT", "C:\\SUB\\b.txt"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("Sub/A.TXT")), "a");
    EXPECT_EQ(hosttest::readFile(t.at("Sub/b.txt")), "bb");
    ASSERT_EQ(renameFile("C:\\SUB\\A.TXT", "C:\\SUB\\New.Txt"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("Sub/New.Txt")), "a");
    EXPECT_FALSE(hosttest::hostExists(t.at("Sub/A.TXT")));
    ASSERT_EQ(renameFile("C:\\TOP.DAT", "C:\\SUB\\TOP.DAT"), 0) << "moves within its drive";
    EXPECT_NE(renameFile("C:\\SUB\\TOP.DAT", "D:\\TOP.DAT"), 0) << "not onto another drive";
    EXPECT_NE(renameFile("C:\\NOSUCH", "C:\\X"), 0);
}

TEST_F(Files, RenameFile_RefusesADirectoryHoldingACurrentDirectory)
{
    ASSERT_EQ(changeDir("C:\\SUB\\ZED"), 0);
    EXPECT_NE(renameFile("C:\\SUB", "C:\\SUB2"), 0);
    EXPECT_NE(renameFile("C:\\SUB\\ZED", "C:\\SUB\\ZED2"), 0);
    EXPECT_EQ(renameFile("C:\\EMPTY", "C:\\FULL"), 0);
    EXPECT_TRUE(hosttest::hostExists(t.at("FULL")));
}

TEST_F(Files, DeleteFile_RefusesReadOnlyFilesAndDirectories)
{
    chmod(t.at("Sub/c").c_str(), 0444);
    EXPECT_NE(deleteFile("C:\\SUB\\C"), 0);
    EXPECT_TRUE(hosttest::hostExists(t.at("Sub/c")));
    EXPECT_NE(deleteFile("C:\\SUB\\ZED"), 0);
    EXPECT_NE(deleteFile("C:\\NOSUCH"), 0);
    ASSERT_EQ(deleteFile("c:\\sub\\b.txt"), 0);
    EXPECT_FALSE(hosttest::hostExists(t.at("Sub/b.txt")));
}

TEST_F(Files, RemoveDir_OnlyEmptyDirectoriesThatAreNoDrivesCurrentOne)
{
    EXPECT_NE(removeDir("C:\\SUB"), 0) << "not empty";
    ASSERT_EQ(changeDir("C:\\EMPTY"), 0);
    ASSERT_EQ(setDrive(4), 0);
    EXPECT_NE(removeDir("C:\\EMPTY"), 0) << "current on C:, though C: is not current";
    EXPECT_NE(removeDir("C:\\"), 0);
    EXPECT_NE(removeDir("C:\\TOP.DAT"), 0);
    ASSERT_EQ(changeDir("C:\\"), 0);
    ASSERT_EQ(removeDir("C:\\EMPTY"), 0);
    EXPECT_FALSE(hosttest::hostExists(t.at("Empty")));
}

TEST_F(Files, DiskFree_ForMappedDrivesOnly)
{
    DiskSpace d;
    ASSERT_EQ(diskFree(3, &d), 0);
    EXPECT_EQ(d.bytesPerSector, 512);
    EXPECT_LE(d.sectorsPerCluster, 64);
    EXPECT_LE(d.freeClusters, d.totalClusters);
    EXPECT_EQ(diskFree(0, &d), 0) << "the current drive";
    EXPECT_EQ(diskFree(17, &d), 15); /* invalid drive */
    EXPECT_EQ(diskFree(27, &d), 15);
}

} // namespace
