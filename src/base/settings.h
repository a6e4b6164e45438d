/*
** settings.h - the run-wide switches and values read from the command line.
**
** They are set while the command line is read and stay as they are for the
** rest of the run; what changes during a run lives in the state of the
** module that changes it (the walk, the path spec of a list line, ...).
*/
#ifndef TRAX_SETTINGS_H
#define TRAX_SETTINGS_H

#include <cstdint>

#include "platform/platform.h"

/* What a run makes of each matched file (outputMode). */
enum OutputMode {
    OUTPUT_LISTING = 0, /* neither /f: nor /c:: listed on the console */
    OUTPUT_FILE = 1,    /* /f: alone: listed on the console and into the file */
    OUTPUT_COMMAND = 2, /* /c: alone: the command is run */
    OUTPUT_BATCH = 3    /* /c: and /f:: the command is written into the file */
};

/* When the system report of /sys is shown (sysMode). */
enum SysMode {
    SYS_NONE = 0,       /* no /sys */
    SYS_AFTER_WALK = 1, /* /sys with other switches: after the walk */
    SYS_ONLY = 2        /* /sys alone: the report and nothing else */
};

struct Settings {
    int16_t longList;         /* /l, /lpt: long listing lines with size and date */
    int16_t commandPartCount; /* /c: number of parts of the command template */
    int16_t fileCommand;      /* /c: the template is a del, copy or ren command */
    int16_t deleteCommand;    /* /c: the template is a del command */
    int16_t plainDelete;      /* /c: the template is one del of "!" and nothing else */
    int16_t deleteAll;        /* /c: del with the pattern *.*: emptied directories go too */
    int16_t deleteEvery;      /* /c: del with a pattern that matches every name: asked first */
    int16_t attrFilter;       /* /a: the attribute filter is on */
    int16_t attrWanted;       /* /a: number of attribute letters given */
    int16_t dateFilter;       /* /t: the date filter is on */
    int16_t treeMode;         /* /tree: directory tree instead of the file listing */
    int16_t graphic;          /* /g: box characters in the tree, bar in the disk report */
    int16_t driveInfo;        /* /i: a disk report line after each drive's listing */
    int16_t diskMode;         /* /disk: disk report per drive */
    int16_t commentGiven;     /* /k: a comment text was given */
    int16_t sysMode;          /* /sys: a SysMode */
    int16_t pauseMode;        /* /m: the listing pauses page by page */
    int16_t listInput;        /* /list: path specs come from a list file */
    int16_t statusMode;       /* /status: no listing lines; header and totals only */
    int16_t appendMode;       /* /a: output and log files are appended to */
    int16_t maxDepth;         /* /e: deepest level entered below the start; -1 no limit */
    int16_t printerWanted;    /* /lpt: each listed file is also printed */
    int16_t printerReady;     /* the chosen printer answered ready */
    int16_t printerPort;      /* the chosen printer port, LPT1 is 1 */
    int16_t firstDrive;       /* /d: first drive index the walk considers, 0 = A */
    int16_t outputMode;       /* /f: and /c:: an OutputMode */
    int32_t percentLimit;     /* /p: percentage threshold of the disk report */
    char attrLetters[4];      /* /a: letters a, h, r, s at positions 0 to 3, else 0 */
    char dateText[10];        /* /t: the date to match, at most 9 characters */
    char commentText[78];     /* /k: the comment, at most 77 characters */
    char listName[COMMAND_LINE_MAX + 1]; /* /list: the list file's name */
    char outName[COMMAND_LINE_MAX + 1];  /* /f: the output file's name */
};

extern Settings settings;

/* Puts every field back to its start value. */
void resetSettings();

#endif
