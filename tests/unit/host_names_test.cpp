/*
** host_names_test.cpp - the DOS view of host names and attributes: 8.3
** names and aliases, resolution through them, search order, attributes kept
** in user.DOSATTRIB, the DOS rules of the file operations, pseudo file
** systems, and the kept directory listings.
*/
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host_support.h"
#include "platform/host/hostdrives.h"
#include "platform/host/names.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

using Names = std::vector<std::string>;

/* ---------------------------------------------------------- aliases */

struct NameCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> hostToDos;
};

const std::vector<NameCase> NAME_CASES = {
    {"valid names show as themselves",
     {{"readme.txt", "README.TXT"},
      {"Makefile", "MAKEFILE"},
      {"x_1-2.c", "X_1-2.C"},
      {"{a}~$!.@#%", "{A}~$!.@#%"},
      {"caf\xC3\xA9.txt", "CAF\x90.TXT"}}},
    {"long names and several dots",
     {{"LongFileName.txt", "LONGFI~1.TXT"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"notes.markdown", "NOTES~1.MAR"},
      {"name.", "NAME~1"}}},
    {"dot-files and extension-only names",
     {{".bashrc", "BASHRC~1"}, {".txt", "TXT~1"}, {"..x.y", "X~1.Y"}, {"...", "_~1"}}},
    {"characters that are command syntax or no DOS characters",
     {{"a b.txt", "AB~1.TXT"},
      {"x&y|z.txt", "X_Y_Z~1.TXT"},
      {"say \"hi\"", "SAY_HI~1"},
      {"a+b,c;d=e[f]", "A_B_C_~1"},
      {"<in>^out", "_IN__O~1"},
      {"tab\there", "TAB_HE~1"},
      {"k\xE6\x97\xA5.txt", "K_~1.TXT"},
      {"Pct%20.t*t", "PCT%20~1.T_T"}}},
    {"names differing only in case: the first in byte order keeps its name",
     {{"A.TXT", "A.TXT"}, {"a.Txt", "A~1.TXT"}, {"a.txt", "A~2.TXT"}}},
    {"one prefix numbered in byte order of the host names",
     {{"LONGNAME3.TXT", "LONGNA~1.TXT"},
      {"longnaXYZ.txt", "LONGNA~2.TXT"},
      {"longname1.txt", "LONGNA~3.TXT"},
      {"longname2.txt", "LONGNA~4.TXT"}}},
    {"an alias never takes a name a host entry has",
     {{"LONGNA~1.TXT", "LONGNA~1.TXT"}, {"longna~3.txt", "LONGNA~3.TXT"},
      {"longname1.txt", "LONGNA~2.TXT"}, {"longname2.txt", "LONGNA~4.TXT"}}},
    {"past nine the stem gives way to the number",
     {{"abcdefgh01", "ABCDEF~1"}, {"abcdefgh02", "ABCDEF~2"}, {"abcdefgh03", "ABCDEF~3"},
      {"abcdefgh04", "ABCDEF~4"}, {"abcdefgh05", "ABCDEF~5"}, {"abcdefgh06", "ABCDEF~6"},
      {"abcdefgh07", "ABCDEF~7"}, {"abcdefgh08", "ABCDEF~8"}, {"abcdefgh09", "ABCDEF~9"},
      {"abcdefgh10", "ABCDE~10"}, {"abcdefgh11", "ABCDE~11"}}},
};

