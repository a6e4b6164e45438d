// What a run's file commands did, as the console, the log, the totals and
// the exit code tell it: a command shown is a command done, and a command
// that failed for a reason outside the DOS rules is no success.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::lines;
using namespace e2e::texts;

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

// The count the log's trailer gives (its last line: "12 " and FILES), -1 when
// there is none.
long trailerCount(const std::string& log)
{
    std::vector<std::string> all = textLines(log);
    if (all.empty()) return -1;
    const std::string& last = all.back();
    size_t blank = last.find(' ');
    if (blank == std::string::npos || last.substr(blank) != " " + FILES) return -1;
    return std::stol(last.substr(0, blank));
}

class Outcome : public e2e::TwoDrives {
protected:
    // The files of a directory of C:, by host name.
    std::set<std::string> filesIn(const std::string& relative = "") const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(c.path() + "/" + relative)) {
            names.insert(e.path().filename().string());
        }
        return names;
    }
};

// Esc typed ahead is read after the walk found the second file: that file
// is echoed, deleted, logged and counted, and nothing after it.
TEST_F(Outcome, Esc_FileFoundBeforeTheKeyIsHandledWhole)
{
    for (const char* f : {"F1.TXT", "F2.TXT", "F3.TXT", "F4.TXT"}) c.file(f, "x");
    e2e::Result r = e2e::run(*program, invocation({"C:\\*.TXT", "/c:del!"}, "\x1b"));
    EXPECT_EQ(r.code, 5);
    std::string out = lines(r.out);
    EXPECT_EQ(out.substr(0, 28), "del C:\\F1.TXT\ndel C:\\F2.TXT\n") << out;
    EXPECT_NE(out.find("\n2 " + FILES + " 2 Bytes\n"), std::string::npos) << out;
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
    Invocation h = invocation({"C:\\*.TXT", "/c:del!"});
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
    Invocation h = invocation({"C:\\*.TXT", "/c:del!"});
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

// trax-cmd runs a batch line only once its echo is shown: with its console
// gone (a pipe closed by its reader, a full disk) it stops at the first line
// it cannot show and ends with 255, as trax does.
TEST_F(Outcome, TraxCmd_ConsoleLostRunsNoMoreBatchLines)
{
    // 4,000 echoed lines are far more than a pipe holds, so however late the
    // reader goes away, most lines are still to come then.
    for (const char* to : {"pipe", "/dev/full"}) {
        std::string batch;
        for (int i = 1000; i < 5000; i++) {
            c.file("F" + std::to_string(i) + ".TXT", "x");
            batch += "del C:\\F" + std::to_string(i) + ".TXT\r\n";
        }
        c.file("X.BAT", batch);
        Invocation h = invocation({"X.BAT"});
        if (std::string(to) == "pipe") {
            h.outputLimit = 10;
        } else {
            h.outputTo = to;
        }
        e2e::Result r = e2e::run(*interpreter, h);
        EXPECT_EQ(r.code, 255) << to;
        EXPECT_GT(filesIn().size(), 1000u) << to << ": the batch went on after its console was gone";
    }
    Invocation h = invocation({"/c", "dir"});
    h.outputTo = "/dev/full";
    EXPECT_EQ(e2e::run(*interpreter, h).code, 255) << "output lost is no success";
}

// ------------------------------------------------ failures outside the DOS rules

// trax-faults over two drives:  root/c  C:  (W holds F1..F3)
//                               root/d  D:  (SAVE holds older F1..F3)
class Failures : public e2e::DrivesInRoot {
protected:
    static void SetUpTestSuite() { makePrograms(e2e::Binary::Faults); }

    void SetUp() override
    {
        DrivesInRoot::SetUp();
        root.file("c/W/F1.TXT", "one");
        root.file("c/W/F2.TXT", "two");
        root.file("c/W/F3.TXT", "three");
        root.file("d/SAVE/F1.TXT", "old one");
        root.file("d/SAVE/F2.TXT", "old two");
        root.file("d/SAVE/F3.TXT", "old three");
        root.dir("d/NEW");
        root.dir("outside");
    }

    e2e::Result trax(const std::string& faults, const std::string& command)
    {
        Invocation h = invocation({"C:\\W\\*.TXT", command});
        if (!faults.empty()) h.env["TRAX_FAULTS"] = faults;
        return e2e::run(*program, h);
    }

    // Host names below root that a copy left behind under a temporary name.
    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(root.path())) {
            if (e.path().filename().string().rfind(".~trax", 0) == 0) found.push_back(e.path());
        }
        return found;
    }
};

