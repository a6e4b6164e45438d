/*
** host_ems_test.cpp - the emulated expanded-memory manager: finding its
** device, and its answers at INT 67h.
*/
#include <string>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

// Drives the emulated expanded-memory manager the two ways a DOS program meets it: by opening the
// device EMMXXXX0, and by calls with a function number in AH. Each test first loads a profile text
// whose [ems] section decides whether the manager is present and what it reports. Calls then go
// through one helper that fills the registers and returns them as the manager left them. Page
// accounts carry over from call to call, so the order of calls within a test matters.
class Ems : public hosttest::MachineTest {
protected:
    void load(const std::string& text) { loadProfile(text); }

    // The other registers, carry among them, start at zero, so a carry of 1 afterwards was set by
    // the call.
    static CpuRegs call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0)
    {
        CpuRegs r{};
        r.ax = ax;
        r.bx = bx;
        r.dx = dx;
        emsCall(&r);
        return r;
    }

    /* 1 when EMMXXXX0 opens as a character device, 0 when it opens as
    ** something else, -1 when it does not open. */
    static int managerDevice()
    {
        uint16_t handle = 0;
        if (openDevice("EMMXXXX0", &handle) != 0) {
            return -1;
        }
        uint16_t info = 0;
        EXPECT_EQ(deviceInfo(handle, &info), 0);
        closeHandle(handle);
        // Bit 7 of the device information word is set for a character device and clear for a disk
        // file.
        return (info & 0x80) != 0 ? 1 : 0;
    }
};

// The wanted BX and DX are int and not uint16_t so that -1 cannot collide with a register value:
// 0xD000 stays 53248.
struct CallCase {
    const char* profile; /* the [ems] lines */
    uint16_t ax;         /* the call */
    uint16_t wantAx;
    int wantBx; /* -1: not looked at */
    int wantDx;
    uint16_t wantCarry;
};

TEST_F(Ems, EmsCall_AnswersAsTheProfileSays)
{
    // The status comes back in AH, so a wanted AX of 0x8000 is status 0x80, and carry goes with
    // each failure. The version is returned in AL with one digit in each half: 4.0 gives 0x40, 3.2
    // gives 0x32.
    const CallCase cases[] = {
        {"", 0x4000, 0x0000, -1, -1, 0},                               /* status good */
        {"status_ok = no\n", 0x4000, 0x8000, -1, -1, 1},              /* status bad */
        {"status_ok = no\n", 0x4200, 0x8000, -1, -1, 1},              /* and so is everything */
        {"page_frame = 0xD000\n", 0x4100, 0x0000, 0xD000, -1, 0},
        {"page_frame = 0\n", 0x4100, 0x8000, -1, -1, 1},              /* no page frame */
        {"total_pages = 512\nfree_pages = 384\n", 0x4200, 0x0000, 384, 512, 0},
        {"version = 4.0\n", 0x4600, 0x0040, -1, -1, 0},
        {"version = 3.2\n", 0x4600, 0x0032, -1, -1, 0},
        {"", 0x4B00, 0x0000, 1, -1, 0},                                /* the system's handle */
        {"", 0x5F00, 0x8400, -1, -1, 1},                               /* no such function */
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " AX=" + std::to_string(c.ax));
        // An empty profile still gets the section heading, so those rows check the defaults of a
        // manager that is present.
        load(std::string("[ems]\n") + c.profile);
        CpuRegs r = call(c.ax);
        EXPECT_EQ(r.ax, c.wantAx);
        if (c.wantBx >= 0) {
            EXPECT_EQ(r.bx, c.wantBx);
        }
        if (c.wantDx >= 0) {
            EXPECT_EQ(r.dx, c.wantDx);
        }
        EXPECT_EQ(r.carry, c.wantCarry);
    }
}

