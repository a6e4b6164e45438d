/*
** streams.cpp - the output file, the log file and the list file of a run.
**
** The three streams are opened once before the walk and closed once after
** it.  A file about to be replaced is first moved to its .bak name, so one
** generation of the previous run's output survives.
*/
#include "actions/streams.h"

#include <cstring>

#include "messages/catalog.h"
#include "run/home.h"
#include "run/settings.h"
#include "run/text.h"
#include "walk/walk.h"

TextStream* outFile;
TextStream* logFile;
TextStream* listIn;
TextStream* printOut;

const char* const LOG_FILE_NAME = "\\TRAX.LOG";

/* The log stream that openStreams opened, whatever logFile points at later. */
static TextStream* logOpened;

/* The full paths of the files the run holds open: output, log, list.
** Taken when they are opened; full paths do not move during the run. */
enum { RUN_OUTPUT, RUN_LOG, RUN_LIST, RUN_FILES };
static char runFiles[RUN_FILES][DOS_PATH_SIZE];

/* Appends the components of a backslash path to the full path in `out`:
** "." stays, ".." goes back one component, never past the root. */
static void appendComponents(char* out, int16_t size, const char* text)
{
    while (*text != 0) {
        while (*text == '\\') {
            text++;
        }
        const char* end = text;
        while (*end != 0 && *end != '\\') {
            end++;
        }
        size_t n = (size_t)(end - text);
        if (n == 2 && text[0] == '.' && text[1] == '.') {
            char* last = strrchr(out, '\\');
            if (last != 0) {
                *last = 0;
            }
        } else if (n > 0 && !(n == 1 && text[0] == '.')) {
            char component[DOS_PATH_SIZE];
            copyText(component, text, (int16_t)(n < sizeof component ? n + 1 : sizeof component));
            appendText(out, "\\", size);
            appendText(out, component, size);
        }
        text = end;
    }
}

void fullDosPath(const char* name, char* out, int16_t size)
{
    int16_t here = currentDrive();
    char drive = (char)('A' + here - 1);
    const char* rest = name;
    char first = upperChar(name[0]);
    if (first >= 'A' && first <= 'Z' && name[1] == ':') {
        drive = first;
        rest = name + 2;
    }
    char base[DOS_PATH_SIZE] = "";
    if (rest[0] != '\\') {
        int16_t number = (int16_t)(drive - 'A' + 1);
        if (number == here) {
            currentDir(base);
        } else if (setDrive(number) == 0) {
            currentDir(base);
            setDrive(here);
        }
    }
    char text[3] = {drive, ':', 0};
    copyText(out, text, size);
    if (base[0] != 0 && base[1] == ':') {
        appendComponents(out, size, base + 2);
    }
    appendComponents(out, size, rest);
    if (out[2] == 0) {
        appendText(out, "\\", size);
    }
    upperText(out);
}

static void holdRunFile(int16_t which, const char* name)
{
    fullDosPath(name, runFiles[which], DOS_PATH_SIZE);
}

int16_t isRunFile(const char* dir, const char* name)
{
    char path[DOS_PATH_SIZE];
    joinPath(path, (int16_t)sizeof path, dir, name);
    for (int16_t i = 0; i < RUN_FILES; i++) {
        if (runFiles[i][0] != 0 && equalsNoCase(path, runFiles[i])) {
            return 1;
        }
    }
    return 0;
}

void backupName(const char* name, char* out, int16_t size)
{
    copyText(out, name, size);
    replaceExtension(out, size, "bak");
}

void makeBackup(const char* name)
{
    if (exists(name) != 0) {
        return;
    }
    char backup[DOS_PATH_SIZE];
    backupName(name, backup, (int16_t)sizeof backup);
    if (exists(backup) == 0) {
        uint8_t attr = 0;
        if (getAttributes(backup, &attr) == 0 && (attr & ATTR_READONLY)) {
            setAttributes(backup, (uint8_t)(attr & ~ATTR_READONLY));
        }
        deleteFile(backup);
    }
    if (renameFile(name, backup) != 0) {
        consolePrint("\nSYS0001: %s (%s)\n\a", mText(7), backup);
        errorExit(1);
    }
}

static TextStream* openOrFail(const char* name, const char* mode)
{
    if (!settings.appendMode) {
        makeBackup(name);
    }
    TextStream* s = streamOpen(name, mode);
    if (s == 0) {
        char holders[DOS_PATH_SIZE];
        if (nameHolders(name, holders, (int16_t)sizeof holders)) {
            consolePrint("SYS0001: %s (%s: %s)\n\a", mText(19), name, holders);
        } else {
            consolePrint("SYS0001: %s (%s)\n\a", mText(5), name);
        }
        errorExit(1);
    }
    return s;
}

