/*
** host_profile_test.cpp - the machine profile: reading it, its errors, the
** machine without one, and the process and memory records it drives.
*/
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/pc/printers.h"
#include "platform/host/process.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"
#include "sysreport/report.h"

using hosttest::TempDir;

namespace {

const std::string PROFILES = std::string(TRAX_TEST_DATA) + "/profiles/";

class Profile : public hosttest::MachineTest {
protected:
    void load(const std::string& text) { loadProfile(text); }

    /* The error a profile of this text gives; empty when it is accepted. */
    std::string errorOf(const std::string& text)
    {
        char err[512] = "";
        hosttest::writeFile(t.at("machine.ini"), text);
        return host::configureMachine(t.at("machine.ini").c_str(), err, sizeof err) == 0 ? std::string() : err;
    }

    CpuRegs call(void (*fn)(CpuRegs*), uint16_t ax)
    {
        CpuRegs r{};
        r.ax = ax;
        fn(&r);
        return r;
    }
};

/* ------------------------------------------------------------ reading */

TEST_F(Profile, ConfigureMachine_EveryKeyReachesTheMachine)
{
    char err[512] = "";
    ASSERT_EQ(host::configureMachine((PROFILES + "full.ini").c_str(), err, sizeof err), 0) << err;

    EXPECT_EQ(equipmentList(), 0x4062);
    EXPECT_EQ(baseMemory(), 512);
    DosVersion v;
    dosVersion(&v);
    EXPECT_EQ(v.major, 3);
    EXPECT_EQ(v.minor, 30);
    EXPECT_EQ(selectDriveAndCount(currentDrive()), 12);

    EXPECT_EQ(currentProcess(), 0x2000);
    EXPECT_EQ(ownBlockEnd(), 0x7000);
    MemoryAnswer m;
    largestFreeBlock(&m);
    EXPECT_EQ(m.error, 8);
    EXPECT_EQ(m.value, 0x0123);
    /* Environment blocks: 300, 160 and 2000 bytes in whole paragraphs. */
    struct {
        uint16_t psp, parent, paragraphs;
    } chain[] = {{0x2000, 0x1800, 19}, {0x1800, 0x1000, 10}, {0x1000, 0x1000, 125}};
    for (const auto& c : chain) {
        EXPECT_EQ(processParent(c.psp), c.parent) << std::hex << c.psp;
        EXPECT_EQ(memoryBlockParagraphs(processEnvironment(c.psp)), c.paragraphs) << std::hex << c.psp;
    }

    DosDate d;
    today(&d);
    EXPECT_EQ(d.year, 1996);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.weekday, 4) << "a Thursday";
    DosTime tm;
    timeNow(&tm);
    EXPECT_EQ(tm.hour, 23);
    EXPECT_EQ(tm.minute, 59);
    EXPECT_EQ(tm.second, 58);
    EXPECT_EQ(tm.hundredths, 75);

    EXPECT_EQ(printerStatus(0), 0x90) << "/dev/null keeps no printer status";
    EXPECT_EQ(host::printerDevice(1), "") << "a CUPS queue";
    EXPECT_EQ(printerStatus(2), 0x28);

    EXPECT_EQ(call(emsCall, 0x4600).ax, 0x0032);
    EXPECT_EQ(call(emsCall, 0x4100).bx, 0xE000);
    CpuRegs pages = call(emsCall, 0x4200);
    EXPECT_EQ(pages.bx, 60);
    EXPECT_EQ(pages.dx, 64);

