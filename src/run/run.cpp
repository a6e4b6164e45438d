/*
** run.cpp - the entry and the phases of a run in their order.
**
**   1. the message file          5. the walk, once or once per list line
**   2. the command line          6. removal of an emptied start directory
**   3. the streams               7. back to the start drive and directory
**   4. the log header            8. abort report, totals, closing, /sys
*/
#include "run/options.h"
#include "run/run.h"

#include <cstring>

#include "actions/command.h"
#include "actions/disk.h"
#include "actions/listing.h"
#include "actions/removal.h"
#include "actions/streams.h"
#include "actions/tree.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "base/home.h"
#include "base/settings.h"
#include "base/text.h"
#include "sysreport/report.h"
#include "walk/pathspec.h"
#include "walk/walk.h"

/* ====================================================== the walk's events */

/* The tree shows each drive's start directory and every directory entered;
** a drive's walk ends with the tree's counts and the disk report. */
static void treeDriveBegun(char drive)
{
    if (settings.treeMode) {
        printTreeStart(drive);
    }
}

static void treeDirEntered(const char* path, int32_t count, int32_t index, int16_t level)
{
    if (settings.treeMode) {
        printTreeLine(path, count, index, level);
    }
}

static void driveReports(char drive)
{
    if (settings.treeMode && !settings.diskMode) {
        printDriveSummary(drive);
    }
    if (settings.driveInfo || settings.diskMode) {
        reportDisk((int16_t)(drive - 'A' + 1));
    }
}

static const WalkEvents RUN_EVENTS = {
    treeDriveBegun, treeDirEntered, removeSubdir, dispatchMatch, reportNotWalked, driveReports,
};

/* ================================================================ the run */

/* The longest list line, without its line end. */
static const int16_t LIST_LINE_MAX = 126;

void resetRunState()
{
    resetSettings();
    resetDeleteAnswers();
    resetCatalog();
    resetPathSpec();
    resetCommandTemplate();
    resetHome();
    resetConsoleState();
    resetWalkState();
    resetMatchState();
    resetTreeMarks();
    resetStreams();
    resetExpandedMemory();
    walkEvents = &RUN_EVENTS;
    /* An early exit closes whatever the run has opened. */
    atErrorExit(closeAllStreams);
}

/* 1 when the walk of the current path spec would run a del command over
** every file: such a walk is asked for first. */
static int16_t deletesEverything()
{
    return (int16_t)(settings.deleteCommand && settings.outputMode == OUTPUT_COMMAND &&
                     matchesEveryFile(pathSpec.filePattern));
}

/* Reads the next list line whole into `line` (LIST_LINE_MAX characters and
** its line end).  Returns 0 at the end of the list, -1 for a line too long
** to take, whose rest is read and dropped: a line is never cut into specs. */
static int16_t readListLine(char* line, int16_t size)
{
    if (!streamReadLine(streams.list, line, size)) {
        return 0;
    }
    size_t n = strlen(line);
    int16_t ended = (int16_t)(n > 0 && line[n - 1] == '\n');
    if (n - (size_t)ended <= (size_t)LIST_LINE_MAX) {
        return 1;
    }
    while (!ended) {
        char rest[LIST_LINE_MAX + 2];
        if (!streamReadLine(streams.list, rest, (int16_t)sizeof rest)) {
            break;
        }
        ended = (int16_t)(lastChar(rest) == '\n');
    }
    return -1;
}

/* A list line that cannot be walked is named by its number and skipped;
** the run goes on and ends as a failed one. */
static void skipListLine(uint32_t number, MessageE why)
{
    consolePrint("%s %lu (%s)\n\a", eText(E_LINE_SKIPPED), (unsigned long)number, eText(why));
    noteRunFailure();
}

