// The message file: line kinds, entry indexes and texts, words, the
// language line, and the lettered sections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fake_platform.h"
#include "messages/catalog.h"
#include "base/home.h"
#include "testmsg.h"

namespace {

void load(const std::string& content)
{
    fake::reset();
    testmsg::install(content);
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    ASSERT_EQ(fake::runCore([] { loadMessages(); }), -1);
}

struct EntryCase {
    const char* file;
    char table;  // 'm' or 'e'
    int index;
    const char* text;
};

class EntryLines : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryLines, LoadMessages_StoresTextByIndex)
{
    const EntryCase& c = GetParam();
    load(c.file);
    const char* got = c.table == 'm' ? catalog.mText[c.index] : catalog.eText[c.index];
    EXPECT_STREQ(got, c.text) << "file: " << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    Catalog, EntryLines,
    ::testing::Values(
        EntryCase{"m05 Not found\n", 'm', 5, "Not found"},
        EntryCase{"m5 Not found\n", 'm', 5, "ot found"},
        EntryCase{"M05Text\n", 'm', 5, "ext"},
        EntryCase{"e 7 seven\n", 'e', 7, "seven"},
        EntryCase{"e27 last\n", 'e', 27, "last"},
        EntryCase{"message file\n", 'm', 0, "age file"},
        EntryCase{"e03 A\ne03 B\n", 'e', 3, "B"},
        EntryCase{"m01\n", 'm', 1, ""},
        EntryCase{"m01 \n", 'm', 1, ""},
        EntryCase{"m02   two blanks kept  \n", 'm', 2, "  two blanks kept  "},
        // The last character read is taken for the line end, even when the
        // last line has none.
        EntryCase{"m03 cut", 'm', 3, "cu"}));

TEST(Catalog, LoadMessages_IgnoresOutOfRangeAndForeignLines)
{
    load("m" + std::to_string(M_TEXTS) + " past the last\ne" + std::to_string(E_TEXTS) +
         " late\nm-1 negative\nx00 xms\nh00 help\n; m00 comment\n");
    for (int i = 0; i < M_TEXTS; i++) EXPECT_STREQ(catalog.mText[i], "") << i;
    for (int i = 0; i < E_TEXTS; i++) EXPECT_STREQ(catalog.eText[i], "") << i;
}

TEST(Catalog, LoadMessages_LongLineIsReadInParts)
{
    // 78 characters a read: the rest of a long line is a line of its own.
    std::string first = "m01 " + std::string(74, 'a');  // 78 characters
    load(first + "e02 rest\n");
    EXPECT_EQ(std::string(catalog.mText[1]), std::string(73, 'a'));
    EXPECT_STREQ(catalog.eText[2], "rest");
}

struct LanguageCase {
    const char* line;
    int16_t language;
};

class LanguageLines : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageLines, LoadMessages_ReadsLanguageLine)
{
    load(GetParam().line);
    EXPECT_EQ(catalog.language, GetParam().language) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Catalog, LanguageLines,
    ::testing::Values(LanguageCase{"m00 x\n", LANGUAGE_GERMANY},
                      LanguageCase{"L english\n", LANGUAGE_ENGLISH},
                      LanguageCase{"l ENGLISH\nl GERMANY\n", LANGUAGE_GERMANY},
                      LanguageCase{"l  ENGLISH\n", LANGUAGE_GERMANY},
                      LanguageCase{"l ENGLISH\nl GERMAN\n", LANGUAGE_ENGLISH},
                      LanguageCase{"lENGLISH\n", LANGUAGE_GERMANY}));

TEST(Catalog, LoadMessages_ReadsWordsAndCutsThemToTheirFields)
{
    load("+YES:Ja\n+no: Nein\n+error:\n+ok:Okay-dokey\n");
    EXPECT_STREQ(catalog.yesWord, "Ja");
    EXPECT_STREQ(catalog.noWord, " Nei");
    EXPECT_STREQ(catalog.errorWord, "");
    EXPECT_STREQ(catalog.okWord, "Okay-do");
}

TEST(Catalog, LoadMessages_MissingFileEndsWith11)
{
    fake::reset();
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    EXPECT_EQ(fake::runCore([] { loadMessages(); }), 11);
    EXPECT_EQ(fake::output(),
              "SYS0011: Error: file does not exist... (C:\\TOOLS\\TRAX.MSG)\n\a");
}

TEST(Catalog, ReadSection_FillsOnlyItsLetterAndKeepsUnmentionedEntries)
{
    load("d02 abc\nD00 EGA or VGA, a long name\ns01 label\nd07 out of range\n");
    static char table[4][16];
    std::strcpy(table[1], "kept");
    ASSERT_EQ(fake::runCore([] { readSection('d', &table[0][0], 16, 4, "unused"); }), -1);
    EXPECT_STREQ(table[0], "EGA or VGA, a l");  // 15 characters and the terminator
    EXPECT_STREQ(table[1], "kept");
    EXPECT_STREQ(table[2], "abc");
    EXPECT_STREQ(table[3], "");
}

TEST(Catalog, ReadSection_MissingFileShowsTheGivenTextAndEndsWith11)
{
    fake::reset();
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    static char table[1][80];
    EXPECT_EQ(fake::runCore([] { readSection('v', &table[0][0], 80, 1, "M09"); }), 11);
    EXPECT_EQ(fake::output(), "M09 (C:\\TOOLS\\TRAX.MSG)\n\a");
}

struct NameCase {
    const char* program;
    const char* messages;
};

class MessageFileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(MessageFileNames, BuildMessageFileName_ReplacesTheLastComponentsExtension)
{
    buildMessageFileName(GetParam().program);
    EXPECT_STREQ(home.messageFile, GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Run, MessageFileNames,
    ::testing::Values(NameCase{"C:\\TOOLS\\TRAX.EXE", "C:\\TOOLS\\TRAX.MSG"},
                      NameCase{"C:\\HOME\\ANN\\.LOCAL\\BIN\\TRAX", "C:\\HOME\\ANN\\.LOCAL\\BIN\\TRAX.MSG"},
                      NameCase{"C:\\OLD.DIR\\TRAX", "C:\\OLD.DIR\\TRAX.MSG"},
                      NameCase{"C:TRAX.COM", "C:TRAX.MSG"},
                      NameCase{"TRAX", "TRAX.MSG"},
                      NameCase{"C:\\A.B\\TRAX.", "C:\\A.B\\TRAX.MSG"}));

}  // namespace