struct FailureCase {
    const char* name;
    std::string faults;
    std::string command;
    const char* readOnly;  // a file below root made read-only first, or null
    int code;
    std::vector<std::string> log;  // the log's command lines
    std::map<std::string, std::optional<std::string>> files;  // below root; nullopt: absent
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

class CommandFailure : public Failures, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CommandFailure, Command_FailureIsLoggedWithTheErrorWordAndEndsWith9)
{
    const FailureCase& t = GetParam();
    if (t.readOnly != nullptr) {
        ASSERT_EQ(chmod((root.path() + "/" + t.readOnly).c_str(), 0444), 0);
    }
    e2e::Result r = trax(t.faults, t.command);
    EXPECT_EQ(r.code, t.code) << lines(r.out) << r.err;
    std::string log = root.read("c/TRAX.LOG");
    std::string verb = t.command.substr(3, t.command.find_first_of(" !", 3) - 3);
    EXPECT_EQ(logged(log, verb + " "), t.log) << log;
    EXPECT_EQ(trailerCount(log), 3) << log;
    for (const auto& [file, content] : t.files) {
        if (content) {
            EXPECT_EQ(root.read(file), *content) << file;
        } else {
            EXPECT_FALSE(root.has(file)) << file;
        }
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

const char* const COPY = "/c:copy ! D:\\SAVE\\!";
const std::vector<std::string> COPIES_FAILED = {
    "copy C:\\W\\F1.TXT D:\\SAVE\\F1.TXT  [ERR]",
    "copy C:\\W\\F2.TXT D:\\SAVE\\F2.TXT  [ERR]",
    "copy C:\\W\\F3.TXT D:\\SAVE\\F3.TXT  [ERR]",
};
const std::map<std::string, std::optional<std::string>> OLD_COPIES = {
    {"d/SAVE/F1.TXT", "old one"}, {"d/SAVE/F2.TXT", "old two"}, {"d/SAVE/F3.TXT", "old three"}};

INSTANTIATE_TEST_SUITE_P(
    E2E, CommandFailure,
    ::testing::Values(
        FailureCase{"DelIoError", "delete:F2.TXT=EIO", "/c:del!", nullptr, 9,
                    {"del C:\\W\\F1.TXT", "del C:\\W\\F2.TXT  [ERR]", "del C:\\W\\F3.TXT"},
                    {{"c/W/F1.TXT", std::nullopt}, {"c/W/F2.TXT", "two"}, {"c/W/F3.TXT", std::nullopt}}},
        FailureCase{"DelReadOnlyFileSystem", "delete:*.TXT=EROFS", "/c:del!", nullptr, 9,
                    {"del C:\\W\\F1.TXT  [ERR]", "del C:\\W\\F2.TXT  [ERR]", "del C:\\W\\F3.TXT  [ERR]"},
                    {{"c/W/F1.TXT", "one"}, {"c/W/F2.TXT", "two"}, {"c/W/F3.TXT", "three"}}},
        // A read-only file is kept by the DOS rules: no failure.
        FailureCase{"DelReadOnlyFileIsKept", "", "/c:del!", "c/W/F2.TXT", 0,
                    {"del C:\\W\\F1.TXT", "del C:\\W\\F2.TXT", "del C:\\W\\F3.TXT"},
                    {{"c/W/F1.TXT", std::nullopt}, {"c/W/F2.TXT", "two"}}},
        FailureCase{"RenIoError", "rename:F2.TXT=EIO", "/c:ren ! *.OLD", nullptr, 9,
                    {"ren C:\\W\\F1.TXT *.OLD", "ren C:\\W\\F2.TXT *.OLD  [ERR]", "ren C:\\W\\F3.TXT *.OLD"},
                    {{"c/W/F1.OLD", "one"}, {"c/W/F2.TXT", "two"}, {"c/W/F2.OLD", std::nullopt},
                     {"c/W/F3.OLD", "three"}}},
        FailureCase{"CopyOntoAFullDisk", "full:.~trax*", COPY, nullptr, 9, COPIES_FAILED, OLD_COPIES},
        FailureCase{"CopyIoErrorOnClose", "close:.~trax*=EIO", COPY, nullptr, 9, COPIES_FAILED,
                    OLD_COPIES},
        FailureCase{"CopyNotRenamedOverTheTarget", "rename:.~trax*=EIO", COPY, nullptr, 9,
                    COPIES_FAILED, OLD_COPIES},
        FailureCase{"CopyOnAReadOnlyFileSystem", "open:.~trax*=EROFS", COPY, nullptr, 9,
                    COPIES_FAILED, OLD_COPIES},
        FailureCase{"CopyToNewFilesOnAFullDisk", "full:.~trax*", "/c:copy ! D:\\NEW\\!", nullptr, 9,
                    {"copy C:\\W\\F1.TXT D:\\NEW\\F1.TXT  [ERR]", "copy C:\\W\\F2.TXT D:\\NEW\\F2.TXT  [ERR]",
                     "copy C:\\W\\F3.TXT D:\\NEW\\F3.TXT  [ERR]"},
                    {{"d/NEW/F1.TXT", std::nullopt}, {"d/NEW/F2.TXT", std::nullopt},
                     {"d/NEW/F3.TXT", std::nullopt}}},
        // The source cannot be opened for an I/O error: the old copy stays.
        FailureCase{"CopySourceIoError", "open:*/c/W/F2.TXT=EIO", COPY, nullptr, 9,
                    {"copy C:\\W\\F1.TXT D:\\SAVE\\F1.TXT", "copy C:\\W\\F2.TXT D:\\SAVE\\F2.TXT  [ERR]",
                     "copy C:\\W\\F3.TXT D:\\SAVE\\F3.TXT"},
                    {{"d/SAVE/F1.TXT", "one"}, {"d/SAVE/F2.TXT", "old two"}, {"d/SAVE/F3.TXT", "three"}}},
        // A read-only target is refused by the DOS rules: no failure.
        FailureCase{"CopyOntoAReadOnlyTargetIsRefused", "", COPY, "d/SAVE/F2.TXT", 0,
                    {"copy C:\\W\\F1.TXT D:\\SAVE\\F1.TXT", "copy C:\\W\\F2.TXT D:\\SAVE\\F2.TXT",
                     "copy C:\\W\\F3.TXT D:\\SAVE\\F3.TXT"},
                    {{"d/SAVE/F1.TXT", "one"}, {"d/SAVE/F2.TXT", "old two"}, {"d/SAVE/F3.TXT", "three"}}}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return i.param.name; });

// The built-in interpreter's redirection whose file the host fails (its
// writes, or its open for want of descriptors) loses the command's output:
// a failure, with the error word where the command is logged.  A file the
// DOS rules refuse (read-only) is no failure.
struct RedirectionCase {
    const char* name;
    std::string faults;
    std::string command;
    bool readOnlyTarget;            // C:\OUT.TXT exists, read-only
    int code;
    const char* shown;              // on the console
    std::vector<std::string> log;   // the log's "del " lines; empty: no del
    std::map<std::string, std::optional<std::string>> files;  // below root; nullopt: absent
};

std::ostream& operator<<(std::ostream& os, const RedirectionCase& c) { return os << c.name; }

class RedirectionFailure : public Failures, public ::testing::WithParamInterface<RedirectionCase> {};

TEST_P(RedirectionFailure, Command_RedirectionTheHostFailsIsAFailure)
{
    const RedirectionCase& t = GetParam();
    if (t.readOnlyTarget) {
        root.file("c/OUT.TXT", "old");
        ASSERT_EQ(chmod((root.path() + "/c/OUT.TXT").c_str(), 0444), 0);
    }
    e2e::Result r = trax(t.faults, t.command);
    EXPECT_EQ(r.code, t.code) << lines(r.out) << r.err;
    EXPECT_NE(lines(r.out).find(t.shown), std::string::npos) << lines(r.out);
    if (!t.log.empty()) {
        EXPECT_EQ(logged(root.read("c/TRAX.LOG"), "del "), t.log);
    }
    for (const auto& [file, content] : t.files) {
        if (content) {
            EXPECT_EQ(root.read(file), *content) << file;
        } else {
            EXPECT_FALSE(root.has(file)) << file;
        }
    }
}

const char* const TYPE_APPENDED = "/c:type !>>C:\\OUT.TXT";
const char* const TYPE_WRITTEN = "/c:type !>C:\\OUT.TXT";
const char* const DEL_REDIRECTED = "/c:del ! >C:\\OUT.TXT";

INSTANTIATE_TEST_SUITE_P(
    E2E, RedirectionFailure,
    ::testing::Values(
        RedirectionCase{"AppendedOntoAFullDisk", "full:OUT.TXT", TYPE_APPENDED, false, 9, "Write failure", {}, {}},
        RedirectionCase{"WrittenOntoAFullDisk", "full:OUT.TXT", TYPE_WRITTEN, false, 9, "Write failure", {}, {}},
        RedirectionCase{"WriteIoError", "write:OUT.TXT=EIO", TYPE_WRITTEN, false, 9, "Write failure", {}, {}},
        RedirectionCase{"CloseIoError", "close:OUT.TXT=EIO", TYPE_APPENDED, false, 9, "Write failure", {}, {}},
        RedirectionCase{"NoDescriptorToOpen", "open:OUT.TXT=EMFILE", TYPE_APPENDED, false, 9,
                        "File creation error", {}, {{"c/OUT.TXT", std::nullopt}}},
        RedirectionCase{"ReadOnlyFileSystem", "open:OUT.TXT=EROFS", TYPE_WRITTEN, false, 9,
                        "File creation error", {}, {{"c/OUT.TXT", std::nullopt}}},
        // A host program's output file: the program does not start.
        RedirectionCase{"HostProgramWithoutADescriptor", "open:OUT.TXT=EMFILE", "/c:cat ! >C:\\OUT.TXT", false, 9,
                        "File creation error", {}, {{"c/OUT.TXT", std::nullopt}}},
        RedirectionCase{"HostProgramWritten", "", "/c:cat ! >>C:\\OUT.TXT", false, 0, "", {},
                        {{"c/OUT.TXT", "onetwothree"}}},
        // The del runs nothing when its output has nowhere to go.
        RedirectionCase{"LoggedCommandNotRun", "open:OUT.TXT=EMFILE", DEL_REDIRECTED, false, 9,
                        "File creation error",
                        {"del C:\\W\\F1.TXT >C:\\OUT.TXT  [ERR]", "del C:\\W\\F2.TXT >C:\\OUT.TXT  [ERR]",
                         "del C:\\W\\F3.TXT >C:\\OUT.TXT  [ERR]"},
                        {{"c/W/F1.TXT", "one"}, {"c/W/F2.TXT", "two"}, {"c/W/F3.TXT", "three"}}},
        RedirectionCase{"ReadOnlyTargetIsRefused", "", TYPE_APPENDED, true, 0, "File creation error", {},
                        {{"c/OUT.TXT", "old"}}},
        RedirectionCase{"Written", "", TYPE_APPENDED, false, 0, "", {}, {{"c/OUT.TXT", "onetwothree"}}},
        RedirectionCase{"LoggedCommandRun", "", DEL_REDIRECTED, false, 0, "",
                        {"del C:\\W\\F1.TXT >C:\\OUT.TXT", "del C:\\W\\F2.TXT >C:\\OUT.TXT",
                         "del C:\\W\\F3.TXT >C:\\OUT.TXT"},
                        {{"c/W/F1.TXT", std::nullopt}, {"c/W/F2.TXT", std::nullopt}, {"c/W/F3.TXT", std::nullopt}}}),
    [](const ::testing::TestParamInfo<RedirectionCase>& i) { return i.param.name; });

// COMSPEC names a program that cannot run the command: nothing is done, and
// that is a failure; a program that runs has its own status, which is no
// failure of the run.
struct ComspecCase {
    const char* name;
    std::string comspec;  // "@" stands for root's host path
    const char* script;   // written to root/prog.sh (made executable when it begins with #!)
    int code;
    bool failed;          // the log lines carry the error word, the console names COMSPEC
    bool deleted;         // the program deleted the files
};

std::ostream& operator<<(std::ostream& os, const ComspecCase& c) { return os << c.name; }

class ComspecStart : public Failures, public ::testing::WithParamInterface<ComspecCase> {};

TEST_P(ComspecStart, Command_InterpreterThatDoesNotStartIsAFailure)
{
    const ComspecCase& t = GetParam();
    if (t.script != nullptr) {
        root.file("prog.sh", t.script);
        if (std::string(t.script).rfind("#!", 0) == 0) {
            ASSERT_EQ(chmod((root.path() + "/prog.sh").c_str(), 0755), 0);
        }
    }
    std::string comspec = t.comspec;
    if (comspec[0] == '@') comspec = root.path() + comspec.substr(1);
    Invocation h = invocation({"C:\\W\\*.TXT", "/c:del!"});
    h.env["COMSPEC"] = comspec;
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, t.code) << lines(r.out) << r.err;
    std::string word = t.failed ? "  [ERR]" : "";
    EXPECT_EQ(logged(root.read("c/TRAX.LOG"), "del "),
              (std::vector<std::string>{"del C:\\W\\F1.TXT" + word, "del C:\\W\\F2.TXT" + word,
                                        "del C:\\W\\F3.TXT" + word}));
    EXPECT_EQ(lines(r.out).find("missing command interpreter - " + comspec) != std::string::npos, t.failed)
        << lines(r.out);
    for (const char* f : {"c/W/F1.TXT", "c/W/F2.TXT", "c/W/F3.TXT"}) {
        EXPECT_EQ(root.has(f), !t.deleted) << f;
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, ComspecStart,
    ::testing::Values(
        ComspecCase{"MissingHostProgram", "@/none/sh", nullptr, 9, true, false},
        ComspecCase{"NotExecutable", "@/prog.sh", "exit 0\n", 9, true, false},
        ComspecCase{"MissingDosPath", "C:\\NONE.COM", nullptr, 9, true, false},
        ComspecCase{"ProgramOnThePath", "none-such-interpreter", nullptr, 9, true, false},
        ComspecCase{"RunsAndFails", "@/prog.sh", "#!/bin/sh\nexit 3\n", 0, false, false},
        ComspecCase{"RunsAndDeletes", "@/prog.sh", "#!/bin/sh\nrm -- \"$(printf '%s' \"$2\" | sed 's/.*\\\\//')\"\n", 0,
                    false, true}),
    [](const ::testing::TestParamInfo<ComspecCase>& i) { return i.param.name; });

// A copy over an existing file is a new file with the old one's mode,
// owner, group and DOS attributes (archive set); a hard link of the old
// one elsewhere keeps the old bytes.
TEST_F(Failures, Copy_OverAnExistingFileKeepsItsModeOwnerAndAttributes)
{
    std::string target = root.path() + "/d/SAVE/F1.TXT";
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    bool owned = chown(target.c_str(), 1234, 2345) == 0;
    bool attributes = setxattr(target.c_str(), "user.DOSATTRIB", "0x4", 3, 0) == 0;
    ASSERT_EQ(link(target.c_str(), (root.path() + "/outside/LINK.TXT").c_str()), 0);

    e2e::Result r = trax("", COPY);
    EXPECT_EQ(r.code, 0) << lines(r.out);
    EXPECT_EQ(root.read("d/SAVE/F1.TXT"), "one");
    EXPECT_EQ(root.read("outside/LINK.TXT"), "old one");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_nlink, 1u);
    if (owned) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
    }
    if (attributes) {
        char value[16] = {};
        ASSERT_GT(getxattr(target.c_str(), "user.DOSATTRIB", value, sizeof value - 1), 0);
        EXPECT_STREQ(value, "0x24") << "system kept, archive set";
    }
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// A name of the copies' temporaries is no entry of the DOS view; a name
// like it that is not one is.
TEST_F(Failures, Listing_LeavesOutTheCopiesTemporaries)
{
    root.file("c/W/.~trax-0123abcd.tmp", "half");
    root.file("c/W/.~trax-0123abcd.txt", "kept");
    Invocation h;
    h.args = {"C:\\W\\*.*"};
    h.env["TRAX_DRIVES"] = "C=" + root.path() + "/c";
    h.cwd = root.path() + "/c";
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 0);
    std::string out = lines(r.out);
    EXPECT_NE(out.find("\n4 " + FILES + " "), std::string::npos) << out;
}

