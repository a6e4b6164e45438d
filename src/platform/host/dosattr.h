/*
** dosattr.h - where the DOS attributes of a host entry are kept.
**
** On a FAT file system (vfat, msdos) the kernel keeps the real attribute
** byte; it is read and written through the FAT attribute ioctls.  Elsewhere
** a user.DOSATTRIB extended attribute, as Samba, Wine, dosemu2 and
** DOSBox-staging write it, holds it.  A file without either gets its
** attributes from the host: read-only when the owner may not write, hidden
** when its name begins with a dot, archive when it is a regular file.
**
** The directory bit always comes from the host; the volume bit never.
*/
#ifndef TRAX_HOST_DOSATTR_H
#define TRAX_HOST_DOSATTR_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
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

/* The DOS attributes of the host entry at `hostPath` (named `hostName` in
** its directory); `st` is its stat, through a link.  What the file system
** keeps for a file is remembered per inode while the inode's change time
** stays (writing either kind of attribute changes it), under the same
** settling rule as directory listings (hostdrives.h). */
uint8_t entryAttributes(const std::string& hostPath, const std::string& hostName,
                        const struct stat& st);

/* Keeps read-only, hidden, system and archive of `attr` for the entry at
** `hostPath`; the owner's write permission follows read-only wherever the
** kernel does not do that itself.  Where the file system keeps no extended
** attributes only read-only is kept.  0 on success. */
int storeAttributes(const std::string& hostPath, const struct stat& st, uint8_t attr);

/* For a search that reads the values of many entries itself (scan.h):
** true when the attribute byte of entries on the file system of `path`
** (whose stat `st` is) is kept in user.DOSATTRIB and not yet known to be
** missing there.  False on FAT (the ioctls) and where the file system keeps
** no extended attributes: entryAttributes is the way there. */
bool attributesInValue(const std::string& path, const struct stat& st);

/* The DOS attributes of an entry whose user.DOSATTRIB the caller read: `n`
** bytes of `value`, or n = -1 with the read's errno in `error`.  The same as
** entryAttributes gives for an entry attributesInValue says yes to. */
uint8_t entryAttributesFrom(const std::string& hostName, const struct stat& st, ssize_t n,
                            int error, const unsigned char* value);

/* Forgets what is known of the file systems (FAT or not, extended attributes
** or not). */
void forgetFileSystems();

} // namespace host

#endif
