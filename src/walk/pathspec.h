/*
** pathspec.h - the path spec (drive, start directory, pattern and
** character class) and the drive selection of /d:.
*/
#ifndef TRAX_PATHSPEC_H
#define TRAX_PATHSPEC_H

#include <cstdint>

#include "run/home.h"

const int16_t DRIVES = 26;
const int16_t PATTERN_MAX = 128;

extern char DriveMask[DRIVES];       /* '1' selected; '0' or 0 not selected */
extern char startDir[DOS_PATH_SIZE];  /* where the walk starts on every drive */
extern char filePattern[PATTERN_MAX];/* the pattern of the directory search */
extern char classChars[2];           /* the first two characters of the class */
extern int16_t classPos;             /* where the class stood in filePattern */

/* Splits a path spec (argument 1 or a list-file line) into startDir,
** filePattern and the class, marks its drive, and cuts a leading drive
** letter and colon from `spec` itself. */
void parsePathSpec(char* spec);

/* 1, with one message, when the pattern of the path spec is a DOS device
** name (NUL, AUX, COM1.LOG, ...) without wildcards: it names no file, and
** the spec matches nothing. */
int16_t specNamesDevice();

/* No drive selected, no start directory and no pattern (for a run in
** process). */
void resetPathSpec();

/* startDir and filePattern of /tree and /disk, from argument 1 as
** parsePathSpec left it. */
void setTreeStart(const char* spec);

/* Reads a /d: argument into DriveMask and firstDrive. */
void parseDriveSwitch(const char* arg);

/* Marks each drive from firstDrive to `last` that can be made current. */
void probeDrives(int16_t last);

#endif
