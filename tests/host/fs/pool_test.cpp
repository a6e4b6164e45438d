/*
** pool_test.cpp - the read-ahead pool: how a thief splits a range, which
** stream covers a directory, a record refused when its name now names
** another directory, the producer the walk waits on passing the budget, a
** tiny budget changing nothing, the helpers reading near the walk, giving up
** releasing every descriptor, and a run over a few files starting no
** thread.
**
** A pool lives as long as its process, so each test that uses one runs in
** a process of its own (a death test that ends with exit code 0 when every
** check held; the failed checks are on its standard error).
*/
#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/fs/levels.h"
#include "platform/host/fs/pool.h"

using hosttest::TempDir;

namespace {

/* ------------------------------------------------------------ pure rules */

struct SplitCase {
    uint32_t next, end, expected;
};

class StealSplits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StealSplits, StealSplit_ThiefTakesTheUpperHalfAndTheOwnerKeepsOneAtLeast)
{
    const SplitCase& c = GetParam();
    uint32_t mid = host::stealSplit(c.next, c.end);
    EXPECT_EQ(mid, c.expected);
    if (mid < c.end) {
        EXPECT_GT(mid, c.next) << "the owner keeps the directory it is at";
        EXPECT_GE(mid - c.next, c.end - mid) << "the owner keeps at least as many as the thief takes";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StealSplits,
                         ::testing::Values(SplitCase{0, 0, 0}, SplitCase{0, 1, 1}, SplitCase{5, 6, 6},
                                           SplitCase{0, 2, 1}, SplitCase{0, 3, 2}, SplitCase{4, 10, 7},
                                           SplitCase{3, 10000, 5002}, SplitCase{7, 5, 5}));

TEST(StreamCoverage, CoveringIndex_IsTheDeepestStreamWithTheKeysPositionInItsRange)
{
    std::vector<host::Coverage> streams = {
        {{2}, 0, 10},       // 0: the root's subdirectories [0, 10)
        {{2}, 10, 20},      // 1: split off it
        {{2, 3}, 4, 8},     // 2: a thief's part below [2,3]
        {{2, 3, 5}, 0, 2},  // 3: deeper still
        {{3}, 0, 5},        // 4: another drive
    };
    struct Want {
        std::vector<uint32_t> key;
        int index;
    };
    const Want wants[] = {
        {{2, 0}, 0},          {{2, 9}, 0},       {{2, 10}, 1},       {{2, 19, 4, 4}, 1},
        {{2, 20}, -1},        {{2, 3}, 0},       {{2, 3, 3}, 0},     {{2, 3, 4}, 2},
        {{2, 3, 7, 1, 1}, 2}, {{2, 3, 8}, 0},    {{2, 3, 5, 1}, 3},  {{2, 3, 5, 2}, 2},
        {{2}, -1},            {{3, 4, 9}, 4},    {{4, 0}, -1},       {{}, -1},
    };
    for (const Want& w : wants) {
        std::string text;
        for (uint32_t k : w.key) text += std::to_string(k) + ".";
        EXPECT_EQ(host::coveringIndex(streams, w.key), w.index) << text;
    }
}

/* ------------------------------------------------------------ in a process of its own */

/* A failed check in a child process: said on standard error, and the exit
** code is 1. */
int failures = 0;

#define CHECK(cond, what)                                                         \
    do {                                                                          \
        if (!(cond)) {                                                            \
            fprintf(stderr, "%s:%d: %s (%s)\n", __FILE__, __LINE__, #cond, what); \
            failures++;                                                           \
        }                                                                         \
    } while (0)

void makeFile(const std::string& path, size_t size)
{
    FILE* f = fopen(path.c_str(), "w");
    for (size_t i = 0; i < size; i++) fputc('x', f);
    fclose(f);
}

/* A tree of `dirs` subdirectories, each with files and two subdirectories
** of its own with files. */
void makeTree(const std::string& top, int dirs)
{
    mkdir(top.c_str(), 0755);
    for (int i = 0; i < dirs; i++) {
        std::string d = top + "/" + (i % 3 == 0 ? "long dir " : "D") + std::to_string(i);
        mkdir(d.c_str(), 0755);
        for (int f = 0; f < 3; f++) makeFile(d + "/F" + std::to_string(f) + ".TXT", static_cast<size_t>(i + f));
        for (int s = 0; s < 2; s++) {
            std::string sub = d + "/S" + std::to_string(s);
            mkdir(sub.c_str(), 0755);
            makeFile(sub + "/in " + std::to_string(s) + ".txt", static_cast<size_t>(s));
        }
    }
}

/* Walks as trax's walk does: lists a level, hands work below it, looks at
** its files, enters its subdirectories in order.  Each line: a DOS path,
** and a file's size.  `ahead` counts the levels taken from the helpers. */
void walk(const host::LevelRef& level, std::vector<std::string>* out, int* ahead, bool settle = false)
{
    if (!host::ensureListed(*level)) {
        out->push_back("unlisted " + level->dosPath);
        return;
    }
    level->aheadAsked = true; /* the walk stands in it */
    host::readAheadBelow(*level);
    /* With `settle`, the walk waits (two seconds at most) until the
    ** helpers read something: on a loaded machine they may otherwise not be
    ** given a core before the walk has read all itself. */
    for (int i = 0; settle && i < 2000 && host::aheadEntriesHeld() == 0; i++) usleep(1000);
    std::vector<uint32_t> files;
    for (uint32_t i = 0; i < level->entries.size(); i++) {
        if (level->entries[i].kind == host::EntryKind::File) files.push_back(i);
    }
    host::lookAt(*level, files, false);
    for (const host::Entry& e : level->entries) {
        if (e.gone) continue;
        out->push_back(level->dosPath + "\\" + e.dosName +
                       (e.kind == host::EntryKind::File ? " " + std::to_string(e.size) : " <DIR>"));
    }
    std::vector<uint32_t> subdirs = level->subdirs;
    for (uint32_t index : subdirs) {
        host::LevelRef child = host::openChild(level, index);
        if (child == nullptr) {
            out->push_back("unopened " + std::string(level->entries[index].dosName));
            continue;
        }
        if (child->fromAhead) (*ahead)++;
        walk(child, out, ahead);
    }
}

std::vector<std::string> walkDrive(const std::string& top, int* ahead, bool settle = true)
{
    std::vector<std::string> out;
    host::LevelRef root = host::openRoot(2, top);
    if (root == nullptr) return {"no root"};
    walk(root, &out, ahead, settle);
    return out;
}

size_t openDescriptors()
{
    size_t n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') n++;
    }
    closedir(d);
    return n - 1; /* the one opendir holds */
}

/* The listing of the walk by itself: limits under which it never hands
** work to the helpers. */
std::vector<std::string> walkAlone(const std::string& top, int* ahead)
{
    host::PoolLimits never = host::poolLimits();
    never.handAfterDirs = UINT32_MAX;
    never.handAfterEntries = SIZE_MAX;
    host::setPoolLimits(never);
    return walkDrive(top, ahead, false);
}

/* Limits that hand work at once. */
host::PoolLimits handAtOnce()
{
    host::PoolLimits l = host::poolLimits();
    l.handAfterDirs = 1;
    l.handAfterEntries = 1;
    return l;
}

/* Runs `body` in a process of its own with `threads` helper threads; the
** test passes when every check in it held. */
template <typename Body>
void inOwnProcess(const char* threads, Body body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("TRAX_THREADS", threads, 1);
    EXPECT_EXIT(
        {
            alarm(60); /* a walk and its helpers that wait on each other end here */
            body();
            fflush(stderr);
            _exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ReadAheadPool, Record_IsRefusedWhenItsNameNowNamesAnotherDirectory)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        mkdir(top.c_str(), 0755);
        for (const char* d : {"/A", "/B", "/C", "/D"}) mkdir((top + d).c_str(), 0755);
        makeFile(top + "/A/first.txt", 1);
        makeFile(top + "/B/second.txt", 22);
        host::setPoolLimits(handAtOnce());
        host::LevelRef root = host::openRoot(2, top);
        CHECK(root != nullptr && host::ensureListed(*root), "root");
        host::readAheadBelow(*root);
        host::waitPoolIdle();
        CHECK(host::poolThreadsStarted() == 4, "the pool runs");
        CHECK(host::aheadDescriptorsHeld() > 0, "the subdirectories are read ahead");
        // Between the helper's read and the walk's take, A is swapped for B.
        CHECK(rename((top + "/A").c_str(), (top + "/old A").c_str()) == 0, "rename");
        CHECK(rename((top + "/B").c_str(), (top + "/A").c_str()) == 0, "rename");
        int32_t a = host::findEntry(*root, "A");
        CHECK(a >= 0, "A is listed");
        host::LevelRef child = host::openChild(root, static_cast<uint32_t>(a));
        CHECK(child != nullptr && host::ensureListed(*child), "A opens");
        struct stat now;
        stat((top + "/A").c_str(), &now);
        CHECK(child->ino == now.st_ino, "the level is the directory the name names now");
        CHECK(!child->fromAhead, "what was read of the old A is not used");
        bool second = false;
        bool first = false;
        for (const host::Entry& e : child->entries) {
            second = second || e.hostName == "second.txt";
            first = first || e.hostName == "first.txt";
        }
        CHECK(second && !first, "the listing is the new A's");
    });
}

