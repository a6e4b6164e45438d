/*
** listing.h - what happens to each matched file: the listing line, the
** command, the printout, and the pause of /m.
*/
#ifndef TRAX_LISTING_H
#define TRAX_LISTING_H

/* Handles the current file (fileRecord). */
void dispatchMatch();

/* The listing line of the current file, when it passes the filters. */
void listFile();

#endif
