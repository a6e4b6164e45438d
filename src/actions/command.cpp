/*
** command.cpp - the /c: command template.
**
** "!" marks where the path of each matched file goes.  The template is cut
** into at most three parts at its marks; a part without a blank gets one,
** so that "del!" runs "del C:\X.TXT".
*/
#include "actions/command.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "base/home.h"
#include "base/settings.h"
#include "base/text.h"
#include "actions/streams.h"
#include "walk/match.h"
#include "walk/pathspec.h"
#include "walk/walk.h"

char CommandTemplate[TEMPLATE_PARTS][TEMPLATE_PART_SIZE];

void resetCommandTemplate()
{
    memset(CommandTemplate, 0, sizeof CommandTemplate);
}

static void appendChar(char* part, char c)
{
    size_t n = strlen(part);
    if (n < (size_t)TEMPLATE_PART_SIZE - 1) {
        part[n] = c;
        part[n + 1] = 0;
    }
}

int16_t templateLimit()
{
    int16_t line = commandLineMax();
    return line > 0 && line < TEMPLATE_MAX ? line : TEMPLATE_MAX;
}

/* A template that would be cut ends the run before anything is opened:
** a part cut off could change what the command acts on. */
TRAX_NORETURN static void refuseTemplate(int16_t tooLong, const char* arg)
{
    if (tooLong) {
        consolePrint("%s %d (%s)\n\a", eText(E_TEMPLATE_TOO_LONG), templateLimit(), arg);
    } else {
        consolePrint("%s (%s)\n\a", eText(E_TEMPLATE_AFTER_PARTS), arg);
    }
    showHelp(1);
}

void parseTemplate(const char* arg)
{
    settings.outputMode = settings.outputMode == OUTPUT_FILE ? OUTPUT_BATCH : OUTPUT_COMMAND;
    if (!holdsChar(arg + 3, '!')) {
        consolePrint("%s\n\a", mText(M_TEMPLATE_WITHOUT_MARK));
        showHelp(3);
    }
    size_t length = strlen(arg);
    if (length - 3 > (size_t)templateLimit()) {
        refuseTemplate(1, arg);
    }
    int16_t part = 0;
    size_t i = 3;
    while (i < length && part < TEMPLATE_PARTS) {
        appendChar(CommandTemplate[part], arg[i]);
        if (part == 0 && CommandTemplate[0][0] == '!') {
            CommandTemplate[0][0] = 0;
            part = 1;
        }
        if (arg[i + 1] == '!') {
            settings.commandPartCount++;
            if (!holdsChar(CommandTemplate[part], ' ')) {
                appendChar(CommandTemplate[part], ' ');
            }
            part++;
            i += 2;
        } else {
            i++;
        }
    }
    /* Three parts are all a command takes: text after them is refused,
    ** not dropped. */
    if (i < length) {
        refuseTemplate(0, arg);
    }
    detectFileCommand();
}

/* true when `text` begins with the word CALL, which runs the command
** after it. */
static int16_t isCallWord(const char* text)
{
    return (int16_t)(startsWithNoCase(text, "call") && (text[4] == ' ' || text[4] == '\t'));
}

/* The interpreter runs a line's first word: after any '@', blanks and
** tabs, CALL, and redirections, which it takes out wherever they stand. */
static const char* commandWord(const char* text)
{
    for (;;) {
        while (*text == ' ' || *text == '\t' || *text == '@') {
            text++;
        }
        if (isCallWord(text)) {
            text += 4;
            continue;
        }
        if (*text != '<' && *text != '>') {
            return text;
        }
        while (*text == '<' || *text == '>' || *text == ' ' || *text == '\t') {
            text++;
        }
        while (*text != 0 && *text != ' ' && *text != '\t') {
            text++;
        }
    }
}

/* Prefix tests, as the command word is read: "del" also takes DELETE,
** "ren" RENAME. */
static int16_t runsDelete(const char* word)
{
    return (int16_t)(startsWithNoCase(word, "del") || startsWithNoCase(word, "erase"));
}

static int16_t runsCopyOrRename(const char* word)
{
    return (int16_t)(startsWithNoCase(word, "copy") || startsWithNoCase(word, "ren"));
}

/* 1 when `text` is the interpreter's DEL command word alone: a leading
** '@', blanks and tabs, DEL or ERASE in any case, blanks and tabs. */
static int16_t isDeleteWordAlone(const char* text)
{
    if (*text == '@') {
        text++;
    }
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    size_t n = startsWithNoCase(text, "erase") ? 5 : startsWithNoCase(text, "del") ? 3 : 0;
    if (n == 0) {
        return 0;
    }
    text += n;
    /* The path must stand apart from the word: " del!" is built as
    ** " delC:\X", which the interpreter does not run as DEL either. */
    if (*text != ' ' && *text != '\t') {
        return 0;
    }
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    return (int16_t)(*text == 0);
}

void detectFileCommand()
{
    settings.plainDelete = (int16_t)(settings.commandPartCount == 1 && CommandTemplate[1][0] == 0 &&
                                     isDeleteWordAlone(CommandTemplate[0]));
    for (int16_t p = 0; p < TEMPLATE_PARTS && !settings.fileCommand; p++) {
        const char* text = commandWord(CommandTemplate[p]);
        if (runsDelete(text)) {
            settings.fileCommand = 1;
            settings.deleteCommand = 1;
            settings.deleteAll = removesDirectories(pathSpec.filePattern);
            settings.deleteEvery = matchesEveryFile(pathSpec.filePattern);
        } else if (runsCopyOrRename(text)) {
            settings.fileCommand = 1;
        }
    }
}

