/*
** profile.h - the machine profile: what the emulated PC of the Linux layer
** looks like, read from the INI file TRAX_MACHINE names.
**
** The defaults below are the machine without a profile: they follow the
** host where it has an answer.  A profile changes only the keys it gives.
*/
#ifndef TRAX_HOST_PC_PROFILE_H
#define TRAX_HOST_PC_PROFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace host {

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
    uint16_t xmsHandles = 32;
    HmaState hma = HmaState::Free;
    uint16_t hmaMinBytes = 0; /* the smallest request for the HMA that is granted */
    A20State a20 = A20State::On;
};

/* Reads a profile file; `path` null or empty gives the defaults.  On a
** malformed file returns -1 with one line of explanation in `err` and
** leaves `out` untouched; 0 otherwise. */
int readProfile(const char* path, MachineProfile* out, char* err, size_t errSize);

/* Makes the profile at `path` (null or empty: none) the machine's and puts
** the emulated memory managers, handles and real-mode addresses back to
** their state at start.  -1 and `err` on a malformed file; the machine is
** then unchanged. */
int configureMachine(const char* path, char* err, size_t errSize);

/* The machine's profile; the first use without configureMachine reads
** TRAX_MACHINE and falls back to the defaults when it cannot be read. */
const MachineProfile& machineProfile();

/* The emulated parts put back to their state at start; each lives in its
** own file. */
void resetProcessRecords();
void resetRealModeMemory();
void resetEmsManager();
void resetXmsDriver();
void resetDosHandles();

} // namespace host

#endif
