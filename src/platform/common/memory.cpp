/*
** memory.cpp - the process records and DOS memory of the emulated PC, and
** its real-mode address space, the same on Linux and on Windows.
**
** Process records are a chain from the profile: this program's record
** (psp), then its parents; each record's parent is the one after its
** first place in the chain, the last one's is last_parent (itself unless
** the profile says otherwise).  Each record's environment block lies just
** below it, with its memory control block before that.
**
** The program's buffers get real-mode addresses in its own memory block,
** above its process record, one after another, paragraph aligned.  The
** same buffer asked for again with the same size keeps its address; one
** that overlaps buffers given before takes their place, so a move never
** goes by bounds that may be out of date.
**
** Sections
**   1. Process records
**   2. DOS memory
**   3. The real-mode address space
*/
#include "platform/common/memory.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/common/machine.h"
#include "platform/platform.h"

/* ======================================================= 1. Process records */

namespace {

using common::environmentStringBytes;

/* This program's block also holds the string count word and its own path
** after the strings. */
uint32_t ownEnvironmentBytes()
{
    return environmentStringBytes() + 2 + static_cast<uint32_t>(strlen(programPath())) + 1;
}

/* The chain, this program's record first. */
std::vector<common::ProcessRecord> processChain()
{
    return common::processChain(common::activeMachine(), ownEnvironmentBytes(), environmentStringBytes());
}

/* The first record at `segment`; false when there is none. */
bool findRecord(uint16_t segment, common::ProcessRecord* out)
{
    for (const common::ProcessRecord& r : processChain()) {
        if (r.segment == segment) {
            *out = r;
            return true;
        }
    }
    return false;
}

/* The block a request for FFFFh paragraphs was given, 0 when none is out. */
uint16_t grantedBlock = 0;

} // namespace

void common::resetProcessRecords() { grantedBlock = 0; }

uint16_t currentProcess() { return common::activeMachine().psp; }

uint16_t processParent(uint16_t psp)
{
    common::ProcessRecord r;
    return findRecord(psp, &r) ? r.parent : 0;
}

uint16_t processEnvironment(uint16_t psp)
{
    common::ProcessRecord r;
    return findRecord(psp, &r) ? r.environment : 0;
}

/* ======================================================= 2. DOS memory */

uint16_t ownBlockEnd()
{
    const common::MachineProfile& p = common::activeMachine();
    return p.blockEndFixed ? p.blockEnd : static_cast<uint16_t>(p.baseMemoryKB * 64u);
}

uint16_t memoryBlockParagraphs(uint16_t segment)
{
    if (segment == currentProcess()) {
        return static_cast<uint16_t>(ownBlockEnd() - segment);
    }
    if (grantedBlock != 0 && segment == grantedBlock) {
        return 0xFFFF;
    }
    for (const common::ProcessRecord& r : processChain()) {
        if (r.environment == segment) {
            return r.environmentParagraphs;
        }
    }
    return 0;
}

int16_t selectDriveAndCount(int16_t drive)
{
    setDrive(drive);
    const common::MachineProfile& p = common::activeMachine();
    if (p.logicalDrives != 0) {
        return p.logicalDrives;
    }
    /* DOS gives LASTDRIVE, E: unless set higher: here the last letter
    ** there is. */
    return std::max<int16_t>(5, common::lastDrive());
}

void largestFreeBlock(MemoryAnswer* out)
{
    const common::MachineProfile& p = common::activeMachine();
    if (p.chainDamaged) {
        *out = MemoryAnswer{DOS_MEMORY_CHAIN_DAMAGED, 0};
    } else if (p.largestFree == 0xFFFF && grantedBlock == 0) {
        /* Only a block of FFFFh paragraphs answers the request: it lies
        ** just past this program's. */
        grantedBlock = ownBlockEnd();
        *out = MemoryAnswer{0, grantedBlock};
    } else {
        *out = MemoryAnswer{DOS_NO_MEMORY, grantedBlock != 0 ? static_cast<uint16_t>(0) : p.largestFree};
    }
}

void releaseBlock(uint16_t segment)
{
    if (segment == grantedBlock) {
        grantedBlock = 0;
    }
}

/* ======================================================= 3. The real-mode address space */

namespace {

struct Buffer {
    uint32_t address; /* linear */
    uintptr_t memory;
    uint32_t size;
};

std::vector<Buffer> buffers;
uint32_t nextAddress = 0;

/* The top of the address space: each word holds the low 16 bits of its own
** linear address, but for the reset jump, the BIOS date and the model byte
** in the last paragraph of the ROM. */
std::vector<uint8_t>& topArea()
{
    static std::vector<uint8_t> top;
    if (top.empty()) {
        top.resize(common::REAL_MODE_END - common::ROM_START);
        for (uint32_t at = 0; at < top.size(); at += 2) {
            uint32_t linear = common::ROM_START + at;
            top[at] = static_cast<uint8_t>(linear);
            top[at + 1] = static_cast<uint8_t>(linear >> 8);
        }
        static const uint8_t lastParagraph[16] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0, '0', '6', '/',
                                                  '1', '5', '/', '9', '5', 0x00, 0xFC, 0x00};
        memcpy(&top[0xFFFF0 - common::ROM_START], lastParagraph, sizeof lastParagraph);
    }
    return top;
}

/* The first buffer address: just past this program's process record. */
uint32_t firstBufferAddress()
{
    uint32_t start = (static_cast<uint32_t>(currentProcess()) + 0x10) * 16;
    return start + 0x10000 <= common::ROM_START ? start : 0x600;
}

} // namespace

void common::resetRealModeMemory()
{
    buffers.clear();
    nextAddress = 0;
}

uint32_t farAddress(const void* memory, uint16_t size)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(memory);
    for (const Buffer& b : buffers) {
        if (b.memory == at && b.size == size) {
            return (b.address >> 4) << 16;
        }
    }
    /* What overlaps the new buffer described memory that is gone or now
    ** described again: moves must keep to the new bounds. */
    buffers.erase(std::remove_if(buffers.begin(), buffers.end(),
                                 [at, size](const Buffer& b) {
                                     return at < b.memory + b.size && b.memory < at + size;
                                 }),
                  buffers.end());
    if (nextAddress == 0) {
        nextAddress = firstBufferAddress();
    }
    uint32_t linear = (nextAddress + 15) & ~static_cast<uint32_t>(15);
    if (linear + size > common::ROM_START) {
        return 0; /* no room left: an address no move accepts */
    }
    buffers.push_back(Buffer{linear, at, size});
    nextAddress = linear + size;
    return (linear >> 4) << 16;
}

common::RealModeArea common::realModeMemory(uint32_t address, uint32_t length, uint8_t** memory)
{
    if (address > REAL_MODE_END || length > REAL_MODE_END - address) {
        return RealModeArea::Nothing;
    }
    if (address >= ROM_START) {
        *memory = topArea().data() + (address - ROM_START);
        return RealModeArea::Top;
    }
    for (const Buffer& b : buffers) {
        if (address >= b.address && address - b.address <= b.size && length <= b.size - (address - b.address)) {
            *memory = reinterpret_cast<uint8_t*>(b.memory) + (address - b.address);
            return RealModeArea::Buffer;
        }
    }
    return RealModeArea::Nothing;
}
