/*
** host_printer_test.cpp - the printer ports: their status byte and where
** what is printed goes, for devices, plain files and CUPS queues (through
** stand-ins for lp and lpstat).
*/
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/pc/printers.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"

using hosttest::ScopedEnv;
using hosttest::TempDir;

namespace {

class Printer : public hosttest::MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        hosttest::makeDir(t.at("dev"));
        host::setPrinterDeviceDir(t.at("dev").c_str()); /* no lp0..lp2 there */
        char err[256];
        host::configureMachine(nullptr, err, sizeof err);
    }

    void load(const std::string& text) { loadProfile(text); }

    /* Prints `text` on a port the way the core does; streamClose's result,
    ** or -2 when the port did not open. */
    static int print(const char* port, const char* text)
    {
        TextStream* s = streamOpen(port, "wt");
        if (s == nullptr) {
            return -2;
        }
        streamPrint(s, "%s", text);
        return streamClose(s);
    }
};

TEST_F(Printer, NoProfile_APortWithoutItsDeviceIsNotReady)
{
    for (int16_t port = 0; port < 3; port++) {
        EXPECT_EQ(printerStatus(port), 0x01) << port;
    }
    EXPECT_EQ(print("PRN", "lost\n"), -2);
    EXPECT_EQ(equipmentList() >> 14, 0) << "no printer ports";
}

TEST_F(Printer, FilePort_IsReadyAndCollectsWhatIsPrinted)
{
    hosttest::makeDir(t.at("out"));
    load("[lpt1]\ndevice = " + t.at("out/LPT1.TXT") + "\n");
    EXPECT_EQ(printerStatus(0), 0x90);
    EXPECT_EQ(print("LPT1", "page one\n"), 0);
    EXPECT_EQ(print("PRN", "page two\n"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("out/LPT1.TXT")), "page one\r\npage two\r\n") << "appended";
}

TEST_F(Printer, DevicePath_ThatIsMissingIsNotReadyAndNeverMade)
{
    struct {
        std::string device;
        uint8_t status;
    } cases[] = {
        {"/dev/trax-no-such-printer", 0x01},
        {t.at("no-such-dir/LPT.TXT"), 0x01},
        {"/dev/null", 0x90}, /* a device that keeps no printer status */
    };
    for (const auto& c : cases) {
        load("[lpt3]\ndevice = " + c.device + "\n");
        EXPECT_EQ(printerStatus(2), c.status) << c.device;
        EXPECT_EQ(print("LPT3", "x\n"), c.status == 0x90 ? 0 : -2) << c.device;
    }
    EXPECT_FALSE(hosttest::hostExists("/dev/trax-no-such-printer"));
}

TEST_F(Printer, FixedStatus_IsWhatThePortAnswers)
{
    load("[lpt2]\nstatus = 0x18\n[lpt3]\nstatus = 0xD0\ndevice = /dev/null\n");
    EXPECT_EQ(printerStatus(1), 0x18);
    EXPECT_EQ(printerStatus(2), 0xD0);
    EXPECT_EQ(print("LPT2", "x\n"), -2) << "0x18 is not ready";
    EXPECT_EQ(print("LPT3", "x\n"), 0);
}

TEST_F(Printer, EquipmentList_CountsThePortsThatLeadAnywhere)
{
    hosttest::writeFile(t.at("dev/lp1"), "");
    EXPECT_EQ(equipmentList() >> 14, 1);
    load("[lpt1]\ncups = office\n[lpt3]\ndevice = /dev/null\n");
    EXPECT_EQ(equipmentList() >> 14, 3);
    load("[bios]\nequipment = 0x0001\n[lpt1]\ncups = office\n");
    EXPECT_EQ(equipmentList(), 0x0001) << "a fixed word stays as it is";
}

/* ------------------------------------------------------------ CUPS */

class CupsPrinter : public Printer {
protected:
    void SetUp() override
    {
        Printer::SetUp();
        hosttest::makeDir(t.at("bin"));
        std::string bin = t.at("bin");
        writeScript("lpstat",
                    "echo \"$*|$LC_ALL\" > \"" + bin + "/lpstat.args\"\n"
                    "case \"$3\" in\n"
                    "  office|broken) printf 'printer %s is idle.  enabled since Thu 15 Jun 1995\\n' \"$3\" ;;\n"
                    "  busy) printf 'printer busy now printing busy-12.  enabled since Thu\\n' ;;\n"
                    "  stopped) printf 'printer stopped disabled since Thu 15 Jun 1995 -\\n\\treason unknown\\n' ;;\n"
                    "  paper) printf 'printer paper is idle.  enabled since Thu\\n\\tAlerts: media-empty-error\\n' ;;\n"
                    "  *) echo 'lpstat: Invalid destination name in list.' >&2; exit 1 ;;\n"
                    "esac\n");
        writeScript("lp", "printf '%s|' \"$@\" > \"" + bin + "/lp.args\"\n"
                          "cat > \"" + bin + "/lp.job\"\n"
                          "[ \"$2\" = broken ] && exit 1\n"
                          "exit 0\n");
        path = std::make_unique<ScopedEnv>("PATH", (bin + ":" + getenv("PATH")).c_str());
    }
    void TearDown() override
    {
        path.reset();
        Printer::TearDown();
    }

    void writeScript(const std::string& name, const std::string& body)
    {
        hosttest::writeFile(t.at("bin/" + name), "#!/bin/sh\n" + body);
        chmod(t.at("bin/" + name).c_str(), 0755);
    }

    std::unique_ptr<ScopedEnv> path;
};

TEST_F(CupsPrinter, Status_FollowsTheQueuesState)
{
    struct {
        const char* queue;
        uint8_t status;
    } cases[] = {{"office", 0x90}, {"busy", 0x90}, {"stopped", 0x08}, {"paper", 0x38}, {"nosuch", 0x01}};
    for (const auto& c : cases) {
        load(std::string("[lpt2]\ncups = ") + c.queue + "\n");
        EXPECT_EQ(printerStatus(1), c.status) << c.queue;
    }
    EXPECT_EQ(hosttest::readFile(t.at("bin/lpstat.args")), "-l -p nosuch|C\n") << "read in the C locale";
}

TEST_F(CupsPrinter, Printing_HandsTheTextToLpWhenThePortCloses)
{
    load("[lpt2]\ncups = office\n");
    TextStream* s = streamOpen("LPT2", "wt");
    ASSERT_NE(s, nullptr);
    streamPrint(s, "Gr\x81\xE1" "e\n\f");
    EXPECT_FALSE(hosttest::hostExists(t.at("bin/lp.job"))) << "nothing goes before the end";
    EXPECT_EQ(streamClose(s), 0);
    EXPECT_EQ(hosttest::readFile(t.at("bin/lp.args")), "-d|office|-s|-t|trax|");
    EXPECT_EQ(hosttest::readFile(t.at("bin/lp.job")), "Gr\xC3\xBC\xC3\x9F" "e\r\n\f") << "as UTF-8";
}

TEST_F(CupsPrinter, Printing_ALpThatFailsLosesTheOutput)
{
    load("[lpt1]\ncups = broken\n");
    EXPECT_EQ(print("LPT1", "page\n"), -1);
}

TEST_F(CupsPrinter, Printing_WithoutAReadyQueueDoesNotOpen)
{
    load("[lpt1]\ncups = stopped\n");
    EXPECT_EQ(print("LPT1", "page\n"), -2);
    EXPECT_FALSE(hosttest::hostExists(t.at("bin/lp.args")));
}

} // namespace
