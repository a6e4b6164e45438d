/*
** hostfiles.h - directory search, DOS name patterns and entry attributes of
** the Linux layer, open to tests and to the other host sources.
*/
#ifndef TRAX_HOSTFILES_H
#define TRAX_HOSTFILES_H

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace host {

/* Number of searches kept at once; the least recently used one is dropped
** when a new search needs room.  A walk keeps one search per level, and the
** deepest path DOS can name has fewer levels than this. */
const int SEARCH_SLOTS = 160;

/* The 11-character form of a name (8 name characters, 3 extension
** characters, blank padded) as DOS compares it.  "." and ".." keep their
** dots.  false when `name` is not an 8.3 name. */
bool nameFields(const std::string& name, char out[11]);

/* The 11-character form of a search pattern: '*' fills the rest of its
** field with '?'; characters past a field's width are dropped. */
void patternFields(const std::string& pattern, char out[11]);

/* true when the DOS name matches the pattern, field by field: '?' matches
** any character or the blank padding. */
bool dosPatternMatches(const std::string& pattern, const std::string& name);

/* A host modification time as DOS date and time words (local time),
** clamped to 1980-01-01 .. 2107-12-31. */
void dosDateTime(time_t t, uint16_t* date, uint16_t* time);

/* DOS attributes a host entry has when nothing keeps them (dosattr.h):
** directory, read-only when the owner may not write, hidden when the host
** name begins with a dot, archive for regular files.  `st` is the stat of
** the entry (through a link). */
uint8_t attributesOf(const std::string& hostName, const struct stat& st);

/* A file size as the search gives it: the whole size of a regular file. */
uint64_t dosSize(const struct stat& st);

/* Free space in DOS form: 512-byte sectors, clusters as small as 32-bit
** cluster counts allow, so the figures are the file system's own. */
void scaleDiskSpace(uint64_t totalBytes, uint64_t freeBytes, DiskSpace* out);

/* Drops every kept search. */
void resetSearches();

/* Tells the searches that trax itself changed something on the host (a
** file written, deleted, renamed, a command run): what they kept of each
** entry's stat and attributes is looked at again. */
void noteHostChange();

/* The entry at `hostPath` changed (trax wrote to it, or an event told):
** what the searches kept of it is looked at again. */
void noteEntryChanged(const std::string& hostPath);

/* Drops what the searches kept of the entries. */
void forgetEntryData();

} // namespace host

#endif
