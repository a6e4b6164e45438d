/*
** xms.cpp - the extended-memory driver of the emulated PC: found
** through INT 2Fh AX=4300h/4310h, called at its entry with AH the function.
**
** Extended memory is the profile's free blocks, laid out from 1 MB + 64 KB
** up with 64 KB in use between neighbours; blocks are handed out first fit
** and given back with their neighbours joined, so the largest free block
** is always the true one.  Blocks hold real bytes (zeros until written).
**
** Moves check, in this order: an odd length (A7h); the source handle
** (A3h), its offset (A4h), the length against its end (A7h); then the same
** for the destination (A5h, A6h, A7h).  For handle 0 the offset is a
** real-mode segment:offset: a move that runs past FFFF:FFFF is a bad
** length (A7h), one that is not wholly inside a buffer of the program
** (farAddress) or inside the fixed top of the address space is a bad
** offset (A4h, A6h); the top is read-only, so a move into it is A6h.
** Overlapping moves are carried out as if through a buffer of their own.
**
** Sections
**   1. State
**   2. The HMA and A20
**   3. Blocks
**   4. Moves
**   5. The entry and INT 2Fh
*/
#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/common/xms.h"

#include "platform/common/machine.h"
#include "platform/common/memory.h"
#include "platform/platform.h"

/* ======================================================= 1. State */

namespace {

/* Error codes (BL). */
const uint8_t XMS_NOT_IMPLEMENTED = 0x80;
const uint8_t XMS_A20_ERROR = 0x82;
const uint8_t XMS_DRIVER_ERROR = 0x8E;
const uint8_t XMS_NO_HMA = 0x90;
const uint8_t XMS_HMA_IN_USE = 0x91;
const uint8_t XMS_HMA_TOO_SMALL = 0x92;
const uint8_t XMS_HMA_NOT_ALLOCATED = 0x93;
const uint8_t XMS_NO_MEMORY = 0xA0;
const uint8_t XMS_NO_HANDLES = 0xA1;
const uint8_t XMS_BAD_HANDLE = 0xA2;
const uint8_t XMS_BAD_SOURCE_HANDLE = 0xA3;
const uint8_t XMS_BAD_SOURCE_OFFSET = 0xA4;
const uint8_t XMS_BAD_DEST_HANDLE = 0xA5;
const uint8_t XMS_BAD_DEST_OFFSET = 0xA6;
const uint8_t XMS_BAD_LENGTH = 0xA7;
const uint8_t XMS_NOT_LOCKED = 0xAA;
const uint8_t XMS_LOCKED = 0xAB;
const uint8_t XMS_LOCK_OVERFLOW = 0xAC;
const uint8_t XMS_NO_UMB = 0xB1;
const uint8_t XMS_BAD_UMB = 0xB2;

/* The driver's entry, as INT 2Fh AX=4310h gives it in ES:BX. */
const uint16_t ENTRY_SEGMENT = 0x0F2B;
const uint16_t ENTRY_OFFSET = 0x0010;

const uint32_t EXTENDED_START = 0x110000;
const uint32_t IN_USE_BETWEEN = 64 * 1024;

/* Handles are addresses in the driver's handle table, 10 bytes each. */
const uint16_t HANDLE_BASE = 0x5A10;
const uint16_t HANDLE_STRIDE = 10;

const uint8_t MAX_LOCKS = 255;

struct Extent {
    uint32_t base; /* linear */
    uint32_t kb;
};

struct Block {
    bool used = false;
    uint32_t base = 0;
    uint32_t kb = 0;
    uint8_t locks = 0;
    std::vector<uint8_t> bytes; /* filled on the first move that touches the block */
};

std::vector<Extent> freeExtents; /* by address, never two touching */
std::vector<Block> blocks;       /* one for each handle */
bool hmaAllocated = false;
bool a20On = true;

/* Sets a call's failure: AX 0, the code in BL. */
void fail(CpuRegs* regs, uint8_t code)
{
    regs->ax = 0;
    regs->bx = static_cast<uint16_t>((regs->bx & 0xFF00) | code);
}

void succeed(CpuRegs* regs) { regs->ax = 1; }

Block* blockOf(uint16_t handle)
{
    if (handle < HANDLE_BASE || (handle - HANDLE_BASE) % HANDLE_STRIDE != 0) {
        return nullptr;
    }
    size_t index = static_cast<size_t>((handle - HANDLE_BASE) / HANDLE_STRIDE);
    return index < blocks.size() && blocks[index].used ? &blocks[index] : nullptr;
}

} // namespace

