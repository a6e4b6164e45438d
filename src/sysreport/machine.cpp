/*
** machine.cpp - the machine settings of the system report: the current
** drive and its free space, memory, and the items of the BIOS equipment
** word.
*/
#include "messages/catalog.h"
#include "platform/platform.h"
#include "sysreport/report.h"

uint32_t freeConventionalBytes()
{
    uint32_t own = (uint32_t)(uint16_t)(ownBlockEnd() - currentProcess()) + 1;
    MemoryAnswer answer;
    largestFreeBlock(&answer);
    uint32_t total = 0;
    if (answer.error == DOS_NO_MEMORY) {
        total = own + answer.value;
    } else if (answer.error == 0) {
        releaseBlock(answer.value);
    }
    return total * 16;
}

static int16_t bit(uint16_t word, int16_t n)
{
    return (int16_t)((word >> n) & 1);
}

void machineSettingsReport()
{
    const char* yes = catalog.language == LANGUAGE_ENGLISH ? "Yes" : "Ja";
    const char* no = catalog.language == LANGUAGE_ENGLISH ? "No" : "Nein";
    static char sText[S_TEXTS][TEXT_WIDTH];
    static char dText[D_TEXTS][16];
    readSection('s', &sText[0][0], TEXT_WIDTH, S_TEXTS, mText(M_CANNOT_READ_FILE));
    readSection('d', &dText[0][0], 16, D_TEXTS, mText(M_CANNOT_READ_FILE));

    int16_t drive = currentDrive();
    int16_t drives = selectDriveAndCount(drive);
    DiskSpace space;
    int16_t spaceKnown = (int16_t)(diskFree(drive, &space) == 0);
    uint16_t equip = equipmentList();

    consolePrint("\n%s\n\n", sText[S_MACHINE_SETTINGS]);
    consolePrint("  %s  %c:\n", sText[S_CURRENT_DRIVE], 'A' + drive - 1);
    if (spaceKnown) {
        uint64_t freeBytes =
            (uint64_t)space.freeClusters * space.sectorsPerCluster * space.bytesPerSector;
        consolePrint("  %s  %llu Bytes\n", sText[S_FREE_SPACE], (unsigned long long)freeBytes);
    } else {
        /* No figure to give: say so rather than show a made-up number. */
        consolePrint("  %s  %s Bytes\n", sText[S_FREE_SPACE], "?");
    }
    consolePrint("  %s  %lu Bytes\n", sText[S_BIOS_MEMORY], (unsigned long)((uint32_t)baseMemory() * 1024));
    consolePrint("  %s  %lu Bytes\n", sText[S_FREE_CONVENTIONAL], (unsigned long)freeConventionalBytes());
    consolePrint("  %s  %s\n", sText[S_DISKETTES_INSTALLED], bit(equip, 0) ? yes : no);
    consolePrint("  %s  %d\n", sText[S_LOGICAL_DRIVES], drives);
    consolePrint("  %s  %s\n", sText[S_DISKETTE_BOOT], bit(equip, 0) ? yes : no);
    consolePrint("  %s  %d\n", sText[S_DISKETTE_COUNT], ((equip >> 6) & 3) + 1);
    consolePrint("  %s  %s\n", sText[S_COPROCESSOR], bit(equip, 1) ? yes : no);
    consolePrint("  %s  %s\n", sText[S_NO_DMA], bit(equip, 8) ? yes : no);
    consolePrint("  %s  %s\n", sText[S_VIDEO_MODE], dText[(equip >> 4) & 3]);
    consolePrint("  %s  %s\n", sText[S_GAME_PORT], bit(equip, 12) ? yes : no);
    consolePrint("  %s  %s\n", sText[S_SERIAL_PRINTER], bit(equip, 13) ? yes : no);
    consolePrint("  %s  %d\n", sText[S_SERIAL_PORTS], (equip >> 9) & 7);
    consolePrint("  %s  %d\n\n", sText[S_PARALLEL_PORTS], (equip >> 14) & 3);
}
