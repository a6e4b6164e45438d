/*
** ems.cpp - the expanded-memory manager of the emulated PC (INT 67h), the
** same on Linux and on Windows.
**
** The manager is there when the profile says so: then its device EMMXXXX0
** opens (each platform's DOS handles, through ems.h).  It keeps real page
** accounts over the profile's pages; the pages hold nothing.  Every
** answer sets the carry flag when AH is not 0.
*/
#include "platform/common/ems.h"

#include "platform/common/machine.h"
#include "platform/platform.h"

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
    const common::MachineProfile& p = common::activeMachine();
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
    const common::MachineProfile& p = common::activeMachine();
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
    const common::MachineProfile& p = common::activeMachine();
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

void common::resetEmsManager()
{
    for (int32_t& pages : handlePages) {
        pages = -1;
    }
    handlePages[0] = 0;
    freePages = activeMachine().emsFreePages;
}

void emsCall(CpuRegs* regs)
{
    if (!common::activeMachine().emsPresent) {
        return; /* nothing hooks INT 67h: the registers stay */
    }
    uint8_t status = managerFunction(regs);
    regs->ax = static_cast<uint16_t>(status << 8 | (regs->ax & 0xFF));
    regs->carry = status != EMS_OK;
}
