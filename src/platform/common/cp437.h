/*
** cp437.h - code page 437 and Unicode, shared by the Linux and the Windows
** builds.
*/
#ifndef TRAX_COMMON_CP437_H
#define TRAX_COMMON_CP437_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace common {

/* The Unicode character of code page 437 byte `c`; bytes below 0x80 are
** themselves (control characters stay control characters). */
uint32_t cp437ToUnicode(unsigned char c);

/* The UTF-8 bytes of code page 437 character `c` into `out`; the length. */
int cp437ToUtf8(unsigned char c, char out[4]);

/* The code page 437 byte of a Unicode character; -1 when it has none.
** Characters below 0x80 are themselves. */
int cp437FromUnicode(uint32_t codePoint);

/* UTF-8 text in code page 437; characters without a code page 437 byte,
** and bytes that are not UTF-8, become `missing`: '?' for text that is only
** shown, FFh for text that names files (a '?' there would be a wildcard;
** FFh stands in no DOS name, so such a name matches nothing). */
const char MISSING_SHOWN = '?';
const char MISSING_IN_NAMES = '\xFF';
std::string utf8ToCp437(const char* text, char missing = MISSING_SHOWN);

/* Turns UTF-8 bytes into code page 437 bytes.  An incomplete sequence at
** the end is left in `rest` (when given) for the bytes still to come. */
void decodeUtf8(const unsigned char* p, size_t n, std::string* out, std::string* rest,
                char missing = MISSING_SHOWN);

} // namespace common

#endif
