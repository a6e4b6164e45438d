/*
** console.cpp - questions, the pause prompt, the help pager and the key poll.
*/
#include "messages/console.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/input.h"
#include "base/home.h"
#include "base/text.h"

ConsoleState consoleState;

void resetConsoleState()
{
    memset(&consoleState, 0, sizeof consoleState);
}

int16_t runAborted()
{
    return (int16_t)(consoleState.lastKey == KEY_ESC);
}

void abortRun()
{
    consoleState.lastKey = KEY_ESC;
}

/* The pause prompt's line is wiped with this many blanks. */
static const char* const WIPE = "\r                       \r";

/* The help pager pauses once this many lines stand since its last pause. */
static const int16_t HELP_PAGE_LINES = 22;

int16_t askYesNo()
{
    char word[TEXT_WIDTH];
    if (!readWord(word, (int16_t)sizeof word)) {
        return 0;
    }
    int16_t yes = (int16_t)(word[0] != 0 &&
                            lowerChar(word[0]) == lowerChar(catalog.yesWord[0]));
    if (word[0] == 'q' || word[0] == 'Q') {
        abortRun();
    }
    return yes;
}

static void showKeyHelp(int16_t pagerHelp)
{
    consolePrint("\n%s\n", eText(E_PAUSE_KEYS));
    if (pagerHelp) {
        consolePrint("%s\n", eText(E_PAUSE_HELP_LINES));
    }
    consolePrint("%s\n", eText(E_PAUSE_QUIT));
}

int16_t pausePrompt(int16_t exitCode, int16_t pagerHelp)
{
    consolePrint("%s", eText(E_MORE_PROMPT));
    int16_t key;
    for (;;) {
        key = readKey();
        if (key == 'H' || key == 'h') {
            showKeyHelp(pagerHelp);
        } else if (key == ' ' || key == 13 || key == 'P' || key == 'Q' || key == 'q') {
            break;
        }
    }
    consolePrint("%s", WIPE);
    if (key == 'q') {
        consolePrint("\r                       ");
        errorExit(exitCode);
    }
    return (int16_t)(key == 13 || key == 'P');
}

void showHelp(int16_t exitCode)
{
    TextStream* file = streamOpen(home.messageFile, "rt");
    if (file == 0) {
        consolePrint("SYS0011: %s (%s)\n\a", MISSING_MESSAGE_FILE, shownMessageFileName());
        endProcess(11);
    }
    int16_t shown = 0;
    int16_t lineByLine = 0;
    char line[MESSAGE_LINE_MAX + 1];
    while (streamReadLine(file, line, (int16_t)sizeof line)) {
        if (line[0] != 'h' && line[0] != 'H') {
            continue;
        }
        char text[TEXT_WIDTH];
        entryText(line, text, (int16_t)sizeof text);
        consolePrint("%s\n", text);
        shown++;
        if (lineByLine) {
            lineByLine = pausePrompt(exitCode, 1);
        } else if (shown >= HELP_PAGE_LINES) {
            lineByLine = pausePrompt(exitCode, 1);
            shown = 0;
        }
    }
    streamClose(file);
    endProcess(exitCode);
}

void abortForLostOutput()
{
    consoleState.outputLost = 1;
    abortRun();
}

int16_t consoleWorks(int16_t flush)
{
    if (consoleLost(flush)) {
        abortForLostOutput();
        return 0;
    }
    return 1;
}

/* An abort stays an abort: a key typed after Esc, or left over from the
** line that answered q, must not take it back. */
void pollKey()
{
    if (!consoleWorks(0)) {
        return;
    }
    if (keyPressed()) {
        int16_t key = readKey();
        if (!runAborted()) {
            consoleState.lastKey = key;
        }
    }
}