// A real full disk: the copy does not fit beside the old file, so the old
// file stays whole, and the run says it failed.
TEST_F(Failures, Copy_OnAFullFileSystemLeavesTheOldFileWhole)
{
    std::string small = root.path() + "/small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "no tmpfs to mount: " << std::strerror(errno);
    }
    std::string old(40 * 1024, 'o');
    {
        FILE* f = std::fopen((small + "/BIG.DAT").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(old.data(), 1, old.size(), f);
        std::fclose(f);
        f = std::fopen((small + "/FILLER").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::string block(4096, 'z');
        struct statvfs s;
        while (statvfs(small.c_str(), &s) == 0 && s.f_bavail * s.f_frsize > 5 * 4096 &&
               std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    root.file("c/BIG/BIG.DAT", std::string(100 * 1024, 'n'));
    Invocation h;
    h.args = {"C:\\BIG\\*.DAT", "/c:copy ! D:\\!"};
    h.env["TRAX_DRIVES"] = "C=" + root.path() + "/c;D=" + small;
    h.cwd = root.path() + "/c";
    e2e::Result r = e2e::run(*program, h);
    std::string kept = root.read("small/BIG.DAT");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(small)) left.push_back(e.path().filename());
    umount2(small.c_str(), MNT_DETACH);
    EXPECT_EQ(r.code, 9) << lines(r.out);
    EXPECT_NE(lines(r.out).find("Insufficient disk space"), std::string::npos) << lines(r.out);
    EXPECT_EQ(kept.size(), old.size());
    EXPECT_TRUE(kept == old);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"BIG.DAT", "FILLER"}));
    EXPECT_EQ(logged(root.read("c/TRAX.LOG"), "copy "),
              std::vector<std::string>{"copy C:\\BIG\\BIG.DAT D:\\BIG.DAT  [ERR]"});
}

}  // namespace