TEST(DosNames, AssignDosNames_GivesValidUniqueNamesWhateverTheHostsOrder)
{
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.what);
        Names hostNames;
        for (const auto& pair : c.hostToDos) {
            hostNames.push_back(pair.first);
        }
        /* The host lists a directory in no particular order: every order
        ** of a small directory, and a few of a larger one. */
        std::sort(hostNames.begin(), hostNames.end());
        int orders = 0;
        do {
            Names dosNames;
            host::assignDosNames(hostNames, &dosNames);
            ASSERT_EQ(dosNames.size(), hostNames.size());
            std::set<std::string> distinct;
            for (size_t i = 0; i < hostNames.size(); i++) {
                auto expected = std::find_if(c.hostToDos.begin(), c.hostToDos.end(),
                                             [&](const auto& p) { return p.first == hostNames[i]; });
                EXPECT_EQ(dosNames[i], expected->second) << hostNames[i];
                EXPECT_TRUE(host::isShortName(dosNames[i])) << dosNames[i];
                distinct.insert(dosNames[i]);
            }
            EXPECT_EQ(distinct.size(), dosNames.size()) << "no two entries share a DOS name";
        } while (std::next_permutation(hostNames.begin(), hostNames.end()) && ++orders < 200);
    }
}

TEST(DosNames, IsShortName_OnlyForEightThreeNamesOfDosCharacters)
{
    struct Case {
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"A", true},          {"ABCDEFGH.TXT", true}, {"A~1.T", true},    {"\x80\xE1.\x9A", true},
        {"ABCDEFGHI", false}, {"A.TXTX", false},      {"A.", false},      {".A", false},
        {"A.B.C", false},     {"A B", false},         {"A&B", false},     {"A^B", false},
        {"A+B", false},       {"A[B]", false},        {"A\"B", false},    {"a", false},
        {"A\x01", false},     {"A\xFF", false},       {"", false},        {"A*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::isShortName(c.name), c.valid) << c.name;
    }
}

/* ---------------------------------------------------------- a tree of host names */

class HostNames : public ::testing::Test {
protected:
    void SetUp() override { hosttest::mapDrives("C=" + t.path() + "|LABEL"); }

    Names found(const char* pattern, uint16_t mask = FIND_ALL)
    {
        Names names;
        FindRecord rec;
        for (int16_t r = findFirst(pattern, mask, &rec); r == 0; r = findNext(&rec)) {
            names.push_back(rec.name);
        }
        return names;
    }
    TempDir t;
};

TEST_F(HostNames, FindFirst_ListsEveryHostNameUnderItsDosNameInDosNameOrder)
{
    for (const char* name : {"b.txt", "a.txt", "A.TXT", "a b.txt", ".bashrc", "LongFileName.txt"}) {
        hosttest::writeFile(t.at(name), "x");
    }
    hosttest::makeDir(t.at("Long Directory"));
    hosttest::writeFile(t.at("Long Directory/z.c"), "");
    hosttest::writeFile(t.at("Long Directory/.hidden"), "");
    EXPECT_EQ(found("C:\\*.*"), (Names{"LABEL", "A.TXT", "AB~1.TXT", "A~1.TXT", "B.TXT", "BASHRC~1",
                                       "LONGDI~1", "LONGFI~1.TXT"}));
    EXPECT_EQ(found("C:\\LONGDI~1\\*.*"), (Names{".", "..", "HIDDEN~1", "Z.C"}));
    EXPECT_EQ(found("C:\\A*.TXT"), (Names{"A.TXT", "AB~1.TXT", "A~1.TXT"}));
    EXPECT_EQ(found("c:\\longfi~1.*"), (Names{"LONGFI~1.TXT"}));
}

