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
    if (answer.error == 8) {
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
    static char sText[16][TEXT_WIDTH];
    static char dText[4][16];
    readSection('s', &sText[0][0], TEXT_WIDTH, 16, mText(M_CANNOT_READ_FILE));
    readSection('d', &dText[0][0], 16, 4, mText(M_CANNOT_READ_FILE));

    int16_t drive = currentDrive();
    int16_t drives = selectDriveAndCount(drive);
    DiskSpace space;
    int16_t spaceKnown = (int16_t)(diskFree(drive, &space) == 0);
    uint16_t equip = equipmentList();

    consolePrint("\n%s\n\n", sText[0]);
    consolePrint("  %s  %c:\n", sText[1], 'A' + drive - 1);
    if (spaceKnown) {
        uint64_t freeBytes =
            (uint64_t)space.freeClusters * space.sectorsPerCluster * space.bytesPerSector;
        consolePrint("  %s  %llu Bytes\n", sText[2], (unsigned long long)freeBytes);
    } else {
        /* No figure to give: say so rather than show a made-up number. */
        consolePrint("  %s  %s Bytes\n", sText[2], "?");
    }
    consolePrint("  %s  %lu Bytes\n", sText[4], (unsigned long)((uint32_t)baseMemory() * 1024));
    consolePrint("  %s  %lu Bytes\n", sText[5], (unsigned long)freeConventionalBytes());
    consolePrint("  %s  %s\n", sText[6], bit(equip, 0) ? yes : no);
    consolePrint("  %s  %d\n", sText[3], drives);
    consolePrint("  %s  %s\n", sText[7], bit(equip, 0) ? yes : no);
    consolePrint("  %s  %d\n", sText[8], ((equip >> 6) & 3) + 1);
    consolePrint("  %s  %s\n", sText[9], bit(equip, 1) ? yes : no);
    consolePrint("  %s  %s\n", sText[10], bit(equip, 8) ? yes : no);
    consolePrint("  %s  %s\n", sText[11], dText[(equip >> 4) & 3]);
    consolePrint("  %s  %s\n", sText[12], bit(equip, 12) ? yes : no);
    consolePrint("  %s  %s\n", sText[13], bit(equip, 13) ? yes : no);
    consolePrint("  %s  %d\n", sText[14], (equip >> 9) & 7);
    consolePrint("  %s  %d\n\n", sText[15], (equip >> 14) & 3);
}
