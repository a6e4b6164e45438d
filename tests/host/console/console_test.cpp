/*
** host_console_test.cpp - code page 437 on the host's console, and the
** formatting helpers.
*/
#include <iconv.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/console/cp437.h"
#include "platform/platform.h"

namespace {

// Takes the length the converter returns as the only bound on the result, so the buffer needs no
// terminator. Four bytes are room for the longest UTF-8 sequence; 0xC4 fills three of them, E2 94
// 80.
std::string utf8Of(unsigned char c)
{
    char out[4];
    int n = host::cp437ToUtf8(c, out);
    return std::string(out, static_cast<size_t>(n));
}

TEST(Cp437, ToUtf8_GivesTheBoxAndLetterCharacters)
{
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    // The results differ in length: 'A' and the newline stay one byte, 0x80 becomes two and 0xC4
    // three.
    const std::vector<Case> cases = {
        {0x80, "\u00C7"}, {0xC4, "\u2500"}, {0xB0, "\u2591"}, {0xB2, "\u2593"},
        {0x81, "\u00FC"}, {0xE1, "\u00DF"}, {0xDA, "\u250C"}, {0x9E, "\u20A7"},
        {0xFF, "\u00A0"}, {'A', "A"},       {'\n', "\n"},
    };
    for (const Case& c : cases) {
        // The cast makes a failure print the byte's hex number; std::hex has no effect on a
        // character.
        EXPECT_EQ(utf8Of(c.byte), c.utf8) << std::hex << int(c.byte);
    }
}

TEST(Cp437, ToUtf8_AgreesWithTheHostsConverterForEveryHighByte)
{
    iconv_t cd = iconv_open("UTF-8", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "the host has no CP437 converter";
    }
    // The counter is an int because an unsigned char could never pass 0xFF, and the loop would not
    // end.
    for (int b = 0x80; b <= 0xFF; b++) {
        char in[1] = {static_cast<char>(b)};
        char out[8];
        // iconv moves these pointers and lowers both counts, so they are set anew for each byte.
        // What was written is the buffer size less the room left: a three-byte character leaves 5
        // of 8.
        char* ip = in;
        char* op = out;
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &ip, &inLeft, &op, &outLeft), static_cast<size_t>(-1));
        EXPECT_EQ(utf8Of(static_cast<unsigned char>(b)), std::string(out, sizeof out - outLeft))
            << std::hex << b;
    }
    iconv_close(cd);
}

TEST(Cp437, FromUnicode_FindsTheByteOfEveryCharacterAndNoneForOthers)
{
    // The way back can only work for the whole range if no two high bytes share a character.
    for (int b = 0x80; b <= 0xFF; b++) {
        std::string text = utf8Of(static_cast<unsigned char>(b));
        EXPECT_EQ(host::utf8ToCp437(text.c_str()), std::string(1, static_cast<char>(b)));
    }
    struct Case {
        const char* utf8;
        std::string cp437;
    };
    // Literals are split after some hex escapes because a following "e" or "b" is itself a hex
    // digit and would be drawn into the escape. The euro sign's three bytes give a single question
    // mark.
    const std::vector<Case> cases = {
        {"Gr\u00FC\u00DFe", "Gr\x81\xE1" "e"},
        {"\u20AC5", "?5"},             /* no euro sign in code page 437 */
        {"a\xFF" "b", "a?b"},          /* not UTF-8 */
        {"\xC3", "?"},                 /* cut sequence */
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::utf8ToCp437(c.utf8), c.cp437) << c.utf8;
    }
}

TEST(ConsolePrint, Utf8Console_WritesHighBytesAsUtf8AndTheRestUnchanged)
{
    hosttest::CaughtOutput out;
    host::setConsoleEncoding(host::ENCODING_UTF8);
    // High bytes come in by each route: two through %c, one inside the %s argument and one in the
    // format text itself. The control characters around them must pass unchanged.
    consolePrint("%c%c [%s] %d\n\r\a\f\x80", 0xC4, 0xB2, "x\x81", 42);
    EXPECT_EQ(out.text(), "\u2500\u2593 [x\u00FC] 42\n\r\a\f\u00C7");
}

TEST(ConsolePrint, OtherConsole_WritesTheBytesAsTheyAre)
{
    hosttest::CaughtOutput out;
    host::setConsoleEncoding(host::ENCODING_RAW);
    consolePrint("%c%c\n", 0xC4, 0x81);
    EXPECT_EQ(out.text(), "\xC4\x81\n");
}

TEST(ConsolePrint, LongText_IsWrittenWhole)
{
    hosttest::CaughtOutput out;
    host::setConsoleEncoding(host::ENCODING_UTF8);
    // Each copy is 5001 bytes, so 10003 go in with the bar; as each 0xB0 grows to three bytes,
    // 10007 must come out.
    std::string big(5000, 'a');
    big += "\xB0";
    consolePrint("%s|%s", big.c_str(), big.c_str());
    std::string expected = std::string(5000, 'a') + "\u2591";
    EXPECT_EQ(out.text(), expected + "|" + expected);
}

