/*
** host_drives_test.cpp - the drive map, DOS path resolution and current
** directories of the Linux layer.
*/
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/fs/attributes.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

std::string currentDirText()
{
    char buf[260];
    currentDir(buf);
    return buf;
}

/* ---------------------------------------------------------- TRAX_DRIVES */

TEST(ConfigureDrives, WellFormedLists_MapEachLetterToItsCanonicalDirectory)
{
    TempDir a;
    TempDir b;
    hosttest::makeDir(a.at("sub"));
    struct Case {
        std::string driveList;
        int drive;
        std::string root;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"C=" + a.path(), 2, a.path(), ""},
        {"d=" + b.path() + "|archive", 3, b.path(), "ARCHIVE"},
        {"C=" + a.path() + ";D=" + b.path() + "|ARCHIVE;", 3, b.path(), "ARCHIVE"},
        {"E=" + a.path() + "/sub/../sub/", 4, a.at("sub"), ""},
        {"X=" + a.path() + "|ELEVENCHARS", 23, a.path(), "ELEVENCHARS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driveList);
        char err[256] = "untouched";
        ASSERT_EQ(host::configureDrives(c.driveList.c_str(), err, sizeof err), 0) << err;
        EXPECT_TRUE(host::driveMapped(c.drive));
        EXPECT_EQ(host::driveRoot(c.drive), c.root);
        EXPECT_EQ(host::driveLabel(c.drive), c.label);
        EXPECT_FALSE(host::driveMapped(1)) << "B: was never given";
    }
}

TEST(ConfigureDrives, RelativeDirectory_IsMadeAbsolute)
{
    TempDir a;
    hosttest::makeDir(a.at("data"));
    hosttest::HostCwd cwd(a.path());
    hosttest::mapDrives("D=data");
    EXPECT_EQ(host::driveRoot(3), a.at("data"));
}

TEST(ConfigureDrives, MalformedLists_GiveOneLineNamingTheFault)
{
    TempDir a;
    hosttest::writeFile(a.at("file"), "x");
    const std::string dir = a.path();
    struct Case {
        std::string driveList;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"C=" + dir + ";D",
         "TRAX_DRIVES: entry 2 \"D\" lacks '=': expected X=DIR or X=DIR|LABEL"},
        {"CD=" + dir, "entry 1 \"CD=" + dir + "\": \"CD\" is not a drive letter A-Z"},
        {"1=" + dir, "\"1\" is not a drive letter A-Z"},
        {"=" + dir, "\"\" is not a drive letter A-Z"},
        {"C=" + dir + ";c=" + dir, "entry 2 \"c=" + dir + "\": drive C: is given twice"},
        {"C=", "entry 1 \"C=\": no directory after '='"},
        {"C=|LABEL", "no directory after '='"},
        {"C=" + dir + "/nosuch", dir + "/nosuch is not an existing directory"},
        {"C=" + dir + "/file", dir + "/file is not an existing directory"},
        {"C=" + dir + "|", "the label after '|' is empty"},
        {"C=" + dir + "|TWELVECHARSX", "the label \"TWELVECHARSX\" is longer than 11 characters"},
        {"C=" + dir + ";;D=" + dir, "entry 2 is empty"},
        {";", "entry 1 is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driveList);
        char err[512] = "";
        EXPECT_EQ(host::configureDrives(c.driveList.c_str(), err, sizeof err), -1);
        std::string text = err;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(text.rfind("TRAX_DRIVES: entry ", 0), 0u) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << "one line";
        EXPECT_FALSE(host::driveMapped(2)) << "nothing stays mapped";
    }
}

TEST(ConfigureDrives, NoValue_MapsHomeToCAndHostRootToZ)
{
    TempDir home;
    hosttest::ScopedEnv env("HOME", home.path().c_str());
    for (const char* driveList : {static_cast<const char*>(nullptr), ""}) {
        ASSERT_EQ(host::configureDrives(driveList, nullptr, 0), 0);
        EXPECT_EQ(host::driveRoot(2), home.path());
        EXPECT_EQ(host::driveRoot(25), "/");
        EXPECT_FALSE(host::driveMapped(3));
    }
}

