/*
** walk.h - the depth-first walk of every selected drive and its counters.
*/
#ifndef TRAX_WALK_H
#define TRAX_WALK_H

#include <cstdint>

#include "base/home.h"
#include "walk/match.h"

/* What the walk meets, handed to the functions the run binds: the walk
** itself knows no action.  Each is called with the directory it speaks of
** current. */
struct WalkEvents {
    /* The start directory of `drive` was entered; its walk begins. */
    void (*driveBegun)(char drive);
    /* Directory `path` was entered, entry `index` of the `count`
    ** subdirectories of its parent, `level` below the start directory. */
    void (*dirEntered)(const char* path, int32_t count, int32_t index, int16_t level);
    /* In a deleteAll walk: subdirectory `name` of the current directory,
    ** just left with its files handled, is to go; 0 when it is gone. */
    int16_t (*dirLeft)(const char* name);
    /* A file passed the search and was counted. */
    void (*fileMatched)(const FileRecord* file);
    /* `path` could not be entered, read or looked at, for DOS error `error`. */
    void (*notWalked)(const char* path, int16_t error);
    /* The walk of `drive` ended (and was not aborted); also called for a
    ** drive whose start directory was missing, or in /disk, never walked. */
    void (*driveEnded)(char drive);
};

/* The events of every walk; the run sets them before it walks. */
extern const WalkEvents* walkEvents;

/* One level of the walk. */
struct WalkFrame {
    int32_t nextSubdir;  /* index of the next subdirectory to enter */
    int32_t subdirCount; /* subdirectories found at the last reading */
    int16_t filesDone;   /* 1 once this directory's files were matched */
};

const int16_t WALK_LEVELS = 500;
const int16_t SUBDIR_SLOTS = 500;
const int16_t SUBDIR_STEP_NAMES = 2; /* names of the table a step of the walk reads */
const int16_t NAME_SIZE = 13;

/* Where the walk stands, and what it counted. */
struct WalkState {
    WalkFrame stack[WALK_LEVELS];
    int16_t depth;                         /* level of the current directory */
    char subdirs[SUBDIR_SLOTS][NAME_SIZE]; /* names from subdirBase on */
    int32_t subdirBase;                    /* index of the first name in subdirs */
    int16_t readSubdirsError;              /* what readSubdirs met: 0 or a DOS error */
    char curDir[DOS_PATH_SIZE];            /* full path of the current directory */
    int16_t removesEmptied;                /* a walk that empties the tree: the directories it empties go */
    int16_t removePending;                 /* the subdirectory just left is to go */
    int16_t startWalked;                   /* the last drive entered had its start directory walked */
    int16_t spinnerIndex;                  /* the spinner's next frame, 0 to 3 */
    int16_t frameStands;                   /* 1 while a frame was drawn and not yet wiped */

    /* Counts are 32-bit and byte figures 64-bit, both unsigned, so that no
    ** figure of a real tree wraps; they print as %lu and %llu.  In tree
    ** mode fileCount counts the directories shown, and the files examined
    ** go into the tree's own counts. */
    uint32_t fileCount;  /* files counted (directories shown in tree mode) */
    uint64_t totalBytes; /* bytes of the files counted (tree mode: examined) */
    int16_t lineCount;   /* listing lines since the last pause */
    uint32_t treeFiles;  /* tree mode: files examined on this drive */
    uint32_t dirFiles;   /* tree mode: files of the directory whose line comes next */
    uint64_t dirBytes;   /* tree mode: their bytes */
};

extern WalkState walk;

/* Puts the walk's state, `walk`, back to its start values (for a run in
** process). */
void resetWalkState();

/* Walks every selected drive from firstDrive to Z:. */
void walkDrives();

/* Blanks the spinner's frame on the console line, when one stands there. */
void wipeSpinner();

/* 1 when the spinner's frame stands on the console line; it counts as
** gone from then on (the caller's line covers it). */
int16_t takeSpinnerFrame();

/* Reads the subdirectory names of `pattern` into walk.subdirs, from index
** walk.subdirBase on.  Returns how many there are;
** walk.readSubdirsError is then 0, or the DOS error of a directory that could
** not be searched (8: no memory left). */
int32_t readSubdirs(const char* pattern);

/* Leaves the current directory for its parent. */
int16_t goUp();

#endif
