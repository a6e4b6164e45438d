/*
** platform.h - the one door between trax's core and the machine.
**
** The core (run, actions, sysreport, walk, messages, base) reaches DOS, the BIOS,
** files, the console and the keyboard only through the operations declared
** here.  Each platform (host/ for Linux, dos/ for real-mode DOS) implements
** all of them and nothing in the core knows which one it got.
**
** Conventions
**   - Paths are DOS paths: an optional drive letter and colon, backslashes,
**     8.3 names.  Text is code page 437 bytes.
**   - Operations return 0 on success and a DOS error number on failure,
**     unless said otherwise: 2 file not found, 3 path not found, 4 no
**     file handle left, 5 access denied, 8 not enough memory, 15 invalid drive, 16 the current directory cannot be removed,
**     32 sharing violation.  Failures never print anything.
**   - The platform never allocates for the core.  Records the core passes
**     (FindRecord, DiskSpace, ...) are owned by the core; streams live in a
**     fixed table inside the platform.
**
** Sections
**   1. Compiler helpers
**   2. Directory search
**   3. Drives and directories
**   4. Files and attributes
**   5. Command interpreter
**   6. Clock
**   7. Keyboard and console
**   8. Text streams
**   9. BIOS and DOS information
**  10. Process: program path, environment, end
**  11. Process and memory records
**  12. Expanded memory (EMS)
**  13. Extended memory (XMS)
*/
#ifndef TRAX_PLATFORM_H
#define TRAX_PLATFORM_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

/* ===================================================== 1. Compiler helpers */

#if defined(__GNUC__)
#define TRAX_PRINTF(fmtIndex, firstArg) \
    __attribute__((format(printf, fmtIndex, firstArg)))
#define TRAX_NORETURN __attribute__((noreturn))
#else
#define TRAX_PRINTF(fmtIndex, firstArg)
#define TRAX_NORETURN
#endif

/* Bytes of the longest full DOS path, its zero included. */
const int16_t DOS_PATH_SIZE = 260;

/* Characters of the longest DOS command line (the command tail). */
const int16_t COMMAND_LINE_MAX = 127;

/* Characters of the longest /c: template a run takes: what the host's
** command interpreter holds on one line, and in the real-mode build the
** 57 that leave room for two paths in a 127-character command tail. */
#if defined(TRAX_REAL_MODE)
const int16_t TEMPLATE_MAX = 57;
#else
const int16_t TEMPLATE_MAX = 1023;
#endif

/* Bytes of the longest current directory of a drive, its zero included:
** DOS keeps 67 ("X:\" and 64 characters), the host a full DOS path. */
#if defined(TRAX_REAL_MODE)
const int16_t CURRENT_DIR_SIZE = 68;
#else
const int16_t CURRENT_DIR_SIZE = DOS_PATH_SIZE;
#endif

/* The DOS error numbers the operations give (the conventions above); the
** platforms and the core name them so. */
const int16_t DOS_FILE_NOT_FOUND = 2;
const int16_t DOS_PATH_NOT_FOUND = 3;
const int16_t DOS_TOO_MANY_FILES = 4;       /* no file handle left */
const int16_t DOS_ACCESS_DENIED = 5;
const int16_t DOS_INVALID_HANDLE = 6;
const int16_t DOS_MEMORY_CHAIN_DAMAGED = 7; /* the memory control blocks are destroyed */
const int16_t DOS_NO_MEMORY = 8;            /* not enough memory */
const int16_t DOS_INVALID_DRIVE = 15;
const int16_t DOS_CURRENT_DIRECTORY = 16;   /* the current directory cannot be removed */
const int16_t DOS_NO_MORE_FILES = 18;
const int16_t DOS_GENERAL_FAILURE = 31;     /* the host failed: an I/O error, a read-only file system */
const int16_t DOS_SHARING_VIOLATION = 32;

/* ===================================================== 2. Directory search */

/* Attribute bits of a directory entry (DOS). */
const uint8_t ATTR_READONLY = 0x01;
const uint8_t ATTR_HIDDEN = 0x02;
const uint8_t ATTR_SYSTEM = 0x04;
const uint8_t ATTR_VOLUME = 0x08;
const uint8_t ATTR_DIRECTORY = 0x10;
const uint8_t ATTR_ARCHIVE = 0x20;

/* Attribute mask that finds every entry, directories and the label included. */
const uint16_t FIND_ALL = 0xFFFF;

/* Attribute mask that finds every file, hidden and system ones included,
** and no directory or label. */
const uint16_t FIND_FILES = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;

