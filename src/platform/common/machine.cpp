/*
** machine.cpp - the process records and the equipment word of the
** emulated PC (the rules are at machine.h).
*/
#include "platform/common/machine.h"

#include "platform/common/ems.h"
#include "platform/common/memory.h"
#include "platform/common/xms.h"

namespace common {

uint16_t paragraphsOf(uint32_t bytes)
{
    uint32_t paragraphs = bytes / 16 + (bytes % 16 != 0 ? 1 : 0);
    return static_cast<uint16_t>(paragraphs < 0xFFFFu ? paragraphs : 0xFFFFu);
}

static ProcessRecord recordOf(uint16_t segment, uint32_t environmentBytes)
{
    uint16_t paragraphs = paragraphsOf(environmentBytes);
    return ProcessRecord{segment, 0, static_cast<uint16_t>(segment - paragraphs - 1), paragraphs};
}

std::vector<ProcessRecord> processChain(const MachineProfile& p, uint32_t ownBytes, uint32_t environmentBytes)
{
    std::vector<ProcessRecord> chain;
    uint32_t own = p.environmentBytes != 0 ? p.environmentBytes : ownBytes;
    chain.push_back(recordOf(p.psp, own));
    for (size_t i = 0; i < p.parents.size(); i++) {
        uint32_t bytes = i < p.parentEnvironmentBytes.size() ? p.parentEnvironmentBytes[i] : 0;
        chain.push_back(recordOf(p.parents[i], bytes != 0 ? bytes : environmentBytes));
    }
    for (size_t i = 0; i + 1 < chain.size(); i++) {
        chain[i].parent = chain[i + 1].segment;
    }
    chain.back().parent = p.lastParentFixed ? p.lastParent : chain.back().segment;
    return chain;
}

uint16_t equipmentWord(int printers, int diskettes)
{
    const uint16_t COPROCESSOR = 0x0002;
    uint16_t word = static_cast<uint16_t>((printers & 3) << 14 | COPROCESSOR);
    if (diskettes > 0) {
        word = static_cast<uint16_t>(word | 0x0001 | (((diskettes - 1) & 3) << 6));
    }
    return word;
}

void resetMachine()
{
    resetProcessRecords();
    resetRealModeMemory();
    resetEmsManager();
    resetXmsDriver();
}

} // namespace common