/* The longest command line the core builds: two full paths and the
** template's three parts.  The interpreter's own limit may be lower. */
static const int16_t COMMAND_BUFFER = 2 * DOS_PATH_SIZE + TEMPLATE_PARTS * TEMPLATE_PART_SIZE;

static int16_t commandLimit()
{
    int16_t limit = commandLineMax();
    return limit > 0 && limit < COMMAND_BUFFER - 1 ? limit : (int16_t)(COMMAND_BUFFER - 1);
}

/* Shown, with the command, for a file whose command would not fit. */
static const char* const TOO_LONG = "Command line too long, not run:";

/* Appends a path's text.  In a batch file "%" starts a batch parameter, so
** a "%" that is part of a file's path is written doubled there: the batch
** file then acts on that file and no other. */
static void appendPathText(char* line, int16_t size, const char* text)
{
    if (settings.outputMode != OUTPUT_BATCH) {
        appendText(line, text, size);
        return;
    }
    for (; *text != 0; text++) {
        char one[2] = {*text, 0};
        appendText(line, one, size);
        if (*text == '%') {
            appendText(line, one, size);
        }
    }
}

/* Appends the directory unless the line already ends in a backslash, then a
** backslash unless it ends in one, then the name: a "!" after a backslash
** stands for the name alone. */
static void appendPath(char* line, int16_t size, const char* name)
{
    if (lastChar(line) != '\\') {
        appendPathText(line, size, walk.curDir);
    }
    if (lastChar(line) != '\\') {
        appendText(line, "\\", size);
    }
    appendPathText(line, size, name);
}

/* Builds the command of file `name`; 0 when it does not fit. */
static int16_t buildCommandLine(const char* name, char* line, int16_t size)
{
    /* Room for three paths and three parts: nothing is cut on the way, so
    ** a line too long for the interpreter is seen as such. */
    char full[3 * DOS_PATH_SIZE + TEMPLATE_PARTS * TEMPLATE_PART_SIZE];
    copyText(full, CommandTemplate[0], (int16_t)sizeof full);
    appendPathText(full, (int16_t)sizeof full, walk.curDir);
    if (lastChar(walk.curDir) != '\\') {
        appendText(full, "\\", (int16_t)sizeof full);
    }
    appendPathText(full, (int16_t)sizeof full, name);
    appendText(full, CommandTemplate[1], (int16_t)sizeof full);
    if (settings.commandPartCount > 1) {
        appendPath(full, (int16_t)sizeof full, name);
        appendText(full, CommandTemplate[2], (int16_t)sizeof full);
    }
    if (settings.commandPartCount > 2) {
        appendPath(full, (int16_t)sizeof full, name);
    }
    copyText(line, full, size);
    return (int16_t)(strlen(full) < (size_t)size);
}

/* A file command's log line reaches its file before the next command
** starts, so a run stopped at any moment has logged every command it ran
** but the last.  A command that failed outside the DOS rules has the error
** word after it, as a removal has.  A log that cannot take its line stops
** the run. */
static void logCommand(const char* commandLine, int16_t failed)
{
    if (failed) {
        streamPrint(streams.log, "%s  [%s]\n", commandLine, catalog.errorWord);
    } else {
        streamPrint(streams.log, "%s\n", commandLine);
    }
    if (streamFlush(streams.log) != 0) {
        abortForLostOutput();
    }
}

/* The file was counted when it was matched; it is not handled. */
static void withdrawFile(const FileRecord* file)
{
    walk.fileCount--;
    walk.totalBytes -= file->fileSize;
}

void executeCommand(const FileRecord* file)
{
    char commandLine[COMMAND_BUFFER];
    if (!buildCommandLine(file->fileName, commandLine, (int16_t)(commandLimit() + 1))) {
        /* Nothing of it is run or written: the file is not counted, and
        ** the run, which did not do what it was asked, ends with 9. */
        char path[DOS_PATH_SIZE + 16]; /* the directory and an 8.3 name, whole */
        joinPath(path, (int16_t)sizeof path, walk.curDir, file->fileName);
        consolePrint("%s %s\n\a", TOO_LONG, path);
        withdrawFile(file);
        noteRunFailure();
        return;
    }
    if (settings.outputMode == OUTPUT_BATCH) {
        streamPrint(streams.out, "%s\n", commandLine);
        return;
    }
    if (settings.fileCommand) {
        consolePrint("%s\n", commandLine);
    }
    /* A file the walk found before Esc was read is handled whole: Esc ends
    ** the walk before the next file.  An echo that did not reach the
    ** console runs nothing: the file is no longer counted, so the totals
    ** and the log's trailer count what was run, and the run ends. */
    if (!consoleWorks(1)) {
        withdrawFile(file);
        return;
    }
    /* A template that is one DEL of the file deletes the very entry the
    ** search handed out, as the interpreter would, without handing it a
    ** line to read again; where the platform cannot (an interpreter of
    ** its own is set), the line goes to the interpreter. */
    if (!settings.plainDelete || file->found == 0 || deleteFoundFile(file->found) != 0) {
        runCommand(commandLine);
    }
    int16_t failed = commandFailed();
    if (failed) {
        noteRunFailure();
    }
    if (settings.fileCommand && streams.log != 0) {
        logCommand(commandLine, failed);
    }
}
