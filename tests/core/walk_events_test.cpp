// The walk's events over a scripted machine, with a table of recorders
// bound in place of the run's actions: what the walk hands out and in which
// order, and the early exit's clean-ups.
#include <gtest/gtest.h>

#include <string>

#include "actions/disk.h"
#include "base/home.h"
#include "base/settings.h"
#include "fake_platform.h"
#include "testmsg.h"
#include "walk/pathspec.h"
#include "walk/walk.h"

namespace {

std::string events;

void driveBegun(char drive) { events += std::string("begin ") + drive + "\n"; }

void dirEntered(const char* path, int32_t count, int32_t index, int16_t level)
{
    events += "enter " + std::string(path) + " " + std::to_string(index) + "/" +
              std::to_string(count) + " level " + std::to_string(level) + "\n";
}

int16_t dirLeft(const char* name)
{
    events += "left " + std::string(name) + "\n";
    return 0;
}

void fileMatched(const FileRecord* file)
{
    events += "file " + std::string(walk.curDir) + " " + file->fileName + " " +
              std::to_string(file->fileSize) + (file->found != nullptr ? " found" : "") + "\n";
}

void notWalked(const char* path, int16_t error)
{
    events += "not walked " + std::string(path) + " " + std::to_string(error) + "\n";
}

void driveEnded(char drive) { events += std::string("end ") + drive + "\n"; }

const WalkEvents RECORDERS = {driveBegun, dirEntered, dirLeft, fileMatched, notWalked, driveEnded};

// D:\S with A (holding A1) and B; C: holds no S.
void setUp()
{
    fake::reset();
    fake::setDrives("CD");
    testmsg::install();
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    ASSERT_EQ(fake::runCore([] { loadMessages(); }), -1);
    fake::setFile("D:\\S\\F0.TXT", "0");
    fake::setFile("D:\\S\\A\\F1.TXT", "11");
    fake::setFile("D:\\S\\A\\A1\\F2.TXT", "222");
    fake::setFile("D:\\S\\B\\F3.TXT", "3333");
    events.clear();
}

// Walks `spec` on the drives it marks, plus C:, with the recorders bound.
void walkWithRecorders(const char* spec)
{
    static char text[64];
    std::snprintf(text, sizeof text, "%s", spec);
    ASSERT_EQ(fake::runCore([] {
                  parsePathSpec(text);
                  pathSpec.driveMask[2] = '1';
                  walkEvents = &RECORDERS;
                  walkDrives();
              }),
              -1);
}

TEST(WalkEvents, WalkDrives_HandsOutEachDriveDirectoryAndFileInWalkOrder)
{
    setUp();
    walkWithRecorders("D:\\S\\*.TXT");
    EXPECT_EQ(events,
              "end C\n"
              "begin D\n"
              "file D:\\S F0.TXT 1 found\n"
              "enter D:\\S\\A 0/2 level 1\n"
              "file D:\\S\\A F1.TXT 2 found\n"
              "enter D:\\S\\A\\A1 0/1 level 2\n"
              "file D:\\S\\A\\A1 F2.TXT 3 found\n"
              "enter D:\\S\\B 1/2 level 1\n"
              "file D:\\S\\B F3.TXT 4 found\n"
              "end D\n");
    EXPECT_NE(fake::output().find("M06 (C:\\S)"), std::string::npos)
        << "a drive without the start directory is named, and ends without a walk";
}

TEST(WalkEvents, WalkDrives_DeleteAllWalkHandsOnEachLeftDirectoryAfterItsFiles)
{
    setUp();
    walk.removesEmptied = 1;
    walkWithRecorders("D:\\S\\A\\*.*");
    EXPECT_EQ(events,
              "end C\n"
              "begin D\n"
              "file D:\\S\\A F1.TXT 2 found\n"
              "enter D:\\S\\A\\A1 0/1 level 1\n"
              "file D:\\S\\A\\A1 F2.TXT 3 found\n"
              "left A1\n"
              "end D\n");
}

TEST(WalkEvents, WalkDrives_DirectoryThatCannotBeEnteredIsHandedOnAsNotWalked)
{
    setUp();
    fake::failChangeDirInto("D:\\S\\A");
    walkWithRecorders("D:\\S\\*.TXT");
    EXPECT_EQ(events.find("enter D:\\S\\A "), std::string::npos) << events;
    EXPECT_NE(events.find("enter D:\\S\\B 1/2 level 1\n"), std::string::npos) << events;
}

TEST(DiskReport, ReportDisk_TakesTheLabelFromTheSeamWithoutItsDot)
{
    setUp();
    fake::setLabel('D', "ARC.HIV");
    fake::setDiskSpace('D', 100, 50, 512, 8);
    ASSERT_EQ(fake::runCore([] {
                  setDrive(4);
                  reportDisk(4);
              }),
              -1);
    EXPECT_NE(fake::output().find("(Label: ARCHIV     )"), std::string::npos) << fake::output();
}

std::string cleaned;
void firstCleanup() { cleaned += "first "; }
void secondCleanup() { cleaned += "second "; }

TEST(ErrorExit, ErrorExit_RunsEachRegisteredCleanupOnceInTheOrderRegistered)
{
    fake::reset();
    cleaned.clear();
    atErrorExit(firstCleanup);
    atErrorExit(secondCleanup);
    atErrorExit(firstCleanup);
    EXPECT_EQ(fake::runCore([] { errorExit(7); }), 7);
    EXPECT_EQ(cleaned, "first second ");
}

}  // namespace
