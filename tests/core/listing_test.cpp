// The listing lines and dates, put together field by field: compared with
// what the C formatting makes of the same fields ("%8llu    %8s   %s%s%s%-12s",
// "%02d-%02d-%02d"), over every date word, sizes past 32 bits, both
// languages, long and short listings, the output file and the attribute
// display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "messages/catalog.h"
#include "base/text.h"
#include "testmsg.h"
#include "walk/match.h"

namespace {

using testmsg::lines;

std::string printfDate(uint16_t date, bool english)
{
    int day = date & 0x1F;
    int month = (date >> 5) & 0x0F;
    int year = (date >> 9) + 80;
    char buf[10];
    snprintf(buf, sizeof buf, english ? "%02d-%02d-%02d" : "%02d.%02d.%02d", english ? month : day,
             english ? day : month, year);
    return buf;
}

TEST(Listing, FormatDate_EveryDateWordAsTheCFormattingWritesIt)
{
    for (int16_t language : {LANGUAGE_ENGLISH, LANGUAGE_GERMANY}) {
        catalog.language = language;
        for (uint32_t word = 0; word <= 0xFFFF; word++) {
            char buf[10];
            formatDate(static_cast<uint16_t>(word), buf);
            ASSERT_EQ(std::string(buf), printfDate(static_cast<uint16_t>(word), language == LANGUAGE_ENGLISH))
                << "date word " << word << " language " << language;
        }
    }
}

// Fields wider than the buffer are cut where snprintf cuts them.
TEST(Listing, TextBuilder_CutsWhereTheCFormattingCuts)
{
    const char* texts[] = {"", "A", "NAME.EXT", "D:\\A\\LONG\\PATH\\THAT\\RUNS\\ON"};
    const uint64_t numbers[] = {0, 7, 12345678, 123456789, 18446744073709551615ull};
    for (int16_t size = 1; size <= 40; size++) {
        for (const char* t : texts) {
            for (uint64_t n : numbers) {
                char mine[64];
                char theirs[64];
                TextBuilder b;
                startText(&b, mine, size);
                putNumber(&b, n, 8, ' ');
                putText(&b, "    ", 0);
                putText(&b, t, 8);
                putText(&b, t, -12);
                putNumber(&b, n % 100, 2, '0');
                snprintf(theirs, static_cast<size_t>(size), "%8llu    %8s%-12s%02d",
                         static_cast<unsigned long long>(n), t, t, static_cast<int>(n % 100));
                ASSERT_EQ(std::string(mine), std::string(theirs)) << size << " " << t << " " << n;
                ASSERT_EQ(b.used, static_cast<int16_t>(strlen(theirs)));
            }
        }
    }
}

struct ListedFile {
    std::string name; // in D:\L\ or below
    uint64_t size;
    uint16_t date;
    uint8_t attr;
};

// Sizes around every width the size column takes, past 2^32 and up to the
// largest 64-bit value; names of every length up to 8.3; dates at the ends
// of their fields; each attribute bit.
std::vector<ListedFile> listedFiles()
{
    return {
        {"D:\\L\\A", 0, 0x0000, 0x20},
        {"D:\\L\\AB.C", 1, 0x0021, 0x21},
        {"D:\\L\\ABCDEFGH.IJK", 9, 0xFFFF, 0x22},
        {"D:\\L\\E10.X", 10, 0x1E21, 0x24},
        {"D:\\L\\E8.X", 99999999, (127 << 9) | (12 << 5) | 31, 0x27},
        {"D:\\L\\E9.X", 100000000, (19 << 9) | (1 << 5) | 1, 0x00},
        {"D:\\L\\TERA.X", 1000000000000ull, (100 << 9) | (10 << 5) | 10, 0x04},
        {"D:\\L\\U32.X", 4294967295ull, (20 << 9) | (15 << 5) | 0, 0x01},
        {"D:\\L\\U32P1.X", 4294967296ull, (99 << 9) | (9 << 5) | 9, 0x02},
        {"D:\\L\\SUB\\HALF.X", 9223372036854775808ull, (0 << 9) | (1 << 5) | 31, 0x23},
        {"D:\\L\\SUB\\DEEPER\\MAX.X", 18446744073709551615ull, (50 << 9) | (6 << 5) | 15, 0x25},
    };
}

std::string attrText(uint8_t attr)
{
    std::string t = "....   ";
    if (attr & ATTR_READONLY) t[0] = 'r';
    if (attr & ATTR_HIDDEN) t[1] = 'h';
    if (attr & ATTR_SYSTEM) t[2] = 's';
    if (attr & ATTR_ARCHIVE) t[3] = 'a';
    return t;
}

// The lines the C formatting made of each file, in the walk's order.
std::string printfLines(bool longList, bool english, bool attributes)
{
    std::string out;
    for (const ListedFile& f : listedFiles()) {
        size_t cut = f.name.rfind('\\');
        std::string dir = f.name.substr(0, cut);
        std::string name = f.name.substr(cut + 1);
        std::string shown = attributes ? attrText(f.attr) : "";
        char line[DOS_PATH_SIZE + 64];
        if (longList) {
            snprintf(line, sizeof line, "%8llu    %8s   %s%s%s%-12s\n", static_cast<unsigned long long>(f.size),
                     printfDate(f.date, english).c_str(), shown.c_str(), dir.c_str(), "\\", name.c_str());
        } else {
            snprintf(line, sizeof line, "%s%s%s%s\n", shown.c_str(), dir.c_str(), "\\", name.c_str());
        }
        out += line;
    }
    return out;
}

struct LineCase {
    std::vector<std::string> args;
    bool longList;
    bool english;
    bool attributes;
    bool outputFile;
};

class ListingLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ListingLines, ListFile_LinesAsTheCFormattingWritesThem)
{
    const LineCase& c = GetParam();
    fake::reset();
    fake::setDrives("CD");
    fake::setCurrent('C', "\\WORK");
    testmsg::install(testmsg::file(3, c.english ? "l ENGLISH\n" : "l GERMANY\n"));
    for (const ListedFile& f : listedFiles()) {
        fake::setFile(f.name);
        fake::setSize(f.name, f.size);
        fake::setDate(f.name, f.date);
        fake::setAttr(f.name, f.attr);
    }
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "C:\\TOOLS\\TRAX.EXE");
    ASSERT_EQ(fake::runTrax(args), 0);
    std::string expected = printfLines(c.longList, c.english, c.attributes);
    std::string shown = lines(fake::output());
    EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
    if (c.outputFile) {
        std::string written = fake::file("C:\\WORK\\OUT.TXT");
        EXPECT_EQ(written.substr(0, expected.size()), expected) << written;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Listing, ListingLines,
    ::testing::Values(LineCase{{"D:\\L\\*.*", "/l"}, true, true, false, false},
                      LineCase{{"D:\\L\\*.*", "/l"}, true, false, false, false},
                      LineCase{{"D:\\L\\*.*"}, false, true, false, false},
                      LineCase{{"D:\\L\\*.*", "/l", "/f:OUT.TXT"}, true, true, false, true},
                      LineCase{{"D:\\L\\*.*", "/l", "/f:OUT.TXT"}, true, false, false, true},
                      LineCase{{"D:\\L\\*.*", "/f:OUT.TXT"}, false, false, false, true},
                      LineCase{{"D:\\L\\*.*", "/l", "/a:x"}, true, true, true, false},
                      LineCase{{"D:\\L\\*.*", "/a:x"}, false, false, true, false}));

} // namespace
