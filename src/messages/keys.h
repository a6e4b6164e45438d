/*
** keys.h - the entries of the message file's m and e sections, named by
** what they say.  The numbers are the entries' keys (m00, e15, ...), the
** same in every message file; the comment gives the English text.
*/
#ifndef TRAX_KEYS_H
#define TRAX_KEYS_H

#include <cstdint>

/* The m section: the reasons a run is refused or an entry passed over. */
enum MessageM : int16_t {
    M_NO_PATH_SPEC = 0,          /* No path spec given. */
    M_INVALID_ARGUMENT = 1,      /* Invalid argument */
    M_GRAPHIC_NEEDS_VIEW = 2,    /* Switch /G needs one of these switches */
    M_TEMPLATE_WITHOUT_MARK = 3, /* The command of /C: needs a ! where the file's path goes. */
    M_SWITCH_AS_PATH_SPEC = 4,   /* Argument 1 must be a path spec, not a switch. */
    M_CANNOT_OPEN_FILE = 5,      /* Cannot open file */
    M_START_DIR_NOT_FOUND = 6,   /* Start directory not found */
    M_NO_BACKUP_NAME = 7,        /* Cannot give the old file its backup name */
    M_PRINTER_NOT_READY = 8,     /* Printer not ready */
    M_CANNOT_READ_FILE = 9,      /* Cannot read file */
    M_TOO_MANY_OPEN_FILES = 10,  /* Too many open files, not walked: */
    M_NOT_ENOUGH_MEMORY = 11,    /* Not enough memory, not walked: */
    M_NAME_CLAIMED_TWICE = 19,   /* Name claimed by more than one file: it names none */
    M_DEVICE_NAME = 30           /* The name is a device's, not a file's */
};

/* The e section: prompts, questions, and the words of listings and reports. */
enum MessageE : int16_t {
    E_MORE_PROMPT = 0,          /* More? (H for help) */
    E_PAUSE_KEYS = 1,           /* Space, PgDn, Q: next page    Enter, Down, P: next line */
    E_PAUSE_HELP_LINES = 2,     /* While the help is shown, Enter goes on line by line until Space. */
    E_PAUSE_QUIT = 3,           /* q: quit */
    E_RUN_ABORTED = 4,          /* Run aborted. */
    E_DELETE_ALL_IN = 5,        /* Delete ALL files in */
    E_REMOVE_DIRECTORIES = 6,   /* and remove the emptied directories? (Yes/No) */
    E_INCLUDE_DISKETTES = 7,    /* Include the diskette drives A: and B:? (Yes/No) */
    E_SEARCH_DRIVE = 8,         /* Search drive */
    E_YES_NO = 9,               /* (Yes/No)? */
    E_PRINTER_PORT = 10,        /* Printer port (1- */
    E_FILES = 11,               /* Files */
    E_DIRECTORIES = 12,         /* Directories */
    E_COMMAND_LINE = 13,        /* Command line: */
    E_DIRECTORY = 14,           /* Directory: */
    E_DRIVE = 15,               /* Drive */
    E_FREE_OF = 16,             /* free of */
    E_FILE = 17,                /* File */
    E_PRINTING = 18,            /* Printing */
    E_PRINT_QUESTION = 19,      /* print? (Yes/No) */
    E_SYSTEM_REPORT = 20,       /* System report */
    E_DOS_VERSION = 21,         /* DOS version: */
    E_MODE_WINDOWS = 22,        /* Operating mode: Windows */
    E_MODE = 23,                /* Operating mode: */
    E_MODE_DOS = 24,            /* DOS */
    E_MODE_OS2 = 25,            /* Operating mode: OS/2 */
    E_ENVIRONMENT = 26,         /* Environment strings: */
    E_PAGE = 27,                /* Page */
    E_TEMPLATE_TOO_LONG = 28,   /* The command of /C: is too long; the most it may hold: */
    E_TEMPLATE_AFTER_PARTS = 29, /* The command of /C: has text after its third ! */
    E_LINE_TOO_LONG = 30,       /* (a list line) longer than 126 characters */
    E_COLON_PLACE = 31,         /* A colon belongs only after the drive letter at the start of a path spec */
    E_LINE_SKIPPED = 32,        /* List line skipped: */
    E_KEEP_DIRECTORIES = 33,    /* (the directories stay)? (Yes/No) */
    E_NO_TEXT_BYTE = 34         /* holds a byte no path holds (00h or FFh) */
};

#endif
