/*
** disk.h - the disk report of /disk and /i.
*/
#ifndef TRAX_DISK_H
#define TRAX_DISK_H

#include <cstdint>

/* Free and total space and the label of drive `drive` (1 = A:), current. */
void reportDisk(int16_t drive);

#endif
