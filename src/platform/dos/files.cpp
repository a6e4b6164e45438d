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

/* A search of the file's exact name is a look at its directory entry as
** DOS holds it now.  Its own search state goes into a record of its own,
** so the search `rec` came from goes on where it was. */
int16_t lookAgain(FindRecord* rec)
{
    FindRecord now;
    const uint16_t files = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;
    if (findFirst(rec->name, files, &now) != 0 || (now.attribute & (ATTR_DIRECTORY | ATTR_VOLUME)) != 0) {
        return DOS_FILE_NOT_FOUND;
    }
    rec->attribute = now.attribute;
    rec->time = now.time;
    rec->date = now.date;
    rec->size = now.size;
    return 0;
}

/* The subdirectories of a search, by the findFirst/findNext loop. */
int32_t findSubdirs(const char* pattern, int32_t first, char (*names)[13], int16_t room, char* label)
{
    if (label != 0) {
        label[0] = 0;
    }
    FindRecord entry;
    if (findFirst(pattern, FIND_ALL, &entry) != 0) {
        return -1;
    }
    int32_t count = 0;
    do {
        if (entry.attribute & ATTR_DIRECTORY) {
            if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) {
                continue;
            }
            int32_t slot = count - first;
            if (slot >= 0 && slot < room) {
                memcpy(names[slot], entry.name, 13);
            }
            count++;
        } else if ((entry.attribute & ATTR_VOLUME) && label != 0) {
            memcpy(label, entry.name, 13);
        }
    } while (findNext(&entry) == 0);
    return count;
}

/* The label is the entry of the volume attribute in the root's search. */
void volumeLabel(int16_t drive, char* label)
{
    char root[] = "A:\\*.*";
    root[0] = (char)('A' + drive - 1);
    findSubdirs(root, 0, 0, 0, label);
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

/* The run's own files, by their true names (INT 21h AH=60h): the name DOS
** itself resolves a path to, whatever drive letter (SUBST, JOIN) or
** spelling reached it.  DOS has no links, so a name is a file. */

namespace {

const int16_t TRUE_NAME_SIZE = 128;
const int16_t HELD_MAX = 4;

char heldNames[HELD_MAX][TRUE_NAME_SIZE];

/* The true name of an existing file or directory; 0 when it has one. */
int16_t trueName(const char* path, char* out)
{
    uint8_t attr = 0;
    if (getAttributes(path, &attr) != 0) {
        return DOS_FILE_NOT_FOUND;
    }
    DosRegs r = dos::regs();
    r.ax = 0x6000;
    r.si = dos::offsetOf(path);
    r.di = dos::offsetOf(out);
    if (dos::dos21(&r)) {
        return (int16_t)r.ax;
    }
    out[TRUE_NAME_SIZE - 1] = 0;
    return 0;
}

} // namespace

int16_t sameFile(const char* a, const char* b)
{
    char na[TRUE_NAME_SIZE];
    char nb[TRUE_NAME_SIZE];
    return (int16_t)(trueName(a, na) == 0 && trueName(b, nb) == 0 && strcmp(na, nb) == 0);
}

int16_t fileLinks(const char* path)
{
    uint8_t attr = 0;
    return (int16_t)(getAttributes(path, &attr) == 0 &&
                     (attr & (ATTR_DIRECTORY | ATTR_VOLUME)) == 0);
}

int16_t discardFile(const char* path)
{
    uint8_t attr = 0;
    if (getAttributes(path, &attr) != 0) {
        return DOS_FILE_NOT_FOUND;
    }
    if ((attr & (ATTR_DIRECTORY | ATTR_VOLUME)) != 0 || runFileNamed(path)) {
        return DOS_ACCESS_DENIED;
    }
    /* No file has a second name on DOS: clearing the bit changes nothing
    ** but this file, which goes. */
    if ((attr & ATTR_READONLY) != 0) {
        setAttributes(path, (uint8_t)(attr & ~ATTR_READONLY));
    }
    return deleteFile(path);
}

int16_t holdRunFile(const char* path, TextStream*)
{
    for (int16_t i = 0; i < HELD_MAX; i++) {
        if (heldNames[i][0] == 0) {
            int16_t error = trueName(path, heldNames[i]);
            if (error != 0) {
                heldNames[i][0] = 0;
            }
            return error;
        }
    }
    return DOS_NO_MEMORY;
}

int16_t runFileNamed(const char* path)
{
    char name[TRUE_NAME_SIZE];
    if (heldNames[0][0] == 0 || trueName(path, name) != 0) {
        return 0;
    }
    for (int16_t i = 0; i < HELD_MAX; i++) {
        if (heldNames[i][0] != 0 && strcmp(heldNames[i], name) == 0) {
            return 1;
        }
    }
    return 0;
}

void releaseRunFiles()
{
    memset(heldNames, 0, sizeof heldNames);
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
