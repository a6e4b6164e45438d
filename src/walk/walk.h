/*
** walk.h - the depth-first walk of every selected drive and its counters.
*/
#ifndef TRAX_WALK_H
#define TRAX_WALK_H

#include <cstdint>

#include "run/home.h"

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

extern WalkFrame walkStack[WALK_LEVELS];
extern int16_t depth;                           /* level of the current directory */
extern char SubdirTable[SUBDIR_SLOTS][NAME_SIZE]; /* names from subdirBase on */
extern int32_t subdirBase;                      /* index of SubdirTable's first name */
extern char curDir[DOS_PATH_SIZE];               /* full path of the current directory */
extern char volumeLabel[NAME_SIZE];             /* the drive's label, as found */
extern int16_t labelFound;                      /* 1 when the last reading met the label */
extern int16_t removePending;                   /* the subdirectory just left is to go */
extern int16_t startWalked;                     /* the last drive entered had its start directory walked */

/* Counts are 32-bit and byte figures 64-bit, both unsigned, so that no
** figure of a real tree wraps; they print as %lu and %llu. */
extern uint32_t fileCount;  /* files counted (directories shown in tree mode) */
extern uint64_t totalBytes; /* bytes of the files counted */
extern int16_t lineCount;   /* listing lines since the last pause */
extern uint32_t treeFiles;  /* tree mode: files examined on this drive */
extern uint32_t dirFiles;   /* tree mode: files of the directory whose line comes next */
extern uint64_t dirBytes;   /* tree mode: their bytes */

/* Puts the walk's state back to its start values (for a run in process). */
void resetWalkState();

/* Walks every selected drive from firstDrive to Z:. */
void walkDrives();

/* Blanks the spinner's frame on the console line, when one stands there. */
void wipeSpinner();

/* Reads the subdirectory names of `pattern` into SubdirTable, from index
** subdirBase on, and notes the volume label.  Returns how many there are;
** readSubdirsError is then 0, or the DOS error of a directory that could
** not be searched (8: no memory left). */
int32_t readSubdirs(const char* pattern);
extern int16_t readSubdirsError;

/* `path`, a directory or file the walk could not enter, read or look at,
** with the DOS error that said so.  Running out of descriptors (4) or
** memory (8) is a failure of the run: named on the console, and the run
** ends with 9.  Anything else passes the entry over as before; a run with
** a command names it on the console and in its log ("skip <path>  [word]"). */
void reportNotWalked(const char* path, int16_t error);

/* Leaves the current directory for its parent. */
int16_t goUp();

#endif
