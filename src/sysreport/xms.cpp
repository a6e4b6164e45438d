/*
** xms.cpp - the extended-memory test: the driver's version, the smallest
** HMA request it grants, allocation until memory or handles run out, A20,
** handle reuse, a word pattern written into locked blocks and read back
** locked and unlocked, moves the driver must refuse, and a move from the
** top of the real-mode address space.  Every unexpected answer prints one
** line and the test goes on.
**
** Sections: driver calls, the move record, phases of the test.
*/
#include <cstring>

#include "messages/catalog.h"
#include "platform/platform.h"
#include "base/home.h"
#include "sysreport/report.h"

/* What every driver call gives back: the value on success, the driver's
** error code times 2^24 (a negative number) on failure. */
typedef int32_t XmsResult;

static const uint8_t XMS_NO_MEMORY = 0xA0;
static const uint8_t XMS_NO_HANDLES = 0xA1;
static const uint8_t XMS_BAD_SOURCE_HANDLE = 0xA3;
static const uint8_t XMS_BAD_LENGTH = 0xA7;
static const uint8_t XMS_LOCKED = 0xAB;

static const int16_t BLOCK_SLOTS = 64;
static const int16_t BUFFER_WORDS = 1024;

/* Room behind the read buffer: a driver that wrongly carries out a move of
** 2050 bytes writes there and harms nothing. */
static const int16_t BUFFER_SLACK_WORDS = 8;

static uint32_t xmsEntry;
static uint16_t blockTable[BLOCK_SLOTS];
static uint16_t writeBuffer[BUFFER_WORDS];
static uint16_t expectBuffer[BUFFER_WORDS];
static uint16_t readBuffer[BUFFER_WORDS + BUFFER_SLACK_WORDS];
static char xText[X_TEXTS][TEXT_WIDTH];

/* ========================================================== driver calls */

static XmsResult failure(uint16_t bl)
{
    return (XmsResult)((uint32_t)(bl & 0xFF) << 24);
}

static uint8_t errorCode(XmsResult r)
{
    return (uint8_t)((uint32_t)r >> 24);
}

static CpuRegs driverCall(uint8_t function, uint16_t dx)
{
    CpuRegs r = {};
    r.ax = (uint16_t)(function << 8);
    r.dx = dx;
    callXmsEntry(xmsEntry, &r);
    return r;
}

/* A call whose success gives 0 or the value named. */
static XmsResult simpleCall(uint8_t function, uint16_t dx)
{
    CpuRegs r = driverCall(function, dx);
    return r.ax == 1 ? 0 : failure(r.bx);
}

static int16_t xmsPresent()
{
    CpuRegs r = {};
    r.ax = 0x4300;
    multiplexInterrupt(&r);
    if ((r.ax & 0x80) == 0) {
        return 0;
    }
    r = CpuRegs{};
    r.ax = 0x4310;
    multiplexInterrupt(&r);
    xmsEntry = ((uint32_t)r.es << 16) | r.bx;
    return 1;
}

static XmsResult xmsVersion()
{
    CpuRegs r = driverCall(0x00, 0);
    return (XmsResult)(((uint32_t)r.bx << 16) | r.ax);
}

static XmsResult xmsQueryA20()
{
    CpuRegs r = driverCall(0x07, 0);
    return (XmsResult)(((uint32_t)(r.bx & 0xFF) << 24) | r.ax);
}

static XmsResult xmsQueryFree()
{
    CpuRegs r = driverCall(0x08, 0);
    return r.ax != 0 ? (XmsResult)r.ax : failure(r.bx);
}

static XmsResult xmsAllocate(uint16_t kb)
{
    CpuRegs r = driverCall(0x09, kb);
    return r.ax == 1 ? (XmsResult)r.dx : failure(r.bx);
}

