/*
** dirs.cpp - MD, RD and CD (and MKDIR, RMDIR, CHDIR): making, removing and
** changing directories.
*/
#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/streams.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/run.h"
#include "platform/platform.h"

namespace host::commands {

namespace {

/* The one directory argument of MD, RD and CD; false (with the message)
** when there is none or more than one, or a switch. */
bool oneArgument(ShellContext& ctx, bool required, std::string* arg)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeArguments(ctx, {}, required ? 1 : 0, 1, &files, &switches)) {
        return false;
    }
    *arg = files.empty() ? std::string() : files[0];
    return true;
}

} // namespace

int makeDirCommand(ShellContext& ctx)
{
    std::string arg;
    if (!oneArgument(ctx, true, &arg)) {
        return 0;
    }
    HostPath path;
    if (resolveDosPath(arg.c_str(), &path) != RESOLVE_OK || path.exists || path.isRoot ||
        !isShortName(upperName(path.dosParts.back())) || deviceOf(arg.c_str()) != DEVICE_NONE ||
        makeDirEntry(path) != 0) {
        if (!heldNameMessage(CANNOT_MAKE_DIRECTORY, arg, path.holders)) {
            message(CANNOT_MAKE_DIRECTORY);
        }
    }
    return 0;
}

int removeDirCommand(ShellContext& ctx)
{
    std::string arg;
    if (!oneArgument(ctx, true, &arg)) {
        return 0;
    }
    if (removeDir(arg.c_str()) != 0) {
        message(CANNOT_REMOVE_DIRECTORY);
    }
    return 0;
}

int changeDirCommand(ShellContext& ctx)
{
    std::string arg;
    if (!oneArgument(ctx, false, &arg)) {
        return 0;
    }
    bool driveOnly = arg.size() == 2 && arg[1] == ':';
    if (arg.empty() || driveOnly) {
        HostPath here;
        if (resolveDosPath(driveOnly ? arg.c_str() : ".", &here) != RESOLVE_OK ||
            !driveMapped(here.drive)) {
            message(INVALID_DRIVE);
            return 0;
        }
        ctx.out->print("%s\n", dosForm(here.drive, here.dosParts).c_str());
        return 0;
    }
    int16_t result = changeDir(arg.c_str());
    if (result != 0) {
        message(result == DOS_INVALID_DRIVE ? INVALID_DRIVE : INVALID_DIRECTORY);
    }
    return 0;
}

} // namespace host::commands
