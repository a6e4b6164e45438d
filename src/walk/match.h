/*
** match.h - matching the files of a directory and the /a: and /t: filters.
*/
#ifndef TRAX_MATCH_H
#define TRAX_MATCH_H

/* Reads the letters of an /a: argument into the attribute filter. */
void parseAttrSwitch(const char* arg);

#endif
