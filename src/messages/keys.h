/*
** keys.h - the entries of the message file's sections, named by what they
** say.  The numbers are the entries' keys (m00, e15, s02, ...), the same in
** every message file; the comment gives the English text.  The m and e
** sections are the catalog's; the system report reads the others itself.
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
    M_DEVICE_NAME = 30,          /* The name is a device's, not a file's */
    M_TEXTS = 31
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
    E_NO_TEXT_BYTE = 34,        /* holds a byte no path holds (00h or FFh) */
    E_TEXTS = 35
};

/* The v section: the master environment line of the system report. */
enum MessageV : int16_t {
    V_MASTER_ENVIRONMENT = 0,  /* Master environment: */
    V_TEXTS = 1
};

/* The s section: the machine settings of the system report. */
enum MessageS : int16_t {
    S_MACHINE_SETTINGS = 0,     /* Machine settings */
    S_CURRENT_DRIVE = 1,        /* Current drive: */
    S_FREE_SPACE = 2,           /* Free space on it: */
    S_LOGICAL_DRIVES = 3,       /* Logical drives: */
    S_BIOS_MEMORY = 4,          /* Memory (BIOS): */
    S_FREE_CONVENTIONAL = 5,    /* Free conventional memory: */
    S_DISKETTES_INSTALLED = 6,  /* Diskette drives installed: */
    S_DISKETTE_BOOT = 7,        /* Boot from diskette possible: */
    S_DISKETTE_COUNT = 8,       /* Number of diskette drives: */
    S_COPROCESSOR = 9,          /* Maths coprocessor: */
    S_NO_DMA = 10,              /* DMA controller absent: */
    S_VIDEO_MODE = 11,          /* Initial video mode: */
    S_GAME_PORT = 12,           /* Game port: */
    S_SERIAL_PRINTER = 13,      /* Serial printer: */
    S_SERIAL_PORTS = 14,        /* Serial ports: */
    S_PARALLEL_PORTS = 15,      /* Parallel printer ports: */
    S_TEXTS = 16
};

/* The d section: the initial video modes of the equipment word. */
enum MessageD : int16_t {
    D_EGA_VGA = 0,    /* EGA/VGA */
    D_COLOUR_40 = 1,  /* Colour 40x25 */
    D_COLOUR_80 = 2,  /* Colour 80x25 */
    D_MONO_80 = 3,    /* Mono 80x25 */
    D_TEXTS = 4
};

/* The p section: the expanded-memory report. */
enum MessageP : int16_t {
    P_MANAGER = 0,        /* Expanded memory manager: */
    P_STATUS_GOOD = 1,    /* status good */
    P_STATUS_BAD = 2,     /* status BAD */
    P_TOTAL_MEMORY = 3,   /* Total expanded memory: */
    P_FREE_MEMORY = 4,    /* Free expanded memory: */
    P_TOTAL_PAGES = 5,    /* Total pages: */
    P_FREE_PAGES = 6,     /* Free pages: */
    P_PAGE_FRAME = 7,     /* Page frame address: */
    P_NO_MANAGER = 8,     /* No expanded memory manager installed. */
    P_NO_PAGE_FRAME = 9,  /* The expanded memory manager has no page frame. */
    P_VERSION = 10,       /* EMS version: */
    P_TEXTS = 11
};

/* The x section: the extended-memory driver test. */
enum MessageX : int16_t {
    X_TEST = 0,                      /* Extended memory (XMS) driver test */
    X_VERSION = 1,                   /* XMS version: */
    X_REVISION = 2,                  /* Driver revision: */
    X_FIRST_PHASE = 3,               /* Allocated in the first phase: */
    X_SMALLEST_HMA = 4,              /* Smallest HMA request granted: */
    X_NO_DRIVER = 5,                 /* No extended memory driver installed. */
    X_A20_ENABLED = 6,               /* A20 line enabled. */
    X_A20_DISABLED = 7,              /* A20 line disabled. */
    X_A20_QUERY_FAILED = 8,          /* A20 query failed */
    X_SECOND_HMA = 9,                /* A second HMA request was granted as well. */
    X_FREE_FAILED = 10,              /* Freeing a block failed */
    X_ZERO_BLOCK_FAILED = 11,        /* Allocating a block of 0 KB failed */
    X_FREE_LOCKED_ODD = 12,          /* Freeing a locked block failed with an unexpected code */
    X_LOCKED_FREED = 13,             /* A locked block could be freed. */
    X_MOVE_IN_FAILED = 14,           /* Move into a block failed */
    X_MOVE_OUT_LOCKED_FAILED = 15,   /* Move out of a locked block failed */
    X_UNLOCK_FAILED = 16,            /* Unlocking a block failed */
    X_MOVE_OUT_UNLOCKED_FAILED = 17, /* Move out of an unlocked block failed */
    X_ODD_MOVE_NOT_REFUSED = 18,     /* A move of odd length was not refused */
    X_FREE_UNLOCKED_FAILED = 19,     /* Freeing an unlocked block failed */
    X_FREED_HANDLE_NOT_REFUSED = 20, /* A move from a freed handle was not refused */
    X_NO_BLOCK = 21,                 /* No extended memory block could be allocated; the test ends. */
    X_TEXTS = 22
};

#endif
