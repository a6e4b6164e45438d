/*
** shared.h - what the internal commands share: COMMAND.COM's messages,
** switches and questions, file arguments read as searches, and the
** handlers the table names (commands.cpp).
*/
#ifndef TRAX_HOST_SHELL_COMMANDS_SHARED_H
#define TRAX_HOST_SHELL_COMMANDS_SHARED_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/shell/commands.h"
#include "platform/platform.h"

namespace host::commands {

/* ------------------------------------------------------------ messages */

const char* const FILE_NOT_FOUND = "File not found";
const char* const PATH_NOT_FOUND = "Path not found";
const char* const ACCESS_DENIED = "Access denied";
const char* const INVALID_DRIVE = "Invalid drive";
const char* const INVALID_DIRECTORY = "Invalid directory";
const char* const PARAMETER_MISSING = "Required parameter missing";
const char* const DUPLICATE_OR_NOT_FOUND = "Duplicate file name or file not found";
const char* const CANNOT_MAKE_DIRECTORY = "Unable to create directory";
const char* const CANNOT_REMOVE_DIRECTORY = "Invalid path, not directory, or directory not empty";
const char* const CREATION_ERROR = "File creation error";
const char* const DEVICE_NOT_AVAILABLE = "Device not available";

/* true for an error that tells the host ran out of descriptors or memory,
** or could not read: no answer of the DOS rules, but a failure. */
bool outOfResources(int error);

/* Shows "text - what" on the console. */
void messageWith(const char* text, const std::string& what);

/* Shows `text` with the DOS path and the host entries that hold its name
** without one owning it; false when there are none. */
bool heldNameMessage(const char* text, const std::string& dosPath, const std::vector<std::string>& holders);

/* true, with the message shown, when the file argument `dosPath` names no
** entry because several host entries claim its name. */
bool contestedArgument(const std::string& dosPath);

/* ------------------------------------------------------------ names, switches and questions */

/* true when `s` holds a * or a ?. */
bool hasWildcards(const std::string& s);

/* true when `s` ends in '\', '/' or ':'. */
bool endsWithSeparator(const std::string& s);

/* The file arguments and switches of a command.  A switch not in
** `allowed` (upper case, with its '/') is refused with COMMAND.COM's
** message; false then. */
bool takeSwitches(const ShellContext& ctx, std::initializer_list<const char*> allowed,
                  std::vector<std::string>* files, std::vector<std::string>* switches);

/* takeSwitches, and then at least `least` and at most `most` file
** arguments; false, with COMMAND.COM's message, when there are fewer or
** more. */
bool takeArguments(const ShellContext& ctx, std::initializer_list<const char*> allowed, size_t least,
                   size_t most, std::vector<std::string>* files, std::vector<std::string>* switches);

bool hasSwitch(const std::vector<std::string>& switches, const char* which);

/* Asks `question` until the answer begins with one of `letters` (upper
** case); gives that letter, or 0 at the end of input, which counts as no. */
char ask(ShellContext& ctx, const std::string& question, const char* letters);

/* ------------------------------------------------------------ file arguments and searches */

enum SearchResult { SEARCH_OK, SEARCH_NO_DRIVE, SEARCH_NO_PATH };

/* A file argument as a search: the directory part as typed (so found
** names can be put after it) and the pattern. */
struct FileSearch {
    std::string dirPart;
    std::string pattern;
    HostPath dir;
    bool wholeDirectory = false; /* the argument named a directory */
};

/* Reads a file argument.  With `directoryMeansAll`, a directory stands
** for all files in it (DIR\*.*); an argument ending in '\' or ':' always
** does. */
SearchResult searchOf(const std::string& arg, bool directoryMeansAll, FileSearch* out);

/* searchOf, and when the argument names no drive or no directory,
** COMMAND.COM's message; false then. */
bool searchArgument(const std::string& arg, bool directoryMeansAll, FileSearch* out);

/* Every entry a search finds, taken at once: the commands change the
** directory while they go through the names. */
std::vector<FindRecord> findAll(const std::string& pattern, uint16_t mask);

/* true, with the message `text` (or the host entries that claim the
** name), when the search of `pattern` found nothing. */
bool noneFound(const std::vector<FindRecord>& found, const std::string& pattern, const char* text);

/* true when all 11 characters of the pattern match anything: "*.*". */
bool matchesEverything(const std::string& pattern);

/* ------------------------------------------------------------ the handlers */

/* What the table's handlers are; each is defined in the file of its
** command. */
using Command = int(ShellContext& ctx);

Command deleteCommand, copyCommand, renameCommand, typeCommand; /* del, copy, ren, type.cpp */
Command echoCommand, remarkCommand;                             /* echo.cpp: ECHO, REM */
Command makeDirCommand, removeDirCommand, changeDirCommand;     /* dirs.cpp: MD, RD, CD */
Command dirCommand, gotoCommand, callCommand;                   /* dir.cpp; flow.cpp: GOTO, CALL */

} // namespace host::commands

#endif
