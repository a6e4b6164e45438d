/*
** drivetable.h - the drive table that the files of the drive map share:
** drives.cpp holds it, drivemap.cpp fills it from TRAX_DRIVES and
** resolve.cpp resolves DOS paths from its levels.  Only those three
** include it; everything else goes through drives.h.
*/
#ifndef TRAX_HOST_FS_DRIVETABLE_H
#define TRAX_HOST_FS_DRIVETABLE_H

#include <string>
#include <vector>

#include "platform/host/fs/levels.h"

namespace host {

struct Drive {
    bool mapped = false;      /* setDrive may make it current */
    bool programOnly = false; /* resolves, but only to reach the program */
    std::string root;
    std::string label;
    LevelRef rootLevel;       /* opened when first needed */
    LevelRef cwd;             /* the current directory; null: the root */
};

/* The table, DRIVE_COUNT drives (0 = A), and the current drive. */
extern Drive* const drives;
extern int current;

/* The program's own path in DOS form (programDosPath). */
extern std::string programPathText;

/* Directories off the current paths that commands use, the most recently
** used first. */
extern std::vector<LevelRef>& sideLevels;

/* Empties the table: no drive, no side level, C: current. */
void clearDrives();

/* Maps `drive` to the host directory `root` with the volume label `label`. */
void setDriveRoot(int drive, const std::string& root, const std::string& label);

/* The level of a resolvable drive's root, opened when first needed; null
** when it cannot be. */
LevelRef rootOf(int drive);

/* Keeps `level` among the side levels, first. */
void keepSideLevel(const LevelRef& level);

} // namespace host

#endif
