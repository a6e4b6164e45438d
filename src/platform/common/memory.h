/*
** memory.h - the process records, DOS memory and real-mode address space
** of the emulated PC (memory.cpp): the program's buffers that farAddress
** gave addresses to, and the fixed top of the address space (the BIOS ROM
** at F0000h and the HMA above 1 MB).
*/
#ifndef TRAX_COMMON_MEMORY_H
#define TRAX_COMMON_MEMORY_H

#include <cstdint>

namespace common {

/* The linear address just past FFFF:FFFF with the A20 line on. */
const uint32_t REAL_MODE_END = 0x10FFF0;

/* Where the BIOS ROM starts; from here to REAL_MODE_END the content is
** fixed. */
const uint32_t ROM_START = 0xF0000;

/* Linear address of a real-mode segment:offset (segment in the high word). */
inline uint32_t linearAddress(uint32_t segOff)
{
    return (segOff >> 16) * 16 + (segOff & 0xFFFF);
}

enum class RealModeArea {
    Buffer,  /* inside one buffer farAddress registered: writable */
    Top,     /* inside the fixed top: read-only */
    Nothing, /* no memory of the emulated PC, or across the end of one */
};

/* What the `length` bytes at linear `address` are; *memory is their host
** memory for Buffer and Top.  Never beyond REAL_MODE_END. */
RealModeArea realModeMemory(uint32_t address, uint32_t length, uint8_t** memory);

/* No block of memory handed out. */
void resetProcessRecords();

/* No buffer with a real-mode address. */
void resetRealModeMemory();

} // namespace common

#endif