TEST_F(Ems, AllocateAndDeallocate_KeepThePageAccounts)
{
    load("[ems]\ntotal_pages = 100\nfree_pages = 80\n");
    CpuRegs a = call(0x4300, 30);
    ASSERT_EQ(a.ax >> 8, 0);
    uint16_t first = a.dx;
    EXPECT_NE(first, 0) << "handle 0 is the system's";
    // 30 and 50 use up the 80 free pages exactly. The refusals below rely on that: asking for 1
    // page fails as more than are free (0x88), while 101 exceeds the total of 100 and fails as
    // 0x87.
    CpuRegs b = call(0x4300, 50);
    ASSERT_EQ(b.ax >> 8, 0);
    EXPECT_NE(b.dx, first);
    EXPECT_EQ(call(0x4200).bx, 0);
    EXPECT_EQ(call(0x4C00, 0, b.dx).bx, 50);

    struct {
        uint16_t ax, bx, dx;
        uint8_t status;
    } refusals[] = {
        {0x4300, 1, 0, 0x88},     /* more than are free */
        {0x4300, 101, 0, 0x87},   /* more than there are */
        {0x4300, 0, 0, 0x89},     /* none */
        {0x4500, 0, 0x77, 0x83},  /* a handle never given */
        {0x4400, 50, first, 0x8A}, /* a logical page the handle does not have */
        {0x4404, 0, first, 0x8B}, /* physical page 4 */
    };
    for (const auto& c : refusals) {
        CpuRegs r = call(c.ax, c.bx, c.dx);
        EXPECT_EQ(r.ax >> 8, c.status) << std::hex << c.ax << " " << c.bx;
        EXPECT_EQ(r.carry, 1);
    }
    // The first handle owns 30 pages, numbered 0 to 29, so 29 is the last that can be mapped.
    // Physical page 3, given in AL, is accepted where 4 was refused.
    EXPECT_EQ(call(0x4403, 29, first).ax >> 8, 0) << "maps its last page";

    EXPECT_EQ(call(0x4500, 0, first).ax >> 8, 0);
    // Only the first handle's 30 pages return; the second still holds its 50.
    EXPECT_EQ(call(0x4200).bx, 30);
    EXPECT_EQ(call(0x4500, 0, first).ax >> 8, 0x83) << "already given back";
    EXPECT_EQ(call(0x4300, 30).ax >> 8, 0);
}

TEST_F(Ems, ManagerDevice_OpensAsACharacterDeviceOnlyWhenPresent)
{
    load("[ems]\npresent = yes\n");
    EXPECT_EQ(managerDevice(), 1);
    // Other settings in the section do not bring the manager back when it is marked as not
    // present.
    load("[ems]\npresent = no\ntotal_pages = 10\n");
    EXPECT_EQ(managerDevice(), -1);
    load("[bios]\nbase_memory = 640\n");
    EXPECT_EQ(managerDevice(), -1) << "no [ems] section: no manager";
}

TEST_F(Ems, ManagerDevice_AFileOfThatNameIsNoManager)
{
    hosttest::writeFile(t.at("EMMXXXX0"), "not a driver");
    char err[256];
    // Configuring without a profile leaves no manager, so the name finds the disk file, which
    // opens but is no character device.
    ASSERT_EQ(host::configureMachine(nullptr, err, sizeof err), 0);
    EXPECT_EQ(managerDevice(), 0);
    load("[ems]\n");
    EXPECT_EQ(managerDevice(), 1) << "the device goes before the file";
}

TEST_F(Ems, CloseHandle_MakesTheHandleInvalid)
{
    load("[ems]\n");
    uint16_t handle = 0;
    ASSERT_EQ(openDevice("EMMXXXX0", &handle), 0);
    closeHandle(handle);
    uint16_t info = 0;
    // 6 is the DOS error for an invalid handle.
    EXPECT_EQ(deviceInfo(handle, &info), 6);
}

TEST_F(Ems, OpenDevice_GivesDosErrors)
{
    hosttest::makeDir(t.at("Dir"));
    struct {
        const char* name;
        // The DOS errors are 2 for file not found, 3 for path not found and 5 for access denied,
        // the last given here for a directory.
        int16_t error;
    } cases[] = {{"NOSUCH.SYS", 2}, {"C:\\NOWHERE\\EMMXXXX0", 3}, {"DIR", 5}};
    for (const auto& c : cases) {
        uint16_t handle = 0;
        EXPECT_EQ(openDevice(c.name, &handle), c.error) << c.name;
    }
}

} // namespace