TEST(ReadAheadPool, Record_OfADirectoryClosedSinceIsRefusedAndTheWalkMeetsTheClosedDirectory)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        mkdir(top.c_str(), 0755);
        for (const char* d : {"/A", "/B", "/C", "/D"}) mkdir((top + d).c_str(), 0755);
        makeFile(top + "/A/first.txt", 1);
        // Permissions bind no superuser: the run goes on as nobody, owning the tree.
        if (geteuid() == 0) {
            CHECK(chmod(dir.path().c_str(), 0755) == 0, "the temporary directory open to all");
            for (const char* d : {"", "/A", "/B", "/C", "/D", "/A/first.txt"}) {
                CHECK(chown((top + d).c_str(), 65534, 65534) == 0, "chown");
            }
            CHECK(setgid(65534) == 0 && setuid(65534) == 0, "nobody");
        }
        host::setPoolLimits(handAtOnce());
        host::LevelRef root = host::openRoot(2, top);
        CHECK(root != nullptr && host::ensureListed(*root), "root");
        host::readAheadBelow(*root);
        host::waitPoolIdle();
        CHECK(host::aheadDescriptorsHeld() > 0, "the subdirectories are read ahead");
        // After the helper's read, A is closed to its owner: the helper's
        // descriptor still reads it, a fresh open does not.
        CHECK(chmod((top + "/A").c_str(), 0) == 0, "chmod");
        int32_t a = host::findEntry(*root, "A");
        CHECK(a >= 0, "A is listed");
        errno = 0;
        host::LevelRef child = host::openChild(root, static_cast<uint32_t>(a));
        CHECK(child == nullptr && errno == EACCES, "A cannot be entered, as without helpers");
        chmod((top + "/A").c_str(), 0755);
    });
}

