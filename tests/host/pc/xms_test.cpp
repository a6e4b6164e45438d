/*
** host_xms_test.cpp - the emulated extended-memory driver: finding it, the
** HMA and A20, blocks and their locks, moves between blocks and the
** program's memory, and the system report's test run against it.
*/
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"
#include "base/home.h"
#include "sysreport/report.h"

using hosttest::TempDir;

namespace {

class Xms : public hosttest::MachineTest {
protected:
    /* Loads a profile with these [xms] lines and finds the driver. */
    void load(const std::string& xmsLines)
    {
        loadProfile("[xms]\n" + xmsLines);
        CpuRegs r{};
        r.ax = 0x4310;
        multiplexInterrupt(&r);
        entry = static_cast<uint32_t>(r.es) << 16 | r.bx;
    }

    CpuRegs call(uint8_t function, uint16_t dx = 0, uint16_t bx = 0)
    {
        CpuRegs r{};
        r.ax = static_cast<uint16_t>(function << 8);
        r.bx = bx;
        r.dx = dx;
        callXmsEntry(entry, &r);
        return r;
    }

    /* A failed call's code; 0 when it succeeded. */
    static uint8_t code(const CpuRegs& r) { return r.ax == 1 ? 0 : static_cast<uint8_t>(r.bx); }

    uint16_t allocate(uint16_t kb)
    {
        CpuRegs r = call(0x09, kb);
        EXPECT_EQ(r.ax, 1) << "allocating " << kb << " KB: " << std::hex << (r.bx & 0xFF);
        return r.dx;
    }

    /* Largest free block and total, KB; the code when the query fails. */
    CpuRegs queryFree() { return call(0x08); }

    /* A move as the driver reads it; handle 0 takes a segment:offset. */
    uint8_t move(uint32_t length, uint16_t source, uint32_t sourceOffset, uint16_t dest, uint32_t destOffset)
    {
        uint8_t record[16];
        auto put = [&record](int at, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; i++) {
                record[at + i] = static_cast<uint8_t>(v >> (8 * i));
            }
        };
        put(0, length, 4);
        put(4, source, 2);
        put(6, sourceOffset, 4);
        put(10, dest, 2);
        put(12, destOffset, 4);
        uint32_t at = farAddress(record, sizeof record);
        CpuRegs r{};
        r.ax = 0x0B00;
        r.ds = static_cast<uint16_t>(at >> 16);
        r.si = static_cast<uint16_t>(at);
        callXmsEntry(entry, &r);
        return code(r);
    }

    uint32_t entry = 0;
};

/* ------------------------------------------------------------ finding the driver */

TEST_F(Xms, MultiplexInterrupt_FindsTheDriverOnlyWhenPresent)
{
    CpuRegs r{};
    r.ax = 0x4300;
    multiplexInterrupt(&r);
    EXPECT_EQ(r.ax & 0xFF, 0) << "no profile: no driver";
    r = CpuRegs{};
    r.ax = 0x4310;
    multiplexInterrupt(&r);
    EXPECT_EQ(r.es, 0);
    EXPECT_EQ(r.bx, 0);

    load("");
    r = CpuRegs{};
    r.ax = 0x4300;
    multiplexInterrupt(&r);
    EXPECT_EQ(r.ax & 0xFF, 0x80);
    EXPECT_NE(entry, 0u);
}

TEST_F(Xms, Version_GivesVersionRevisionAndWhetherThereIsAnHma)
{
    struct {
        const char* lines;
        uint16_t ax, bx, dx;
    } cases[] = {
        {"version = 0x0300\nrevision = 0x035F\n", 0x0300, 0x035F, 1},
        {"version = 0x0200\nrevision = 0x0206\nhma = none\n", 0x0200, 0x0206, 0},
    };
    for (const auto& c : cases) {
        load(c.lines);
        CpuRegs r = call(0x00);
        EXPECT_EQ(r.ax, c.ax) << c.lines;
        EXPECT_EQ(r.bx, c.bx) << c.lines;
        EXPECT_EQ(r.dx, c.dx) << c.lines;
    }
}

TEST_F(Xms, CallXmsEntry_ElsewhereFindsNoDriver)
{
    load("");
    CpuRegs r{};
    r.ax = 0x0000;
    callXmsEntry(entry + 1, &r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx & 0xFF, 0x80);
}

/* ------------------------------------------------------------ HMA and A20 */

