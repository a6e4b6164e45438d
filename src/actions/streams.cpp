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
#include "messages/console.h"
#include "base/home.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/walk.h"

RunStreams streams;

const char* const LOG_FILE_NAME = "\\TRAX.LOG";

void resetStreams()
{
    memset(&streams, 0, sizeof streams);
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
        appendPathComponents(out, size, base + 2);
    }
    appendPathComponents(out, size, rest);
    if (out[2] == 0) {
        appendText(out, "\\", size);
    }
    upperText(out);
}

void backupName(const char* name, char* out, int16_t size)
{
    copyText(out, name, size);
    replaceExtension(out, size, "bak");
}

/* Ends the run with SYS0001 and message `text` before anything changed. */
TRAX_NORETURN static void refuseStream(MessageM text, const char* name)
{
    consolePrint("\nSYS0001: %s (%s)\n\a", mText(text), name);
    errorExit(1);
}

/* Takes `name` as one of the run's files: its full path, and its backup's
** when the run replaces it. */
static void nameRunFile(int16_t which, const char* name, const char* path, int16_t withBackup)
{
    RunName* n = &streams.names[which];
    n->shown = name;
    copyText(n->path, path, DOS_PATH_SIZE);
    fullDosPath(path, n->full, DOS_PATH_SIZE);
    if (withBackup) {
        RunName* b = &streams.names[which + 1];
        backupName(path, b->path, DOS_PATH_SIZE);
        b->shown = b->path;
        fullDosPath(b->path, b->full, DOS_PATH_SIZE);
    }
}

/* 1 when two of the run's files are one entry: by their DOS names, or,
** for those that exist, by identity. */
static int16_t oneEntry(const RunName* a, const RunName* b)
{
    return (int16_t)(equalsNoCase(a->full, b->full) || sameFile(a->path, b->path));
}

/* Every check a file to be replaced must pass before anything moves: its
** old backup may only go when it is a plain file of the user's (no
** directory, link, hidden or system file); with /a nothing is written
** through a second name of the file. */
static void checkReplaced(int16_t which)
{
    const RunName* n = &streams.names[which];
    uint8_t attr = 0;
    if (getAttributes(n->path, &attr) != 0) {
        return;
    }
    if (attr & (ATTR_DIRECTORY | ATTR_VOLUME)) {
        refuseStream(M_NO_BACKUP_NAME, n->shown);
    }
    if (settings.appendMode) {
        if (fileLinks(n->path) > 1) {
            refuseStream(M_CANNOT_OPEN_FILE, n->shown);
        }
        return;
    }
    const RunName* b = &streams.names[which + 1];
    if (getAttributes(b->path, &attr) != 0) {
        return;
    }
    if ((attr & (ATTR_DIRECTORY | ATTR_VOLUME | ATTR_HIDDEN | ATTR_SYSTEM)) ||
        fileLinks(b->path) == 0 || runFileNamed(b->path)) {
        refuseStream(M_NO_BACKUP_NAME, b->shown);
    }
}

/* Ends the run, before anything moved, when the name of run file `which`
** is one that several host entries claim: it names none of them, and a
** new file under it would stand beside them as their twin. */
static void refuseHeldName(int16_t which)
{
    const RunName* n = &streams.names[which];
    char holders[DOS_PATH_SIZE];
    if (n->shown == 0 || !nameHolders(n->path, holders, (int16_t)sizeof holders)) {
        return;
    }
    if (which == RUN_LIST) {
        consolePrint("SYS0010: %s (%s: %s)\n\a", mText(M_NAME_CLAIMED_TWICE), n->shown, holders);
        errorExit(10);
    }
    consolePrint("\nSYS0001: %s (%s: %s)\n\a", mText(M_NAME_CLAIMED_TWICE), n->shown, holders);
    errorExit(1);
}

