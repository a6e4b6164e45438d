/*
** keys.h - keys from redirected input, the same on the Linux and the
** Windows builds.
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

} // namespace common

#endif
