/*
** pathspec.cpp - splitting a path spec and selecting drives.
*/
#include "walk/pathspec.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "run/text.h"

char DriveMask[DRIVES];
char startDir[DOS_PATH_SIZE];
char filePattern[PATTERN_MAX];

void resetPathSpec()
{
    memset(DriveMask, 0, sizeof DriveMask);
    startDir[0] = 0;
    filePattern[0] = 0;
}
char classChars[2];
int16_t classPos;

static int16_t isLetter(char c)
{
    return (int16_t)((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

/* Marks the named drive and drops everything before the backslash that
** follows its colon.  A path spec whose first character is no letter
** names no drive, so none is marked. */
static void takeDrive(char* spec)
{
    char* colon = strstr(spec, ":\\");
    if (colon == 0) {
        DriveMask[currentDrive() - 1] = '1';
        return;
    }
    if (isLetter(spec[0])) {
        spec[0] = upperChar(spec[0]);
        DriveMask[spec[0] - 'A'] = '1';
    }
    memmove(spec, colon + 1, strlen(colon + 1) + 1);
}

/* Turns the last [..] of filePattern into one '?'.  A '[' without a ']'
** after it is no class: the pattern stays as it is. */
static void takeClass()
{
    settings.charClass = 0;
    char* open = strrchr(filePattern, '[');
    if (open == 0) {
        return;
    }
    char* close = strrchr(open, ']');
    if (close == 0) {
        return;
    }
    settings.charClass = 1;
    upperText(filePattern);
    classChars[0] = open[1];
    classChars[1] = open[1] == 0 ? 0 : open[2];
    classPos = (int16_t)(open - filePattern);
    *open = '?';
    memmove(open + 1, close + 1, strlen(close + 1) + 1);
}

void parsePathSpec(char* spec)
{
    takeDrive(spec);
    char text[COMMAND_LINE_MAX + 1];
    copyText(text, spec, (int16_t)sizeof text);
    char* lineEnd = strchr(text, '\n');
    if (lineEnd != 0) {
        *lineEnd = 0;
    }
    char* slash = strrchr(text, '\\');
    if (slash == 0) {
        copyText(startDir, homeDir, (int16_t)sizeof startDir);
        copyText(filePattern, text, (int16_t)sizeof filePattern);
    } else {
        copyText(filePattern, slash + 1, (int16_t)sizeof filePattern);
        if (slash == text) {
            copyText(startDir, "\\", (int16_t)sizeof startDir);
        } else {
            *slash = 0;
            copyText(startDir, text, (int16_t)sizeof startDir);
        }
    }
    takeClass();
}

int16_t specNamesDevice()
{
    if (settings.charClass || holdsChar(filePattern, '*') || holdsChar(filePattern, '?') ||
        deviceNameKind(filePattern) == DEVICE_NAME_NONE) {
        return 0;
    }
    consolePrint("%s (%s%s%s)\n\a", mText(30), startDir, lastChar(startDir) == '\\' ? "" : "\\",
                 filePattern);
    return 1;
}

void setTreeStart(const char* spec)
{
    copyText(startDir, spec, (int16_t)sizeof startDir);
    char* all = strstr(startDir, "\\*.*");
    if (all == startDir) {
        copyText(startDir, "\\", (int16_t)sizeof startDir);
    } else if (all != 0) {
        *all = 0;
    }
    copyText(filePattern, "*.*", (int16_t)sizeof filePattern);
}

void probeDrives(int16_t last)
{
    int16_t remembered = currentDrive();
    for (int16_t i = settings.firstDrive; i <= last; i++) {
        DriveMask[i] = setDrive((int16_t)(i + 1)) == 0 ? '1' : '0';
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
        DriveMask[i] = '0';
    }
}

void parseDriveSwitch(const char* arg)
{
    const char* text = arg + 3;
    if (text[0] == '?') {
        consolePrint("%s", eText(7));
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
            DriveMask[i] = '1';
            cursor++;
        } else {
            DriveMask[i] = '0';
        }
    }
}
