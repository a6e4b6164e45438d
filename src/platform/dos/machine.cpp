/*
** machine.cpp - the BIOS and DOS information, expanded memory and the
** extended-memory driver.
**
** Sections (numbered as in platform.h)
**   9. BIOS and DOS information
**  12. Expanded memory (EMS)
**  13. Extended memory (XMS)
*/
#include "platform/dos/dos.h"

/* ========================================== 9. BIOS and DOS information */

uint16_t equipmentList()
{
    DosRegs r = dos::regs();
    dos::interrupt(0x11, &r);
    return r.ax;
}

uint16_t baseMemory()
{
    DosRegs r = dos::regs();
    dos::interrupt(0x12, &r);
    return r.ax;
}

uint8_t printerStatus(int16_t port)
{
    DosRegs r = dos::regs();
    r.ax = 0x0200;
    r.dx = (uint16_t)port;
    dos::interrupt(0x17, &r);
    return (uint8_t)(r.ax >> 8);
}

void dosVersion(DosVersion* out)
{
    DosRegs r = dos::regs();
    r.ax = 0x3000;
    dos::dos21(&r);
    out->major = (uint8_t)r.ax;
    out->minor = (uint8_t)(r.ax >> 8);
}

/* ================================================== 12. Expanded memory (EMS) */

namespace {

/* The core's registers through the gate.  A segment of 0 stands for the
** program's own: no caller means the vector table. */
DosRegs fromCpu(const CpuRegs* c)
{
    DosRegs r = dos::regs();
    r.ax = c->ax;
    r.bx = c->bx;
    r.cx = c->cx;
    r.dx = c->dx;
    r.si = c->si;
    r.di = c->di;
    if (c->ds != 0) {
        r.ds = c->ds;
    }
    if (c->es != 0) {
        r.es = c->es;
    }
    return r;
}

void toCpu(const DosRegs& r, CpuRegs* c)
{
    c->ax = r.ax;
    c->bx = r.bx;
    c->cx = r.cx;
    c->dx = r.dx;
    c->si = r.si;
    c->di = r.di;
    c->ds = r.ds;
    c->es = r.es;
    c->carry = (uint16_t)((r.flags & FLAG_CARRY) != 0);
}

} // namespace

void emsCall(CpuRegs* regs)
{
    DosRegs r = fromCpu(regs);
    dos::interrupt(0x67, &r);
    toCpu(r, regs);
}

int16_t openDevice(const char* name, uint16_t* handle)
{
    DosRegs r = dos::regs();
    int16_t error = dos::dosWithName(0x3D, 0, name, &r);
    if (error == 0) {
        *handle = r.ax;
    }
    return error;
}

int16_t deviceInfo(uint16_t handle, uint16_t* info)
{
    DosRegs r = dos::regs();
    r.ax = 0x4400;
    r.bx = handle;
    if (dos::dos21(&r)) {
        return (int16_t)(r.ax == 0 ? 0xFF : r.ax);
    }
    *info = r.dx;
    return 0;
}

void closeHandle(uint16_t handle)
{
    DosRegs r = dos::regs();
    r.ax = 0x3E00;
    r.bx = handle;
    dos::dos21(&r);
}

/* ================================================= 13. Extended memory (XMS) */

void multiplexInterrupt(CpuRegs* regs)
{
    DosRegs r = fromCpu(regs);
    dos::interrupt(0x2F, &r);
    toCpu(r, regs);
}

/* The driver is entered by a far call; the move record is at DS:SI. */
void callXmsEntry(uint32_t entry, CpuRegs* regs)
{
    DosRegs r = fromCpu(regs);
    dosCall(entry, &r, 0);
    toCpu(r, regs);
}

/* Every object of the program lies in DS. */
uint32_t farAddress(const void* memory, uint16_t)
{
    return ((uint32_t)dataSegment() << 16) | dos::offsetOf(memory);
}
