/*
** removal.h - removing the directories a deleteAll run has emptied.
*/
#ifndef TRAX_REMOVAL_H
#define TRAX_REMOVAL_H

#include <cstdint>

/* Removes subdirectory `name` of the current directory, which the walk has
** just left; 0 when it is gone. */
int16_t removeSubdir(const char* name);

/* Removes the start directory after the walk of a deleteAll run. */
void removeStartDir();

#endif
