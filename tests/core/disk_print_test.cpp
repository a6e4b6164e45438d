// The disk report's figures, bar and line ends, and the printout's pages.
#include <gtest/gtest.h>

#include <cstring>

#include "actions/disk.h"
#include "fake_platform.h"
#include "testmsg.h"

namespace {

using testmsg::lines;

struct FigureCase {
    DiskSpace space;
    uint64_t total, used, free;
    int32_t percent;
    int light;  // light characters of the bar
};

class Figures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figures, DiskFigures_AreTakenIn64BitsAndTheBarIsCut)
{
    const FigureCase& c = GetParam();
    DiskFigures f = diskFigures(&c.space);
    EXPECT_EQ(f.total, c.total);
    EXPECT_EQ(f.used, c.used);
    EXPECT_EQ(f.free, c.free);
    EXPECT_EQ(f.freePercent, c.percent);
    char bar[38];
    usageBar(&f, bar);
    EXPECT_EQ(std::strlen(bar), 37u);
    EXPECT_EQ(std::string(bar), std::string(size_t(37 - c.light), '\xB2') + std::string(size_t(c.light), '\xB0'));
}

INSTANTIATE_TEST_SUITE_P(
    Disk, Figures,
    ::testing::Values(
        FigureCase{{10000, 2500, 4, 512}, 20480000, 15360000, 5120000, 25, 9},
        FigureCase{{10000, 0, 4, 512}, 20480000, 20480000, 0, 0, 0},
        FigureCase{{65525, 65525, 64, 512}, 2147123200u, 0, 2147123200u, 100, 37},
        FigureCase{{100, 50, 1, 512}, 51200, 25600, 25600, 50, 18},
        // 270 GB with 81 GB free: past any 32-bit figure, and the share right.
        FigureCase{{552960000, 165888000, 1, 512}, 283115520000ull, 198180864000ull, 84934656000ull, 30, 11},
        FigureCase{{4294967295u, 4294967295u, 64, 512}, 140737488322560ull, 0, 140737488322560ull, 100, 37},
        // Drives of one and two 4 KB clusters: full, half and wholly free.
        FigureCase{{1, 0, 8, 512}, 4096, 4096, 0, 0, 0},
        FigureCase{{2, 0, 8, 512}, 8192, 8192, 0, 0, 0},
        FigureCase{{2, 1, 8, 512}, 8192, 4096, 4096, 50, 18},
        FigureCase{{1, 1, 8, 512}, 4096, 0, 4096, 100, 37},
        // Past 2^64 / 100 bytes used: the share still comes out right.
        FigureCase{{4294967295u, 429496729u, 65535, 65535}, 18446181123756261375ull,
                   16601563013528053350ull, 1844618110228208025ull, 10, 3}));

void setUp()
{
    fake::reset();
    fake::setDrives("CD");
    fake::setCurrent('C', "\\WORK");
    testmsg::install();
}

int run(std::vector<std::string> args, const std::string& keys = "")
{
    args.insert(args.begin(), "C:\\TOOLS\\TRAX.EXE");
    fake::setKeys(keys);
    fake::keysOnlyWhenWaited(true);  // typed at the question, not before it
    return fake::runTrax(args);
}

TEST(Print, PrintFile_PagesOf58LinesWithHeadsAndEof)
{
    setUp();
    std::string text;
    for (int i = 1; i <= 58; i++) text += "line " + std::to_string(i) + "\n";
    fake::setFile("D:\\DOC\\A.TXT", text);
    fake::setPrinterStatus(1, 0x90);
    EXPECT_EQ(run({"D:\\DOC\\*.TXT", "/lpt2", "/k:Note"}, "yes\n"), 0);
    std::string head1 = "TRAX.EXE Version 4.00a  -  B.Quarm     03-05-96   14:07:09\nNote\nE27: 1 - E17 D:\\DOC\\A.TXT\n\n" +
                        std::string(77, '-') + "\n";
    std::string head2 = "TRAX.EXE Version 4.00a  -  B.Quarm     03-05-96   14:07:09\nNote\nE27: 2 - E17 D:\\DOC\\A.TXT\n\n" +
                        std::string(77, '-') + "\n";
    EXPECT_EQ(fake::file("LPT2"), head1 + text + "\f" + head2 + "<EOF>\f\n");
    EXPECT_NE(lines(fake::output()).find("\nE17 D:\\DOC\\A.TXT E19 E18  D:\\DOC\\A.TXT ...[ok]\n"),
              std::string::npos)
        << fake::output();
}

struct PieceCase {
    size_t length;  // of the 58th line, its line end included
    size_t first;   // characters of it that page 1 holds
};

class Pieces : public ::testing::TestWithParam<PieceCase> {};

