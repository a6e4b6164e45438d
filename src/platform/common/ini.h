/*
** ini.h - the INI reader of the machine profile, shared by the Linux and
** the Windows builds.
**
** It reads exactly as inih (Debian's libinih, release 55, with its default
** options) does: a line at a time from a reader; a UTF-8 byte order mark
** taken off the first line; blanks around names and values taken off;
** lines starting with ; or # and empty lines ignored; an inline comment
** from a ; after a blank; "name = value" or "name : value"; a line that
** starts with blanks after a key continues it (the handler gets the same
** name again, with the whole rest of the line: no inline comment there); section and key names cut to 49 characters; lines of up to
** `num` - 3 characters (the reader sees `num`).  Parsing goes on after an
** error and returns the number of the first line in error (a line the
** handler refused, a section header without its ], a line that is none of
** these), 0 when there was none.
*/
#ifndef TRAX_COMMON_INI_H
#define TRAX_COMMON_INI_H

namespace common {

/* Fills `line` (of `num` bytes) with the next line, its newline included,
** as fgets does; null at the end. */
typedef char* (*IniReader)(char* line, int num, void* stream);

/* Takes one key; non-zero when it was good. */
typedef int (*IniHandler)(void* user, const char* section, const char* name, const char* value);

/* The longest line the reader is given room for, 3 more than the longest
** line (for CR, LF and the closing zero). */
const int INI_LINE_BYTES = 200;

int iniParseStream(IniReader reader, void* stream, IniHandler handler, void* user);

} // namespace common

#endif
