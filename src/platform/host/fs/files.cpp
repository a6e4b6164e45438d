/*
** files.cpp - operations on entries of held levels (files.h) and the file
** operations of the seam: attributes, exists, rename, delete, remove
** directory.
**
** Sections
**   1. Free space in DOS form
**   2. Opening and writing
**   3. Deleting, renaming, directories
**   4. The seam
*/
#include "platform/host/fs/files.h"
#include "platform/host/fs/runfiles.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <algorithm>

#include "platform/host/fs/attributes.h"
#include "platform/host/fs/levels.h"
#include "platform/host/sys.h"

namespace host {

/* ======================================================= 1. Free space */

void scaleDiskSpace(uint64_t totalBytes, uint64_t freeBytes, DiskSpace* out)
{
    if (freeBytes > totalBytes) {
        freeBytes = totalBytes;
    }
    uint16_t sectorBytes = 512;
    uint64_t clusterBytes = 512;
    uint16_t sectors = 1;
    while (totalBytes / clusterBytes > 0xFFFFFFFFu && sectors < 0x8000) {
        sectors = static_cast<uint16_t>(sectors * 2);
        clusterBytes *= 2;
    }
    /* Past 64 PiB the sectors grow too (to 4 EiB), so that the figures
    ** derived from the counts stay the true ones. */
    while (totalBytes / clusterBytes > 0xFFFFFFFFu && sectorBytes < 0x8000) {
        sectorBytes = static_cast<uint16_t>(sectorBytes * 2);
        clusterBytes *= 2;
    }
    out->bytesPerSector = sectorBytes;
    out->sectorsPerCluster = sectors;
    uint64_t total = totalBytes / clusterBytes;
    if (total <= 0xFFFFFFFFu) {
        out->totalClusters = static_cast<uint32_t>(total);
        out->freeClusters = static_cast<uint32_t>(freeBytes / clusterBytes);
        return;
    }
    /* Too big even with the largest cluster: the counts keep the ratio. */
    out->totalClusters = 0xFFFFFFFFu;
    while (totalBytes > 0xFFFFFFFFu) {
        totalBytes >>= 1; /* keeps free * 0xFFFFFFFF within 64 bits */
        freeBytes >>= 1;
    }
    out->freeClusters = static_cast<uint32_t>(freeBytes * 0xFFFFFFFFu / totalBytes);
}

/* ======================================================= 2. Opening and writing */

static const unsigned char CTRL_Z = 0x1A;

/* The entry of an existing path, or null. */
static Entry* entryOf(const HostPath& path)
{
    if (!path.exists || path.isRoot || path.dir == nullptr || path.index < 0 ||
        static_cast<size_t>(path.index) >= path.dir->entries.size()) {
        return nullptr;
    }
    Entry* e = &path.dir->entries[static_cast<size_t>(path.index)];
    return e->gone ? nullptr : e;
}

bool clearToCreate(HostPath& path)
{
    path.holders = freshHolders(*path.dir, path.newDosName, path.name);
    return path.holders.empty();
}

static int openForReading(const HostPath& path, const Entry& e)
{
    /* O_NONBLOCK: an entry replaced by a pipe never blocks the open. */
    int fd = hostsys::openAt(path.dir->fd, e.hostName.c_str(),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | (e.link ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT) {
            removeEntry(*path.dir, static_cast<uint32_t>(path.index)); /* gone since it was read */
            errno = ENOENT;
        }
        return -1;
    }
    struct stat st;
    if (hostsys::statFd(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        hostsys::closeFd(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

/* Drops a Ctrl-Z at the end of a file opened for appending. */
static void dropEndMark(int dirFd, const char* name, int fd, off_t size)
{
    int probe = hostsys::openAt(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    unsigned char last = 0;
    if (probe < 0) {
        return;
    }
    if (hostsys::seekFd(probe, size - 1, SEEK_SET) >= 0 && hostsys::readFd(probe, &last, 1) == 1 &&
        last == CTRL_Z) {
        hostsys::truncateFd(fd, size - 1);
    }
    hostsys::closeFd(probe);
}

void addCreatedFile(Level& level, HostPath& path)
{
    int32_t at = addEntry(level, path.name, EntryKind::File);
    if (at >= 0) {
        path.index = at;
        path.exists = true;
        path.kind = EntryKind::File;
        path.dosParts.back() = level.entries[static_cast<size_t>(at)].dosName;
    }
}

int openEntry(HostPath& path, OpenMode mode)
{
    if (path.isRoot || path.dir == nullptr || path.dir->detached) {
        errno = ENOENT;
        return -1;
    }
    Level& level = *path.dir;
    Entry* e = entryOf(path);
    if (path.exists && (e == nullptr || e->kind != EntryKind::File)) {
        errno = EISDIR;
        return -1;
    }
    if (mode == OpenMode::Read) {
        if (e == nullptr) {
            errno = ENOENT;
            return -1;
        }
        return openForReading(path, *e);
    }
    if (!checkLevel(level)) {
        errno = ENOENT; /* moved or replaced since: nothing is written there */
        return -1;
    }
    if (e == nullptr) {
        if (!clearToCreate(path)) {
            errno = EACCES;
            return -1;
        }
        /* A new name never follows a link nor meets another file: O_EXCL. */
        int fd = hostsys::openAt(level.fd, path.name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | (mode == OpenMode::Append ? O_APPEND : 0),
                                 0666);
        if (fd < 0 && errno == EEXIST) {
            path.holders = {path.name}; /* came since the listing */
            errno = EACCES;
        }
        if (fd >= 0) {
            addCreatedFile(level, path);
        }
        return fd;
    }
    /* Read-only is decided by a look at the file now: its mode and its DOS
    ** attributes wherever they are kept, never by what was read before. */
    struct stat st;
    if (e->link || hostsys::statAt(level.fd, e->hostName.c_str(), &st, false) != 0 ||
        !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 ||
        (readAttributes(level.fd, e->hostName, false, st) & ATTR_READONLY) != 0) {
        errno = EACCES; /* a link, a read-only file */
        return -1;
    }
    /* A file with more than one name is never written in place: the bytes
    ** would change it under its other names too, which may lie outside the
    ** drive.  It is truncated only once the open file shows one name. */
    int fd = hostsys::openAt(level.fd, e->hostName.c_str(),
                             O_WRONLY | O_NOFOLLOW | O_NONBLOCK | (mode == OpenMode::Append ? O_APPEND : 0));
    if (fd >= 0) {
        struct stat now;
        if (hostsys::statFd(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_nlink > 1) {
            hostsys::closeFd(fd);
            errno = EACCES;
            return -1;
        }
        if (mode == OpenMode::Write && hostsys::truncateFd(fd, 0) != 0) {
            int error = errno;
            hostsys::closeFd(fd);
            errno = error;
            return -1;
        }
    }
    if (fd >= 0 && mode == OpenMode::Append && st.st_size > 0) {
        dropEndMark(level.fd, e->hostName.c_str(), fd, st.st_size);
    }
    dropLook(level, static_cast<uint32_t>(path.index));
    return fd;
}

void noteWritten(const HostPath& path)
{
    if (path.dir != nullptr && path.index >= 0) {
        dropLook(*path.dir, static_cast<uint32_t>(path.index));
    }
}

bool entryIdentity(const HostPath& path, bool follow, dev_t* dev, ino_t* ino)
{
    struct stat st;
    if (path.isRoot && path.dir != nullptr) {
        *dev = path.dir->dev;
        *ino = path.dir->ino;
        return true;
    }
    const Entry* e = entryOf(path);
    if (e == nullptr || hostsys::statAt(path.dir->fd, e->hostName.c_str(), &st, follow && e->link) != 0) {
        return false;
    }
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

/* ======================================================= 3. Deleting, renaming, directories */

static bool changeFailed; /* a change failed since takeChangeFailure */

void noteChangeFailure()
{
    changeFailed = true;
}

bool takeChangeFailure()
{
    bool failed = changeFailed;
    changeFailed = false;
    return failed;
}

/* The attributes of an existing entry, looked at when not yet this visit. */
static bool attributesOfEntry(const HostPath& path, uint8_t* attr)
{
    if (path.isRoot) {
        *attr = ATTR_DIRECTORY;
        return true;
    }
    if (entryOf(path) == nullptr || !lookAtOne(*path.dir, static_cast<uint32_t>(path.index))) {
        return false;
    }
    *attr = path.dir->entries[static_cast<size_t>(path.index)].attribute;
    return true;
}

int deleteEntry(HostPath& path)
{
    Entry* e = entryOf(path);
    if (e == nullptr || e->kind != EntryKind::File) {
        return DOS_FILE_NOT_FOUND;
    }
    uint8_t attr = 0;
    if (!attributesOfEntry(path, &attr)) {
        return DOS_FILE_NOT_FOUND;
    }
    if ((attr & ATTR_READONLY) != 0) {
        return DOS_ACCESS_DENIED;
    }
    if (!checkLevel(*path.dir)) {
        noteChangeFailure();
        return DOS_PATH_NOT_FOUND;
    }
    if (hostsys::unlinkAt(path.dir->fd, path.dir->entries[static_cast<size_t>(path.index)].hostName.c_str()) != 0) {
        if (errno == ENOENT) {
            removeEntry(*path.dir, static_cast<uint32_t>(path.index));
            return DOS_FILE_NOT_FOUND;
        }
        noteChangeFailure();
        return DOS_ACCESS_DENIED;
    }
    removeEntry(*path.dir, static_cast<uint32_t>(path.index));
    return 0;
}

int deleteLookedAt(Level& level, uint32_t index)
{
    if (level.detached) {
        return DOS_PATH_NOT_FOUND;
    }
    if (index >= level.entries.size()) {
        return DOS_FILE_NOT_FOUND;
    }
    Entry& e = level.entries[index];
    if (e.look == Look::Unknown) {
        lookAtOne(level, index);
    }
    if (e.gone || e.kind != EntryKind::File || e.look != Look::Seen ||
        (e.attribute & (ATTR_HIDDEN | ATTR_SYSTEM)) != 0) {
        return DOS_FILE_NOT_FOUND; /* DEL's search does not find it */
    }
    /* A run file by the identity that same look found; a link (whose
    ** look found its target) is looked at itself as well. */
    dev_t dev;
    ino_t ino;
    bool runFile = false;
    if (!e.link && lookedIdentity(level, index, &dev, &ino)) {
        runFile = isRunFileIdentity(dev, ino);
    } else {
        HostPath path;
        path.drive = level.drive;
        path.dir = level.shared_from_this();
        path.index = static_cast<int32_t>(index);
        path.exists = true;
        path.kind = EntryKind::File;
        path.name = e.hostName;
        runFile = isRunFile(path);
    }
    if (runFile || (e.attribute & ATTR_READONLY) != 0) {
        return DOS_ACCESS_DENIED;
    }
    if (!checkLevel(level)) {
        noteChangeFailure();
        return DOS_ACCESS_DENIED;
    }
    if (hostsys::unlinkAt(level.fd, e.hostName.c_str()) != 0) {
        if (errno == ENOENT) {
            removeEntry(level, index);
            return DOS_FILE_NOT_FOUND;
        }
        noteChangeFailure();
        return DOS_ACCESS_DENIED;
    }
    removeEntry(level, index);
    return 0;
}

/* true when the directory entry `path` names is a drive's current directory
** or on the way to one. */
static bool holdsCurrent(const HostPath& path)
{
    dev_t dev;
    ino_t ino;
    return entryIdentity(path, false, &dev, &ino) && holdsCurrentDir(dev, ino);
}

int renameEntry(HostPath& from, HostPath& to)
{
    Entry* e = entryOf(from);
    if (e == nullptr) {
        return DOS_FILE_NOT_FOUND;
    }
    if (to.exists || to.isRoot || to.dir == nullptr || to.drive != from.drive) {
        return DOS_ACCESS_DENIED;
    }
    EntryKind kind = e->kind;
    if (kind == EntryKind::Directory && holdsCurrent(from)) {
        return DOS_ACCESS_DENIED;
    }
    if (!checkLevel(*from.dir) || !checkLevel(*to.dir)) {
        noteChangeFailure();
        return DOS_PATH_NOT_FOUND;
    }
    if (!clearToCreate(to)) {
        return DOS_ACCESS_DENIED;
    }
    std::string oldName = e->hostName;
    int result = hostsys::renameNoReplaceAt(from.dir->fd, oldName.c_str(), to.dir->fd, to.name.c_str());
    if (result != 0 && (errno == EINVAL || errno == ENOSYS) && kind == EntryKind::File) {
        /* A file system without RENAME_NOREPLACE: a new link never replaces. */
        result = hostsys::linkAt(from.dir->fd, oldName.c_str(), to.dir->fd, to.name.c_str());
        if (result == 0 && hostsys::unlinkAt(from.dir->fd, oldName.c_str()) != 0) {
            hostsys::unlinkAt(to.dir->fd, to.name.c_str());
            result = -1;
        }
    }
    if (result != 0) {
        /* A name that came meanwhile, or a source gone, is DOS's refusal. */
        int err = errno;
        if (err == EEXIST) {
            to.holders = {to.name};
        } else if (err != ENOENT) {
            noteChangeFailure();
        }
        errno = err;
        return errno == ENOENT ? DOS_FILE_NOT_FOUND : DOS_ACCESS_DENIED;
    }
    bool wasLink = e->link;
    removeEntry(*from.dir, static_cast<uint32_t>(from.index));
    int32_t at = addEntry(*to.dir, to.name, kind);
    if (at >= 0 && from.dir == to.dir) {
        passOverRenamed(*to.dir, static_cast<uint32_t>(from.index), static_cast<uint32_t>(at));
    }
    if (at >= 0) {
        to.dir->entries[static_cast<size_t>(at)].link = wasLink;
        to.index = at;
        to.exists = true;
        to.kind = kind;
    }
    return 0;
}

int makeDirEntry(HostPath& path)
{
    if (path.exists || path.isRoot || path.dir == nullptr) {
        return DOS_ACCESS_DENIED;
    }
    if (!checkLevel(*path.dir) || !clearToCreate(path)) {
        return DOS_ACCESS_DENIED;
    }
    if (hostsys::makeDirAt(path.dir->fd, path.name.c_str(), 0777) != 0) {
        if (errno == EEXIST) {
            path.holders = {path.name};
        }
        return DOS_ACCESS_DENIED;
    }
    int32_t at = addEntry(*path.dir, path.name, EntryKind::Directory);
    if (at >= 0) {
        path.index = at;
        path.exists = true;
        path.kind = EntryKind::Directory;
    }
    return 0;
}

int removeDirEntry(HostPath& path)
{
    Entry* e = entryOf(path);
    if (e == nullptr || e->kind != EntryKind::Directory) {
        return path.isRoot ? DOS_ACCESS_DENIED : DOS_PATH_NOT_FOUND;
    }
    if (holdsCurrent(path)) {
        return DOS_CURRENT_DIRECTORY;
    }
    if (!checkLevel(*path.dir)) {
        return DOS_PATH_NOT_FOUND;
    }
    /* rmdir fails for a directory holding anything, hidden entries and
    ** entries DOS cannot see included. */
    if (hostsys::removeDirAt(path.dir->fd, e->hostName.c_str()) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST) {
            return DOS_ACCESS_DENIED; /* not empty: DOS's refusal */
        }
        if (errno == ENOENT) {
            removeEntry(*path.dir, static_cast<uint32_t>(path.index));
            return DOS_PATH_NOT_FOUND;
        }
        noteChangeFailure();
        return DOS_GENERAL_FAILURE;
    }
    removeEntry(*path.dir, static_cast<uint32_t>(path.index));
    return 0;
}

/* Resolves a path that must name an existing entry (a drive root counts). */
static bool existingPath(const char* text, HostPath* out)
{
    return resolveDosPath(text, out) == RESOLVE_OK && out->exists;
}

} // namespace host

/* ======================================================= 4. The seam */

int16_t getAttributes(const char* path, uint8_t* attr)
{
    host::HostPath target;
    if (!host::existingPath(path, &target) || !host::attributesOfEntry(target, attr)) {
        return DOS_FILE_NOT_FOUND;
    }
    return 0;
}

int16_t setAttributes(const char* path, uint8_t attr)
{
    host::HostPath target;
    if (!host::existingPath(path, &target) || target.isRoot) {
        return DOS_FILE_NOT_FOUND;
    }
    bool isDir = target.kind == host::EntryKind::Directory;
    if ((attr & ATTR_VOLUME) != 0 || ((attr & ATTR_DIRECTORY) != 0 && !isDir)) {
        return DOS_ACCESS_DENIED;
    }
    host::Entry& e = target.dir->entries[static_cast<size_t>(target.index)];
    struct stat st;
    if (e.link || !host::checkLevel(*target.dir) ||
        hostsys::statAt(target.dir->fd, e.hostName.c_str(), &st, false) != 0) {
        return DOS_ACCESS_DENIED; /* nothing is changed through a link */
    }
    int result = host::storeAttributes(target.dir->fd, e.hostName, st, attr);
    host::dropLook(*target.dir, static_cast<uint32_t>(target.index));
    return result == 0 ? 0 : DOS_ACCESS_DENIED;
}

int16_t exists(const char* path)
{
    host::HostPath target;
    return host::existingPath(path, &target) ? 0 : DOS_FILE_NOT_FOUND;
}

int16_t renameFile(const char* from, const char* to)
{
    host::HostPath source;
    host::HostPath dest;
    if (!host::existingPath(from, &source) || source.isRoot) {
        return DOS_FILE_NOT_FOUND;
    }
    if (host::resolveDosPath(to, &dest) != host::RESOLVE_OK) {
        return DOS_PATH_NOT_FOUND;
    }
    if (host::isRunFile(source) || host::isRunFile(dest)) {
        return DOS_ACCESS_DENIED;
    }
    return static_cast<int16_t>(host::renameEntry(source, dest));
}

int16_t deleteFile(const char* path)
{
    host::HostPath target;
    if (!host::existingPath(path, &target)) {
        return DOS_FILE_NOT_FOUND;
    }
    if (host::isRunFile(target)) {
        return DOS_ACCESS_DENIED;
    }
    return static_cast<int16_t>(host::deleteEntry(target));
}

int16_t removeDir(const char* path)
{
    host::HostPath target;
    if (!host::existingPath(path, &target)) {
        return DOS_PATH_NOT_FOUND;
    }
    return static_cast<int16_t>(host::removeDirEntry(target));
}

int16_t nameHolders(const char* path, char* buf, int16_t size)
{
    if (buf == nullptr || size <= 0) {
        return 0;
    }
    buf[0] = 0;
    host::HostPath target;
    if (path == nullptr || host::resolveDosPath(path, &target) != host::RESOLVE_OK || target.exists ||
        target.holders.empty()) {
        return 0;
    }
    std::string text = host::holdersText(target.holders);
    size_t n = std::min(text.size(), static_cast<size_t>(size) - 1);
    memcpy(buf, text.data(), n);
    buf[n] = 0;
    return 1;
}
