/*
** readahead.h - helper threads that read the directories a walk will enter
** next: their names, DOS names, and the size and date of every file, while
** the walk goes on with the directory it stands in.  Subdirectories are not
** looked at (the walk's file search never finds them) and the DOS
** attributes not read (a search that wants them looks again).
**
** The walk itself stays on one thread and in DOS order.  When it lists a
** level, the level's subdirectories (and a few of its next siblings) are
** handed to the helpers, nearest in walk order first; a helper opens each
** relative to the level without following a link, reads it, closes it
** again and keeps what it read by the directory's identity, and goes on a
** few levels below it.  At most about a thousand directories are kept
** ahead of the walk.
**
** What was read ahead stands in for the walk's own read of a directory it
** opens (takeReadAhead) only when it is the same directory (device and
** inode), its change time is still the one read, and that time lay before
** the clock tick of the read - the rule a level's own listing follows
** (levels.h).  A helper that cannot open or read a directory, or runs out
** of memory, just drops it: the walk reads it itself.  trax's own changes to a directory drop what was read of it;
** a program outside trax drops everything.  With TRAX_THREADS=0, or when no
** thread can be started, nothing is read ahead and the walk reads every
** directory itself: its output is the same.
*/
#ifndef TRAX_HOST_FS_READAHEAD_H
#define TRAX_HOST_FS_READAHEAD_H

#include <sys/types.h>

#include "platform/host/fs/levels.h"

namespace host {

/* The walk listed `level`: its subdirectories come next. */
void readAheadBelow(const Level& level);

/* Gives `level` (just opened, not yet listed) what was read ahead of it;
** false when nothing that holds was. */
bool takeReadAhead(Level& level);

/* trax changed the directory with this identity. */
void forgetReadAhead(dev_t dev, ino_t ino);

/* A program outside trax ran: nothing read ahead holds. */
void dropReadAhead();

/* The walk ran out of descriptors or memory: the helpers give up every
** descriptor and block they hold (this waits for the reads under way to
** end) and read nothing ahead for the rest of the run. */
void giveUpReadAhead();

} // namespace host

#endif
