/*
** walk.cpp - the depth-first walk of every selected drive.
**
** No recursion: a stack of WalkFrame, one per level, and the current
** directory changed down and up the tree.  One table of subdirectory names
** serves every level; it is read again at every step of the walk.
**
** Sections: drive loop, one drive's tree, reading subdirectories.
*/
#include "walk/walk.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/match.h"
#include "walk/pathspec.h"

const WalkEvents* walkEvents;
WalkFrame walkStack[WALK_LEVELS];
int16_t depth;
char SubdirTable[SUBDIR_SLOTS][NAME_SIZE];
int32_t subdirBase;
char curDir[DOS_PATH_SIZE];
int16_t removePending;
int16_t startWalked;
int16_t readSubdirsError;

uint32_t fileCount;
uint64_t totalBytes;
int16_t lineCount;
uint32_t treeFiles;
uint32_t dirFiles;
uint64_t dirBytes;

/* The spinner turns on the console line after each step of the walk, only
** where a person watches: into a file or a pipe it would be noise. */
static const char* const spinnerChars[4] = {"/", "\xC4", "\\", "|"};
static int16_t spinnerIndex;
static int16_t frameStands; /* 1 while a frame was drawn and not yet wiped */

static void drawSpinner(char drive)
{
    if (consoleIsTerminal()) {
        consolePrint("%c:[%s]\r", drive, spinnerChars[spinnerIndex]);
        spinnerIndex = (int16_t)((spinnerIndex + 1) & 3);
        frameStands = 1;
    }
}

void wipeSpinner()
{
    if (frameStands) {
        consolePrint("      \r");
        frameStands = 0;
    }
}

int16_t takeSpinnerFrame()
{
    int16_t stood = frameStands;
    frameStands = 0;
    return stood;
}

void resetWalkState()
{
    memset(walkStack, 0, sizeof walkStack);
    depth = 0;
    subdirBase = 0;
    curDir[0] = 0;
    removePending = 0;
    startWalked = 0;
    readSubdirsError = 0;
    spinnerIndex = 0;
    frameStands = 0;
    fileCount = 0;
    totalBytes = 0;
    lineCount = 0;
    treeFiles = 0;
    dirFiles = 0;
    dirBytes = 0;
}

/* ============================================================ drive loop */

/* A or B: by the equipment word's count of diskette drives. */
static int16_t enterDisketteDrive(int16_t index)
{
    int16_t drives = (int16_t)((equipmentList() >> 6) & 3);
    if (drives == 1) {
        if (settings.driveInfo || (settings.diskMode && !settings.treeMode)) {
            consolePrint("\n");
        }
        consolePrint("%s %c: %s", eText(E_SEARCH_DRIVE), 'A' + index, eText(E_YES_NO));
        return (int16_t)(askYesNo() && setDrive((int16_t)(index + 1)) == 0);
    }
    if (drives == 0 && index == 0) {
        return (int16_t)(setDrive(1) == 0);
    }
    return 0;
}

static int16_t enterDrive(int16_t index)
{
    if (DriveMask[index] != '1') {
        return 0;
    }
    if (index >= 2) {
        return (int16_t)(setDrive((int16_t)(index + 1)) == 0);
    }
    return enterDisketteDrive(index);
}

static void walkTree(char drive);

void walkDrives()
{
    /* A run aborted before the walk (q at a question) walks nothing. */
    for (int16_t i = settings.firstDrive; i < DRIVES && !runAborted(); i++) {
        memset(walkStack, 0, sizeof walkStack);
        depth = 0;
        char drive = (char)('A' + i);
        if (!enterDrive(i)) {
            continue;
        }
        int16_t missing = (int16_t)(enterStartDir(i) != 0);
        startWalked = (int16_t)(!missing && !settings.diskMode);
        if (missing && !settings.diskMode) {
            char holders[DOS_PATH_SIZE];
            if (nameHolders(startDir, holders, (int16_t)sizeof holders)) {
                consolePrint("%s (%c:%s: %s)\n\a", mText(M_NAME_CLAIMED_TWICE), drive, startDir, holders);
            } else {
                consolePrint("%s (%c:%s)\n\a", mText(M_START_DIR_NOT_FOUND), drive, startDir);
            }
        }
        if (!missing && !settings.diskMode) {
            walkTree(drive);
        }
        if (runAborted()) {
            break;
        }
        walkEvents->driveEnded(drive);
    }
    wipeSpinner();
}

