// Temporary weak defaults for the process, memory, EMS and XMS operations
// until the emulated PC provides them.
#include "platform/platform.h"

#define WEAK __attribute__((weak))

WEAK uint16_t currentProcess() { return 0x1000; }
WEAK uint16_t processParent(uint16_t psp) { return psp == 0x1000 ? 0x0800 : 0x0800; }
WEAK uint16_t processEnvironment(uint16_t) { return 0x0900; }
WEAK uint16_t memoryBlockParagraphs(uint16_t) { return 0; }
WEAK int16_t logicalDriveCount(int16_t) { return 26; }
WEAK uint16_t ownBlockEnd() { return 0xA000; }
WEAK void largestFreeBlock(MemoryAnswer* out) { *out = MemoryAnswer{8, 0}; }
WEAK void releaseBlock(uint16_t) {}
WEAK void emsCall(CpuRegs* regs) { regs->ax = 0x8400; }
WEAK int16_t openDevice(const char*, uint16_t*) { return 2; }
WEAK int16_t deviceInfo(uint16_t, uint16_t*) { return 6; }
WEAK void closeHandle(uint16_t) {}
WEAK void multiplexInterrupt(CpuRegs* regs) { regs->ax = 0; }
WEAK void callXmsEntry(uint32_t, CpuRegs* regs) { regs->ax = 0; regs->bx = 0x80; }
WEAK uint32_t farAddress(const void*, uint16_t) { return 0; }
