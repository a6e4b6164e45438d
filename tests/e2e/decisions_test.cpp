// The real binary deciding about each file at the moment of its command:
// a file changed after the walk's searches (and helpers) looked at it is
// judged by what it is when its turn comes, and an entry trax renamed is
// not met again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::lines;
using e2e::setDay;
using namespace e2e::texts;

class Decisions : public e2e::DrivesInRoot {
protected:
    // Files F01.TXT .. F<count>.TXT in `dir` (below C:), dated 24 December 1993.
    void files(const std::string& dir, const char* stem, int count)
    {
        for (int i = 1; i <= count; i++) {
            char name[16];
            snprintf(name, sizeof name, "%s%02d.TXT", stem, i);
            std::string rel = "c/" + dir + name;
            root.file(rel, "x");
            setDay(root.path() + "/" + rel, 1993, 12, 24);
        }
    }
};

// ------------------------------------ a file changed while the run waits

// A change made from outside while the run waits at its pause, after the
// search and the helpers looked at every file: the file's command rests
// on what the file is now.
struct ChangeCase {
    const char* name;
    const char* threads;            // TRAX_THREADS
    const char* file;               // below C:, the file that changes
    bool readOnly;                  // made read-only; else rewritten today
    std::vector<std::string> args;  // after the path spec
    bool echoed;                    // its command is shown (and DEL refuses it)
    std::string count;              // the count line
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c) { return os << c.name; }

class ChangedWhileWaiting : public Decisions, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangedWhileWaiting, ExecuteCommand_DecidesByTheFileAsItIsAtItsTurn)
{
    const ChangeCase& t = GetParam();
    files("", "F", 30);
    files("SUB/", "G", 30);
    std::vector<std::string> args = {"C:\\*.TXT", "/m"};
    args.insert(args.end(), t.args.begin(), t.args.end());
    Invocation how = invocation(args);
    how.env["TRAX_THREADS"] = t.threads;
    std::string changed = c() + "/" + t.file;
    how.waitFor = MORE_PROMPT;
    how.meanwhile = [&]() {
        if (t.readOnly) {
            chmod(changed.c_str(), 0444);
        } else {
            std::ofstream(changed, std::ios::binary) << "rewritten";
        }
    };
    how.input = "    ";
    // What the helpers read of a directory stands in for the walk's own
    // read only when the directory changed before the clock tick of that
    // read: the tree is left alone a moment first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::string out = lines(r.out);
    std::string dosName = std::string("C:\\") + t.file;
    std::replace(dosName.begin(), dosName.end(), '/', '\\');
    EXPECT_EQ(out.find("del " + dosName + "\n") != std::string::npos, t.echoed) << out;
    if (t.echoed) {
        EXPECT_NE(out.find("del " + dosName + "\nAccess denied\n"), std::string::npos) << out;
    }
    EXPECT_NE(out.find(t.count), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(changed));
    EXPECT_FALSE(fs::exists(c() + "/F27.TXT"));
    EXPECT_FALSE(fs::exists(c() + "/SUB/G29.TXT"));
    std::string log = root.read("c/TRAX.LOG");
    EXPECT_EQ(log.find("del " + dosName + "\r\n") != std::string::npos, t.echoed) << log;
}

