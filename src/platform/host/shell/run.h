/*
** run.h - running command lines in trax's own interpreter: a command's
** standard input and output, and what lasts from one command to the next.
*/
#ifndef TRAX_HOST_SHELL_RUN_H
#define TRAX_HOST_SHELL_RUN_H

#include <string>

#include "platform/platform.h"

namespace host {

struct BatchRun;

/* Where a command's output goes.  Text has '\n' line ends. */
class ShellOutput {
public:
    virtual ~ShellOutput() = default;
    virtual void write(const char* bytes, size_t n) = 0;
    void print(const char* fmt, ...) TRAX_PRINTF(2, 3);
};

/* Where a command's input comes from. */
class ShellInput {
public:
    virtual ~ShellInput() = default;
    /* The next line without its line end; false at the end of input. */
    virtual bool readLine(std::string* line) = 0;
    /* The answer to a question: the next word (a line of a file); false at
    ** the end of input. */
    virtual bool readAnswer(std::string* word);
};

/* The console, through the layer's console output and line input. */
class ConsoleOutput : public ShellOutput {
public:
    void write(const char* bytes, size_t n) override;
};

class ConsoleInput : public ShellInput {
public:
    bool readLine(std::string* line) override;
    bool readAnswer(std::string* word) override;
};

/* One line of the interpreter's own (an error, a question) on the console. */
void message(const char* text);

/* What lasts from one command to the next. */
struct ShellState {
    bool echoOn = true;
    int batchDepth = 0; /* batch files run inside one another (CALL) */
};

/* Runs one command line: the line is refused when it is longer than
** SHELL_LINE_MAX; then redirections, then an internal command, a drive
** change ("D:"), a batch file, or a host program.  Gives the exit status:
** 0 for internal commands, the program's status (128 + n for a signal), 1
** when the line cannot be run ("Bad command or file name" and the like).
** `called`: a batch file the line names runs and comes back (CALL) instead
** of taking the place of the batch file being run. */
int runCommandLine(const std::string& line, ShellState* state, BatchRun* batch,
                   bool called = false);

/* Runs one command for a program that goes on afterwards (runCommand):
** a fresh state, and the current drive and every drive's current directory
** are put back afterwards so that the program's own walk is not moved. */
int runCommandInProcess(const char* line);

} // namespace host

#endif