TEST_F(HostNames, ResolveDosPath_FindsEntriesThroughTheirAliasesInAnyCase)
{
    hosttest::makeDir(t.at("Long Directory"));
    hosttest::writeFile(t.at("Long Directory/file.txt"), "f");
    hosttest::writeFile(t.at("LongFileName.txt"), "l");
    hosttest::writeFile(t.at("A.TXT"), "upper");
    hosttest::writeFile(t.at("a.txt"), "lower");
    struct Case {
        const char* dos;
        std::string host;
    };
    const std::vector<Case> cases = {
        {"C:\\LONGDI~1\\FILE.TXT", t.at("Long Directory/file.txt")},
        {"c:\\longdi~1\\file.txt", t.at("Long Directory/file.txt")},
        {"C:\\LONGFI~1.TXT", t.at("LongFileName.txt")},
        {"C:\\a.txt", t.at("A.TXT")},
        {"C:\\A~1.TXT", t.at("a.txt")},
        {"C:\\LONGDI~1.", t.at("Long Directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        host::HostPath p;
        ASSERT_EQ(host::resolveDosPath(c.dos, &p), host::RESOLVE_OK);
        EXPECT_TRUE(p.exists);
        EXPECT_EQ(p.host, c.host);
    }
    ASSERT_EQ(changeDir("C:\\LONGDI~1"), 0);
    char cwd[260];
    currentDir(cwd);
    EXPECT_STREQ(cwd, "C:\\LONGDI~1");
    host::HostPath p;
    EXPECT_EQ(host::resolveDosPath("C:\\LongFileName.txt", &p), host::RESOLVE_OK);
    EXPECT_FALSE(p.exists) << "a host name that is no DOS name names nothing";
}

TEST_F(HostNames, ResolveDosPath_NewNameKeepsItsSpellingAndIsFoundAgainByIt)
{
    host::HostPath p;
    ASSERT_EQ(host::resolveDosPath("C:\\New.Txt", &p), host::RESOLVE_OK);
    EXPECT_FALSE(p.exists);
    EXPECT_EQ(p.host, t.at("New.Txt"));
    /* Code page 437 bytes become UTF-8 on the host. */
    ASSERT_EQ(host::resolveDosPath("C:\\Caf\x82.txt", &p), host::RESOLVE_OK);
    EXPECT_EQ(p.host, t.at("Caf\xC3\xA9.txt"));
    hosttest::writeFile(p.host, "new");
    EXPECT_EQ(found("C:\\CAF*.*"), (Names{"CAF\x90.TXT"}));
    EXPECT_EQ(exists("C:\\caf\x82.TXT"), 0);
}

/* ---------------------------------------------------------- DOSATTRIB */

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) {
        s += static_cast<char>(b);
    }
    return s;
}

/* A Samba record with `text` before it: text, zero, padding to 2, the
** version twice, padding to 4, then `record`. */
std::string sambaBlob(const std::string& text, int version, const std::string& record)
{
    std::string s = text + '\0';
    if (s.size() % 2 != 0) {
        s += '\0';
    }
    s += bytes({version, 0, version, 0});
    while (s.size() % 4 != 0) {
        s += '\0';
    }
    return s + record;
}

const std::string TIME8 = bytes({0x53, 0x4e, 0xc8, 0x08, 0x61, 0xd8, 0xd3, 0x01});
const std::string ZERO4 = std::string(4, '\0');
const std::string ZERO8 = std::string(8, '\0');

class DosAttrib : public HostNames {
protected:
    void SetUp() override
    {
        HostNames::SetUp();
        hosttest::writeFile(t.at("file"), "x");
        if (setxattr(t.at("file").c_str(), "user.test", "1", 1, 0) != 0) {
            GTEST_SKIP() << "no user extended attributes here (" << strerror(errno) << ")";
        }
    }
    void setValue(const std::string& path, const std::string& value)
    {
        ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0);
    }
    std::string value(const std::string& path)
    {
        char buf[256];
        ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", buf, sizeof buf);
        return n < 0 ? "<none>" : std::string(buf, static_cast<size_t>(n));
    }
    uint8_t attributes(const char* dos)
    {
        uint8_t attr = 0xFF;
        EXPECT_EQ(getAttributes(dos, &attr), 0) << dos;
        return attr;
    }
};

