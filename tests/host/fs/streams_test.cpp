/*
** host_streams_test.cpp - text streams in DOS text mode, and the devices.
*/
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/pc/printers.h"
#include "platform/host/fs/streams.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

// Runs text streams against real files in a temporary directory mapped as C:, and against device
// names that need no file. Most tests write through a stream and compare the host file's bytes, or
// write the bytes directly and read them back as lines, so the translation between "\n" and CR LF
// is checked from both sides. Others check which opens are refused, that a refused open leaves the
// disk as it was, and how many streams can be open together. Streams come from one shared table,
// so a test closes what it opens.
class Streams : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosttest::makeDir(t.at("Logs"));
        hosttest::mapDrives("C=" + t.path());
    }
    // One test points the printer directory at a temporary directory that is gone when the test
    // ends. The setting outlives the fixture, so it is put back after each test.
    void TearDown() override { host::setPrinterDeviceDir("/dev"); }

    // Reads the stream to its end and returns the lines with their "\n" kept. The size must not
    // exceed the 64 bytes of the local buffer. ASSERT cannot be used in a function that returns a
    // value, hence the EXPECT followed by a plain return.
    std::vector<std::string> linesOf(const char* name, int16_t size = 64)
    {
        std::vector<std::string> lines;
        TextStream* s = streamOpen(name, "rt");
        EXPECT_NE(s, nullptr) << name;
        if (s == nullptr) {
            return lines;
        }
        char buf[64];
        while (streamReadLine(s, buf, size)) {
            lines.push_back(buf);
        }
        EXPECT_EQ(streamClose(s), 0);
        return lines;
    }
    TempDir t;
};

TEST_F(Streams, Write_PutsCrLfOnDiskUnderTheNameAsGiven)
{
    TextStream* s = streamOpen("C:\\Logs\\OUT.TXT", "wt");
    ASSERT_NE(s, nullptr);
    streamPrint(s, "one\ntwo %d\n", 2);
    // The last piece has no "\n", and closing adds none: the file ends at "three" without CR LF.
    streamPrint(s, "%s", "three");
    EXPECT_EQ(streamClose(s), 0);
    EXPECT_EQ(hosttest::readFile(t.at("Logs/OUT.TXT")), "one\r\ntwo 2\r\nthree");
}

TEST_F(Streams, Write_ReplacesAnExistingFileFoundWithoutRegardToCase)
{
    // The old text is longer than the new, 23 bytes against 5, so any remainder would show if the
    // file were overwritten without being cut to zero first.
    hosttest::writeFile(t.at("Logs/old.log"), "old text that is long\r\n");
    TextStream* s = streamOpen("C:\\LOGS\\OLD.LOG", "wt");
    ASSERT_NE(s, nullptr);
    streamPrint(s, "new\n");
    EXPECT_EQ(streamClose(s), 0);
    EXPECT_EQ(hosttest::readFile(t.at("Logs/old.log")), "new\r\n");
    EXPECT_FALSE(hosttest::hostExists(t.at("Logs/OLD.LOG")));
}

TEST_F(Streams, Append_WritesAfterTheTextAndBeforeNoEndMark)
{
    hosttest::writeFile(t.at("a.log"), "first\r\n");
    // This file ends in Ctrl-Z, where reading stops. Were "second" written after the mark, linesOf
    // would return only "first\n"; getting both lines shows the mark no longer stands between
    // them.
    hosttest::writeFile(t.at("z.log"), "first\r\n\x1a");
    for (const char* name : {"C:\\A.LOG", "C:\\Z.LOG"}) {
        SCOPED_TRACE(name);
        TextStream* s = streamOpen(name, "at");
        ASSERT_NE(s, nullptr);
        streamPrint(s, "second\n");
        EXPECT_EQ(streamClose(s), 0);
        EXPECT_EQ(linesOf(name), (std::vector<std::string>{"first\n", "second\n"}));
    }
    // Appending to a missing file creates it, under the name as given.
    TextStream* s = streamOpen("C:\\NEW.LOG", "at");
    ASSERT_NE(s, nullptr);
    streamPrint(s, "x\n");
    EXPECT_EQ(streamClose(s), 0);
    EXPECT_EQ(hosttest::readFile(t.at("NEW.LOG")), "x\r\n");
}

