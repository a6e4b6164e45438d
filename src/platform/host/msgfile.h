/*
** msgfile.h - where the Linux layer finds the program's message file, and
** how a path outside every drive is named to the user.
*/
#ifndef TRAX_HOST_MSGFILE_H
#define TRAX_HOST_MSGFILE_H

#include <string>

namespace host {

/* true when the locale the user chose for messages is German: the first of
** LC_ALL, LC_MESSAGES and LANG that is set and not empty names the
** language "de" ("de", "de_DE.UTF-8", "de_AT@euro", ...). */
bool messagesInGerman();

/* true when host directory `dir` holds the message file of program
** `program`: its name with the extension MSG, in any case. */
bool holdsMessageFile(const std::string& dir, const std::string& program);

/* The directory of an installed program's message file, for a program
** `program` in host directory `dir` that has none beside it: share/trax/de
** beside the program's bin directory when messagesInGerman() and it holds
** one, else share/trax when it holds one.  Empty when the message file lies
** beside the program (which always wins) or in neither place. */
std::string sharedMessageDir(const std::string& dir, const std::string& program);

} // namespace host

#endif
