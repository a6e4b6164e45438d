// Printing through file-backed printer ports of a machine profile.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::lines;
using e2e::Program;
using e2e::TempDir;
using namespace e2e::texts;

class Printing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program(e2e::testMessages().c_str()); }
    static void TearDownTestSuite() { delete program; }

    void SetUp() override
    {
        ports.file("machine.ini", "[clock]\ndate = 1996-03-05\ntime = 14:07:09\n"
                                  "[lpt1]\nstatus = 0x01\n"
                                  "[lpt2]\ndevice = " + ports.path() + "/lpt2.out\n"
                                  "[lpt3]\ndevice = " + ports.path() + "/lpt3.out\n");
    }

    e2e::Result trax(std::vector<std::string> args, const std::string& input)
    {
        Invocation how;
        how.args = std::move(args);
        how.env["TRAX_DRIVES"] = "C=" + c.path();
        how.env["TRAX_MACHINE"] = ports.path() + "/machine.ini";
        how.cwd = c.path();
        how.input = input;
        return e2e::run(*program, how);
    }

    static Program* program;
    TempDir c, ports;
};

Program* Printing::program;

std::string head(int page)
{
    return "TRAX.EXE Version 4.00a  -  B.Quarm     03-05-96   14:07:09\r\n" +
           PAGE + ": " + std::to_string(page) + " - " + FILE_LABEL + " C:\\A.TXT\r\n\r\n" +
           std::string(77, '-') + "\r\n";
}

TEST_F(Printing, PrintFile_PagesOf58LinesOnTheChosenPort)
{
    std::string text;
    for (int i = 1; i <= 58; i++) text += "line " + std::to_string(i) + "\n";
    c.file("A.TXT", text);
    // A file in a drive root is the first entry of its directory, so the
    // answer reaches the question before the walk's key poll.
    e2e::Result r = trax({"C:\\A.TXT", "/lpt2"}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::string crlf;
    for (int i = 1; i <= 58; i++) crlf += "line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(ports.read("lpt2.out"), head(1) + crlf + "\f" + head(2) + "<EOF>\f\r\n");
    EXPECT_NE(lines(r.out).find(PRINTING + "  C:\\A.TXT ...[ok]\n"), std::string::npos) << r.out;
}

TEST_F(Printing, ChoosePrinter_PortThatIsNotReadyRefusesTheRun)
{
    e2e::Result r = trax({"C:\\*.*", "/lpt1"}, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.substr(0, 14), PRINTER_NOT_READY + " (LPT1)\n\ahe");
}

TEST_F(Printing, ChoosePrinter_XListsThePortsAndTakesTheAnswer)
{
    c.file("B.TXT", "last line without a line end");
    e2e::Result r = trax({"C:\\B.TXT", "/lptx"}, "3\nyes\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.substr(0, 50), "LPT1 ok ?:  No\nLPT2 ok ?:  Yes\nLPT3 ok ?:  Yes\n" + PRINTER_PORT);
    EXPECT_NE(ports.read("lpt3.out").find("last line without a line end<EOF>\f\r\n"), std::string::npos);
}

TEST_F(Printing, ChoosePrinter_CapitalXIsReadAsPortZero)
{
    e2e::Result r = trax({"C:\\*.*", "/lptX"}, "");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.substr(0, 12), PRINTER_NOT_READY + " (LPT0)\n\a");
}

}  // namespace