/* A mask's high byte is no DOS attribute (DOS reads only the low one).
** Set to this, it says that the caller reads of each entry found only its
** name, size, date and time and whether it is a directory: where the mask
** finds hidden and system entries alike, the read-only, hidden, system and
** archive bits cannot change what is found, and the platform may leave
** them unread (and out of the record).  FIND_ALL's high byte asks nothing. */
const uint16_t FIND_NO_ATTRIBUTES = 0x0100;

/* One entry found by findFirst/findNext; what DOS keeps in the DTA. */
struct FindRecord {
    uint8_t attribute;    /* ATTR_* bits */
    uint16_t time;        /* DOS packed time: bits 0-4 seconds/2, 5-10 min, 11-15 hour */
    uint16_t date;        /* DOS packed date: bits 0-4 day, 5-8 month, 9-15 year-1980 */
    uint64_t size;        /* bytes */
    char name[13];        /* upper case, NAME.EXT, zero-terminated */
    uint8_t search[24];   /* the platform's own search state; the core never reads it */
};

/* Starts a search of `pattern` (may hold a drive and a directory; wildcards
** in the last component).  Returns 0 and fills `rec` when an entry was found,
** non-zero when none.  Entries come in DOS-name order. */
int16_t findFirst(const char* pattern, uint16_t attrMask, FindRecord* rec);

/* Goes on with the search `rec` was filled by.  0 while an entry was found. */
int16_t findNext(FindRecord* rec);

/* Looks again at the file a search of the current directory handed out
** in `rec`, as the file system holds it now: nothing read before (by an
** earlier search, a batch of looks, a helper) stands in for this look.
** Its attribute, date, time and size go into `rec`; the name and the
** search state stay, so the search goes on.  0 when the entry is still
** there and still a file, 2 when it is not, 8 when memory ran out. */
int16_t lookAgain(FindRecord* rec);

/* The subdirectories ("." and ".." left out) a search of `pattern` for
** every attribute finds, in search order: the names from position `first`
** on go into `names`, at most `room` of them.  Returns how many there are
** in all, -1 when the directory cannot be searched, -8 when memory ran
** out for it.
** `label` (13 bytes; may be null) gets the volume label when the search
** meets it, else an empty text. */
int32_t findSubdirs(const char* pattern, int32_t first, char (*names)[13], int16_t room, char* label);

/* The volume label of drive `drive` (1 = A:) as a search of its root for
** every attribute meets it, "WORK.DSK" style, into `label` (13 bytes); an
** empty text when the drive has none or its root cannot be searched. */
void volumeLabel(int16_t drive, char* label);

/* =============================================== 3. Drives and directories */

/* Changes the current directory of the drive the path names (the current
** drive when it names none).  Relative paths, "..", and absolute paths.
** 4 or 8 when no file handle or no memory was left to enter it. */
int16_t changeDir(const char* path);

/* Full path of the current directory of the current drive: drive letter,
** colon and backslash ("C:\\" or "C:\\TEXT\\OLD").  `buf` holds DOS_PATH_SIZE bytes. */
void currentDir(char* buf);

/* The current drive, 1 = A:. */
int16_t currentDrive();

/* Makes drive `drive` (1 = A:) current.  0 when it is now current, non-zero
** when no such drive exists (the current drive is then unchanged). */
int16_t setDrive(int16_t drive);

/* Free space of a drive, as DOS function 36h reports it.  The cluster
** counts are 32-bit, so that a drive larger than FAT16's 65,535 clusters
** reports its real size. */
struct DiskSpace {
    uint32_t totalClusters;
    uint32_t freeClusters;
    uint16_t sectorsPerCluster;
    uint16_t bytesPerSector;
};

/* `drive` 0 = current, 1 = A:.  0 on success. */
int16_t diskFree(int16_t drive, DiskSpace* out);

/* ================================================== 4. Files and attributes */

int16_t getAttributes(const char* path, uint8_t* attr);
int16_t setAttributes(const char* path, uint8_t attr);

/* 0 when the path names an existing file or directory. */
int16_t exists(const char* path);

/* Never replaces an existing file. */
int16_t renameFile(const char* from, const char* to);
int16_t deleteFile(const char* path);

/* Fails for a directory that is not empty or is current on its drive. */
int16_t removeDir(const char* path);

/* 1 when both paths name existing entries that are one file: the same
** device and inode, whatever names, drives, links or mounts reach them (on
** DOS: the same true name). */
int16_t sameFile(const char* a, const char* b);

/* The names the existing file `path` names has on its disk (its hard
** links; 1 on DOS), 0 when it names no file. */
int16_t fileLinks(const char* path);

/* Deletes the old file `path` names to make room for a new one: only a
** regular file (no directory, link or device), and even when it is
** read-only, without any change to its mode or attributes first, so that a
** hard link to it elsewhere stays as it was.  0 or a DOS error (5 for
** anything but a regular file, or a held run file). */
int16_t discardFile(const char* path);