/* ---------------------------------------------------------- start drive */

TEST(ConfigureDrives, StartDrive_IsTheMostSpecificDriveHoldingTheHostDirectory)
{
    TempDir t;
    hosttest::makeDir(t.at("Work"));
    hosttest::makeDir(t.at("Work/Src"));
    hosttest::HostCwd cwd(t.at("Work/Src"));
    hosttest::mapDrives("C=" + t.path() + ";E=/;D=" + t.at("Work"));
    EXPECT_EQ(currentDrive(), 4);
    EXPECT_EQ(currentDirText(), "D:\\SRC");
    ASSERT_EQ(setDrive(3), 0);
    EXPECT_EQ(currentDirText(), "C:\\") << "other drives start at their root";
    ASSERT_EQ(setDrive(5), 0);
    EXPECT_EQ(currentDirText(), "E:\\");
}

TEST(ConfigureDrives, StartDrive_IsTheFirstMappedLetterAtItsRootWhenNoneHoldsTheHostDirectory)
{
    TempDir a;
    TempDir b;
    hosttest::HostCwd cwd("/");
    hosttest::mapDrives("F=" + a.path() + ";D=" + b.path());
    EXPECT_EQ(currentDrive(), 4);
    EXPECT_EQ(currentDirText(), "D:\\");
}

TEST(ConfigureDrives, MappingAgain_EndsTheSearchesAndHeldFilesOfTheRunBefore)
{
    TempDir a;
    hosttest::writeFile(a.at("ONE.TXT"), "1");
    hosttest::writeFile(a.at("TWO.TXT"), "2");
    hosttest::mapDrives("C=" + a.path());
    FindRecord rec;
    ASSERT_EQ(findFirst("C:\\*.TXT", 0, &rec), 0);
    ASSERT_EQ(holdRunFile("C:\\ONE.TXT", nullptr), 0);
    ASSERT_EQ(runFileNamed("C:\\ONE.TXT"), 1);
    hosttest::mapDrives("C=" + a.path());
    EXPECT_EQ(findNext(&rec), DOS_NO_MORE_FILES) << "a search of the run before finds nothing more";
    EXPECT_EQ(runFileNamed("C:\\ONE.TXT"), 0) << "the files the run before held were its own";
}

/* ---------------------------------------------------------- resolution */

class Resolve : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosttest::makeDir(t.at("Text"));
        hosttest::writeFile(t.at("Text/Old.txt"), "old");
        hosttest::writeFile(t.at("readme.TXT"), "readme");
        ASSERT_EQ(symlink("Text", t.at("linkdir").c_str()), 0);
        ASSERT_EQ(symlink("readme.TXT", t.at("linkfile").c_str()), 0);
        ASSERT_EQ(symlink("/", t.at("outside").c_str()), 0);
        hosttest::mapDrives("C=" + t.path() + ";D=" + other.path());
        ASSERT_EQ(changeDir("C:\\TEXT"), 0);
    }
    TempDir t;
    TempDir other;
};

TEST_F(Resolve, DosPaths_FindTheirHostEntriesWithoutRegardToCase)
{
    struct Case {
        const char* dos;
        std::string host;
        bool exists;
        host::EntryKind kind;
    };
    using K = host::EntryKind;
    const std::vector<Case> cases = {
        {"C:\\text\\old.txt", t.at("Text/Old.txt"), true, K::File},
        {"OLD.TXT", t.at("Text/Old.txt"), true, K::File},
        {"C:old.txt", t.at("Text/Old.txt"), true, K::File},
        {"..\\README.TXT", t.at("readme.TXT"), true, K::File},
        {"/Text/./Old.TXT", t.at("Text/Old.txt"), true, K::File},
        {"\\..\\..\\README.TXT", t.at("readme.TXT"), true, K::File},
        {"..\\..\\..\\TEXT", t.at("Text"), true, K::Directory},
        {"C:\\", t.path(), true, K::Directory},
        {"\\TEXT\\..", t.path(), true, K::Directory},
        {"D:", other.path(), true, K::Directory},
        {"\\LINKFILE", t.at("linkfile"), true, K::File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        host::HostPath p;
        ASSERT_EQ(host::resolveDosPath(c.dos, &p), host::RESOLVE_OK);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.exists, c.exists);
        EXPECT_EQ(p.kind, c.kind);
    }
}