/* ===================================================== one drive's tree */

/* The subdirectory just left in a deleteAll walk is the first name of the
** table.  A subdirectory that stays (its removal failed) is passed over:
** the walk moves beyond it instead of entering it again. */
static void removeLeftSubdir(WalkFrame* frame)
{
    if (walkEvents->dirLeft(SubdirTable[0]) == 0) {
        frame->nextSubdir--;
        frame->subdirCount--;
    }
    removePending = 0;
}

/* Enters entry n of the subdirectories.  One that cannot be entered is
** passed over and never taken for entered; one that has vanished since the
** reading is simply gone from the next reading, so the position stays. */
static void goDown(WalkFrame* frame, int32_t n, int32_t count)
{
    char name[NAME_SIZE];
    copyText(name, SubdirTable[n - subdirBase], (int16_t)sizeof name);
    int16_t error = changeDir(name);
    if (error != 0) {
        if (error == 4 || error == 8 || exists(name) == 0) {
            char path[DOS_PATH_SIZE];
            joinPath(path, (int16_t)sizeof path, curDir, name);
            walkEvents->notWalked(path, error);
            frame->nextSubdir++;
        }
        return;
    }
    depth++;
    currentDir(curDir);
    /* The tree's /l counts the files of each directory as it is entered. */
    if (settings.treeMode && settings.longList) {
        matchFiles(filePattern);
    }
    walkEvents->dirEntered(curDir, count, n, depth);
    walkStack[depth].nextSubdir = 0;
    walkStack[depth].filesDone = 0;
}

static void walkStep(char drive)
{
    WalkFrame* frame = &walkStack[depth];
    int32_t n = frame->nextSubdir;
    int16_t removing = (int16_t)(settings.deleteAll && removePending);
    subdirBase = removing && n > 0 ? n - 1 : n;
    frame->subdirCount = readSubdirs("*.*");
    int32_t count = frame->subdirCount;
    if (removing) {
        removeLeftSubdir(frame);
    }
    if (!frame->filesDone) {
        frame->filesDone = 1;
        if (readSubdirsError != 0) {
            walkEvents->notWalked(curDir, readSubdirsError); /* its files cannot be searched either */
        } else if (!settings.treeMode) {
            matchFiles(filePattern);
        }
    }
    if ((settings.maxDepth != -1 && depth == settings.maxDepth) || depth == WALK_LEVELS - 1) {
        frame->subdirCount = frame->nextSubdir;
    }
    if (frame->subdirCount > frame->nextSubdir) {
        goDown(frame, n, count);
    } else if (depth > 0) {
        goUp();
    }
    drawSpinner(drive);
    pollKey();
}

static void walkTree(char drive)
{
    currentDir(curDir);
    walkEvents->driveBegun(drive);
    /* A deleteAll walk goes on while a removal is pending; a subdirectory
    ** whose removal failed counts as done, so the walk always ends. */
    do {
        walkStep(drive);
    } while ((walkStack[0].nextSubdir != walkStack[0].subdirCount ||
              (settings.deleteAll && removePending)) &&
             !runAborted());
}

int16_t goUp()
{
    int16_t result = changeDir("..");
    currentDir(curDir);
    if (settings.deleteAll) {
        removePending = 1;
    }
    depth--;
    walkStack[depth].nextSubdir++;
    return result;
}

/* ================================================ reading subdirectories */

int32_t readSubdirs(const char* pattern)
{
    memset(SubdirTable, 0, SUBDIR_STEP_NAMES * sizeof SubdirTable[0]);
    /* A step uses the name at subdirBase and the one after it (the
    ** subdirectory just left, then the next): only those are read. */
    int32_t count = findSubdirs(pattern, subdirBase, SubdirTable, SUBDIR_STEP_NAMES, 0);
    readSubdirsError = (int16_t)(count >= 0 ? 0 : count == -1 ? 3 : -count);
    for (int16_t i = 0; i < SUBDIR_STEP_NAMES && SubdirTable[i][0] != 0; i++) {
        upperText(SubdirTable[i]);
    }
    return count < 0 ? 0 : count;
}
