/*
** listing.h - what happens to each matched file: the listing line, the
** command, the printout, and the pause of /m.
*/
#ifndef TRAX_LISTING_H
#define TRAX_LISTING_H

#include <cstdint>

#include "walk/match.h"

/* Handles a matched file: its listing line, its command, the pause. */
void dispatchMatch(const FileRecord* file);

/* The listing line of a file, when it passes the filters. */
void listFile(const FileRecord* file);

/* `path`, a directory or file the walk could not enter, read or look at,
** with the DOS error that said so.  Running out of descriptors (4) or
** memory (8) is a failure of the run: named on the console, and the run
** ends with 9.  Anything else passes the entry over as before; a run with
** a command names it on the console and in its log ("skip <path>  [word]"). */
void reportNotWalked(const char* path, int16_t error);

#endif
