// The system report over the scripted machine: the frame, the environment
// listing and its sizes, the master environment, the machine settings, and
// the lines shown without an expanded-memory manager or an XMS driver.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "testmsg.h"

namespace {

using testmsg::lines;

// Report texts that name their keys, behind the tests' usual texts.
std::string reportTexts(const std::string& language = "l ENGLISH\n")
{
    std::string s = testmsg::file(3, language) + "v00 V00\n";
    char line[16];
    for (int i = 0; i < 16; i++) {
        std::snprintf(line, sizeof line, "s%02d S%02d\n", i, i);
        s += line;
    }
    for (int i = 0; i < 4; i++) {
        std::snprintf(line, sizeof line, "d%02d D%02d\n", i, i);
        s += line;
    }
    for (int i = 0; i < 11; i++) {
        std::snprintf(line, sizeof line, "p%02d P%02d\n", i, i);
        s += line;
    }
    for (int i = 0; i < 22; i++) {
        std::snprintf(line, sizeof line, "x%02d X%02d\n", i, i);
        s += line;
    }
    return s;
}

void setUp(const std::string& language = "l ENGLISH\n")
{
    fake::reset();
    fake::setDrives("CD");
    fake::setCurrent('C', "\\WORK");
    testmsg::install(reportTexts(language));
    fake::keysOnlyWhenWaited(true);
}

int run(std::vector<std::string> args)
{
    args.insert(args.begin(), "C:\\TOOLS\\TRAX.EXE");
    return fake::runTrax(args);
}

const std::string WIPE = "<more>\r                       \r";

TEST(Report, SystemReport_ShowsEverySectionBehindPauses)
{
    setUp();
    fake::setEnvironment({"PATH=C:\\DOS", "COMSPEC=C:\\COMMAND.COM"});
    fake::setDosVersion(6, 22);
    fake::setShellEnvironmentParagraphs(32);
    fake::setEquipment(0x4427);
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "\nE20\n\n"
              "  E21  6.22\n"
              "  E23  E24\n\n"
              "Environment\n\n"
              "  PATH=C:\\DOS\n"
              "  COMSPEC=C:\\COMMAND.COM\n"
              "\n  V00   512 Bytes\n"
              "  E26    36 Bytes\n\n" +
                  WIPE +
                  "\nS00\n\n"
                  "  S01  C:\n"
                  "  S02  ? Bytes\n"
                  "  S04  655360 Bytes\n"
                  "  S05  589840 Bytes\n"
                  "  S06  Yes\n"
                  "  S03  26\n"
                  "  S07  Yes\n"
                  "  S08  1\n"
                  "  S09  Yes\n"
                  "  S10  No\n"
                  "  S11  D02\n"
                  "  S12  No\n"
                  "  S13  No\n"
                  "  S14  2\n"
                  "  S15  1\n\n" +
                  WIPE + "\nP08\n\n" + WIPE + "\nX05\n\n");
}

// Page counts past 32,767 (a manager of more than 512 MB) show whole, and
// so do their KB figures.
TEST(Report, ExpandedMemory_LargePageCountsShowWhole)
{
    setUp();
    fake::setEms(40000, 65535);
    fake::setKeys(std::string(40, ' '));
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    std::string out = lines(fake::output());
    for (const char* shown : {"  P03  640000 KB\n", "  P04  1048560 KB\n", "  P05    40000\n",
                              "  P06    65535\n", "  P07  E0000000\n"}) {
        EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << out;
    }
}

TEST(Report, SystemReport_EmptyEnvironmentTakesOneByte)
{
    setUp();
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    EXPECT_NE(fake::output().find("Environment\n\n\n  V00   160 Bytes\n  E26     1 Bytes\n\n"), std::string::npos)
        << fake::output();
}

TEST(Report, SystemReport_LongStringsCountTwoLinesAndPauseAfter18)
{
    setUp();
    std::vector<std::string> env;
    for (int i = 0; i < 16; i++) env.push_back("V" + std::to_string(i) + "=x");
    env.push_back(std::string(78, 'L'));  // two screen lines: 18 reached
    env.push_back(std::string(77, 'S'));  // one line
    fake::setEnvironment(env);
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    std::string out = fake::output();
    EXPECT_NE(out.find(std::string(78, 'L') + "\n" + WIPE + "  " + std::string(77, 'S')), std::string::npos) << out;
}

TEST(Report, SystemReport_ParentChainWithoutAnEndShowsNoSize)
{
    setUp();
    fake::setParent(0x0800, 0x0700);
    fake::setParent(0x0700, 0x0800);
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    EXPECT_NE(fake::output().find("\n  V00     ? Bytes\n"), std::string::npos) << fake::output();
}

TEST(Report, SystemReport_AbortedRunOrNoSwitchShowsNoReport)
{
    setUp();
    fake::setKeys("q\n");
    EXPECT_EQ(run({"C:\\", "/d:?", "/sys"}), 5);
    EXPECT_EQ(fake::output().find("E20"), std::string::npos);
    EXPECT_EQ(run({"C:\\"}), 0);
    EXPECT_EQ(fake::output().find("E20"), std::string::npos);
}

TEST(Report, SystemReport_QuitAtAPauseEndsWith5)
{
    setUp();
    fake::setKeys("q");
    EXPECT_EQ(run({"C:\\", "/sys"}), 5);
    EXPECT_EQ(fake::output().find("S00"), std::string::npos);
}

TEST(Report, MachineSettings_GermanWordsAreBuiltIn)
{
    setUp("l GERMANY\n");
    fake::setEquipment(0x0001);
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    EXPECT_NE(fake::output().find("  S06  Ja\n"), std::string::npos);
    EXPECT_NE(fake::output().find("  S09  Nein\n"), std::string::npos);
}

struct MemoryCase {
    uint16_t error, value;
    const char* shown;
};

class FreeMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(FreeMemory, FreeConventionalBytes_FollowsTheAllocatorsAnswer)
{
    setUp();
    fake::setMemoryAnswer(GetParam().error, GetParam().value);
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    EXPECT_NE(fake::output().find(GetParam().shown), std::string::npos) << fake::output();
}

INSTANTIATE_TEST_SUITE_P(Report, FreeMemory,
                         ::testing::Values(MemoryCase{8, 0, "  S05  589840 Bytes\n"},
                                           MemoryCase{8, 0x100, "  S05  593936 Bytes\n"},
                                           MemoryCase{7, 0, "  S05  0 Bytes\n"},
                                           MemoryCase{0, 0x3000, "  S05  0 Bytes\n"}));

}  // namespace
