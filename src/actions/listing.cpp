/*
** listing.cpp - the listing line of each matched file, and the dispatch to
** the command and the printer.
*/
#include "actions/listing.h"

#include "actions/command.h"
#include "actions/printer.h"
#include "actions/streams.h"
#include "messages/console.h"
#include "run/settings.h"
#include "run/text.h"
#include "walk/match.h"
#include "walk/walk.h"

/* The listing pauses once this many counted lines stand since the last. */
static const int16_t PAGE_LINES = 23;

void dispatchMatch()
{
    if (settings.outputMode != 2) {
        if (settings.statusMode) {
            lineCount = 0;
        } else {
            listFile();
        }
    }
    if ((settings.outputMode == 2 || settings.outputMode == 3) && passesFilters()) {
        executeCommand();
    }
    if (settings.pauseMode && lineCount >= PAGE_LINES) {
        pausePrompt(5, 0);
        lineCount = 0;
    }
}

/* File sizes are shown whole and unsigned: 8 is the least width. */
static void writeLine(TextStream* s, const char* separator)
{
    const FileRecord* f = &fileRecord;
    unsigned long long size = f->fileSize;
    if (settings.longList && s != 0) {
        streamPrint(s, separator[0] ? "%8llu    %8s   %s%s\\%-12s\n" : "%8llu    %8s   %s%s%-12s\n",
                    size, f->fileDate, f->attrText, curDir, f->fileName);
    } else if (settings.longList) {
        consolePrint(separator[0] ? "%8llu    %8s   %s%s\\%-12s\n" : "%8llu    %8s   %s%s%-12s\n",
                     size, f->fileDate, f->attrText, curDir, f->fileName);
    } else if (s != 0) {
        streamPrint(s, separator[0] ? "%s%s\\%s\n" : "%s%s%s\n", f->attrText, curDir, f->fileName);
    } else {
        consolePrint(separator[0] ? "%s%s\\%s\n" : "%s%s%s\n", f->attrText, curDir, f->fileName);
    }
}

void listFile()
{
    if (!passesFilters()) {
        return;
    }
    const char* separator = lastChar(curDir) == '\\' ? "" : "\\";
    writeLine(0, separator);
    if (settings.outputMode == 1) {
        writeLine(outFile, separator);
    }
    if (settings.longList && settings.printerWanted && settings.printerReady) {
        printFile(fileRecord.fileName);
    }
}
