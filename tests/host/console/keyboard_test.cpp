/*
** host_keyboard_test.cpp - keys and line input from redirected standard
** input and from a terminal (a pseudo-terminal stands in for it).
*/
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "messages/input.h"
#include "platform/host/console/cp437.h"
#include "platform/host/console/keyboard.h"
#include "platform/platform.h"

using hosttest::FedInput;

namespace {

// Asking for more keys than a redirected input holds is fine, since its end gives blanks. On a
// terminal the count must match what was typed, or the last read waits.
std::vector<int> keysOf(int count)
{
    std::vector<int> keys;
    for (int i = 0; i < count; i++) {
        keys.push_back(readKey());
    }
    return keys;
}

// The buffer starts with "junk" so that a failed read which leaves it alone is told apart from one
// that empties it. The size may be at most 32, the real length of the buffer.
std::string wordOf(int16_t size = 32)
{
    char buf[32];
    strcpy(buf, "junk");
    if (!readWord(buf, size)) {
        return buf[0] == 0 ? "<end>" : "<end, buffer not emptied>";
    }
    return buf;
}

/* ---------------------------------------------------------- redirected input */

TEST(RedirectedKeys, ReadKey_GivesOneKeyPerByteAndEnterForLineEnds)
{
    struct Case {
        std::string input;
        std::vector<int> keys;
    };
    // The closing 32 in each row is the blank given at the end of input. A CR directly before an
    // LF makes one Enter with it, so "\r\r\n" gives two Enters, not three. Escape sequences stay
    // separate bytes here, unlike on a terminal.
    const std::vector<Case> cases = {
        {"\n", {13, 32}},
        {"\r\n", {13, 32}},
        {"\r\r\n", {13, 13, 32}},
        {"\n\n", {13, 13, 32}},
        {"a\nb", {'a', 13, 'b', 32}},
        {"q\r\nx", {'q', 13, 'x', 32}},
        {"\x1b[A", {27, '[', 'A', 32}},
        {"\x81", {0x81, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        FedInput in(c.input);
        EXPECT_EQ(keysOf(static_cast<int>(c.keys.size())), c.keys);
    }
}

TEST(RedirectedKeys, EndOfInput_GivesBlankKeysNoWordAndNoKeyPressed)
{
    FedInput in("");
    // Repeated rounds show that the end is lasting and that no kind of read disturbs the answer of
    // the others.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(keyPressed(), 0);
        EXPECT_EQ(readKey(), ' ');
        EXPECT_EQ(wordOf(), "<end>");
    }
}

TEST(RedirectedKeys, NullDeviceAndClosedInput_EndAtOnce)
{
    int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    // Duplicating and then closing yields a descriptor number that is no longer open, so reading
    // from it fails instead of reporting an end. Both must look the same to the caller.
    int closed = dup(null);
    close(closed);
    for (int fd : {null, closed}) {
        SCOPED_TRACE(fd);
        host::setConsoleInput(fd);
        EXPECT_EQ(keyPressed(), 0);
        EXPECT_EQ(readKey(), ' ');
        EXPECT_EQ(wordOf(), "<end>");
        EXPECT_EQ(keyPressed(), 0);
    }
    // Standard input is put back before the null device is closed, so the layer does not keep a
    // closed descriptor.
    host::setConsoleInput(0);
    close(null);
}

TEST(RedirectedKeys, KeyPressed_SeesAWaitingByteWithoutTakingIt)
{
    FedInput in("x");
    EXPECT_EQ(keyPressed(), 1);
    EXPECT_EQ(keyPressed(), 1);
    EXPECT_EQ(readKey(), 'x');
    EXPECT_EQ(keyPressed(), 0);
}

TEST(RedirectedKeys, KeyPressed_CountsCrLfAsOneKey)
{
    FedInput in("\r\n");
    EXPECT_EQ(keyPressed(), 1);
    EXPECT_EQ(readKey(), 13);
    EXPECT_EQ(keyPressed(), 0) << "the LF was part of that Enter";
}

TEST(RedirectedKeys, KeyPressed_DoesNotWaitForAPipeThatStaysOpen)
{
    // With the writing end still open, an empty pipe has no end of input, and a plain read would
    // block. The look for a key has to answer without one.
    FedInput in("", true);
    EXPECT_EQ(keyPressed(), 0);
    EXPECT_EQ(keyPressed(), 0);
}

TEST(RedirectedKeys, KeyAndWordReads_FlushTheConsoleFirst)
{
    hosttest::CaughtOutput out;
    host::setConsoleEncoding(host::ENCODING_RAW);
    FedInput in("k word\n");
    // The prompt has no line end and nothing flushes it here, so it can only have come out through
    // the key read that follows. The word read is tested likewise with the second prompt.
    consolePrint("Go on? ");
    EXPECT_EQ(readKey(), 'k');
    EXPECT_EQ(out.written(), "Go on? ");
    consolePrint("Sure? ");
    EXPECT_EQ(wordOf(), "word");
    EXPECT_EQ(out.written(), "Sure? ");
}

/* ---------------------------------------------------------- readWord */

TEST(ReadWord, SkipsWhiteSpaceReadsToTheNextAndLeavesTheRest)
{
    struct Case {
        std::string input;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"yes\n", {"yes", "<end>"}},
        {"  yes no\n", {"yes", "no", "<end>"}},
        {"\t\r\n \r\nabc", {"abc", "<end>"}},
        {"y\r\nn\r\n", {"y", "n", "<end>"}},
        {"", {"<end>"}},
        {" \n\t ", {"<end>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        FedInput in(c.input);
        for (const std::string& w : c.words) {
            EXPECT_EQ(wordOf(), w);
        }
    }
}

TEST(ReadWord, LongWord_IsCutToTheBufferAndWhollyTaken)
{
    // Size 3 holds two characters and the terminator. The cut-off "cdef" must be dropped, or it
    // would be taken as the answer to the next question.
    FedInput in("abcdef next\n");
    EXPECT_EQ(wordOf(3), "ab");
    EXPECT_EQ(wordOf(), "next");
}

TEST(ReadWord, LineEndOfTheAnswer_IsNotSeenByTheNextKeyRead)
{
    struct Case {
        std::string input;
        int key;
    };
    // After a word, blanks and one line end are dropped, but nothing beyond them. So "y\n\n" still
    // gives an Enter for the second line end, and in "y   \r\n x" the blank that starts the next
    // line is kept as a key.
    const std::vector<Case> cases = {
        {"y\nx", 'x'},
        {"y\r\nx", 'x'},
        {"y   \r\n x", ' '},
        {"y x\n", 'x'},
        {"y\n\n", 13},
        {"y\n", 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.input));
        FedInput in(c.input);
        EXPECT_EQ(wordOf(), "y");
        EXPECT_EQ(readKey(), c.key);
    }
}

TEST(ReadWord, RestAfterAKeyRead_IsTheNextWord)
{
    // Key and word reads draw on the same input, so the word begins right behind the key taken:
    // "b", not "ab".
    FedInput in("ab cd\n");
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(wordOf(), "b");
    EXPECT_EQ(wordOf(), "cd");
}

TEST(ConsoleStream, Con_ReadsLinesOfStandardInput)
{
    FedInput in("one\r\ntwo\nthree");
    TextStream* con = streamOpen("CON:", "rt");
    ASSERT_NE(con, nullptr);
    char line[16];
    std::vector<std::string> lines;
    while (streamReadLine(con, line, sizeof line)) {
        lines.push_back(line);
    }
    // Lines keep their line end, with CR LF reduced to "\n"; the last one has none and is still
    // returned.
    EXPECT_EQ(lines, (std::vector<std::string>{"one\n", "two\n", "three"}));
    EXPECT_EQ(streamClose(con), 0);
}

/* ---------------------------------------------------------- terminal input */

/* A pseudo-terminal whose slave side is the layer's standard input. */
class Terminal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
        // process.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) {
            GTEST_SKIP() << "no pseudo-terminals here";
        }
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        struct termios mode;
        ASSERT_EQ(tcgetattr(slave, &mode), 0);
        // Sets a known starting mode, because later tests compare these flags after a read. ICRNL
        // makes a typed CR arrive as a line feed.
        mode.c_lflag |= ICANON | ECHO | ISIG;
        mode.c_iflag |= ICRNL;
        ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
        host::setConsoleInput(slave);
        host::setConsoleEncoding(host::ENCODING_RAW);
    }
    // Also runs when SetUp skipped or failed, hence the checks for descriptors that were never
    // opened. The layer is pointed back at standard input before the slave closes.
    void TearDown() override
    {
        host::setConsoleInput(0);
        host::setConsoleEncoding(host::ENCODING_FROM_LOCALE);
        if (slave >= 0) {
            close(slave);
        }
        if (master >= 0) {
            close(master);
        }
    }
    // Bytes written to the master side arrive at the slave as if typed there.
    void type(const std::string& bytes)
    {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The mode belongs to the terminal, not to a descriptor or process, so this also shows what a
    // child process has set.
    tcflag_t localModes()
    {
        struct termios mode;
        EXPECT_EQ(tcgetattr(slave, &mode), 0);
        return mode.c_lflag;
    }
    int master = -1;
    int slave = -1;
};