    EXPECT_EQ(call(multiplexInterrupt, 0x4300).ax & 0xFF, 0x80);
    CpuRegs entry = call(multiplexInterrupt, 0x4310);
    uint32_t at = static_cast<uint32_t>(entry.es) << 16 | entry.bx;
    CpuRegs r{};
    callXmsEntry(at, &r);
    EXPECT_EQ(r.ax, 0x0200);
    EXPECT_EQ(r.bx, 0x0206);
    EXPECT_EQ(r.dx, 1) << "an HMA exists";
    r = CpuRegs{};
    r.ax = 0x0800;
    callXmsEntry(at, &r);
    EXPECT_EQ(r.ax, 1024) << "the largest of 1024 and 256 KB";
    EXPECT_EQ(r.dx, 1280);
    r = CpuRegs{};
    r.ax = 0x0100;
    r.dx = 0xFFFF;
    callXmsEntry(at, &r);
    EXPECT_EQ(r.bx & 0xFF, 0x91) << "the HMA is in use";
    r = CpuRegs{};
    r.ax = 0x0700;
    callXmsEntry(at, &r);
    EXPECT_EQ(r.ax, 0) << "A20 off";
    int granted = 0;
    for (int i = 0; i < 20; i++) {
        r = CpuRegs{};
        r.ax = 0x0900;
        callXmsEntry(at, &r);
        granted += r.ax == 1;
    }
    EXPECT_EQ(granted, 8) << "handles";
}

TEST_F(Profile, ConfigureMachine_TheExampleProfileLoads)
{
    char err[512] = "";
    std::string example = std::string(TRAX_TEST_DATA) + "/../../example/machine.ini";
    EXPECT_EQ(host::configureMachine(example.c_str(), err, sizeof err), 0) << err;
}

TEST_F(Profile, ConfigureMachine_KeysAndSectionsIgnoreCaseAndBlanks)
{
    load("  [EMS]\n"
         "\tTotal_Pages = 0x20   ; inline comment\n"
         "  free_pages=10h\n"
         "# a comment\n"
         "\n");
    CpuRegs r{};
    r.ax = 0x4200;
    emsCall(&r);
    EXPECT_EQ(r.bx, 16);
    EXPECT_EQ(r.dx, 32);
}

struct BadCase {
    const char* text;
    const char* message; /* after "TRAX_MACHINE: <file>" */
};

