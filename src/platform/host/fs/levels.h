/*
** levels.h - directories held by descriptors, and everything trax remembers
** of them.
**
** A level is one host directory that trax stands in or uses: a descriptor
** opened relative to the level above it (O_DIRECTORY | O_NOFOLLOW), its
** identity (device and inode), and the listing of its entries as DOS sees
** them.  Every operation on an entry goes through the descriptor of the
** level that holds it; no path is walked from the root again, so a renamed
** or swapped directory cannot redirect an operation.
**
** The caches of the file system room: everything it keeps beyond one call,
** what it holds, when it is dropped, and its one reset.  dropCaches
** (drivemap.cpp), the first step of configureDrives, calls every reset, so
** a run mapped in a process that ran another (the tests) starts from
** nothing, as a run in a process of its own does.
**
**   cache          file          holds                       dropped                      reset
**   -------------  ------------  --------------------------  ---------------------------  ------------------
**   drive levels   drives.cpp    the root and current        a current one when the       clearDrives
**                                directory of each drive,    directory changes; all when
**                                with their listings         the drives are mapped again
**   side levels    drives.cpp    the 8 levels reached last   when a walk begins           forgetSideLevels
**                                outside the walk            (giveBackForWalk)
**   searches       search.cpp    the open searches (160),    when a search ends, or a     forgetSearches
**                                each with its level         newer one takes its slot
**   latest look    levels.cpp    device and inode the        at the next look             forgetLatestLook
**                                walk's latest look found
**   watches        watch.cpp     inotify watches on the      with their levels, or when   forgetAllWatches
**                                parents of checked levels   the watched directory goes
**                                and on the directories of
**                                drive roots' host paths
**   run files      runfiles.cpp  device and inode of the     when the core closes its     releaseRunFiles
**                                run's own files             streams
**   read ahead     pool.cpp      what helper threads read    as pool.h says               dropReadAhead
**                                ahead of the walk
**   devices        mounts.cpp    per device: its file        only by the reset            forgetDevices
**                                system (coarse times,
**                                FAT), no extended
**                                attributes
**   pseudo mounts  mounts.cpp    where proc, sysfs, ... are  read again at the first      forgetPseudoMounts
**                                mounted                     root opened after the reset
**
** A level's listing (its entries, their names and looks: the rules below)
** lives as long as the level, held by the drive table, the side levels,
** the searches and whoever resolved a path to it; it goes with the last.
**
** The set of levels alive (levels.cpp, so that a program's run can make
** them all suspect) is no cache: a level leaves it when it goes.
**
** What a level remembers, and how long it holds (levels.cpp owns all of it):
**   - The names and kinds of the entries are read once, when the level is
**     first searched.  Later searches are answered from the listing.  What
**     trax itself changes (files it creates, deletes, renames, directories
**     it makes or removes) is applied to the listing at once.  Entries that
**     come during a visit are put after the existing ones in search order,
**     so positions already handed out never shift.
**   - Size, date and attributes of an entry are read at most once per
**     visit, when first needed (the files of a large directory shared with
**     the helper threads of pool.h, a search's batch looked at by them
**     while the search hands out the entries before it: lookAtSoon);
**     a look that had no need of the DOS attributes leaves them unread, and
**     the first look that needs them reads them (and size and date) again.
**     trax's own writes to an entry drop what was read of it.
**   - After a program outside trax has run (a host program, COMSPEC), every
**     level is suspect: at its next use its change time is compared with
**     the one recorded when it was read.  Equal, and recorded before the
**     clock tick in which the listing was read, the names still hold;
**     otherwise they are read again, keeping every DOS name already given
**     and putting new entries after the existing ones.  Size, date and
**     attributes are dropped either way.
**   - What helper threads read of a directory before the walk enters it
**     (pool.h) stands in for the level's open and first read only under
**     the same rule: one stat of its name in the held parent shows the
**     same directory (device and inode), its change time unchanged since
**     the read and before the tick of that read.  The level then holds the
**     helper's descriptor.  trax's own changes to the directory and a
**     program's run make it unused; otherwise the walk opens and reads the
**     directory itself.
**   - Before each removal, and before anything is written in a directory
**     or a host program starts in it, the level and those above it are
**     checked against the tree: each must still be what its parent's entry
**     names (a stat of that name, skipped while a watch on the parent has
**     reported no change of it since the last stat: watch.h), and the
**     drive's root what its host path names (a stat of the path, skipped
**     while the watches on that path have reported no change).  A level
**     that was moved or replaced is detached: it cannot be searched or
**     changed any more, as a directory that cannot be entered.
*/
#ifndef TRAX_HOST_FS_LEVELS_H
#define TRAX_HOST_FS_LEVELS_H

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/fs/entry.h"

