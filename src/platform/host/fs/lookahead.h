/*
** lookahead.h - looking at many entries of one directory: a stat of each
** and, where wanted, its user.DOSATTRIB value, relative to the directory's
** descriptor.  The pool's helpers (pool.h) share such looks of a large
** directory; each look is the same whoever makes it.
*/
#ifndef TRAX_HOST_FS_LOOKAHEAD_H
#define TRAX_HOST_FS_LOOKAHEAD_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace host {

/* One entry to look at. */
struct LookItem {
    const char* name = nullptr; /* in: the host name within the directory */
    bool follow = false;        /* in: through a link */
    bool wantValue = false;     /* in: read user.DOSATTRIB as well */
    bool wantAttributes = true; /* in: the DOS attributes are wanted at all (false: no read of them) */
    int statError = 0;          /* out: 0, or the errno of the failed stat */
    struct stat st;             /* out */
    ssize_t valueSize = -1;     /* out: the value's size, -1 when none was read */
    int valueError = 0;         /* out: the errno when valueSize is -1 */
    unsigned char value[64];     /* longer values are read again by readAttributes */
};

/* Looks at `count` entries of the directory open as `dirFd`, one after the
** other on the calling thread (any thread). */
void lookInTurn(int dirFd, LookItem* items, size_t count);

} // namespace host

#endif
