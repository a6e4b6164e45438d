/*
** disk.cpp - the disk report of /disk and /i.
*/
#include "actions/disk.h"

void reportDisk(int16_t drive)
{
    /* The report comes with the host's free-space figures. */
    (void)drive;
}
