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
** A drive root's host path is watched the same way, from "/" down.
** Where no watch can be had (no inotify, its limit reached, no /proc),
** every level is stat'ed as before.  A mount or unmount gives no event on
** a watch, but the mount table polled in the same call as the events
** reports it, and every level is stat'ed again at its next check.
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

/* Drive root `root`'s host path, walked afresh from "/" without following
** a link, each directory watched for the name of the next before that name
** is looked up: true when it still leads to the root.  From then on
** nameStillHolds answers for the root until a name on the path changes or
** something is mounted or unmounted (the mount table is polled with the
** events).  false when it does not lead there, or cannot be watched (no
** inotify or mount table, a relative path, a link or "." or ".." on it, no
** read permission on a directory of it, the limit of watches): such a root
** is stat'ed by path at each check. */
bool watchPathTo(Level& root);

/* `level` goes: its name and its own directory are no longer watched
** for it. */
void forgetWatches(Level& level);

/* Every watch goes, with the inotify instance and the mount table read;
** the levels still held are stat'ed at their next check and watched anew. */
void forgetAllWatches();

} // namespace host

#endif
