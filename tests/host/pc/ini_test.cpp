/*
** ini_test.cpp - the shared INI reader of the machine profile against
** Debian's inih, the reader the Linux build used before: every text gives
** the same keys to the handler, in the same order, and the same result.
*/
#include <ini.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/common/ini.h"

namespace {

/* The text a line at a time, as fgets gives it: up to num - 1 bytes, and
** no further than a newline. */
struct TextStream {
    std::string text;
    size_t at = 0;
};

char* readText(char* line, int num, void* stream)
{
    TextStream& s = *static_cast<TextStream*>(stream);
    if (s.at >= s.text.size()) {
        return nullptr;
    }
    size_t n = 0;
    while (n + 1 < static_cast<size_t>(num) && s.at < s.text.size()) {
        char c = s.text[s.at++];
        line[n++] = c;
        if (c == '\n') {
            break;
        }
    }
    line[n] = 0;
    return line;
}

/* Each key as section|name|value; keys named "refused" are refused. */
int record(void* user, const char* section, const char* name, const char* value)
{
    static_cast<std::vector<std::string>*>(user)->push_back(std::string(section) + "|" + name + "|" + value);
    return strcmp(name, "refused") == 0 ? 0 : 1;
}

struct Parsed {
    int result;
    std::vector<std::string> keys;
};

Parsed withInih(const std::string& text)
{
    TextStream s{text};
    Parsed p{};
    p.result = ini_parse_stream(readText, &s, record, &p.keys);
    return p;
}

Parsed withShared(const std::string& text)
{
    TextStream s{text};
    Parsed p{};
    p.result = common::iniParseStream(readText, &s, record, &p.keys);
    return p;
}

class IniReader : public ::testing::TestWithParam<std::string> {};

TEST_P(IniReader, SameKeysAndResultAsInih)
{
    Parsed want = withInih(GetParam());
    Parsed got = withShared(GetParam());
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.keys, want.keys);
}

const std::string LONG_NAME(60, 'n');
const std::string LONG_VALUE(250, 'v');

INSTANTIATE_TEST_SUITE_P(
    Texts, IniReader,
    ::testing::Values(
        "", "\n\n", "[bios]\nequipment = 0x4026\n", "[bios]\r\nequipment=1\r\nbase_memory : 512\r\n",
        "\xEF\xBB\xBF[dos]\nversion = 6.22\n", "x\xEF\xBB\xBF[dos]\n", "[dos]\n\xEF\xBB\xBFversion = 1\n",
        "; comment\n# comment\n[a]\n  ; indented comment\nk = v\n",
        "[a]\nk = v ; inline\nk2 = v;not inline\nk3 = v\t; tab before\nk4 = ;\nk5 =\n",
        "[a ; comment]\n", "[a;b]\nk=v\n", "[a] trailing\nk=v\n", "[unclosed\nk=v\n", "[]\nk=v\n",
        "[a]\nno equals sign\nk=v\n", "k = before any section\n", "[a]\n= no name\n",
        "[a]\nk = first\n  continued\n\tand again ; comment\nnext = 1\n", "[a]\n  indented = key\n",
        "[a]\nrefused = 1\nbad line\n", "[a]\nbad line\nrefused = 1\n", "[a]\nrefused = 1\n  more\n",
        "[a]\nk = a = b : c\nk: x = y\n", "[a]\n k \t =  \t v  w \t \n", "[A]\nKey = Value\n",
        "[" + LONG_NAME + "]\nk=v\n", "[a]\n" + LONG_NAME + " = v\n  cont\n",
        "[a]\nk = " + LONG_VALUE + "\nnext = 1\n", "[a]\nk = " + LONG_VALUE + "=x\n",
        std::string("[a]\nk = v\0w\n", 12), "[a]\nk = v", "[a]\n\n\n   \n\t\nk=v\n", "[a]\r\n\r\nk=v\r\n"));

} // namespace