/* Console output into a file, read back: far more than a pipe holds
** unread. */
class FileOutput {
public:
    // The duplicate descriptor keeps the temporary file alive after fclose, which closes only the
    // stream's own one. If no file can be made, fd_ stays -1 and the expectation reports it.
    FileOutput()
    {
        FILE* f = tmpfile();
        fd_ = f != nullptr ? dup(fileno(f)) : -1;
        if (f != nullptr) {
            fclose(f);
        }
        EXPECT_GE(fd_, 0);
        host::setConsoleOutput(fd_);
    }
    // The console goes back to descriptor 1 before fd_ is closed, so it is not left pointing at a
    // closed descriptor. The encoding is reset too, since tests using this class change it.
    ~FileOutput()
    {
        host::setConsoleOutput(1);
        host::setConsoleEncoding(host::ENCODING_FROM_LOCALE);
        close(fd_);
    }
    // A copy would close the same descriptor a second time.
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    // Flushes first, because printed bytes may still be waiting in the console's buffer. pread
    // takes its own offset and leaves the file position alone, so later console output still lands
    // at the end.
    std::string text()
    {
        host::consoleFlush();
        std::string all;
        char buf[65536];
        ssize_t got;
        for (off_t at = 0; (got = pread(fd_, buf, sizeof buf, at)) > 0; at += got) {
            all.append(buf, static_cast<size_t>(got));
        }
        return all;
    }

private:
    int fd_ = -1;
};

/* Text many times the console's buffer, given alone ("%s") or formatted,
** after a few bytes already waiting: every byte arrives once, in order,
** high bytes converted wherever they fall. */
TEST(ConsolePrint, TextLargerThanTheBuffer_ArrivesWholeAndInOrder)
{
    struct Case {
        const char* what;
        bool alone;
        size_t highAt; /* where a 0xB0 is put (npos: nowhere) */
    };
    const std::vector<Case> cases = {
        {"ascii alone", true, std::string::npos},
        {"high byte deep inside, alone", true, 200000},
        {"ascii formatted", false, std::string::npos},
        {"high byte deep inside, formatted", false, 150001},
    };
    for (const Case& c : cases) {
        FileOutput out;
        host::setConsoleEncoding(host::ENCODING_UTF8);
        std::string big;
        // Numbered lines differ from each other, so a lost, repeated or swapped piece shows in the
        // comparison. The text ends up at least 300000 bytes long, which keeps both highAt
        // positions inside it.
        for (size_t i = 0; big.size() < 300000; i++) {
            big += "line " + std::to_string(i) + "\n";
        }
        std::string expected = big;
        if (c.highAt != std::string::npos) {
            // One character is overwritten, not inserted, so the expected text resumes at highAt +
            // 1 and is two bytes longer than what is printed.
            big[c.highAt] = '\xB0';
            expected = big.substr(0, c.highAt) + "\u2591" + big.substr(c.highAt + 1);
        }
        consolePrint("head ");
        if (c.alone) {
            consolePrint("%s", big.c_str());
        } else {
            consolePrint("%s|%d", big.c_str(), 7);
        }
        EXPECT_EQ(out.text(), "head " + expected + (c.alone ? "" : "|7")) << c.what;
    }
}

TEST(ConsoleStream, Con_WritesThroughTheConsoleWithoutCarriageReturns)
{
    hosttest::CaughtOutput out;
    host::setConsoleEncoding(host::ENCODING_UTF8);
    consolePrint("a");
    TextStream* con = streamOpen("con", "wt");
    ASSERT_NE(con, nullptr);
    streamPrint(con, "b\xC4\n");
    // Printed while the stream is still open, so the expected text also shows that stream and
    // console output keep their common order.
    consolePrint("c");
    EXPECT_EQ(streamClose(con), 0);
    EXPECT_EQ(out.text(), "ab\u2500\nc");
}

TEST(FormatText, CutsToSizeMinusOneAndAlwaysTerminates)
{
    struct Case {
        int16_t size;
        const char* text;
        int16_t length;
    };
    // The result is the length stored, not the length the full text would need: "abc42" fits size
    // 6 exactly with its terminator, while size 5 stores and reports 4.
    const std::vector<Case> cases = {
        {16, "abc42", 5},
        {6, "abc42", 5},
        {5, "abc4", 4},
        {2, "a", 1},
        {1, "", 0},
    };
    for (const Case& c : cases) {
        char buf[16];
        memset(buf, 'Z', sizeof buf);
        EXPECT_EQ(formatText(buf, c.size, "%s%d", "abc", 42), c.length) << c.size;
        EXPECT_STREQ(buf, c.text);
    }
    // Size 0 leaves no room even for the terminator, so the byte must stay as it was.
    char untouched = 'Z';
    EXPECT_EQ(formatText(&untouched, 0, "%s", "abc"), 0);
    EXPECT_EQ(untouched, 'Z');
}

} // namespace
