/*
** streams.h - the output file, the log file and the list file of a run.
*/
#ifndef TRAX_STREAMS_H
#define TRAX_STREAMS_H

#include <cstdint>

#include "platform/platform.h"

/* The files a run may touch before its walk: the output file, its
** backup, the log, its backup, the list file.  Each is resolved to its full
** DOS path before anything is moved or opened. */
enum { RUN_OUTPUT, RUN_OUTPUT_BACKUP, RUN_LOG, RUN_LOG_BACKUP, RUN_LIST, RUN_NAMES };

struct RunName {
    const char* shown;           /* the name as given, for messages; 0: not used */
    char path[DOS_PATH_SIZE];    /* the name with '/' as '\\', as it is opened */
    char full[DOS_PATH_SIZE];    /* the full DOS path */
};

/* The streams of a run, and the names of its files. */
struct RunStreams {
    TextStream* out;       /* /f: output file, or 0 */
    TextStream* log;       /* log of file commands; in tree, disk and status mode the output file */
    TextStream* list;      /* /list: list of path specs, or 0 */
    TextStream* printer;   /* the printer while a file is printed, or 0 */
    TextStream* logOpened; /* the log stream openStreams opened, whatever log points at later */
    RunName names[RUN_NAMES];
    char outPath[DOS_PATH_SIZE];  /* the output file's name with '/' as '\\' */
    char listPath[DOS_PATH_SIZE]; /* the list file's name with '/' as '\\' */
    /* The output file is a device (NUL, CON, a printer): written to, never
    ** moved to a backup, never deleted. */
    int16_t outputIsDevice;
};

extern RunStreams streams;

/* The log file in the root of the drive current at start. */
extern const char* const LOG_FILE_NAME;

/* Opens the streams the settings ask for; ends the run when one fails.
** Every file it would move or open is resolved first: when two are one
** entry, when a backup cannot be made without harm, or when the output
** file is a device no text goes to, the run ends before anything changed.
** Each file opened is held as one of the run's own (holdRunFile). */
void openStreams();

/* Writes `text` into `s`, or on the console when `s` is none (0). */
void writeOut(TextStream* s, const char* text);

/* The .bak name of `name`. */
void backupName(const char* name, char* out, int16_t size);

/* Banner, date and time, one line. */
void writeStampLine(TextStream* s);

/* The log header: stamp line, the command line, the start directory. */
void writeRunHeader(int16_t argc, char** args);

/* The full DOS path of `name` (drive, backslash, directories, upper case,
** no "." or ".."), against the current drive and directories. */
void fullDosPath(const char* name, char* out, int16_t size);

/* Closes the streams at the normal end of a run: 0, or -1 when the last
** close failed. */
int16_t closeStreams();

/* Closes whatever is still open, without trailers (the early exit). */
void closeAllStreams();

/* No stream open, no file named (for a run in process). */
void resetStreams();

#endif
