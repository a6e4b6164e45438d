// The system report of the real binary over the emulated PC: with the
// example machine profile every section runs and the extended-memory test
// meets no unexpected answer; without a profile the host shows no memory
// managers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::lines;
using e2e::Program;
using e2e::TempDir;
using namespace e2e::texts;

e2e::Result report(const std::string& profile, const Program& program)
{
    TempDir tree;
    Invocation how;
    how.args = {"C:\\", "/sys"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    if (!profile.empty()) how.env["TRAX_MACHINE"] = profile;
    how.cwd = tree.path();
    return e2e::run(program, how);
}

e2e::Result report(const std::string& profile)
{
    static Program program(e2e::testMessages().c_str());
    return report(profile, program);
}

std::string shippedMessages()
{
    return e2e::readFile(std::string(TRAX_SOURCE_DIR) + "/msg/TRAX.MSG");
}

TEST(SysReport, SystemReport_ExampleProfileRunsEverySection)
{
    e2e::Result r = report(std::string(TRAX_SOURCE_DIR) + "/example/machine.ini");
    EXPECT_EQ(r.code, 0) << r.err;
    std::string out = lines(r.out);
    EXPECT_NE(out.find("\n" + SYSTEM_REPORT + "\n\n  " + DOS_VERSION + "  6.22\n  " + OPERATING_MODE + "  " + DOS +
                       "\n\nEnvironment\n\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  " + ENVIRONMENT_STRINGS + "  "), std::string::npos);
    EXPECT_EQ(out.find("Error Code"), std::string::npos) << out;
    EXPECT_EQ(out.find("Comparison Failed"), std::string::npos) << out;
}

TEST(SysReport, SystemReport_WithoutAProfileThereIsNoMemoryManager)
{
    e2e::Result r = report("");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("  " + DOS_VERSION + "  5.0\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Error Code"), std::string::npos);
}

// Every x86-64 processor has its coprocessor built in: the equipment word
// says so without a profile.
TEST(SysReport, SystemReport_WithoutAProfileReportsTheHostsCoprocessor)
{
    Program english(shippedMessages().c_str());
    e2e::Result r = report("", english);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("  Maths coprocessor:  Yes\n"), std::string::npos) << r.out;
}

struct EnvironmentCase {
    const char* name;
    int variables;       // BIG1..BIGn, each of `length` characters
    size_t length;
    bool largestBlock;   // the master block is as large as a block can be
};

std::ostream& operator<<(std::ostream& os, const EnvironmentCase& c) { return os << c.name; }

class EnvironmentSizes : public ::testing::TestWithParam<EnvironmentCase> {};

// An environment past 64 KiB has its true sizes: the strings' bytes
// whole, the master block (as large as the strings, in paragraphs) whole,
// and past the largest block there is that block's size and a "+".
TEST_P(EnvironmentSizes, SystemReport_EnvironmentSizesNeverWrap)
{
    const EnvironmentCase& c = GetParam();
    static Program program(e2e::testMessages().c_str());
    TempDir tree;
    Invocation how;
    how.args = {"C:\\", "/sys"};
    how.env["TRAX_DRIVES"] = "C=" + tree.path();
    how.cwd = tree.path();
    for (int i = 1; i <= c.variables; i++) how.env["BIG" + std::to_string(i)] = std::string(c.length, 'x');
    // What the harness hands the program, and the closing zero.
    size_t strings = 1;
    for (const std::string& e : {std::string("PATH=/usr/bin:/bin"), "HOME=" + program.dir(),
                                 std::string("LC_ALL=C")}) {
        strings += e.size() + 1;
    }
    for (const auto& [name, value] : how.env) strings += name.size() + 1 + value.size() + 1;

    e2e::Result r = e2e::run(program, how);
    EXPECT_EQ(r.code, 0) << r.err;
    std::string out = lines(r.out);
    std::string master = c.largestBlock ? "1048560+" : std::to_string((strings + 15) / 16 * 16);
    // (The test messages give the master environment no label.)
    EXPECT_NE(out.find("  " + master + " Bytes\n  " + ENVIRONMENT_STRINGS + "  " + std::to_string(strings) +
                       " Bytes\n"),
              std::string::npos)
        << out.substr(out.size() - 2000);
}

INSTANTIATE_TEST_SUITE_P(
    E2E, EnvironmentSizes,
    ::testing::Values(EnvironmentCase{"Past64KiB", 1, 71000, false},
                      EnvironmentCase{"Past32KiBInOneString", 1, 40000, false},
                      EnvironmentCase{"PastTheLargestBlock", 9, 120000, true}),
    [](const ::testing::TestParamInfo<EnvironmentCase>& i) { return std::string(i.param.name); });

TEST(SysReport, MachineProfile_MalformedIsOneLineAndCode1)
{
    TempDir dir;
    dir.file("bad.ini", "[bios]\nequipment = twelve\n");
    e2e::Result r = report(dir.path() + "/bad.ini");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("TRAX_MACHINE"), std::string::npos) << r.err;
}

}  // namespace
