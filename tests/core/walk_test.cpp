// The walk over a scripted machine: order, depth, drives, diskette
// questions, Esc, directories that cannot be entered, wide directories,
// matching, filters, the listing lines, the pause, and list files.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "testmsg.h"

namespace {

const char* const PROGRAM = "C:\\TOOLS\\TRAX.EXE";

void setUp(const std::string& language = "l ENGLISH\n")
{
    fake::reset();
    fake::setDrives("CDE");
    fake::setCurrent('C', "\\WORK");
    testmsg::install(testmsg::file(3, language));
}

int run(std::vector<std::string> args)
{
    args.insert(args.begin(), PROGRAM);
    return fake::runTrax(args);
}

using testmsg::lines;

// The standard tree: S with A (holding A1) and B, one file each.
void standardTree()
{
    fake::setFile("D:\\S\\F0.TXT", "0");
    fake::setFile("D:\\S\\A\\F1.TXT", "11");
    fake::setFile("D:\\S\\A\\A1\\F2.TXT", "222");
    fake::setFile("D:\\S\\B\\F3.TXT", "3333");
    fake::setFile("D:\\S\\B\\OTHER.DOC", "x");
}

TEST(Walk, WalkDrives_MatchesEachDirectoryBeforeItsSubdirectories)
{
    setUp();
    standardTree();
    EXPECT_EQ(run({"D:\\S\\*.TXT"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "D:\\S\\F0.TXT\nD:\\S\\A\\F1.TXT\nD:\\S\\A\\A1\\F2.TXT\nD:\\S\\B\\F3.TXT\n"
              "\n4 E11 10 Bytes\n");
}

TEST(Walk, WalkDrives_SpinnerTurnsOncePerStepAndIsWipedAtTheEnd)
{
    setUp();
    fake::setFile("D:\\S\\F.TXT");
    EXPECT_EQ(run({"D:\\S\\*.*"}), 0);
    EXPECT_EQ(fake::output(), "D:\\S\\F.TXT\nD:[/]\r      \r\n1 E11 0 Bytes\n");
}

// Into a file or a pipe the console holds the lines, messages and totals
// and nothing of the spinner: not a frame, not a wipe, for every view that
// walks (and the disk line, which wiped the spinner before it).
TEST(Walk, WalkDrives_NoSpinnerOrWipeWhenTheConsoleIsNoTerminal)
{
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {{"D:\\S\\*.TXT"},
         "D:\\S\\F0.TXT\nD:\\S\\A\\F1.TXT\nD:\\S\\A\\A1\\F2.TXT\nD:\\S\\B\\F3.TXT\n"
         "\n4 E11 10 Bytes\n"},
        {{"D:\\S\\*.TXT", "/status"}, "\n4 E11 10 Bytes\n"},
        {{"D:\\S", "/tree"}, "D:\\S\nD:\\S\\A\nD:\\S\\A\\A1\nD:\\S\\B\n\nE15 D:   3 E12\n\n\n"},
    };
    for (const Case& c : cases) {
        setUp();
        standardTree();
        fake::setConsoleTerminal(false);
        EXPECT_EQ(run(c.args), 0);
        EXPECT_EQ(fake::output(), c.expected) << c.args[0] << " " << c.args.back();
    }
    // The disk line of /i after a walk, and /disk alone.
    for (const char* sw : {"/i", "/disk"}) {
        setUp();
        standardTree();
        fake::setConsoleTerminal(false);
        EXPECT_EQ(run({"D:\\S\\*.TXT", sw}), 0);
        EXPECT_EQ(fake::output().find('\r'), std::string::npos) << sw << ": " << fake::output();
        EXPECT_NE(fake::output().find("E15 D:"), std::string::npos) << sw << ": " << fake::output();
    }
}

// On a terminal the disk line is never blanked: the wipe comes only after
// a frame of the spinner, so /disk, which walks nothing, writes none.
TEST(Walk, ReportDisk_WipesOnlyAFrameThatStands)
{
    setUp();
    EXPECT_EQ(run({"D:\\", "/disk"}), 0);
    EXPECT_EQ(fake::output().find('\r'), std::string::npos) << fake::output();
}

TEST(Walk, WalkDrives_DepthLimitStopsBelowIt)
{
    setUp();
    standardTree();
    EXPECT_EQ(run({"D:\\S\\*.TXT", "/e:0"}), 0);
    EXPECT_EQ(lines(fake::output()), "D:\\S\\F0.TXT\n\n1 E11 1 Bytes\n");
    EXPECT_EQ(run({"D:\\S\\*.TXT", "/e:1"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "D:\\S\\F0.TXT\nD:\\S\\A\\F1.TXT\nD:\\S\\B\\F3.TXT\n\n3 E11 7 Bytes\n");
}

TEST(Walk, WalkDrives_RootFilesHaveNoDoubleBackslash)
{
    setUp();
    fake::setFile("E:\\ROOT.TXT", "abc");
    fake::setFile("E:\\DOS\\SYS.TXT", "ab");
    EXPECT_EQ(run({"E:\\*.TXT", "/l"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "       3    01-01-95   E:\\ROOT.TXT    \n"
              "       2    01-01-95   E:\\DOS\\SYS.TXT     \n"
              "\n2 E11 5 Bytes\n");
}

TEST(Walk, WalkDrives_MissingStartDirectoryIsReportedPerDrive)
{
    setUp();
    fake::setFile("E:\\S\\F.TXT");
    EXPECT_EQ(run({"D:\\S\\*.*", "/d:DE"}), 0);
    EXPECT_EQ(lines(fake::output()), "M06 (D:\\S)\n\aE:\\S\\F.TXT\n\n1 E11 0 Bytes\n");
}

TEST(Walk, WalkDrives_EscEndsTheWalkAndLaterDrivesAreNotVisited)
{
    setUp();
    standardTree();
    fake::setFile("E:\\S\\NEVER.TXT");
    fake::setKeys("\x1b");
    EXPECT_EQ(run({"D:\\S\\*.TXT", "/d:DE"}), 5);
    std::string out = lines(fake::output());
    EXPECT_EQ(out.find("NEVER"), std::string::npos) << out;
    EXPECT_NE(out.find("\nSYS0005: E04\n\n\aE13 \\S\\*.TXT /d:DE \nE14 C:\\WORK\n"), std::string::npos) << out;
    EXPECT_EQ(fake::current(), 'C');
    EXPECT_EQ(fake::currentOf('C'), "C:\\WORK");
}

TEST(Walk, WalkDrives_OtherKeysAreSwallowed)
{
    setUp();
    standardTree();
    fake::setKeys("abc");
    EXPECT_EQ(run({"D:\\S\\*.TXT"}), 0);
    EXPECT_EQ(fake::keysLeft(), "");
    EXPECT_NE(lines(fake::output()).find("\n4 E11 10 Bytes\n"), std::string::npos);
}

TEST(Walk, WalkDrives_UnenterableSubdirectoryIsPassedOver)
{
    setUp();
    standardTree();
    fake::failChangeDirInto("D:\\S\\A");
    EXPECT_EQ(run({"D:\\S\\*.TXT"}), 0);
    EXPECT_EQ(lines(fake::output()), "D:\\S\\F0.TXT\nD:\\S\\B\\F3.TXT\n\n2 E11 5 Bytes\n");
    EXPECT_EQ(fake::currentOf('D'), "D:\\S") << "the walk ends in its start directory";
}

TEST(Walk, WalkDrives_VisitsEverySubdirectoryOfAWideDirectory)
{
    setUp();
    char name[32];
    for (int i = 0; i < 523; i++) {
        std::snprintf(name, sizeof name, "D:\\W\\D%04d\\F.TXT", i);
        fake::setFile(name, "x");
    }
    EXPECT_EQ(run({"D:\\W\\*.TXT", "/status"}), 0);
    EXPECT_EQ(lines(fake::output()), "\n523 E11 523 Bytes\n");
}

struct DisketteCase {
    uint16_t equipment;
    std::string drives;
    std::string answers;
    std::string visited;  // drives whose file was listed
    int questions;
};

class Diskettes : public ::testing::TestWithParam<DisketteCase> {};

TEST_P(Diskettes, WalkDrives_DisketteDrivesFollowTheEquipmentWord)
{
    setUp();
    fake::setDrives("ABCDE");
    for (char d : std::string("AB")) fake::setFile(std::string(1, d) + ":\\F.TXT");
    fake::setEquipment(GetParam().equipment);
    fake::setKeys(GetParam().answers);
    EXPECT_EQ(run({"A:\\*.TXT", "/d:" + GetParam().drives}), 0);
    std::string out = lines(fake::output()), visited;
    for (char d : std::string("AB"))
        if (out.find(std::string(1, d) + ":\\F.TXT") != std::string::npos) visited += d;
    EXPECT_EQ(visited, GetParam().visited) << out;
    EXPECT_EQ(testmsg::count(out, "E08 "), GetParam().questions) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Walk, Diskettes,
    ::testing::Values(DisketteCase{0x0040, "AB", "yes\nno\n", "A", 2},
                      DisketteCase{0x0040, "AB", "no\nyes\n", "B", 2},
                      DisketteCase{0x0000, "AB", "", "A", 0},
                      DisketteCase{0x0001, "B", "", "", 0},
                      DisketteCase{0x0080, "AB", "", "", 0},
                      DisketteCase{0x00C0, "AB", "", "", 0}));

TEST(Walk, WalkDrives_DisketteQuestionNamesTheDrive)
{
    setUp();
    fake::setDrives("ABC");
    fake::setEquipment(0x0041);
    fake::setKeys("n\n");
    EXPECT_EQ(run({"B:\\*.*", "/d:B"}), 0);
    EXPECT_EQ(lines(fake::output()), "E08 B: E09\n0 E11 0 Bytes\n");
}

struct MatchCase {
    std::vector<std::string> args;
    std::string listed;
};

class Matches : public ::testing::TestWithParam<MatchCase> {};

// Files of D:\M: LEA1.DOC LEB.DOC LEC.DOC LE.DOC HID.TXT (hidden),
// HR.TXT (hidden, read-only), SYS.TXT (system), OLD.TXT (24 Dec 1993).
TEST_P(Matches, MatchFiles_ClassAndFiltersChooseTheListedFiles)
{
    setUp();
    for (const char* f : {"LEA1.DOC", "LEB.DOC", "LEC.DOC", "LE.DOC", "HID.TXT", "HR.TXT", "SYS.TXT", "OLD.TXT"})
        fake::setFile(std::string("D:\\M\\") + f, "");
    fake::setAttr("D:\\M\\HID.TXT", 0x22);
    fake::setAttr("D:\\M\\HR.TXT", 0x23);
    fake::setAttr("D:\\M\\SYS.TXT", 0x24);
    fake::setDate("D:\\M\\OLD.TXT", uint16_t((13 << 9) | (12 << 5) | 24));
    fake::setDate("D:\\M\\HID.TXT", uint16_t((13 << 9) | (12 << 5) | 24));
    EXPECT_EQ(run(GetParam().args), 0);
    EXPECT_EQ(lines(fake::output()), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, Matches,
    ::testing::Values(
        MatchCase{{"D:\\M\\LE[AB]*.DOC"}, "D:\\M\\LEA1.DOC\nD:\\M\\LEB.DOC\n\n2 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\LE[AA]*.DOC"}, "D:\\M\\LEA1.DOC\nD:\\M\\LEA1.DOC\n\n2 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\*.TXT", "/a:h"}, ".h.a   D:\\M\\HID.TXT\nrh.a   D:\\M\\HR.TXT\n\n2 E11 0 Bytes\n"},
        // Hidden alone counts towards the totals without being listed.
        MatchCase{{"D:\\M\\*.TXT", "/a:hr"}, "rh.a   D:\\M\\HR.TXT\n\n2 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\*.TXT", "/a:hh"}, "\n2 E11 0 Bytes\n"},
        // No letter of the four: everything listed, nothing counted.
        MatchCase{{"D:\\M\\H*.TXT", "/a:x"}, ".h.a   D:\\M\\HID.TXT\nrh.a   D:\\M\\HR.TXT\n\n0 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\*.TXT", "/t:12-24-93"}, "D:\\M\\HID.TXT\nD:\\M\\OLD.TXT\n\n2 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\*.TXT", "/t:24.12.93"}, "\n0 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\*.TXT", "/t:12-24-9"}, "\n0 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\*.TXT", "/t:12-24-93", "/a:h"}, ".h.a   D:\\M\\HID.TXT\n\n1 E11 0 Bytes\n"},
        MatchCase{{"D:\\M\\*.TXT", "/status"}, "\n4 E11 0 Bytes\n"}));

