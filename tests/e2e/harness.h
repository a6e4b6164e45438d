// Runs the real trax binary in temporary trees: a drive map, scripted
// standard input, a message file of the tests' own, and the console
// output, files and exit code to compare.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tempdir.h"
#include "texts.h"

namespace e2e {

struct Result {
    std::string out;   // standard output
    std::string err;   // standard error
    int code = -1;     // exit code, or 128 + signal
};

// A temporary directory, removed with everything in it when it goes.
class TempDir : public testdir::TempDir {
public:
    TempDir() : testdir::TempDir("e2e") {}
    // Creates a file (and its directories) below the directory.
    void file(const std::string& relative, const std::string& content = "");
    void dir(const std::string& relative);
    std::string read(const std::string& relative) const;
    bool has(const std::string& relative) const;
};

// The binaries a Program copies: trax, its command interpreter trax-cmd,
// and trax-faults, the build of trax whose host calls fail on request.
enum class Binary { Trax, Cmd, Faults };

// A copy of trax in a directory of its own, with a message file beside it.
class Program {
public:
    // `messages`: the message file's content; nullptr for none.
    // `installed`: laid out as installed, the program in bin/ and its
    // message file in share/trax/.
    explicit Program(const char* messages, bool installed = false);
    // A copy of `binary` under trax's name, run by the harness as trax is.
    Program(Binary binary, const char* messages);
    const std::string& path() const { return exe_; }
    const std::string& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string exe_;
};

// Sets a file's modification time to noon of the given day, local time.
void setDay(const std::string& path, int year, int month, int day);

// The tests' own message file (tests/data/e2e.msg).
std::string testMessages();

// A file's bytes, "" when it cannot be read.
std::string readFile(const std::string& path);

// The host names of the regular files in `dir`, not below it.
std::set<std::string> filesIn(const std::string& dir);
// The host names of the regular files below `dir`, relative to it.
std::set<std::string> filesBelow(const std::string& dir);

// Every entry below `root`, by its path after root: what `facts` records of
// its status, then for a link " -> " and where it leads, for a regular file
// " " and its bytes.
std::map<std::string, std::string> snapshot(const std::string& root,
                                            const std::function<std::string(const struct stat&)>& facts);

struct Invocation {
    std::vector<std::string> args;            // after the program name
    std::map<std::string, std::string> env;   // added to a clean environment
    std::string input;                        // standard input
    std::string cwd;                          // working directory
    // Standard output: "" a pipe the test reads; "-" closed; else a file
    // opened for writing ("/dev/full", a file on a small file system).
    std::string outputTo;
    size_t outputLimit = 0;  // with a pipe: it is closed after this many bytes (0: never)
    bool inputClosed = false; // standard input closed instead of the scripted pipe
    int timeoutSeconds = 20;
    // With `waitFor`: standard input stays open, nothing written, until the
    // output holds this text; then `meanwhile` runs (the test changes the
    // tree while the program waits for a key) and `input` follows.
    std::string waitFor;
    std::function<void()> meanwhile;
    // The program's descriptor limit, soft and hard (0: the tests' own);
    // it starts with standard input, output and error alone.
    int descriptorLimit = 0;
};

// The console without the walk's spinner and the wipe that follows it.
std::string lines(std::string out);

// Runs the program; kills it after the timeout (the result then says so).
// It starts with SIGPIPE at its default action, as from a shell.
Result run(const Program& program, const Invocation& how);

// The programs a suite runs, made when the suite starts and removed when it
// ends: `program` (trax with the tests' message file) and `interpreter`
// (trax-cmd).
class Programs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { makePrograms(Binary::Trax); }
    static void TearDownTestSuite();
    // `main` as the suite's program: trax-faults for a suite that fails host calls.
    static void makePrograms(Binary main);

    static Program* program;
    static Program* interpreter;
};

// C: and D: in temporary directories of their own.
class TwoDrives : public Programs {
protected:
    // The drive map: "C=<c>;D=<d>".
    virtual std::string drives() const;
    // The program's arguments and input with the drive map, in the root of C:.
    Invocation invocation(std::vector<std::string> args, const std::string& input = "") const;
    Result run(const Program& which, std::vector<std::string> args, const std::string& input = "") const;

    TempDir c;
    TempDir d;
};

// C: and D: side by side in one temporary directory: root/c and root/d.
class DrivesInRoot : public Programs {
protected:
    void SetUp() override;

    // The host path of `relative` below root.
    std::string at(const std::string& relative) const { return root.path() + "/" + relative; }
    std::string c() const { return at("c"); }
    // The drive map: "C=<root>/c;D=<root>/d".
    virtual std::string drives() const;
    // The program's arguments and input with the drive map, in the host
    // directory `cwd` below root.
    Invocation invocation(std::vector<std::string> args, const std::string& input = "",
                          const std::string& cwd = "c") const;

    TempDir root;
};

}  // namespace e2e
