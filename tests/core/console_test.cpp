// Questions, the pause prompt, the help pager and the key poll.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "base/home.h"
#include "testmsg.h"

namespace {

void setUp(const std::string& messages = testmsg::file())
{
    fake::reset();
    testmsg::install(messages);
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    ASSERT_EQ(fake::runCore([] { loadMessages(); }), -1);
}

struct AnswerCase {
    const char* typed;
    int16_t yes;
    int16_t aborts;
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, AskYesNo_ComparesTheFirstCharacterWithTheYesWord)
{
    setUp("+yes:Ja\n");
    fake::setKeys(GetParam().typed);
    static int16_t answer;
    ASSERT_EQ(fake::runCore([] { answer = askYesNo(); }), -1);
    EXPECT_EQ(answer, GetParam().yes) << GetParam().typed;
    EXPECT_EQ(consoleState.lastKey == KEY_ESC, GetParam().aborts != 0) << GetParam().typed;
}

INSTANTIATE_TEST_SUITE_P(
    Console, Answers,
    ::testing::Values(AnswerCase{"ja\n", 1, 0}, AnswerCase{"JAWOHL\n", 1, 0},
                      AnswerCase{"j\n", 1, 0}, AnswerCase{"nein\n", 0, 0},
                      AnswerCase{"yes\n", 0, 0}, AnswerCase{"x\n", 0, 0},
                      AnswerCase{"q\n", 0, 1}, AnswerCase{"Quit\n", 0, 1},
                      AnswerCase{"\n\n  ja\n", 1, 0},  // empty lines do not answer
                      AnswerCase{"", 0, 0}));          // end of input is no

TEST(Console, AskYesNo_RestOfTheLineAnswersTheNextQuestion)
{
    setUp("+yes:Ja\n");
    fake::setKeys("ja nein\nx");
    static int16_t first, second;
    ASSERT_EQ(fake::runCore([] {
                  first = askYesNo();
                  second = askYesNo();
              }),
              -1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(fake::keysLeft(), "x") << "the line end goes with the last answer, the next key stays";
}

struct PauseCase {
    std::string keys;
    int result;          // 0 page, 1 line, or the exit code when it quits
    bool quits;
    int keyHelpShown;
};

class PauseKeys : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseKeys, PausePrompt_KeysGoOnQuitOrShowHelp)
{
    setUp();
    fake::setKeys(GetParam().keys);
    static int16_t result;
    int code = fake::runCore([] { result = pausePrompt(5, 0); });
    if (GetParam().quits) {
        EXPECT_EQ(code, GetParam().result);
    } else {
        EXPECT_EQ(code, -1);
        EXPECT_EQ(result, GetParam().result);
        EXPECT_EQ(fake::keysLeft(), "x") << "one key too many was read";
    }
    EXPECT_EQ(testmsg::count(fake::output(), "E01"), GetParam().keyHelpShown);
    EXPECT_EQ(testmsg::count(fake::output(), "<more>"), 1) << "the prompt shows once";
}

const std::string UP = std::string("\0H", 2);
const std::string DOWN = std::string("\0P", 2);
const std::string PGDN = std::string("\0Q", 2);

INSTANTIATE_TEST_SUITE_P(
    Console, PauseKeys,
    ::testing::Values(PauseCase{" x", 0, false, 0}, PauseCase{"\rx", 1, false, 0},
                      PauseCase{"Px", 1, false, 0}, PauseCase{"Qx", 0, false, 0},
                      PauseCase{DOWN + "x", 1, false, 0}, PauseCase{PGDN + "x", 0, false, 0},
                      PauseCase{"pzp x", 0, false, 0},      // p and others are ignored
                      PauseCase{"H" + UP + "h x", 0, false, 3},
                      PauseCase{"q", 5, true, 0}));

TEST(Console, PausePrompt_WipesItsLineAndQuitEndsTheRun)
{
    setUp();
    fake::setKeys("q");
    EXPECT_EQ(fake::runCore([] { pausePrompt(7, 0); }), 7);
    EXPECT_EQ(fake::output(),
              "<more>\r                       \r\r                       ");
}

TEST(Console, PausePrompt_PagerHelpAddsItsLine)
{
    setUp();
    fake::setKeys("H ");
    ASSERT_EQ(fake::runCore([] { pausePrompt(0, 1); }), -1);
    EXPECT_EQ(fake::output(), "<more>\nE01\nE02\nE03\n\r                       \r");
}

// Help line numbers after which the pager paused.
std::vector<int> pausesOf(const std::string& out)
{
    std::vector<int> pauses;
    int line = 0;
    size_t at = 0;
    while (at < out.size()) {
        if (out.compare(at, 5, "help ") == 0) {
            line = std::atoi(out.c_str() + at + 5);
        } else if (out.compare(at, 6, "<more>") == 0) {
            pauses.push_back(line);
        }
        at++;
    }
    return pauses;
}

TEST(Console, ShowHelp_PausesEvery22LinesAndEndsWithItsCode)
{
    setUp(testmsg::file(50));
    fake::setKeys("     ");
    EXPECT_EQ(fake::runCore([] { showHelp(2); }), 2);
    EXPECT_EQ(pausesOf(fake::output()), (std::vector<int>{22, 44}));
}

TEST(Console, ShowHelp_LineByLineCountsTowardsTheNextPage)
{
    setUp(testmsg::file(50));
    fake::setKeys("\r    ");
    EXPECT_EQ(fake::runCore([] { showHelp(0); }), 0);
    // Enter at the first pause shows line 23 alone; Space there goes back to
    // pages, and the next pause comes 22 lines after the page pause.
    EXPECT_EQ(pausesOf(fake::output()), (std::vector<int>{22, 23, 44}));
}

TEST(Console, ShowHelp_QuitEndsWithTheCodeTheHelpWasShownFor)
{
    setUp(testmsg::file(30));
    fake::setKeys("q");
    EXPECT_EQ(fake::runCore([] { showHelp(3); }), 3);
    EXPECT_EQ(testmsg::count(fake::output(), "help "), 22);
}

TEST(Console, ShowHelp_ShowsOnlyHelpLinesInFileOrder)
{
    setUp("h09 first\nm00 not help\nH01 second\nhx\n");
    EXPECT_EQ(fake::runCore([] { showHelp(1); }), 1);
    EXPECT_EQ(fake::output(), "first\nsecond\n\n");
}

TEST(Console, ShowHelp_MissingFileEndsWith11)
{
    fake::reset();
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    EXPECT_EQ(fake::runCore([] { showHelp(1); }), 11);
    EXPECT_EQ(fake::output(),
              "SYS0011: Error: file does not exist... (C:\\TOOLS\\TRAX.MSG)\n\a");
}

TEST(Console, PollKey_KeepsTheLastKeyAndNeverWaits)
{
    setUp();
    ASSERT_EQ(fake::runCore([] { pollKey(); }), -1);
    EXPECT_EQ(consoleState.lastKey, 0);
    fake::setKeys("a\x1b");
    ASSERT_EQ(fake::runCore([] { pollKey(); }), -1);
    EXPECT_EQ(consoleState.lastKey, 'a');
    ASSERT_EQ(fake::runCore([] { pollKey(); pollKey(); }), -1);
    EXPECT_EQ(consoleState.lastKey, KEY_ESC);
    ASSERT_EQ(fake::runCore([] { pollKey(); }), -1);
    EXPECT_EQ(consoleState.lastKey, KEY_ESC) << "no key waiting leaves lastKey alone";
    fake::setKeys("x");
    ASSERT_EQ(fake::runCore([] { pollKey(); }), -1);
    EXPECT_EQ(consoleState.lastKey, KEY_ESC) << "a key after Esc does not take the abort back";
    EXPECT_EQ(fake::keysLeft(), "") << "but it is swallowed";
}

}  // namespace
