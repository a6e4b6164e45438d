/*
** text.h - small text helpers shared by the core: bounded copies, ASCII case,
** and the number reading of the command line and the message file.
*/
#ifndef TRAX_TEXT_H
#define TRAX_TEXT_H

#include <cstdint>

/* Copies at most size - 1 bytes of src and terminates dst. */
void copyText(char* dst, const char* src, int16_t size);

/* Appends src to the text in dst, keeping within size bytes in all. */
void appendText(char* dst, const char* src, int16_t size);

char upperChar(char c);
char lowerChar(char c);
void upperText(char* text);

/* 1 when text begins with word, compared without regard to case. */
int16_t startsWithNoCase(const char* text, const char* word);

/* 1 when a and b are equal without regard to case. */
int16_t equalsNoCase(const char* a, const char* b);

/* Reads a signed decimal number as atol does: leading blanks and one sign,
** then digits up to the first other character; no digits give 0.  At most
** `limit` characters are looked at (-1: no limit).  The value saturates at
** the 32-bit range. */
int32_t readDecimal(const char* text, int16_t limit);

/* 1 when the text holds the character. */
int16_t holdsChar(const char* text, char c);

/* a + b, or the largest 64-bit value where the sum would not fit: a total
** stops at its largest value, never wraps to a small one. */
uint64_t addCapped(uint64_t a, uint64_t b);

/* The last character of a text, 0 for an empty one. */
char lastChar(const char* text);

/* Replaces what follows the last dot of the path's last component with
** `ext`, or appends a dot and `ext` when that component has no dot. */
void replaceExtension(char* path, int16_t size, const char* ext);

/* dir, a backslash unless dir ends in one (a drive root), and name. */
void joinPath(char* out, int16_t size, const char* dir, const char* name);

/* Appends the components of a backslash path to the full path "X:" or
** "X:\..." in `out`: "." stays, ".." goes back one component, never past
** the root (which is then "X:\"). */
void appendPathComponents(char* out, int16_t size, const char* text);

/* What the last component of a DOS path names, whatever its case and
** extension, with or without a trailing colon, in any directory: a file, a
** device that text can be written to (NUL, CON, PRN, LPT1 to LPT3), or
** another DOS device (AUX, CLOCK$, COM1 to COM9, LPT4 to LPT9). */
enum { DEVICE_NAME_NONE = 0, DEVICE_NAME_WRITABLE = 1, DEVICE_NAME_OTHER = 2 };
int16_t deviceNameKind(const char* path);

/* A text put together piece by piece in a fixed buffer: the fields of a
** listing line and a date, without the C formatting (which costs more than
** the rest of a listed file).  What does not fit is cut off where the C
** formatting would cut it: the buffer keeps the first size - 1 bytes and
** its terminating zero. */
struct TextBuilder {
    char* buf;
    int16_t size;
    int16_t used;
};

/* Starts an empty text in buf (size bytes, at least 1). */
void startText(TextBuilder* b, char* buf, int16_t size);

/* Appends text, padded with blanks to `width` characters: on the left
** when width is positive ("%8s"), on the right when negative ("%-12s"). */
void putText(TextBuilder* b, const char* text, int16_t width);

/* Appends value in decimal, padded on the left with `pad` (a blank or '0')
** to `width` digits ("%8llu", "%02d"). */
void putNumber(TextBuilder* b, uint64_t value, int16_t width, char pad);

/* Reads a number as "%i" does: decimal, octal after a leading 0, hex after
** 0x.  1 when a number was read. */
int16_t readInteger(const char* text, int32_t* value);

#endif
