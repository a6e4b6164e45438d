/*
** disk.h - the disk report of /disk and /i.
*/
#ifndef TRAX_DISK_H
#define TRAX_DISK_H

#include <cstdint>

#include "platform/platform.h"

/* The figures of one drive, in bytes. */
struct DiskFigures {
    uint64_t total;
    uint64_t used;
    uint64_t free;
    int32_t freePercent;  /* 100 - used * 100 / total, 0..100 */
    int16_t percentKnown; /* 0 for a drive of no bytes: no share to form */
};

DiskFigures diskFigures(const DiskSpace* space);

/* 37 characters: dark shade for used space from the left, light for free. */
void usageBar(const DiskFigures* f, char* bar);

/* Free and total space and the label of drive `drive` (1 = A:), current. */
void reportDisk(int16_t drive);

#endif
