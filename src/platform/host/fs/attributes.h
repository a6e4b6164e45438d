/*
** attributes.h - where the DOS attributes of a host entry are kept, and the
** DOS form of its date and size.
**
** On a FAT file system (vfat, msdos) the kernel keeps the real attribute
** byte; it is read and written through the FAT attribute ioctls.  Elsewhere
** a user.DOSATTRIB extended attribute, as Samba, Wine, dosemu2 and
** DOSBox-staging write it, holds it.  A file without either gets its
** attributes from the host: read-only when the owner may not write, hidden
** when its name begins with a dot, archive when it is a regular file.
** File systems without extended attributes work: the host's attributes
** serve there.
**
** The directory bit always comes from the host; the volume bit never.
** Every entry is named by the descriptor of its directory and its name.
*/
#ifndef TRAX_HOST_FS_ATTRIBUTES_H
#define TRAX_HOST_FS_ATTRIBUTES_H

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace host {

/* Name of the extended attribute. */
extern const char* const DOSATTRIB_NAME;

/* The attribute byte a user.DOSATTRIB value holds.  Two forms:
**   - text "0x" and hex digits, with or without a terminating zero;
**   - Samba's binary form: a zero-terminated hex text (empty, or the same
**     attribute), then, aligned, a 16-bit version twice (the version and
**     its union's switch), then, 4-aligned, the version's record.
**     Versions 3, 4 and 5 begin with a 32-bit valid-flags word and the
**     32-bit attribute; the attribute counts when flag 1 is set.
** All numbers are little-endian.  false when the value holds none. */
bool parseDosAttrib(const unsigned char* data, size_t size, uint8_t* attr);

/* DOS attributes a host entry has when nothing keeps them: directory,
** read-only when the owner may not write, hidden when the host name begins
** with a dot, archive for regular files. */
uint8_t attributesOf(const std::string& hostName, const struct stat& st);

/* A host modification time as DOS date and time words (local time),
** clamped to 1980-01-01 .. 2107-12-31. */
void dosDateTime(time_t t, uint16_t* date, uint16_t* time);

/* The size of a regular file; 0 for anything else. */
uint64_t dosSize(const struct stat& st);

/* How the attributes of entries on the file system of `st` are read. */
enum class AttrSource { Value, Fat, Host };

/* `dirFd` is a directory on that file system. */
AttrSource attributeSource(int dirFd, const struct stat& st);

/* Raw read of an entry's user.DOSATTRIB (through a link when `follow`):
** safe on any thread.  The size read, or -1 with errno. */
ssize_t readAttributeValue(int dirFd, const char* name, bool follow, unsigned char* buf,
                           size_t size);

/* The attributes of an entry whose value was read: `n` bytes of `value`,
** or n = -1 with the read's errno in `error`.  A file system found without
** extended attributes is remembered as such. */
uint8_t attributesFromValue(const std::string& hostName, const struct stat& st, ssize_t n,
                            int error, const unsigned char* value);

/* The attributes of entry `name` of `dirFd`, whatever keeps them. */
uint8_t readAttributes(int dirFd, const std::string& name, bool follow, const struct stat& st);

/* Keeps read-only, hidden, system and archive of `attr` for entry `name` of
** `dirFd` (`st` its stat); the owner's write permission follows read-only
** wherever the kernel does not do that itself.  Where the file system keeps
** no extended attributes only read-only is kept.  0 on success. */
int storeAttributes(int dirFd, const std::string& name, const struct stat& st, uint8_t attr);

} // namespace host

#endif