TEST_F(Resolve, NewLastComponent_KeepsTheNameAsGiven)
{
    host::HostPath p;
    ASSERT_EQ(host::resolveDosPath("C:\\Text\\New.Out", &p), host::RESOLVE_OK);
    EXPECT_FALSE(p.exists);
    EXPECT_EQ(p.host, t.at("Text/New.Out"));
    EXPECT_EQ(p.dosParts, (std::vector<std::string>{"TEXT", "NEW.OUT"}));
}

TEST_F(Resolve, LinksToDirectories_AreNeverEntered)
{
    host::HostPath p;
    EXPECT_EQ(host::resolveDosPath("C:\\LINKDIR\\OLD.TXT", &p), host::RESOLVE_NO_PATH);
    EXPECT_EQ(host::resolveDosPath("C:\\OUTSIDE\\ETC", &p), host::RESOLVE_NO_PATH);
    ASSERT_EQ(host::resolveDosPath("C:\\linkdir", &p), host::RESOLVE_OK);
    EXPECT_FALSE(p.exists) << "a link to a directory is no entry at all";
    EXPECT_NE(changeDir("C:\\LINKDIR"), 0);
    EXPECT_NE(exists("C:\\LINKDIR"), 0);
}

TEST_F(Resolve, BadPaths_SayWhatIsWrong)
{
    struct Case {
        const char* dos;
        host::ResolveResult result;
    };
    const std::vector<Case> cases = {
        {"Q:\\X", host::RESOLVE_NO_DRIVE},
        {"1:\\X", host::RESOLVE_NO_DRIVE},
        {"\\NOSUCH\\X.TXT", host::RESOLVE_NO_PATH},
        {"\\README.TXT\\X", host::RESOLVE_NO_PATH},
        {"\\TEXT\\A*.TXT", host::RESOLVE_BAD_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        host::HostPath p;
        EXPECT_EQ(host::resolveDosPath(c.dos, &p), c.result);
    }
}

TEST_F(Resolve, DosNames_OfTheEntriesAreTheirHostNamesInUpperCase)
{
    host::HostPath p;
    ASSERT_EQ(host::resolveDosPath("\\ReadMe.txt", &p), host::RESOLVE_OK);
    ASSERT_TRUE(p.exists);
    EXPECT_EQ(p.name, "readme.TXT");
    EXPECT_EQ(p.dosParts.back(), "README.TXT");
    ASSERT_EQ(host::resolveDosPath("\\LINKDIR", &p), host::RESOLVE_OK);
    EXPECT_FALSE(p.exists) << "not seen by DOS";
}

/* ---------------------------------------------------------- current directories */

TEST_F(Resolve, ChangeDir_NamingADriveChangesThatDrivesDirectoryOnly)
{
    hosttest::makeDir(other.at("Sub"));
    ASSERT_EQ(changeDir("D:\\SUB"), 0);
    EXPECT_EQ(currentDrive(), 3);
    EXPECT_EQ(currentDirText(), "C:\\TEXT");
    ASSERT_EQ(setDrive(4), 0);
    EXPECT_EQ(currentDirText(), "D:\\SUB");
    ASSERT_EQ(changeDir(".."), 0);
    EXPECT_EQ(currentDirText(), "D:\\");
    ASSERT_EQ(changeDir(".."), 0);
    EXPECT_EQ(currentDirText(), "D:\\") << "'..' at the root stays there";
    ASSERT_EQ(setDrive(3), 0);
    EXPECT_EQ(currentDirText(), "C:\\TEXT") << "C: kept its own directory";
}

TEST_F(Resolve, ChangeDir_FailsForAnythingButADirectory)
{
    for (const char* path : {"C:\\README.TXT", "C:\\NOSUCH", "C:\\NOSUCH\\DEEPER", "Q:\\",
                             "C:\\LINKFILE"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(changeDir(path), 0);
        EXPECT_EQ(currentDirText(), "C:\\TEXT");
    }
}

TEST(ChangeDir, PathsLongerThanTheDosLimit_AreRefusedNeverCut)
{
    TempDir t;
    /* "C:\" and 28 names of 8 characters with their backslashes: 254. */
    std::string host = t.path();
    std::string dos = "C:";
    for (int i = 0; i < 28; i++) {
        host += "/ABCDEFGH";
        dos += "\\ABCDEFGH";
        hosttest::makeDir(host);
    }
    ASSERT_EQ(dos.size(), 254u);
    hosttest::makeDir(host + "/WXYZ");  /* 259 characters: fits 260 bytes */
    hosttest::makeDir(host + "/VWXYZ"); /* 260 characters: does not */
    hosttest::mapDrives("C=" + t.path());
    ASSERT_EQ(changeDir((dos + "\\WXYZ").c_str()), 0);
    EXPECT_EQ(currentDirText(), dos + "\\WXYZ");
    EXPECT_NE(changeDir("..\\VWXYZ"), 0);
    EXPECT_EQ(currentDirText(), dos + "\\WXYZ");
}

TEST(SetDrive, UnmappedLetter_FailsAndKeepsTheCurrentDrive)
{
    TempDir t;
    hosttest::HostCwd cwd("/");
    hosttest::mapDrives("C=" + t.path() + ";E=" + t.path());
    for (int16_t drive : {0, 2, 4, 26, 27, -1}) {
        EXPECT_EQ(setDrive(drive), DOS_INVALID_DRIVE) << drive;
        EXPECT_EQ(currentDrive(), 3);
    }
    EXPECT_EQ(setDrive(5), 0);
    EXPECT_EQ(currentDrive(), 5);
}

/* ---------------------------------------------------------- program path */

std::string hostExecutable()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(ProgramPath, DriveHoldingTheProgram_GivesAnEightThreePathLeadingBackToIt)
{
    std::string exe = hostExecutable();
    hosttest::mapDrives("C=/");
    std::string path = programPath();
    ASSERT_EQ(path.rfind("C:\\", 0), 0u) << path;
    host::HostPath p;
    ASSERT_EQ(host::resolveDosPath(path.c_str(), &p), host::RESOLVE_OK);
    EXPECT_TRUE(p.exists);
    EXPECT_EQ(p.host, exe);
    size_t start = 3;
    while (start < path.size()) {
        size_t end = std::min(path.find('\\', start), path.size());
        EXPECT_TRUE(host::isShortName(path.substr(start, end - start))) << path;
        start = end + 1;
    }
}

TEST(ProgramPath, NoDriveHoldingTheProgram_UsesTheHighestFreeLetterThatCannotBeCurrent)
{
    TempDir t;
    for (const std::string& driveList : {"C=" + t.path(), "C=" + t.path() + ";Z=" + t.path()}) {
        SCOPED_TRACE(driveList);
        hosttest::mapDrives(driveList);
        char letter = host::driveMapped(25) ? 'Y' : 'Z';
        std::string path = programPath();
        ASSERT_GE(path.size(), 4u);
        EXPECT_EQ(path[0], letter);
        EXPECT_EQ(path.substr(1, 2), ":\\");
        EXPECT_EQ(setDrive(static_cast<int16_t>(letter - 'A' + 1)), DOS_INVALID_DRIVE);
        EXPECT_NE(changeDir((std::string(1, letter) + ":\\").c_str()), 0);
        /* ... yet files beside the program open through it. */
        EXPECT_EQ(exists(path.c_str()), 0);
        TextStream* s = streamOpen(path.c_str(), "rt");
        ASSERT_NE(s, nullptr);
        char line[16];
        EXPECT_EQ(streamReadLine(s, line, sizeof line), 1);
        EXPECT_EQ(streamClose(s), 0);
    }
}

} // namespace
