// trax-faults, the test build of trax whose host layer fails the calls
// TRAX_FAULTS names (src/platform/host/faults.h): exit codes, backups that
// survive, start directories that are restored, removals that fail,
// entries that vanish, and a tree that is never touched beyond the files a
// run means.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using e2e::lines;
using namespace e2e::texts;

// ----------------------------------------------------------- snapshots

// What a run could change of one entry: its kind, mode, and for a file its
// size, modification time and bytes.  A directory's own times follow its
// entries, which are compared one by one.
struct Node {
    char kind = '?';  // f file, d directory, l link
    unsigned mode = 0;
    long long size = 0;
    long long mtimeNs = 0;
    std::string content;
    bool operator==(const Node&) const = default;
};

using Snapshot = std::map<std::string, Node>;

Snapshot snapshot(const std::string& root)
{
    Snapshot shot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string path = it->path().string();
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        Node n;
        n.mode = st.st_mode & 07777;
        if (S_ISDIR(st.st_mode)) {
            n.kind = 'd';
        } else if (S_ISLNK(st.st_mode)) {
            n.kind = 'l';
            n.content = fs::read_symlink(it->path()).string();
        } else {
            n.kind = 'f';
            n.size = st.st_size;
            n.mtimeNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
            n.content.resize(size_t(st.st_size));
            FILE* f = fopen(path.c_str(), "rb");
            if (f != nullptr) {
                n.content.resize(fread(n.content.data(), 1, n.content.size(), f));
                fclose(f);
            }
        }
        shot[path.substr(root.size() + 1)] = n;
    }
    return shot;
}

// Change lists in the order of their paths.
std::vector<std::string> byPath(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        return a.substr(1) < b.substr(1);
    });
    return list;
}

// "+path" for what came, "-path" for what went, "~path" for what changed,
// in the order of their paths.
std::vector<std::string> changes(const Snapshot& before, const Snapshot& after)
{
    std::vector<std::string> out;
    for (auto& [path, node] : before) {
        auto it = after.find(path);
        if (it == after.end()) {
            out.push_back("-" + path);
        } else if (!(it->second == node)) {
            out.push_back("~" + path);
        }
    }
    for (auto& [path, node] : after) {
        if (before.count(path) == 0) out.push_back("+" + path);
    }
    return byPath(out);
}

// ----------------------------------------------------------- the fixture

// Two drives and a directory beside them that no run may touch:
//   root/c  C:   root/d  D:   root/outside
class Faults : public e2e::DrivesInRoot {
protected:
    static void SetUpTestSuite() { makePrograms(e2e::Binary::Faults); }

    void SetUp() override
    {
        root.file("outside/KEEP.TXT", "outside\r\n");
        root.file("outside/TRAX.LOG", "not this one\r\n");
        DrivesInRoot::SetUp();
    }

    std::string drives() const override { return DrivesInRoot::drives() + "|DATA"; }

    e2e::Result trax(const std::string& faults, std::vector<std::string> args,
                     const std::string& input = "", const std::string& cwd = "c")
    {
        Invocation how = invocation(std::move(args), input, cwd);
        how.env["TRAX_FAULTS"] = faults;
        return e2e::run(*program, how);
    }
};

// ------------------------------------------- streams: open, move, write, close

struct StreamCase {
    const char* name;
    std::string faults;
    std::vector<std::string> args;
    std::string input;
    int code;
    std::string console;               // a part of the console output
    std::vector<std::string> changed;  // the snapshot's changes, nothing else
    std::map<std::string, std::string> content; // files below root afterwards
};

std::ostream& operator<<(std::ostream& os, const StreamCase& c) { return os << c.name; }

class StreamFaults : public Faults, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamFaults, Streams_FailureEndsWithItsCodeKeepsTheOldFileAndTouchesNothingElse)
{
    const StreamCase& t = GetParam();
    root.file("c/OUT.LST", "old list\r\n");
    root.file("c/TRAX.LOG", "old log\r\n");
    root.file("c/IN.LST", "C:\\W\\*.TXT\r\n");
    root.file("c/W/A.TXT", "a");
    root.file("c/W/SUB/B.TXT", "bb");
    Snapshot before = snapshot(root.path());

