/*
** pathspec.cpp - splitting a path spec and selecting drives.
*/
#include "walk/pathspec.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "base/settings.h"
#include "base/text.h"

PathSpec pathSpec;

void resetPathSpec()
{
    memset(&pathSpec, 0, sizeof pathSpec);
    pathSpec.namedDrive = -1;
}

static int16_t isLetter(char c)
{
    return (int16_t)((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

const char* driveStartDir(int16_t index)
{
    char* dir = pathSpec.driveStart[index];
    if (dir[0] != 0) {
        return dir;
    }
    char found[DOS_PATH_SIZE] = "";
    int16_t here = currentDrive();
    if (here == index + 1) {
        currentDir(found);
    } else if (setDrive((int16_t)(index + 1)) == 0) {
        currentDir(found);
        setDrive(here);
    }
    /* A drive's current directory always fits CURRENT_DIR_SIZE. */
    copyText(dir, found, CURRENT_DIR_SIZE);
    return dir;
}

/* 1 when startDir names a drive other than drive `index`: the directory
** current at the start, taken by a spec without a backslash.  On every
** other drive such a walk starts in that drive's own current directory. */
static int16_t startsOnOtherDrive(int16_t index)
{
    return (int16_t)(pathSpec.startDir[0] != 0 && pathSpec.startDir[1] == ':' &&
                     upperChar(pathSpec.startDir[0]) - 'A' != index);
}

void resolvedStartDir(int16_t index, char* out, int16_t size)
{
    if (startsOnOtherDrive(index)) {
        copyText(out, driveStartDir(index), size);
        upperText(out);
        return;
    }
    char drive[3] = {(char)('A' + index), ':', 0};
    const char* rest = pathSpec.startDir;
    if (pathSpec.startDir[0] != 0 && pathSpec.startDir[1] == ':') {
        rest = pathSpec.startDir + 2;
    }
    copyText(out, drive, size);
    if (rest[0] != '\\') {
        const char* base = driveStartDir((int16_t)(drive[0] - 'A'));
        appendText(out, base[0] != 0 ? base + 2 : "\\", size);
    } else {
        appendText(out, "\\", size);
    }
    appendPathComponents(out, size, rest);
    upperText(out);
}

int16_t enterStartDir(int16_t index)
{
    const char* base = driveStartDir(index);
    if (startsOnOtherDrive(index)) {
        return base[0] != 0 ? changeDir(base) : (int16_t)3;
    }
    if (pathSpec.startDir[0] != '\\' && pathSpec.startDir[1] != ':' && base[0] != 0 && changeDir(base) != 0) {
        return 1;
    }
    return changeDir(pathSpec.startDir);
}

/* Marks the drive a spec names and drops its letter and colon; a spec
** without a drive marks the current one.  A drive is named only by a letter
** and a colon at the very start: 0 when a colon stands anywhere else (a
** list line such as "del C:\X" names no drive "d"). */
static int16_t takeDrive(char* spec)
{
    pathSpec.namedDrive = -1;
    char* colon = strchr(spec, ':');
    if (colon == 0) {
        pathSpec.driveMask[currentDrive() - 1] = '1';
        return 1;
    }
    if (colon != spec + 1 || !isLetter(spec[0]) || strchr(colon + 1, ':') != 0) {
        return 0;
    }
    pathSpec.namedDrive = (int16_t)(upperChar(spec[0]) - 'A');
    pathSpec.driveMask[pathSpec.namedDrive] = '1';
    memmove(spec, colon + 1, strlen(colon + 1) + 1);
    return 1;
}

/* Where a spec's walk starts when it names no directory: the named drive's
** current directory, else the directory current when the run began. */
static void startWithoutDirectory()
{
    if (pathSpec.namedDrive < 0) {
        copyText(pathSpec.startDir, home.dir, (int16_t)sizeof pathSpec.startDir);
        return;
    }
    const char* base = driveStartDir(pathSpec.namedDrive);
    copyText(pathSpec.startDir, base[0] != 0 ? base + 2 : "\\", (int16_t)sizeof pathSpec.startDir);
}

int16_t matchesEveryName(const char* pattern)
{
    /* The pattern's two fields as the directory search fills them: '*'
    ** fills the rest of its field with '?', characters beyond a field's
    ** width are dropped, a missing extension is blank. */
    char fields[11];
    memset(fields, ' ', sizeof fields);
    int16_t pos = 0;
    int16_t width = 8;
    for (const char* p = pattern; *p != 0 && *p != '\n'; p++) {
        if (*p == '.' && width == 8) {
            pos = 8;
            width = 11;
            continue;
        }
        if (*p == '*') {
            while (pos < width) {
                fields[pos++] = '?';
            }
        } else if (pos < width) {
            fields[pos++] = *p;
        }
    }
    for (int16_t i = 0; i < 11; i++) {
        if (fields[i] != '?') {
            return 0;
        }
    }
    return 1;
}

int16_t removesDirectories(const char* pattern)
{
    return (int16_t)(strncmp(pattern, "*.*", 3) == 0);
}

int16_t matchesEveryFile(const char* pattern)
{
    return (int16_t)(removesDirectories(pattern) || (!pathSpec.charClass && matchesEveryName(pattern)));
}

/* Turns the last [..] of filePattern into one '?'.  A '[' without a ']'
** after it is no class: the pattern stays as it is. */
static void takeClass()
{
    pathSpec.charClass = 0;
    char* open = strrchr(pathSpec.filePattern, '[');
    if (open == 0) {
        return;
    }
    char* close = strrchr(open, ']');
    if (close == 0) {
        return;
    }
    pathSpec.charClass = 1;
    upperText(pathSpec.filePattern);
    pathSpec.classChars[0] = open[1];
    pathSpec.classChars[1] = open[1] == 0 ? 0 : open[2];
    pathSpec.classPos = (int16_t)(open - pathSpec.filePattern);
    *open = '?';
    memmove(open + 1, close + 1, strlen(close + 1) + 1);
}

int16_t parsePathSpec(char* spec)
{
    if (!takeDrive(spec)) {
        return 0;
    }
    char text[COMMAND_LINE_MAX + 1];
    copyText(text, spec, (int16_t)sizeof text);
    char* lineEnd = strchr(text, '\n');
    if (lineEnd != 0) {
        *lineEnd = 0;
    }
    char* slash = strrchr(text, '\\');
    if (slash == 0) {
        startWithoutDirectory();
        copyText(pathSpec.filePattern, text, (int16_t)sizeof pathSpec.filePattern);
    } else {
        copyText(pathSpec.filePattern, slash + 1, (int16_t)sizeof pathSpec.filePattern);
        if (slash == text) {
            copyText(pathSpec.startDir, "\\", (int16_t)sizeof pathSpec.startDir);
        } else {
            *slash = 0;
            copyText(pathSpec.startDir, text, (int16_t)sizeof pathSpec.startDir);
        }
    }
    takeClass();
    return 1;
}

int16_t specNamesDevice()
{
    if (pathSpec.charClass || holdsChar(pathSpec.filePattern, '*') || holdsChar(pathSpec.filePattern, '?') ||
        deviceNameKind(pathSpec.filePattern) == DEVICE_NAME_NONE) {
        return 0;
    }
    consolePrint("%s (%s%s%s)\n\a", mText(M_DEVICE_NAME), pathSpec.startDir, lastChar(pathSpec.startDir) == '\\' ? "" : "\\",
                 pathSpec.filePattern);
    return 1;
}

void setTreeStart(const char* spec)
{
    /* "D:" (and "D:*.*") name the current directory of D:. */
    if (spec[0] == 0 || (pathSpec.namedDrive >= 0 && strcmp(spec, "*.*") == 0)) {
        startWithoutDirectory();
    } else {
        copyText(pathSpec.startDir, spec, (int16_t)sizeof pathSpec.startDir);
    }
    char* all = strstr(pathSpec.startDir, "\\*.*");
    if (all == pathSpec.startDir) {
        copyText(pathSpec.startDir, "\\", (int16_t)sizeof pathSpec.startDir);
    } else if (all != 0) {
        *all = 0;
    }
    copyText(pathSpec.filePattern, "*.*", (int16_t)sizeof pathSpec.filePattern);
}

void probeDrives(int16_t last)
{
    int16_t remembered = currentDrive();
    for (int16_t i = settings.firstDrive; i <= last; i++) {
        pathSpec.driveMask[i] = setDrive((int16_t)(i + 1)) == 0 ? '1' : '0';
    }
    setDrive(remembered);
}

/* /d:X..Y at drive index `index`: a range from the letter before the dots
** (from A: when none stands before them) up to Y, or to Z: without Y. */
static void takeRange(const char* dots, int16_t index)
{
    settings.firstDrive = index > 0 ? (int16_t)(index - 1) : 0;
    char end = dots[2];
    if (!isLetter(end)) {
        probeDrives(DRIVES - 1);
        return;
    }
    int16_t last = (int16_t)(upperChar(end) - 'A');
    probeDrives(last);
    for (int16_t i = (int16_t)(last + 1); i < DRIVES; i++) {
        pathSpec.driveMask[i] = '0';
    }
}

void parseDriveSwitch(const char* arg)
{
    const char* text = arg + 3;
    if (text[0] == '?') {
        consolePrint("%s", eText(E_INCLUDE_DISKETTES));
        settings.firstDrive = askYesNo() ? 0 : 2;
        probeDrives(DRIVES - 1);
        return;
    }
    const char* cursor = text;
    for (int16_t i = 0; i < DRIVES; i++) {
        if (cursor[0] == '.' && cursor[1] == '.') {
            takeRange(cursor, i);
            return;
        }
        if (cursor[0] != 0 && upperChar(cursor[0]) == 'A' + i) {
            pathSpec.driveMask[i] = '1';
            cursor++;
        } else {
            pathSpec.driveMask[i] = '0';
        }
    }
}
