/*
** home.h - what every part of a run uses: the drive and directory it started
** in, the message file's name, the run's failure mark, and the one early
** exit with the clean-ups the modules above registered for it.
*/
#ifndef TRAX_HOME_H
#define TRAX_HOME_H

#include <cstdint>

#include "platform/platform.h"

/* Builds messageFileName from the program's path: the extension of the
** last component is replaced by MSG, or .MSG is appended. */
void buildMessageFileName(const char* programPath);

/* Records the start drive and directory. */
void recordHome();

/* Makes the start drive and directory current again, once they are
** recorded. */
void restoreHome();

/* What a module above this one has to undo before the process ends
** early (the streams it opened, say). */
typedef void (*ExitCleanup)();

/* The most clean-ups a run registers. */
const int16_t EXIT_CLEANUPS = 4;

/* Where the run started, and what its early exit must do. */
struct Home {
    char messageFile[DOS_PATH_SIZE]; /* the message file beside the program */
    int16_t drive;                   /* drive current at start, 1 = A */
    char dir[DOS_PATH_SIZE];         /* its current directory at start, C:\\WORK */
    int16_t recorded;                /* 1 once drive and dir hold values */
    int16_t failureNoted;            /* 1 once noteRunFailure was called */
    ExitCleanup cleanups[EXIT_CLEANUPS];
    int16_t cleanupCount;
};

extern Home home;

/* Registers `cleanup` to run at errorExit, after those registered before
** it; one registered already, or one past the table, is not taken again. */
void atErrorExit(ExitCleanup cleanup);

/* Makes the start drive and directory current again, runs the registered
** clean-ups and ends the process with `code`. */
TRAX_NORETURN void errorExit(int16_t code);

/* A file command or the walk itself failed for a reason other than the DOS
** rules (an I/O error, a full disk, a read-only file system, a directory
** gone, no descriptors or memory left): the run goes on and ends with 9,
** unless an abort (5) or lost output (255) ends it otherwise. */
void noteRunFailure();

/* 1 once noteRunFailure was called in this run. */
int16_t runFailed();

/* No home recorded, no failure noted, no clean-up registered. */
void resetHome();

#endif
