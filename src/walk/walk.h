/*
** walk.h - the depth-first walk of every selected drive and its counters.
*/
#ifndef TRAX_WALK_H
#define TRAX_WALK_H

#include <cstdint>

#include "run/run.h"

extern char curDir[PATH_MAX_DOS]; /* full path of the directory being walked */

extern int16_t fileCount;   /* files counted (directories shown in tree mode) */
extern int32_t totalBytes;  /* bytes of the files counted */
extern int16_t lineCount;   /* listing lines since the last pause */
extern int16_t treeFiles;   /* tree mode: files examined on this drive */
extern int16_t dirFiles;    /* tree mode: files of the directory whose line comes next */
extern int32_t dirBytes;    /* tree mode: their bytes */

/* Walks every selected drive from firstDrive to Z:. */
void walkDrives();

#endif
