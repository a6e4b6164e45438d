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

/* File sizes are shown whole and unsigned: 8 is the least width.  The
** line is "%8llu    %8s   %s%s%s%-12s\n" (long) or "%s%s%s%s\n", put
** together field by field. */
static void writeLine(TextStream* s, const char* separator)
{
    const FileRecord* f = &fileRecord;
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
    putText(&b, curDir, 0);
    putText(&b, separator, 0);
    putText(&b, f->fileName, settings.longList ? -12 : 0);
    putText(&b, "\n", 0);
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
