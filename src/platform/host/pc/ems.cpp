/*
** ems.cpp - the expanded-memory manager of the emulated PC (INT 67h)
** and the DOS handles a program opens to look for it.
**
** The manager is there when the profile says so: then its device EMMXXXX0
** opens.  It keeps real page accounts over the profile's pages; the pages
** hold nothing.  Every answer sets the carry flag when AH is not 0.
**
** Sections
**   1. DOS handles
**   2. The manager
*/
#include <fcntl.h>

#include <string>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/streams.h"
#include "platform/host/sys.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"

/* ======================================================= 1. DOS handles */

namespace {

/* Handles 0 to 4 are the standard devices; a program's own start at 5. */
const uint16_t FIRST_HANDLE = 5;
const int HANDLE_COUNT = 15;

/* IOCTL device information words. */
const uint16_t INFO_CONSOLE = 0x80D3;
const uint16_t INFO_AUX = 0x80C0;
const uint16_t INFO_PRINTER = 0xA0C0;
const uint16_t INFO_NUL = 0x8084;
const uint16_t INFO_EMM = 0x40C0;
const uint16_t INFO_FILE_NOT_WRITTEN = 0x0040;

struct DosHandle {
    bool open;
    int fd;        /* a file's; -1 for a device */
    uint16_t info; /* what IOCTL 4400h gives */
};

DosHandle handles[HANDLE_COUNT];

/* The device name of the last component, upper case and without its
** extension, as DOS matches device names. */
std::string deviceBase(const char* name)
{
    std::string dir;
    std::string last;
    host::splitLastComponent(name, &dir, &last);
    if (!last.empty() && last.back() == ':') {
        last.pop_back();
    }
    return host::upperName(last.substr(0, last.find('.')));
}

/* The device information of a character device the name opens; 0 for a
** file. */
uint16_t deviceInfoOf(const char* name)
{
    if (host::machineProfile().emsPresent && deviceBase(name) == "EMMXXXX0") {
        return INFO_EMM;
    }
    switch (host::deviceOf(name)) {
    case host::DEVICE_NUL:
        return INFO_NUL;
    case host::DEVICE_CON:
        return INFO_CONSOLE;
    case host::DEVICE_LPT1:
    case host::DEVICE_LPT2:
    case host::DEVICE_LPT3:
        return INFO_PRINTER;
    case host::DEVICE_OTHER:
        return INFO_AUX;
    case host::DEVICE_NONE:
        break;
    }
    return 0;
}

/* Opens the file of a DOS name for reading; 0 with the descriptor and the
** drive (0 = A), or the DOS error. */
int16_t openForReading(const char* name, int* fd, int* drive)
{
    host::HostPath path;
    host::ResolveResult how = host::resolveDosPath(name, &path);
    if (how == host::RESOLVE_NO_DRIVE || how == host::RESOLVE_NO_PATH) {
        return DOS_PATH_NOT_FOUND;
    }
    if (how != host::RESOLVE_OK || !path.exists) {
        return DOS_FILE_NOT_FOUND;
    }
    if (path.kind != host::EntryKind::File) {
        return DOS_ACCESS_DENIED;
    }
    *fd = host::openEntry(path, host::OpenMode::Read);
    *drive = path.drive;
    return *fd >= 0 ? 0 : DOS_ACCESS_DENIED;
}

DosHandle* handleOf(uint16_t handle)
{
    if (handle < FIRST_HANDLE || handle >= FIRST_HANDLE + HANDLE_COUNT) {
        return nullptr;
    }
    DosHandle* h = &handles[handle - FIRST_HANDLE];
    return h->open ? h : nullptr;
}

} // namespace

void host::resetDosHandles()
{
    for (DosHandle& h : handles) {
        if (h.open && h.fd >= 0) {
            hostsys::closeFd(h.fd);
        }
        h = DosHandle{false, -1, 0};
    }
}

int16_t openDevice(const char* name, uint16_t* handle)
{
    if (name == nullptr || *name == 0) {
        return DOS_FILE_NOT_FOUND;
    }
    int slot = 0;
    while (slot < HANDLE_COUNT && handles[slot].open) {
        slot++;
    }
    if (slot == HANDLE_COUNT) {
        return DOS_TOO_MANY_FILES;
    }
    uint16_t info = deviceInfoOf(name);
    int fd = -1;
    if (info == 0) {
        int drive = 0;
        int16_t err = openForReading(name, &fd, &drive);
        if (err != 0) {
            return err;
        }
        info = static_cast<uint16_t>(INFO_FILE_NOT_WRITTEN | (drive & 0x3F));
    }
    handles[slot] = DosHandle{true, fd, info};
    *handle = static_cast<uint16_t>(FIRST_HANDLE + slot);
    return 0;
}

int16_t deviceInfo(uint16_t handle, uint16_t* info)
{
    static const uint16_t standard[FIRST_HANDLE] = {INFO_CONSOLE, INFO_CONSOLE, INFO_CONSOLE, INFO_AUX,
                                                    INFO_PRINTER};
    if (handle < FIRST_HANDLE) {
        *info = standard[handle];
        return 0;
    }
    DosHandle* h = handleOf(handle);
    if (h == nullptr) {
        return DOS_INVALID_HANDLE;
    }
    *info = h->info;
    return 0;
}