/* The run's own files.  A file the run opened as its output, log or list
** file, and the log's backup, is held by its identity (`s` the stream open
** on it, or 0 for a file the run does not hold open: its entry is taken
** then).  Until releaseRunFiles, runFileNamed says 1 for every path that
** reaches a held file, by whatever name, drive, link or mount; on Linux
** the built-in command interpreter may not write, rename or delete one
** (DOS error 5).  0 or a DOS error; a device is never held. */
struct TextStream;
int16_t holdRunFile(const char* path, TextStream* s);
int16_t runFileNamed(const char* path);
void releaseRunFiles();

/* 1 when the last component of `path` is a name that two or more entries
** of its directory hold, so that it names none of them; `buf` (`size`
** bytes) then gets their names, separated by ", ".  0 otherwise (always on
** DOS, where every name is one entry's). */
int16_t nameHolders(const char* path, char* buf, int16_t size);

/* ================================================= 5. Command interpreter */

/* Runs `command` through the command interpreter, in the current directory.
** Returns the interpreter's exit status. */
int16_t runCommand(const char* command);

/* Runs "del" of the file a search of the current directory handed out in
** `rec`, whose last look (lookAgain) decides, as the command interpreter
** runs the line "del <its full path>", without a line to read: the entry
** the search holds goes, unless DOS rules keep it (hidden or system: not
** found; read-only, or one of the run's files: access denied), and the
** interpreter's messages are shown.  commandFailed() then tells, as after
** runCommand.  0 when it ran; -1 when the line must go to runCommand
** instead (a command interpreter outside the program is set; on DOS
** always: COMMAND.COM runs every command). */
int16_t deleteFoundFile(const FindRecord* rec);

/* The longest command line the command interpreter takes, in characters
** (COMMAND_LINE_MAX for COMMAND.COM's command tail). */
int16_t commandLineMax();

/* 1 when the command runCommand ran last could not do all it was asked
** for a reason outside the DOS rules: an I/O error, a full disk, a
** read-only file system, its directory gone.  A file that DOS rules keep
** (read-only, hidden, system, not found) is no such failure.  0 as well
** where an interpreter outside the program ran the command and cannot
** tell. */
int16_t commandFailed();

/* ================================================================ 6. Clock */

struct DosDate {
    int16_t day;      /* 1..31 */
    int16_t month;    /* 1..12 */
    int16_t year;     /* full year, 1995 */
    int16_t weekday;  /* 0 = Sunday */
};

struct DosTime {
    int16_t hour;
    int16_t minute;
    int16_t second;
    int16_t hundredths;
};

void today(DosDate* out);
void timeNow(DosTime* out);

/* ================================================== 7. Keyboard and console */

/* 1 when a key is waiting, 0 otherwise.  Never waits. */
int16_t keyPressed();

/* Reads one key without echo, waiting for it.  An extended key gives 0 and,
** at the next call, its scan code.  When the keyboard can give no more keys
** (end of redirected input) it gives a blank, which lets a pause go on. */
int16_t readKey();

/* Standard input byte by byte, as a console line input reads it (the
** core's readWord reads its words through these).  lineInputStart begins a
** read: console output is shown, and what is left of a key readKey read in
** part (a scan code to come, the LF of a CR) is dropped.  lineInputPeek
** gives the next byte without taking it (a console line is read when none
** is left); -1 at the end of input.  lineInputTake takes that byte, or the
** end itself: input that ended at a console line is done with.
** lineInputEnter: the CR just taken ended a line, and its LF, when it
** comes, goes with it. */
void lineInputStart();
int16_t lineInputPeek();
void lineInputTake();
void lineInputEnter();

/* Formatted console output (printf formats, code page 437 text). */
void consolePrint(const char* fmt, ...) TRAX_PRINTF(1, 2);

/* Non-zero once console output could not be written (a full disk, a closed
** or broken pipe, a standard output that was closed at start).  With
** `flush` 1 the output still held is written out first, so the answer
** covers everything printed so far. */
int16_t consoleLost(int16_t flush);
/* 1 when console output reaches a terminal, where a person watches it (on
** DOS: standard output is a character device), 0 when it goes into a file
** or a pipe. */
int16_t consoleIsTerminal();

/* Formats into a buffer (printf formats); the text is cut to size - 1 and
** always terminated.  Returns the length written. */
int16_t formatText(char* buf, int16_t size, const char* fmt, ...) TRAX_PRINTF(3, 4);

/* ======================================================== 8. Text streams */

/* A buffered text stream.  Lines end in '\n' inside the core; on disk they
** are CR LF.  Reading accepts CR LF or LF and stops at Ctrl-Z. */
struct TextStream;

