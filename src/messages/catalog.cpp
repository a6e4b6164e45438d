/*
** catalog.cpp - loading the message file, and the generic section reader.
**
** A line's kind is decided by its first characters, without regard to case:
** the language line "l ", the words "+yes:", "+no:", "+error:", "+ok:", then
** the entry lines "m" and "e".  Every other line is left to other readers or
** ignored.  A text is what follows its key less the last character read,
** which is the line end.
*/
#include "messages/catalog.h"

#include <cstring>

#include "platform/platform.h"
#include "base/home.h"
#include "base/text.h"

MessageCatalog catalog;

const char* const BANNER = "TRAX.EXE Version 4.00a  -  B.Quarm";

void resetCatalog()
{
    memset(&catalog, 0, sizeof catalog);
}

const char* const MISSING_MESSAGE_FILE = "Error: file does not exist...";

/* The text from `from` on, less its last character. */
static void textLessLineEnd(const char* from, char* out, int16_t size)
{
    char buf[MESSAGE_LINE_MAX + 1];
    copyText(buf, from, (int16_t)sizeof buf);
    size_t n = strlen(buf);
    if (n > 0) {
        buf[n - 1] = 0;
    }
    copyText(out, buf, size);
}

int16_t entryIndex(const char* line)
{
    if (line[0] == 0) {
        return 0;
    }
    return (int16_t)readDecimal(line + 1, 2);
}

void entryText(const char* line, char* out, int16_t size)
{
    if (strlen(line) < 5) {
        out[0] = 0;
        return;
    }
    textLessLineEnd(line + 4, out, size);
}

static void readLanguage(const char* line)
{
    if (startsWithNoCase(line + 2, "GERMANY")) {
        catalog.language = LANGUAGE_GERMANY;
    } else if (startsWithNoCase(line + 2, "ENGLISH")) {
        catalog.language = LANGUAGE_ENGLISH;
    }
}

/* One word line: the word follows the colon. */
static int16_t readWordLine(const char* line, const char* key, char* word, int16_t size)
{
    if (!startsWithNoCase(line, key)) {
        return 0;
    }
    textLessLineEnd(line + strlen(key), word, size);
    return 1;
}

/* Stores an entry line's text in its slot when its index is in range. */
static void storeEntry(const char* line, char* table, int16_t width, int16_t count)
{
    int16_t index = entryIndex(line);
    if (index >= 0 && index < count) {
        entryText(line, table + index * width, width);
    }
}

static void readCatalogLine(const char* line)
{
    char key = lowerChar(line[0]);
    if (key == 'l' && line[1] == ' ') {
        readLanguage(line);
    } else if (readWordLine(line, "+yes:", catalog.yesWord, sizeof catalog.yesWord) ||
               readWordLine(line, "+no:", catalog.noWord, sizeof catalog.noWord) ||
               readWordLine(line, "+error:", catalog.errorWord, sizeof catalog.errorWord) ||
               readWordLine(line, "+ok:", catalog.okWord, sizeof catalog.okWord)) {
        /* taken */
    } else if (key == 'm') {
        storeEntry(line, &catalog.mText[0][0], TEXT_WIDTH, M_TEXTS);
    } else if (key == 'e') {
        storeEntry(line, &catalog.eText[0][0], TEXT_WIDTH, E_TEXTS);
    }
}

const char* shownMessageFileName()
{
    static char shown[DOS_PATH_SIZE];
    userPathName(home.messageFile, shown, (int16_t)sizeof shown);
    return shown;
}

void loadMessages()
{
    TextStream* file = streamOpen(home.messageFile, "rt");
    if (file == 0) {
        consolePrint("SYS0011: %s (%s)\n\a", MISSING_MESSAGE_FILE, shownMessageFileName());
        endProcess(11);
    }
    memset(catalog.mText, 0, sizeof catalog.mText);
    memset(catalog.eText, 0, sizeof catalog.eText);
    catalog.errorWord[0] = 0;
    catalog.okWord[0] = 0;
    char line[MESSAGE_LINE_MAX + 1];
    while (streamReadLine(file, line, (int16_t)sizeof line)) {
        readCatalogLine(line);
    }
    streamClose(file);
}

void readSection(char letter, char* table, int16_t width, int16_t count,
                 const char* failText)
{
    TextStream* file = streamOpen(home.messageFile, "rt");
    if (file == 0) {
        consolePrint("%s (%s)\n\a", failText, shownMessageFileName());
        errorExit(11);
    }
    char line[MESSAGE_LINE_MAX + 1];
    while (streamReadLine(file, line, (int16_t)sizeof line)) {
        if (lowerChar(line[0]) == lowerChar(letter)) {
            storeEntry(line, table, width, count);
        }
    }
    streamClose(file);
}
