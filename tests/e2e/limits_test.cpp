// The real binary with fewer descriptors than a deep tree needs: the walk
// that cannot go deeper says so and the run ends with 9, never a short
// count that looks like a whole tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::lines;
using namespace e2e::texts;

struct LimitCase {
    const char* name;
    std::vector<std::string> args;
    bool logged; // the run keeps a log
};

std::ostream& operator<<(std::ostream& os, const LimitCase& c) { return os << c.name; }

class DescriptorLimit : public e2e::TwoDrives, public ::testing::WithParamInterface<LimitCase> {};

// 30 nested levels, a file in each, and 16 descriptors.
TEST_P(DescriptorLimit, WalkDrives_OutOfDescriptorsIsNamedAndEndsWithNine)
{
    const LimitCase& t = GetParam();
    std::string dir;
    for (int i = 1; i <= 30; i++) {
        dir += "L" + std::to_string(i) + "/";
        c.file(dir + "F.TXT", "x");
    }
    Invocation how = invocation(t.args);
    how.descriptorLimit = 16;
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 9) << r.out << r.err;
    std::string out = lines(r.out);
    size_t named = out.find(TOO_MANY_OPEN_FILES + " C:\\L1\\L2\\");
    ASSERT_NE(named, std::string::npos) << out;
    std::string path = out.substr(named + 4, out.find('\n', named) - named - 4);
    if (t.logged) {
        std::string log = c.read("TRAX.LOG");
        EXPECT_NE(log.find("skip " + path + "  [ERR]\r\n"), std::string::npos) << log;
    }
    // Nothing below the level named was reached.
    EXPECT_EQ(out.find(path + "\\F.TXT"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(E2E, DescriptorLimit,
                         ::testing::Values(LimitCase{"Listing", {"C:\\*.TXT"}, false},
                                           LimitCase{"Del", {"C:\\*.TXT", "/c:del!"}, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
