/*
** names.h - how host names become DOS names: the characters a DOS name may
** hold, DOS upper case in code page 437, and the short aliases of host names
** that are no valid 8.3 names.
**
** Host names are taken as UTF-8 and shown in code page 437.  A host name
** that is a valid 8.3 name once converted and upper-cased is its own DOS
** name; every other one gets an alias in the LONGNA~1.TXT style.  The
** aliases of one directory are numbered over its host names in byte order,
** so the same directory content always gives the same aliases, whatever
** order the host lists it in.
*/
#ifndef TRAX_HOST_NAMES_H
#define TRAX_HOST_NAMES_H

#include <string>
#include <vector>

namespace host {

/* DOS upper case of one code page 437 character: ASCII letters, and the
** accented letters as DOS's upper-case table for code page 437 has them
** (e with acute becomes E with acute, a with circumflex becomes A). */
unsigned char dosUpperChar(unsigned char c);

/* DOS upper case of code page 437 text. */
std::string dosUpper(const std::string& text);

/* true when `c` may stand in a DOS name (upper case, code page 437):
** A-Z, 0-9, ! # $ % ' ( ) - @ _ { } ~ and the bytes from 80h but FFh (a
** blank that looks like none).  Never a character the command interpreter
** reads as syntax. */
bool isDosNameChar(unsigned char c);

/* A host name in code page 437 and DOS upper case; characters code page 437
** lacks, and bytes that are no UTF-8, become '?'. */
std::string dosSpellingOf(const std::string& hostName);

/* The host (UTF-8) spelling of a name given in code page 437. */
std::string hostSpellingOf(const std::string& dosName);

/* DOS names for the host names of one directory: `dosNames[i]` for
** `hostNames[i]`, all different.  A valid 8.3 name is kept (of host names
** that spell the same DOS name, the first in byte order keeps it); the rest
** get aliases.  An empty DOS name means none was left (about a million host
** names sharing one alias stem). */
void assignDosNames(const std::vector<std::string>& hostNames, std::vector<std::string>* dosNames);

} // namespace host

#endif
