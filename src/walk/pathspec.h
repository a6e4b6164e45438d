/*
** pathspec.h - the path spec (drive, start directory, pattern and
** character class) and the drive selection of /d:.
*/
#ifndef TRAX_PATHSPEC_H
#define TRAX_PATHSPEC_H

#include <cstdint>

#include "base/home.h"

const int16_t DRIVES = 26;
const int16_t PATTERN_MAX = 128;

/* The path spec and the drives it selects. */
struct PathSpec {
    char driveMask[DRIVES];        /* '1' selected; '0' or 0 not selected */
    char startDir[DOS_PATH_SIZE];  /* where the walk starts on every drive */
    char filePattern[PATTERN_MAX]; /* the pattern of the directory search */
    int16_t charClass;             /* the file pattern holds a [..] character class */
    char classChars[2];            /* the first two characters of the class */
    int16_t classPos;              /* where the class stood in filePattern */
    /* The current directory of each drive as the run first found it,
    ** "X:\\..." ("" until taken): a spec relative to a drive is relative to
    ** this, however far an earlier walk of the run moved the drive. */
    char driveStart[DRIVES][CURRENT_DIR_SIZE];
    int16_t namedDrive;            /* the drive the last spec named by its letter and colon, -1 for none */
};

extern PathSpec pathSpec;

/* Splits a path spec (argument 1 or a list-file line) into startDir,
** filePattern and the class, marks its drive, and cuts a leading drive
** letter and colon from `spec` itself.  After "D:" without a backslash the
** spec is relative to D:'s current directory ("D:*.TMP" searches it).
** Returns 0, and changes nothing but `spec`, for a spec with a colon
** anywhere but after a leading drive letter. */
int16_t parsePathSpec(char* spec);

/* The current directory of drive `index` (0 = A) as the run first found
** it, "X:\DIR"; empty when the drive cannot be made current. */
const char* driveStartDir(int16_t index);

/* The full DOS path, upper case, of the directory where the walk of drive
** `index` starts (a start directory of another drive's, the directory
** current at the start: this drive's own current directory). */
void resolvedStartDir(int16_t index, char* out, int16_t size);

/* Changes into startDir on the current drive, drive `index`: a relative
** one from the drive's directory as the run first found it.  0 on success. */
int16_t enterStartDir(int16_t index);

/* 1 when every DOS name matches `pattern` (its fields all '?' once '*' is
** expanded: *.*, *.???, ????????.???, *.?*). */
int16_t matchesEveryName(const char* pattern);

/* 1 when `pattern` (with the spec's class, if any) reaches every file:
** deleting with it asks first. */
int16_t matchesEveryFile(const char* pattern);

/* 1 when deleting with `pattern` also removes the emptied directories:
** the pattern begins with "*.*". */
int16_t removesDirectories(const char* pattern);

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

/* Reads a /d: argument into pathSpec.driveMask and firstDrive. */
void parseDriveSwitch(const char* arg);

/* Marks each drive from firstDrive to `last` that can be made current. */
void probeDrives(int16_t last);

#endif