namespace host {

/* DOS names two or more entries claimed, and their host names. */
typedef std::unordered_map<std::string, std::vector<std::string>> NameContests;

struct Level : std::enable_shared_from_this<Level> {
    Level() = default;
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    ~Level();

    int fd = -1;                          /* the directory; -1 when closed */
    dev_t dev = 0;                        /* its identity, checked against its parent's entry */
    uint64_t mount = 0;                   /* the kernel's id of the mount it lies on (0: not told) */
    ino_t ino = 0;
    int drive = -1;                       /* 0 = A */
    std::string hostPath;                 /* where it was when opened: for messages, host programs */
    std::string hostName;                 /* its name in the parent; empty for a drive root */
    std::vector<std::string> dosParts;    /* its DOS path below the drive root */
    std::string dosPath;                  /* the same as one text: "" or "\\A\\B" */
    std::shared_ptr<Level> parent;        /* null for a drive root */
    bool detached = false;                /* moved or replaced since it was opened */

    bool listed = false;                  /* the entries have been read */
    bool suspect = false;                 /* a program outside trax ran since */
    bool coarseTimes = false;             /* the file system's times are no finer than 2 s */
    struct timespec changeTime = {0, 0};  /* the directory's change time when read */
    struct timespec openedChange = {0, 0}; /* ... and when opened */
    time_t modified = 0;                  /* its modification time when opened ("." and "..") */
    off_t bytes = 0;                      /* its size when opened: how much a read of it takes */
    struct timespec readTime = {0, 0};    /* the coarse clock before the read */
    std::vector<Entry> entries;           /* in search order */
    size_t sortedCount = 0;               /* entries [0, sortedCount) are in DOS-name order */
    std::unordered_map<std::string, uint32_t> laterNames; /* DOS names of the later ones */
    NameContests contested;               /* names that belong to nobody, and the host names that claimed them */
    /* The host names of the first listing that are no 8.3 names, by a hash
    ** of their lower case: the entry, -1 for several. */
    std::unordered_map<uint64_t, int32_t> folded;
    std::vector<uint32_t> subdirs;        /* live subdirectories, in search order */
    std::vector<uint32_t> order;          /* its place in a walk: the positions from the root down (firstSubdirs) */
    /* The entries of the first listing that are subdirectories, removed
    ** ones included: a child's position in `order` is its place here, so
    ** positions stay what the helpers read while entries go. */
    std::vector<uint32_t> firstSubdirs;
    bool fromAhead = false;               /* opened and listed from what the helpers read */
    bool aheadAsked = false;              /* a walk stands in it (its subdirectories were searched) */
    bool aheadHanded = false;             /* the walk went down from it: what lies below was handed to the helpers */
    /* Watches (watch.h): */
    int watch = -1;                       /* the watch on this directory for its children's names */
    bool nameWatched = false;             /* its parent's watch reports on its name */
    bool nameTouched = false;             /* an event named it since its last check */
    /* The set of levels alive (levels.cpp), linked through the levels
    ** themselves: entering a directory costs no allocation for it. */
    Level* prevAlive = nullptr;
    Level* nextAlive = nullptr;
};

typedef std::shared_ptr<Level> LevelRef;

struct LookItem;

/* ------------------------------------------------------------ reading, on any thread */

/* Reads and classifies the names of the directory open as `fd` (on device
** `dev`), whose host path is `hostPath` (`rewind`: from its start again).
** false when it cannot be read. */
bool readNames(int fd, dev_t dev, const std::string& hostPath, bool rewind, std::vector<Entry>* out);

/* Gives the entries of one directory their DOS names by the rounds of
** naming.h and puts them in DOS-name order; an entry left without a name is
** dropped.  The contested names go to `contested`.  On the walk's thread,
** `sharedFd` (a descriptor of the run) lets the helpers of pool.h make the
** first claims of a large directory too; -1 on any other thread. */
void nameEntries(std::vector<Entry>& entries, NameContests* contested, int sharedFd = -1);

/* Makes named entries (nameEntries) the level's first listing. */
void takeNaming(Level& level, std::vector<Entry>&& entries, NameContests&& contested);

/* What a look found, as the entry's DOS data: Seen, or Failed (`gone` set
** when the entry is no more).  The attributes are read as the item asks. */
void entryFromLook(int dirFd, Entry& e, const LookItem& item, bool* gone);

/* true when a change recorded at `changed` lies before the clock tick of
** `readAt` (the file system's times no finer than 2 s when `coarse`). */
bool beforeTick(bool coarse, const struct timespec& changed, const struct timespec& readAt);

/* ------------------------------------------------------------ opening */

/* The root of a drive: host directory `root`, opened as it is.  Null when
** it cannot be opened. */
LevelRef openRoot(int drive, const std::string& root);

/* The subdirectory entry `index` of `parent`, opened relative to it without
** following a link.  Null (errno set) when it cannot be entered. */
LevelRef openChild(const LevelRef& parent, uint32_t index);

/* ------------------------------------------------------------ the listing */

/* Reads the entries when they are not read yet, or read again when the
** level is suspect and changed.  false when the level cannot be read (or is
** detached). */
bool ensureListed(Level& level);

/* The live entry named `dosName` (upper case), -1 when none. */
int32_t findDosName(const Level& level, const std::string& dosName);

/* true when a typed path component is looked up by its DOS name: a valid
** 8.3 name once upper-cased and rid of one trailing dot, no wildcards. */
bool typedAsDosName(const std::string& typed, std::string* dosName);

/* The live entry a typed path component names.  A DOS name (typedAsDosName)
** names only the entry that owns it.  Any other component names the entry
** of exactly that host name, else the one entry whose host name matches
** without regard to case among those of the first listing (removed ones
** included: when that one is gone, nothing).  A device name names nothing.
** -1 when none. */
int32_t findEntry(const Level& level, const std::string& typed);

/* The host names that hold the DOS name `dosName` without any of them
** owning it (a contested name); empty when none. */
std::vector<std::string> contestOf(const Level& level, const std::string& dosName);

/* Before trax creates `hostName` (DOS name `dosName`, empty for a name
** given as a host name) in `level`: the host entries, listed afresh, that
** stand in its way: the name's contest, an entry spelled exactly
** `hostName`, or an entry not listed yet whose first claim is `dosName`.
** Empty when none. */
std::vector<std::string> freshHolders(Level& level, const std::string& dosName, const std::string& hostName);

/* A new entry trax made (its host name not listed yet): it takes the first
** of its claims (its own name or alias 1, then aliases 2, 3, ...) that no
** live entry owns and no entry contested.  Returns its index, -1 when no
** alias is left. */
int32_t addEntry(Level& level, const std::string& hostName, EntryKind kind);

/* trax removed entry `index`. */
void removeEntry(Level& level, uint32_t index);

/* trax wrote to, or changed the attributes of, entry `index`: what was
** read of it is read again when next needed. */
void dropLook(Level& level, uint32_t index);

/* ------------------------------------------------------------ looking at entries */

/* Reads size, date and attributes of every entry in `indices` that was not
** looked at during this visit, several at once where that pays.  Without
** `attributes` the DOS attributes are not read (the entry keeps the host's
** own, attributesRead false); with it an entry looked at so is looked at
** again. */
void lookAt(Level& level, const std::vector<uint32_t>& indices, bool attributes = true);

/* The same, made by the helper threads while the caller goes on: the
** results are taken into the entries when lookAt asks for them (in
** order: those before an entry asked for are taken with it).  Looks
** made void meanwhile (the entry written to, its look of the act) are not
** taken; a program's run forgets them all.  Without helpers, the same as
** lookAt.  One batch at a time: a new one takes what the last made. */
void lookAtSoon(Level& level, const std::vector<uint32_t>& indices, bool attributes = true);

/* The same for one entry; true when the look found it as listed. */
bool lookAtOne(Level& level, uint32_t index);

/* Looks at entry `index` now, on the calling thread, whatever was read of
** it before: the look a decision about the entry rests on.  true when it
** is still there and of its kind. */
bool lookAgainAt(Level& level, uint32_t index);

/* The device and inode the latest look on the calling thread's walk found
** for entry `index` of `level` (through a link, its target's); false when
** the latest look was of another entry or found nothing. */
bool lookedIdentity(const Level& level, uint32_t index, dev_t* dev, ino_t* ino);

/* The same for the entry DOS path `dosPath` names, when the latest look was
** of it: the drive letter, the level's DOS path and the entry's DOS name,
** spelled exactly so (a link, whose look found its target, is no answer).
** false otherwise: the path is then to be resolved. */
bool lookedIdentityNamed(const char* dosPath, dev_t* dev, ino_t* ino);

/* Forgets the latest look's identity. */
void forgetLatestLook();

/* ------------------------------------------------------------ freshness */

/* A program outside trax ran: every level is suspect. */
void noteOutsideChange();

/* Checks `level` and the levels above it against the tree.  false when
** one was moved or replaced; it and everything below it are detached then. */
bool checkLevel(Level& level);

/* The number of levels open now (for tests of descriptor use). */
size_t openLevelCount();

/* The host path of entry `name` in `level`. */
std::string entryHostPath(const Level& level, const std::string& name);

} // namespace host

#endif