// A line longer than one read arrives in two pieces, each counted as a
// line: when the 58th line is such a one, page 2 begins inside it.
TEST_P(Pieces, PrintFile_LongLineCountsAsOneLinePerRead)
{
    setUp();
    std::string text;
    for (int i = 1; i <= 57; i++) text += "line " + std::to_string(i) + "\n";
    std::string last = std::string(GetParam().length - 1, 'x') + "\n";
    fake::setFile("D:\\DOC\\A.TXT", text + last);
    fake::setPrinterStatus(0, 0x90);
    EXPECT_EQ(run({"D:\\DOC\\*.TXT", "/lpt1"}, "yes\n"), 0);
    auto head = [](int page) {
        return "TRAX.EXE Version 4.00a  -  B.Quarm     03-05-96   14:07:09\nE27: " +
               std::to_string(page) + " - E17 D:\\DOC\\A.TXT\n\n" + std::string(77, '-') + "\n";
    };
    size_t first = GetParam().first;
    EXPECT_EQ(fake::file("LPT1"),
              head(1) + text + last.substr(0, first) + "\f" + head(2) + last.substr(first) + "<EOF>\f\n");
}

INSTANTIATE_TEST_SUITE_P(Print, Pieces,
                         ::testing::Values(PieceCase{125, 125}, PieceCase{126, 126},
                                           PieceCase{127, 126}));

TEST(Print, PrintFile_NoAnswerPrintsNothing)
{
    setUp();
    fake::setFile("D:\\DOC\\A.TXT", "x");
    fake::setPrinterStatus(0, 0x90);
    EXPECT_EQ(run({"D:\\DOC\\*.TXT", "/lpt1"}, "no\n"), 0);
    EXPECT_FALSE(fake::hasFile("LPT1"));
    EXPECT_NE(fake::output().find("E19 \n"), std::string::npos);
}

TEST(Print, PrintFile_PrinterThatCannotBeOpenedIsSys0007)
{
    setUp();
    fake::setFile("D:\\DOC\\A.TXT", "x");
    fake::setPrinterStatus(0, 0x90);
    fake::failOpenOf("LPT1");
    EXPECT_EQ(run({"D:\\DOC\\*.TXT", "/lpt1"}, "yes\n"), 7);
    EXPECT_NE(fake::output().find("SYS0007: M08 (LPT1)\n\a"), std::string::npos);
    EXPECT_EQ(fake::currentOf('C'), "C:\\WORK");
}

struct PercentCase {
    std::string limit;
    std::string shown;  // after the drive line
};

class Percents : public ::testing::TestWithParam<PercentCase> {};

// D: is a quarter free.
TEST_P(Percents, ReportDisk_FreeShareIsShownOnlyBelowTheLimit)
{
    setUp();
    fake::setDiskSpace('D', 10000, 2500, 4, 512);
    EXPECT_EQ(run({"D:\\", "/disk", "/p:" + GetParam().limit}), 0);
    EXPECT_EQ(lines(fake::output()),
              "\nE15 D:       5000 KB E16      20000 KB  (Label:            )" + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Disk, Percents,
                         ::testing::Values(PercentCase{"24", ""}, PercentCase{"25", ""},
                                           PercentCase{"26", "  25%"}));

struct SmallDriveCase {
    const char* name;
    uint16_t totalClusters, freeClusters;
    std::string shown;  // the whole drive line after "E15 D:"
};

std::ostream& operator<<(std::ostream& os, const SmallDriveCase& c) { return os << c.name; }

class SmallDrives : public ::testing::TestWithParam<SmallDriveCase> {};

// A drive of one or two 4 KB clusters has its free share like any other:
// a full one shows 0 % below any limit.
TEST_P(SmallDrives, ReportDisk_TinyOrFullDriveShowsItsFreeShare)
{
    const SmallDriveCase& c = GetParam();
    setUp();
    fake::setDiskSpace('D', c.totalClusters, c.freeClusters, 8, 512);
    EXPECT_EQ(run({"D:\\", "/disk", "/p:60"}), 0);
    EXPECT_EQ(lines(fake::output()), "\nE15 D:" + c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Disk, SmallDrives,
    ::testing::Values(
        SmallDriveCase{"Full4K", 1, 0, "          0 KB E16          4 KB  (Label:            )   0%"},
        SmallDriveCase{"Full8K", 2, 0, "          0 KB E16          8 KB  (Label:            )   0%"},
        SmallDriveCase{"HalfFree8K", 2, 1, "          4 KB E16          8 KB  (Label:            )  50%"},
        SmallDriveCase{"Free4KAboveTheLimit", 1, 1, "          4 KB E16          4 KB  (Label:            )"}),
    [](const ::testing::TestParamInfo<SmallDriveCase>& i) { return std::string(i.param.name); });


// A printout that does not reach the printer (a full disk, a print queue
// that refuses it) is the printer's failure: SYS0007 and its code, no [ok].
TEST(Print, PrintFile_PrintoutThatIsLostIsSys0007NeverOk)
{
    setUp();
    fake::setFile("D:\\DOC\\A.TXT", "x");
    fake::setPrinterStatus(0, 0x90);
    fake::failCloseOf("LPT1");
    EXPECT_EQ(run({"D:\\DOC\\*.TXT", "/lpt1"}, "yes\n"), 7);
    EXPECT_NE(fake::output().find("...\nSYS0007: M08 (LPT1)\n\a"), std::string::npos) << fake::output();
    EXPECT_EQ(fake::output().find("[ok]"), std::string::npos);
}

TEST(Disk, ReportDisk_WithoutFiguresSaysSoAndGoesOn)
{
    setUp();
    EXPECT_EQ(run({"D:\\", "/disk"}), 0);
    EXPECT_EQ(lines(fake::output()), "\nE15 D:          ? KB E16          ? KB  (Label:            )");
}

}  // namespace
