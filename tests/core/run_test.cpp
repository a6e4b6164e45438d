// The run as a whole: its phases, exit codes, the streams it opens and
// closes, and the start drive and directory restored on every way out.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "testmsg.h"

namespace {

const char* const PROGRAM = "C:\\TOOLS\\TRAX.EXE";

void setUp()
{
    fake::reset();
    fake::setDrives("CD");
    fake::setCurrent('C', "\\WORK");
    testmsg::install();
}

int run(std::vector<std::string> args)
{
    args.insert(args.begin(), PROGRAM);
    return fake::runTrax(args);
}

using testmsg::lines;

void expectHomeRestored()
{
    EXPECT_EQ(fake::current(), 'C');
    EXPECT_EQ(fake::currentOf('C'), "C:\\WORK");
}

TEST(Run, TraxMain_NoArgumentPagesTheHelpAndEndsWith1)
{
    setUp();
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(fake::output(), "M00\n\a" "help 1\nhelp 2\nhelp 3\n");
}

TEST(Run, TraxMain_MissingMessageFileEndsWith11)
{
    fake::reset();
    EXPECT_EQ(run({"C:\\*.*"}), 11);
    EXPECT_EQ(fake::output(),
              "SYS0011: Error: file does not exist... (C:\\TOOLS\\TRAX.MSG)\n\a");
}

TEST(Run, TraxMain_PrintsTheTotalsAndEndsWith0)
{
    setUp();
    fake::setFile("D:\\A.TXT", "abc");
    EXPECT_EQ(run({"D:\\*.*"}), 0);
    EXPECT_EQ(lines(fake::output()), "D:\\A.TXT\n\n1 E11 3 Bytes\n");
    expectHomeRestored();
}

TEST(Run, TraxMain_SysAloneShowsNoTotals)
{
    setUp();
    EXPECT_EQ(run({"C:\\", "/sys"}), 0);
    EXPECT_EQ(fake::output().find(" E11 "), std::string::npos) << fake::output();
    EXPECT_EQ(fake::output().find(":["), std::string::npos) << "no walk";
}

TEST(Run, TraxMain_TreeAndDiskShowNoTotals)
{
    setUp();
    EXPECT_EQ(run({"D:\\", "/disk"}), 0);
    EXPECT_EQ(lines(fake::output()), "\nE15 D:          ? KB E16          ? KB  (Label:            )");
    EXPECT_EQ(run({"D:\\", "/tree"}), 0);
    EXPECT_EQ(lines(fake::output()), "D:\\\n      \nE15 D:   0 E12\n\n\n");
}

TEST(Run, TraxMain_QuitAtAQuestionAbortsWith5AndReportsIt)
{
    setUp();
    fake::setKeys("q\n");
    EXPECT_EQ(run({"C:\\*.*", "/d:?", "/sys"}), 5);
    EXPECT_EQ(lines(fake::output()),
              "E07"
              "\nSYS0005: E04\n\n\a"
              "E13 \\*.* /d:? /sys \n"
              "E14 C:\\WORK\n"
              "\n0 E11 0 Bytes\n");
    expectHomeRestored();
}

TEST(Run, TraxMain_FailedLastCloseEndsWith255)
{
    setUp();
    fake::failCloseOf("C:\\WORK\\OUT.TXT");
    EXPECT_EQ(run({"D:\\*.*", "/f:OUT.TXT", "/a", "/status"}), 255);
}

TEST(Run, TraxMain_FailedCloseOfTheOutputFileIsNotHiddenByALaterClose)
{
    setUp();
    fake::setFile("C:\\WORK\\LIST.TXT", "");
    fake::failCloseOf("C:\\WORK\\OUT.TXT");
    EXPECT_EQ(run({"D:\\*.*", "/f:OUT.TXT", "/a", "/status", "/list:LIST.TXT"}), 255);
}

TEST(Run, TraxMain_StatusWritesHeaderAndTotalsToTheOutputFile)
{
    setUp();
    EXPECT_EQ(run({"D:\\*.*", "/f:OUT.TXT", "/a", "/status", "/k:note"}), 0);
    EXPECT_EQ(fake::file("C:\\WORK\\OUT.TXT"),
              "TRAX.EXE Version 4.00a  -  B.Quarm     03-05-96   14:07:09\n"
              "E13 \\*.* /f:OUT.TXT /a /status /k:note \n"
              "E14 C:\\WORK\n"
              "note\n"
              "\n\n"
              "0 E11 0 Bytes\n\n\n");
}

TEST(Run, TraxMain_GermanStampLinePutsTheDayFirst)
{
    setUp();
    testmsg::install(testmsg::file(3, "l GERMANY\n"));
    EXPECT_EQ(run({"C:\\", "/tree", "/f:OUT.TXT"}), 0);
    EXPECT_EQ(fake::file("C:\\WORK\\OUT.TXT").substr(0, 59),
              "TRAX.EXE Version 4.00a  -  B.Quarm     05.03.96   14:07:09\n");
}

TEST(Run, TraxMain_OutputFileKeepsOneBackup)
{
    setUp();
    fake::setFile("C:\\WORK\\OUT.bak", "oldest");
    fake::setFile("C:\\WORK\\OUT.TXT", "older");
    EXPECT_EQ(run({"C:\\", "/tree", "/f:OUT.TXT"}), 0);
    EXPECT_EQ(fake::file("C:\\WORK\\OUT.bak"), "older");
    EXPECT_NE(fake::file("C:\\WORK\\OUT.TXT").find("E13"), std::string::npos);
}

TEST(Run, TraxMain_OutputWithoutMatchesIsRemovedButItsBackupStays)
{
    setUp();
    fake::setFile("C:\\WORK\\OUT.TXT", "older");
    EXPECT_EQ(run({"D:\\*.*", "/f:OUT.TXT"}), 0);
    EXPECT_FALSE(fake::hasFile("C:\\WORK\\OUT.TXT"));
    EXPECT_EQ(fake::file("C:\\WORK\\OUT.bak"), "older");
}

struct OpenFailure {
    std::vector<std::string> args;
    const char* failing;
    std::string message;
    int code;
};

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(OpenFailures, TraxMain_StreamThatCannotBeOpenedEndsTheRun)
{
    setUp();
    fake::failOpenOf(GetParam().failing);
    EXPECT_EQ(run(GetParam().args), GetParam().code);
    EXPECT_EQ(fake::output(), GetParam().message);
    expectHomeRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Run, OpenFailures,
    ::testing::Values(
        OpenFailure{{"C:\\*.*", "/f:OUT.TXT"}, "C:\\WORK\\OUT.TXT", "SYS0001: M05 (OUT.TXT)\n\a", 1},
        OpenFailure{{"C:\\*.TXT", "/c:del!", "/f:B.BAT"}, "C:\\TRAX.LOG", "SYS0001: M05 (\\TRAX.LOG)\n\a", 1},
        OpenFailure{{"C:\\*.*", "/list:L.TXT"}, "C:\\WORK\\L.TXT", "SYS0010: M09 (L.TXT)\n\a", 10}));

class HeldNames : public ::testing::TestWithParam<OpenFailure> {};

// A name that several host entries claim names none: the run says so with
// their names, never as a file that cannot be opened or is not there.
TEST_P(HeldNames, TraxMain_NameClaimedBySeveralFilesIsReportedWithTheirNames)
{
    setUp();
    fake::holdName(GetParam().failing, "OUT.TXT, out.txt");
    EXPECT_EQ(run(GetParam().args), GetParam().code);
    EXPECT_NE(fake::output().find(GetParam().message), std::string::npos) << fake::output();
}

INSTANTIATE_TEST_SUITE_P(
    Run, HeldNames,
    ::testing::Values(
        OpenFailure{{"C:\\*.*", "/f:OUT.TXT"}, "C:\\WORK\\OUT.TXT", "SYS0001: M19 (OUT.TXT: OUT.TXT, out.txt)\n\a", 1},
        OpenFailure{{"C:\\*.*", "/list:OUT.TXT"}, "C:\\WORK\\OUT.TXT", "SYS0010: M19 (OUT.TXT: OUT.TXT, out.txt)\n\a", 10},
        OpenFailure{{"C:\\OUT.TXT"}, "C:\\OUT.TXT", "M19 (C:\\OUT.TXT: OUT.TXT, out.txt)\n", 0}));

TEST(Run, TraxMain_DeleteAllConfirmationDeclinedEndsWith0BeforeAnyFileIsOpened)
{
    setUp();
    fake::setKeys("n\n");
    EXPECT_EQ(run({"C:\\TEMP\\*.*", "/c:del!", "/f:B.BAT"}), 0);
    EXPECT_FALSE(fake::hasFile("C:\\WORK\\B.BAT"));
    EXPECT_FALSE(fake::hasFile("C:\\TRAX.LOG"));
}

TEST(Run, TraxMain_ListLinesAreShownAndEmptyLinesSkipped)
{
    setUp();
    fake::setFile("C:\\WORK\\L.TXT", "D:\\A\\*.TXT\n\nD:\\B\\*.DOC\n");
    fake::setFile("D:\\A\\1.TXT", "1");
    fake::setFile("D:\\B\\2.DOC", "22");
    EXPECT_EQ(run({"D:\\*.*", "/list:L.TXT"}), 0);
    EXPECT_EQ(lines(fake::output()), "\\A\\*.TXT\nD:\\A\\1.TXT\n\\B\\*.DOC\nD:\\B\\2.DOC\n\n2 E11 3 Bytes\n");
}

TEST(Run, TraxMain_ListLinesOfFileCommandsGoToTheLog)
{
    setUp();
    fake::setFile("C:\\WORK\\L.TXT", "C:\\TEMP\\*.BAK\n");
    EXPECT_EQ(run({"C:\\*.TXT", "/list:L.TXT", "/c:del!", "/f:B.BAT"}), 0);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("\n\n\\TEMP\\*.BAK\n\n0 E11\n"), std::string::npos) << log;
}

}  // namespace
