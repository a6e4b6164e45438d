// Which runs read the DOS attributes of the files they find, and that the
// output is the same either way: a tree of read-only, hidden and system
// files (user.DOSATTRIB, the owner's write bit, a dot name) and a hidden
// directory, listed, counted, filtered by attribute and deleted, with and
// without helper threads; and, through trax-faults' trace, that a listing
// reads no attribute and stats no directory entry.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::lines;
using e2e::setDay;
using namespace e2e::texts;

// C:\T: PLAIN.TXT, RO.TXT (read-only), HID.TXT (hidden), SYS.TXT (system),
// ALL.TXT (all three), MODE.TXT (read-only by its mode), .profile (hidden
// by its name, PR8W6A~1); HSUB (a hidden directory) with IN.TXT; SUB with
// DEEP with Z.TXT.  false when the file system keeps no user attributes.
bool makeTree(e2e::TempDir& root, std::string* why)
{
    const std::vector<std::pair<std::string, const char*>> files = {
        {"c/T/PLAIN.TXT", nullptr}, {"c/T/RO.TXT", "0x21"},   {"c/T/HID.TXT", "0x22"},
        {"c/T/SYS.TXT", "0x24"},    {"c/T/ALL.TXT", "0x27"},  {"c/T/MODE.TXT", nullptr},
        {"c/T/.profile", nullptr},  {"c/T/HSUB/IN.TXT", nullptr}, {"c/T/SUB/DEEP/Z.TXT", nullptr},
    };
    for (const auto& [name, attr] : files) {
        root.file(name, name.substr(name.rfind('/') + 1));
        std::string path = root.path() + "/" + name;
        setDay(path, 1993, 12, 24);
        if (attr != nullptr && setxattr(path.c_str(), "user.DOSATTRIB", attr, strlen(attr), 0) != 0) {
            *why = std::strerror(errno);
            return false;
        }
    }
    chmod((root.path() + "/c/T/MODE.TXT").c_str(), 0444);
    std::string hsub = root.path() + "/c/T/HSUB";
    if (setxattr(hsub.c_str(), "user.DOSATTRIB", "0x12", 4, 0) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

struct OutputCase {
    const char* name;
    std::vector<std::string> args;
    const char* threads;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const OutputCase& c) { return os << c.name; }

class AttributeOutput : public e2e::DrivesInRoot, public ::testing::WithParamInterface<OutputCase> {};

// Hidden and system files are listed and counted like any other; the
// attribute filter and its display still see every bit.
TEST_P(AttributeOutput, Listing_ShowsEveryFileAndTheAttributesWhereAsked)
{
    std::string why;
    if (!makeTree(root, &why)) {
        GTEST_SKIP() << "no user extended attributes here (" << why << ")";
    }
    Invocation how = invocation(GetParam().args);
    how.env["TRAX_THREADS"] = GetParam().threads;
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out), GetParam().expected);
}

const std::string ALL_FILES =
    "C:\\T\\ALL.TXT\nC:\\T\\HID.TXT\nC:\\T\\MODE.TXT\nC:\\T\\PLAIN.TXT\nC:\\T\\PR8W6A~1\n"
    "C:\\T\\RO.TXT\nC:\\T\\SYS.TXT\nC:\\T\\HSUB\\IN.TXT\nC:\\T\\SUB\\DEEP\\Z.TXT\n\n9 " + FILES + " 63 Bytes\n";

const std::string LONG_LIST =
    "       7    12-24-93   C:\\T\\ALL.TXT     \n"
    "       7    12-24-93   C:\\T\\HID.TXT     \n"
    "       8    12-24-93   C:\\T\\MODE.TXT    \n"
    "       9    12-24-93   C:\\T\\PLAIN.TXT   \n"
    "       8    12-24-93   C:\\T\\PR8W6A~1    \n"
    "       6    12-24-93   C:\\T\\RO.TXT      \n"
    "       7    12-24-93   C:\\T\\SYS.TXT     \n"
    "       6    12-24-93   C:\\T\\HSUB\\IN.TXT      \n"
    "       5    12-24-93   C:\\T\\SUB\\DEEP\\Z.TXT       \n\n9 " + FILES + " 63 Bytes\n";