/* Resolves every file the run will touch and ends it, before anything is
** moved or opened, when two of them are one entry, when the output file
** names a directory or is its own backup, or when a backup cannot be made
** without harm. */
static void checkRunFiles(int16_t wantOutput, int16_t wantLog, int16_t wantList)
{
    memset(streams.names, 0, sizeof streams.names);
    int16_t backups = (int16_t)!settings.appendMode;
    if (wantOutput && !streams.outputIsDevice) {
        nameRunFile(RUN_OUTPUT, settings.outName, streams.outPath, backups);
        if (streams.names[RUN_OUTPUT].full[3] == 0) {
            refuseStream(M_NO_BACKUP_NAME, settings.outName); /* a drive's root */
        }
    }
    if (wantLog) {
        nameRunFile(RUN_LOG, LOG_FILE_NAME, LOG_FILE_NAME, backups);
    }
    if (wantList && deviceNameKind(streams.listPath) == DEVICE_NAME_NONE) {
        nameRunFile(RUN_LIST, settings.listName, streams.listPath, 0);
    }
    for (int16_t i = 0; i < RUN_NAMES; i++) {
        refuseHeldName(i);
    }
    for (int16_t i = 0; i < RUN_NAMES; i++) {
        for (int16_t j = (int16_t)(i + 1); j < RUN_NAMES; j++) {
            if (streams.names[i].shown != 0 && streams.names[j].shown != 0 &&
                oneEntry(&streams.names[i], &streams.names[j])) {
                refuseStream(M_NO_BACKUP_NAME, streams.names[i].shown);
            }
        }
    }
    if (streams.names[RUN_OUTPUT].shown != 0) {
        checkReplaced(RUN_OUTPUT);
    }
    if (streams.names[RUN_LOG].shown != 0) {
        checkReplaced(RUN_LOG);
    }
}

/* Moves an existing file aside to its backup name (one generation): the
** old backup, checked before, is deleted as it is. */
static void moveToBackup(int16_t which)
{
    const RunName* n = &streams.names[which];
    const RunName* b = &streams.names[which + 1];
    if (exists(n->path) != 0) {
        return;
    }
    if (exists(b->path) == 0 && discardFile(b->path) != 0) {
        refuseStream(M_NO_BACKUP_NAME, b->shown);
    }
    if (renameFile(n->path, b->path) != 0) {
        refuseStream(M_NO_BACKUP_NAME, b->shown);
    }
    /* The old file, now the backup, is the run's own too: no command of the
    ** run, nor a line of the batch file it writes, may name it. */
    holdRunFile(b->path, 0);
}

static TextStream* openOrFail(int16_t which, const char* mode)
{
    const char* name = streams.names[which].path;
    const char* shown = streams.names[which].shown;
    if (!settings.appendMode) {
        moveToBackup(which);
        if (exists(name) == 0) {
            /* The name still reaches a file after its own moved away: that
            ** one is another file, and is never replaced. */
            consolePrint("SYS0001: %s (%s)\n\a", mText(M_CANNOT_OPEN_FILE), shown);
            errorExit(1);
        }
    }
    TextStream* s = streamOpen(name, mode);
    if (s == 0) {
        char holders[DOS_PATH_SIZE];
        if (nameHolders(name, holders, (int16_t)sizeof holders)) {
            consolePrint("SYS0001: %s (%s: %s)\n\a", mText(M_NAME_CLAIMED_TWICE), shown, holders);
        } else {
            consolePrint("SYS0001: %s (%s)\n\a", mText(M_CANNOT_OPEN_FILE), shown);
        }
        errorExit(1);
    }
    holdRunFile(name, s);
    return s;
}