// Sizes and byte totals are 64-bit: a file past 4 GiB shows its size, and
// totals of such files show whole, in every view that prints them.
struct BigCase {
    std::vector<std::string> args;
    std::string out;
};

class BigFigures : public ::testing::TestWithParam<BigCase> {};

TEST_P(BigFigures, SizesAndTotalsPastFourGiBPrintWhole)
{
    setUp();
    fake::setFile("D:\\BIG\\A.DAT");
    fake::setFile("D:\\BIG\\B.DAT");
    fake::setSize("D:\\BIG\\A.DAT", 3ull << 30);
    fake::setSize("D:\\BIG\\B.DAT", 5ull << 30);
    EXPECT_EQ(run(GetParam().args), 0);
    EXPECT_EQ(lines(fake::output()), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, BigFigures,
    ::testing::Values(
        BigCase{{"D:\\BIG\\*.*", "/status"}, "\n2 E11 8589934592 Bytes\n"},
        BigCase{{"D:\\BIG\\*.*", "/l"},
                "3221225472    01-01-95   D:\\BIG\\A.DAT       \n"
                "5368709120    01-01-95   D:\\BIG\\B.DAT       \n\n2 E11 8589934592 Bytes\n"},
        BigCase{{"D:\\*.*", "/tree", "/l"},
                "          0      0  D:\\\n 8589934592      2  D:\\BIG\n      \n"
                "E15 D:   1 E12\n            2 E11 8589934592 Bytes\n\n\n"}));

TEST(Walk, MatchFiles_GermanDatesPutTheDayFirst)
{
    setUp("l GERMANY\n");
    fake::setFile("D:\\G\\A.TXT", "");
    fake::setDate("D:\\G\\A.TXT", uint16_t((21 << 9) | (3 << 5) | 5));
    EXPECT_EQ(run({"D:\\G\\*.*", "/l", "/t:05.03.101"}), 0);
    EXPECT_EQ(lines(fake::output()), "       0    05.03.101   D:\\G\\A.TXT       \n\n1 E11 0 Bytes\n");
}

TEST(Walk, DispatchMatch_PausesAfterEvery23CountedLines)
{
    setUp();
    char name[32];
    for (int i = 0; i < 50; i++) {
        std::snprintf(name, sizeof name, "D:\\P\\F%02d.TXT", i);
        fake::setFile(name);
    }
    fake::setKeys("  ");
    fake::keysOnlyWhenWaited(true);
    EXPECT_EQ(run({"D:\\P\\*.*", "/m"}), 0);
    std::string out = lines(fake::output());
    EXPECT_EQ(testmsg::count(out, "<more>"), 2);
    EXPECT_NE(out.find("F22.TXT\n<more>"), std::string::npos);
    EXPECT_NE(out.find("F45.TXT\n<more>"), std::string::npos);
}

TEST(Walk, DispatchMatch_QuitAtThePauseEndsWith5)
{
    setUp();
    char name[32];
    for (int i = 0; i < 30; i++) {
        std::snprintf(name, sizeof name, "D:\\P\\F%02d.TXT", i);
        fake::setFile(name);
    }
    fake::setKeys("q");
    fake::keysOnlyWhenWaited(true);
    EXPECT_EQ(run({"D:\\P\\*.*", "/m"}), 5);
    EXPECT_EQ(fake::currentOf('C'), "C:\\WORK");
    EXPECT_EQ(fake::current(), 'C');
}

struct TreePauseCase {
    std::vector<std::string> args;
    int pauses;
};

class TreePauses : public ::testing::TestWithParam<TreePauseCase> {};

// 24 subdirectories: the 23rd tree line is D22, the start line not counted.
TEST_P(TreePauses, PrintTreeLine_PausesAfterThe23rdLineOnlyOnTheConsole)
{
    setUp();
    char name[16];
    for (int i = 0; i < 24; i++) {
        std::snprintf(name, sizeof name, "D:\\T\\D%02d", i);
        fake::addDir(name);
    }
    fake::setKeys(" ");
    fake::keysOnlyWhenWaited(true);
    std::vector<std::string> args = {"D:\\T", "/tree", "/m"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    EXPECT_EQ(run(args), 0);
    std::string out = lines(fake::output());
    EXPECT_EQ(testmsg::count(out, "<more>"), GetParam().pauses) << out;
    if (GetParam().pauses > 0) {
        EXPECT_NE(out.find("D:\\T\\D22\n<more>"), std::string::npos) << out;
    } else {
        EXPECT_NE(fake::file("C:\\WORK\\T.LST").find("D:\\T\\D23\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Walk, TreePauses,
                         ::testing::Values(TreePauseCase{{}, 1}, TreePauseCase{{"/f:T.LST"}, 0}));

TEST(Walk, ListFile_OutputFileGetsTheSameLines)
{
    setUp();
    standardTree();
    EXPECT_EQ(run({"D:\\S\\*.TXT", "/f:OUT.LST", "/l"}), 0);
    EXPECT_EQ(fake::file("C:\\WORK\\OUT.LST"),
              "       1    01-01-95   D:\\S\\F0.TXT      \n"
              "       2    01-01-95   D:\\S\\A\\F1.TXT      \n"
              "       3    01-01-95   D:\\S\\A\\A1\\F2.TXT      \n"
              "       4    01-01-95   D:\\S\\B\\F3.TXT      \n");
}

// Totals of 64-bit sizes stop at their largest value, never wrap to a small
// number: in the listing's totals and in a tree's directory sizes.
TEST(Walk, Totals_StopAtTheLargestValueInsteadOfWrapping)
{
    setUp();
    for (const char* f : {"D:\\BIG\\A.DAT", "D:\\BIG\\B.DAT", "D:\\BIG\\C.DAT"}) {
        fake::setFile(f, "x");
        fake::setSize(f, 0x8000000000000000ull);
    }
    EXPECT_EQ(run({"D:\\BIG\\*.DAT", "/status"}), 0);
    EXPECT_NE(lines(fake::output()).find("3 E11 18446744073709551615 Bytes"), std::string::npos)
        << lines(fake::output());
    EXPECT_EQ(run({"D:\\", "/tree", "/l"}), 0);
    EXPECT_NE(lines(fake::output()).find("18446744073709551615      3  D:\\BIG"), std::string::npos)
        << lines(fake::output());
}

TEST(Walk, WalkListFile_EachLineWalksOnlyItsOwnAndTheCommandLinesDrives)
{
    setUp();
    fake::setFile("D:\\X\\D.TXT", "d");
    fake::setFile("E:\\X\\E.TXT", "ee");
    fake::setFile("C:\\X\\C.TXT", "ccc");
    fake::setFile("C:\\WORK\\L.LST", "D:\\X\\*.TXT\nE:\\X\\*.TXT\n");
    EXPECT_EQ(run({"C:\\NONE\\*.*", "/list:L.LST"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "\\X\\*.TXT\nC:\\X\\C.TXT\nD:\\X\\D.TXT\n"
              "\\X\\*.TXT\nC:\\X\\C.TXT\nE:\\X\\E.TXT\n"
              "\n4 E11 9 Bytes\n");
}

TEST(Walk, PrintTreeLine_PlainAndGraphicTrees)
{
    setUp();
    for (const char* d : {"D:\\DOS", "D:\\TEXT\\OLD", "D:\\TEXT\\NEW", "D:\\UTIL"}) fake::addDir(d);
    EXPECT_EQ(run({"D:\\", "/tree"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "D:\\\nD:\\DOS\nD:\\TEXT\nD:\\TEXT\\NEW\nD:\\TEXT\\OLD\nD:\\UTIL\n      \nE15 D:   5 E12\n\n\n");
    EXPECT_EQ(run({"D:\\", "/tree", "/g"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "D:\\\n"
              "\xC3\xC4\xC4\xC4" "DOS\n"
              "\xC3\xC4\xC4\xC4" "TEXT\n"
              "\xB3   \xC3\xC4\xC4\xC4" "NEW\n"
              "\xB3   \xC0\xC4\xC4\xC4" "OLD\n"
              "\xC0\xC4\xC4\xC4" "UTIL\n"
              "      \nE15 D:   5 E12\n\n\n");
}

struct GraphicTreeCase {
    std::vector<std::string> dirs;
    std::string tree;  // the lines after the start line
};

class GraphicTrees : public ::testing::TestWithParam<GraphicTreeCase> {};

TEST_P(GraphicTrees, PrintTreeLine_LastSiblingLeavesBlanksBelowIt)
{
    setUp();
    for (const std::string& d : GetParam().dirs) fake::addDir(d);
    EXPECT_EQ(run({"D:\\", "/tree", "/g"}), 0);
    std::string out = lines(fake::output());
    EXPECT_EQ(out.substr(0, out.find("      \nE15")), "D:\\\n" + GetParam().tree) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Walk, GraphicTrees,
    ::testing::Values(
        GraphicTreeCase{{"D:\\DOS", "D:\\TEXT\\OLD", "D:\\TEXT\\NEW"},
                        "\xC3\xC4\xC4\xC4" "DOS\n"
                        "\xC0\xC4\xC4\xC4" "TEXT\n"
                        "    \xC3\xC4\xC4\xC4" "NEW\n"
                        "    \xC0\xC4\xC4\xC4" "OLD\n"},
        GraphicTreeCase{{"D:\\A\\B\\X", "D:\\A\\B\\Y"},
                        "\xC0\xC4\xC4\xC4" "A\n"
                        "    \xC0\xC4\xC4\xC4" "B\n"
                        "        \xC3\xC4\xC4\xC4" "X\n"
                        "        \xC0\xC4\xC4\xC4" "Y\n"}));

}  // namespace
