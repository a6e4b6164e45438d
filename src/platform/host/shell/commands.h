/*
** commands.h - the interpreter's internal commands: one table of names,
** handlers and help lines.
*/
#ifndef TRAX_HOST_SHELL_COMMANDS_H
#define TRAX_HOST_SHELL_COMMANDS_H

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/shell/run.h"

namespace host {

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
    const char* help;       /* one line after the name: what it takes and does */
};

/* The table, and the number of its rows in `count`. */
const InternalCommand* internalCommands(size_t* count);

/* The row of `name` (without regard to case); null when it is none. */
const InternalCommand* findInternalCommand(const std::string& name);

} // namespace host

#endif