TEST_F(Streams, Read_EndsLinesAtLfOrCrLfKeepsALoneCrAndStopsAtCtrlZ)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // Only a CR directly before LF is dropped, so "a\rb\r\n" reads as "a\rb\n". The literals are
    // split after \x1a because a hex escape takes in every hex digit that follows, and "c" and "a"
    // are hex digits.
    const std::vector<Case> cases = {
        {"a\r\nb\n", {"a\n", "b\n"}},
        {"a\nb", {"a\n", "b"}},
        {"a\rb\r\n", {"a\rb\n"}},
        {"a\r", {"a\r"}},
        {"\r\n\n", {"\n", "\n"}},
        {"a\nb\x1a" "c\n", {"a\n", "b"}},
        {"\x1a" "after\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        hosttest::writeFile(t.at("in.txt"), c.bytes);
        EXPECT_EQ(linesOf("C:\\IN.TXT"), c.lines);
    }
}

TEST_F(Streams, ReadLine_GivesAtMostSizeMinusOneBytesAsFgetsDoes)
{
    hosttest::writeFile(t.at("in.txt"), "abcdef\r\ngh\n");
    // A size of 4 leaves room for three characters and the terminator. "abcdef" CR LF comes out as
    // "abc", "def", and then the line end alone as "\n".
    EXPECT_EQ(linesOf("C:\\IN.TXT", 4), (std::vector<std::string>{"abc", "def", "\n", "gh\n"}));
    hosttest::writeFile(t.at("in.txt"), "abc\r\n");
    // Here the buffer is full exactly before the CR LF. The pair must still come out as a single
    // "\n" on the next read, with no stray CR.
    EXPECT_EQ(linesOf("C:\\IN.TXT", 4), (std::vector<std::string>{"abc", "\n"}));
}

