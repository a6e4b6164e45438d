/*
** match.cpp - matching the files of a directory and the /a: and /t: filters.
**
** The counting rule and passesFilters differ for /a: alone: a file with at
** least one wanted attribute is counted, but listed only when it has as
** many as were asked for.
*/
#include "walk/match.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/console.h"
#include "base/settings.h"
#include "base/text.h"
#include "walk/pathspec.h"
#include "walk/walk.h"

/* The file being handed on, and what the filters found of it. */
struct MatchState {
    FileRecord file;
    int16_t attrMatches; /* wanted attributes the current file has */
    int16_t dateMatch;   /* 1 when the current file's date is the /t: date */
};
static MatchState matched;

void resetMatchState()
{
    memset(&matched, 0, sizeof matched);
}

int16_t isRunFile(const char* dir, const char* name)
{
    char path[DOS_PATH_SIZE];
    joinPath(path, (int16_t)sizeof path, dir, name);
    return runFileNamed(path);
}

/* "mm-dd-yy" (English) or "dd.mm.yy", each field at least two digits. */
char* formatDate(uint16_t date, char* buf)
{
    uint16_t day = (uint16_t)(date & 0x1F);
    uint16_t month = (uint16_t)((date >> 5) & 0x0F);
    uint16_t year = (uint16_t)((date >> 9) + 80);
    int16_t english = (int16_t)(catalog.language == LANGUAGE_ENGLISH);
    TextBuilder b;
    startText(&b, buf, 10);
    putNumber(&b, english ? month : day, 2, '0');
    putText(&b, english ? "-" : ".", 0);
    putNumber(&b, english ? day : month, 2, '0');
    putText(&b, english ? "-" : ".", 0);
    putNumber(&b, year, 2, '0');
    return buf;
}

/* How many of the wanted attributes the file has. */
static int16_t countWanted(uint8_t attr)
{
    const char* wanted = settings.attrLetters;
    return (int16_t)(((attr & ATTR_ARCHIVE) && wanted[0] == 'a') +
                     ((attr & ATTR_HIDDEN) && wanted[1] == 'h') +
                     ((attr & ATTR_READONLY) && wanted[2] == 'r') +
                     ((attr & ATTR_SYSTEM) && wanted[3] == 's'));
}

static void attributeText(uint8_t attr, char* text)
{
    strcpy(text, "....   ");
    if (attr & ATTR_READONLY) text[0] = 'r';
    if (attr & ATTR_HIDDEN) text[1] = 'h';
    if (attr & ATTR_SYSTEM) text[2] = 's';
    if (attr & ATTR_ARCHIVE) text[3] = 'a';
}

static int16_t isCounted()
{
    int16_t attr = settings.attrFilter;
    int16_t date = settings.dateFilter;
    return (int16_t)((!attr && !date) || (date && !attr && matched.dateMatch == 1) ||
                     (attr && !date && matched.attrMatches > 0) ||
                     (attr && date && matched.attrMatches > 0 && matched.dateMatch == 1));
}

int16_t commandRun()
{
    return (int16_t)((settings.outputMode == OUTPUT_COMMAND || settings.outputMode == OUTPUT_BATCH) &&
                     !settings.treeMode);
}

int16_t makeFileRecord(const FindRecord* entry)
{
    if (entry->attribute & (ATTR_DIRECTORY | ATTR_VOLUME)) {
        return 0;
    }
    /* A run with a command never hands it the files it holds itself (log,
    ** output, list file): emptying their directory leaves them,
    ** and the log, whole.  They are no match of that run at all. */
    if (commandRun() && isRunFile(walk.curDir, entry->name)) {
        return 0;
    }
    char date[10];
    formatDate(entry->date, date);
    if (settings.dateFilter) {
        matched.dateMatch = equalsNoCase(date, settings.dateText);
    }
    char attrText[8] = "";
    if (settings.attrFilter) {
        uint8_t attr = entry->attribute;
        if (!commandRun()) {
            getAttributes(entry->name, &attr);
        }
        matched.attrMatches = countWanted(attr);
        if (settings.attrWanted <= matched.attrMatches) {
            attributeText(attr, attrText);
        }
    }
    if (settings.treeMode) {
        walk.dirFiles++;
        walk.treeFiles++;
        walk.dirBytes = addCapped(walk.dirBytes, entry->size);
        walk.totalBytes = addCapped(walk.totalBytes, entry->size);
    } else if (isCounted()) {
        walk.fileCount++;
        walk.lineCount++;
        walk.totalBytes = addCapped(walk.totalBytes, entry->size);
    } else if (settings.attrFilter && settings.dateFilter) {
        matched.attrMatches = 0;
        matched.dateMatch = 0;
        attrText[0] = 0;
    }
    copyText(matched.file.attrText, attrText, (int16_t)sizeof matched.file.attrText);
    copyText(matched.file.fileDate, date, (int16_t)sizeof matched.file.fileDate);
    matched.file.fileSize = entry->size;
    copyText(matched.file.fileName, entry->name, (int16_t)sizeof matched.file.fileName);
    return 1;
}