TEST_F(Terminal, ReadKey_TurnsEscapeSequencesIntoScanCodes)
{
    struct Case {
        const char* sequence;
        int scan;
    };
    // Different terminals send different sequences for one key: "\x1b[H", "\x1bOH" and "\x1b[1~"
    // all give 71. A modifier is ignored, so "\x1b[1;5A" is the plain 72.
    const std::vector<Case> cases = {
        {"\x1b[A", 72},  {"\x1b[B", 80},   {"\x1b[D", 75},   {"\x1b[C", 77},   {"\x1bOA", 72},
        {"\x1b[5~", 73}, {"\x1b[6~", 81},  {"\x1b[H", 71},   {"\x1b[F", 79},   {"\x1bOH", 71},
        {"\x1b[1~", 71}, {"\x1b[4~", 79},  {"\x1b[2~", 82},  {"\x1b[3~", 83},  {"\x1bOP", 59},
        {"\x1bOS", 62},  {"\x1b[[A", 59},  {"\x1b[[E", 63},  {"\x1b[15~", 63}, {"\x1b[17~", 64},
        {"\x1b[21~", 68}, {"\x1b[1;5A", 72}, {"\x1b[11~", 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.sequence)));
        type(c.sequence);
        // An extended key takes two reads, first 0 and then its scan code.
        EXPECT_EQ(readKey(), 0);
        EXPECT_EQ(keyPressed(), 1) << "the scan code waits";
        EXPECT_EQ(readKey(), c.scan);
    }
}