TEST_F(Profile, ConfigureMachine_MalformedProfileIsOneLineNamingWhereAndWhat)
{
    const BadCase cases[] = {
        {"[bios]\nequipment = 12x\n", ":2: [bios] equipment: \"12x\" is not a number"},
        {"[bios]\nequipment = 0x10000\n", ":2: [bios] equipment: 0x10000 is out of range (0 to 65535)"},
        {"[bios]\nbase_memory = 8\n", ":2: [bios] base_memory: 8 is out of range (16 to 640)"},
        {"[dos]\nversion = five\n", ":2: [dos] version: \"five\" is not a version such as 5.0"},
        {"[floppy]\n", ":1: unknown section [floppy]"},
        {"[ems]\n\nframe = 0xD000\n", ":3: unknown key \"frame\" in [ems]"},
        {"present = yes\n", ":1: \"present\" comes before any [section]"},
        {"[xms]\nfree_kb = 2048,,512\n",
         ":2: [xms] free_kb: \"2048,,512\" is not a list of numbers separated by commas"},
        {"[xms]\nfree_kb = 2048,big\n", ":2: [xms] free_kb: \"big\" is not a number"},
        {"[xms]\nhma = maybe\n", ":2: [xms] hma: \"maybe\" is not free, in_use or none"},
        {"[ems]\npresent = perhaps\n", ":2: [ems] present: \"perhaps\" is not yes or no"},
        {"[clock]\ndate = 1995-02-29\n", ":2: [clock] date: \"1995-02-29\" is not a date YYYY-MM-DD from 1980 to 2099"},
        {"[clock]\ntime = 24:00\n", ":2: [clock] time: \"24:00\" is not a time HH:MM, HH:MM:SS or HH:MM:SS.hh"},
        {"[bios]\nbase_memory = 640\n[dos]\n[bios]\nbase_memory = 512\n", ":5: [bios] base_memory is given twice"},
        {"[bios]\nthis line has no value\n", ":2: expected [section], key = value or a comment"},
        {"[bios\n", ":1: expected [section], key = value or a comment"},
        {"[lpt1]\ncups =\n", ":2: [lpt1] cups: needs the name of a CUPS queue"},
        {"[ems]\ntotal_pages = 10\nfree_pages = 20\n", ": [ems] free_pages (20) exceeds total_pages (10)"},
        {"[lpt2]\ndevice = /tmp/x\ncups = office\n", ": [lpt2] gives both device and cups"},
        {"[process]\nparents = 0x900,0x800\nenvironments = 256\n", ": [process] environments gives 1 sizes for 2 parents"},
        {"[memory]\nmemory_chain = damaged\nlargest_free = 10\n",
         ": [memory] largest_free and memory_chain = damaged exclude each other"},
        {"[process]\npsp = 0xA000\n", ": [memory] block_end (A000h) must lie above [process] psp (A000h)"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string err = errorOf(c.text);
        EXPECT_EQ(err, "TRAX_MACHINE: " + t.at("machine.ini") + c.message);
    }
}

TEST_F(Profile, ConfigureMachine_AFileThatCannotBeReadIsAnError)
{
    char err[512] = "";
    EXPECT_EQ(host::configureMachine(t.at("none.ini").c_str(), err, sizeof err), -1);
    EXPECT_EQ(std::string(err), "TRAX_MACHINE: cannot read " + t.at("none.ini") + ": No such file or directory");
}

TEST_F(Profile, ConfigureMachine_AFailedProfileLeavesTheMachineAsItWas)
{
    load("[bios]\nbase_memory = 256\n");
    EXPECT_NE(errorOf("[bios]\nbase_memory = 512\nbad key = 1\n"), "");
    EXPECT_EQ(baseMemory(), 256);
}

/* ------------------------------------------------------------ without a profile */

TEST_F(Profile, NoProfile_FollowsTheHost)
{
    TempDir dev;
    hosttest::writeFile(dev.at("lp0"), "");
    hosttest::writeFile(dev.at("lp2"), "");
    host::setPrinterDeviceDir(dev.path().c_str());
    char err[256];
    ASSERT_EQ(host::configureMachine(nullptr, err, sizeof err), 0);

    EXPECT_EQ(equipmentList(), 2 << 14 | 0x0002) << "two printer ports and the host's coprocessor";
    EXPECT_EQ(baseMemory(), 640);
    DosVersion v;
    dosVersion(&v);
    EXPECT_EQ(v.major, 5);
    EXPECT_EQ(v.minor, 0);
    EXPECT_EQ(ownBlockEnd(), 0xA000);
    uint16_t shell = primaryShell();
    EXPECT_NE(shell, 0);
    EXPECT_NE(shell, currentProcess());

    /* The master environment holds the real environment's strings. */
    uint32_t used = 1;
    for (int16_t i = 0; environmentString(i) != nullptr; i++) {
        used += static_cast<uint32_t>(strlen(environmentString(i))) + 1;
    }
    uint32_t master = memoryBlockParagraphs(processEnvironment(shell)) * 16u;
    EXPECT_GE(master, used);
    EXPECT_LT(master, used + 16);
}

TEST_F(Profile, NoProfile_LogicalDrivesReachTheLastMappedLetterAndAtLeastE)
{
    struct {
        const char* letters;
        int16_t count;
    } cases[] = {{"C", 5}, {"CH", 8}, {"AZ", 26}};
    for (const auto& c : cases) {
        std::string map;
        for (const char* l = c.letters; *l != 0; l++) {
            map += std::string(map.empty() ? "" : ";") + *l + "=" + t.path();
        }
        hosttest::mapDrives(map);
        EXPECT_EQ(selectDriveAndCount(currentDrive()), c.count) << c.letters;
    }
}

TEST_F(Profile, LogicalDriveCount_SelectsTheDrive)
{
    hosttest::mapDrives("C=" + t.path() + ";D=" + t.path());
    selectDriveAndCount(4);
    EXPECT_EQ(currentDrive(), 4);
}

/* ------------------------------------------------------------ process records */

struct ChainCase {
    const char* process; /* the [process] lines */
    uint16_t shell;      /* what the report's search finds */
};

TEST_F(Profile, ProcessChain_DrivesTheReportsShellSearch)
{
    const ChainCase cases[] = {
        {"psp = 0x2000\nparents = 0x0800\n", 0x0800},
        {"psp = 0x2000\nparents = 0x1800,0x0F00,0x0800\n", 0x0800},
        {"psp = 0x2000\nparents = none\n", 0x2000},
        {"psp = 0x2000\nparents = 0x1800,0x0800\nlast_parent = 0x1800\n", 0}, /* a loop */
        {"psp = 0x2000\nparents = 0x0800,0x0800\n", 0x0800},                   /* first place counts */
        {"psp = 0x2000\nparents = 0x1800\nlast_parent = 0\n", 0},
        {"psp = 0x2000\nparents = 0x1800\nlast_parent = 0x5555\n", 0}, /* leads to no record */
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.process);
        load(std::string("[process]\n") + c.process);
        EXPECT_EQ(primaryShell(), c.shell);
    }
}

