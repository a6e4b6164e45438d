/*
** startup.h - putting the process in order before the program runs.
*/
#ifndef TRAX_HOST_STARTUP_H
#define TRAX_HOST_STARTUP_H

namespace host {

/* Opens /dev/null on each of the descriptors 0 to 2 that is closed, so
** that no file opened later takes its place (a log read as the keyboard,
** the console written into a file).  A standard output that was closed
** still counts as console output that cannot be written. */
void guardStandardDescriptors();

/* A write to a pipe whose reader has gone fails with EPIPE instead of
** killing the process, so that a run stops in order; programs it starts
** get the default action. */
void catchBrokenPipes();

/* Makes a relative COMSPEC and the relative (and empty) entries of PATH
** absolute against the directory the program was started in, so that no
** program is ever looked for in the directory being walked. */
void anchorProgramSearch();

/* Raises the limit of open descriptors to its hard limit: every directory
** the walk stands in is held open. */
void raiseDescriptorLimit();

} // namespace host

#endif
