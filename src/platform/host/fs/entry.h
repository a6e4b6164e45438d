/*
** entry.h - one entry of a directory as DOS sees it: its host name, its
** DOS name, its kind, and what the latest look at it found.
**
** Entries live in the listing of their level (levels.h), in search order;
** helper threads make them too, for what they read ahead (pool.h).
*/
#ifndef TRAX_HOST_FS_ENTRY_H
#define TRAX_HOST_FS_ENTRY_H

#include <cstdint>
#include <string>

namespace host {

enum class EntryKind : uint8_t { File, Directory };

/* What a look at an entry found. */
enum class Look : uint8_t {
    Unknown, /* not looked at during this visit */
    Seen,    /* size, date and attribute hold what the look found */
    Failed,  /* gone, or no longer of its kind */
};

/* One entry of a level, as DOS sees it. */
struct Entry {
    std::string hostName;
    char dosName[13];      /* 8.3, upper case, code page 437 */
    char shortName[13];    /* the file system's own short name (vfat), else empty */
    EntryKind kind;
    bool link;             /* a symbolic link to a regular file */
    bool aliased;          /* dosName is an alias, not the host name itself */
    bool gone;             /* removed: no search finds it any more */
    Look look;
    bool attributesRead;   /* the look read the DOS attributes; false: `attribute` holds the host's own */
    uint8_t attribute;     /* ATTR_* */
    uint16_t date;         /* DOS date and time words */
    uint16_t time;
    uint64_t size;         /* bytes */
    bool dated = false;    /* date and time are those of host time `mtime` */
    int64_t mtime = 0;
};

/* true when a look at entry `e` is still to be made: none this visit, or
** one that left out the attributes now wanted. */
inline bool lookWanted(const Entry& e, bool attributes)
{
    return e.look == Look::Unknown || (attributes && e.look == Look::Seen && !e.attributesRead);
}

} // namespace host

#endif