TEST_F(Streams, Open_FailsForMissingFilesDirectoriesReadOnlyFilesAndBadModes)
{
    hosttest::writeFile(t.at("ro.txt"), "keep");
    chmod(t.at("ro.txt").c_str(), 0444);
    struct Case {
        const char* name;
        const char* mode;
    };
    const std::vector<Case> cases = {
        {"C:\\NOSUCH.TXT", "rt"}, {"C:\\NODIR\\X.TXT", "wt"}, {"C:\\LOGS", "rt"},
        {"C:\\LOGS", "wt"},       {"C:\\", "rt"},             {"C:\\RO.TXT", "wt"},
        {"C:\\RO.TXT", "at"},     {"C:\\RO.TXT", "r+"},       {"C:\\RO.TXT", "x"},
        {"Q:\\X.TXT", "wt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(streamOpen(c.name, c.mode), nullptr) << c.name << " " << c.mode;
    }
    // The "wt" open has to be refused before the file is truncated, or the text would be gone even
    // though the open failed.
    EXPECT_EQ(hosttest::readFile(t.at("ro.txt")), "keep");
}

TEST_F(Streams, Open_NeverCreatesAFileThroughADanglingLink)
{
    // The link points into a directory outside C:. A host open that creates files follows a
    // dangling link and makes its target, so a file appearing there would betray it.
    TempDir outside;
    ASSERT_EQ(symlink(outside.at("made.txt").c_str(), t.at("LOST.TXT").c_str()), 0);
    for (const char* mode : {"wt", "at"}) {
        EXPECT_EQ(streamOpen("C:\\LOST.TXT", mode), nullptr) << mode;
    }
    EXPECT_FALSE(hosttest::hostExists(outside.at("made.txt")));
}

TEST_F(Streams, Open_LinkToADeviceIsNoEntryAndNothingIsWrittenThroughIt)
{
    ASSERT_EQ(symlink("/dev/full", t.at("full").c_str()), 0);
    TextStream* s = streamOpen("C:\\full", "rt");
    EXPECT_EQ(s, nullptr) << "a link to a device is no file of DOS's";
    EXPECT_EQ(streamOpen("C:\\full", "wt"), nullptr) << "never written through";
    struct stat st;
    // lstat looks at the link itself, where stat would follow it to the device.
    ASSERT_EQ(lstat(t.at("full").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

TEST_F(Streams, Close_OfAStreamNotOpen_Fails)
{
    TextStream* s = streamOpen("NUL", "wt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(streamClose(s), 0);
    // The same pointer is handed in a second time, so a closed stream has to be recognised as not
    // open and answered with -1, as a null one is.
    EXPECT_EQ(streamClose(s), -1);
    EXPECT_EQ(streamClose(nullptr), -1);
}

TEST_F(Streams, Table_HoldsEightStreamsAndAClosedOneMakesRoom)
{
    std::vector<TextStream*> open;
    // NUL fills the table without leaving files on the disk. Once it is full even a device is
    // refused, and closing one stream makes room for exactly the disk file opened next.
    for (int i = 0; i < host::STREAM_COUNT; i++) {
        open.push_back(streamOpen("NUL", "wt"));
        ASSERT_NE(open.back(), nullptr);
    }
    EXPECT_EQ(streamOpen("NUL", "wt"), nullptr);
    EXPECT_EQ(streamClose(open.back()), 0);
    open.back() = streamOpen("C:\\X.TXT", "wt");
    ASSERT_NE(open.back(), nullptr);
    for (TextStream* s : open) {
        EXPECT_EQ(streamClose(s), 0);
    }
}

TEST(DeviceOf, DeviceNames_InAnyCaseDirectoryOrExtension)
{
    struct Case {
        const char* name;
        host::Device device;
    };
    // The last part of the path decides, without its extension or colon, and it must match whole:
    // C:\NUL\X.TXT, NULL and XNUL are no devices. PRN is the same device as LPT1. COM and LPT take
    // one digit from 1 to 9, so COM0 and LPT10 are ordinary names.
    const std::vector<Case> cases = {
        {"nul", host::DEVICE_NUL},          {"NUL:", host::DEVICE_NUL},
        {"C:\\X\\NUL.TXT", host::DEVICE_NUL}, {"C:nul", host::DEVICE_NUL},
        {"Con", host::DEVICE_CON},          {"con.log", host::DEVICE_CON},
        {"PRN", host::DEVICE_LPT1},         {"lpt1:", host::DEVICE_LPT1},
        {"D:\\LPT2", host::DEVICE_LPT2},    {"LPT3.OUT", host::DEVICE_LPT3},
        {"NULL", host::DEVICE_NONE},        {"LPT4", host::DEVICE_OTHER},
        {"CONFIG.SYS", host::DEVICE_NONE},  {"C:\\NUL\\X.TXT", host::DEVICE_NONE},
        {"AUX", host::DEVICE_OTHER},        {"XNUL", host::DEVICE_NONE},
        {"com1.log", host::DEVICE_OTHER},   {"C:\\W\\COM9", host::DEVICE_OTHER},
        {"clock$", host::DEVICE_OTHER},     {"LPT9.TXT", host::DEVICE_OTHER},
        {"COM0", host::DEVICE_NONE},        {"LPT10", host::DEVICE_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::deviceOf(c.name), c.device) << c.name;
    }
}

TEST_F(Streams, NulDevice_SwallowsWritesAndReadsAsEmpty)
{
    // The last name opens although C:\NOSUCH does not exist: the device is recognised before the
    // directory matters.
    for (const char* name : {"nul", "NUL:", "C:\\Logs\\NUL.TXT", "C:\\NOSUCH\\Nul"}) {
        SCOPED_TRACE(name);
        TextStream* w = streamOpen(name, "wt");
        ASSERT_NE(w, nullptr);
        streamPrint(w, "gone\n");
        EXPECT_EQ(streamClose(w), 0);
        EXPECT_EQ(linesOf(name), std::vector<std::string>{});
    }
    EXPECT_FALSE(hosttest::hostExists(t.at("Logs/NUL.TXT")));
    EXPECT_FALSE(hosttest::hostExists(t.at("nul")));
}

TEST_F(Streams, Printer_IsItsDeviceFileWhenThatCanBeWritten)
{
    TempDir dev;
    host::setPrinterDeviceDir(dev.path().c_str());
    // Only lp1 exists. printerStatus counts from 0, so port 1 is lp1, which is LPT2 to DOS; PRN
    // and LPT1 both need lp0 and fail.
    hosttest::writeFile(dev.at("lp1"), "");
    EXPECT_EQ(printerStatus(1), 0x90);
    EXPECT_EQ(printerStatus(0), 0x01);
    EXPECT_EQ(printerStatus(2), 0x01);
    EXPECT_EQ(streamOpen("PRN", "wt"), nullptr) << "no lp0";
    EXPECT_EQ(streamOpen("LPT1", "wt"), nullptr);
    TextStream* s = streamOpen("lpt2:", "wt");
    ASSERT_NE(s, nullptr);
    streamPrint(s, "page\n");
    EXPECT_EQ(streamClose(s), 0);
    EXPECT_EQ(hosttest::readFile(dev.at("lp1")), "page\r\n");
    // The device file is there, yet opening the printer for reading is refused.
    EXPECT_EQ(streamOpen("LPT2", "rt"), nullptr);
}

} // namespace