void writeOut(TextStream* s, const char* text)
{
    if (s != 0) {
        streamPrint(s, "%s", text);
    } else {
        consolePrint("%s", text);
    }
}

void openStreams()
{
    const char* mode = settings.appendMode ? "at" : "wt";
    memset(runFiles, 0, sizeof runFiles);
    if (settings.outputMode == 1 || settings.outputMode == 3) {
        outFile = openOrFail(settings.outName, mode);
        holdRunFile(RUN_OUTPUT, settings.outName);
    }
    if (settings.fileCommand && settings.outputMode > 0) {
        logOpened = openOrFail(LOG_FILE_NAME, mode);
        logFile = logOpened;
        holdRunFile(RUN_LOG, LOG_FILE_NAME);
    }
    if (settings.listInput) {
        listIn = streamOpen(settings.listName, "rt");
        if (listIn == 0) {
            char holders[DOS_PATH_SIZE];
            if (nameHolders(settings.listName, holders, (int16_t)sizeof holders)) {
                consolePrint("SYS0010: %s (%s: %s)\n\a", mText(19), settings.listName, holders);
            } else {
                consolePrint("SYS0010: %s (%s)\n\a", mText(9), settings.listName);
            }
            errorExit(10);
        }
        holdRunFile(RUN_LIST, settings.listName);
    }
}

void writeStampLine(TextStream* s)
{
    DosDate d;
    DosTime t;
    today(&d);
    timeNow(&t);
    int16_t english = (int16_t)(catalog.language == LANGUAGE_ENGLISH);
    streamPrint(s, english ? "%s     %02u-%02u-%02u   %02u:%02u:%02u\n"
                           : "%s     %02u.%02u.%02u   %02u:%02u:%02u\n",
                BANNER, (unsigned)(english ? d.month : d.day),
                (unsigned)(english ? d.day : d.month), (unsigned)(d.year - 1900),
                (unsigned)t.hour, (unsigned)t.minute, (unsigned)t.second);
}

void writeRunHeader(int16_t argc, char** args)
{
    int16_t viewMode = (int16_t)(settings.treeMode || settings.diskMode || settings.statusMode);
    if (settings.outputMode == 0 || !(settings.fileCommand || viewMode)) {
        return;
    }
    if (viewMode && outFile != 0) {
        logFile = outFile;
    }
    if (logFile == 0) {
        return;
    }
    writeStampLine(logFile);
    streamPrint(logFile, "%s ", eText(13));
    for (int16_t i = 0; i < argc; i++) {
        streamPrint(logFile, "%s ", args[i]);
    }
    streamPrint(logFile, "\n%s %s\n", eText(14), homeDir);
    if (settings.commentGiven && settings.statusMode) {
        streamPrint(logFile, "%s\n", settings.commentText);
    }
    streamPrint(logFile, "\n\n");
}

/* A close that lost data makes the whole result a failure, whichever stream
** was closed last: a run must not report success after losing output. */
int16_t closeStreams()
{
    int16_t result = 0;
    if (outFile != 0) {
        if (streamClose(outFile) != 0) {
            result = -1;
        }
        outFile = 0;
        if (fileCount == 0 && !settings.treeMode && !settings.diskMode &&
            !settings.appendMode) {
            deleteFile(settings.outName);
        }
    }
    if (logOpened != 0) {
        if (logFile == logOpened) {
            if (fileCount > 0) {
                streamPrint(logOpened, "\n");
            }
            streamPrint(logOpened, "%lu %s\n", (unsigned long)fileCount, eText(11));
        }
        if (streamClose(logOpened) != 0) {
            result = -1;
        }
        logOpened = 0;
    }
    logFile = 0;
    if (listIn != 0) {
        if (streamClose(listIn) != 0) {
            result = -1;
        }
        listIn = 0;
    }
    memset(runFiles, 0, sizeof runFiles);
    return result;
}

void closeAllStreams()
{
    TextStream** streams[] = {&outFile, &logOpened, &listIn, &printOut};
    for (TextStream** s : streams) {
        if (*s != 0) {
            streamClose(*s);
            *s = 0;
        }
    }
    logFile = 0;
    memset(runFiles, 0, sizeof runFiles);
}