void closeHandle(uint16_t handle)
{
    DosHandle* h = handleOf(handle);
    if (h == nullptr) {
        return;
    }
    if (h->fd >= 0) {
        hostsys::closeFd(h->fd);
    }
    *h = DosHandle{false, -1, 0};
}

/* ======================================================= 2. The manager */

namespace {

/* Manager status codes (AH). */
const uint8_t EMS_OK = 0x00;
const uint8_t EMS_SOFTWARE_ERROR = 0x80;
const uint8_t EMS_INVALID_HANDLE = 0x83;
const uint8_t EMS_UNDEFINED_FUNCTION = 0x84;
const uint8_t EMS_NO_HANDLES = 0x85;
const uint8_t EMS_MORE_THAN_TOTAL = 0x87;
const uint8_t EMS_MORE_THAN_FREE = 0x88;
const uint8_t EMS_ZERO_PAGES = 0x89;
const uint8_t EMS_LOGICAL_PAGE_RANGE = 0x8A;
const uint8_t EMS_PHYSICAL_PAGE_RANGE = 0x8B;

/* Handle 0 belongs to the operating system and is always open. */
const int EMS_HANDLES = 255;

/* Pages of each open handle; -1 when the handle is not open. */
int32_t handlePages[EMS_HANDLES];
uint16_t freePages = 0;

bool handleOpen(uint16_t handle)
{
    return handle < EMS_HANDLES && handlePages[handle] >= 0;
}

uint8_t allocatePages(CpuRegs* regs)
{
    const host::MachineProfile& p = host::machineProfile();
    if (regs->bx == 0) {
        return EMS_ZERO_PAGES;
    }
    if (regs->bx > p.emsTotalPages) {
        return EMS_MORE_THAN_TOTAL;
    }
    if (regs->bx > freePages) {
        return EMS_MORE_THAN_FREE;
    }
    for (uint16_t h = 1; h < EMS_HANDLES; h++) {
        if (handlePages[h] < 0) {
            handlePages[h] = regs->bx;
            freePages = static_cast<uint16_t>(freePages - regs->bx);
            regs->dx = h;
            return EMS_OK;
        }
    }
    return EMS_NO_HANDLES;
}

uint8_t mapPage(const CpuRegs* regs)
{
    const host::MachineProfile& p = host::machineProfile();
    uint8_t physical = static_cast<uint8_t>(regs->ax);
    if (!handleOpen(regs->dx)) {
        return EMS_INVALID_HANDLE;
    }
    if (p.emsPageFrame == 0 || physical > 3) {
        return EMS_PHYSICAL_PAGE_RANGE;
    }
    bool unmap = regs->bx == 0xFFFF && p.emsVersion >= 0x40;
    if (!unmap && regs->bx >= handlePages[regs->dx]) {
        return EMS_LOGICAL_PAGE_RANGE;
    }
    return EMS_OK;
}

uint8_t deallocatePages(const CpuRegs* regs)
{
    if (!handleOpen(regs->dx)) {
        return EMS_INVALID_HANDLE;
    }
    freePages = static_cast<uint16_t>(freePages + handlePages[regs->dx]);
    /* The operating system's handle stays open, without pages. */
    handlePages[regs->dx] = regs->dx == 0 ? 0 : -1;
    return EMS_OK;
}

uint8_t managerFunction(CpuRegs* regs)
{
    const host::MachineProfile& p = host::machineProfile();
    if (!p.emsStatusOk) {
        return EMS_SOFTWARE_ERROR;
    }
    switch (regs->ax >> 8) {
    case 0x40: /* status */
        return EMS_OK;
    case 0x41: /* page frame segment */
        if (p.emsPageFrame == 0) {
            return EMS_SOFTWARE_ERROR;
        }
        regs->bx = p.emsPageFrame;
        return EMS_OK;
    case 0x42: /* free and total pages */
        regs->bx = freePages;
        regs->dx = p.emsTotalPages;
        return EMS_OK;
    case 0x43:
        return allocatePages(regs);
    case 0x44:
        return mapPage(regs);
    case 0x45:
        return deallocatePages(regs);
    case 0x46: /* version, BCD in AL */
        regs->ax = static_cast<uint16_t>((regs->ax & 0xFF00) | p.emsVersion);
        return EMS_OK;
    case 0x4B: { /* open handles */
        uint16_t open = 0;
        for (int32_t pages : handlePages) {
            open = static_cast<uint16_t>(open + (pages >= 0));
        }
        regs->bx = open;
        return EMS_OK;
    }
    case 0x4C: /* pages of a handle */
        if (!handleOpen(regs->dx)) {
            return EMS_INVALID_HANDLE;
        }
        regs->bx = static_cast<uint16_t>(handlePages[regs->dx]);
        return EMS_OK;
    default:
        return EMS_UNDEFINED_FUNCTION;
    }
}

} // namespace

void host::resetEmsManager()
{
    for (int32_t& pages : handlePages) {
        pages = -1;
    }
    handlePages[0] = 0;
    freePages = machineProfile().emsFreePages;
}

void emsCall(CpuRegs* regs)
{
    if (!host::machineProfile().emsPresent) {
        return; /* nothing hooks INT 67h: the registers stay */
    }
    uint8_t status = managerFunction(regs);
    regs->ax = static_cast<uint16_t>(status << 8 | (regs->ax & 0xFF));
    regs->carry = status != EMS_OK;
}
