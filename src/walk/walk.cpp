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
WalkState walk;

/* The spinner turns on the console line after each step of the walk, only
** where a person watches: into a file or a pipe it would be noise. */
static const char* const spinnerChars[4] = {"/", "\xC4", "\\", "|"};

static void drawSpinner(char drive)
{
    if (consoleIsTerminal()) {
        consolePrint("%c:[%s]\r", drive, spinnerChars[walk.spinnerIndex]);
        walk.spinnerIndex = (int16_t)((walk.spinnerIndex + 1) & 3);
        walk.frameStands = 1;
    }
}

void wipeSpinner()
{
    if (walk.frameStands) {
        consolePrint("      \r");
        walk.frameStands = 0;
    }
}

int16_t takeSpinnerFrame()
{
    int16_t stood = walk.frameStands;
    walk.frameStands = 0;
    return stood;
}

void resetWalkState()
{
    memset(&walk, 0, sizeof walk);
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
    if (pathSpec.driveMask[index] != '1') {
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
        memset(walk.stack, 0, sizeof walk.stack);
        walk.depth = 0;
        char drive = (char)('A' + i);
        if (!enterDrive(i)) {
            continue;
        }
        int16_t missing = (int16_t)(enterStartDir(i) != 0);
        walk.startWalked = (int16_t)(!missing && !settings.diskMode);
        if (missing && !settings.diskMode) {
            char holders[DOS_PATH_SIZE];
            if (nameHolders(pathSpec.startDir, holders, (int16_t)sizeof holders)) {
                consolePrint("%s (%c:%s: %s)\n\a", mText(M_NAME_CLAIMED_TWICE), drive, pathSpec.startDir, holders);
            } else {
                consolePrint("%s (%c:%s)\n\a", mText(M_START_DIR_NOT_FOUND), drive, pathSpec.startDir);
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
    if (walkEvents->dirLeft(walk.subdirs[0]) == 0) {
        frame->nextSubdir--;
        frame->subdirCount--;
    }
    walk.removePending = 0;
}

/* Enters entry n of the subdirectories.  One that cannot be entered is
** passed over and never taken for entered; one that has vanished since the
** reading is simply gone from the next reading, so the position stays. */
static void goDown(WalkFrame* frame, int32_t n, int32_t count)
{
    char name[NAME_SIZE];
    copyText(name, walk.subdirs[n - walk.subdirBase], (int16_t)sizeof name);
    int16_t error = changeDir(name);
    if (error != 0) {
        if (error == DOS_TOO_MANY_FILES || error == DOS_NO_MEMORY || exists(name) == 0) {
            char path[DOS_PATH_SIZE];
            joinPath(path, (int16_t)sizeof path, walk.curDir, name);
            walkEvents->notWalked(path, error);
            frame->nextSubdir++;
        }
        return;
    }
    walk.depth++;
    currentDir(walk.curDir);
    /* The tree's /l counts the files of each directory as it is entered. */
    if (settings.treeMode && settings.longList) {
        matchFiles(pathSpec.filePattern);
    }
    walkEvents->dirEntered(walk.curDir, count, n, walk.depth);
    walk.stack[walk.depth].nextSubdir = 0;
    walk.stack[walk.depth].filesDone = 0;
}

static void walkStep(char drive)
{
    WalkFrame* frame = &walk.stack[walk.depth];
    int32_t n = frame->nextSubdir;
    int16_t removing = (int16_t)(walk.removesEmptied && walk.removePending);
    walk.subdirBase = removing && n > 0 ? n - 1 : n;
    frame->subdirCount = readSubdirs("*.*");
    int32_t count = frame->subdirCount;
    if (removing) {
        removeLeftSubdir(frame);
    }
    if (!frame->filesDone) {
        frame->filesDone = 1;
        if (walk.readSubdirsError != 0) {
            walkEvents->notWalked(walk.curDir, walk.readSubdirsError); /* its files cannot be searched either */
        } else if (!settings.treeMode) {
            matchFiles(pathSpec.filePattern);
        }
    }
    if ((settings.maxDepth != -1 && walk.depth == settings.maxDepth) || walk.depth == WALK_LEVELS - 1) {
        frame->subdirCount = frame->nextSubdir;
    }
    if (frame->subdirCount > frame->nextSubdir) {
        goDown(frame, n, count);
    } else if (walk.depth > 0) {
        goUp();
    }
    drawSpinner(drive);
    pollKey();
}

static void walkTree(char drive)
{
    currentDir(walk.curDir);
    walkEvents->driveBegun(drive);
    /* A deleteAll walk goes on while a removal is pending; a subdirectory
    ** whose removal failed counts as done, so the walk always ends. */
    do {
        walkStep(drive);
    } while ((walk.stack[0].nextSubdir != walk.stack[0].subdirCount ||
              (walk.removesEmptied && walk.removePending)) &&
             !runAborted());
}

int16_t goUp()
{
    int16_t result = changeDir("..");
    currentDir(walk.curDir);
    if (walk.removesEmptied) {
        walk.removePending = 1;
    }
    walk.depth--;
    walk.stack[walk.depth].nextSubdir++;
    return result;
}

/* ================================================ reading subdirectories */

int32_t readSubdirs(const char* pattern)
{
    memset(walk.subdirs, 0, SUBDIR_STEP_NAMES * sizeof walk.subdirs[0]);
    /* A step uses the name at subdirBase and the one after it (the
    ** subdirectory just left, then the next): only those are read. */
    int32_t count = findSubdirs(pattern, walk.subdirBase, walk.subdirs, SUBDIR_STEP_NAMES, 0);
    walk.readSubdirsError = (int16_t)(count >= 0 ? 0 : count == -1 ? DOS_PATH_NOT_FOUND : -count);
    for (int16_t i = 0; i < SUBDIR_STEP_NAMES && walk.subdirs[i][0] != 0; i++) {
        upperText(walk.subdirs[i]);
    }
    return count < 0 ? 0 : count;
}