TEST_F(Xms, RequestHma_TheSmallestGrantedIsTheConfiguredMinimum)
{
    for (uint16_t minimum : {0, 1, 1024, 0xFFFF}) {
        load("hma_min = " + std::to_string(minimum) + "\n");
        uint32_t size = 0;
        CpuRegs r;
        for (; size <= 0xFFFF; size++) {
            r = call(0x01, static_cast<uint16_t>(size));
            if (r.ax == 1) {
                break;
            }
            ASSERT_EQ(code(r), 0x92) << size;
        }
        EXPECT_EQ(size, minimum);
        EXPECT_EQ(code(call(0x01, 0xFFFF)), 0x91) << "in use now";
        EXPECT_EQ(code(call(0x02)), 0);
        EXPECT_EQ(code(call(0x02)), 0x93) << "not allocated any more";
    }
}

TEST_F(Xms, RequestHma_RefusedWhenInUseOrAbsent)
{
    struct {
        const char* lines;
        uint8_t request, release;
    } cases[] = {{"hma = in_use\n", 0x91, 0}, {"hma = none\n", 0x90, 0x90}};
    for (const auto& c : cases) {
        load(c.lines);
        EXPECT_EQ(code(call(0x01, 0xFFFF)), c.request) << c.lines;
        EXPECT_EQ(code(call(0x02)), c.release) << c.lines;
    }
}

TEST_F(Xms, QueryA20_FollowsTheProfileAndTheSwitches)
{
    load("a20 = on\n");
    EXPECT_EQ(call(0x07).ax, 1);
    EXPECT_EQ(call(0x07).bx & 0xFF, 0);
    EXPECT_EQ(code(call(0x06)), 0);
    EXPECT_EQ(call(0x07).ax, 0);
    EXPECT_EQ(code(call(0x03)), 0);
    EXPECT_EQ(call(0x07).ax, 1);

    load("a20 = off\n");
    EXPECT_EQ(call(0x07).ax, 0);
    EXPECT_EQ(call(0x07).bx & 0xFF, 0);

    load("a20 = error\n");
    CpuRegs r = call(0x07);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx & 0xFF, 0x82);
}

/* ------------------------------------------------------------ blocks */

TEST_F(Xms, Allocate_HalvingTheLargestFreeBlockUntilHandlesRunOut)
{
    load("free_kb = 3000\nhandles = 20\n");
    std::vector<uint16_t> sizes;
    uint8_t last = 0;
    for (int attempt = 0; attempt < 40; attempt++) {
        CpuRegs q = queryFree();
        uint16_t kb = q.ax;
        if (q.ax == 0) {
            ASSERT_EQ(q.bx & 0xFF, 0xA0);
        }
        if (kb > 1) {
            kb /= 2;
        }
        CpuRegs r = call(0x09, kb);
        last = code(r);
        if (last != 0) {
            break;
        }
        sizes.push_back(kb);
    }
    std::vector<uint16_t> expect = {1500, 750, 375, 187, 94, 47, 23, 12, 6, 3, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sizes, expect);
    EXPECT_EQ(last, 0xA1);
}

TEST_F(Xms, QueryFree_AllAllocatedIsA0)
{
    load("free_kb = 64\n");
    allocate(64);
    CpuRegs q = queryFree();
    EXPECT_EQ(q.ax, 0);
    EXPECT_EQ(q.dx, 0);
    EXPECT_EQ(q.bx & 0xFF, 0xA0);
    EXPECT_EQ(code(call(0x09, 1)), 0xA0);
    EXPECT_EQ(code(call(0x09, 0)), 0) << "0 KB needs only a handle";
}

TEST_F(Xms, QueryFree_TheLargestBlockIsTheTrueOneAsBlocksComeAndGo)
{
    load("free_kb = 2048, 512\n");
    CpuRegs q = queryFree();
    EXPECT_EQ(q.ax, 2048);
    EXPECT_EQ(q.dx, 2560);
    uint16_t big = allocate(2048);
    EXPECT_EQ(queryFree().ax, 512);
    EXPECT_EQ(code(call(0x09, 600)), 0xA0) << "512 KB is the largest left";
    uint16_t a = allocate(200);
    uint16_t b = allocate(200);
    uint16_t c = allocate(112);
    EXPECT_EQ(code(queryFree()), 0xA0);
    EXPECT_EQ(code(call(0x0A, b)), 0);
    EXPECT_EQ(queryFree().ax, 200);
    EXPECT_EQ(code(call(0x0A, c)), 0);
    EXPECT_EQ(queryFree().ax, 312) << "joined with its neighbour";
    EXPECT_EQ(code(call(0x0A, a)), 0);
    EXPECT_EQ(queryFree().ax, 512);
    EXPECT_EQ(code(call(0x0A, big)), 0);
    q = queryFree();
    EXPECT_EQ(q.ax, 2048) << "the two free blocks never touch";
    EXPECT_EQ(q.dx, 2560);
}

