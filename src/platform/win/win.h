/*
** win.h - what the files of the Windows platform share: text in UTF-16,
** UTF-8 and code page 437, the listing and naming of directories, paths
** resolved to the long names Windows acts on, console output and the
** state the console is put back to.
**
** trax on Windows is a console program over the system's own drives.  It
** lists every directory itself ("dir\*", never a pattern handed to
** Windows, whose wildcards also match short names) and gives each entry
** its DOS name by the rules the Linux build uses (platform/common/naming.h):
** the long name when it is a valid 8.3 name, else the volume's short name
** when no other entry claims it, else trax's alias.  Every operation then
** names the entry by its long name.
*/
#ifndef TRAX_WIN_WIN_H
#define TRAX_WIN_WIN_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace win {

/* ================================================================ text.cpp */

std::string utf8Of(const std::wstring& wide);
std::wstring wideOfUtf8(const std::string& utf8);

/* Code page 437 bytes as Unicode, and back ('?' for what 437 lacks, or
** `missing`). */
std::wstring wideOfCp437(const char* text, size_t n);
std::wstring wideOfCp437(const std::string& text);
std::string cp437OfWide(const std::wstring& wide, char missing = '?');

/* ============================================================= listing.cpp */

/* One entry of a directory as FindFirstFileExW lists it. */
struct RawEntry {
    std::wstring longName;
    std::wstring shortName; /* empty when the volume gives none */
    uint32_t attributes = 0; /* FILE_ATTRIBUTE_* */
    uint64_t writeTime = 0;  /* FILETIME, UTC */
    uint64_t size = 0;
};

struct Entry {
    RawEntry raw;
    std::string hostName; /* the long name in UTF-8, as the alias hash reads it */
    char dosName[13];
    bool aliased = false; /* the DOS name is not the long name itself */
};

/* A directory named: entries with a DOS name, in DOS-name order, and the
** names two or more entries claim, with the long names of those entries. */
struct Listing {
    std::wstring path; /* the long path, "C:\\dir" ("C:\\" at a root) */
    std::vector<Entry> entries;
    std::vector<std::pair<std::string, std::string>> contested; /* DOS name, "a, b" in code page 437 */
    uint64_t generation = 0;
};

/* Names a directory's entries (pure: the unit tests feed it). */
void nameEntries(std::vector<RawEntry>& raw, Listing* out);

/* Lists and names the directory at the long path; false when it cannot be
** listed. */
bool listDirectory(const std::wstring& path, Listing* out);

/* The entry of a listing that a name given in code page 437 names: by its
** DOS name, else by its long name (case ignored); -1 for none. */
int32_t findEntry(const Listing& listing, const std::string& name);

/* true when a search pattern (code page 437, 8.3 fields) reaches the
** entry: its DOS name matches, and an aliased entry's long name matches a
** wildcard pattern too, so "*.HTM" never reaches "page.html". */
bool patternReaches(const std::string& pattern, const Entry& e);

/* DOS date and time of a FILETIME in local time as the C library's
** localtime computes it, clamped to 1980-2107. */
void dosDateTime(uint64_t fileTime, uint16_t* date, uint16_t* time);

/* DOS attribute bits of FILE_ATTRIBUTE_* bits. */
uint8_t dosAttributes(uint32_t attributes);

/* =============================================================== files.cpp */

/* A DOS path resolved. */
struct Resolved {
    int drive = 0;              /* 0 = A: */
    std::wstring longPath;      /* what Windows acts on */
    std::wstring parent;        /* the long path of its directory ("" for a root) */
    std::string dosPath;        /* "C:\\DIR\\NAME.EXT" */
    bool exists = false;
    bool root = false;
    uint32_t attributes = 0;    /* FILE_ATTRIBUTE_* of an existing entry */
};

/* 0 and the path resolved (the last component need not exist), 3 when a
** directory on the way is missing, 15 for a drive that does not exist. */
int16_t resolvePath(const char* dosPath, Resolved* out, bool fresh = true);

/* The long path of the current directory of the current drive. */
std::wstring currentLongDir();

/* Every listing read before is out of date (something may have changed). */
void noteChange();

/* The command with each DOS path in it made the long path Windows knows
** (quoted where it needs quotes): the command then reaches the very files
** trax named, never another file through a short name. */
std::wstring commandWithLongPaths(const std::string& command);

/* The DOS path of a long path ("C:\\Program Files\\trax.exe" ->
** "C:\\PROGRA~1\\TRAX.EXE"); its own spelling in code page 437 where a
** level has no DOS name. */
std::string dosPathOfLong(const std::wstring& longPath);

/* Windows' error as a DOS error number. */
int16_t dosError(unsigned long windowsError);

/* Drive letters Windows knows, bit 0 = A:. */
uint32_t knownDrives();

void releaseHeldDirectories();

/* ============================================================= console.cpp */

void consoleStart();
void consoleWrite(const char* bytes, size_t n);
void consoleFlush();
/* The DOS key of a console key event (a KEY_EVENT_RECORD): a character
** in code page 437, or 0 with the key's scan code in `scan` (an extended
** key: F1 gives 0 and 59); -1 for an event that is no key (a release, a
** shift key alone). */
int dosKeyOfEvent(const void* event, int* scan);

/* Puts the console's modes and code pages back as they were at the start;
** safe to call more than once and from the Ctrl-C handler. */
void consoleRestore();

/* ============================================================= streams.cpp */

/* The file handle a stream holds, or INVALID_HANDLE_VALUE (a device). */
void* streamHandle(TextStream* s);

/* true for NUL, CON, PRN, AUX, COM1-9, LPT1-9 and CLOCK$ (any extension). */
bool isDevice(const std::string& name);

/* The last component of a DOS name without its extension, upper case, as
** DOS matches device names ("C:\DEV\EMMXXXX0.X" gives "EMMXXXX0"). */
std::string deviceBase(const char* name);

} // namespace win

#endif
