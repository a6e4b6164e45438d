/*
** catalog.h - the message file and the texts read from it.
*/
#ifndef TRAX_CATALOG_H
#define TRAX_CATALOG_H

#include <cstdint>

#include "messages/keys.h"

const int16_t TEXT_WIDTH = 80;

/* Lines of the message file are read at most this many characters at a time,
** the line end included. */
const int16_t MESSAGE_LINE_MAX = 78;

const int16_t LANGUAGE_GERMANY = 0;
const int16_t LANGUAGE_ENGLISH = 1;

struct MessageCatalog {
    char mText[M_TEXTS][TEXT_WIDTH]; /* m00..m11, m19, m30 */
    char eText[E_TEXTS][TEXT_WIDTH]; /* e00..e34 */
    char yesWord[4];                 /* the answer yes, at most 3 characters */
    char noWord[5];                  /* a printer port that is not ready */
    char errorWord[8];               /* a failed directory removal in the log */
    char okWord[8];                  /* a directory removal that succeeded */
    int16_t language;                /* LANGUAGE_GERMANY or LANGUAGE_ENGLISH */
};

extern MessageCatalog catalog;

/* The banner of the help, the run header and the printed pages. */
extern const char* const BANNER;

/* An empty catalog (for a run in process). */
void resetCatalog();

/* The texts of the two tables, by their names (keys.h). */
inline const char* mText(MessageM key) { return catalog.mText[key]; }
inline const char* eText(MessageE key) { return catalog.eText[key]; }

/* Text shown, with the file name, when the message file is missing. */
extern const char* const MISSING_MESSAGE_FILE;

/* home.messageFile as messages show it to the user (userPathName). */
const char* shownMessageFileName();

/* Reads home.messageFile into the catalog; ends the run with 11 when the
** file cannot be opened. */
void loadMessages();

/* Reads the entry lines of one lettered section into `table` (`count`
** entries of `width` bytes).  Entries the file does not mention keep their
** text.  When the file cannot be opened, prints failText with the file name
** and ends the run with 11. */
void readSection(char letter, char* table, int16_t width, int16_t count,
                 const char* failText);

/* The index of an entry line (its second and third characters), and the
** text that follows it less the line end, cut to fit `size`. */
int16_t entryIndex(const char* line);
void entryText(const char* line, char* out, int16_t size);

#endif
