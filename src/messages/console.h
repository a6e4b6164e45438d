/*
** console.h - talking with the user: yes/no questions, the pause prompt,
** the paged help text and the key poll of the walk.
*/
#ifndef TRAX_CONSOLE_H
#define TRAX_CONSOLE_H

#include <cstdint>

#include "platform/platform.h"

const int16_t KEY_ESC = 27;

/* What the console knows of the run. */
struct ConsoleState {
    /* The code of the last key the poll read, or KEY_ESC once the run is
    ** aborted (runAborted). */
    int16_t lastKey;
    /* 1 once the run's output was lost: console output that could not be
    ** written, or a log line that did not reach its file.  The run is then
    ** aborted as by Esc and ends with 255. */
    int16_t outputLost;
};

extern ConsoleState consoleState;

/* 1 once the run is aborted: Esc was read, a question was answered with
** q, or output was lost. */
int16_t runAborted();

/* Aborts the run, as Esc does. */
void abortRun();

/* Reads one word; 1 when it begins like the yes word.  q aborts the run. */
int16_t askYesNo();

/* Waits for a key at the pause prompt: 0 to go on by a page, 1 by a line.
** q ends the run with `exitCode`.  `pagerHelp` adds the pager's help line. */
int16_t pausePrompt(int16_t exitCode, int16_t pagerHelp);

/* Pages the help text of the message file and ends the run with `exitCode`. */
TRAX_NORETURN void showHelp(int16_t exitCode);

/* 0 once console output was lost (then also the abort above); with
** `flush` 1 everything printed so far is written out first. */
int16_t consoleWorks(int16_t flush);

/* A screen page: the listing and the tree pause after this many lines. */
const int16_t PAGE_LINES = 23;

/* No key kept and no output lost (for a run in process). */
void resetConsoleState();

/* Aborts the run for output that was lost. */
void abortForLostOutput();

/* Reads a waiting key into consoleState.lastKey; never waits.  Lost console output
** aborts the run. */
void pollKey();

#endif
