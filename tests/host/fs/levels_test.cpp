/*
** levels_test.cpp - the check of a held path against the tree: a level
** moved, replaced or swapped for a link after an earlier check found it in
** place is let go, whatever level of the path it is; a level that is still
** itself passes.
*/
#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/fs/levels.h"
#include "platform/host/fs/watch.h"

using hosttest::TempDir;

namespace {

struct CheckCase {
    const char* name;
    std::function<void(const std::string&)> change; /* on the tree below the root */
    bool stillHeld;
};

std::ostream& operator<<(std::ostream& os, const CheckCase& c) { return os << c.name; }

class PathChecks : public ::testing::TestWithParam<CheckCase> {};

host::LevelRef child(const host::LevelRef& parent, const char* hostName)
{
    if (!host::ensureListed(*parent)) return nullptr;
    for (uint32_t i = 0; i < parent->entries.size(); i++) {
        if (parent->entries[i].hostName == hostName) return host::openChild(parent, i);
    }
    return nullptr;
}

TEST_P(PathChecks, CheckLevel_LetsGoOfAPathChangedSinceTheLastCheck)
{
    TempDir dir;
    std::string top = dir.path() + "/drive";
    ASSERT_EQ(mkdir(top.c_str(), 0755), 0);
    for (const char* d : {"/A", "/A/B", "/A/B/C", "/A/OTHER", "/../outside"}) {
        ASSERT_EQ(mkdir((top + d).c_str(), 0755), 0) << d;
    }
    host::LevelRef root = host::openRoot(2, top);
    ASSERT_NE(root, nullptr);
    host::LevelRef a = child(root, "A");
    ASSERT_NE(a, nullptr);
    host::LevelRef b = child(a, "B");
    ASSERT_NE(b, nullptr);
    host::LevelRef c = child(b, "C");
    ASSERT_NE(c, nullptr);
    // Checked again and again, as before each removal of a delete.
    for (int i = 0; i < 3; i++) ASSERT_TRUE(host::checkLevel(*c));
    GetParam().change(dir.path());
    EXPECT_EQ(host::checkLevel(*c), GetParam().stillHeld);
    EXPECT_EQ(host::checkLevel(*c), GetParam().stillHeld) << "and so it stays";
    EXPECT_TRUE(host::checkLevel(*root));
}

void move(const std::string& from, const std::string& to) { ASSERT_EQ(rename(from.c_str(), to.c_str()), 0); }

INSTANTIATE_TEST_SUITE_P(
    Cases, PathChecks,
    ::testing::Values(
        CheckCase{"Unchanged", [](const std::string&) {}, true},
        CheckCase{"SiblingMoved", [](const std::string& r) { move(r + "/drive/A/OTHER", r + "/drive/A/O2"); }, true},
        CheckCase{"MovedAwayAndBack",
                  [](const std::string& r) {
                      move(r + "/drive/A/B", r + "/drive/B2");
                      move(r + "/drive/B2", r + "/drive/A/B");
                  },
                  true},
        CheckCase{"CurrentMovedWithinTheDrive", [](const std::string& r) { move(r + "/drive/A/B/C", r + "/drive/C"); }, false},
        CheckCase{"ParentReplacedByAnotherDirectory",
                  [](const std::string& r) {
                      move(r + "/drive/A/B", r + "/drive/B.old");
                      ASSERT_EQ(mkdir((r + "/drive/A/B").c_str(), 0755), 0);
                  },
                  false},
        CheckCase{"AncestorMovedOutOfTheDriveAndLinked",
                  [](const std::string& r) {
                      move(r + "/drive/A", r + "/outside/A");
                      ASSERT_EQ(symlink((r + "/outside/A").c_str(), (r + "/drive/A").c_str()), 0);
                  },
                  false},
        CheckCase{"AncestorRemovedWithEverythingInIt",
                  [](const std::string& r) {
                      for (const char* d : {"/drive/A/B/C", "/drive/A/B", "/drive/A/OTHER", "/drive/A"}) {
                          ASSERT_EQ(rmdir((r + d).c_str()), 0) << d;
                      }
                  },
                  false},
        CheckCase{"SiblingMovedOverTheParent",
                  [](const std::string& r) {
                      move(r + "/drive/A/B", r + "/B.away");
                      move(r + "/drive/A/OTHER", r + "/drive/A/B");
                  },
                  false}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace

namespace {

/* Runs `body` in a child process in a mount namespace of its own (so the
** mounts it makes are gone with it); false when this machine gives none. */
bool inOwnMountNamespace(const std::function<bool()>& body, bool* passed)
{
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            _exit(2);
        }
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    *passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

} // namespace

TEST(LevelMounts, MountMadeDuringTheRun_IsNotEnteredAndOneThereBeforeIs)
{
    TempDir t;
    std::string drive = t.path() + "/drive", outside = t.path() + "/outside";
    for (const std::string& d : {drive, drive + "/BEFORE", drive + "/LATER", outside}) {
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    }
    bool passed = false;
    bool ran = inOwnMountNamespace(
        [&] {
            // There before the drive's root is opened: a part of the tree.
            if (mount(outside.c_str(), (drive + "/BEFORE").c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
            host::LevelRef root = host::openRoot(2, drive);
            if (root == nullptr || !host::ensureListed(*root)) return false;
            // Made while the walk stands in the root: it could bring any
            // directory of the machine into the drive.
            if (mount(outside.c_str(), (drive + "/LATER").c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
            int32_t before = host::findEntry(*root, "BEFORE");
            int32_t later = host::findEntry(*root, "LATER");
            if (before < 0 || later < 0) return false;
            bool beforeEntered = host::openChild(root, static_cast<uint32_t>(before)) != nullptr;
            errno = 0;
            bool laterEntered = host::openChild(root, static_cast<uint32_t>(later)) != nullptr;
            return beforeEntered && !laterEntered && errno == EACCES;
        },
        &passed);
    if (!ran) {
        GTEST_SKIP() << "no mount namespace of its own here (not root?)";
    }
    EXPECT_TRUE(passed);
}

/* A mount gives no event on the watches, but the mount table is polled with
** them: a file system mounted over a held level, or over the drive's own
** directory, after a check found them in place, is seen at the next check. */
TEST(LevelMounts, MountOverAHeldLevelOrTheDrive_LetsGoOfItAtTheNextCheck)
{
    TempDir t;
    std::string drive = t.path() + "/drive", outside = t.path() + "/outside";
    for (const std::string& d : {drive, drive + "/A", drive + "/A/B", outside}) {
        ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    }
    bool passed = false;
    bool ran = inOwnMountNamespace(
        [&] {
            host::forgetAllWatches(); /* the mount table of this namespace */
            host::LevelRef root = host::openRoot(2, drive);
            host::LevelRef a = root == nullptr ? nullptr : child(root, "A");
            host::LevelRef b = a == nullptr ? nullptr : child(a, "B");
            if (b == nullptr) return false;
            for (int i = 0; i < 3; i++) {
                if (!host::checkLevel(*b)) return false;
            }
            if (mount(outside.c_str(), (drive + "/A/B").c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
            if (host::checkLevel(*b) || !host::checkLevel(*a)) return false;
            if (mount(outside.c_str(), drive.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
            return !host::checkLevel(*a) && !host::checkLevel(*root);
        },
        &passed);
    if (!ran) {
        GTEST_SKIP() << "no mount namespace of its own here (not root?)";
    }
    EXPECT_TRUE(passed);
}
