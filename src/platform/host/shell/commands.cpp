/*
** commands.cpp - the table of the command interpreter's internal commands.
**
** Every command works through the seam (findFirst, deleteFile, renameFile,
** removeDir, changeDir, ...) and the drive map's resolveDosPath, so the
** names, attributes and drives are the ones trax itself sees.  Messages
** are COMMAND.COM's and go to the console; listings and copies of files go
** to the command's standard output.  Every internal command gives 0, as
** COMMAND.COM's do: the messages tell what went wrong.
**
** Each command (or small family) has its file in commands/: del.cpp,
** copy.cpp, ren.cpp, type.cpp, echo.cpp (ECHO, REM), dirs.cpp (MD, RD,
** CD), dir.cpp and flow.cpp (GOTO, CALL); commands/shared.h holds what
** they share.
*/
#include "platform/host/shell/commands.h"

#include <string>

#include "platform/host/fs/drives.h"
#include "platform/host/shell/commands/shared.h"

namespace host {

namespace {

using namespace commands;

/* What each command takes and does, after its name; aliases share it. */
const char* const CALL_HELP = "name [args]  runs a batch file and comes back";
const char* const CHANGE_DIR_HELP = "[d:][path]  shows or changes the current directory";
const char* const COPY_HELP = "source [destination] [/Y | /-Y]  copies files";
const char* const DELETE_HELP = "[d:][path]name [/P]  deletes files";
const char* const DIR_HELP = "[d:][path][name] [/B] [/W]  lists files and directories";
const char* const ECHO_HELP = "[ON | OFF | text], ECHO.  shows text or sets command echo";
const char* const GOTO_HELP = "label  goes on at :label in a batch file";
const char* const MAKE_DIR_HELP = "[d:]path  makes a directory";
const char* const REMOVE_DIR_HELP = "[d:]path  removes an empty directory";
const char* const REMARK_HELP = "[text]  a remark in a batch file";
const char* const RENAME_HELP = "[d:][path]name newname  renames files";
const char* const TYPE_HELP = "[d:][path]name  shows a text file";

const InternalCommand COMMANDS[] = {
    {"CALL", callCommand, CALL_HELP},
    {"CD", changeDirCommand, CHANGE_DIR_HELP},
    {"CHDIR", changeDirCommand, CHANGE_DIR_HELP},
    {"COPY", copyCommand, COPY_HELP},
    {"DEL", deleteCommand, DELETE_HELP},
    {"DIR", dirCommand, DIR_HELP},
    {"ECHO", echoCommand, ECHO_HELP},
    {"ERASE", deleteCommand, DELETE_HELP},
    {"GOTO", gotoCommand, GOTO_HELP},
    {"MD", makeDirCommand, MAKE_DIR_HELP},
    {"MKDIR", makeDirCommand, MAKE_DIR_HELP},
    {"RD", removeDirCommand, REMOVE_DIR_HELP},
    {"REM", remarkCommand, REMARK_HELP},
    {"REN", renameCommand, RENAME_HELP},
    {"RENAME", renameCommand, RENAME_HELP},
    {"RMDIR", removeDirCommand, REMOVE_DIR_HELP},
    {"TYPE", typeCommand, TYPE_HELP},
};

} // namespace

const InternalCommand* internalCommands(size_t* count)
{
    *count = sizeof COMMANDS / sizeof COMMANDS[0];
    return COMMANDS;
}

const InternalCommand* findInternalCommand(const std::string& name)
{
    std::string up = upperName(name);
    for (const InternalCommand& c : COMMANDS) {
        if (up == c.name) {
            return &c;
        }
    }
    return nullptr;
}

} // namespace host