/* 1 when the current file is to be listed and handed to the command. */
static int16_t passesFilters()
{
    return (int16_t)((!settings.attrFilter && !settings.dateFilter) ||
                     (settings.attrFilter && settings.attrWanted <= matched.attrMatches) ||
                     (settings.dateFilter && matched.dateMatch > 0));
}

/* In a run with a command, what the search found of a file only chose it:
** whether its command runs rests on a look taken now, after the previous
** file's command and before this one's echo.  A file gone since, or no
** longer a file, is passed over: not echoed, run or counted. */
static void handleFile(const FindRecord* found)
{
    FindRecord now;
    const FindRecord* entry = found;
    if (commandRun() && (found->attribute & (ATTR_DIRECTORY | ATTR_VOLUME)) == 0) {
        now = *found;
        int16_t error = lookAgain(&now);
        if (error == DOS_TOO_MANY_FILES || error == DOS_NO_MEMORY) {
            char path[DOS_PATH_SIZE];
            joinPath(path, (int16_t)sizeof path, walk.curDir, found->name);
            walkEvents->notWalked(path, error);
        }
        if (error != 0) {
            return;
        }
        entry = &now;
    }
    if (makeFileRecord(entry) && !settings.treeMode) {
        matched.file.found = entry;
        matched.file.passes = passesFilters();
        walkEvents->fileMatched(&matched.file);
        matched.file.found = 0;
    }
}

static void handleEntry(const FindRecord* entry)
{
    if (!pathSpec.charClass) {
        handleFile(entry);
        return;
    }
    int16_t length = (int16_t)strlen(entry->name);
    for (int16_t k = 0; k < 2; k++) {
        if (length > pathSpec.classPos && entry->name[pathSpec.classPos] == pathSpec.classChars[k]) {
            handleFile(entry);
        }
    }
}

/* A name without wildcards that several host entries claim names none of
** them: said so, with their names, rather than found nothing. */
static void reportHeldName(const char* pattern)
{
    char holders[DOS_PATH_SIZE];
    if (strchr(pattern, '*') != 0 || strchr(pattern, '?') != 0 ||
        nameHolders(pattern, holders, (int16_t)sizeof holders) == 0) {
        return;
    }
    char dir[DOS_PATH_SIZE];
    char path[DOS_PATH_SIZE];
    currentDir(dir);
    joinPath(path, (int16_t)sizeof path, dir, pattern);
    consolePrint("%s (%s: %s)\n", mText(M_NAME_CLAIMED_TWICE), path, holders);
}

/* Only files are ever matched, so the search finds no directories.  The
** attributes of what it finds are read only for the /a: filter of a run
** without a command: a command's file is looked at again before its
** command, and that look decides. */
void matchFiles(const char* pattern)
{
    FindRecord entry;
    uint16_t mask = settings.attrFilter && !commandRun() ? FIND_FILES
                                                         : (uint16_t)(FIND_FILES | FIND_NO_ATTRIBUTES);
    if (findFirst(pattern, mask, &entry) != 0) {
        reportHeldName(pattern);
        return;
    }
    handleEntry(&entry);
    while (findNext(&entry) == 0) {
        if (runAborted()) {
            return;
        }
        pollKey();
        handleEntry(&entry);
    }
}

void parseAttrSwitch(const char* arg)
{
    static const char LETTERS[4] = {'a', 'h', 'r', 's'};
    settings.attrFilter = 1;
    settings.attrWanted = 0;
    for (const char* p = arg + 3; *p != 0; p++) {
        char c = lowerChar(*p);
        for (int16_t i = 0; i < 4; i++) {
            if (c == LETTERS[i]) {
                settings.attrLetters[i] = c;
                settings.attrWanted++;
            }
        }
    }
}
