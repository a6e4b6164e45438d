// What a run's file commands did, as the console, the log, the totals and
// the exit code tell it: a command shown is a command done, and a command
// that failed for a reason outside the DOS rules is no success.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using e2e::lines;

// The lines of a CR LF text, without their line ends.
std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The command lines of a log: every line that begins with `word`.
std::vector<std::string> logged(const std::string& log, const std::string& word)
{
    std::vector<std::string> out;
    for (const std::string& line : textLines(log)) {
        if (line.compare(0, word.size(), word) == 0) out.push_back(line);
    }
    return out;
}

// The count the log's trailer gives ("12 E11" as its last line), -1 when
// there is none.
long trailerCount(const std::string& log)
{
    std::vector<std::string> all = textLines(log);
    if (all.empty()) return -1;
    const std::string& last = all.back();
    size_t blank = last.find(' ');
    if (blank == std::string::npos || last.substr(blank) != " E11") return -1;
    return std::stol(last.substr(0, blank));
}

class Outcome : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program(e2e::testMessages().c_str()); }
    static void TearDownTestSuite() { delete program; }

    Invocation how(std::vector<std::string> args, const std::string& input = "")
    {
        Invocation h;
        h.args = std::move(args);
        h.env["TRAX_DRIVES"] = "C=" + c.path() + ";D=" + d.path();
        h.cwd = c.path();
        h.input = input;
        return h;
    }

    // The files of a directory of C:, by host name.
    std::set<std::string> filesIn(const std::string& relative = "") const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(c.path() + "/" + relative)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }

    static Program* program;
    TempDir c, d;
};

Program* Outcome::program;

// Esc typed ahead is read after the walk found the second file: that file
// is echoed, deleted, logged and counted, and nothing after it.
TEST_F(Outcome, Esc_FileFoundBeforeTheKeyIsHandledWhole)
{
    for (const char* f : {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT"}) c.file(f, "x");
    e2e::Result r = e2e::run(*program, how({"C:\\*.TXT", "/c:del!"}, "\x1b"));
    EXPECT_EQ(r.code, 5);
    std::string out = lines(r.out);
    EXPECT_EQ(out.substr(0, 28), "del C:\\F1.TXT\ndel C:\\F2.TXT\n") << out;
    EXPECT_NE(out.find("\n2 E11 2 Bytes\n"), std::string::npos) << out;
    EXPECT_EQ(filesIn(), (std::set<std::string>{"F3.TXT", "F4.TXT", "TRAX.LOG"}));
    std::string log = c.read("TRAX.LOG");
    EXPECT_EQ(logged(log, "del "), (std::vector<std::string>{"del C:\\F1.TXT", "del C:\\F2.TXT"}))
        << log;
    EXPECT_EQ(trailerCount(log), 2) << log;
}

// A console that takes nothing: the first echo cannot be written, so no
// command runs, that file's included, and nothing is counted.
struct EchoLostCase {
    const char* name;
    std::string outputTo;
};

std::ostream& operator<<(std::ostream& os, const EchoLostCase& c) { return os << c.name; }

class EchoLost : public Outcome, public ::testing::WithParamInterface<EchoLostCase> {};

TEST_P(EchoLost, Echo_NotWrittenRunsNothingAndEndsWith255)
{
    for (const char* f : {"F1.TXT", "F2.TXT", "F3.TXT"}) c.file(f, "x");
    Invocation h = how({"C:\\*.TXT", "/c:del!"});
    h.outputTo = GetParam().outputTo;
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(filesIn(), (std::set<std::string>{"F1.TXT", "F2.TXT", "F3.TXT", "TRAX.LOG"}));
    std::string log = c.read("TRAX.LOG");
    EXPECT_EQ(logged(log, "del "), std::vector<std::string>{}) << log;
    EXPECT_EQ(trailerCount(log), 0) << log;
}

INSTANTIATE_TEST_SUITE_P(E2E, EchoLost,
                         ::testing::Values(EchoLostCase{"FullDisk", "/dev/full"},
                                           EchoLostCase{"ClosedAtStart", "-"}),
                         [](const ::testing::TestParamInfo<EchoLostCase>& i) { return i.param.name; });

// A pipe whose reader goes after the first line: wherever the run finds
// out, every file it deleted is logged, every file it logged is deleted,
// and the trailer counts the log's lines.
TEST_F(Outcome, BrokenPipe_LogTrailerAndFilesAgree)
{
    std::set<std::string> all;
    for (int i = 100; i < 400; i++) {
        std::string name = "F" + std::to_string(i) + ".TXT";
        c.file(name, "x");
        all.insert(name);
    }
    Invocation h = how({"C:\\*.TXT", "/c:del!"});
    h.outputLimit = 14;  // "del C:\F100.TXT" cut where head -c 14 cuts it
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 255);
    std::set<std::string> left = filesIn();
    std::string log = c.read("TRAX.LOG");
    std::set<std::string> deleted;
    for (const std::string& line : logged(log, "del C:\\")) deleted.insert(line.substr(7));
    for (const std::string& name : all) {
        EXPECT_NE(left.count(name) == 1, deleted.count(name) == 1) << name;
    }
    EXPECT_FALSE(deleted.empty()) << log;
    EXPECT_LT(deleted.size(), all.size()) << "the run went on after its console was gone";
    EXPECT_EQ(trailerCount(log), static_cast<long>(deleted.size())) << log;
}

}  // namespace