TEST_F(DosAttrib, GetAttributes_ReadsTheTextAndSambaForms)
{
    const uint8_t R = ATTR_READONLY, H = ATTR_HIDDEN, S = ATTR_SYSTEM, A = ATTR_ARCHIVE;
    struct Case {
        const char* what;
        std::string value;
        uint8_t attr;
    };
    const std::vector<Case> cases = {
        {"text", "0x22", H | A},
        {"text with its zero", std::string("0x21", 5), R | A},
        {"text, upper-case digits", "0X7", R | H | S},
        {"text, no archive", "0x0", 0},
        {"version 5 as Samba writes it",
         sambaBlob("", 5, bytes({0x11, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8), R | H},
        {"version 4", sambaBlob("", 4, bytes({0x41, 0, 0, 0, 0x06, 0, 0, 0}) + TIME8 + TIME8), H | S},
        {"version 3 after its text (the record counts)",
         sambaBlob("0x20", 3,
                   bytes({0x01, 0, 0, 0, 0x24, 0, 0, 0}) + ZERO4 + ZERO8 + ZERO8 + TIME8 + TIME8),
         S | A},
        /* What holds no attribute leaves the host's: archive, writable. */
        {"empty", "", A},
        {"no digits", "0x", A},
        {"no hex", "0xZ1", A},
        {"no 0x", "21", A},
        {"version 5 cut short", sambaBlob("", 5, bytes({0x11, 0, 0, 0, 0x03, 0})), A},
        {"unknown version", sambaBlob("", 9, bytes({0x11, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8), A},
        {"version and switch differ",
         bytes({0, 0, 5, 0, 4, 0, 0, 0, 0x11, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8, A},
        {"attribute not marked valid",
         sambaBlob("", 5, bytes({0x10, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8), A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setValue(t.at("file"), c.value);
        EXPECT_EQ(attributes("C:\\FILE"), c.attr);
        FindRecord rec;
        ASSERT_EQ(findFirst("C:\\FILE", FIND_ALL, &rec), 0);
        EXPECT_EQ(rec.attribute, c.attr);
    }
}

TEST_F(DosAttrib, GetAttributes_OfADirectoryKeepsItsDirectoryBit)
{
    hosttest::makeDir(t.at("dir"));
    setValue(t.at("dir"), "0x12");
    EXPECT_EQ(attributes("C:\\DIR"), ATTR_DIRECTORY | ATTR_HIDDEN);
    EXPECT_EQ(found("C:\\*.*", ATTR_DIRECTORY), (Names{"FILE"})) << "hidden needs its bit";
    EXPECT_EQ(found("C:\\*.*", ATTR_DIRECTORY | ATTR_HIDDEN), (Names{"DIR", "FILE"}));
}

TEST_F(DosAttrib, SetAttributes_WritesTheTextFormAndTheOwnersWriteBit)
{
    ASSERT_EQ(setAttributes("C:\\FILE", ATTR_READONLY | ATTR_HIDDEN | ATTR_ARCHIVE), 0);
    EXPECT_EQ(value(t.at("file")), "0x23");
    struct stat st;
    ASSERT_EQ(stat(t.at("file").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(attributes("C:\\FILE"), ATTR_READONLY | ATTR_HIDDEN | ATTR_ARCHIVE);
    EXPECT_NE(deleteFile("C:\\FILE"), 0) << "read-only";

    ASSERT_EQ(setAttributes("C:\\FILE", ATTR_SYSTEM), 0);
    EXPECT_EQ(value(t.at("file")), "0x4");
    ASSERT_EQ(stat(t.at("file").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(attributes("C:\\FILE"), ATTR_SYSTEM);

    hosttest::makeDir(t.at("dir"));
    ASSERT_EQ(setAttributes("C:\\DIR", ATTR_HIDDEN), 0);
    EXPECT_EQ(value(t.at("dir")), "0x12");
}

TEST_F(DosAttrib, DeleteFile_RefusesAFileReadOnlyByItsAttributeThoughTheHostMayWrite)
{
    setValue(t.at("file"), "0x21");
    EXPECT_NE(deleteFile("C:\\FILE"), 0);
    EXPECT_TRUE(hosttest::hostExists(t.at("file")));
    setValue(t.at("file"), "0x20");
    EXPECT_EQ(deleteFile("C:\\FILE"), 0);
    EXPECT_FALSE(hosttest::hostExists(t.at("file")));
}

/* ---------------------------------------------------------- DOS rules */

TEST_F(HostNames, DeleteFileAndRenameFile_NeitherRemoveNorReplaceAReadOnlyFile)
{
    hosttest::writeFile(t.at("ro.txt"), "keep");
    hosttest::writeFile(t.at("other.txt"), "other");
    ASSERT_EQ(chmod(t.at("ro.txt").c_str(), 0444), 0);
    uint8_t attr = 0;
    ASSERT_EQ(getAttributes("C:\\RO.TXT", &attr), 0);
    EXPECT_EQ(attr, ATTR_READONLY | ATTR_ARCHIVE);
    EXPECT_NE(deleteFile("C:\\RO.TXT"), 0);
    EXPECT_NE(renameFile("C:\\OTHER.TXT", "C:\\RO.TXT"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("ro.txt")), "keep");
    EXPECT_EQ(hosttest::readFile(t.at("other.txt")), "other");
}

TEST_F(HostNames, RemoveDir_FailsWhileAHiddenFileIsInside)
{
    hosttest::makeDir(t.at("d"));
    hosttest::writeFile(t.at("d/.keep"), "");
    EXPECT_NE(removeDir("C:\\D"), 0);
    EXPECT_TRUE(hosttest::hostExists(t.at("d/.keep")));
    ASSERT_EQ(deleteFile("C:\\D\\KEEP~1"), 0);
    EXPECT_EQ(removeDir("C:\\D"), 0);
    EXPECT_FALSE(hosttest::hostExists(t.at("d")));
    EXPECT_EQ(found("C:\\*.*", ATTR_DIRECTORY), Names{}) << "seen at once";
}

TEST_F(HostNames, RenameFile_ToAnAliasOfAnotherEntryNeverReplacesIt)
{
    hosttest::writeFile(t.at("LongFileName.txt"), "long");
    hosttest::writeFile(t.at("short.txt"), "short");
    EXPECT_NE(renameFile("C:\\SHORT.TXT", "C:\\LONGFI~1.TXT"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("LongFileName.txt")), "long");
    ASSERT_EQ(renameFile("C:\\LONGFI~1.TXT", "C:\\LONG.TXT"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("LONG.TXT")), "long");
    EXPECT_EQ(found("C:\\*.TXT"), (Names{"LONG.TXT", "SHORT.TXT"}));
}

/* ---------------------------------------------------------- pseudo file systems */

TEST(PseudoFileSystems, MapDirectory_LeavesOutProcAndSysOfTheHostRoot)
{
    struct statfs fs;
    if (statfs("/proc", &fs) != 0 || fs.f_type != 0x9fa0 /* PROC_SUPER_MAGIC */) {
        GTEST_SKIP() << "no proc file system on /proc";
    }
    hosttest::mapDrives("Z=/");
    std::vector<host::DirEntry> entries;
    ASSERT_TRUE(host::mapDirectory("/", entries));
    Names names;
    for (const host::DirEntry& e : entries) {
        names.push_back(e.dosName);
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "PROC"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "SYS"), 0);
    EXPECT_NE(std::count(names.begin(), names.end(), "TMP") + std::count(names.begin(), names.end(), "ETC"), 0)
        << "real directories stay";
    EXPECT_NE(exists("Z:\\PROC\\SELF"), 0);
    EXPECT_NE(changeDir("Z:\\PROC"), 0);
}

/* ---------------------------------------------------------- kept listings */

/* Lets a directory's listing be kept at once, for a test that sets the
** directory's times itself. */
class KeptAtOnce {
public:
    KeptAtOnce() { host::setSettleSeconds(0); }
    ~KeptAtOnce() { host::setSettleSeconds(2); }
    KeptAtOnce(const KeptAtOnce&) = delete;
    KeptAtOnce& operator=(const KeptAtOnce&) = delete;
};

/* Sets a directory's modification time far back (its change time is now). */
void ageDirectory(const std::string& dir, time_t when = 800000000)
{
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

Names dosNames(const std::string& dir)
{
    Names names;
    std::vector<host::DirEntry> entries;
    if (host::mapDirectory(dir, entries)) {
        for (const host::DirEntry& e : entries) {
            names.push_back(e.dosName);
        }
    }
    return names;
}

TEST_F(HostNames, DirectoryEntries_SeesFilesCreatedRenamedAndDeletedBetweenReads)
{
    hosttest::writeFile(t.at("one.txt"), "");
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT"}));
    hosttest::writeFile(t.at("two.txt"), "");
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT", "TWO.TXT"}));
    ASSERT_EQ(rename(t.at("two.txt").c_str(), t.at("three.txt").c_str()), 0);
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT", "THREE.TXT"}));
    ASSERT_EQ(unlink(t.at("one.txt").c_str()), 0);
    EXPECT_EQ(dosNames(t.path()), (Names{"THREE.TXT"}));
}

TEST_F(HostNames, DirectoryEntries_UnchangedDirectoryIsNotReadAgainAChangedOneIs)
{
    KeptAtOnce keep;
    hosttest::writeFile(t.at("one.txt"), "");
    ageDirectory(t.path());
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT"}));
    uint64_t reads = host::directoryReads();
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT"}));
    EXPECT_EQ(found("C:\\*.TXT"), (Names{"ONE.TXT"}));
    EXPECT_EQ(host::directoryReads(), reads) << "kept";

    hosttest::writeFile(t.at("two.txt"), "");
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT", "TWO.TXT"}));
    EXPECT_EQ(host::directoryReads(), reads + 1);

    ageDirectory(t.path(), 900000000);
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT", "TWO.TXT"}));
    ASSERT_EQ(deleteFile("C:\\ONE.TXT"), 0);
    EXPECT_EQ(dosNames(t.path()), (Names{"TWO.TXT"}));
}

TEST_F(HostNames, DirectoryEntries_RecentlyChangedDirectoryIsReadEveryTime)
{
    hosttest::writeFile(t.at("one.txt"), "");
    /* Changed "now" for as long as the test runs: a time ahead of the clock. */
    ageDirectory(t.path(), time(nullptr) + 3600);
    uint64_t reads = host::directoryReads();
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT"}));
    EXPECT_EQ(dosNames(t.path()), (Names{"ONE.TXT"}));
    EXPECT_EQ(host::directoryReads(), reads + 2);
}

TEST_F(HostNames, DirectoryEntries_NoticesALinkWhoseTargetBecameADirectory)
{
    KeptAtOnce keep;
    hosttest::makeDir(t.at("sub"));
    hosttest::makeDir(t.at("elsewhere"));
    hosttest::writeFile(t.at("elsewhere/target"), "");
    ASSERT_EQ(symlink("../elsewhere/target", t.at("sub/link").c_str()), 0);
    ageDirectory(t.at("sub"));
    EXPECT_EQ(dosNames(t.at("sub")), (Names{"LINK"}));
    ASSERT_EQ(unlink(t.at("elsewhere/target").c_str()), 0);
    hosttest::makeDir(t.at("elsewhere/target"));
    EXPECT_EQ(dosNames(t.at("sub")), Names{}) << "a link to a directory is never shown";
}

TEST_F(HostNames, DirectoryEntries_KeepsOnlyTheMostRecentlyUsedDirectories)
{
    KeptAtOnce keep;
    const size_t count = host::LISTING_CACHE_DIRS + 1;
    for (size_t i = 0; i < count; i++) {
        std::string dir = t.at("d" + std::to_string(i));
        hosttest::makeDir(dir);
        ageDirectory(dir);
    }
    for (size_t i = 0; i < count; i++) {
        host::directoryEntries(t.at("d" + std::to_string(i)));
    }
    uint64_t reads = host::directoryReads();
    host::directoryEntries(t.at("d" + std::to_string(count - 1)));
    EXPECT_EQ(host::directoryReads(), reads) << "the newest is kept";
    host::directoryEntries(t.at("d0"));
    EXPECT_EQ(host::directoryReads(), reads + 1) << "the oldest made room";
}

} // namespace