TEST_F(Xms, LockAndFree_LockedBlocksStayAndCountTheirLocks)
{
    load("free_kb = 1024\n");
    uint16_t one = allocate(16);
    uint16_t two = allocate(16);
    CpuRegs a = call(0x0C, one);
    CpuRegs b = call(0x0C, two);
    ASSERT_EQ(a.ax, 1);
    ASSERT_EQ(b.ax, 1);
    uint32_t first = static_cast<uint32_t>(a.dx) << 16 | a.bx;
    uint32_t second = static_cast<uint32_t>(b.dx) << 16 | b.bx;
    EXPECT_GE(first, 0x110000u) << "above the HMA";
    EXPECT_EQ(second - first, 16u * 1024) << "one after the other";

    EXPECT_EQ(code(call(0x0A, one)), 0xAB);
    for (int i = 1; i < 255; i++) {
        ASSERT_EQ(code(call(0x0C, one)), 0) << i;
    }
    EXPECT_EQ(code(call(0x0C, one)), 0xAC);
    CpuRegs info = call(0x0E, one);
    EXPECT_EQ(info.bx >> 8, 255);
    EXPECT_EQ(info.dx, 16);
    for (int i = 0; i < 255; i++) {
        ASSERT_EQ(code(call(0x0D, one)), 0) << i;
    }
    EXPECT_EQ(code(call(0x0D, one)), 0xAA);
    EXPECT_EQ(code(call(0x0A, one)), 0);
    for (uint8_t function : {0x0A, 0x0C, 0x0D, 0x0E}) {
        EXPECT_EQ(code(call(function, one)), 0xA2) << std::hex << int(function);
    }
}

/* ------------------------------------------------------------ moves */

TEST_F(Xms, Move_IntoABlockAndBackGivesTheSameBytes)
{
    load("free_kb = 1024\n");
    uint16_t block = allocate(2);
    uint16_t other = allocate(1);
    std::vector<uint16_t> out(1024);
    for (size_t i = 0; i < out.size(); i++) {
        out[i] = static_cast<uint16_t>(i * 7 + 3);
    }
    std::vector<uint16_t> in(1024, 0);
    uint32_t outAt = farAddress(out.data(), 2048);
    uint32_t inAt = farAddress(in.data(), 2048);
    EXPECT_NE(outAt, inAt);

    ASSERT_EQ(move(2048, 0, outAt, block, 0), 0);
    ASSERT_EQ(move(2048, block, 0, 0, inAt), 0);
    EXPECT_EQ(in, out);

    /* Between blocks, at offsets, and within one block over itself. */
    ASSERT_EQ(move(100, block, 10, other, 20), 0);
    ASSERT_EQ(move(200, block, 0, block, 2), 0);
    std::vector<uint16_t> back(60, 0);
    ASSERT_EQ(move(120, other, 20, 0, farAddress(back.data(), 120)), 0);
    EXPECT_EQ(0, memcmp(back.data(), reinterpret_cast<uint8_t*>(out.data()) + 10, 100));
    ASSERT_EQ(move(202, block, 0, 0, inAt), 0);
    EXPECT_EQ(in[0], out[0]);
    EXPECT_EQ(0, memcmp(&in[1], &out[0], 200)) << "moved up by one word";
}