    e2e::Result r = trax(t.faults, t.args, t.input);
    EXPECT_EQ(r.code, t.code) << r.out << r.err;
    EXPECT_NE(lines(r.out).find(t.console), std::string::npos) << lines(r.out);
    EXPECT_EQ(changes(before, snapshot(root.path())), byPath(t.changed));
    for (auto& [file, text] : t.content) {
        EXPECT_EQ(root.read(file), text) << file;
    }
    EXPECT_EQ(r.err, "");
}

const std::string LISTING = "C:\\W\\A.TXT\r\nC:\\W\\SUB\\B.TXT\r\n";

INSTANTIATE_TEST_SUITE_P(
    E2E, StreamFaults,
    ::testing::Values(
        // The output file cannot be moved to its backup: it stays as it was.
        StreamCase{"OutputNotMovedToBackup", "rename:OUT.LST", {"C:\\W\\*.TXT", "/f:OUT.LST"}, "", 1,
                   "SYS0001: " + NO_BACKUP_NAME + " (OUT.bak)\n", {}, {{"c/OUT.LST", "old list\r\n"}}},
        // Moved, but the new one cannot be opened: the backup holds the old text.
        StreamCase{"OutputMovedNotOpened", "open:OUT.LST", {"C:\\W\\*.TXT", "/f:OUT.LST"}, "", 1,
                   "SYS0001: " + CANNOT_OPEN_FILE + " (OUT.LST)\n", {"+c/OUT.bak", "-c/OUT.LST"},
                   {{"c/OUT.bak", "old list\r\n"}}},
        // The log the same; the walk never runs, so no file is deleted.
        StreamCase{"LogNotMovedToBackup", "rename:TRAX.LOG", {"C:\\W\\*.TXT", "/c:del!"}, "", 1,
                   "SYS0001: " + NO_BACKUP_NAME + " (\\TRAX.bak)\n", {}, {{"c/TRAX.LOG", "old log\r\n"}}},
        StreamCase{"LogMovedNotOpened", "open:TRAX.LOG", {"C:\\W\\*.TXT", "/c:del!"}, "", 1,
                   "SYS0001: " + CANNOT_OPEN_FILE + " (\\TRAX.LOG)\n", {"-c/TRAX.LOG", "+c/TRAX.bak"},
                   {{"c/TRAX.bak", "old log\r\n"}}},
        // A backup name that cannot be moved to is the first rename's fault too.
        StreamCase{"FirstRenameFails", "rename:1", {"C:\\W\\*.TXT", "/f:OUT.LST"}, "", 1,
                   "SYS0001: " + NO_BACKUP_NAME + " (OUT.bak)\n", {}, {{"c/OUT.LST", "old list\r\n"}}},
        StreamCase{"ListFileNotOpened", "open:IN.LST", {"C:\\X\\*.*", "/list:IN.LST"}, "", 10,
                   "SYS0010: " + CANNOT_READ_FILE + " (IN.LST)\n", {}, {}},
        // The last close loses data: 255, though the text reached the file.
        StreamCase{"OutputCloseFails", "close:OUT.LST", {"C:\\W\\*.TXT", "/f:OUT.LST"}, "", 255,
                   "\n2 " + FILES + " 3 Bytes\n", {"+c/OUT.bak", "~c/OUT.LST"},
                   {{"c/OUT.LST", LISTING}, {"c/OUT.bak", "old list\r\n"}}},
        StreamCase{"OutputOnAFullDisk", "full:OUT.LST", {"C:\\W\\*.TXT", "/f:OUT.LST"}, "", 255,
                   "\n2 " + FILES + " 3 Bytes\n", {"+c/OUT.bak", "~c/OUT.LST"},
                   {{"c/OUT.LST", ""}, {"c/OUT.bak", "old list\r\n"}}},
        // A log that cannot take its header stops the run before the first
        // command, and is no success.
        StreamCase{"LogWriteFails", "write:TRAX.LOG=EIO", {"C:\\W\\*.TXT", "/c:del!"}, "", 255,
                   "\n0 " + FILES + " 0 Bytes\n",
                   {"~c/TRAX.LOG", "+c/TRAX.bak"},
                   {{"c/TRAX.LOG", ""}, {"c/TRAX.bak", "old log\r\n"}, {"c/W/SUB/B.TXT", "bb"}}},
        // A log that took its header but cannot take a command's line stops
        // the run before the next command, and is no success.
        StreamCase{"LogWriteFailsMidWalk", "write:TRAX.LOG@2+=EIO", {"C:\\W\\*.TXT", "/c:del!"}, "", 255,
                   "del C:\\W\\A.TXT\n\n1 " + FILES + " 1 Bytes\n",
                   {"~c/TRAX.LOG", "+c/TRAX.bak", "-c/W/A.TXT"},
                   {{"c/TRAX.bak", "old log\r\n"}, {"c/W/SUB/B.TXT", "bb"}}},
        StreamCase{"LogCloseFails", "close:TRAX.LOG", {"C:\\W\\*.TXT", "/c:del!"}, "", 255,
                   "\n2 " + FILES + " 3 Bytes\n",
                   {"~c/TRAX.LOG", "+c/TRAX.bak", "-c/W/A.TXT", "-c/W/SUB/B.TXT"}, {}},
        // Whichever stream is closed last, one lost close makes it 255.
        StreamCase{"ListFileCloseFailsAfterTheOutput", "close:OUT.LST",
                   {"C:\\X\\*.*", "/list:IN.LST", "/f:OUT.LST"}, "", 255, "\n2 " + FILES + " 3 Bytes\n",
                   {"+c/OUT.bak", "~c/OUT.LST"}, {{"c/OUT.LST", LISTING}}},
        // An aborted run ends with 5 whatever its closes said.
        StreamCase{"AbortedRunWithAFailedClose", "close:OUT.LST", {"C:\\W\\*.TXT", "/f:OUT.LST"},
                   "\x1b", 5, "SYS0005: " + RUN_ABORTED, {"+c/OUT.bak", "~c/OUT.LST"},
                   {{"c/OUT.LST", "C:\\W\\A.TXT\r\n"}, {"c/OUT.bak", "old list\r\n"}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Faults, CloseStreams_LogLostOnAFullDiskMidWalkStopsTheRunAndIsNoSuccess)
{
    // The log's header reaches the file before the first command: a disk
    // already full stops the run before anything is deleted unrecorded.
    for (int i = 0; i < 300; i++) root.file("c/W/FILE" + std::to_string(100 + i) + ".TXT", "x");
    e2e::Result r = trax("full:TRAX.LOG", {"C:\\W\\*.TXT", "/c:del!"});
    EXPECT_EQ(r.code, 255) << lines(r.out);
    EXPECT_NE(lines(r.out).find("\n0 " + FILES + " 0 Bytes\n"), std::string::npos) << lines(r.out);
    EXPECT_TRUE(fs::exists(c() + "/W/FILE100.TXT"));
    EXPECT_TRUE(fs::exists(c() + "/W/FILE101.TXT"));
    EXPECT_TRUE(fs::exists(c() + "/W/FILE399.TXT"));
    EXPECT_EQ(root.read("c/TRAX.LOG"), "");
}

TEST_F(Faults, CloseStreams_EveryWriteLostOnAFullDiskIsNoSuccess)
{
    root.file("c/W/A.TXT", "a");
    EXPECT_EQ(trax("full:*", {"C:\\W\\*.TXT", "/f:OUT.LST"}).code, 255);
    EXPECT_EQ(trax("full:*", {"C:\\W\\*.TXT", "/c:del!"}).code, 255);
    EXPECT_TRUE(fs::exists(c() + "/W/A.TXT")) << "no delete the log cannot record";
    EXPECT_EQ(trax("full:*", {"C:\\W\\*.TXT", "/f:OUT.LST", "/a", "/status"}).code, 255);
}

// ------------------------------------------------ the start directory restored

struct HomeCase {
    const char* name;
    std::string faults;
    std::vector<std::string> args;
    std::string input;
    int code;
};

std::ostream& operator<<(std::ostream& os, const HomeCase& c) { return os << c.name; }

class HomeFaults : public Faults, public ::testing::WithParamInterface<HomeCase> {};

// A run without matches removes its output file at the very end, by the
// relative name it was given: after the walk has left C:\HOME for C:\WORK
// and D:\WORK.  Only C:\HOME\OUT.LST may go: the same name in every
// directory the walk went through stays.
TEST_P(HomeFaults, HomeDirectory_RunEndsInTheStartDriveAndDirectory)
{
    const HomeCase& t = GetParam();
    root.dir("c/HOME");
    for (const char* drive : {"c", "d"}) {
        root.file(std::string(drive) + "/WORK/OUT.LST", "decoy\r\n");
        root.file(std::string(drive) + "/WORK/SUB/OUT.LST", "decoy\r\n");
        root.file(std::string(drive) + "/WORK/SUB/DEEP/NOTE.DOC", "n");
        root.file(std::string(drive) + "/WORK/ZED/OUT.LST", "decoy\r\n");
        root.file(std::string(drive) + "/OUT.LST", "decoy\r\n");
    }
    Snapshot before = snapshot(root.path());

    e2e::Result r = trax(t.faults, t.args, t.input, "c/HOME");
    EXPECT_EQ(r.code, t.code) << r.out << r.err;
    // The output file was made in C:\HOME and removed from there.
    EXPECT_EQ(changes(before, snapshot(root.path())), std::vector<std::string>{}) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    E2E, HomeFaults,
    ::testing::Values(
        HomeCase{"NormalEnd", "", {"\\WORK\\*.XYZ", "/d:CD", "/f:OUT.LST"}, "", 0},
        HomeCase{"Aborted", "", {"\\WORK\\*.XYZ", "/d:CD", "/f:OUT.LST"}, "\x1b", 5},
        HomeCase{"UnreadableDirectory", "opendir:SUB", {"\\WORK\\*.XYZ", "/d:CD", "/f:OUT.LST"}, "", 0},
        HomeCase{"EveryDirectoryUnreadable", "opendir:*/WORK*", {"\\WORK\\*.XYZ", "/d:CD", "/f:OUT.LST"}, "", 0},
        HomeCase{"NoDiskFigures", "diskfree:*", {"\\WORK\\*.XYZ", "/d:CD", "/i", "/f:OUT.LST"}, "", 0},
        HomeCase{"LastCloseFails", "close:OUT.LST", {"\\WORK\\*.XYZ", "/d:CD", "/f:OUT.LST"}, "", 255}),
    [](const auto& param) { return std::string(param.param.name); });

// ----------------------------------------------------- removals that fail

struct RemovalCase {
    const char* name;
    std::string faults;
    std::vector<std::string> logLines;  // in the log, in this order
    std::vector<std::string> stay;      // directories below c/ that stay
    int code;                           // 9: a removal failed outside the DOS rules
    const char* kept = nullptr;         // a file below c/TEMP the DOS rules keep (read-only)
};

std::ostream& operator<<(std::ostream& os, const RemovalCase& c) { return os << c.name; }

class RemovalFaults : public Faults, public ::testing::WithParamInterface<RemovalCase> {};

// A delete-all whose removals fail still ends (the harness kills a run
// after 20 s), deletes every file, logs each failure and touches nothing
// outside C:\TEMP.  A removal the host fails ends the run with 9; a
// directory the DOS rules keep (it still holds a file) is no failure.
TEST_P(RemovalFaults, DeleteAll_EndsAndLogsEveryRemovalThatFailed)
{
    const RemovalCase& t = GetParam();
    root.file("c/TEMP/F.TXT", "f");
    root.file("c/TEMP/A/F.TXT", "f");
    root.file("c/TEMP/A/B/F.TXT", "f");
    root.file("c/TEMP/A/B/C/F.TXT", "f");
    root.file("c/TEMP/D/F.TXT", "f");
    root.file("c/KEEP.TXT", "k");
    if (t.kept != nullptr) {
        root.file(std::string("c/TEMP/") + t.kept, "kept");
        ASSERT_EQ(chmod((root.path() + "/c/TEMP/" + t.kept).c_str(), 0444), 0);
    }
    Snapshot before = snapshot(root.path());

    e2e::Result r = trax(t.faults, {"C:\\TEMP\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(r.code, t.code) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    std::string log = root.read("c/TRAX.LOG");
    size_t at = 0;
    for (const std::string& line : t.logLines) {
        size_t found = log.find(line + "\r\n", at);
        EXPECT_NE(found, std::string::npos) << line << " in\n" << log;
        if (found != std::string::npos) at = found;
    }
    std::vector<std::string> expected = {"+c/TRAX.LOG"};
    for (const char* dir : {"TEMP", "TEMP/A", "TEMP/A/B", "TEMP/A/B/C", "TEMP/D"}) {
        std::string d = std::string(dir);
        expected.push_back("-c/" + d + "/F.TXT");
        if (std::find(t.stay.begin(), t.stay.end(), d) == t.stay.end()) expected.push_back("-c/" + d);
    }
    EXPECT_EQ(changes(before, snapshot(root.path())), byPath(expected));
}

INSTANTIATE_TEST_SUITE_P(
    E2E, RemovalFaults,
    ::testing::Values(
        RemovalCase{"EveryRemovalFails", "rmdir:*",
                    {"remove C:\\TEMP\\A\\B\\C  [ERR]", "remove C:\\TEMP\\A\\B  [ERR]",
                     "remove C:\\TEMP\\A  [ERR]", "remove C:\\TEMP\\D  [ERR]", "remove C:\\TEMP  [ERR]"},
                    {"TEMP", "TEMP/A", "TEMP/A/B", "TEMP/A/B/C", "TEMP/D"}, 9},
        RemovalCase{"ADirectoryBusy", "rmdir:B=EBUSY",
                    {"remove C:\\TEMP\\A\\B\\C  [OK]", "remove C:\\TEMP\\A\\B  [ERR]",
                     "remove C:\\TEMP\\A  [ERR]", "remove C:\\TEMP\\D  [OK]", "remove C:\\TEMP  [ERR]"},
                    {"TEMP", "TEMP/A", "TEMP/A/B"}, 9},
        RemovalCase{"OnlyTheStartStays", "rmdir:TEMP",
                    {"remove C:\\TEMP\\A  [OK]", "remove C:\\TEMP\\D  [OK]", "remove C:\\TEMP  [ERR]"},
                    {"TEMP"}, 9},
        RemovalCase{"ASubdirectoryIoError", "rmdir:D=EIO",
                    {"remove C:\\TEMP\\A  [OK]", "remove C:\\TEMP\\D  [ERR]", "remove C:\\TEMP  [ERR]"},
                    {"TEMP", "TEMP/D"}, 9},
        RemovalCase{"ReadOnlyFileSystem", "rmdir:*=EROFS",
                    {"remove C:\\TEMP\\A\\B\\C  [ERR]", "remove C:\\TEMP\\A\\B  [ERR]",
                     "remove C:\\TEMP\\A  [ERR]", "remove C:\\TEMP\\D  [ERR]", "remove C:\\TEMP  [ERR]"},
                    {"TEMP", "TEMP/A", "TEMP/A/B", "TEMP/A/B/C", "TEMP/D"}, 9},
        // A read-only file stays, so its directories do: the DOS rules.
        RemovalCase{"KeptByAReadOnlyFile", "",
                    {"remove C:\\TEMP\\A\\B\\C  [OK]", "remove C:\\TEMP\\A\\B  [OK]",
                     "remove C:\\TEMP\\A  [OK]", "remove C:\\TEMP\\D  [ERR]", "remove C:\\TEMP  [ERR]"},
                    {"TEMP", "TEMP/D"}, 0, "D/RO.TXT"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Faults, DeleteAll_UnreadableDirectoryKeepsItsFilesAndTheRunEnds)
{
    root.file("c/TEMP/A/LOCKED.TXT", "l");
    root.file("c/TEMP/B/F.TXT", "f");
    Snapshot before = snapshot(root.path());
    e2e::Result r = trax("opendir:A", {"C:\\TEMP\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(changes(before, snapshot(root.path())),
              byPath({"-c/TEMP/B/F.TXT", "-c/TEMP/B", "+c/TRAX.LOG"}));
    std::string log = root.read("c/TRAX.LOG");
    EXPECT_NE(log.find("remove C:\\TEMP\\A  [ERR]\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("remove C:\\TEMP  [ERR]\r\n"), std::string::npos) << log;
}

// ------------------------------------------ entries that vanish before their use

struct VanishCase {
    const char* name;
    std::vector<std::string> args;
    std::string console;               // a part of the console output
    std::string count;                 // the count line
    std::vector<std::string> changed;
};

std::ostream& operator<<(std::ostream& os, const VanishCase& c) { return os << c.name; }

class Vanishing : public Faults, public ::testing::WithParamInterface<VanishCase> {};

// B.TXT goes right after the search that matched it looked at it.  The
// look taken just before its command finds it gone: no command, no echo,
// no count; a listing shows what the search found.  The walk goes on to
// the files after it.
TEST_P(Vanishing, ExecuteCommand_FileGoneBeforeItsCommandDoesNotStopTheWalk)
{
    const VanishCase& t = GetParam();
    root.file("c/W/A.TXT", "a");
    root.file("c/W/B.TXT", "b");
    root.file("c/W/C.TXT", "c");
    root.file("c/W/SUB/D.TXT", "d");
    root.dir("c/SAVE");
    Snapshot before = snapshot(root.path());
    e2e::Result r = trax("vanish:B.TXT", t.args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(lines(r.out).find(t.console), std::string::npos) << lines(r.out);
    EXPECT_NE(lines(r.out).find(t.count), std::string::npos) << lines(r.out);
    EXPECT_EQ(changes(before, snapshot(root.path())), byPath(t.changed));
}

INSTANTIATE_TEST_SUITE_P(
    E2E, Vanishing,
    ::testing::Values(
        VanishCase{"Del", {"C:\\W\\*.TXT", "/c:del!"},
                   "del C:\\W\\A.TXT\ndel C:\\W\\C.TXT\ndel C:\\W\\SUB\\D.TXT\n", "\n3 " + FILES + " 3 Bytes\n",
                   {"+c/TRAX.LOG", "-c/W/A.TXT", "-c/W/B.TXT", "-c/W/C.TXT", "-c/W/SUB/D.TXT"}},
        VanishCase{"Copy", {"C:\\W\\*.TXT", "/c:copy ! C:\\SAVE\\!"},
                   "copy C:\\W\\A.TXT C:\\SAVE\\A.TXT\n        1 file(s) copied\ncopy C:\\W\\C.TXT", "\n3 " + FILES + " 3 Bytes\n",
                   {"+c/SAVE/A.TXT", "+c/SAVE/C.TXT", "+c/SAVE/D.TXT", "+c/TRAX.LOG", "-c/W/B.TXT"}},
        VanishCase{"Type", {"C:\\W\\*.TXT", "/c:type !"}, "acd\n", "\n3 " + FILES + " 3 Bytes\n", {"-c/W/B.TXT"}},
        VanishCase{"Listing", {"C:\\W\\*.TXT", "/l"}, "B.TXT", "\n4 " + FILES + " 4 Bytes\n", {"-c/W/B.TXT"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A directory gone between the search that read it and the change into it
// is passed over; the walk goes on with the directories after it (B is not
// skipped along with A).
TEST_F(Faults, WalkDrives_DirectoryGoneBeforeTheWalkEntersItIsPassedOver)
{
    root.file("c/W/A/IN_A.TXT", "a");
    root.file("c/W/B/IN_B.TXT", "b");
    root.file("c/W/C/IN_C.TXT", "c");
    e2e::Result r = trax("chdir:A", {"C:\\W\\*.TXT"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(c() + "/W/A"));
    EXPECT_EQ(lines(r.out), "C:\\W\\B\\IN_B.TXT\nC:\\W\\C\\IN_C.TXT\n\n2 " + FILES + " 2 Bytes\n");
}

// ------------------------------------- directories the walk cannot go into

// L3 of C:\W\L1\L2\L3\L4 (a file F<n>.TXT in each) cannot be opened or read.
// Descriptors or memory that ran out once are given back by the helpers and
// the walk goes on; running out for good is a failure named on the console
// (exit 9); a directory that cannot be read is skipped, and a run with a
// command says so on the console and in its log.
struct NotWalkedCase {
    const char* name;
    const char* faults;
    const char* threads;   // TRAX_THREADS
    bool command;          // copy ! D:\ ; else a listing
    int code;
    std::string console;   // the line naming L3, or "" for none
    int copied;            // files copied to D: (the listing: files listed)
};

std::ostream& operator<<(std::ostream& os, const NotWalkedCase& c) { return os << c.name; }

class NotWalked : public Faults, public ::testing::WithParamInterface<NotWalkedCase> {};

TEST_P(NotWalked, WalkDrives_DirectoryNotEnteredIsNamedAsItsCauseSays)
{
    const NotWalkedCase& t = GetParam();
    std::string dir = "c/W";
    int n = 0;
    for (const char* level : {"", "/L1", "/L2", "/L3", "/L4"}) {
        dir += level;
        root.file(dir + "/F" + std::to_string(n++) + ".TXT", "x");
    }
    Invocation how;
    how.args = {"C:\\W\\*.TXT"};
    if (t.command) how.args.push_back("/c:copy ! D:\\");
    how.env["TRAX_DRIVES"] = "C=" + root.path() + "/c;D=" + root.path() + "/d";
    how.env["TRAX_FAULTS"] = t.faults;
    how.env["TRAX_THREADS"] = t.threads;
    how.cwd = c();
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, t.code) << r.out << r.err;
    std::string out = lines(r.out);
    size_t named = out.find("C:\\W\\L1\\L2\\L3\n");
    if (t.console.empty()) {
        EXPECT_EQ(named, std::string::npos) << out;
    } else {
        EXPECT_NE(out.find(t.console + "\n"), std::string::npos) << out;
    }
    if (t.command) {
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path() + "/d"), fs::directory_iterator()), t.copied);
        std::string log = root.read("c/TRAX.LOG");
        EXPECT_EQ(log.find("skip C:\\W\\L1\\L2\\L3  [ERR]\r\n") != std::string::npos, !t.console.empty())
            << log;
    } else {
        EXPECT_NE(out.find("\n" + std::to_string(t.copied) + " " + FILES + " "), std::string::npos) << out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, NotWalked,
    ::testing::Values(
        NotWalkedCase{"DescriptorsOutOnce_WalkGoesOn", "open:L3@1=EMFILE", "0", true, 0, "", 5},
        NotWalkedCase{"DescriptorsOutOnceWithHelpers_WalkGoesOn", "open:L3@1=EMFILE", "4", true, 0, "", 5},
        NotWalkedCase{"DescriptorsOut_Failure", "open:L3=EMFILE", "0", true, 9,
                      TOO_MANY_OPEN_FILES + " C:\\W\\L1\\L2\\L3", 3},
        NotWalkedCase{"DescriptorsOutWithHelpers_Failure", "open:L3=EMFILE", "4", true, 9,
                      TOO_MANY_OPEN_FILES + " C:\\W\\L1\\L2\\L3", 3},
        NotWalkedCase{"DescriptorsOutInAListing_Failure", "open:L3=EMFILE", "0", false, 9,
                      TOO_MANY_OPEN_FILES + " C:\\W\\L1\\L2\\L3", 3},
        NotWalkedCase{"OpenOutOfMemory_Failure", "open:L3=ENOMEM", "0", true, 9, NOT_ENOUGH_MEMORY + " C:\\W\\L1\\L2\\L3", 3},
        NotWalkedCase{"MemoryOutOnce_WalkGoesOn", "memory:L3@1", "0", true, 0, "", 5},
        NotWalkedCase{"MemoryOutOnceWithHelpers_WalkGoesOn", "memory:L3@1", "4", true, 0, "", 5},
        NotWalkedCase{"MemoryOut_Failure", "memory:L3", "0", true, 9, NOT_ENOUGH_MEMORY + " C:\\W\\L1\\L2\\L3", 3},
        NotWalkedCase{"MemoryOutWithHelpers_Failure", "memory:L3", "4", true, 9, NOT_ENOUGH_MEMORY + " C:\\W\\L1\\L2\\L3", 3},
        NotWalkedCase{"CannotBeEntered_Skipped", "open:L3=EACCES", "0", true, 0,
                      "skip C:\\W\\L1\\L2\\L3  [ERR]", 3},
        NotWalkedCase{"CannotBeRead_Skipped", "opendir:L3", "4", true, 0, "skip C:\\W\\L1\\L2\\L3  [ERR]", 3},
        NotWalkedCase{"CannotBeReadInAListing_SkippedSilently", "opendir:L3", "0", false, 0, "", 3}),
    [](const auto& param) { return std::string(param.param.name); });

// ------------------------------------------------------------ disk figures

TEST_F(Faults, ReportDisk_DriveWithoutFiguresSaysSoAndTheNextIsReported)
{
    e2e::Result r = trax("diskfree:1", {"C:\\", "/disk", "/d:CD"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::string out = lines(r.out);
    EXPECT_NE(out.find(DRIVE + " C:          ? KB " + FREE_OF + "          ? KB  (Label:            )"), std::string::npos)
        << out;
    size_t d = out.find(DRIVE + " D: ");
    ASSERT_NE(d, std::string::npos) << out;
    EXPECT_EQ(out.find('?', d), std::string::npos) << out;
    EXPECT_NE(out.find("(Label: DATA       )", d), std::string::npos) << out;
}

// ------------------------------------------------------------ the fault layer

TEST_F(Faults, FaultRules_MalformedValueEndsAtTheStartWithCode1)
{
    for (const char* bad : {"open", "nosuch:OUT.LST", "write:X=ENOTANERROR", "rename:1@2", "open:@3",
                            "vanish:A=EIO", "close:"}) {
        e2e::Result r = trax(bad, {"C:\\*.*"});
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_EQ(r.out, "") << bad;
        EXPECT_EQ(r.err.rfind("trax: TRAX_FAULTS: \"", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST_F(Faults, FaultRules_NthCallAndOnwardsFailOnlyThoseCalls)
{
    root.file("c/W/A/F.TXT", "f");
    root.file("c/W/B/F.TXT", "f");
    root.file("c/W/C/F.TXT", "f");
    // The second removal fails: B stays, A and C go.
    e2e::Result r = trax("rmdir:2", {"C:\\W\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(r.code, 9) << r.out;
    EXPECT_FALSE(fs::exists(c() + "/W/A"));
    EXPECT_TRUE(fs::exists(c() + "/W/B"));
    EXPECT_FALSE(fs::exists(c() + "/W/C"));
    // From the second removal on: only A goes.
    root.file("c/X/A/F.TXT", "f");
    root.file("c/X/B/F.TXT", "f");
    root.file("c/X/C/F.TXT", "f");
    r = trax("rmdir:*@2+", {"C:\\X\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(r.code, 9) << r.out;
    EXPECT_FALSE(fs::exists(c() + "/X/A"));
    EXPECT_TRUE(fs::exists(c() + "/X/B"));
    EXPECT_TRUE(fs::exists(c() + "/X/C"));
}

// The installed program reads no TRAX_FAULTS: the same run that fails in
// trax-faults succeeds in trax.
TEST(ShippedTrax, FaultRules_AreIgnored)
{
    Program shipped(e2e::testMessages().c_str());
    TempDir c;
    c.file("OUT.LST", "old\r\n");
    c.file("W/A.TXT", "a");
    Invocation how;
    how.args = {"C:\\W\\*.TXT", "/f:OUT.LST"};
    how.env["TRAX_DRIVES"] = "C=" + c.path();
    how.env["TRAX_FAULTS"] = "open:*;rename:*;write:*;close:*";
    how.cwd = c.path();
    e2e::Result r = e2e::run(shipped, how);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(c.read("OUT.LST"), "C:\\W\\A.TXT\r\n");
    EXPECT_EQ(c.read("OUT.bak"), "old\r\n");
}

}  // namespace
