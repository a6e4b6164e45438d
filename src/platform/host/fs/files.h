/*
** files.h - operations on the entries of held levels: opening, creating,
** deleting, renaming, making and removing directories, attributes.
**
** Each one acts through the descriptor of the level that holds the entry
** and applies what it changed to that level at once.  Removals first check
** the level and those above it against the tree (checkLevel).  One rule
** for links: a link to a regular file is that file for reading; deleting
** and renaming act on the link itself; nothing is written or appended
** through a link.
**
** Failures give DOS error numbers: 2 file not found, 3 path not found,
** 5 access denied, 16 the current directory, 18 no more files.
*/
#ifndef TRAX_HOST_FS_FILES_H
#define TRAX_HOST_FS_FILES_H

#include <cstdint>

#include "platform/host/fs/drives.h"
#include "platform/platform.h"

namespace host {

/* Searches kept at once (findFirst); the least recently used one is
** dropped when a new search needs room.  A walk keeps one search per level,
** and the deepest path DOS can name has fewer levels than this. */
const int SEARCH_SLOTS = 160;

enum class OpenMode { Read, Write, Append };

/* Opens the file `path` names (resolveDosPath).  Read: an existing regular
** file (or link to one).  Write: a new file, or an existing one emptied.
** Append: a new file, or the end of an existing one.  Write and Append
** never go through a link and refuse a read-only file.  A new file is added
** to its level.  The descriptor, or -1 with errno. */
int openEntry(HostPath& path, OpenMode mode);

/* A file just created in `level` under the name `path` holds joins the
** level's entries, and `path` names it with the DOS name it was given. */
void addCreatedFile(Level& level, HostPath& path);

/* true when nothing stands in the way of a new entry `path` names: its
** name is no contested DOS name, and the directory listed afresh holds no
** entry of that host name nor one that claims that DOS name.  Otherwise
** `holders` names them. */
bool clearToCreate(HostPath& path);

/* What was written to the entry `path` names is on the disk: what was read
** of it is read again when next needed. */
void noteWritten(const HostPath& path);

/* Deletes the file `path` names, by DOS rules (a read-only file stays).
** 0 or a DOS error. */
int deleteEntry(HostPath& path);

/* The entry of `*level` a search handed out in `rec` (search.cpp); false
** when it is no more. */
bool handedEntry(const FindRecord* rec, LevelRef* level, int32_t* index);

/* Ends every search (search.cpp): a search record given before finds
** nothing more, and the levels the searches held are let go. */
void forgetSearches();

/* Deletes file entry `index` of `level` as DEL of its path does, by what
** the last look at it found (lookAgainAt): DOS_FILE_NOT_FOUND when it is
** gone, no file, hidden or system; DOS_ACCESS_DENIED when it is read-only
** or a run file, or when the unlink failed (noted as a change failure,
** as a level moved or replaced since is).  0 when it is gone. */
int deleteLookedAt(Level& level, uint32_t index);

/* Renames `from` to `to` (same drive; never replaces).  0 or a DOS error. */
int renameEntry(HostPath& from, HostPath& to);

/* Entry `from` of `level` was renamed to entry `to` of the same level:
** searches of it already past `from` pass over `to`.  As on FAT, a renamed
** entry keeps its place in a search and is not met again (search.cpp). */
void passOverRenamed(const Level& level, uint32_t from, uint32_t to);

/* Makes the directory `path` names.  0 or a DOS error. */
int makeDirEntry(HostPath& path);

/* Removes the empty directory `path` names, unless it is a drive's current
** directory or on the way to one.  0 or a DOS error: 5 for a directory that
** is not empty, 31 (with noteChangeFailure) when the host failed. */
int removeDirEntry(HostPath& path);

/* The identity of an existing entry: device and inode through a link when
** `follow`.  false when it cannot be read. */
bool entryIdentity(const HostPath& path, bool follow, dev_t* dev, ino_t* ino);

/* A change to an entry (a deletion, a rename, a copy's bytes) failed for
** a reason outside the DOS rules: an I/O error, a full disk, a read-only
** file system, permissions of the host, its directory moved or gone.
** Noted until takeChangeFailure, which gives whether one was noted since
** its last call and clears the note. */
void noteChangeFailure();
bool takeChangeFailure();

/* Free space in DOS form: 512-byte sectors, clusters as small as 32-bit
** cluster counts allow, so the figures are the file system's own. */
void scaleDiskSpace(uint64_t totalBytes, uint64_t freeBytes, DiskSpace* out);

} // namespace host

#endif