void common::resetXmsDriver()
{
    const MachineProfile& p = activeMachine();
    freeExtents.clear();
    uint32_t base = EXTENDED_START;
    for (uint32_t kb : p.xmsFreeKB) {
        freeExtents.push_back(Extent{base, kb});
        base += kb * 1024 + IN_USE_BETWEEN;
    }
    blocks.assign(p.xmsHandles, Block());
    hmaAllocated = p.hma == HmaState::InUse;
    a20On = p.a20 == A20State::On;
}

/* ======================================================= 2. The HMA and A20 */

namespace {

void requestHma(CpuRegs* regs)
{
    const common::MachineProfile& p = common::activeMachine();
    if (p.hma == common::HmaState::None) {
        fail(regs, XMS_NO_HMA);
    } else if (hmaAllocated) {
        fail(regs, XMS_HMA_IN_USE);
    } else if (regs->dx < p.hmaMinBytes) {
        fail(regs, XMS_HMA_TOO_SMALL);
    } else {
        hmaAllocated = true;
        succeed(regs);
    }
}

void releaseHma(CpuRegs* regs)
{
    if (common::activeMachine().hma == common::HmaState::None) {
        fail(regs, XMS_NO_HMA);
    } else if (!hmaAllocated) {
        fail(regs, XMS_HMA_NOT_ALLOCATED);
    } else {
        hmaAllocated = false;
        succeed(regs);
    }
}

/* Functions 03h to 07h. */
void a20Function(CpuRegs* regs, uint8_t function)
{
    if (common::activeMachine().a20 == common::A20State::Error) {
        fail(regs, XMS_A20_ERROR);
        return;
    }
    if (function == 0x07) {
        regs->ax = a20On ? 1 : 0;
        regs->bx = static_cast<uint16_t>(regs->bx & 0xFF00);
        return;
    }
    a20On = function == 0x03 || function == 0x05;
    succeed(regs);
}

/* ======================================================= 3. Blocks */

uint16_t freeHandleCount()
{
    return static_cast<uint16_t>(std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return !b.used; }));
}

void queryFree(CpuRegs* regs)
{
    uint32_t largest = 0;
    uint32_t total = 0;
    for (const Extent& e : freeExtents) {
        largest = std::max(largest, e.kb);
        total += e.kb;
    }
    if (total == 0) {
        regs->dx = 0;
        fail(regs, XMS_NO_MEMORY);
        return;
    }
    regs->ax = static_cast<uint16_t>(std::min<uint32_t>(largest, 0xFFFF));
    regs->dx = static_cast<uint16_t>(std::min<uint32_t>(total, 0xFFFF));
    regs->bx = static_cast<uint16_t>(regs->bx & 0xFF00);
}

void allocate(CpuRegs* regs)
{
    uint32_t kb = regs->dx;
    auto extent = std::find_if(freeExtents.begin(), freeExtents.end(), [kb](const Extent& e) { return e.kb >= kb; });
    if (kb > 0 && extent == freeExtents.end()) {
        fail(regs, XMS_NO_MEMORY);
        return;
    }
    auto slot = std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return !b.used; });
    if (slot == blocks.end()) {
        fail(regs, XMS_NO_HANDLES);
        return;
    }
    Block block;
    block.used = true;
    block.kb = kb;
    if (kb == 0) {
        block.base = freeExtents.empty() ? EXTENDED_START : freeExtents.front().base;
    } else {
        block.base = extent->base;
        extent->base += kb * 1024;
        extent->kb -= kb;
        if (extent->kb == 0) {
            freeExtents.erase(extent);
        }
    }
    *slot = block;
    succeed(regs);
    regs->dx = static_cast<uint16_t>(HANDLE_BASE + (slot - blocks.begin()) * HANDLE_STRIDE);
}