static XmsResult xmsLock(uint16_t handle)
{
    CpuRegs r = driverCall(0x0C, handle);
    return r.ax == 1 ? (XmsResult)(((uint32_t)r.dx << 16) | r.bx) : failure(r.bx);
}

static XmsResult xmsRequestHma(uint16_t size) { return simpleCall(0x01, size); }
static XmsResult xmsReleaseHma() { return simpleCall(0x02, 0); }
static XmsResult xmsFree(uint16_t handle) { return simpleCall(0x0A, handle); }
static XmsResult xmsUnlock(uint16_t handle) { return simpleCall(0x0D, handle); }

static void reportResult(const char* text, XmsResult r)
{
    if (r < 0) {
        consolePrint("%s, Error Code %2x\n", text, (unsigned)errorCode(r));
    } else {
        consolePrint("%s\n", text);
    }
}

/* ======================================================= the move record */

/* The driver's 16-byte move record, little-endian as the driver reads it;
** one record serves every move, and fields a move does not set keep their
** values. */
static uint8_t moveRecord[16];

static void put16(int16_t at, uint16_t v)
{
    moveRecord[at] = (uint8_t)v;
    moveRecord[at + 1] = (uint8_t)(v >> 8);
}

static void put32(int16_t at, uint32_t v)
{
    put16(at, (uint16_t)v);
    put16((int16_t)(at + 2), (uint16_t)(v >> 16));
}

static void setLength(uint32_t length) { put32(0, length); }
static void setSource(uint16_t handle, uint32_t offset) { put16(4, handle); put32(6, offset); }
static void setDest(uint16_t handle, uint32_t offset) { put16(10, handle); put32(12, offset); }
static void setSourceOffset(uint32_t offset) { put32(6, offset); }

static XmsResult xmsMove()
{
    CpuRegs r = {};
    r.ax = 0x0B00;
    uint32_t at = farAddress(moveRecord, sizeof moveRecord);
    r.ds = (uint16_t)(at >> 16);
    r.si = (uint16_t)at;
    callXmsEntry(xmsEntry, &r);
    return r.ax == 1 ? 0 : failure(r.bx);
}

static uint32_t bufferAddress(const uint16_t* buffer, int16_t words)
{
    return farAddress(buffer, (uint16_t)(words * 2));
}

static void fillPattern(uint16_t* buffer, uint16_t first, int16_t count)
{
    for (int16_t k = 0; k < count; k++) {
        buffer[k] = (uint16_t)(first + k);
    }
}

static int16_t compareWords(const uint16_t* a, const uint16_t* b, int16_t count)
{
    for (int16_t k = 0; k < count; k++) {
        if (a[k] != b[k]) {
            return 1;
        }
    }
    return 0;
}

static uint16_t patternOf(uint16_t handle)
{
    return (uint16_t)(handle ^ 0xAAAA);
}

/* ================================================== phases of the test */

TRAX_NORETURN static void endTest()
{
    consolePrint("\n  %s\n", xText[X_NO_BLOCK]);
    errorExit(0);
}

static void smallestHma()
{
    uint32_t hmaSize = 0;
    XmsResult r = 0;
    for (; hmaSize <= 0xFFFF; hmaSize++) {
        r = xmsRequestHma((uint16_t)hmaSize);
        if (r == 0) {
            break;
        }
    }
    if (hmaSize > 0xFFFF) {
        reportResult("  Could not Get HMA", r);
        return;
    }
    consolePrint("  %s  %4d KB\n", xText[X_SMALLEST_HMA], (int)hmaSize);
    if (xmsRequestHma((uint16_t)hmaSize) == 0) {
        consolePrint("  %s\n\n", xText[X_SECOND_HMA]);
    }
    r = xmsReleaseHma();
    if (r != 0) {
        reportResult("  Could not release HMA", r);
    }
}

