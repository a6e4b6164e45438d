/*
** run.h - what starts a run: the whole run, the help run, and the reset of
** all run state for a run in process.
*/
#ifndef TRAX_RUN_H
#define TRAX_RUN_H

#include <cstdint>

#include "platform/platform.h"

/* Puts all run state back to its start values (for a run in process). */
void resetRunState();

/* The whole run; the result is the exit code. */
int16_t traxMain(int16_t argc, char** argv);

/* Loads the message file beside the program (argument 0) and pages its
** help; ends the process with 0, or 11 when there is no message file. */
TRAX_NORETURN int16_t traxHelp(int16_t argc, char** argv);

#endif
