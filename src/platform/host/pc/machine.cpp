/*
** machine.cpp - the machine built from the profile (profile.h): the clock,
** and what BIOS and DOS tell of the machine.
**
** Sections
**   1. Clock
**   2. BIOS and DOS information
*/
#include "platform/host/pc/printers.h"

#include <time.h>

#include "platform/host/pc/profile.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

/* ======================================================= 1. Clock */

static bool localNow(struct tm* tm, long* nanoseconds)
{
    struct timespec ts;
    if (hostsys::clockNow(&ts) != 0) {
        ts.tv_sec = hostsys::secondsNow();
        ts.tv_nsec = 0;
    }
    *nanoseconds = ts.tv_nsec;
    return hostsys::localTime(&ts.tv_sec, tm) != nullptr;
}

void today(DosDate* out)
{
    if (host::machineProfile().dateFixed) {
        *out = host::machineProfile().date;
        return;
    }
    struct tm tm;
    long ns;
    if (!localNow(&tm, &ns)) {
        *out = DosDate{1, 1, 1980, 2};
        return;
    }
    out->day = static_cast<int16_t>(tm.tm_mday);
    out->month = static_cast<int16_t>(tm.tm_mon + 1);
    out->year = static_cast<int16_t>(tm.tm_year + 1900);
    out->weekday = static_cast<int16_t>(tm.tm_wday);
}

void timeNow(DosTime* out)
{
    if (host::machineProfile().timeFixed) {
        *out = host::machineProfile().time;
        return;
    }
    struct tm tm;
    long ns;
    if (!localNow(&tm, &ns)) {
        *out = DosTime{0, 0, 0, 0};
        return;
    }
    out->hour = static_cast<int16_t>(tm.tm_hour);
    out->minute = static_cast<int16_t>(tm.tm_min);
    out->second = static_cast<int16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out->hundredths = static_cast<int16_t>(ns / 10000000L);
}

/* ======================================================= 2. BIOS and DOS information */

/* The printers' status and output are in printers.cpp. */

uint16_t equipmentList()
{
    const host::MachineProfile& p = host::machineProfile();
    if (p.equipmentFixed) {
        return p.equipment;
    }
    uint16_t printers = 0;
    for (int port = 0; port < host::PRINTER_PORTS; port++) {
        printers = static_cast<uint16_t>(printers + host::printerPresent(port));
    }
    return host::equipmentWord(printers, 0);
}

uint16_t baseMemory() { return host::machineProfile().baseMemoryKB; }

void dosVersion(DosVersion* out)
{
    const host::MachineProfile& p = host::machineProfile();
    out->major = p.dosMajor;
    out->minor = p.dosMinor;
}