/* Allocates halves of the largest free block until memory or handles run
** out; gives the number of attempts made.  The sum is kept in 32 bits, so
** that more than 32 MB neither wraps nor ends the test early. */
static int16_t allocateAll(int32_t* totalKB)
{
    *totalKB = 0;
    int16_t attempt = 0;
    for (; attempt < BLOCK_SLOTS; attempt++) {
        XmsResult q = xmsQueryFree();
        if (q < 0 && errorCode(q) == XMS_NO_MEMORY) {
            q = 0;
        } else if (q < 0) {
            reportResult("Query Free Extended Failed", q);
            break;
        }
        if (attempt < BLOCK_SLOTS - 1 && q > 1) {
            q /= 2;
        }
        XmsResult h = xmsAllocate((uint16_t)q);
        if (h >= 0) {
            *totalKB += q;
            blockTable[attempt] = (uint16_t)h;
        } else if (errorCode(h) == XMS_NO_HANDLES) {
            break;
        } else {
            reportResult("Allocate Failed", h);
        }
    }
    return attempt;
}

static void a20Report()
{
    XmsResult r = xmsQueryA20();
    if ((r & 0xFFFF) == 1 && ((uint32_t)r >> 16) == 0) {
        consolePrint("%s", xText[X_A20_ENABLED]);
    } else if (r == 0) {
        consolePrint("%s", xText[X_A20_DISABLED]);
    } else {
        reportResult(xText[X_A20_QUERY_FAILED], r);
    }
}

static void reuseHandle()
{
    XmsResult r = xmsFree(blockTable[0]);
    if (r != 0) {
        reportResult(xText[X_FREE_FAILED], r);
    }
    XmsResult h = xmsAllocate(0);
    if (h >= 0) {
        blockTable[0] = (uint16_t)h;
    } else {
        reportResult(xText[X_ZERO_BLOCK_FAILED], h);
    }
}

static void freeFirstPhase(int16_t blockCount)
{
    for (int16_t k = 0; k < blockCount && blockTable[k] != 0; k++) {
        XmsResult r = xmsFree(blockTable[k]);
        if (r != 0) {
            reportResult(xText[X_FREE_FAILED], r);
        }
    }
}

/* Allocates, locks and fills the blocks of the second phase; gives how many
** went through every step. */
static int16_t lockAndWrite(int16_t blockCount, int16_t blockKB)
{
    int16_t j = 0;
    for (; j < blockCount; j++) {
        XmsResult h = xmsAllocate((uint16_t)blockKB);
        if (h < 0) {
            if (errorCode(h) != XMS_NO_MEMORY) {
                reportResult("Allocate", h);
            }
            break;
        }
        uint16_t handle = (uint16_t)h;
        blockTable[j] = handle;
        XmsResult r = xmsLock(handle);
        if (r < 0) {
            consolePrint("Handle %4x: ", handle);
            reportResult("Lock Failed", r);
        }
        r = xmsFree(handle);
        if (r == 0) {
            consolePrint("%s\n", xText[X_LOCKED_FREED]);
            break;
        }
        if (errorCode(r) != XMS_LOCKED) {
            reportResult(xText[X_FREE_LOCKED_ODD], r);
        }
        fillPattern(writeBuffer, patternOf(handle), BUFFER_WORDS);
        setLength((uint32_t)blockKB * 1024);
        setSource(0, bufferAddress(writeBuffer, BUFFER_WORDS));
        setDest(handle, 0);
        r = xmsMove();
        if (r != 0) {
            reportResult(xText[X_MOVE_IN_FAILED], r);
        }
    }
    return j;
}

/* Moves a block into the read buffer and compares it with its pattern. */
static void readBack(uint16_t handle, int16_t blockKB, const char* moveText, int16_t unlocked)
{
    fillPattern(expectBuffer, patternOf(handle), BUFFER_WORDS);
    setLength((uint32_t)blockKB * 1024);
    setSource(handle, 0);
    setDest(0, bufferAddress(readBuffer, BUFFER_WORDS + BUFFER_SLACK_WORDS));
    XmsResult r = xmsMove();
    if (r != 0) {
        reportResult(moveText, r);
    }
    if (compareWords(expectBuffer, readBuffer, (int16_t)(blockKB * 512))) {
        consolePrint(unlocked ? "Comparison Failed, Unlocked Handle %x\n" : "Comparison Failed, Handle %x\n",
                     handle);
    }
}

