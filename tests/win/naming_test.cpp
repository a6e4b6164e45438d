/*
** naming_test.cpp - the DOS names trax gives the entries of a Windows
** directory, from what FindFirstFileExW lists (long and short names).
*/
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win/win.h"

namespace {

win::RawEntry entry(const wchar_t* longName, const wchar_t* shortName)
{
    win::RawEntry e;
    e.longName = longName;
    e.shortName = shortName;
    e.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return e;
}

std::string dosNameOf(const win::Listing& listing, const wchar_t* longName)
{
    for (const win::Entry& e : listing.entries) {
        if (e.raw.longName == longName) {
            return e.dosName;
        }
    }
    return "";
}

} // namespace

TEST(WinNaming, ValidShortLongName_IsItsOwnDosName)
{
    std::vector<win::RawEntry> raw{entry(L"readme.txt", L""), entry(L"F0.TXT", L"")};
    win::Listing listing;
    win::nameEntries(raw, &listing);
    EXPECT_EQ(dosNameOf(listing, L"readme.txt"), "README.TXT");
    EXPECT_EQ(dosNameOf(listing, L"F0.TXT"), "F0.TXT");
}

TEST(WinNaming, UniqueShortName_IsTheDosName)
{
    std::vector<win::RawEntry> raw{entry(L"monthly report.txt", L"MONTHL~1.TXT")};
    win::Listing listing;
    win::nameEntries(raw, &listing);
    EXPECT_EQ(dosNameOf(listing, L"monthly report.txt"), "MONTHL~1.TXT");
    EXPECT_TRUE(listing.entries[0].aliased);
}

TEST(WinNaming, SharedShortName_GoesToNeitherEntry)
{
    /* Wine makes short names from a hash: two long names may share one. */
    std::vector<win::RawEntry> raw{entry(L"long name one.txt", L"LONG~5R1.TXT"),
                                   entry(L"long name two.txt", L"LONG~5R1.TXT")};
    win::Listing listing;
    win::nameEntries(raw, &listing);
    ASSERT_EQ(listing.entries.size(), 2u);
    std::string one = dosNameOf(listing, L"long name one.txt");
    std::string two = dosNameOf(listing, L"long name two.txt");
    EXPECT_NE(one, "LONG~5R1.TXT");
    EXPECT_NE(two, "LONG~5R1.TXT");
    EXPECT_NE(one, two);
    ASSERT_EQ(listing.contested.size(), 1u);
    EXPECT_EQ(listing.contested[0].first, "LONG~5R1.TXT");
}

TEST(WinNaming, ShortNameEqualToAnotherLongName_GoesToNeither)
{
    std::vector<win::RawEntry> raw{entry(L"X.TXT", L""), entry(L"a long name.txt", L"X.TXT")};
    win::Listing listing;
    win::nameEntries(raw, &listing);
    EXPECT_NE(dosNameOf(listing, L"X.TXT"), "X.TXT");
    EXPECT_NE(dosNameOf(listing, L"a long name.txt"), "X.TXT");
    EXPECT_NE(dosNameOf(listing, L"X.TXT"), dosNameOf(listing, L"a long name.txt"));
}

TEST(WinNaming, EntriesComeInDosNameOrder)
{
    std::vector<win::RawEntry> raw{entry(L"b.txt", L""), entry(L"A.TXT", L""), entry(L"c.txt", L"")};
    win::Listing listing;
    win::nameEntries(raw, &listing);
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_STREQ(listing.entries[0].dosName, "A.TXT");
    EXPECT_STREQ(listing.entries[1].dosName, "B.TXT");
    EXPECT_STREQ(listing.entries[2].dosName, "C.TXT");
}

struct ReachCase {
    const char* pattern;
    const wchar_t* longName;
    const wchar_t* shortName;
    bool reached;
};

class WinPatterns : public ::testing::TestWithParam<ReachCase> {};

