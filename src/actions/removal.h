/*
** removal.h - removing the directories a delete-all run has emptied.
*/
#ifndef TRAX_REMOVAL_H
#define TRAX_REMOVAL_H

/* Removes the start directory after the walk of a delete-all run. */
void removeStartDir();

#endif