static void lockedReadBack(int16_t blockCount, int16_t blockKB)
{
    for (int16_t k = (int16_t)(blockCount - 1); k >= 0; k--) {
        uint16_t handle = blockTable[k];
        readBack(handle, blockKB, xText[X_MOVE_OUT_LOCKED_FAILED], 0);
        XmsResult r = xmsUnlock(handle);
        if (r != 0) {
            reportResult(xText[X_UNLOCK_FAILED], r);
        }
    }
}

/* Reports a move unless it failed with the expected code. */
static void expectRefusal(const char* text, uint8_t code)
{
    XmsResult r = xmsMove();
    if (!(r < 0 && errorCode(r) == code)) {
        reportResult(text, r);
    }
}

static void unlockedReadBack(int16_t blockCount, int16_t blockKB)
{
    for (int16_t k = 0; k < blockCount; k++) {
        uint16_t handle = blockTable[k];
        readBack(handle, blockKB, xText[X_MOVE_OUT_UNLOCKED_FAILED], 1);
        setLength(1);
        expectRefusal(xText[X_ODD_MOVE_NOT_REFUSED], XMS_BAD_LENGTH);
        setLength((uint32_t)blockKB * 1024 + 2);
        xmsMove();
        setLength((uint32_t)blockKB * 1024 - 2);
        setSourceOffset(4);
        xmsMove();
        XmsResult r = xmsFree(handle);
        if (r != 0) {
            reportResult(xText[X_FREE_UNLOCKED_FAILED], r);
        }
        expectRefusal(xText[X_FREED_HANDLE_NOT_REFUSED], XMS_BAD_SOURCE_HANDLE);
    }
}

static void conventionalEndMoves()
{
    setLength(2048);
    setSource(0, 0xFFFFF800u);
    XmsResult r = xmsMove();
    if (r != 0) {
        reportResult("Move Extended at end of Conventional", r);
    }
    setLength(2050);
    expectRefusal("Move Extended overflowing end of Conventional", XMS_BAD_LENGTH);
}

void extendedMemoryTest()
{
    readSection('x', &xText[0][0], TEXT_WIDTH, X_TEXTS, mText(M_CANNOT_READ_FILE));
    if (!xmsPresent()) {
        consolePrint("\n%s\n\n", xText[X_NO_DRIVER]);
        return;
    }
    consolePrint("\n%s\n", xText[X_TEST]);
    XmsResult version = xmsVersion();
    consolePrint("  %s  %4X\n", xText[X_VERSION], (unsigned)(version & 0xFFFF));
    consolePrint("  %s  %4x\n", xText[X_REVISION], (unsigned)((uint32_t)version >> 16));
    smallestHma();
    memset(blockTable, 0, sizeof blockTable);
    int32_t totalKB = 0;
    int16_t blockCount = allocateAll(&totalKB);
    consolePrint("  %s  %4ld KB\n", xText[X_FIRST_PHASE], (long)totalKB);
    a20Report();
    reuseHandle();
    freeFirstPhase(blockCount);
    if (blockCount == 0) {
        endTest();
    }
    int32_t blockKB = totalKB / blockCount + 1;
    if (blockKB * 512 > BUFFER_WORDS) {
        blockKB = 2;
    }
    blockCount = lockAndWrite(blockCount, (int16_t)blockKB);
    if (blockCount == 0) {
        endTest();
    }
    lockedReadBack(blockCount, (int16_t)blockKB);
    unlockedReadBack(blockCount, (int16_t)blockKB);
    conventionalEndMoves();
}
