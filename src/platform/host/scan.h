/*
** scan.h - the look at many entries of one directory at once: a stat of
** each (through links) and, where wanted, its user.DOSATTRIB value.
**
** A directory search needs both for every entry it finds.  Each look is a
** system call of its own; on a machine where those are slow, a few helper
** threads make the looks of one search side by side, relative to a
** descriptor of the directory (no path walk from the root).  The result is
** the same as looking at the entries one after the other during the
** search: the search waits for all of them.
*/
#ifndef TRAX_HOST_SCAN_H
#define TRAX_HOST_SCAN_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace host {

/* One entry to look at. */
struct ScanItem {
    const char* name;     /* in: the host name within the directory */
    bool wantValue;       /* in: read user.DOSATTRIB as well */
    int statError;        /* out: 0, or the errno of the failed stat */
    struct stat st;       /* out: the stat, through a link */
    ssize_t valueSize;    /* out: the value's size, -1 when none was read */
    int valueError;       /* out: the errno when valueSize is -1 */
    unsigned char value[256];
};

/* Looks at `count` entries of the directory `dirPath`, open as `dirFd`
** (-1: by path alone).  Returns when every item is filled. */
void scanEntries(int dirFd, const char* dirPath, ScanItem* items, size_t count);

/* How many items make it worth handing the looks to the helper threads. */
const size_t SCAN_PARALLEL_MIN = 12;

} // namespace host

#endif
