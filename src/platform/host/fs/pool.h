/*
** pool.h - one pool of helper threads that read ahead of a walk: whole
** subtrees, handed to the walk in blocks of records, and the looks at the
** files of one large directory.
**
** The walk itself stays on one thread and in DOS order; the helpers only
** read.  What they hand over is used only where it is what the walk would
** have read itself, so the output is the same at every thread count.
**
** Work units.  A unit is a range [a, b) of the subdirectories of one
** directory the walk listed: a descriptor of the unit's own (a dup of the
** level's), the directory's walk key (its positions from the root, as
** Level::order), and the host names of its subdirectories.  A helper walks
** its unit depth first by itself: it opens each child relative to its held
** parent (O_DIRECTORY | O_NOFOLLOW, never following a link), fstats it for
** its identity and change time, takes the coarse clock (the read tick),
** reads its names whole, gives them their DOS names and looks at its files
** (size and date, no DOS attributes).  Its stack of directories is kept
** under a mutex of its own; an idle helper takes an open unit (the nearest
** in walk order), else part of the remaining range of a busy helper's
** shallowest directory that has two or more left (work stealing): no size
** switch is needed, and one directory of 10,000 subdirectories is shared
** among all of them.  The thief takes the upper half, or less where the
** owner's children are known to be large: the owner keeps as many as hold
** its share of the budget (the entries budget over the threads), so that
** the helpers read near the walk and the budget holds what it needs next,
** not what a helper far ahead read while the walk waits for the one near
** it; of small children (one directory of 10,000 subdirectories) the
** owner keeps a few dozen, so that the stretch the walk reads next is
** shared among the helpers.
**
** Streams.  Each unit appends one record per directory it read (its key,
** identity, change time and read tick, an open descriptor, the named and
** looked-at entries) to a stream of its own, in depth-first order, in
** blocks.  A block is published by one release store of the stream's
** count when it is full, or at once when the walk waits on that stream.
** The walk follows the streams in walk order with one acquire load a
** record and sleeps only when the stream it needs is empty.
**
** Taking a record.  A record stands in for the walk's own open and read of
** a directory only when one fstatat of its name in the walk's held parent
** (no link followed) shows a directory of the record's device and inode,
** its change time is still the one read, and that time lay before the
** clock tick of the read - the rule a level's own listing follows
** (levels.h) - and the record is of the current generation (no program
** outside trax ran since) and of no directory trax changed since.
** Otherwise the walk opens and reads the directory itself, as without
** helpers.
**
** When work is handed.  The pool is created the first time the walk hands
** it work, which it does only when it would otherwise do it all itself:
** once it has listed HAND_AFTER_DIRS directories or HAND_AFTER_ENTRIES
** entries itself, a directory it lists itself whose subdirectories no
** stream covers is handed out, with the remaining subdirectories of each
** level above it.  A run over a few files starts no thread.  The looks at
** the files of one directory are shared with the helpers when a batch
** holds LOOK_SHARED_MIN files or more (in chunks of LOOK_CHUNK); smaller
** batches are looked at by the walk alone.
**
** Budget.  At most AHEAD_ENTRIES entries are held ahead of the walk; a
** helper beyond that waits (until a quarter is free again), except the
** producer of the stream the walk waits on: it passes the budget, else
** the walk and the helpers would wait on each other.  The producer of the
** stream the walk follows passes it by a quarter at most: the walk takes
** its records next.  At most a quarter of
** the soft RLIMIT_NOFILE descriptors are held ahead, and a helper waits for
** a descriptor as for entries (a record without one costs the walk an open
** of its own); only the producer that passes the budget writes records
** without a descriptor past it, and the walk opens those directories
** itself (their identity and change time then decide whether the reading
** is used); below 64 such descriptors nothing is read ahead.  The descriptors of the
** levels the walk lets go are closed by the helpers, in batches.  When the
** walk runs out of descriptors or memory (giveUpReadAhead) every helper
** gives back all it holds and nothing more is read ahead.
**
** Threads.  TRAX_THREADS is the number of helper threads trax starts
** (0: none); unset, one fewer than the processors this process may use
** (sched_getaffinity), at most 8, and none below 4.  With no helpers, or
** when no thread can be started, the walk reads every directory itself:
** its output is the same.  Half of the helpers run units at first, all of
** them once the walk reads a directory itself that a unit no helper took
** yet covers, one fewer each time the budget fills while that did not
** happen; the others wait, but still share looks and closes.  The helpers are detached and their state is
** never destroyed, so that an exit, an error exit, a signal or a helper
** stuck in a system call (a hung mount) never makes the process wait.
*/
#ifndef TRAX_HOST_FS_POOL_H
#define TRAX_HOST_FS_POOL_H

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/fs/levels.h"