TEST(ReadAheadPool, WalkBelowAStartDirectory_ReadsNothingBesideIt)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        mkdir(top.c_str(), 0755);
        makeTree(top + "/START", 20);
        makeTree(top + "/ZBESIDE", 60); // after START in walk order: what a climb would hand out
        host::setPoolLimits(handAtOnce());
        // The start directory is reached through the root, as a path spec is.
        host::LevelRef root = host::openRoot(2, top);
        CHECK(root != nullptr && host::ensureListed(*root), "root");
        int32_t start = host::findEntry(*root, "START");
        CHECK(start >= 0, "START is listed");
        host::LevelRef level = host::openChild(root, static_cast<uint32_t>(start));
        CHECK(level != nullptr, "START opens");
        std::vector<std::string> out;
        int ahead = 0;
        walk(level, &out, &ahead, true);
        CHECK(ahead > 0, "the helpers read below the start directory");
        host::waitPoolIdle();
        CHECK(host::aheadEntriesHeld() == 0, "nothing was read that the walk did not take");
    });
}

TEST(ReadAheadPool, LevelTheWalkDoesNotGoDownFrom_HasNothingReadBelowIt)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        makeTree(top, 30);
        host::setPoolLimits(handAtOnce());
        host::LevelRef root = host::openRoot(2, top);
        CHECK(root != nullptr && host::ensureListed(*root), "root");
        root->aheadAsked = true; // its subdirectories searched, as a walk with a depth limit does
        host::waitPoolIdle();
        CHECK(host::poolThreadsStarted() == 0 && host::aheadEntriesHeld() == 0, "nothing read below it");
        // The walk goes down: what lies below is read ahead from then on.
        host::LevelRef child = host::openChild(root, root->subdirs[0]);
        CHECK(child != nullptr, "the first subdirectory opens");
        host::waitPoolIdle();
        CHECK(host::poolThreadsStarted() == 4, "the pool runs once the walk goes down");
    });
}