/* `name` into `out` with '/' as '\\': both separate directories. */
static void backslashes(char* out, const char* name)
{
    copyText(out, name, DOS_PATH_SIZE);
    for (; *out != 0; out++) {
        if (*out == '/') {
            *out = '\\';
        }
    }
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
    int16_t wantOutput = (int16_t)(settings.outputMode == OUTPUT_FILE || settings.outputMode == OUTPUT_BATCH);
    int16_t wantLog = (int16_t)(settings.fileCommand && settings.outputMode != OUTPUT_LISTING);
    int16_t wantList = settings.listInput;
    releaseRunFiles();
    backslashes(streams.outPath, settings.outName);
    backslashes(streams.listPath, settings.listName);
    streams.outputIsDevice = 0;
    if (wantOutput) {
        int16_t device = deviceNameKind(streams.outPath);
        if (device == DEVICE_NAME_OTHER) {
            consolePrint("SYS0001: %s (%s)\n\a", mText(M_DEVICE_NAME), settings.outName);
            errorExit(1);
        }
        streams.outputIsDevice = (int16_t)(device == DEVICE_NAME_WRITABLE);
    }
    checkRunFiles(wantOutput, wantLog, wantList);
    if (wantList) {
        streams.list = streamOpen(streams.listPath, "rt");
        if (streams.list == 0) {
            char holders[DOS_PATH_SIZE];
            if (nameHolders(settings.listName, holders, (int16_t)sizeof holders)) {
                consolePrint("SYS0010: %s (%s: %s)\n\a", mText(M_NAME_CLAIMED_TWICE), settings.listName, holders);
            } else {
                consolePrint("SYS0010: %s (%s)\n\a", mText(M_CANNOT_READ_FILE), settings.listName);
            }
            errorExit(10);
        }
        holdRunFile(streams.listPath, streams.list);
    }
    if (wantOutput && streams.outputIsDevice) {
        streams.out = streamOpen(streams.outPath, mode);
        if (streams.out == 0) {
            consolePrint("SYS0001: %s (%s)\n\a", mText(M_CANNOT_OPEN_FILE), settings.outName);
            errorExit(1);
        }
    } else if (wantOutput) {
        streams.out = openOrFail(RUN_OUTPUT, mode);
    }
    if (wantLog) {
        streams.logOpened = openOrFail(RUN_LOG, mode);
        streams.log = streams.logOpened;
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
    if (settings.outputMode == OUTPUT_LISTING || !(settings.fileCommand || viewMode)) {
        return;
    }
    if (viewMode && streams.out != 0) {
        streams.log = streams.out;
    }
    if (streams.log == 0) {
        return;
    }
    writeStampLine(streams.log);
    streamPrint(streams.log, "%s ", eText(E_COMMAND_LINE));
    for (int16_t i = 0; i < argc; i++) {
        streamPrint(streams.log, "%s ", args[i]);
    }
    streamPrint(streams.log, "\n%s %s\n", eText(E_DIRECTORY), home.dir);
    if (settings.commentGiven && settings.statusMode) {
        streamPrint(streams.log, "%s\n", settings.commentText);
    }
    streamPrint(streams.log, "\n\n");
    /* The log of a run that changes files reaches its file before the first
    ** change: a log that cannot take its header stops the run before any
    ** file is touched, never after the first one is gone unrecorded. */
    if (settings.fileCommand && streamFlush(streams.log) != 0) {
        abortForLostOutput();
    }
}

/* A close that lost data makes the whole result a failure, whichever stream
** was closed last: a run must not report success after losing output. */
int16_t closeStreams()
{
    int16_t result = 0;
    if (streams.out != 0) {
        if (streamClose(streams.out) != 0) {
            result = -1;
        }
        streams.out = 0;
        /* Only the file this run wrote goes, whatever now answers to its
        ** name; a device stays. */
        if (walk.fileCount == 0 && !settings.treeMode && !settings.diskMode &&
            !settings.appendMode && !streams.outputIsDevice && runFileNamed(streams.outPath)) {
            releaseRunFiles();
            deleteFile(streams.outPath);
        }
    }
    if (streams.logOpened != 0) {
        if (streams.log == streams.logOpened) {
            if (walk.fileCount > 0) {
                streamPrint(streams.logOpened, "\n");
            }
            streamPrint(streams.logOpened, "%lu %s\n", (unsigned long)walk.fileCount, eText(E_FILES));
        }
        if (streamClose(streams.logOpened) != 0) {
            result = -1;
        }
        streams.logOpened = 0;
    }
    streams.log = 0;
    if (streams.list != 0) {
        if (streamClose(streams.list) != 0) {
            result = -1;
        }
        streams.list = 0;
    }
    releaseRunFiles();
    return result;
}

void closeAllStreams()
{
    TextStream** open[] = {&streams.out, &streams.logOpened, &streams.list, &streams.printer};
    for (TextStream** s : open) {
        if (*s != 0) {
            streamClose(*s);
            *s = 0;
        }
    }
    streams.log = 0;
    releaseRunFiles();
}
