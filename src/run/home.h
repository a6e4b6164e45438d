/*
** home.h - what every part of a run uses: the drive and directory it started
** in, the message file's name, and the one early exit.
*/
#ifndef TRAX_HOME_H
#define TRAX_HOME_H

#include <cstdint>

#include "platform/platform.h"

extern char messageFileName[DOS_PATH_SIZE]; /* the message file beside the program */
extern int16_t homeDrive;                    /* drive current at start, 1 = A */
extern char homeDir[DOS_PATH_SIZE];          /* its current directory at start, C:\WORK */
extern int16_t homeRecorded;                 /* 1 once homeDrive and homeDir hold values */

/* Builds messageFileName from the program's path: the extension of the
** last component is replaced by MSG, or .MSG is appended. */
void buildMessageFileName(const char* programPath);

/* Records the start drive and directory. */
void recordHome();

/* Makes the start drive and directory current again, once they are
** recorded. */
void restoreHome();

/* Makes the start drive and directory current again, closes every stream
** the run opened and ends the process with `code`. */
TRAX_NORETURN void errorExit(int16_t code);

/* A file command or the walk itself failed for a reason other than the DOS
** rules (an I/O error, a full disk, a read-only file system, a directory
** gone, no descriptors or memory left): the run goes on and ends with 9,
** unless an abort (5) or lost output (255) ends it otherwise. */
void noteRunFailure();

/* 1 once noteRunFailure was called in this run. */
int16_t runFailed();

/* No home recorded, no failure noted. */
void resetHome();

#endif
