/*
** lookahead.h - looking at many entries of one directory at once: a stat of
** each and, where wanted, its user.DOSATTRIB value.
**
** Each look is a system call of its own; a few helper threads make the
** looks of one batch side by side, relative to the directory's descriptor.
** The result is the same as looking at the entries one after the other:
** the caller waits for all of them.  TRAX_THREADS sets the number of
** helpers (0: none; unset: one fewer than the processors, at most 7).  When
** no thread can be started, the looks are made by the caller alone.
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

/* Looks at `count` entries of the directory open as `dirFd`.  Returns when
** every item is filled. */
void lookSideBySide(int dirFd, LookItem* items, size_t count);

/* The same, made one after the other by the calling thread. */
void lookInTurn(int dirFd, LookItem* items, size_t count);

/* The number of helper threads TRAX_THREADS asks for (or one fewer than
** the processors, at most 7). */
unsigned helperCount();

/* How many items make it worth handing the looks to the helper threads. */
const size_t LOOK_PARALLEL_MIN = 8;

} // namespace host

#endif
