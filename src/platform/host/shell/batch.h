/*
** batch.h - batch files, and trax-cmd, the interpreter as a program of
** its own.
*/
#ifndef TRAX_HOST_SHELL_BATCH_H
#define TRAX_HOST_SHELL_BATCH_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/shell/run.h"

namespace host {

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

/* Runs a batch file line by line: blank lines and ":labels" are passed
** over; "@" before a command keeps it from being shown; while ECHO is on,
** each command is shown after a prompt.  GOTO goes to a label; a batch file
** named without CALL takes the place of this one.  Gives the exit status of
** the last command run (0 when none was). */
int runBatch(LineSource* lines, std::vector<std::string> args, ShellState* state);

/* The entry of trax-cmd (argument 0 its own path):
**   trax-cmd /c COMMAND TEXT   runs one command (a batch file too)
**   trax-cmd BATCH.BAT [ARGS]  runs a batch file
**   trax-cmd /?                shows the commands it knows
** The exit code is that of the last command. */
int16_t commandMain(int16_t argc, char** argv);

} // namespace host

#endif
