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
using namespace e2e::texts;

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
    // Aliases are a function of the host name: batch files written today
    // name these in every later run.
    EXPECT_EQ(lines(r.out), "C:\\LO9494~1.TXT\nC:\\LOUV2C~1\\INHH39~1.TXT\n\n2 " + FILES + " 7 Bytes\n");
    r = trax(c, {"C:\\LO9494~1.TXT"});
    EXPECT_EQ(lines(r.out), "C:\\LO9494~1.TXT\n\n1 " + FILES + " 5 Bytes\n");
    r = trax(c, {"c:\\louv2c~1\\*.*"});
    EXPECT_EQ(lines(r.out), "C:\\LOUV2C~1\\INHH39~1.TXT\n\n1 " + FILES + " 2 Bytes\n");
    r = trax(c, {"C:\\Long Directory\\*.*"});
    EXPECT_EQ(lines(r.out), "C:\\LOUV2C~1\\INHH39~1.TXT\n\n1 " + FILES + " 2 Bytes\n")
        << "a host name in the path spec";
}

TEST_F(Names, ShortName_NamesHoldingCommandSyntaxAreListedWithoutIt)
{
    c.file("a&b.txt", "1");
    c.file("x y.txt", "2");
    c.file("p|q>r.txt", "3");
    c.file("say \"hi\".txt", "4");
    e2e::Result r = trax(c, {"C:\\*.*"});
    EXPECT_EQ(lines(r.out),
              "C:\\A_4DXE~1.TXT\nC:\\P_09JA~1.TXT\nC:\\SAJB3B~1.TXT\nC:\\XYYERM~1.TXT\n\n4 " + FILES + " 4 Bytes\n");
}

TEST_F(Names, Attributes_DotFileIsFoundByTheHiddenFilterAndTagged)
{
    c.file(".profile", "abc");
    c.file("SEEN.TXT", "s");
    e2e::Result r = trax(c, {"C:\\*.*", "/a:h"});
    EXPECT_EQ(lines(r.out), ".h.a   C:\\PR8W6A~1\n\n1 " + FILES + " 3 Bytes\n");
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
    EXPECT_EQ(lines(r.out), "rh.a   C:\\KEPT.TXT\n\n1 " + FILES + " 4 Bytes\n");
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
    const std::string listing = lines(trax(c, {"C:\\*.TXT"}).out);
    EXPECT_NE(listing.find("\n\n4 " + FILES + " 10 Bytes\n"), std::string::npos) << listing;
    EXPECT_EQ(lines(trax(c, {"C:\\*.TXT"}).out), listing);
    EXPECT_EQ(lines(trax(other, {"C:\\*.TXT"}).out), listing);
    // Each alias names the same host name (the same size) in both trees.
    for (size_t at = 0; (at = listing.find("C:\\", at)) != std::string::npos; at += 3) {
        std::string alias = listing.substr(at, listing.find('\n', at) - at);
        EXPECT_EQ(lines(trax(c, {alias}).out), lines(trax(other, {alias}).out)) << alias;
    }
    // A new host name of the same stem moves no alias.
    c.file("report-2023-a.txt", "yyyyyyyyyy");
    std::string grown = lines(trax(c, {"C:\\*.TXT"}).out);
    for (size_t at = 0; (at = listing.find("C:\\", at)) != std::string::npos; at += 3) {
        std::string alias = listing.substr(at, listing.find('\n', at) - at);
        EXPECT_NE(grown.find(alias), std::string::npos) << alias;
        EXPECT_EQ(lines(trax(c, {alias}).out), lines(trax(other, {alias}).out)) << alias;
    }
}

}  // namespace
