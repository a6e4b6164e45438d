/*
** drives.h - the drive map of the Linux layer, each drive's current
** directory, and the resolution of DOS paths to entries of held levels.
**
** A drive letter stands for a host directory (its root).  Each drive keeps
** its own current directory as a chain of levels (levels.h) from its root.
** A DOS path, relative or absolute, is resolved from the nearest held level
** whose DOS path is a prefix of it: the current directory's chain, or one
** of a few side levels kept for directories that commands use elsewhere.
** Each further component is looked up in the level's listing and opened
** without following a link; ".." is the chain's, never the kernel's, so no
** path leads outside its drive's root.
**
** drivemap.cpp reads TRAX_DRIVES into the drive table; drives.cpp holds the
** table (what is mounted where) and the current directories; resolve.cpp
** resolves DOS paths.
*/
#ifndef TRAX_HOST_FS_DRIVES_H
#define TRAX_HOST_FS_DRIVES_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/host/fs/entry.h"
#include "platform/host/fs/levels.h"
#include "platform/platform.h"

namespace host {

const int DRIVE_COUNT = 26;

/* ASCII upper case of a name. */
std::string upperName(const std::string& name);

/* ------------------------------------------------------------ the map */

/* Sets up the drives from a TRAX_DRIVES value: entries "X=DIR" or
** "X=DIR|LABEL" separated by ';'.  A null or empty value maps C: to the home
** directory and Z: to "/".  Chooses the current drive and directory from the
** host's current directory and finds the program's own path.  On a malformed
** value returns -1 with one line of explanation in `err` and leaves the map
** empty; 0 otherwise. */
int configureDrives(const char* driveList, char* err, size_t errSize);

/* true for a drive (0 = A) that setDrive may make current. */
bool driveMapped(int drive);

/* true when paths on this drive resolve: a mapped drive, or the letter that
** holds only the program's own directory. */
bool driveResolvable(int drive);

/* Host directory of a resolvable drive ("/srv/data"; "/" for the host root). */
const std::string& driveRoot(int drive);

/* Volume label of a drive, upper case; empty when it has none. */
const std::string& driveLabel(int drive);

/* The current drive, 0 = A. */
int currentDriveIndex();

/* The level of a drive's current directory; null when it has none. */
LevelRef currentLevel(int drive);

/* true when the directory of this identity is the current directory of a
** drive or lies on the way to one: a drive's root always does, nested in
** another drive or not (TRAX_DRIVES names it at the next start). */
bool holdsCurrentDir(dev_t dev, ino_t ino);

/* Checks the current drive's current directory and the levels above it
** against the tree (checkLevel); false when one was moved or replaced. */
bool checkCurrentPath();

/* The program's own path in DOS form (set up by configureDrives). */
const char* programDosPath();

/* ------------------------------------------------------------ resolving */

enum ResolveResult {
    RESOLVE_OK = 0,
    RESOLVE_NO_DRIVE,  /* the letter names no drive */
    RESOLVE_NO_PATH,   /* a directory on the way does not exist */
    RESOLVE_BAD_NAME,  /* a new last component is not a usable name */
};

/* A DOS path resolved on the host. */
struct HostPath {
    int drive = -1;                    /* 0 = A */
    std::vector<std::string> dosParts; /* the components in DOS form */
    LevelRef dir;                      /* the level holding the entry; a root: the root */
    int32_t index = -1;                /* the entry in `dir` when it exists */
    std::string name;                  /* its host name, or the new name; empty for a root */
    bool exists = false;               /* the named entry exists (a root always) */
    bool isRoot = false;
    EntryKind kind = EntryKind::File;  /* when it exists */
    std::string host;                  /* absolute host path: messages, host programs */
    std::string newDosName;            /* a new entry named by a DOS name: that name; empty for a host name */
    std::vector<std::string> holders;  /* host entries that hold the name without owning it */
};

/* Resolves a DOS path: an optional "X:", then a path absolute ("\...") or
** relative to that drive's current directory, with "." and ".." ("..": never
** above the root).  Every component but the last must be an existing
** directory.  A component names an entry as findEntry (levels.h) says: a
** valid 8.3 name only by the DOS names, anything else by its host name.  A
** last component that does not exist keeps the name as given (bytes from
** 80h, code page 437, become their UTF-8 form), but for a DOS name typed
** with a trailing dot ("NAME." is NAME) without that dot; when it is a contested DOS
** name, `holders` gets the host names that claimed it.  A device name is
** never a new entry (RESOLVE_BAD_NAME). */
ResolveResult resolveDosPath(const char* dosPath, HostPath* out);

/* A target named by its host name in the directory of the DOS path
** `dirPath`: the live entry of exactly that host name, else (for a host
** name that is its own 8.3 name) the entry owning that DOS name when its
** host name differs from `hostName` only in case, else a new entry of that
** host name.  Never another entry a DOS name reaches. */
ResolveResult resolveHostName(const std::string& dirPath, const std::string& hostName, HostPath* out);

/* Host names as messages show them: code page 437, separated by ", ". */
std::string holdersText(const std::vector<std::string>& holders);

/* The level of the directory a resolved path names (a root: the root);
** null when it names none or cannot be entered. */
LevelRef levelOf(const HostPath& path);

/* Splits a DOS path before its last component: `dirPart` gets everything up
** to and with the last '\', '/' or drive colon, `lastPart` the rest. */
void splitLastComponent(const char* dosPath, std::string* dirPart, std::string* lastPart);

/* The DOS form "X:\A\B" of drive `drive` and components `dosParts`. */
std::string dosForm(int drive, const std::vector<std::string>& dosParts);

/* Joins a host directory and a name. */
std::string joinHost(const std::string& dir, const std::string& name);

/* Drops the side levels (for tests that change the tree behind trax). */
void forgetSideLevels();

/* The walk ran out of descriptors or memory: what only speeds it up (the
** helpers' reads, the side levels) gives back what it holds, so that one
** more try can succeed. */
void giveBackForWalk();

/* true for an errno that says the walk's own descriptors or memory ran out. */
bool outOfResources(int error);

/* The DOS error for such an errno: 4 no descriptor left, 8 no memory left. */
int resourceError(int error);

/* Runs `step` (one of the seam's operations for the walk); when it runs
** out of memory, everything that only speeds the walk up gives back what
** it holds and `step` is tried once more.  `noMemory` when that fails too. */
template <typename Step, typename Result>
Result withMemoryRetry(Step step, Result noMemory)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        giveBackForWalk();
    }
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return noMemory;
    }
}

} // namespace host

#endif
