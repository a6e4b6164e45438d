/*
** keys.h - keys from input bytes (redirected input, and a terminal's
** lines), the same on the Linux and the Windows builds.
*/
#ifndef TRAX_COMMON_KEYS_H
#define TRAX_COMMON_KEYS_H

#include <cstdint>

namespace common {

/* The DOS key of the next byte of redirected input: CR, LF and CR LF are
** each one Enter (13), every other byte is itself, and the end of the
** input gives ' ' (a pause goes on).  `nextByte` takes the next byte
** (-1 at the end); `skipLf` is set after a CR, so that the LF of a CR LF
** is passed over when it comes. */
int16_t redirectedKey(int (*nextByte)(), bool* skipLf);

/* Passes over the LF of an Enter whose CR was taken (`skipLf`), once the
** next byte has come into the input record `in` (its `buf` from `pos` to
** `len`). */
template <class Input>
void dropLfOfEnter(Input& in)
{
    if (in.skipLf && in.pos < in.len) {
        if (in.buf[in.pos] == '\n') {
            in.pos++;
        }
        in.skipLf = false;
    }
}

/* true when a key waits in `in`, the LF of an Enter not counted.
** `readMore()` reads what the input has now (false when nothing came, or
** at its end); a second look when all a read brought was that LF. */
template <class Input, class ReadMore>
bool keyWaiting(Input& in, ReadMore readMore)
{
    for (int look = 0; look < 3; look++) {
        dropLfOfEnter(in);
        if (in.pos < in.len) {
            return true;
        }
        if (!readMore()) {
            break;
        }
    }
    dropLfOfEnter(in);
    return in.pos < in.len;
}

} // namespace common

#endif
