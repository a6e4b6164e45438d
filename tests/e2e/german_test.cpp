// The German message file: its keys and line lengths against the English
// one, and the real binary with it beside it: German dates, the German yes
// word, and its code page 437 texts on a UTF-8 console and on a plain one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::lines;
using e2e::Program;
using e2e::TempDir;
using e2e::setDay;

std::string readSource(const std::string& relative)
{
    return e2e::readFile(std::string(TRAX_SOURCE_DIR) + "/" + relative);
}

std::vector<std::string> fileLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The key of a line as trax reads it: "l" for the language line, the word
// up to its colon for "+yes:" and the like, the letter and its two digits
// for an entry; empty for comments and blank lines.
std::string keyOf(const std::string& line)
{
    if (line.empty() || line[0] == ';') return "";
    if (line.rfind("l ", 0) == 0) return "l";
    if (line[0] == '+') return line.substr(0, line.find(':') + 1);
    return line.substr(0, 3);
}

// Every entry's text by its key (the text begins at column 5).
std::map<std::string, std::string> entries(const std::string& text)
{
    std::map<std::string, std::string> out;
    for (const std::string& line : fileLines(text)) {
        std::string key = keyOf(line);
        if (key.empty()) continue;
        size_t from = key[0] == '+' ? key.size() : 4;
        out[key] = line.size() > from ? line.substr(from) : "";
    }
    return out;
}

TEST(GermanMessageFile, HoldsEveryKeyOfTheEnglishOneAndNoLineTooLong)
{
    std::string english = readSource("msg/TRAX.MSG");
    std::string german = readSource("msg/TRAX_DE.MSG");
    ASSERT_FALSE(english.empty());
    ASSERT_FALSE(german.empty());

    std::map<std::string, std::string> en = entries(english), de = entries(german);
    for (const auto& [key, text] : en) {
        EXPECT_TRUE(de.count(key)) << "missing in the German file: " << key;
    }
    std::set<std::string> seen;
    for (const std::string& line : fileLines(german)) {
        // 77 characters and the line end fit the 78 that are read at a time.
        EXPECT_LE(line.size(), 77u) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << "a CR: " << line;
        std::string key = keyOf(line);
        if (key.empty()) continue;
        EXPECT_TRUE(seen.insert(key).second) << "twice: " << key;
        if (key[0] == 'h') {
            EXPECT_LE(line.size(), 4u + 72u) << line;
        }
    }
    EXPECT_NE(german.find("\nl GERMANY\n"), std::string::npos);
    EXPECT_EQ(de["+yes:"], "Ja");
    EXPECT_EQ(de["+no:"], "Nein");
    EXPECT_LE(de["+error:"].size(), 7u);
    EXPECT_LE(de["+ok:"].size(), 7u);
    for (const char* key : {"d00", "d01", "d02", "d03"}) EXPECT_LE(de[key].size(), 15u) << key;
    // The pause wipes 23 characters of its prompt.
    EXPECT_LE(de["e00"].size(), 23u);
    // Leading blanks of an entry are part of its text, as in the English file.
    for (const auto& [key, text] : en) {
        size_t enBlanks = text.find_first_not_of(' '), deBlanks = de[key].find_first_not_of(' ');
        if (!text.empty() && !de[key].empty()) {
            EXPECT_EQ(enBlanks, deBlanks) << key;
        }
    }
    // Code page 437, not UTF-8: an umlaut is one byte.
    EXPECT_NE(german.find("Ung\x81ltiges"), std::string::npos);
    EXPECT_EQ(german.find('\xC3'), std::string::npos) << "UTF-8 in a code page 437 file";
}


class German : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program(readSource("msg/TRAX_DE.MSG").c_str()); }
    static void TearDownTestSuite() { delete program; }

    e2e::Result trax(std::vector<std::string> args, const std::string& input = "",
                     const std::string& locale = "C")
    {
        Invocation how;
        how.args = std::move(args);
        how.env["TRAX_DRIVES"] = "C=" + c.path();
        how.env["LC_ALL"] = locale;
        how.cwd = c.path();
        how.input = input;
        return e2e::run(*program, how);
    }

    static Program* program;
    TempDir c;
};

Program* German::program;

