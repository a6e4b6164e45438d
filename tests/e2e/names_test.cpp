// The real binary over host names that are no DOS names: aliases listed
// and found again, names that would be command syntax, dot-files and
// attributes kept in user.DOSATTRIB.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using e2e::lines;

class Names : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program(e2e::testMessages().c_str()); }
    static void TearDownTestSuite() { delete program; }

    e2e::Result trax(const TempDir& drive, std::vector<std::string> args)
    {
        Invocation how;
        how.args = std::move(args);
        how.env["TRAX_DRIVES"] = "C=" + drive.path();
        how.cwd = drive.path();
        return e2e::run(*program, how);
    }

    static Program* program;
    TempDir c;
};

Program* Names::program;

TEST_F(Names, ShortName_LongNameIsListedUnderItsAliasAndFoundByIt)
{
    c.file("LongFileName.txt", "12345");
    c.file("Long Directory/Inner File.txt", "12");
    e2e::Result r = trax(c, {"C:\\*.TXT"});
    EXPECT_EQ(lines(r.out), "C:\\LONGFI~1.TXT\nC:\\LONGDI~1\\INNERF~1.TXT\n\n2 E11 7 Bytes\n");
    r = trax(c, {"C:\\LONGFI~1.TXT"});
    EXPECT_EQ(lines(r.out), "C:\\LONGFI~1.TXT\n\n1 E11 5 Bytes\n");
    r = trax(c, {"c:\\longdi~1\\*.*"});
    EXPECT_EQ(lines(r.out), "C:\\LONGDI~1\\INNERF~1.TXT\n\n1 E11 2 Bytes\n");
}

TEST_F(Names, ShortName_NamesHoldingCommandSyntaxAreListedWithoutIt)
{
    c.file("a&b.txt", "1");
    c.file("x y.txt", "2");
    c.file("p|q>r.txt", "3");
    c.file("say \"hi\".txt", "4");
    e2e::Result r = trax(c, {"C:\\*.*"});
    EXPECT_EQ(lines(r.out),
              "C:\\A_B~1.TXT\nC:\\P_Q_R~1.TXT\nC:\\SAY_HI~1.TXT\nC:\\XY~1.TXT\n\n4 E11 4 Bytes\n");
}

TEST_F(Names, Attributes_DotFileIsFoundByTheHiddenFilterAndTagged)
{
    c.file(".profile", "abc");
    c.file("SEEN.TXT", "s");
    e2e::Result r = trax(c, {"C:\\*.*", "/a:h"});
    EXPECT_EQ(lines(r.out), ".h.a   C:\\PROFIL~1\n\n1 E11 3 Bytes\n");
}

TEST_F(Names, Attributes_ReadOnlyHiddenByDosattribIsTagged)
{
    c.file("KEPT.TXT", "kept");
    c.file("PLAIN.TXT", "p");
    std::string path = c.path() + "/KEPT.TXT";
    if (setxattr(path.c_str(), "user.DOSATTRIB", "0x23", 4, 0) != 0) {
        GTEST_SKIP() << "no user extended attributes here (" << std::strerror(errno) << ")";
    }
    e2e::Result r = trax(c, {"C:\\*.TXT", "/a:rh"});
    EXPECT_EQ(lines(r.out), "rh.a   C:\\KEPT.TXT\n\n1 E11 4 Bytes\n");
}

TEST_F(Names, ShortName_AliasesAreTheSameInEveryRunAndEveryCreationOrder)
{
    // Each file's size tells which host name an alias stands for.
    const std::vector<std::string> names = {"report-2023-final.txt", "report-2023-draft.txt",
                                            "report-2024.txt", "Report-2023-Final.txt"};
    TempDir other;
    for (size_t i = 0; i < names.size(); i++) {
        size_t j = names.size() - 1 - i;
        c.file(names[i], std::string(i + 1, 'x'));
        other.file(names[j], std::string(j + 1, 'x'));
    }
    const std::string listing =
        "C:\\REPORT~1.TXT\nC:\\REPORT~2.TXT\nC:\\REPORT~3.TXT\nC:\\REPORT~4.TXT\n\n4 E11 10 Bytes\n";
    EXPECT_EQ(lines(trax(c, {"C:\\*.TXT"}).out), listing);
    EXPECT_EQ(lines(trax(c, {"C:\\*.TXT"}).out), listing);
    EXPECT_EQ(lines(trax(other, {"C:\\*.TXT"}).out), listing);
    // Numbered in byte order of the host names: "R" comes before "r".
    const std::vector<std::pair<std::string, int>> sizes = {
        {"REPORT~1.TXT", 4}, {"REPORT~2.TXT", 2}, {"REPORT~3.TXT", 1}, {"REPORT~4.TXT", 3}};
    for (const TempDir* drive : {&c, &other}) {
        for (const auto& [alias, size] : sizes) {
            EXPECT_EQ(lines(trax(*drive, {"C:\\" + alias}).out),
                      "C:\\" + alias + "\n\n1 E11 " + std::to_string(size) + " Bytes\n");
        }
    }
}

}  // namespace