TEST_P(WinPatterns, PatternReachesEntry_ByDosNameAndLongName)
{
    const ReachCase& c = GetParam();
    std::vector<win::RawEntry> raw{entry(c.longName, c.shortName)};
    win::Listing listing;
    win::nameEntries(raw, &listing);
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(win::patternReaches(c.pattern, listing.entries[0]), c.reached) << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinPatterns,
    ::testing::Values(ReachCase{"*.HTM", L"page.html", L"PAGE~1.HTM", false},
                      ReachCase{"*.HTM", L"page.htm", L"", true},
                      ReachCase{"*.*", L"page.html", L"PAGE~1.HTM", true},
                      ReachCase{"PAGE~1.HTM", L"page.html", L"PAGE~1.HTM", true},
                      ReachCase{"*.TXT", L"monthly report.txt", L"MONTHL~1.TXT", true},
                      ReachCase{"M*.TXT", L"monthly report.txt", L"MONTHL~1.TXT", true},
                      ReachCase{"X*.TXT", L"monthly report.txt", L"MONTHL~1.TXT", false}));

TEST(WinDates, DatesPastDosRange_AreClamped)
{
    uint16_t date = 0;
    uint16_t time = 0;
    /* 1970-01-01 and 2200-01-01 as FILETIMEs. */
    win::dosDateTime(116444736000000000ull, &date, &time);
    EXPECT_EQ(date >> 9, 0);
    win::dosDateTime(116444736000000000ull + 7258118400ull * 10000000ull, &date, &time);
    EXPECT_EQ(date >> 9, 127);
    EXPECT_EQ((date >> 5) & 15, 12);
    EXPECT_EQ(date & 31, 31);
}

TEST(WinText, Cp437BoxCharacters_BecomeUnicodeAndBack)
{
    std::string bytes = "\xC9\xCD\xBB\x84";
    std::wstring wide = win::wideOfCp437(bytes);
    EXPECT_EQ(wide, std::wstring(L"\u2554\u2550\u2557\u00E4"));
    EXPECT_EQ(win::cp437OfWide(wide), bytes);
}

struct KeyCase {
    WORD virtualKey;
    WORD scanCode;
    wchar_t character;
    int key;
    int scan;
};

class WinKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WinKeys, ConsoleKeyEvent_GivesTheDosKey)
{
    const KeyCase& c = GetParam();
    KEY_EVENT_RECORD event = {};
    event.bKeyDown = TRUE;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = c.virtualKey;
    event.wVirtualScanCode = c.scanCode;
    event.uChar.UnicodeChar = c.character;
    int scan = -1;
    EXPECT_EQ(win::dosKeyOfEvent(&event, &scan), c.key);
    EXPECT_EQ(scan, c.scan);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WinKeys,
    ::testing::Values(KeyCase{VK_ESCAPE, 1, 27, 27, -1},     /* Windows' Esc */
                      KeyCase{VK_ESCAPE, 1, 0, 27, -1},      /* Wine's: no character */
                      KeyCase{VK_F1, 59, 0, 0, 59},          /* an extended key: 0, then its scan code */
                      KeyCase{VK_UP, 72, 0, 0, 72},
                      KeyCase{'Q', 16, L'q', 'q', -1},
                      KeyCase{VK_SPACE, 57, L' ', ' ', -1},
                      KeyCase{VK_RETURN, 28, L'\r', 13, -1},
                      KeyCase{0xDE, 40, L'\u00E4', 0x84, -1}, /* a with diaeresis in code page 437 */
                      KeyCase{VK_SHIFT, 42, 0, -1, -1}));

TEST(WinKeys, KeyRelease_IsNoKey)
{
    KEY_EVENT_RECORD event = {};
    event.bKeyDown = FALSE;
    event.wVirtualKeyCode = 'A';
    event.uChar.UnicodeChar = L'a';
    int scan = -1;
    EXPECT_EQ(win::dosKeyOfEvent(&event, &scan), -1);
}