INSTANTIATE_TEST_SUITE_P(
    E2E, ChangedWhileWaiting,
    ::testing::Values(
        ChangeCase{"ReadOnly_Del", "0", "F28.TXT", true, {"/c:del!"}, true, "\n60 " + FILES + " 60 Bytes\n"},
        ChangeCase{"ReadOnly_DelWithHelpers", "4", "F28.TXT", true, {"/c:del!"}, true,
                   "\n60 " + FILES + " 60 Bytes\n"},
        ChangeCase{"ReadOnlyReadAhead_DelWithHelpers", "4", "SUB/G05.TXT", true, {"/c:del!"}, true,
                   "\n60 " + FILES + " 60 Bytes\n"},
        ChangeCase{"Rewritten_Date", "0", "F28.TXT", false, {"/t:12-24-93", "/c:del!"}, false,
                   "\n59 " + FILES + " 59 Bytes\n"},
        ChangeCase{"Rewritten_DateWithHelpers", "4", "F28.TXT", false, {"/t:12-24-93", "/c:del!"},
                   false, "\n59 " + FILES + " 59 Bytes\n"},
        ChangeCase{"RewrittenReadAhead_DateWithHelpers", "4", "SUB/G05.TXT", false,
                   {"/t:12-24-93", "/c:del!"}, false, "\n59 " + FILES + " 59 Bytes\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// ------------------------------- a file changed by an earlier file's command

// The command of A.TXT is a host program that changes B.TXT: B's turn
// is decided by B as that program left it, not as the search found it.
struct EarlierCommandCase {
    const char* name;
    std::vector<std::string> args;   // the filter and the command
    std::vector<std::string> ran;    // the files the program ran for
    std::string count;
};

std::ostream& operator<<(std::ostream& os, const EarlierCommandCase& c) { return os << c.name; }

class ChangedByAnEarlierCommand : public Decisions,
                                  public ::testing::WithParamInterface<EarlierCommandCase> {};

TEST_P(ChangedByAnEarlierCommand, MatchFiles_FiltersTheFileAsTheCommandLeftIt)
{
    const EarlierCommandCase& t = GetParam();
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
        root.file(std::string("c/W/") + name, "x");
        setDay(c() + "/W/" + name, 1993, 12, 24);
    }
    chmod((c() + "/W/A.TXT").c_str(), 0444);
    chmod((c() + "/W/C.TXT").c_str(), 0444);
    std::string ran = root.path() + "/ran";
    root.file("bin/later",
              "#!/bin/sh\n"
              "echo \"$2\" >> " + ran + "\n"
              "case $1 in touch) touch B.TXT;; ro) chmod a-w B.TXT;; esac\n");
    chmod((root.path() + "/bin/later").c_str(), 0755);
    std::vector<std::string> args = {"C:\\W\\*.TXT"};
    args.insert(args.end(), t.args.begin(), t.args.end());
    Invocation how = invocation(args);
    how.env["PATH"] = root.path() + "/bin:/usr/bin:/bin";
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::string expected;
    for (const std::string& name : t.ran) expected += c() + "/W/" + name + "\n";
    EXPECT_EQ(root.read("ran"), expected);
    EXPECT_NE(lines(r.out).find(t.count), std::string::npos) << lines(r.out);
}

INSTANTIATE_TEST_SUITE_P(
    E2E, ChangedByAnEarlierCommand,
    ::testing::Values(
        EarlierCommandCase{"RewrittenFailsTheDate", {"/t:12-24-93", "/c:later touch !"},
                           {"A.TXT", "C.TXT"}, "\n2 " + FILES + " 2 Bytes\n"},
        EarlierCommandCase{"MadeReadOnlyPassesTheAttribute", {"/a:r", "/c:later ro !"},
                           {"A.TXT", "B.TXT", "C.TXT"}, "\n3 " + FILES + " 3 Bytes\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// -------------------------------------------------- renamed by its command

// A file renamed by its own command to a name the pattern matches again
// keeps its place in the walk, as on FAT: it is not met, renamed, echoed
// or counted a second time.
TEST_F(Decisions, ExecuteCommand_RenamedFileIsNotMetAgain)
{
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) root.file(std::string("c/W/") + name, "x");
    e2e::Result r = e2e::run(*program, invocation({"C:\\W\\*.TXT", "/c:ren ! ?1.*"}));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out),
              "ren C:\\W\\A.TXT ?1.*\nren C:\\W\\B.TXT ?1.*\nren C:\\W\\C.TXT ?1.*\n\n3 " + FILES + " 3 Bytes\n");
    for (const char* name : {"A1.TXT", "B1.TXT", "C1.TXT"}) EXPECT_TRUE(fs::exists(c() + "/W/" + name)) << name;
    EXPECT_EQ(root.read("c/TRAX.LOG").find("A1.TXT"), std::string::npos);
}

// ------------------------------------------------ a COPY target's read-only bit

// The target's read-only bit is read from the target at the copy, wherever
// it is kept: here only in user.DOSATTRIB (as Samba keeps it), the mode
// still writable.  The copy is refused and the old target stays.
TEST_F(Decisions, ExecuteCommand_CopyOntoATargetReadOnlyByItsAttributesIsRefused)
{
    root.file("c/W/A.TXT", "new");
    root.file("d/SAVE/A.TXT", "old");
    std::string target = root.path() + "/d/SAVE/A.TXT";
    if (setxattr(target.c_str(), "user.DOSATTRIB", "0x21", 4, 0) != 0) {
        GTEST_SKIP() << "no user extended attributes here";
    }
    e2e::Result r = e2e::run(*program, invocation({"C:\\W\\*.TXT", "/c:copy ! D:\\SAVE\\!"}));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(lines(r.out).find("copy C:\\W\\A.TXT D:\\SAVE\\A.TXT\nAccess denied\n"), std::string::npos)
        << lines(r.out);
    EXPECT_EQ(root.read("d/SAVE/A.TXT"), "old");
}

}  // namespace