namespace host {

struct LookItem;

/* What a helper read of one directory, as the walk takes it. */
struct AheadReading {
    int fd = -1;                          /* the directory, opened by the helper; the taker owns it */
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec changeTime = {0, 0};  /* its change time when read */
    struct timespec readTime = {0, 0};    /* the coarse clock before the read */
    std::vector<Entry> entries;           /* named, files looked at (gone ones marked) */
    NameContests contested;
};

/* The number of helper threads this run may start (TRAX_THREADS). */
unsigned poolThreads();

/* The walk listed `level`: its subdirectories come next.  Hands work to the
** pool when the walk would otherwise do it all itself. */
void readAheadBelow(Level& level);

/* The record read ahead of the directory of walk key `key`, taken out of
** its stream (the taker owns its descriptor).  false when there is none;
** the caller checks it against the tree before use. */
bool takeReadAhead(const std::vector<uint32_t>& key, AheadReading* out);

/* Looks at `count` entries of the directory open as `dirFd`, shared with
** the helpers when there are enough of them.  Returns when every item is
** filled: the same as lookInTurn. */
void lookShared(int dirFd, LookItem* items, size_t count);

/* Starts looks at `count` entries of the directory open as `dirFd`, shared
** with the helpers, and returns at once; the walk's thread only.  The
** caller takes the results in order (awaitLooks) and ends the round
** (endLooks) before it lets go of `items` or of the descriptor.  One
** round at a time: while it runs, lookShared looks in turn.  false, and
** nothing started, when the looks are not shared (too few or too many, no
** helpers, a round running): the caller looks itself. */
bool startLooks(int dirFd, LookItem* items, size_t count);

/* Runs work(context, a, b) over the ranges [a, b) of [0, count), shared
** with the helpers as a round of looks is (`anyFd`: a descriptor of the
** run, for a pool that starts now); the walk's thread only.  Returns when
** every range is done; false, and nothing run, when the work is not
** shared (as startLooks): the caller runs it itself. */
bool shareWork(int anyFd, void (*work)(void*, size_t, size_t), void* context, size_t count);

/* Waits until items [0, upTo) of the round started are filled, making
** itself those that no helper took yet. */
void awaitLooks(size_t upTo);

/* Ends the round started: no helper takes more of it (what is not made
** stays unmade), and this returns once those taken are done.  Nothing when
** no round runs. */
void endLooks();

/* Closes the descriptor of a level let go: on a helper, later, while the
** pool runs; at once otherwise (and after giveUpReadAhead). */
void closeLevelFd(int fd);

/* trax changed the directory with this identity: nothing read ahead of it
** is used. */
void forgetReadAhead(dev_t dev, ino_t ino);

/* A program outside trax ran: nothing read ahead before holds. */
void dropReadAhead();

/* The walk ran out of descriptors or memory: the helpers give back every
** descriptor and record they hold (this waits for the reads under way to
** end) and read nothing ahead for the rest of the run. */
void giveUpReadAhead();

/* ------------------------------------------------------------ for tests */

struct PoolLimits {
    size_t aheadEntries;     /* entries held ahead, at most */
    size_t aheadDescriptors; /* descriptors held ahead, at most (0: a quarter of the soft limit) */
    uint32_t handAfterDirs;  /* the walk hands work after listing this many directories itself */
    size_t handAfterEntries; /* ... or this many entries */
};

/* The limits in force; tests may set others before the pool is used. */
PoolLimits poolLimits();
void setPoolLimits(const PoolLimits& limits);

/* Threads the pool started so far in this process. */
unsigned poolThreadsStarted();

/* Waits until no helper has work left (every unit done or stopped). */
void waitPoolIdle();

/* Descriptors and entries the pool holds now (records, units, stacks). */
size_t aheadDescriptorsHeld();
size_t aheadEntriesHeld();

/* The keys of the records read ahead that wait in the streams now, in no
** particular order (on the walk's thread). */
std::vector<std::vector<uint32_t>> aheadRecordKeys();

/* Splits the remaining range [next, end) of a directory for a thief: the
** start of the upper half it takes, or `end` when fewer than two are
** left. */
uint32_t stealSplit(uint32_t next, uint32_t end);

/* The stream coverage rule: of the directories `dirKeys` (with their
** ranges [a, b) of subdirectory positions), the index of the deepest whose
** key is a proper prefix of `key` with `key`'s next position inside its
** range; -1 when none covers it. */
struct Coverage {
    std::vector<uint32_t> dirKey;
    uint32_t a;
    uint32_t b;
};
int coveringIndex(const std::vector<Coverage>& streams, const std::vector<uint32_t>& key);

} // namespace host

#endif
