/*
** hostshell.h - trax's own DOS command interpreter on Linux.
**
** runCommand uses it when no COMSPEC is set, and trax-cmd is the same
** interpreter as a program of its own.  It runs in process: internal
** commands (one table: DEL, COPY, REN, TYPE, ECHO, MD, RD, CD, DIR, ...)
** work through the seam and the drive map; any other command starts a host
** program with an argument vector, never through a host shell.
**
** Command text is code page 437, as the core has it.  Messages go to the
** console; what a command puts out goes to its standard output, which
** '>' and '>>' send to a file or a device.
**
** Sections
**   1. Reading a command line
**   2. Standard input and output of a command
**   3. The command table
**   4. Running commands
**   5. Batch files
**   6. trax-cmd
*/
#ifndef TRAX_HOSTSHELL_H
#define TRAX_HOSTSHELL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/platform.h"

namespace host {

/* ================================================= 1. Reading a command line */

/* The longest command line the interpreter takes.  COMMAND.COM's 127
** characters come from the DOS command tail; here a line only has to hold
** what trax builds (a command with two full DOS paths) and more. */
const size_t SHELL_LINE_MAX = 1023;

struct Redirections {
    std::string input;   /* "< NAME"; empty when none */
    std::string output;  /* "> NAME" or ">> NAME"; empty when none */
    bool append = false; /* ">>" */
};

enum LineCheck {
    LINE_OK = 0,
    LINE_PIPE,      /* a '|': pipes are not taken */
    LINE_NO_TARGET, /* a '<', '>' or '>>' without a name after it */
};

/* Takes the redirections out of `line`: each '<', '>' or '>>' with the name
** after it (blanks between them are allowed; the name ends at a blank or
** the next '<', '>' or '|').  The last one of a kind counts.  Text in
** double quotes is never a redirection.  `command` gets the rest, its
** leading blanks dropped. */
LineCheck takeRedirections(const std::string& line, std::string* command, Redirections* redirect);

/* Splits a command at the end of its name as COMMAND.COM does: the name
** ends at a blank or at one of / , ; = + " ; an internal command's name also
** ends at '.' or '\' ("CD..", "ECHO.", "CD\").  `tail` is everything after
** the name, its first character included. */
void splitCommandName(const std::string& command, std::string* name, std::string* tail);

/* The arguments of an internal command: separated by blanks, ',', ';' and
** '='; a '/' starts a new argument (a switch), so "DIR/B" and "A/Y" split. */
std::vector<std::string> splitArguments(const std::string& tail);

/* The arguments of a host program: separated by blanks only; double quotes
** keep blanks in an argument and are dropped. */
std::vector<std::string> splitProgramArguments(const std::string& tail);

/* The name `name` (an 8.3 name) gets from a wildcard name: where `pattern`
** has '?' (or a '*' that fills its field with '?') the character of `name`
** stays, elsewhere the pattern's character goes in ("*.BAK" on "A.TXT"
** gives "A.BAK").  Blanks drop out; an empty extension drops the dot. */
std::string wildcardName(const std::string& pattern, const std::string& name);

/* ============================================ 2. Standard input and output */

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

/* ==================================================== 3. The command table */

struct ShellState;
struct BatchRun;

/* What an internal command gets. */
struct ShellContext {
    ShellState* state;
    ShellOutput* out;
    ShellInput* in;
    BatchRun* batch;               /* the batch file being run; null for none */
    std::string name;              /* as typed, upper case */
    std::string tail;              /* after the name, redirections taken out */
    std::vector<std::string> args; /* the tail split by splitArguments */
};

/* An internal command's handler gives the exit status. */
typedef int (*CommandHandler)(ShellContext& ctx);

struct InternalCommand {
    const char* name;       /* upper case; an alias is a row of its own */
    CommandHandler handler;
    const char* help;       /* one line */
};

/* The table, and the number of its rows in `count`. */
const InternalCommand* internalCommands(size_t* count);

/* The row of `name` (without regard to case); null when it is none. */
const InternalCommand* findInternalCommand(const std::string& name);

/* ====================================================== 4. Running commands */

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

/* ========================================================== 5. Batch files */

/* The lines of a batch file. */
class LineSource {
public:
    virtual ~LineSource() = default;
    /* The next line without its line end (CR LF or LF); false at the end
    ** of the text or at a Ctrl-Z. */
    virtual bool nextLine(std::string* line) = 0;
    /* Goes back to the first line (GOTO); false when it cannot. */
    virtual bool rewind() = 0;
};

/* Lines of a text in memory. */
class TextLines : public LineSource {
public:
    explicit TextLines(std::string text) : text_(std::move(text)) {}
    bool nextLine(std::string* line) override;
    bool rewind() override;

private:
    std::string text_;
    size_t pos_ = 0;
};

/* Lines of a host file, read as they are needed; null when it cannot be
** opened. */
std::unique_ptr<LineSource> openBatchFile(const std::string& hostPath);

/* The same for a resolved DOS path. */
std::unique_ptr<LineSource> openBatchFile(HostPath& path);

/* A batch run's own state: its arguments and what its last command asked. */
struct BatchRun {
    std::vector<std::string> args;  /* %0 (the name as typed) .. */
    bool gotoPending = false;
    std::string gotoLabel;
    bool chainPending = false;      /* another batch file takes its place */
    std::string chainHost;
    std::vector<std::string> chainArgs;
};

/* Replaces %0..%9 with the arguments (none past the last), %% with %, and
** %NAME% with the value of environment variable NAME when it is set; any
** other '%' stays as it is. */
std::string expandBatchLine(const std::string& line, const std::vector<std::string>& args);

/* Runs a batch file line by line: blank lines and ":labels" are passed
** over; "@" before a command keeps it from being shown; while ECHO is on,
** each command is shown after a prompt.  GOTO goes to a label; a batch file
** named without CALL takes the place of this one.  Gives the exit status of
** the last command run (0 when none was). */
int runBatch(LineSource* lines, std::vector<std::string> args, ShellState* state);

/* ============================================================= 6. trax-cmd */

/* The entry of trax-cmd (argument 0 its own path):
**   trax-cmd /c COMMAND TEXT   runs one command (a batch file too)
**   trax-cmd BATCH.BAT [ARGS]  runs a batch file
**   trax-cmd /?                shows the commands it knows
** The exit code is that of the last command. */
int16_t commandMain(int16_t argc, char** argv);

} // namespace host

#endif