TEST(ReadAheadPool, TinyBudget_TheProducerTheWalkWaitsOnPassesItAndTheListingIsTheSame)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        makeTree(top, 40);
        int ahead = 0;
        std::vector<std::string> alone = walkAlone(top, &ahead);
        CHECK(ahead == 0 && host::poolThreadsStarted() == 0, "nothing handed: the walk reads all itself");

        host::PoolLimits tiny = handAtOnce();
        tiny.aheadEntries = 1;     // every helper waits after its first record...
        tiny.aheadDescriptors = 1; // ... and holds no descriptor for the walk
        host::setPoolLimits(tiny);
        std::vector<std::string> pooled = walkDrive(top, &ahead);
        CHECK(pooled == alone, "the same listing");
        CHECK(alone.size() > 300, "the tree was walked");
        // Only the producer the walk waits on may pass the budget: that
        // the walk took levels from the helpers at all shows it does.
        CHECK(ahead > 0, std::to_string(ahead).c_str());
    });
}

TEST(ReadAheadPool, ManyLargeSubtrees_HelpersReadNearTheWalkAndNotFarAheadOfIt)
{
    TempDir dir;
    inOwnProcess("3", [&] {
        // 80 subtrees below the root, each a chain of 8 directories of 4
        // files: about 40 entries a subtree.
        std::string top = dir.path() + "/drive";
        mkdir(top.c_str(), 0755);
        for (int i = 0; i < 80; i++) {
            std::string d = top + "/T" + std::to_string(100 + i);
            for (int depth = 0; depth < 8; depth++) {
                mkdir(d.c_str(), 0755);
                for (int f = 0; f < 4; f++) makeFile(d + "/F" + std::to_string(f) + ".TXT", 1);
                d += "/L" + std::to_string(depth);
            }
        }
        // Room for some ten subtrees ahead.  The walk lists the root and
        // stands there: the helpers share its 80 subdirectories and read
        // until the budget stops them.
        host::PoolLimits limits = handAtOnce();
        limits.aheadEntries = 400;
        host::setPoolLimits(limits);
        host::LevelRef root = host::openRoot(2, top);
        CHECK(root != nullptr && host::ensureListed(*root), "the root is listed");
        if (root == nullptr) return;
        root->aheadAsked = true;
        host::readAheadBelow(*root);
        for (int i = 0; i < 500 && host::aheadEntriesHeld() < 300; i++) usleep(10000);
        usleep(100000);
        // What the helpers hold is what the walk needs first: a thief that
        // took the upper half of the range would hold subtrees from the
        // 20th or the 40th on while the first ones are not read.
        std::vector<std::vector<uint32_t>> keys = host::aheadRecordKeys();
        CHECK(keys.size() > 40, std::to_string(keys.size()).c_str());
        uint32_t furthest = 0;
        for (const std::vector<uint32_t>& k : keys) {
            if (k.size() >= 2) furthest = std::max(furthest, k[1]);
        }
        CHECK(furthest < 20, std::to_string(furthest).c_str());
    });
}

TEST(ReadAheadPool, FewDescriptors_HelpersWaitForOneAndTheWalkStillTakesTheirLevels)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        makeTree(top, 60);
        int ahead = 0;
        std::vector<std::string> alone = walkAlone(top, &ahead);

        // Room for thousands of entries but a handful of descriptors: the
        // helpers wait on the descriptors, and give the walk records with
        // one; what the walk lets go is closed by a helper that waits.
        host::PoolLimits few = handAtOnce();
        few.aheadEntries = 100000;
        few.aheadDescriptors = 12;
        host::setPoolLimits(few);
        std::vector<std::string> pooled = walkDrive(top, &ahead);
        CHECK(pooled == alone, "the same listing");
        CHECK(ahead > 0, std::to_string(ahead).c_str());
    });
}

