/*
** match.h - matching the files of a directory and the /a: and /t: filters.
*/
#ifndef TRAX_MATCH_H
#define TRAX_MATCH_H

#include <cstdint>

#include "platform/platform.h"

/* A file the walk hands on. */
struct FileRecord {
    char attrText[8];  /* "rhsa   " style, or empty without /a: */
    char fileDate[10]; /* the date as formatDate writes it */
    uint64_t fileSize; /* bytes */
    char fileName[13]; /* NAME.EXT */
    int16_t passes;    /* 1 when it passes the filters: listed and handed to the command */
    /* The search's record of it, as the look that decides about it left
    ** it; 0 once it is no longer handed on. */
    const FindRecord* found;
};

/* Nothing matched yet (for a run in process). */
void resetMatchState();

/* 1 in a run whose command is run or written for each file (not the tree
** view): there a file's own look, taken just before its command, decides,
** and the run's own files are no matches. */
int16_t commandRun();

/* 1 when the file `name` in directory `dir` (a full path) is one of the
** run's own files (its output, log, log backup or list file), by identity. */
int16_t isRunFile(const char* dir, const char* name);

/* Searches the current directory with `pattern` and hands each file on. */
void matchFiles(const char* pattern);

/* Filters and counts one entry and fills the record of the file handed on; 0 for a directory,
** the volume label, or in a run with a command one of the run's own files. */
int16_t makeFileRecord(const FindRecord* entry);

/* The DOS date word as text: 24.12.93 (German) or 12-24-93 (English). */
char* formatDate(uint16_t date, char* buf);

/* Reads the letters of an /a: argument into the attribute filter. */
void parseAttrSwitch(const char* arg);

#endif
