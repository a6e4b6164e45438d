/*
** files.cpp - directory search, drives and directories, files and their
** attributes, and the clock, each on its DOS function.
**
** Sections
**   2. Directory search
**   3. Drives and directories
**   4. Files and attributes
**   6. Clock
** (numbered as in platform.h)
*/
#include <cstring>

#include "platform/dos/dos.h"

/* ===================================================== 2. Directory search */

namespace {

/* The disk transfer area of find first / find next: 21 bytes of DOS's own
** search state, then the entry found. */
struct Dta {
    uint8_t state[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
} __attribute__((packed));

static_assert(sizeof(Dta) == 43, "the DTA is 43 bytes");
static_assert(sizeof(((FindRecord*)0)->search) >= sizeof(((Dta*)0)->state),
              "a FindRecord keeps DOS's search state");

/* One DTA serves every search: each search keeps its state in its
** FindRecord, and the state goes back into the DTA before each call. */
Dta dta;

void setDta()
{
    DosRegs r = dos::regs();
    r.ax = 0x1A00;
    r.dx = dos::offsetOf(&dta);
    dos::dos21(&r);
}

void copyOut(FindRecord* rec)
{
    memcpy(rec->search, dta.state, sizeof dta.state);
    rec->attribute = dta.attribute;
    rec->time = dta.time;
    rec->date = dta.date;
    rec->size = dta.size;
    memcpy(rec->name, dta.name, sizeof rec->name);
    rec->name[sizeof rec->name - 1] = 0;
}

} // namespace

int16_t findFirst(const char* pattern, uint16_t attrMask, FindRecord* rec)
{
    setDta();
    DosRegs r = dos::regs();
    r.cx = (uint8_t)attrMask; /* DOS reads CL: FIND_ALL is every attribute bit */
    int16_t error = dos::dosWithName(0x4E, 0, pattern, &r);
    if (error != 0) {
        return error;
    }
    copyOut(rec);
    return 0;
}

int16_t findNext(FindRecord* rec)
{
    memcpy(dta.state, rec->search, sizeof dta.state);
    setDta();
    DosRegs r = dos::regs();
    r.ax = 0x4F00;
    if (dos::dos21(&r)) {
        return (int16_t)r.ax;
    }
    copyOut(rec);
    return 0;
}

/* The subdirectories of a search, by the findFirst/findNext loop. */
int16_t findSubdirs(const char* pattern, int16_t first, char (*names)[13], int16_t room, char* label)
{
    if (label != 0) {
        label[0] = 0;
    }
    FindRecord entry;
    if (findFirst(pattern, FIND_ALL, &entry) != 0) {
        return -1;
    }
    int16_t count = 0;
    do {
        if (entry.attribute & ATTR_DIRECTORY) {
            if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) {
                continue;
            }
            int16_t slot = (int16_t)(count - first);
            if (slot >= 0 && slot < room) {
                memcpy(names[slot], entry.name, 13);
            }
            if (count < 32767) {
                count++;
            }
        } else if ((entry.attribute & ATTR_VOLUME) && label != 0) {
            memcpy(label, entry.name, 13);
        }
    } while (findNext(&entry) == 0);
    return count;
}

/* =============================================== 3. Drives and directories */

int16_t changeDir(const char* path)
{
    DosRegs r = dos::regs();
    return dos::dosWithName(0x3B, 0, path, &r);
}

int16_t currentDrive()
{
    DosRegs r = dos::regs();
    r.ax = 0x1900;
    dos::dos21(&r);
    return (int16_t)((r.ax & 0xFF) + 1);
}

void currentDir(char* buf)
{
    /* DOS gives the path without the drive and the first backslash, in
    ** at most 64 bytes. */
    buf[0] = (char)('A' + currentDrive() - 1);
    buf[1] = ':';
    buf[2] = '\\';
    buf[3] = 0;
    char path[64];
    DosRegs r = dos::regs();
    r.ax = 0x4700;
    r.dx = 0;
    r.si = dos::offsetOf(path);
    if (!dos::dos21(&r)) {
        path[sizeof path - 1] = 0;
        strcpy(buf + 3, path);
    }
}

int16_t setDrive(int16_t drive)
{
    if (drive < 1 || drive > 26) {
        return DOS_INVALID_DRIVE;
    }
    DosRegs r = dos::regs();
    r.ax = 0x0E00;
    r.dx = (uint16_t)(drive - 1);
    dos::dos21(&r);
    return currentDrive() == drive ? 0 : DOS_INVALID_DRIVE;
}

int16_t diskFree(int16_t drive, DiskSpace* out)
{
    DosRegs r = dos::regs();
    r.ax = 0x3600;
    r.dx = (uint16_t)(uint8_t)drive;
    dos::dos21(&r);
    if (r.ax == 0xFFFF) {
        return DOS_INVALID_DRIVE;
    }
    out->sectorsPerCluster = r.ax;
    out->freeClusters = r.bx;
    out->bytesPerSector = r.cx;
    out->totalClusters = r.dx;
    return 0;
}

/* ================================================== 4. Files and attributes */

int16_t getAttributes(const char* path, uint8_t* attr)
{
    DosRegs r = dos::regs();
    int16_t error = dos::dosWithName(0x43, 0, path, &r);
    if (error == 0) {
        *attr = (uint8_t)r.cx;
    }
    return error;
}

int16_t setAttributes(const char* path, uint8_t attr)
{
    DosRegs r = dos::regs();
    r.cx = attr;
    return dos::dosWithName(0x43, 1, path, &r);
}

int16_t exists(const char* path)
{
    uint8_t attr = 0;
    return getAttributes(path, &attr);
}

/* On DOS every name is one entry's. */
int16_t nameHolders(const char* path, char* buf, int16_t size)
{
    (void)path;
    if (buf != 0 && size > 0) {
        buf[0] = 0;
    }
    return 0;
}

/* DOS itself refuses to rename onto an existing name. */
int16_t renameFile(const char* from, const char* to)
{
    DosRegs r = dos::regs();
    r.di = dos::offsetOf(to);
    return dos::dosWithName(0x56, 0, from, &r);
}

int16_t deleteFile(const char* path)
{
    DosRegs r = dos::regs();
    return dos::dosWithName(0x41, 0, path, &r);
}

int16_t removeDir(const char* path)
{
    DosRegs r = dos::regs();
    return dos::dosWithName(0x3A, 0, path, &r);
}

/* ================================================================ 6. Clock */

void today(DosDate* out)
{
    DosRegs r = dos::regs();
    r.ax = 0x2A00;
    dos::dos21(&r);
    out->year = (int16_t)r.cx;
    out->month = (int16_t)(r.dx >> 8);
    out->day = (int16_t)(r.dx & 0xFF);
    out->weekday = (int16_t)(r.ax & 0xFF);
}

void timeNow(DosTime* out)
{
    DosRegs r = dos::regs();
    r.ax = 0x2C00;
    dos::dos21(&r);
    out->hour = (int16_t)(r.cx >> 8);
    out->minute = (int16_t)(r.cx & 0xFF);
    out->second = (int16_t)(r.dx >> 8);
    out->hundredths = (int16_t)(r.dx & 0xFF);
}
