/*
** process.h - the start of the program on Linux.
*/
#ifndef TRAX_HOST_PROCESS_H
#define TRAX_HOST_PROCESS_H

#include <cstdint>

#include "platform/platform.h"

namespace host {

typedef int16_t (*ProgramEntry)(int16_t argc, char** argv);

/* Puts the standard descriptors and SIGPIPE in order, sets the locale,
** reads TRAX_DRIVES (a malformed value: one line on standard error and exit
** code 1), anchors COMSPEC and PATH at the start directory, then runs
** `entry` with argument 0 the program's DOS path, and ends the process
** with its result. */
TRAX_NORETURN void hostStart(int argc, char** argv, ProgramEntry entry);

} // namespace host

#endif
