// The command line: the option table, its length rules, the checks after
// the arguments, and every failure with its message and exit code.
#include <gtest/gtest.h>

#include "actions/command.h"
#include "fake_platform.h"
#include "messages/catalog.h"
#include "base/home.h"
#include "base/settings.h"
#include "run/options.h"
#include "testmsg.h"
#include "walk/pathspec.h"

namespace {

const char* const PROGRAM = "C:\\TOOLS\\TRAX.EXE";

// Runs the command line up to the end of the option reading.
int parse(std::vector<std::string> args, const std::string& keys = "",
          void (*setup)() = nullptr)
{
    fake::reset();
    fake::setDrives("CDE");
    fake::setCurrent('C', "\\WORK");
    if (setup) setup();
    testmsg::install();
    fake::setKeys(keys);
    args.insert(args.begin(), PROGRAM);
    static std::vector<std::string> held;
    static std::vector<char*> argv;
    held = args;
    argv.clear();
    for (auto& a : held) argv.push_back(a.data());
    buildMessageFileName(PROGRAM);
    if (fake::runCore([] { loadMessages(); }) != -1) return -2;
    return fake::runCore([] { parseOptions(int16_t(argv.size()), argv.data()); });
}

struct FailureCase {
    std::vector<std::string> args;
    std::string message;  // the line before the help
    int code;
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, ParseOptions_ReportsAndPagesTheHelp)
{
    const FailureCase& c = GetParam();
    EXPECT_EQ(parse(c.args), c.code);
    EXPECT_EQ(fake::output(), c.message + "help 1\nhelp 2\nhelp 3\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, Failures,
    ::testing::Values(
        FailureCase{{}, "M00\n\a", 1},
        FailureCase{{"C:\\/?"}, "TRAX.EXE Version 4.00a  -  B.Quarm\n", 0},
        FailureCase{{"/tree"}, "M04\n\a", 2},
        FailureCase{{"C:\\X/Y"}, "M04\n\a", 2},
        FailureCase{{"C:\\*.*", "/lx"}, "M01 (Pos.2: /lx)\n\a", 1},
        FailureCase{{"C:\\*.*", "/trees"}, "M01 (Pos.2: /trees)\n\a", 1},
        FailureCase{{"C:\\*.*", "/l", "D:\\*.*"}, "M01 (Pos.3: D:\\*.*)\n\a", 1},
        FailureCase{{"C:\\*.*", "/?"}, "M01 (Pos.2: /?)\n\a", 1},
        FailureCase{{"C:\\*.*", "/f:"}, "M01 (Pos.2: /f:)\n\a", 1},
        FailureCase{{"C:\\*.*", "/e:"}, "M01 (Pos.2: /e:)\n\a", 1},
        FailureCase{{"C:\\*.*", "/list:"}, "M01 (Pos.2: /list:)\n\a", 1},
        FailureCase{{"C:\\*.*", "/lpt"}, "M01 (Pos.2: /lpt)\n\a", 1},
        FailureCase{{"C:\\*.*", "/a:"}, "M01 (Pos.2: /a:)\n\a", 1},
        FailureCase{{"C:\\*.*", "/e:x5"}, "M01 (Pos.2: /e:x5)\n\a", 4},
        FailureCase{{"C:\\*.*", "/l", "/e:-1"}, "M01 (Pos.3: /e:-1)\n\a", 4},
        FailureCase{{"C:\\*.*", "/c:del"}, "M03\n\a", 3},
        FailureCase{{"C:\\*.*", "/g"}, "M02 (/TREE, /DISK, /I)\n\a", 1},
        FailureCase{{"C:\\*.*", "/lpt2"}, "M08 (LPT2)\n\a", 1},
        FailureCase{{"C:\\*.*", "/lptX"}, "M08 (LPT0)\n\a", 1},
        FailureCase{{"C:\\*.*", "/lpt4"}, "M08 (LPT4)\n\a", 1},
        FailureCase{{"C:\\*.*", "/t:24.12.1993"}, "M01 (Pos.2: /t:24.12.1993)\n\a", 1},
        FailureCase{{std::string(128, 'A')}, "M01 (Pos.1: " + std::string(128, 'A') + ")\n\a", 1}));

TEST(Options, ParseOptions_SwitchWordsIgnoreCaseValuesKeepIt)
{
    ASSERT_EQ(parse({"C:\\*.*", "/L", "/TREE", "/Sys", "/f:Out.Lst", "/G"}), -1);
    EXPECT_EQ(settings.longList, 1);
    EXPECT_EQ(settings.treeMode, 1);
    EXPECT_EQ(settings.sysMode, SYS_AFTER_WALK);
    EXPECT_EQ(settings.graphic, 1);
    EXPECT_STREQ(settings.outName, "Out.Lst");
}

TEST(Options, ParseOptions_EveryRowReachesItsField)
{
    ASSERT_EQ(parse({"C:\\TEXT\\*.DOC", "/l", "/a:hs", "/t:24.12.93", "/e:5x", "/i",
                     "/p:-7", "/k:A comment", "/m", "/list:LIST.TXT", "/status", "/a",
                     "/d:CE"}),
              -1);
    EXPECT_EQ(settings.attrFilter, 1);
    EXPECT_EQ(settings.attrWanted, 2);
    EXPECT_EQ(settings.attrLetters[1], 'h');
    EXPECT_EQ(settings.attrLetters[3], 's');
    EXPECT_EQ(settings.dateFilter, 1);
    EXPECT_STREQ(settings.dateText, "24.12.93");
    EXPECT_EQ(settings.maxDepth, 5);
    EXPECT_EQ(settings.driveInfo, 1);
    EXPECT_EQ(settings.percentLimit, -7);
    EXPECT_EQ(settings.commentGiven, 1);
    EXPECT_STREQ(settings.commentText, "A comment");
    EXPECT_EQ(settings.pauseMode, 1);
    EXPECT_EQ(settings.listInput, 1);
    EXPECT_STREQ(settings.listName, "LIST.TXT");
    EXPECT_EQ(settings.statusMode, 1);
    EXPECT_EQ(settings.appendMode, 1);
    EXPECT_EQ(std::string(pathSpec.driveMask, 6), "001010");
    EXPECT_STREQ(pathSpec.startDir, "\\TEXT");
    EXPECT_STREQ(pathSpec.filePattern, "*.DOC");
}

TEST(Options, ParseOptions_StartValues)
{
    ASSERT_EQ(parse({"C:\\*.*"}), -1);
    EXPECT_EQ(settings.maxDepth, -1);
    EXPECT_EQ(settings.outputMode, OUTPUT_LISTING);
    EXPECT_EQ(settings.sysMode, SYS_NONE);
    EXPECT_EQ(settings.percentLimit, 0);
    EXPECT_EQ(home.drive, 3);
    EXPECT_STREQ(home.dir, "C:\\WORK");
}

struct ValueCase {
    std::vector<std::string> args;
    int16_t Settings::*field;
    int32_t expected;
};

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, ParseOptions_SetsTheField)
{
    std::vector<std::string> args = {"C:\\*.*"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ASSERT_EQ(parse(args), -1);
    EXPECT_EQ(settings.*GetParam().field, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, Values,
    ::testing::Values(
        ValueCase{{"/sys"}, &Settings::sysMode, SYS_ONLY},
        ValueCase{{"/sys", "/l"}, &Settings::sysMode, SYS_AFTER_WALK},
        ValueCase{{"/l", "/sys"}, &Settings::sysMode, SYS_AFTER_WALK},
        ValueCase{{"/f:A", "/f:B"}, &Settings::outputMode, OUTPUT_FILE},
        ValueCase{{"/f:A", "/c:echo !"}, &Settings::outputMode, OUTPUT_BATCH},
        ValueCase{{"/c:echo !", "/f:A"}, &Settings::outputMode, OUTPUT_BATCH},
        ValueCase{{"/c:echo !"}, &Settings::outputMode, OUTPUT_COMMAND},
        ValueCase{{"/e:0"}, &Settings::maxDepth, 0},
        ValueCase{{"/e:99999"}, &Settings::maxDepth, 32767},
        ValueCase{{"/g", "/i"}, &Settings::graphic, 1},
        ValueCase{{"/g", "/disk"}, &Settings::diskMode, 1},
        ValueCase{{"/d:"}, &Settings::firstDrive, 0}));

TEST(Options, ParseOptions_PercentTakesSignedDecimalsAndNoDigitsAsZero)
{
    ASSERT_EQ(parse({"C:\\*.*", "/p:abc"}), -1);
    EXPECT_EQ(settings.percentLimit, 0);
    ASSERT_EQ(parse({"C:\\*.*", "/p:  +42x"}), -1);
    EXPECT_EQ(settings.percentLimit, 42);
}

TEST(Options, ParseOptions_LastValueWins)
{
    ASSERT_EQ(parse({"C:\\*.*", "/f:A", "/f:B"}), -1);
    EXPECT_STREQ(settings.outName, "B");
}

TEST(Options, ParseOptions_CommentIsCutTo77Characters)
{
    ASSERT_EQ(parse({"C:\\*.*", "/k:" + std::string(100, 'k')}), -1);
    EXPECT_EQ(std::string(settings.commentText), std::string(77, 'k'));
}

TEST(Options, ParseOptions_TreeAndDiskTakeTheWholeSpecAsStart)
{
    ASSERT_EQ(parse({"C:\\UTIL\\*.*", "/tree"}), -1);
    EXPECT_STREQ(pathSpec.startDir, "\\UTIL");
    EXPECT_STREQ(pathSpec.filePattern, "*.*");
    ASSERT_EQ(parse({"C:\\*.*", "/disk"}), -1);
    EXPECT_STREQ(pathSpec.startDir, "\\");
    ASSERT_EQ(parse({"C:\\UTIL\\OLD", "/tree"}), -1);
    EXPECT_STREQ(pathSpec.startDir, "\\UTIL\\OLD");
}

TEST(Options, ParseOptions_PrinterNTestsOnlyPortN)
{
    ASSERT_EQ(parse({"C:\\*.*", "/lpt2"}, "", [] { fake::setPrinterStatus(1, 0x90); }), -1);
    EXPECT_EQ(settings.printerReady, 1);
    EXPECT_EQ(settings.printerPort, 2);
    EXPECT_EQ(settings.longList, 1);
    EXPECT_EQ(fake::output(), "");
    // Busy, out of paper, or not selected: not ready.
    for (uint8_t status : {0x10, 0xB0, 0x80, 0x91, 0x98}) {
        static uint8_t held;
        held = status;
        EXPECT_EQ(parse({"C:\\*.*", "/lpt1"}, "", [] { fake::setPrinterStatus(0, held); }), 1)
            << int(status);
    }
}

struct ChoiceCase {
    const char* reply;
    int code;       // -1 accepted
    int16_t port;
};

class PrinterChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PrinterChoices, ParseOptions_PrinterXListsThePortsAndAsks)
{
    auto allReady = [] {
        for (int p = 0; p < 3; p++) fake::setPrinterStatus(p, 0x90);
    };
    EXPECT_EQ(parse({"C:\\*.*", "/lptx"}, GetParam().reply, allReady), GetParam().code);
    EXPECT_EQ(settings.printerPort, GetParam().port);
    std::string asked = "LPT1 ok ?:  Yes\nLPT2 ok ?:  Yes\nLPT3 ok ?:  Yes\nE103)?: ";
    EXPECT_EQ(fake::output().substr(0, asked.size()), asked);
}

INSTANTIATE_TEST_SUITE_P(
    Options, PrinterChoices,
    ::testing::Values(ChoiceCase{"1\n", -1, 1}, ChoiceCase{"2\n", -1, 2},
                      ChoiceCase{"3\n", -1, 3}, ChoiceCase{"0x2\n", -1, 2},
                      ChoiceCase{"0\n", 1, 0}, ChoiceCase{"4\n", 1, 4},
                      ChoiceCase{"two\n", 1, 3}, ChoiceCase{"", 1, 3}));

TEST(Options, ParseOptions_PrinterXShowsPortsThatAreNotReady)
{
    EXPECT_EQ(parse({"C:\\*.*", "/lptx"}, "2\n", [] { fake::setPrinterStatus(2, 0x90); }), 1);
    EXPECT_EQ(fake::output().substr(0, 54),
              "LPT1 ok ?:  No\nLPT2 ok ?:  No\nLPT3 ok ?:  Yes\nE103)?: ");
}

TEST(Options, ParseOptions_DeleteAllAsksWithTheDriveAndDirectory)
{
    EXPECT_EQ(parse({"c:\\temp\\*.*", "/c:del!"}, "no\n"), 0);
    EXPECT_EQ(fake::output(), "E05 C:\\TEMP E06\a");
    EXPECT_EQ(parse({"c:\\temp\\*.*", "/c:del!"}, "yes\n"), -1);
    EXPECT_EQ(settings.deleteAll, 1);
    EXPECT_STREQ(pathSpec.startDir, "\\TEMP");
}

TEST(Options, ParseOptions_DeleteAllNamesEveryDriveItWillEmpty)
{
    EXPECT_EQ(parse({"C:\\TEMP\\*.*", "/c:del!", "/d:CE"}, "n\n"), 0);
    EXPECT_EQ(fake::output(), "E05 C:\\TEMP E:\\TEMP E06\a");
}

TEST(Options, ParseOptions_DeleteAllDeclinedRestoresTheStartDirectory)
{
    EXPECT_EQ(parse({"C:\\*.*", "/d:D", "/c:del!"}, "q\n"), 0);
    EXPECT_EQ(fake::current(), 'C');
    EXPECT_EQ(fake::currentOf('C'), "C:\\WORK");
}

}  // namespace