/* Gives the block's memory back, joined with free neighbours. */
void giveBack(const Block& block)
{
    if (block.kb == 0) {
        return;
    }
    Extent back{block.base, block.kb};
    auto at = std::lower_bound(freeExtents.begin(), freeExtents.end(), back,
                               [](const Extent& a, const Extent& b) { return a.base < b.base; });
    at = freeExtents.insert(at, back);
    auto next = at + 1;
    if (next != freeExtents.end() && at->base + at->kb * 1024 == next->base) {
        at->kb += next->kb;
        freeExtents.erase(next);
    }
    if (at != freeExtents.begin()) {
        auto before = at - 1;
        if (before->base + before->kb * 1024 == at->base) {
            before->kb += at->kb;
            freeExtents.erase(at);
        }
    }
}

void freeBlock(CpuRegs* regs)
{
    Block* block = blockOf(regs->dx);
    if (block == nullptr) {
        fail(regs, XMS_BAD_HANDLE);
    } else if (block->locks > 0) {
        fail(regs, XMS_LOCKED);
    } else {
        giveBack(*block);
        *block = Block();
        succeed(regs);
    }
}

void lockBlock(CpuRegs* regs)
{
    Block* block = blockOf(regs->dx);
    if (block == nullptr) {
        fail(regs, XMS_BAD_HANDLE);
    } else if (block->locks == MAX_LOCKS) {
        fail(regs, XMS_LOCK_OVERFLOW);
    } else {
        block->locks++;
        succeed(regs);
        regs->dx = static_cast<uint16_t>(block->base >> 16);
        regs->bx = static_cast<uint16_t>(block->base);
    }
}

void unlockBlock(CpuRegs* regs)
{
    Block* block = blockOf(regs->dx);
    if (block == nullptr) {
        fail(regs, XMS_BAD_HANDLE);
    } else if (block->locks == 0) {
        fail(regs, XMS_NOT_LOCKED);
    } else {
        block->locks--;
        succeed(regs);
    }
}

void handleInformation(CpuRegs* regs)
{
    Block* block = blockOf(regs->dx);
    if (block == nullptr) {
        fail(regs, XMS_BAD_HANDLE);
        return;
    }
    succeed(regs);
    regs->bx = static_cast<uint16_t>(block->locks << 8 | std::min<uint16_t>(freeHandleCount(), 0xFF));
    regs->dx = static_cast<uint16_t>(std::min<uint32_t>(block->kb, 0xFFFF));
}

/* ======================================================= 4. Moves */

uint32_t read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

/* One end of a move: 0 and its memory, or the error code. */
uint8_t moveEnd(uint16_t handle, uint32_t offset, uint32_t length, bool destination, uint8_t** memory)
{
    uint8_t badOffset = destination ? XMS_BAD_DEST_OFFSET : XMS_BAD_SOURCE_OFFSET;
    if (handle == 0) {
        uint32_t linear = common::linearAddress(offset);
        if (length > common::REAL_MODE_END || linear > common::REAL_MODE_END - length) {
            return XMS_BAD_LENGTH;
        }
        if (length == 0) {
            return 0;
        }
        common::RealModeArea area = common::realModeMemory(linear, length, memory);
        if (area == common::RealModeArea::Nothing || (area == common::RealModeArea::Top && destination)) {
            return badOffset;
        }
        return 0;
    }
    Block* block = blockOf(handle);
    if (block == nullptr) {
        return destination ? XMS_BAD_DEST_HANDLE : XMS_BAD_SOURCE_HANDLE;
    }
    uint32_t size = block->kb * 1024;
    if (offset > size) {
        return badOffset;
    }
    if (length > size - offset) {
        return XMS_BAD_LENGTH;
    }
    if (length == 0) {
        return 0;
    }
    if (block->bytes.empty()) {
        block->bytes.assign(size, 0);
    }
    *memory = block->bytes.data() + offset;
    return 0;
}

