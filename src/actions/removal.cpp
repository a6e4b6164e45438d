/*
** removal.cpp - removing the directories a delete-all run has emptied.
*/
#include "actions/removal.h"

void removeStartDir()
{
    /* Directories are removed once commands run on the matched files. */
}
