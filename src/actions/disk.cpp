/*
** disk.cpp - the disk report of /disk and /i: free and total space, the
** label, and the free share or a usage bar of each drive.
**
** All figures are unsigned 64-bit numbers: no drive's size wraps, and the
** kilobyte figures print whole (their width of 10 is the least).
*/
#include "actions/disk.h"

#include <cstring>

#include "actions/streams.h"
#include "messages/catalog.h"
#include "platform/platform.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/walk.h"

static const int16_t BAR_WIDTH = 37;

DiskFigures diskFigures(const DiskSpace* space)
{
    DiskFigures f;
    uint64_t clusterBytes = (uint64_t)space->bytesPerSector * space->sectorsPerCluster;
    uint32_t freeClusters = space->freeClusters < space->totalClusters ? space->freeClusters
                                                                         : space->totalClusters;
    f.total = clusterBytes * space->totalClusters;
    f.used = clusterBytes * (space->totalClusters - freeClusters);
    f.free = clusterBytes * space->freeClusters;
    /* The used share, rounded down, from the whole total: a drive of a
    ** few clusters has its share too, and a full one 0 % free.  Past what
    ** 100 times a figure can hold, a hundredth of the total is exact
    ** enough. */
    f.percentKnown = (int16_t)(f.total != 0);
    f.freePercent = 0;
    if (f.percentKnown) {
        uint64_t usedPercent = f.used <= ~(uint64_t)0 / 100 ? f.used * 100 / f.total
                                                            : f.used / (f.total / 100);
        f.freePercent = usedPercent < 100 ? (int32_t)(100 - usedPercent) : 0;
    }
    return f;
}

void usageBar(const DiskFigures* f, char* bar)
{
    int32_t light = 0;
    if (f->total != 0) {
        long double n = (long double)BAR_WIDTH / f->total * f->free;
        light = (int32_t)n;
    }
    if (light < 0) light = 0;
    if (light > BAR_WIDTH) light = BAR_WIDTH;
    memset(bar, 0xB2, (size_t)(BAR_WIDTH - light));
    memset(bar + BAR_WIDTH - light, 0xB0, (size_t)light);
    bar[BAR_WIDTH] = 0;
}

/* The label as shown: upper case, its first dot taken out. */
static void shownLabel(int16_t drive, char* label)
{
    volumeLabel(drive, label);
    upperText(label);
    char* dot = strchr(label, '.');
    if (dot != 0) {
        memmove(dot, dot + 1, strlen(dot + 1) + 1);
    }
}

/* Writes to the output file when one is open, else to the console. */
#define DISK_PRINT(...)                          \
    do {                                         \
        if (streams.out != 0) {                      \
            streamPrint(streams.out, __VA_ARGS__);   \
        } else {                                 \
            consolePrint(__VA_ARGS__);           \
        }                                        \
    } while (0)

void reportDisk(int16_t drive)
{
    wipeSpinner();
    char label[NAME_SIZE];
    shownLabel(drive, label);
    char letter = (char)('A' + drive - 1);
    DiskSpace space;
    if (diskFree(drive, &space) != 0) {
        /* The figures are unknown: the line says so instead of guessing. */
        DISK_PRINT("\n%s %c: %10s KB %s %10s KB  (Label: %-11s)", eText(E_DRIVE), letter, "?",
                   eText(E_FREE_OF), "?", label);
    } else {
        DiskFigures f = diskFigures(&space);
        if (settings.graphic) {
            char bar[BAR_WIDTH + 1];
            usageBar(&f, bar);
            DISK_PRINT("\n%s %c: %s (Label: %-11s)", eText(E_DRIVE), letter, bar, label);
        } else {
            DISK_PRINT("\n%s %c: %10llu KB %s %10llu KB  (Label: %-11s)", eText(E_DRIVE), letter,
                       (unsigned long long)(f.free / 1024), eText(E_FREE_OF),
                       (unsigned long long)(f.total / 1024), label);
        }
        uint16_t limit = (uint16_t)settings.percentLimit;
        if (f.percentKnown && f.freePercent >= 0 && f.freePercent < (int32_t)limit) {
            DISK_PRINT("  %2ld%%", (long)f.freePercent);
        }
    }
    if (!settings.diskMode) {
        DISK_PRINT("\n\n");
    }
    if (settings.treeMode) {
        DISK_PRINT("\n");
    }
}
