/*
** comspec.cpp - running a command for the core: through the program COMSPEC
** names, or in process through trax's own interpreter when none is set.
*/
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/console/output.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/levels.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

extern char** environ;

/* The host program COMSPEC names: a DOS path through the drive map, or a
** host path or program name.  Empty when there is none to run. */
static std::string interpreterProgram()
{
    const char* comspec = getenv("COMSPEC");
    if (comspec == nullptr || *comspec == 0) {
        return std::string();
    }
    std::string value = comspec;
    bool dosPath = value.find('\\') != std::string::npos || (value.size() >= 2 && value[1] == ':');
    if (!dosPath) {
        return value;
    }
    host::HostPath path;
    if (host::resolveDosPath(comspec, &path) != host::RESOLVE_OK || !path.exists ||
        path.kind != host::EntryKind::File) {
        return std::string();
    }
    return path.host;
}

int16_t commandLineMax()
{
    return static_cast<int16_t>(host::SHELL_LINE_MAX);
}

/* Set by each runCommand: what trax's own interpreter reported, or that
** the program COMSPEC names could not run the command at all. */
static int16_t lastFailed;

/* The program COMSPEC names did not start: the command was not run, which
** is no answer of the DOS rules but a failure, named on the console. */
static int16_t notStarted(const char* comspec, int error)
{
    lastFailed = 1;
    consolePrint("Bad or missing command interpreter - %s (%s)\n", comspec, strerror(error));
    return 1;
}

int16_t commandFailed()
{
    return lastFailed;
}

/* What the interpreter's DEL says of a file it keeps. */
static void deleteMessage(int error)
{
    if (error == DOS_FILE_NOT_FOUND) {
        host::message("File not found");
    } else if (error == DOS_PATH_NOT_FOUND) {
        host::message("Path not found");
    } else if (error != 0) {
        host::message("Access denied");
    }
}

int16_t deleteFoundFile(const FindRecord* rec)
{
    const char* comspec = getenv("COMSPEC");
    if (comspec != nullptr && *comspec != 0) {
        return -1;
    }
    host::takeChangeFailure(); /* what went before is not this command's */
    host::LevelRef level;
    int32_t index = -1;
    int error = DOS_FILE_NOT_FOUND;
    if (host::handedEntry(rec, &level, &index)) {
        error = host::deleteLookedAt(*level, static_cast<uint32_t>(index));
    }
    deleteMessage(error);
    lastFailed = host::takeChangeFailure() ? 1 : 0;
    return 0;
}

int16_t runCommand(const char* command)
{
    lastFailed = 0;
    host::consoleFlush();
    /* (trax's own interpreter checks the directories it changes anything
    ** in, a host program's before it starts.) */
    /* Without COMSPEC, trax's own interpreter runs the command in process. */
    const char* comspec = getenv("COMSPEC");
    if (comspec == nullptr || *comspec == 0) {
        host::takeChangeFailure(); /* what went before is not this command's */
        int status = host::runCommandInProcess(command);
        lastFailed = host::takeChangeFailure() ? 1 : 0;
        return static_cast<int16_t>(status);
    }
    std::string program = interpreterProgram();
    if (program.empty()) {
        return notStarted(comspec, ENOENT);
    }
    /* The command acts where the walk stands: the directory it holds, not
    ** a path that could lead elsewhere by now. */
    if (!host::checkCurrentPath()) {
        return 1;
    }
    host::LevelRef here = host::currentLevel(host::currentDriveIndex());
    std::string switchC = "/c";
    std::string text = command;
    std::vector<char*> argv = {program.data(), switchC.data(), text.data(), nullptr};

    pid_t pid;
    int started = hostsys::spawnProcess(&pid, program.c_str(), here != nullptr ? here->fd : -1,
                                        argv.data(), environ);
    host::noteOutsideChange(); /* the program may change anything */
    if (started != 0) {
        return notStarted(comspec, started);
    }
    int status = 0;
    if (hostsys::waitProcess(pid, &status) != pid) {
        return 1;
    }
    if (WIFEXITED(status)) {
        return static_cast<int16_t>(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return static_cast<int16_t>(128 + WTERMSIG(status));
    }
    return 1;
}
