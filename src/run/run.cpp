/*
** run.cpp - the entry and the phases of a run in their order.
**
**   1. the message file          5. the walk, once or once per list line
**   2. the command line          6. removal of an emptied start directory
**   3. the streams               7. back to the start drive and directory
**   4. the log header            8. abort report, totals, closing, /sys
*/
#include "run/run.h"

#include <cstring>

#include "actions/command.h"
#include "actions/removal.h"
#include "actions/streams.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "run/home.h"
#include "run/settings.h"
#include "run/text.h"
#include "sysreport/report.h"
#include "walk/pathspec.h"
#include "walk/walk.h"

/* A list line is read at most this many characters at a time. */
static const int16_t LIST_LINE_MAX = 126;

void resetRunState()
{
    resetSettings();
    resetCatalog();
    resetPathSpec();
    resetCommandTemplate();
    resetHome();
    resetConsoleState();
    resetWalkState();
    resetExpandedMemory();
}

/* 1 when the walk of the current path spec would run a del command over
** every file: such a walk is asked for first. */
static int16_t deletesEverything()
{
    return (int16_t)(settings.deleteCommand && settings.outputMode == 2 &&
                     strncmp(filePattern, "*.*", 3) == 0);
}

/* One walk per line of the list file.  Each line's walk visits the drives
** the command line selected and the drive the line names itself, never a
** drive that only an earlier line named.  A line that would delete every
** file asks the delete-all question first; no skips it, yes walks it as a
** delete-all, its emptied directories removed as the question says. */
static void walkListFile()
{
    char commandLineMask[DRIVES];
    memcpy(commandLineMask, DriveMask, sizeof commandLineMask);
    char line[LIST_LINE_MAX + 1];
    while (streamReadLine(listIn, line, (int16_t)sizeof line)) {
        if (strlen(line) < 2) {
            continue;
        }
        memcpy(DriveMask, commandLineMask, sizeof DriveMask);
        parsePathSpec(line);
        if (specNamesDevice()) {
            continue;
        }
        int16_t lineDeletesAll = 0;
        if (deletesEverything()) {
            if (!askDeleteAll()) {
                consolePrint("\n");
                if (lastKey == KEY_ESC) {
                    break;
                }
                continue;
            }
            lineDeletesAll = (int16_t)!settings.deleteAll;
        }
        if (settings.fileCommand && settings.outputMode > 0) {
            streamPrint(logFile, "%s\n", line);
        } else {
            consolePrint("%s\\%s\n", startDir, filePattern);
            lineCount++;
        }
        if (lineDeletesAll) {
            settings.deleteAll = 1;
        }
        walkDrives();
        if (lineDeletesAll) {
            removeStartDir();
            settings.deleteAll = 0;
            removePending = 0;
        }
        if (lastKey == KEY_ESC) {
            break;
        }
    }
}

static void reportAbort(int16_t argc, char** argv)
{
    consolePrint("\nSYS0005: %s\n\n\a", eText(4));
    consolePrint("%s ", eText(13));
    for (int16_t i = 1; i < argc; i++) {
        consolePrint("%s ", argv[i]);
    }
    consolePrint("\n%s %s\n", eText(14), homeDir);
}

static void printTotals()
{
    consolePrint("\n%lu %s %llu Bytes\n", (unsigned long)fileCount, eText(11),
                 (unsigned long long)totalBytes);
    if (settings.statusMode && outFile != 0) {
        streamPrint(outFile, "%lu %s %llu Bytes\n\n\n", (unsigned long)fileCount, eText(11),
                    (unsigned long long)totalBytes);
    }
}

int16_t traxHelp(int16_t argc, char** argv)
{
    (void)argc;
    resetRunState();
    buildMessageFileName(argv[0]);
    loadMessages();
    showHelp(0);
}

int16_t traxMain(int16_t argc, char** argv)
{
    resetRunState();
    buildMessageFileName(argv[0]);
    loadMessages();
    parseOptions(argc, argv);
    openStreams();
    writeRunHeader((int16_t)(argc - 1), argv + 1);
    if (settings.sysMode != 2) {
        if (settings.listInput) {
            walkListFile();
        } else if (!specNamesDevice()) {
            walkDrives();
        }
    }
    if (settings.deleteAll) {
        removeStartDir();
    }
    restoreHome();
    int16_t aborted = (int16_t)(lastKey == KEY_ESC);
    if (aborted && !outputLost) {
        reportAbort(argc, argv);
    }
    if (!settings.treeMode && !settings.diskMode && settings.sysMode != 2) {
        printTotals();
    }
    int16_t closed = closeStreams();
    /* Lost output fails the run even where it ended well otherwise: the
    ** last of it may be in the totals just printed. */
    if (outputLost || !consoleWorks(1)) {
        return 255;
    }
    if (aborted) {
        return 5;
    }
    if (settings.sysMode != 0) {
        systemReport();
    }
    if (closed != 0) {
        return 255;
    }
    return runFailed() ? 9 : 0;
}
