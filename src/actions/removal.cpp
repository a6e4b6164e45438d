/*
** removal.cpp - removing the directories a delete-all run has emptied.
*/
#include "actions/removal.h"

int16_t removeSubdir(const char* name)
{
    /* Directories are removed once commands run on the matched files. */
    (void)name;
    return -1;
}

void removeStartDir()
{
    /* Directories are removed once commands run on the matched files. */
}
