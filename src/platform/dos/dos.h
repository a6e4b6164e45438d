/*
** dos.h - what the files of the DOS platform share: the call gate of
** start.asm, far memory, the PSP and environment, console output and the
** formatter.
*/
#ifndef TRAX_DOS_H
#define TRAX_DOS_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

/* gcc -m16 keeps the 32-bit ABI: int, long and pointers are 4 bytes, and so
** is every slot of a variable argument list (%d and %ld read alike).  A
** pointer is an offset into DS; its upper half stays zero. */
static_assert(sizeof(int) == 4 && sizeof(long) == 4 && sizeof(void*) == 4,
              "the 32-bit ABI of gcc -m16");

/* ============================================ start.asm: the call gate */

/* The registers of a call through the gate; flags as they came back. */
struct DosRegs {
    uint16_t ax, bx, cx, dx, si, di, ds, es;
    uint16_t flags;
};

const uint16_t FLAG_CARRY = 0x0001;
const uint16_t FLAG_ZERO = 0x0040;

extern "C" {
/* Calls segment:offset `target` with the registers, as an interrupt handler
** (asInterrupt 1) or a far procedure, and fills in what came back. */
void dosCall(uint32_t target, DosRegs* regs, int32_t asInterrupt);

/* Byte copies between the data segment and any segment:offset. */
void farRead(void* dst, uint32_t segment, uint32_t offset, uint32_t count);
void farWrite(uint32_t segment, uint32_t offset, const void* src, uint32_t count);

/* DS, the segment of every object of the program. */
uint16_t dataSegment();
}

namespace dos {

/* The offset of an object of the data segment, for DS:DX and the like. */
inline uint16_t offsetOf(const void* p)
{
    return (uint16_t)(uintptr_t)p;
}

/* Registers with DS and ES set to the data segment, the rest zero. */
DosRegs regs();

/* Software interrupt `vector` through its entry in the vector table. */
void interrupt(uint8_t vector, DosRegs* r);

/* INT 21h; 1 when the carry flag came back set (AX is then the error). */
int16_t dos21(DosRegs* r);

/* INT 21h with AH = `function` and DS:DX = `text`; the error or 0. */
int16_t dosWithName(uint8_t function, uint8_t al, const char* text, DosRegs* r);

uint8_t farByte(uint16_t segment, uint16_t offset);
uint16_t farWord(uint16_t segment, uint16_t offset);

/* ================================================ process.cpp: PSP, environment */

/* The segment of the program's PSP, as DOS gave it at the start. */
uint16_t psp();

/* Looks up `name` (upper case, without '=') in the environment; the value
** copied into buf (cut to size - 1), 1 when found. */
int16_t environmentValue(const char* name, char* buf, int16_t size);

/* =================================================== console.cpp: output */

/* Writes bytes to a DOS handle: the count written, -1 on an error. */
int16_t writeHandle(uint16_t handle, const char* data, uint16_t count);

/* Writes console text, every '\n' as CR LF. */
void consoleWrite(const char* text, uint16_t count);

/* Writes what console output is still buffered. */
void consoleFlush();

/* ======================================================= format.cpp */

/* Where formatted characters go. */
struct FormatSink {
    void (*put)(FormatSink* sink, char c);
};

/* printf formats: %s %c %d %i %u %x %X and %%, with the l size, the flags
** '-' '0' '+' ' ', a width and a precision, either of which may be '*'. */
void formatTo(FormatSink* sink, const char* fmt, va_list args);

} // namespace dos

#endif