TEST_F(Terminal, ReadKey_GivesPlainKeysEnterAndALoneEscape)
{
    /* Typed ahead, the keys meet the line editing of the terminal's normal
    ** mode; without an erase character there DEL stays a key. */
    struct termios mode;
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    mode.c_cc[VERASE] = _POSIX_VDISABLE;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &mode), 0);
    type("x\r\n\x7f");
    // CR and LF are two Enters here, whereas redirected input joins them into one. DEL comes out
    // as 8, the backspace key.
    EXPECT_EQ(keysOf(4), (std::vector<int>{'x', 13, 13, 8}));
    // Nothing is typed behind the Escape until it has been read, so the reader must settle for a
    // plain 27 instead of waiting for a sequence.
    type("\x1b");
    EXPECT_EQ(readKey(), 27);
    type("\x1b[99~z"); /* a sequence for no DOS key is passed over */
    EXPECT_EQ(readKey(), 'z');
}

TEST_F(Terminal, ReadKey_PutsTheTerminalModeBackAfterwards)
{
    type("k");
    EXPECT_EQ(readKey(), 'k');
    EXPECT_EQ(localModes() & (ICANON | ECHO | ISIG), tcflag_t(ICANON | ECHO | ISIG));
}

TEST_F(Terminal, KeyPressed_SeesAKeyBeforeItsLineIsEnded)
{
    EXPECT_EQ(keyPressed(), 0);
    type("a");
    /* The terminal hands typed bytes on a moment later. */
    bool seen = false;
    // Tries for about two seconds, 2000 rounds of a millisecond, before the missing key counts as
    // a failure.
    for (int i = 0; i < 2000 && !seen; i++) {
        seen = keyPressed() == 1;
        if (!seen) {
            usleep(1000);
        }
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(localModes() & ICANON, tcflag_t(ICANON)) << "only raw while looking";
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(keyPressed(), 0);
}

TEST_F(Terminal, ReadWord_ReadsALineAndKeepsItsRestForTheNextQuestion)
{
    type("yes no\n");
    EXPECT_EQ(wordOf(), "yes");
    // Nothing is typed in between, so "no" has to come from the line already read.
    EXPECT_EQ(wordOf(), "no");
    type("\x04"); /* Ctrl-D: an empty line input */
    // On a terminal the end is not lasting: the read gives no word once, and the next line is read
    // as usual.
    EXPECT_EQ(wordOf(), "<end>");
    type("again\n");
    EXPECT_EQ(wordOf(), "again") << "the terminal goes on after Ctrl-D";
}

TEST_F(Terminal, Utf8Terminal_GivesCodePage437Keys)
{
    host::setConsoleEncoding(host::ENCODING_UTF8);
    // Two bytes, C3 BC, are typed, but they must come out as one key.
    type("\u00FC");
    EXPECT_EQ(readKey(), 0x81);
    type("gr\u00FC\u00DF\n");
    EXPECT_EQ(wordOf(), "gr\x81\xE1");
}

/* A child waits for a key; the terminal is seen from outside meanwhile. */
TEST_F(Terminal, FatalSignal_PutsTheModeBackBeforeTheProcessDies)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(20); /* never outlive a broken test */
        // Blocks with the terminal raw until the signal comes. Should it return, the exit with 3
        // fails the parent's check for death by signal, and _exit keeps the child from running the
        // rest of the test program.
        readKey();
        _exit(3);
    }
    /* Wait for the child to set the terminal raw. */
    bool raw = false;
    // Waits up to about ten seconds, well within the child's alarm of twenty.
    for (int i = 0; i < 2000 && !raw; i++) {
        raw = (localModes() & ICANON) == 0;
        if (!raw) {
            usleep(5000);
        }
    }
    ASSERT_TRUE(raw);
    EXPECT_EQ(localModes() & (ECHO | ISIG), tcflag_t(ISIG)) << "no echo; Ctrl-C still a signal";
    kill(child, SIGTERM);
    int status = 0;
    // Once the child has been collected it can change nothing more, so the mode checked below is
    // the one it left behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Putting the mode back must not swallow the signal: the child still has to die of SIGTERM,
    // not exit normally.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(localModes() & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
}

} // namespace
