/*
** watch.h - the names of held levels, watched between the checks of a
** path (checkLevel, levels.h).
**
** A level is what its parent names as long as nothing moved, removed or
** replaced the entry of its name there.  One inotify watch on each parent
** directory of a checked path reports every such change by name (moves
** away and in, removals); a check reads what was reported since the last
** one and stats only the levels an event named, or that have no watch yet
** (the watch is put before that stat, so nothing falls between the two).
** Where no watch can be had (no inotify, its limit reached, no /proc),
** every level is stat'ed as before.  A mount over a level's name gives no
** event: the watch does not see it.
**
** All of it runs under one lock; the level fields it keeps (watch,
** nameWatched, nameTouched) are read and written only here.
*/
#ifndef TRAX_HOST_FS_WATCH_H
#define TRAX_HOST_FS_WATCH_H

namespace host {

struct Level;

/* What was reported since the last call: the levels an event named (or
** all, when events were lost) are touched. */
void takeNameEvents();

/* true when `level`'s name in its parent has been watched since a stat
** that found it in place, and no event named it since. */
bool nameStillHolds(const Level& level);

/* Before a stat of `level`'s name in its parent: its name is watched
** from now on where a watch can be had, and counts as untouched. */
void watchNameFrom(Level& level);

/* `level` goes: its name and its own directory are no longer watched
** for it. */
void forgetWatches(Level& level);

/* Every watch goes; the levels still held are stat'ed at their next check
** and watched anew. */
void forgetAllWatches();

} // namespace host

#endif
