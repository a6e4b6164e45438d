/*
** listing.cpp - the listing line of each matched file, the dispatch to the
** command and the printer, and the word on what the walk could not enter.
*/
#include "actions/listing.h"

#include "actions/command.h"
#include "actions/printer.h"
#include "actions/streams.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/match.h"
#include "walk/walk.h"

void dispatchMatch(const FileRecord* file)
{
    if (settings.outputMode != OUTPUT_COMMAND) {
        if (settings.statusMode) {
            walk.lineCount = 0;
        } else {
            listFile(file);
        }
    }
    if ((settings.outputMode == OUTPUT_COMMAND || settings.outputMode == OUTPUT_BATCH) && file->passes) {
        executeCommand(file);
    }
    if (settings.pauseMode && walk.lineCount >= PAGE_LINES) {
        pausePrompt(5, 0);
        walk.lineCount = 0;
    }
}

/* File sizes are shown whole and unsigned: 8 is the least width.  The
** line is "%8llu    %8s   %s%s%s%-12s\n" (long) or "%s%s%s%s\n", put
** together field by field. */
static void writeLine(TextStream* s, const FileRecord* f, const char* separator)
{
    char line[DOS_PATH_SIZE + 64];
    TextBuilder b;
    startText(&b, line, (int16_t)sizeof line);
    if (settings.longList) {
        putNumber(&b, f->fileSize, 8, ' ');
        putText(&b, "    ", 0);
        putText(&b, f->fileDate, 8);
        putText(&b, "   ", 0);
    }
    putText(&b, f->attrText, 0);
    putText(&b, walk.curDir, 0);
    putText(&b, separator, 0);
    putText(&b, f->fileName, settings.longList ? -12 : 0);
    putText(&b, "\n", 0);
    writeOut(s, line);
}

void listFile(const FileRecord* file)
{
    if (!file->passes) {
        return;
    }
    const char* separator = lastChar(walk.curDir) == '\\' ? "" : "\\";
    writeLine(0, file, separator);
    if (settings.outputMode == OUTPUT_FILE) {
        writeLine(streams.out, file, separator);
    }
    if (settings.longList && settings.printerWanted && settings.printerReady) {
        printFile(file->fileName);
    }
}

void reportNotWalked(const char* path, int16_t error)
{
    if (error == DOS_TOO_MANY_FILES || error == DOS_NO_MEMORY) {
        consolePrint("%s %s\n\a", mText(error == DOS_TOO_MANY_FILES ? M_TOO_MANY_OPEN_FILES : M_NOT_ENOUGH_MEMORY), path);
        noteRunFailure();
    } else if (commandRun()) {
        consolePrint("skip %s  [%s]\n", path, catalog.errorWord);
    }
    if (commandRun() && streams.log != 0) {
        streamPrint(streams.log, "skip %s  [%s]\n", path, catalog.errorWord);
    }
}
