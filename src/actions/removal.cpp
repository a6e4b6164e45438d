/*
** removal.cpp - removing the directories a deleteAll run has emptied.
**
** Each removal is shown on the console and logged with its outcome; only
** the log tells success from failure.
*/
#include "actions/removal.h"

#include "actions/streams.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "base/home.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/walk.h"

/* A directory the DOS rules keep (gone: path not found; not empty: access
** denied; the current directory) is logged as not removed; any other error
** of a removal (an I/O error, a read-only file system) is a failure of the
** run. */
static void noteRemovalFailure(int16_t error)
{
    if (error != 0 && error != DOS_PATH_NOT_FOUND && error != DOS_ACCESS_DENIED && error != DOS_CURRENT_DIRECTORY) {
        noteRunFailure();
    }
}

static void logRemoval(const char* path, int16_t removed)
{
    if (streams.log != 0) {
        streamPrint(streams.log, "remove %s  [%s]\n", path,
                    removed ? catalog.okWord : catalog.errorWord);
    }
}

int16_t removeSubdir(const char* name)
{
    /* A run that writes its commands into a batch file changes nothing
    ** itself, not even an empty directory: the directory stays, and the
    ** walk goes past it. */
    if (settings.outputMode == OUTPUT_BATCH) {
        return 1;
    }
    char path[DOS_PATH_SIZE];
    joinPath(path, (int16_t)sizeof path, walk.curDir, name);
    int16_t result = removeDir(path);
    noteRemovalFailure(result);
    consolePrint("remove %s\n", path);
    logRemoval(path, (int16_t)(result == 0));
    return result;
}

/* A drive root has no parent and is never removed.  After an abort the walk
** ends wherever it was, so the directory it stands in is not the start
** directory: nothing is removed then.  Nor when the last drive's start
** directory was not there to walk: no directory of that walk is known. */
void removeStartDir()
{
    if (runAborted() || !walk.startWalked || settings.outputMode == OUTPUT_BATCH) {
        return;
    }
    int16_t removed = 0;
    int16_t isRoot = (int16_t)(lastChar(walk.curDir) == '\\');
    if (!isRoot && changeDir("..") == 0) {
        int16_t result = removeDir(walk.curDir);
        noteRemovalFailure(result);
        removed = (int16_t)(result == 0);
        consolePrint("remove %s\n", walk.curDir);
    }
    logRemoval(walk.curDir, removed);
}