TEST_F(Xms, Move_RefusesWithTheCodeOfWhatIsWrong)
{
    load("free_kb = 1024\n");
    uint16_t block = allocate(2);
    uint16_t freed = allocate(2);
    ASSERT_EQ(code(call(0x0A, freed)), 0);
    std::vector<uint8_t> buffer(2048);
    uint32_t at = farAddress(buffer.data(), 2048);
    struct {
        const char* what;
        uint32_t length;
        uint16_t source;
        uint32_t sourceOffset;
        uint16_t dest;
        uint32_t destOffset;
        uint8_t code;
    } cases[] = {
        {"odd length", 1, block, 0, 0, at, 0xA7},
        {"freed source", 2046, freed, 4, 0, at, 0xA3},
        {"freed destination", 2, 0, at, freed, 0, 0xA5},
        {"source past the block's end", 2050, block, 0, 0, at, 0xA7},
        {"source offset past the end", 2, block, 2050, 0, at, 0xA4},
        {"source run past the end", 2046, block, 4, 0, at, 0xA7},
        {"destination offset past the end", 2, 0, at, block, 4096, 0xA6},
        {"destination run past the end", 2048, 0, at, block, 2, 0xA7},
        {"unregistered source", 2, 0, 0x00400000, block, 0, 0xA4},
        {"source past the buffer", 2050, 0, at, block, 0, 0xA4},
        {"the whole block", 2048, block, 0, 0, at, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(move(c.length, c.source, c.sourceOffset, c.dest, c.destOffset), c.code) << c.what;
    }
}

TEST_F(Xms, Move_PastARegisteredBufferTouchesNothingOutsideIt)
{
    load("free_kb = 1024\n");
    uint16_t block = allocate(1);
    std::vector<uint8_t> pattern(1024, 0x5A);
    ASSERT_EQ(move(1024, 0, farAddress(pattern.data(), 1024), block, 0), 0);

    /* A buffer of exactly 32 bytes: a write past it is a heap overflow. */
    std::unique_ptr<uint8_t[]> exact(new uint8_t[32]());
    uint32_t exactAt = farAddress(exact.get(), 32);
    EXPECT_EQ(move(34, block, 0, 0, exactAt), 0xA6);
    EXPECT_EQ(move(2, block, 0, 0, exactAt + 32), 0xA6);

    /* The middle of a larger array: the bytes around it stay. */
    std::vector<uint8_t> whole(64, 0xEE);
    uint32_t middle = farAddress(whole.data() + 16, 32);
    EXPECT_EQ(move(34, block, 0, 0, middle), 0xA6);
    EXPECT_EQ(whole, std::vector<uint8_t>(64, 0xEE));
    EXPECT_EQ(move(32, block, 0, 0, middle), 0);
    for (size_t i = 0; i < whole.size(); i++) {
        EXPECT_EQ(whole[i], i >= 16 && i < 48 ? 0x5A : 0xEE) << i;
    }

    /* Memory described again, smaller: the new bounds hold. */
    std::vector<uint8_t> again(64, 0xEE);
    uint32_t wide = farAddress(again.data(), 64);
    uint32_t narrow = farAddress(again.data(), 16);
    EXPECT_EQ(move(18, block, 0, 0, narrow), 0xA6);
    EXPECT_EQ(move(18, block, 0, 0, wide), 0xA6) << "the old address is gone";
    EXPECT_EQ(again, std::vector<uint8_t>(64, 0xEE));
}

TEST_F(Xms, Move_TheTopOfTheAddressSpaceIsReadOnlyAndEndsAtFFFFFFFF)
{
    load("free_kb = 1024\n");
    std::vector<uint16_t> words(1024 + 8, 0);
    uint32_t at = farAddress(words.data(), static_cast<uint16_t>(words.size() * 2));
    ASSERT_EQ(move(2048, 0, 0xFFFFF800, 0, at), 0);
    /* Each word of the top holds the low word of its linear address. */
    EXPECT_EQ(words[0], 0xF7F0);
    EXPECT_EQ(words[1023], 0xFFEE);
    EXPECT_EQ(words[1024], 0) << "no more than asked for";
    EXPECT_EQ(move(2050, 0, 0xFFFFF800, 0, at), 0xA7) << "runs past FFFF:FFFF";
    EXPECT_EQ(move(16, 0, at, 0, 0xFFFF0000), 0xA6) << "nothing is written there";

    std::vector<uint8_t> last(16, 0);
    ASSERT_EQ(move(16, 0, 0xF000FFF0, 0, farAddress(last.data(), 16)), 0);
    EXPECT_EQ(last[0], 0xEA) << "the reset jump";
    EXPECT_EQ(last[14], 0xFC) << "the model byte of an AT";
}

TEST_F(Xms, Move_ARecordOutsideTheProgramsMemoryIsADriverError)
{
    load("");
    CpuRegs r{};
    r.ax = 0x0B00;
    r.ds = 0x0040;
    r.si = 0;
    callXmsEntry(entry, &r);
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(r.bx & 0xFF, 0x8E);
}

/* ------------------------------------------------------------ the report's test */

TEST_F(Xms, ExtendedMemoryTest_FindsNothingWrongWithTheDriver)
{
    std::string msgDir = std::string(TRAX_TEST_DATA) + "/../../msg";
    hosttest::mapDrives("C=" + t.path() + ";M=" + msgDir);
    snprintf(home.messageFile, sizeof home.messageFile, "M:\\TRAX.MSG");
    const std::string head = "\nExtended memory (XMS) driver test\n"
                             "  XMS version:   300\n"
                             "  Driver revision:   35f\n";
    struct {
        const char* lines;
        std::string output;
    } cases[] = {
        {"free_kb = 3000\nhma_min = 1024\n",
         head + "  Smallest HMA request granted:  1024 KB\n"
                "  Allocated in the first phase:  3000 KB\n"
                "  A20 line enabled."},
        {"free_kb = 2048,512\nhma = in_use\na20 = off\nhandles = 16\n",
         head + "  Could not Get HMA, Error Code 91\n"
                "  Allocated in the first phase:  2560 KB\n"
                "  A20 line disabled."},
    };
    for (const auto& c : cases) {
        load(std::string("revision = 0x035F\n") + c.lines);
        hosttest::CaughtOutput out;
        extendedMemoryTest();
        EXPECT_EQ(out.text(), c.output) << c.lines;
    }
}

} // namespace
