/*
** ems.cpp - the expanded-memory report: is a manager installed, its status,
** memory, version, pages and page frame.  A manager in a bad state or
** without a page frame ends the run with 8.
*/
#include "messages/catalog.h"
#include "platform/platform.h"
#include "base/home.h"
#include "sysreport/report.h"

/* What the report learnt of the manager: the page total once asked for,
** and the version. */
struct EmsState {
    int16_t totalKnown;
    int32_t totalPages;
    int16_t major;
    int16_t minor;
};
static EmsState ems;

void resetExpandedMemory()
{
    ems.totalKnown = 0;
    ems.totalPages = 0;
    ems.major = 0;
    ems.minor = 0;
}

static int16_t emsPresent()
{
    uint16_t handle = 0;
    if (openDevice("EMMXXXX0", &handle) != 0) {
        return 0;
    }
    uint16_t info = 0;
    int16_t present = (int16_t)(deviceInfo(handle, &info) == 0 && (info & 0x80) != 0);
    closeHandle(handle);
    return present;
}

static CpuRegs emsFunction(uint8_t function)
{
    CpuRegs r = {};
    r.ax = (uint16_t)(function << 8);
    emsCall(&r);
    return r;
}

static int16_t emsStatusOk()
{
    return (int16_t)((emsFunction(0x40).ax >> 8) == 0);
}

static uint32_t emsPageFrame()
{
    CpuRegs r = emsFunction(0x41);
    return (r.ax >> 8) == 0 ? (uint32_t)r.bx << 16 : 0;
}

/* Page counts (0 to 65535, taken unsigned): -1 for a failed call.  The
** first successful count is kept as the total. */
static int32_t emsFreePages()
{
    CpuRegs r = emsFunction(0x42);
    if (r.carry) {
        return -1;
    }
    if (!ems.totalKnown) {
        ems.totalPages = (int32_t)r.dx;
        ems.totalKnown = 1;
    }
    return (int32_t)r.bx;
}

static int32_t emsTotalPages()
{
    if (!ems.totalKnown && emsFreePages() == -1) {
        return -1;
    }
    return ems.totalPages;
}

static void emsVersion()
{
    CpuRegs r = emsFunction(0x46);
    if ((r.ax >> 8) == 0) {
        ems.major = (int16_t)((r.ax & 0xFF) >> 4);
        ems.minor = (int16_t)(r.ax & 0x0F);
    }
}

/* Page counts and KB figures are 32-bit, so that any count of 16 KB pages
** the manager gives shows whole. */
void expandedMemoryReport()
{
    static char pText[P_TEXTS][TEXT_WIDTH];
    readSection('p', &pText[0][0], TEXT_WIDTH, P_TEXTS, mText(M_CANNOT_READ_FILE));
    if (!emsPresent()) {
        consolePrint("\n%s\n\n", pText[P_NO_MANAGER]);
        return;
    }
    consolePrint("\n%s", pText[P_MANAGER]);
    if (!emsStatusOk()) {
        consolePrint("%s\n\n", pText[P_STATUS_BAD]);
        errorExit(8);
    }
    consolePrint("%s\n\n", pText[P_STATUS_GOOD]);
    consolePrint("  %s  %5ld KB\n", pText[P_TOTAL_MEMORY], (long)emsTotalPages() * 16);
    consolePrint("  %s  %5ld KB\n\n", pText[P_FREE_MEMORY], (long)emsFreePages() * 16);
    emsVersion();
    /* The fraction is one BCD digit: version 3.2 shows as 3.20. */
    consolePrint("  %s  %2d.%02d\n", pText[P_VERSION], ems.major, ems.minor * 10);
    consolePrint("  %s    %3ld\n", pText[P_TOTAL_PAGES], (long)emsTotalPages());
    consolePrint("  %s    %3ld\n", pText[P_FREE_PAGES], (long)emsFreePages());
    uint32_t frame = emsPageFrame();
    if (frame == 0) {
        consolePrint("  %s\n", pText[P_NO_PAGE_FRAME]);
        errorExit(8);
    }
    consolePrint("  %s  %lX\n\n", pText[P_PAGE_FRAME], (unsigned long)frame);
}
