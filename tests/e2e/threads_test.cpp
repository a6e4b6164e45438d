// threads_test.cpp - the helper threads change nothing a user sees: a
// listing, a tree listing and a status report over a tree of hostile names
// are the same byte for byte with no helper thread, one, and eight.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

class ThreadCounts : public e2e::TwoDrives {
protected:
    // Names that collide in DOS (case twins, alias-shaped ones), blanks,
    // UTF-8, deep chains, a directory of many subdirectories, and files
    // whose DOS attributes are in user.DOSATTRIB.
    void makeHostileTree()
    {
        const std::vector<std::string> names = {
            "readme.txt",   "README.TXT", "ReadMe.txt",   "LONGNA~1.TXT", "long name one.txt",
            "long name two.txt", "a b",  " lead blank",   "trail blank ", "caf\xC3\xA9.doc",
            "\xC3\xBC" "ber.txt", "x.y.z",       "NOEXT",        "~1",           "MANY~2.TXT",
        };
        for (size_t i = 0; i < names.size(); i++) {
            c.file("T/" + names[i], std::string(i + 1, 'n'));
            c.file("T/Sub dir/" + names[i], std::string(2 * i + 1, 's'));
        }
        std::string chain = "T/chain";
        for (int depth = 0; depth < 30; depth++) {
            chain += depth % 3 == 0 ? "/Deep Level " + std::to_string(depth) : "/L" + std::to_string(depth);
            c.file(chain + "/f" + std::to_string(depth) + ".dat", std::string(static_cast<size_t>(depth), 'd'));
            if (depth % 5 == 0) c.file(chain + "/Twin.TXT", "1");
            if (depth % 5 == 0) c.file(chain + "/twin.txt", "22");
        }
        for (int n = 0; n < 300; n++) {
            std::string dir = "T/wide/" + (n % 3 == 0 ? "sub directory " + std::to_string(n) : "S" + std::to_string(n));
            c.file(dir + "/" + (n % 2 == 0 ? "File " : "F") + std::to_string(n) + ".TXT", std::string(static_cast<size_t>(n % 17), 'w'));
            if (n % 10 == 0) c.file(dir + "/inner/more " + std::to_string(n) + ".bin", "m");
        }
        for (int f = 0; f < 400; f++) {
            c.file("T/flat/item " + std::to_string(f) + ".txt", std::string(static_cast<size_t>(f % 13), 'f'));
        }
        // Hidden, system, read-only, as Samba keeps them.
        const char* attrs[] = {"0x2", "0x4", "0x1", "0x22"};
        for (int i = 0; i < 4; i++) {
            std::string path = c.path() + "/T/flat/item " + std::to_string(i * 7) + ".txt";
            if (setxattr(path.c_str(), "user.DOSATTRIB", attrs[i], strlen(attrs[i]), 0) != 0) {
                GTEST_SKIP() << "no user attributes on this file system";
            }
        }
    }
};

TEST_F(ThreadCounts, Listings_AreTheSameWithNoneOneAndEightHelperThreads)
{
    makeHostileTree();
    if (IsSkipped()) return;
    const std::vector<std::vector<std::string>> runs = {
        {"C:\\T\\*.*", "/l"},
        {"C:\\T", "/tree", "/l"},
        {"C:\\T\\*.*", "/status"},
        {"C:\\T\\*.TXT", "/l", "/a:h"},
    };
    for (const std::vector<std::string>& args : runs) {
        std::string alone;
        for (const char* threads : {"0", "1", "8"}) {
            e2e::Invocation how = invocation(args);
            how.env["TRAX_THREADS"] = threads;
            e2e::Result r = e2e::run(*program, how);
            EXPECT_EQ(r.code, 0) << args[1] << " " << threads << r.err;
            EXPECT_EQ(r.err, "");
            if (std::string(threads) == "0") {
                alone = r.out;
                EXPECT_NE(alone.find("E11"), std::string::npos) << alone;
            } else {
                EXPECT_EQ(r.out, alone) << args[0] << " " << args[1] << " with " << threads << " threads";
            }
        }
    }
}

}  // namespace