TEST(ReadAheadPool, GiveUp_ReleasesEveryDescriptorTheHelpersHeld)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        makeTree(top, 30);
        size_t before = openDescriptors();
        host::setPoolLimits(handAtOnce());
        host::LevelRef root = host::openRoot(2, top);
        CHECK(root != nullptr && host::ensureListed(*root), "root");
        host::readAheadBelow(*root);
        // The walk goes a little way down and lets go again, as a walk does.
        std::vector<host::LevelRef> held = {root};
        for (int i = 0; i < 2; i++) {
            host::LevelRef child = host::openChild(held.back(), held.back()->subdirs.at(0));
            CHECK(child != nullptr && host::ensureListed(*child), "child");
            host::readAheadBelow(*child);
            held.push_back(child);
        }
        held.pop_back();
        host::waitPoolIdle();
        CHECK(host::aheadDescriptorsHeld() > 0, "read ahead");
        host::giveUpReadAhead();
        CHECK(host::aheadDescriptorsHeld() == 0, std::to_string(host::aheadDescriptorsHeld()).c_str());
        CHECK(host::aheadEntriesHeld() == 0, std::to_string(host::aheadEntriesHeld()).c_str());
        size_t after = openDescriptors();
        CHECK(after == before + host::openLevelCount(),
              (std::to_string(after) + " open, " + std::to_string(before) + " before, " +
               std::to_string(host::openLevelCount()) + " levels")
                  .c_str());
        // Nothing more is read ahead: the rest is the walk's own.
        int ahead = 0;
        std::vector<std::string> out;
        walk(root, &out, &ahead);
        CHECK(ahead == 0, "nothing read ahead after giving up");
        CHECK(host::aheadDescriptorsHeld() == 0, "and nothing held");
    });
}

TEST(ReadAheadPool, TenFileRun_StartsNoThread)
{
    TempDir dir;
    inOwnProcess("8", [&] {
        std::string top = dir.path() + "/drive";
        mkdir(top.c_str(), 0755);
        mkdir((top + "/SUB").c_str(), 0755);
        for (int i = 0; i < 6; i++) makeFile(top + "/file " + std::to_string(i) + ".txt", 1);
        for (int i = 0; i < 4; i++) makeFile(top + "/SUB/F" + std::to_string(i) + ".TXT", 1);
        int ahead = 0;
        std::vector<std::string> out = walkDrive(top, &ahead);
        CHECK(out.size() == 11, "every entry listed");
        CHECK(host::poolThreadsStarted() == 0, "no thread started");
    });
}

/* The looks of a search's batch are made by the helpers while the caller
** goes on; a look made void meanwhile is never taken: trax's own write to
** the file (dropLook), a look of the act (lookAgainAt), a program's run
** (noteOutsideChange).  The others are what a look of the caller's own
** would have found. */
TEST(ReadAheadPool, LooksSoon_TakenAsAskedAndNeverOneMadeVoidMeanwhile)
{
    TempDir dir;
    inOwnProcess("4", [&] {
        std::string top = dir.path() + "/drive";
        mkdir(top.c_str(), 0755);
        const int count = 3000;
        for (int i = 0; i < count; i++) {
            makeFile(top + "/f" + std::to_string(10000 + i) + ".txt", static_cast<size_t>(i % 7));
        }
        host::LevelRef root = host::openRoot(2, top);
        CHECK(root != nullptr && host::ensureListed(*root), "listed");
        if (root == nullptr) return;
        std::vector<uint32_t> files;
        for (uint32_t i = 0; i < root->entries.size(); i++) files.push_back(i);
        auto sizeOnDisk = [&](uint32_t i) {
            struct stat st;
            stat((top + "/" + root->entries[i].hostName).c_str(), &st);
            return static_cast<uint64_t>(st.st_size);
        };
        for (int pass = 0; pass < 3; pass++) {
            host::lookAtSoon(*root, files, false);
            /* Three files change while the helpers look: each by one of
            ** the ways that makes a look void. */
            uint32_t written = 5 + pass;
            uint32_t acted = 1500 + pass;
            uint32_t byProgram = 2990 - pass;
            for (uint32_t i : {written, acted, byProgram}) {
                makeFile(top + "/" + root->entries[i].hostName, 100 + pass);
            }
            host::dropLook(*root, written);
            CHECK(host::lookAgainAt(*root, acted), "the act's look finds it");
            CHECK(root->entries[acted].size == 100u + pass, "the act's look is made then");
            for (uint32_t i = 0; i < 2500; i++) {
                host::lookAt(*root, std::vector<uint32_t>{i}, false);
                CHECK(root->entries[i].look == host::Look::Seen, "seen");
                CHECK(root->entries[i].size == sizeOnDisk(i), root->entries[i].hostName.c_str());
            }
            host::noteOutsideChange();
            CHECK(host::ensureListed(*root), "still listed");
            for (uint32_t i = 2500; i < root->entries.size(); i++) {
                host::lookAt(*root, std::vector<uint32_t>{i}, false);
                CHECK(root->entries[i].size == sizeOnDisk(i), root->entries[i].hostName.c_str());
            }
            for (host::Entry& e : root->entries) e.look = host::Look::Unknown; /* the next visit */
        }
        CHECK(host::poolThreadsStarted() > 0, "the helpers made looks");
    });
}

} // namespace
