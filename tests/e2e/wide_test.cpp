// The real binary in a directory with more subdirectories than a 16-bit
// count holds: every one of them is walked, the last as the first.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::lines;
using namespace e2e::texts;

const int WIDE_SUBDIRS = 33000;

struct WideCase {
    const char* name;
    std::vector<std::string> args;
    std::string output; // the console, spinner taken out
    bool filesStay;
};

std::ostream& operator<<(std::ostream& os, const WideCase& c) { return os << c.name; }

// C:\W\D00001 to C:\W\D33000, a file in the first and in the last.  The
// drive is on a memory file system when there is one: a disk's journal
// takes seconds to remove that many directories.
class WideDirectory : public e2e::Programs, public ::testing::WithParamInterface<WideCase> {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                            ? fs::path("/dev/shm")
                            : fs::temp_directory_path();
        std::string pattern = (base / "trax-wide-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
        root = pattern;
        ASSERT_EQ(mkdir((root + "/W").c_str(), 0755), 0);
        for (int i = 1; i <= WIDE_SUBDIRS; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "/W/D%05d", i);
            ASSERT_EQ(mkdir((root + name).c_str(), 0755), 0) << name;
        }
        writeFile("W/D00001/F.TXT", "1");
        writeFile("W/D33000/F.TXT", "2");
    }

    void TearDown() override
    {
        if (!root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }

    void writeFile(const std::string& relative, const char* content)
    {
        std::ofstream(root + "/" + relative, std::ios::binary) << content;
    }

    bool has(const std::string& relative) const
    {
        struct stat st;
        return lstat((root + "/" + relative).c_str(), &st) == 0;
    }

    e2e::Result trax(std::vector<std::string> args) const
    {
        e2e::Invocation how;
        how.args = std::move(args);
        how.env["TRAX_DRIVES"] = "C=" + root;
        how.cwd = root;
        return e2e::run(*program, how);
    }

    std::string root;
};

TEST_P(WideDirectory, WalkDrives_ReachesTheLastOfMoreThan32767Subdirectories)
{
    const WideCase& t = GetParam();
    e2e::Result r = trax(t.args);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out), t.output);
    EXPECT_EQ(has("W/D00001/F.TXT"), t.filesStay);
    EXPECT_EQ(has("W/D33000/F.TXT"), t.filesStay);
    EXPECT_TRUE(has("W/D33000"));
}

INSTANTIATE_TEST_SUITE_P(
    E2E, WideDirectory,
    ::testing::Values(
        WideCase{"Listing",
                 {"C:\\W\\*.TXT"},
                 "C:\\W\\D00001\\F.TXT\nC:\\W\\D33000\\F.TXT\n\n2 " + FILES + " 2 Bytes\n",
                 true},
        WideCase{"Del",
                 {"C:\\W\\*.TXT", "/c:del!"},
                 "del C:\\W\\D00001\\F.TXT\ndel C:\\W\\D33000\\F.TXT\n\n2 " + FILES + " 2 Bytes\n",
                 false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
