// The disk report and the tree view of the real binary on temporary drives.
#include <gtest/gtest.h>

#include <regex>

#include "harness.h"

namespace {

using e2e::lines;
using namespace e2e::texts;

class Views : public e2e::TwoDrives {
protected:
    std::string drives() const override { return "C=" + c.path() + "|WORK.DSK;D=" + d.path(); }

    e2e::Result trax(std::vector<std::string> args) { return run(*program, std::move(args)); }
};

TEST_F(Views, ReportDisk_ShowsFreeTotalAndTheLabelWithoutItsDot)
{
    e2e::Result r = trax({"C:\\", "/disk", "/d:CD"});
    EXPECT_EQ(r.code, 0);
    std::regex line(
        "\n" + DRIVE + " C: [ 0-9]{10} KB " + FREE_OF + " [ 0-9]{10} KB  \\(Label: WORKDSK    \\)"
        "\n" + DRIVE + " D: [ 0-9]{10} KB " + FREE_OF + " [ 0-9]{10} KB  \\(Label:            \\)");
    EXPECT_TRUE(std::regex_search(lines(r.out), line)) << r.out;
}

TEST_F(Views, ReportDisk_BarHas37Shades)
{
    e2e::Result r = trax({"C:\\", "/disk", "/g"});
    std::regex line("\n" + DRIVE + " C: (\xB2|\xB0){37} \\(Label: WORKDSK    \\)");
    EXPECT_TRUE(std::regex_search(lines(r.out), line)) << r.out;
}

TEST_F(Views, ReportDisk_DriveInfoFollowsTheListing)
{
    c.file("A.TXT", "a");
    e2e::Result r = trax({"C:\\*.TXT", "/i", "/p:101"});
    std::regex shape("C:\\\\A.TXT\n\n" + DRIVE + " C: [ 0-9]{10} KB " + FREE_OF + " [ 0-9]{10} KB  \\(Label: WORKDSK    \\)  [ 0-9]{2,3}%\n\n\n1 " + FILES + " 1 Bytes\n");
    EXPECT_TRUE(std::regex_search(lines(r.out), shape)) << r.out;
}

TEST_F(Views, ReportDisk_LinesGoToTheOutputFile)
{
    e2e::Result r = trax({"C:\\", "/disk", "/f:DISK.LST"});
    EXPECT_EQ(lines(r.out).find(DRIVE + " C:"), std::string::npos) << r.out;
    EXPECT_NE(c.read("DISK.LST").find("\r\n" + DRIVE + " C: "), std::string::npos);
}

TEST_F(Views, PrintTreeLine_SizesCountEachDirectorysOwnFiles)
{
    c.file("DOS/A.COM", "12345");
    c.file("DOS/B.COM", "12");
    c.file("TEXT/OLD/X.TXT", "x");
    c.dir("TEXT/NEW");
    e2e::Result r = trax({"C:\\", "/tree", "/l"});
    EXPECT_EQ(r.out,
              "          0      0  C:\\\n"
              "          7      2  C:\\DOS\n"
              "          0      0  C:\\TEXT\n"
              "          0      0  C:\\TEXT\\NEW\n"
              "          1      1  C:\\TEXT\\OLD\n"
              "\n" + DRIVE + " C:   4 " + DIRECTORIES + "\n"
              "            3 " + FILES + " 8 Bytes\n"
              "\n\n");
}

}  // namespace