std::vector<OutputCase> outputCases()
{
    std::vector<OutputCase> cases;
    for (const char* threads : {"0", "8"}) {
        std::vector<OutputCase> some = {
            {"Plain", {"C:\\T\\*.*"}, threads, ALL_FILES},
            {"Long", {"C:\\T\\*.*", "/l"}, threads, LONG_LIST},
            {"Status", {"C:\\T\\*.*", "/status"}, threads, "\n9 " + FILES + " 63 Bytes\n"},
            {"Hidden", {"C:\\T\\*.*", "/a:h"}, threads,
             "rhsa   C:\\T\\ALL.TXT\n.h.a   C:\\T\\HID.TXT\n.h.a   C:\\T\\PR8W6A~1\n\n3 " + FILES + " 22 Bytes\n"},
            {"System", {"C:\\T\\*.*", "/a:s"}, threads,
             "rhsa   C:\\T\\ALL.TXT\n..sa   C:\\T\\SYS.TXT\n\n2 " + FILES + " 14 Bytes\n"},
            {"ReadOnly", {"C:\\T\\*.*", "/a:r"}, threads,
             "rhsa   C:\\T\\ALL.TXT\nr..a   C:\\T\\MODE.TXT\nr..a   C:\\T\\RO.TXT\n\n3 " + FILES + " 21 Bytes\n"},
            {"AllThree", {"C:\\T\\*.*", "/a:rhs", "/l"}, threads,
             "       7    12-24-93   rhsa   C:\\T\\ALL.TXT     \n\n6 " + FILES + " 43 Bytes\n"},
        };
        cases.insert(cases.end(), some.begin(), some.end());
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(E2E, AttributeOutput, ::testing::ValuesIn(outputCases()),
                         [](const ::testing::TestParamInfo<OutputCase>& p) {
                             return std::string(p.param.name) + "_Threads" + p.param.threads;
                         });

class AttributeDelete : public e2e::DrivesInRoot, public ::testing::WithParamInterface<const char*> {};

// DEL obeys the attributes: read-only files are refused, hidden and system
// ones not found; what it keeps is the same with and without helpers.
TEST_P(AttributeDelete, Del_KeepsReadOnlyHiddenAndSystemFiles)
{
    std::string why;
    if (!makeTree(root, &why)) {
        GTEST_SKIP() << "no user extended attributes here (" << why << ")";
    }
    Invocation how = invocation({"C:\\T\\*.*", "/c:del !"}, "y\n");
    how.env["TRAX_THREADS"] = GetParam();
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(e2e::filesBelow(c() + "/T"),
              (std::set<std::string>{".profile", "ALL.TXT", "HID.TXT", "MODE.TXT", "RO.TXT", "SYS.TXT"}));
}

INSTANTIATE_TEST_SUITE_P(E2E, AttributeDelete, ::testing::Values("0", "8"));

// ------------------------------------------------- what the runs read

struct ReadCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    bool attributesRead; // every file's attributes are read once (else none below C:\T)
    bool removes;        // a removal checks the levels above it first: they are stated
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class AttributeReads : public e2e::DrivesInRoot,
                       public ::testing::WithParamInterface<std::tuple<ReadCase, const char*>> {
protected:
    static void SetUpTestSuite() { makePrograms(e2e::Binary::Faults); }
};

// The trace lines "fault-trace <what> <host path>" of `what`.
std::vector<std::string> traced(const std::string& err, const std::string& what)
{
    std::vector<std::string> paths;
    std::istringstream in(err);
    std::string line;
    const std::string head = "fault-trace " + what + " ";
    while (std::getline(in, line)) {
        if (line.compare(0, head.size(), head) == 0) {
            paths.push_back(line.substr(head.size()));
        }
    }
    return paths;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A listing or count over *.* finds hidden and system files anyway: it
// reads no DOS attribute and stats no directory (their kind is known from
// the directory read).  The attribute filter and DEL read every file's,
// once: with a command, the look before it is the one that decides.
TEST_P(AttributeReads, FileSearch_ReadsAttributesOnlyWhereTheyDecide)
{
    const ReadCase& t = std::get<0>(GetParam());
    const char* threads = std::get<1>(GetParam());
    std::string why;
    if (!makeTree(root, &why)) {
        GTEST_SKIP() << "no user extended attributes here (" << why << ")";
    }
    Invocation how = invocation(t.args, t.input);
    how.env["TRAX_THREADS"] = threads;
    how.env["TRAX_FAULTS"] = "trace";
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& path : t.removes ? std::vector<std::string>{} : traced(r.err, "stat")) {
        for (const char* dir : {"/c/T/HSUB", "/c/T/SUB", "/c/T/SUB/DEEP"}) {
            EXPECT_FALSE(endsWith(path, dir)) << "threads " << threads << ": a stat of " << path;
        }
    }
    std::vector<std::string> reads;
    for (const std::string& path : traced(r.err, "dosattrib")) {
        if (path.find("/c/T/") != std::string::npos) {
            reads.push_back(path); /* the output file's own are no file search's */
        }
    }
    if (!t.attributesRead) {
        EXPECT_EQ(reads, std::vector<std::string>{}) << "threads " << threads;
        return;
    }
    for (const char* file : {"/T/PLAIN.TXT", "/T/HID.TXT", "/T/SYS.TXT", "/T/.profile", "/T/SUB/DEEP/Z.TXT"}) {
        int count = 0;
        for (const std::string& path : reads) {
            count += endsWith(path, file) ? 1 : 0;
        }
        EXPECT_EQ(count, 1) << "threads " << threads << ": the reads of " << file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, AttributeReads,
    ::testing::Combine(::testing::Values(ReadCase{"Plain", {"C:\\T\\*.*"}, "", false, false},
                      ReadCase{"Long", {"C:\\T\\*.*", "/l"}, "", false, false},
                      ReadCase{"Status", {"C:\\T\\*.*", "/status"}, "", false, false},
                      ReadCase{"OutputFile", {"C:\\T\\*.*", "/l", "/f:C:\\OUT.TXT"}, "", false, false},
                      ReadCase{"Hidden", {"C:\\T\\*.*", "/a:h"}, "", true, false},
                      ReadCase{"HiddenWithCommand", {"C:\\T\\*.*", "/a:h", "/c:echo !"}, "", true, false},
                      ReadCase{"Del", {"C:\\T\\*.*", "/c:del !"}, "y\n", true, true}),
                       ::testing::Values("0", "8")),
    [](const ::testing::TestParamInfo<std::tuple<ReadCase, const char*>>& p) {
        return std::string(std::get<0>(p.param).name) + "_Threads" + std::get<1>(p.param);
    });

} // namespace
