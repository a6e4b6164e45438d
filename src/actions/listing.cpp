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
    char line[DOS_PATH_SIZE + 64];
    if (settings.longList) {
        formatText(line, (int16_t)sizeof line, "%8llu    %8s   %s%s%s%-12s\n",
                   (unsigned long long)f->fileSize, f->fileDate, f->attrText, curDir, separator,
                   f->fileName);
    } else {
        formatText(line, (int16_t)sizeof line, "%s%s%s%s\n", f->attrText, curDir, separator,
                   f->fileName);
    }
    writeOut(s, line);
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