TEST_F(Profile, ShellEnvironment_IsTheMasterEnvironmentInWholeParagraphs)
{
    struct {
        uint32_t bytes, master;
    } cases[] = {{512, 512}, {500, 512}, {160, 160}, {32768, 32768}};
    for (const auto& c : cases) {
        load("[process]\nparents = 0x1800,0x0800\nshell_environment = " + std::to_string(c.bytes) + "\n");
        EXPECT_EQ(memoryBlockParagraphs(processEnvironment(primaryShell())) * 16u, c.master) << c.bytes;
    }
}

/* ------------------------------------------------------------ DOS memory */

TEST_F(Profile, Memory_DrivesTheFreeConventionalMemoryFigure)
{
    struct {
        const char* memory;
        uint16_t error, value;
        uint32_t freeBytes;
    } cases[] = {
        {"block_end = 0x9000\nlargest_free = 0x0800\n", 8, 0x0800, (0x9000 - 0x1000 + 1 + 0x0800) * 16u},
        {"block_end = 0x9000\n", 8, 0, (0x9000 - 0x1000 + 1) * 16u},
        {"memory_chain = damaged\n", 7, 0, 0},
        {"largest_free = 0xFFFF\n", 0, 0xA000, 0}, /* granted, then given back */
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memory);
        load(std::string("[memory]\n") + c.memory);
        MemoryAnswer m;
        largestFreeBlock(&m);
        EXPECT_EQ(m.error, c.error);
        EXPECT_EQ(m.value, c.value);
        releaseBlock(m.value);
        EXPECT_EQ(freeConventionalBytes(), c.freeBytes);
    }
}

/* ------------------------------------------------------------ the start */

int16_t neverRuns(int16_t, char**) { return 99; }

TEST(HostStartDeathTest, MalformedMachineProfile_OneLineOnStandardErrorAndExitCodeOne)
{
    TempDir t;
    hosttest::writeFile(t.at("machine.ini"), "[ems]\ntotal_pages = lots\n");
    std::string drives = "C=" + t.path();
    std::string profile = t.at("machine.ini");
    auto start = [&]() {
        setenv("TRAX_DRIVES", drives.c_str(), 1);
        setenv("TRAX_MACHINE", profile.c_str(), 1);
        char name[] = "trax";
        char* argv[] = {name, nullptr};
        host::hostStart(1, argv, neverRuns);
    };
    EXPECT_EXIT(start(), testing::ExitedWithCode(1),
                "^trax: TRAX_MACHINE: .*/machine.ini:2: \\[ems\\] total_pages: \"lots\" is not a number\n$");
}

} // namespace
