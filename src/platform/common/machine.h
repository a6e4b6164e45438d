/*
** machine.h - the emulated PC both the Linux and the Windows builds show
** the core: the machine profile's record with the defaults of a machine
** without a profile, and the chain of process records built from it.
**
** Both builds read the profile TRAX_MACHINE names (profile.h).
*/
#ifndef TRAX_COMMON_MACHINE_H
#define TRAX_COMMON_MACHINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace common {

const int PRINTER_PORTS = 3;

/* Where a printer port's output goes. */
enum class PortKind {
    Device, /* a path: a device file (/dev/lpN unless the profile names
            ** another) or a plain file, appended to */
    Cups,   /* a CUPS queue: the text goes to `lp -d QUEUE` at the end */
};

struct PortProfile {
    PortKind kind = PortKind::Device;
    std::string target;       /* Device: a path (empty: the default); Cups: the queue */
    bool statusFixed = false; /* status is what INT 17h gives, whatever the target says */
    uint8_t status = 0;
};

enum class HmaState { Free, InUse, None };
enum class A20State { On, Off, Error };

struct MachineProfile {
    std::string source; /* the file read; empty for the defaults */

    /* [bios] */
    bool equipmentFixed = false; /* false: built from the printer ports */
    uint16_t equipment = 0;
    uint16_t baseMemoryKB = 640;

    /* [dos] */
    uint8_t dosMajor = 5;
    uint8_t dosMinor = 0;
    int16_t logicalDrives = 0; /* 0: from the drive map */

    /* [memory] */
    bool blockEndFixed = false; /* false: the top of conventional memory */
    uint16_t blockEnd = 0;
    bool chainDamaged = false;
    uint16_t largestFree = 0; /* paragraphs */

    /* [process] */
    uint16_t psp = 0x1000;
    std::vector<uint16_t> parents{0x0800}; /* the parent chain above psp */
    bool lastParentFixed = false;          /* false: the last record names itself */
    uint16_t lastParent = 0;
    uint32_t environmentBytes = 0; /* this program's block; 0: from the real environment */
    /* One for each of parents; empty: each as big as the real environment. */
    std::vector<uint32_t> parentEnvironmentBytes;

    /* [clock] */
    bool dateFixed = false;
    DosDate date{};
    bool timeFixed = false;
    DosTime time{};

    /* [lpt1] .. [lpt3] */
    PortProfile ports[PRINTER_PORTS];

    /* [ems] */
    bool emsPresent = false;
    bool emsStatusOk = true;
    uint16_t emsTotalPages = 256;
    uint16_t emsFreePages = 256;    /* unless given: total_pages */
    uint16_t emsPageFrame = 0xD000; /* 0: no page frame */
    uint8_t emsVersion = 0x40;      /* BCD */

    /* [xms] */
    bool xmsPresent = false;
    uint16_t xmsVersion = 0x0300; /* BCD */
    uint16_t xmsRevision = 0x0395;
    std::vector<uint32_t> xmsFreeKB{15360}; /* the free blocks, lowest address first */
    bool xmsFreeFixed = false;              /* free_kb given (else Windows gives its own) */
    uint16_t xmsHandles = 32;
    HmaState hma = HmaState::Free;
    uint16_t hmaMinBytes = 0; /* the smallest request for the HMA that is granted */
    A20State a20 = A20State::On;
};

/* A process record of the chain, with its environment block. */
struct ProcessRecord {
    uint16_t segment;
    uint16_t parent;
    uint16_t environment;
    uint16_t environmentParagraphs;
};

/* A block's size, as its control block holds it: FFFFh paragraphs at
** most, however large what it holds. */
uint16_t paragraphsOf(uint32_t bytes);

/* The chain, this program's record first: the profile's psp, then its
** parents; each record's parent is the one after it, the last one's is
** last_parent (itself unless the profile says otherwise).  Each record's
** environment block lies just below it, with its memory control block
** before that.  `ownBytes` is what this program's environment block
** holds, `environmentBytes` what a parent's holds when the profile gives
** no size. */
std::vector<ProcessRecord> processChain(const MachineProfile& p, uint32_t ownBytes, uint32_t environmentBytes);

/* The equipment word of INT 11h without a profile: the printer ports
** there are, the diskette drives, and the coprocessor every x86-64
** processor has built in. */
uint16_t equipmentWord(int printers, int diskettes);

/* What each platform gives the emulated PC's shared parts (memory.cpp,
** ems.cpp, xms.cpp): */

/* The profile the machine runs with. */
const MachineProfile& activeMachine();

/* What the environment's strings take in a DOS block: each with its zero,
** then the closing zero. */
uint32_t environmentStringBytes();

/* The last drive there is (1 = A:), 0 when there is none. */
int16_t lastDrive();

/* The emulated PC's parts put back to their state at start, each by its
** own reset: the memory records, the EMS manager, the XMS driver. */
void resetMachine();

} // namespace common

#endif