/* Opens a file or a device (NUL, CON, PRN, LPT1..LPT3) by its DOS name.
** `mode` is "rt", "wt" (create or replace) or "at" (append, create).
** Returns 0 when it cannot be opened. */
TextStream* streamOpen(const char* name, const char* mode);

/* Reads up to size - 1 bytes, stopping after a line end: fgets.  A NUL
** byte, which no text holds, reads as FFh (which no DOS name holds), so a
** line is never cut short at it.  Returns 1
** when anything was read, 0 at the end of the stream or on error. */
int16_t streamReadLine(TextStream* s, char* buf, int16_t size);

/* Formatted write.  Errors show up at streamFlush and streamClose. */
void streamPrint(TextStream* s, const char* fmt, ...) TRAX_PRINTF(2, 3);

/* Hands everything written so far to the file or device.  0 on success,
** -1 when anything written was lost. */
int16_t streamFlush(TextStream* s);

/* Flushes and closes.  0 on success, -1 when anything written was lost. */
int16_t streamClose(TextStream* s);

/* ========================================== 9. BIOS and DOS information */

uint16_t equipmentList();     /* INT 11h equipment word */
uint16_t baseMemory();        /* INT 12h conventional memory, KB */
uint8_t printerStatus(int16_t port);  /* INT 17h AH=2, port 0..2: status byte */

struct DosVersion {
    uint8_t major;
    uint8_t minor;
};

void dosVersion(DosVersion* out);

/* ============================== 10. Process: program path, environment, end */

/* The program's own full path in DOS form (C:\\TOOLS\\TRAX.EXE). */
const char* programPath();

/* The name to show the user for the DOS path `path`, into `buf` (cut to
** size - 1): the path itself, or its host name where the path lies on no
** drive the user knows of (the program's own directory may lie outside
** every drive). */
void userPathName(const char* path, char* buf, int16_t size);

/* Environment string `index` (NAME=value), 0 past the last one. */
const char* environmentString(int16_t index);

/* Ends the process with `code`.  Console output is flushed and the console
** restored; streams the core opened are the core's to close first. */
TRAX_NORETURN void endProcess(int16_t code);

/* ============================================ 11. Process and memory records */

/* Segment of this program's process record (PSP; INT 21h AH=62h). */
uint16_t currentProcess();

/* The word at offset 16h of a process record: its parent's segment. */
uint16_t processParent(uint16_t psp);

/* The word at offset 2Ch of a process record: its environment's segment. */
uint16_t processEnvironment(uint16_t psp);

/* The word at offset 3 of the memory control block at segment - 1: the
** size of the block at `segment` in 16-byte paragraphs. */
uint16_t memoryBlockParagraphs(uint16_t segment);

/* Selects `drive` (1 = A:) as DOS function 0Eh does and gives the number
** of logical drives it returns. */
int16_t selectDriveAndCount(int16_t drive);

/* The segment just past this program's memory block (PSP word at 2). */
uint16_t ownBlockEnd();

/* What a request for FFFFh paragraphs (INT 21h AH=48h) gave. */
struct MemoryAnswer {
    uint16_t error; /* 0 granted, 7 chain damaged, 8 not enough memory */
    uint16_t value; /* granted: the block's segment; error 8: largest free block */
};

void largestFreeBlock(MemoryAnswer* out);

/* Gives a block back (INT 21h AH=49h). */
void releaseBlock(uint16_t segment);

/* ================================================== 12. Expanded memory (EMS) */

/* Registers of a software interrupt or a far call. */
struct CpuRegs {
    uint16_t ax, bx, cx, dx, si, di, ds, es;
    uint16_t carry; /* 1 when the carry flag came back set */
};

/* INT 67h with the registers; they come back as the manager left them. */
void emsCall(CpuRegs* regs);

/* DOS open for reading (AH=3Dh, mode 0): 0 and the handle, or the error. */
int16_t openDevice(const char* name, uint16_t* handle);

/* IOCTL get device information (AX=4400h): 0 and DX, or the error. */
int16_t deviceInfo(uint16_t handle, uint16_t* info);

/* DOS close (AH=3Eh). */
void closeHandle(uint16_t handle);

/* ================================================= 13. Extended memory (XMS) */

/* INT 2Fh with the registers (AX in, AL and ES:BX out). */
void multiplexInterrupt(CpuRegs* regs);

/* Far call to the extended-memory driver's entry with AX, BX, DX and DS:SI;
** AX, BX and DX come back. */
void callXmsEntry(uint32_t entry, CpuRegs* regs);

/* The real-mode address (segment in the high word, offset in the low word)
** of `size` bytes of the program's memory, for a move record and the
** buffers it names. */
uint32_t farAddress(const void* memory, uint16_t size);

#endif
