/*
** streams.h - the output file, the log file and the list file of a run.
*/
#ifndef TRAX_STREAMS_H
#define TRAX_STREAMS_H

#include <cstdint>

#include "platform/platform.h"

extern TextStream* outFile;  /* /f: output file, or 0 */
extern TextStream* logFile;  /* log of file commands; in tree, disk and status mode the output file */
extern TextStream* listIn;   /* /list: list of path specs, or 0 */
extern TextStream* printOut; /* the printer while a file is printed, or 0 */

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

#endif