/* One walk per line of the list file.  Each line's walk visits the drives
** the command line selected and the drive the line names itself, never a
** drive that only an earlier line named.  A line that would empty the
** whole tree asks its question first; no skips it, yes walks it so, its
** emptied directories removed as the question says. */
static void walkListFile()
{
    char commandLineMask[DRIVES];
    memcpy(commandLineMask, pathSpec.driveMask, sizeof commandLineMask);
    /* One character more than a line may hold tells a line too long. */
    char line[LIST_LINE_MAX + 3];
    uint32_t number = 0;
    for (;;) {
        int16_t got = readListLine(line, (int16_t)sizeof line);
        if (got == 0) {
            break;
        }
        number++;
        if (got < 0) {
            skipListLine(number, E_LINE_TOO_LONG);
            continue;
        }
        if (strlen(line) < 2) {
            continue;
        }
        if (holdsChar(line, (char)0xFF)) {
            skipListLine(number, E_NO_TEXT_BYTE); /* a NUL reads as FFh: never cut there */
            continue;
        }
        memcpy(pathSpec.driveMask, commandLineMask, sizeof pathSpec.driveMask);
        if (!parsePathSpec(line)) {
            skipListLine(number, E_COLON_PLACE);
            continue;
        }
        if (specNamesDevice()) {
            continue;
        }
        int16_t lineDeletesAll = 0;
        if (deletesEverything()) {
            int16_t removesDirs = (int16_t)(settings.deleteAll || removesDirectories(pathSpec.filePattern));
            int16_t yes = rememberedAnswer(removesDirs);
            if (yes < 0) {
                yes = askDeleteAll(removesDirs);
                if (!yes) {
                    consolePrint("\n");
                }
            }
            if (!yes) {
                if (runAborted()) {
                    break;
                }
                continue;
            }
            lineDeletesAll = (int16_t)(!settings.deleteAll && removesDirectories(pathSpec.filePattern));
        }
        if (settings.fileCommand && settings.outputMode != OUTPUT_LISTING) {
            streamPrint(streams.log, "%s\n", line);
        } else {
            consolePrint("%s\\%s\n", pathSpec.startDir, pathSpec.filePattern);
            walk.lineCount++;
        }
        if (lineDeletesAll) {
            walk.removesEmptied = 1;
        }
        walkDrives();
        if (lineDeletesAll) {
            removeStartDir();
            walk.removesEmptied = 0;
            walk.removePending = 0;
        }
        if (runAborted()) {
            break;
        }
    }
}

static void reportAbort(int16_t argc, char** argv)
{
    consolePrint("\nSYS0005: %s\n\n\a", eText(E_RUN_ABORTED));
    consolePrint("%s ", eText(E_COMMAND_LINE));
    for (int16_t i = 1; i < argc; i++) {
        consolePrint("%s ", argv[i]);
    }
    consolePrint("\n%s %s\n", eText(E_DIRECTORY), home.dir);
}

static void printTotals()
{
    consolePrint("\n%lu %s %llu Bytes\n", (unsigned long)walk.fileCount, eText(E_FILES),
                 (unsigned long long)walk.totalBytes);
    if (settings.statusMode && streams.out != 0) {
        streamPrint(streams.out, "%lu %s %llu Bytes\n\n\n", (unsigned long)walk.fileCount, eText(E_FILES),
                    (unsigned long long)walk.totalBytes);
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
    walk.removesEmptied = settings.deleteAll;
    if (settings.sysMode != SYS_ONLY && !consoleState.outputLost) {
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
    int16_t aborted = runAborted();
    if (aborted && !consoleState.outputLost) {
        reportAbort(argc, argv);
    }
    if (!settings.treeMode && !settings.diskMode && settings.sysMode != SYS_ONLY) {
        printTotals();
    }
    int16_t closed = closeStreams();
    /* Lost output fails the run even where it ended well otherwise: the
    ** last of it may be in the totals just printed. */
    if (consoleState.outputLost || !consoleWorks(1)) {
        return 255;
    }
    if (aborted) {
        return 5;
    }
    if (settings.sysMode != SYS_NONE) {
        systemReport();
    }
    if (closed != 0) {
        return 255;
    }
    return runFailed() ? 9 : 0;
}
