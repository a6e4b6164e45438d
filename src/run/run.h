/*
** run.h - the entry, the order of a run's phases, and the one early exit.
*/
#ifndef TRAX_RUN_H
#define TRAX_RUN_H

#include <cstdint>

#include "platform/platform.h"

/* The banner of the help, the run header and the printed pages. */
extern const char* const BANNER;

extern char messageFileName[DOS_PATH_SIZE]; /* the message file beside the program */
extern int16_t homeDrive;                    /* drive current at start, 1 = A */
extern char homeDir[DOS_PATH_SIZE];          /* its current directory at start, C:\WORK */
extern int16_t homeRecorded;                 /* 1 once homeDrive and homeDir hold values */

/* Builds messageFileName from the program's path: the extension of the
** last component is replaced by MSG, or .MSG is appended. */
void buildMessageFileName(const char* programPath);

/* Records the start drive and directory. */
void recordHome();

/* Makes the start drive and directory current again, closes every stream
** the run opened and ends the process with `code`. */
TRAX_NORETURN void errorExit(int16_t code);

/* Puts all run state back to its start values (for a run in process). */
void resetRunState();

/* The whole run; the result is the exit code. */
int16_t traxMain(int16_t argc, char** argv);

/* Loads the message file beside the program (argument 0) and pages its
** help; ends the process with 0, or 11 when there is no message file. */
TRAX_NORETURN int16_t traxHelp(int16_t argc, char** argv);

#endif
