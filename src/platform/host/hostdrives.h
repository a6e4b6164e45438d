/*
** hostdrives.h - the drive map of the Linux layer and the translation of
** DOS paths to host paths and back.
**
** A drive letter stands for a host directory (its root).  Each drive keeps
** its own current directory.  DOS paths are resolved component by component
** against the DOS names of the host directories' entries, without regard to
** case; a symbolic link to a directory is never entered, so no path leads
** outside its drive's root.
**
** The host-name <-> DOS-name mapping of one directory lives behind
** directoryEntries(): every host name shows as an 8.3 name, a short alias
** (names.h) where it is none itself.  Listings are kept per directory and
** read again only when the directory's stat says it changed.
*/
#ifndef TRAX_HOSTDRIVES_H
#define TRAX_HOSTDRIVES_H

#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

const int DRIVE_COUNT = 26;

/* A DOS path with its terminating zero fits in this many bytes. */
const size_t DOS_PATH_BYTES = 260;

/* ------------------------------------------------------------ the names */

enum class EntryKind { File, Directory };

/* One entry of a host directory, as DOS sees it. */
struct DirEntry {
    std::string hostName;
    std::string dosName; /* 8.3, upper case, code page 437 */
    EntryKind kind;
};

/* The entries of host directory `hostDir` that DOS can see, each with its
** DOS name, in DOS-name order (byte order of the names).  Real directories
** are directories; everything else that is not a directory is a file (a
** link to a file is the file).  Links to directories, dangling links,
** pseudo file systems mounted in the directory (proc, sysfs, ...), "." and
** ".." are left out.  Null when the directory cannot be read.
**
** The listing is kept and given again while a stat of the directory shows
** the same device, inode, modification and change times (and its links
** lead where they did); a directory changed less than two seconds before it
** was read is read again every time, as a change within the file system's
** clock tick would not show. */
std::shared_ptr<const std::vector<DirEntry>> directoryEntries(const std::string& hostDir);

/* The same, copied; false when the directory cannot be read. */
bool mapDirectory(const std::string& hostDir, std::vector<DirEntry>& out);

/* The DOS name of `hostName` in `hostDir`; empty when DOS cannot see it. */
std::string dosNameOf(const std::string& hostDir, const std::string& hostName);

/* The entry of `hostDir` whose DOS name is `dosName` without regard to case
** (a trailing dot, "NAME.", names NAME).  false when there is none. */
bool hostNameOf(const std::string& hostDir, const std::string& dosName, DirEntry* out);

/* Bounds of the kept listings: the least recently used goes first. */
const size_t LISTING_CACHE_DIRS = 256;
const size_t LISTING_CACHE_BYTES = size_t(16) << 20;

/* Drops the kept listing of `hostDir`: to be called after changing it. */
void forgetDirectory(const std::string& hostDir);

/* true while the kept listing of `hostDir` (the listing `entries`, when
** given) is watched: every change of its entries shows (noteEntryChanged). */
bool listingWatched(const std::string& hostDir, const std::vector<DirEntry>* entries);

/* Between these the changes of watched directories are read only once, at
** holdEvents: for a command that changes nothing, or only through
** deleteFile and removeDir, whose own changes are expected anyway. */
void holdEvents();
void releaseEvents();

/* Watches the subdirectory `hostDir` (its stat `dirSt`) as an entry of its
** parent: a change inside it shows (noteEntryChanged).  true when it is
** watched, so or through its own kept listing. */
bool watchSubdirectory(const std::string& hostDir, const struct stat& dirSt);

/* true while `hostDir` is watched, as an entry or for its listing. */
bool subdirectoryWatched(const std::string& hostDir);

/* trax removed the entry `hostName` (DOS name `dosName`) of `hostDir`
** itself.  A kept listing that is watched (directoryEntries) loses the
** entry and stays; true then.  false: the caller forgets the listing. */
bool noteRemoved(const std::string& hostDir, const std::string& hostName, const std::string& dosName);

/* Drops every kept listing, the pseudo file systems' mount points and what
** is known of the file systems (configureDrives does). */
void forgetDirectories();

/* How long (seconds, 2 unless set) a directory or file must have stayed
** unchanged before what was read of it is kept.  Tests that set a
** directory's times themselves set 0. */
void setSettleSeconds(int seconds);

/* true when a change at `changed` lies far enough before `now` that any
** later change shows in the times, however coarse the file system's clock. */
bool changeSettled(const struct timespec& changed, const struct timespec& now);

/* How many times a host directory was read so far. */
uint64_t directoryReads();

/* ASCII upper case of a name. */
std::string upperName(const std::string& name);

/* true when `name` (already upper case, code page 437) is a valid DOS 8.3
** name: 1 to 8 characters, optionally a dot and 1 to 3 more, each one that
** isDosNameChar (names.h) allows. */
bool isShortName(const std::string& name);

/* true when the character may not appear in a DOS file name, even upper-cased. */
bool isForbiddenNameChar(unsigned char c);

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

/* Host path of a drive's current directory. */
std::string hostCurrentDir(int drive);

/* true when `hostPath` is, or holds, the current directory of any drive. */
bool holdsCurrentDir(const std::string& hostPath);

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
    std::vector<std::string> parts;    /* host names below the drive's root */
    std::vector<std::string> dosParts; /* the same components in DOS form */
    bool exists = false;               /* the named entry exists (a root always) */
    EntryKind kind = EntryKind::File;  /* when it exists */
    std::string host;                  /* absolute host path */
};

/* Resolves a DOS path: an optional "X:", then a path absolute ("\...") or
** relative to that drive's current directory, with "." and ".." ("..": never
** above the root).  Every component but the last must be an existing
** directory.  A last component that does not exist keeps the name as given
** (bytes from 80h, code page 437, become their UTF-8 form on the host). */
ResolveResult resolveDosPath(const char* dosPath, HostPath* out);

/* Splits a DOS path before its last component: `dirPart` gets everything up
** to and with the last '\', '/' or drive colon, `lastPart` the rest. */
void splitLastComponent(const char* dosPath, std::string* dirPart, std::string* lastPart);

/* The DOS form "X:\A\B" of drive `drive` and components `dosParts`. */
std::string dosForm(int drive, const std::vector<std::string>& dosParts);

/* Joins a host directory and a name. */
std::string joinHost(const std::string& dir, const std::string& name);

} // namespace host

#endif
