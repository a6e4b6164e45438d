/*
** names.h - how host names are spelled as DOS names, and how DOS patterns
** match.
**
** Host names are taken as UTF-8 and shown in code page 437.  A host name
** that is a valid 8.3 name once converted and upper-cased, and names no DOS
** device, is its own DOS name; every other one gets an alias (naming.h says
** how an alias is made and numbered).
**
** Patterns match as DOS matches them, field by field on the 8.3 name.  An
** aliased entry is reached by a wildcard pattern only when its host name
** matches the pattern too (hostNameMatches), so "*.TMP" never reaches
** "hello.tmpl" through its alias "HE...~1.TMP".
*/
#ifndef TRAX_COMMON_NAMES_H
#define TRAX_COMMON_NAMES_H

#include <string>

namespace common {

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

/* true when `name` (already upper case, code page 437) is a valid DOS 8.3
** name: 1 to 8 characters, optionally a dot and 1 to 3 more, each one that
** isDosNameChar allows. */
bool isShortName(const std::string& name);

/* true when the upper-case name, whatever its extension, names a DOS
** device: CON, PRN, AUX, NUL, CLOCK$, COM1-COM9, LPT1-LPT9. */
bool isDeviceName(const std::string& name);

/* A host name in code page 437 and DOS upper case; characters code page 437
** lacks, and bytes that are no UTF-8, become '?'. */
std::string dosSpellingOf(const std::string& hostName);

/* The host (UTF-8) spelling of a name given in code page 437. */
std::string hostSpellingOf(const std::string& dosName);

/* ------------------------------------------------------------ patterns */

/* The 11-character form of a name (8 name characters, 3 extension
** characters, blank padded) as DOS compares it.  "." and ".." keep their
** dots.  false when `name` is not an 8.3 name. */
bool nameFields(const std::string& name, char out[11]);

/* The 11-character form of a search pattern: '*' fills the rest of its
** field with '?'; characters past a field's width are dropped. */
void patternFields(const std::string& pattern, char out[11]);

/* true when the pattern fields match the name fields: '?' matches any
** character or the blank padding. */
bool fieldsMatch(const char pattern[11], const char name[11]);

/* true when every position of the pattern fields is '?' ("*.*"). */
bool matchesEveryName(const char pattern[11]);

/* true when the DOS name matches the pattern. */
bool dosPatternMatches(const std::string& pattern, const std::string& name);

/* true when the host name, split at its last dot into a name and an
** extension of any length, matches the pattern field by field under the
** same rules, case ignored. */
bool hostNameMatches(const std::string& pattern, const std::string& hostName);

/* The host name a COPY or REN pattern gives a source's host name: the name
** split at its last dot (a leading dot is part of the name), each part
** taken through the pattern's field ('*' keeps the rest, '?' one character,
** any other character stands for itself). */
std::string hostWildcardName(const std::string& pattern, const std::string& hostName);

} // namespace common

#endif
