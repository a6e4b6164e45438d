// Runs the real trax binary in temporary trees: a drive map, scripted
// standard input, a message file of the tests' own, and the console
// output, files and exit code to compare.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tempdir.h"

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

// A copy of trax in a directory of its own, with a message file beside it.
class Program {
public:
    // `messages`: the message file's content; nullptr for none.
    // `installed`: laid out as installed, the program in bin/ and its
    // message file in share/trax/.
    explicit Program(const char* messages, bool installed = false);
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

}  // namespace e2e
