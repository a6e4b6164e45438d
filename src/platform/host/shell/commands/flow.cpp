/*
** flow.cpp - GOTO and CALL: the commands that steer a batch file.
*/
#include <string>

#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/run.h"

namespace host::commands {

int gotoCommand(ShellContext& ctx)
{
    if (ctx.batch == nullptr) {
        return 0; /* nothing to go to outside a batch file */
    }
    std::string label = ctx.args.empty() ? std::string() : ctx.args[0];
    if (!label.empty() && label[0] == ':') {
        label.erase(0, 1);
    }
    ctx.batch->gotoPending = true;
    ctx.batch->gotoLabel = label;
    return 0;
}

int callCommand(ShellContext& ctx)
{
    size_t start = ctx.tail.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    return runCommandLine(ctx.tail.substr(start), ctx.state, ctx.batch, true);
}

} // namespace host::commands