void moveBlock(CpuRegs* regs)
{
    uint8_t* record = nullptr;
    uint32_t at = common::linearAddress(static_cast<uint32_t>(regs->ds) << 16 | regs->si);
    if (common::realModeMemory(at, 16, &record) == common::RealModeArea::Nothing) {
        fail(regs, XMS_DRIVER_ERROR);
        return;
    }
    uint32_t length = read32(record);
    uint16_t sourceHandle = read16(record + 4);
    uint32_t sourceOffset = read32(record + 6);
    uint16_t destHandle = read16(record + 10);
    uint32_t destOffset = read32(record + 12);
    if (length % 2 != 0) {
        fail(regs, XMS_BAD_LENGTH);
        return;
    }
    uint8_t* source = nullptr;
    uint8_t* dest = nullptr;
    uint8_t err = moveEnd(sourceHandle, sourceOffset, length, false, &source);
    if (err == 0) {
        err = moveEnd(destHandle, destOffset, length, true, &dest);
    }
    if (err != 0) {
        fail(regs, err);
        return;
    }
    if (length > 0) {
        memmove(dest, source, length);
    }
    succeed(regs);
}

/* ======================================================= 5. The entry and INT 2Fh */

void umbFunction(CpuRegs* regs, uint8_t function)
{
    if (function == 0x10) {
        regs->dx = 0; /* the largest UMB there is */
        fail(regs, XMS_NO_UMB);
    } else {
        fail(regs, XMS_BAD_UMB);
    }
}

} // namespace

void callXmsEntry(uint32_t entry, CpuRegs* regs)
{
    if (!common::activeMachine().xmsPresent || entry != (static_cast<uint32_t>(ENTRY_SEGMENT) << 16 | ENTRY_OFFSET)) {
        fail(regs, XMS_NOT_IMPLEMENTED);
        return;
    }
    uint8_t function = static_cast<uint8_t>(regs->ax >> 8);
    switch (function) {
    case 0x00: {
        const common::MachineProfile& p = common::activeMachine();
        regs->ax = p.xmsVersion;
        regs->bx = p.xmsRevision;
        regs->dx = p.hma != common::HmaState::None ? 1 : 0;
        break;
    }
    case 0x01:
        requestHma(regs);
        break;
    case 0x02:
        releaseHma(regs);
        break;
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
        a20Function(regs, function);
        break;
    case 0x08:
        queryFree(regs);
        break;
    case 0x09:
        allocate(regs);
        break;
    case 0x0A:
        freeBlock(regs);
        break;
    case 0x0B:
        moveBlock(regs);
        break;
    case 0x0C:
        lockBlock(regs);
        break;
    case 0x0D:
        unlockBlock(regs);
        break;
    case 0x0E:
        handleInformation(regs);
        break;
    case 0x10:
    case 0x11:
    case 0x12:
        umbFunction(regs, function);
        break;
    default:
        fail(regs, XMS_NOT_IMPLEMENTED);
        break;
    }
}

void multiplexInterrupt(CpuRegs* regs)
{
    if (!common::activeMachine().xmsPresent) {
        return; /* nobody on the multiplex chain answers */
    }
    if (regs->ax == 0x4300) {
        regs->ax = 0x4380;
    } else if (regs->ax == 0x4310) {
        regs->es = ENTRY_SEGMENT;
        regs->bx = ENTRY_OFFSET;
    }
}
