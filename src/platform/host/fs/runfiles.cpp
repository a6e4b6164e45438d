/*
** runfiles.cpp - the run's own files by device and inode, and the seam's
** calls that compare, count and discard files by what they are rather
** than by the name that reached them.
**
** A drive letter, a drive nested in another, a bind mount and every
** spelling of a name reach the same inode, so the identity is what tells
** a run's file from the user's.
*/
#include "platform/host/fs/runfiles.h"

#include <errno.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "platform/host/fs/files.h"
#include "platform/host/fs/levels.h"
#include "platform/host/fs/streams.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

namespace {

/* The identities held; a run holds at most four files. */
std::vector<std::pair<dev_t, ino_t>> held;

bool isHeld(dev_t dev, ino_t ino)
{
    for (const auto& h : held) {
        if (h.first == dev && h.second == ino) {
            return true;
        }
    }
    return false;
}

/* The file an existing path names: its entry, or where a link leads. */
bool existingFile(const char* text, HostPath* path)
{
    return text != nullptr && deviceOf(text) == DEVICE_NONE && resolveDosPath(text, path) == RESOLVE_OK &&
           path->exists && !path->isRoot;
}

} // namespace

bool isRunFileIdentity(dev_t dev, ino_t ino)
{
    return isHeld(dev, ino);
}

bool isRunFile(const HostPath& path)
{
    if (held.empty() || !path.exists || path.isRoot) {
        return false;
    }
    dev_t dev;
    ino_t ino;
    bool read = entryIdentity(path, false, &dev, &ino);
    if (read && isHeld(dev, ino)) {
        return true;
    }
    /* Only a link leads to another file: for any other entry that look
    ** was the whole answer. */
    bool link = path.dir != nullptr && path.index >= 0 &&
                static_cast<size_t>(path.index) < path.dir->entries.size() &&
                path.dir->entries[static_cast<size_t>(path.index)].link;
    return (!read || link) && entryIdentity(path, true, &dev, &ino) && isHeld(dev, ino);
}

} // namespace host

int16_t holdRunFile(const char* path, TextStream* s)
{
    dev_t dev;
    ino_t ino;
    if (s != nullptr) {
        if (!host::streamIdentity(s, &dev, &ino)) {
            return 0; /* a device */
        }
    } else {
        host::HostPath where;
        if (!host::existingFile(path, &where) || !host::entryIdentity(where, false, &dev, &ino)) {
            return DOS_FILE_NOT_FOUND;
        }
    }
    if (!host::isHeld(dev, ino)) {
        host::held.emplace_back(dev, ino);
    }
    return 0;
}

int16_t runFileNamed(const char* path)
{
    if (host::held.empty()) {
        return 0;
    }
    /* The walk asks just after its deciding look at the file: that look's
    ** identity answers (a link is looked at itself as well), without the
    ** path being resolved again when it names the very entry looked at. */
    dev_t dev;
    ino_t ino;
    if (host::lookedIdentityNamed(path, &dev, &ino)) {
        return host::isHeld(dev, ino) ? 1 : 0;
    }
    host::HostPath where;
    if (!host::existingFile(path, &where)) {
        return 0;
    }
    if (!where.isRoot && where.dir != nullptr && where.index >= 0 &&
        !where.dir->entries[static_cast<size_t>(where.index)].link &&
        host::lookedIdentity(*where.dir, static_cast<uint32_t>(where.index), &dev, &ino)) {
        return host::isHeld(dev, ino) ? 1 : 0;
    }
    return host::isRunFile(where) ? 1 : 0;
}

void releaseRunFiles() { host::held.clear(); }

int16_t sameFile(const char* a, const char* b)
{
    host::HostPath pa;
    host::HostPath pb;
    dev_t da, db;
    ino_t ia, ib;
    return host::existingFile(a, &pa) && host::existingFile(b, &pb) &&
                   host::entryIdentity(pa, true, &da, &ia) && host::entryIdentity(pb, true, &db, &ib) &&
                   da == db && ia == ib
               ? 1
               : 0;
}

int16_t fileLinks(const char* path)
{
    host::HostPath where;
    struct stat st;
    if (!host::existingFile(path, &where) || where.kind != host::EntryKind::File ||
        hostsys::statAt(where.dir->fd, where.name.c_str(), &st, false) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    return st.st_nlink > 32767 ? 32767 : static_cast<int16_t>(st.st_nlink);
}

int16_t discardFile(const char* path)
{
    host::HostPath where;
    if (!host::existingFile(path, &where)) {
        return DOS_FILE_NOT_FOUND;
    }
    struct stat st;
    if (where.kind != host::EntryKind::File || host::isRunFile(where) ||
        hostsys::statAt(where.dir->fd, where.name.c_str(), &st, false) != 0 || !S_ISREG(st.st_mode)) {
        return DOS_ACCESS_DENIED;
    }
    if (!host::checkLevel(*where.dir)) {
        return DOS_PATH_NOT_FOUND;
    }
    /* unlink alone: no chmod, no attribute written, whatever the mode. */
    if (hostsys::unlinkAt(where.dir->fd, where.name.c_str()) != 0) {
        return errno == ENOENT ? DOS_FILE_NOT_FOUND : DOS_ACCESS_DENIED;
    }
    host::removeEntry(*where.dir, static_cast<uint32_t>(where.index));
    return 0;
}