TEST_F(German, ListFile_LongFormShowsDayMonthYear)
{
    c.file("BRIEF.TXT", "1234");
    setDay(c.path() + "/BRIEF.TXT", 1993, 12, 24);
    e2e::Result r = trax({"C:\\*.TXT", "/l"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(lines(r.out).find("       4    24.12.93   C:\\BRIEF.TXT"), std::string::npos) << r.out;
    EXPECT_NE(lines(r.out).find("\n1 Dateien 4 Bytes\n"), std::string::npos) << r.out;
}

TEST_F(German, MatchFiles_DateFilterTakesTheGermanDate)
{
    c.file("ALT.TXT", "a");
    c.file("NEU.TXT", "n");
    setDay(c.path() + "/ALT.TXT", 2001, 3, 5);
    e2e::Result r = trax({"C:\\*.TXT", "/t:05.03.101"});
    EXPECT_EQ(lines(r.out), "C:\\ALT.TXT\n\n1 Dateien 1 Bytes\n");
}

const std::string DELETE_ALL_QUESTION =
    "ALLE Dateien l\x94schen in C:\\ und die geleerten Verzeichnisse entfernen? (Ja/Nein)\a";

TEST_F(German, DeleteAll_GoesOnWithJaAndWritesTheBatchFile)
{
    c.file("ALT.TXT", "a");
    e2e::Result r = trax({"C:\\*.*", "/f:X.BAT", "/c:del!"}, "ja\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines(r.out).rfind(DELETE_ALL_QUESTION, 0), 0u) << r.out;
    EXPECT_NE(c.read("X.BAT").find("del C:\\ALT.TXT\r\n"), std::string::npos) << c.read("X.BAT");
    EXPECT_TRUE(c.has("ALT.TXT")) << "a batch-file run deletes nothing";
    EXPECT_NE(c.read("TRAX.LOG").find("\r\nBefehlszeile: \\*.* /f:X.BAT /c:del! \r\n"),
              std::string::npos)
        << c.read("TRAX.LOG");
}

TEST_F(German, DeleteAll_EndsWithNeinAndWritesNothing)
{
    c.file("ALT.TXT", "a");
    e2e::Result r = trax({"C:\\*.*", "/f:X.BAT", "/c:del!"}, "nein\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.out), DELETE_ALL_QUESTION);
    EXPECT_FALSE(c.has("X.BAT"));
    EXPECT_FALSE(c.has("TRAX.LOG"));
    EXPECT_TRUE(c.has("ALT.TXT"));
}

TEST_F(German, ConsolePrint_UmlautIsUtf8OnAUtf8ConsoleAndItsByteOtherwise)
{
    e2e::Result utf8 = trax({"C:\\*.*", "/x"}, "q", "C.UTF-8");
    EXPECT_EQ(utf8.code, 1);
    EXPECT_EQ(utf8.out.rfind("Ung\xC3\xBCltiges Argument (Pos.2: /x)\n\a", 0), 0u) << utf8.out;
    EXPECT_NE(utf8.out.find("Weiter? (H f\xC3\xBCr Hilfe)"), std::string::npos) << utf8.out;

    e2e::Result plain = trax({"C:\\*.*", "/x"}, "q", "C");
    EXPECT_EQ(plain.code, 1);
    EXPECT_EQ(plain.out.rfind("Ung\x81ltiges Argument (Pos.2: /x)\n\a", 0), 0u) << plain.out;
}

TEST_F(German, ShowHelp_PausesAfter22LinesWithTheGermanPrompt)
{
    e2e::Result r = trax({}, "q");
    EXPECT_EQ(r.code, 1);
    std::vector<std::string> shown = fileLines(r.out);
    ASSERT_GE(shown.size(), 24u) << r.out;
    EXPECT_EQ(shown[0], "Keine Pfadangabe angegeben.");
    EXPECT_EQ(shown[1], "\aTRAX Laufwerk:\\Pfad\\Muster [Schalter]");
    // Line 22 of the help is the last before the pause.
    EXPECT_EQ(shown[22].rfind("/k:TEXT", 0), 0u) << shown[22];
    EXPECT_EQ(shown[23].rfind("Weiter? (H f\x81r Hilfe)", 0), 0u) << shown[23];
}

}  // namespace
