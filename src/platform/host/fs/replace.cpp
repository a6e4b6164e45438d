/*
** replace.cpp - a file written beside its target and renamed over it when
** complete (replace.h).
*/
#include "platform/host/fs/replace.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/host/fs/attributes.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/levels.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

// begin() creates a temporary in the target's directory and hands its descriptor to the caller for
// the new contents; commit() closes it and gives it the target's name, and abandon() undoes what
// is still held. They share level_, tempName_, fd_ and existing_: a non-empty tempName_ means
// there is a temporary to rename or remove, and existing_, set by begin(), decides whether
// commit() may replace an entry or must only add one. commit() takes the name and entry index from
// the HostPath it is given, so it needs the one begin() was called with.
static const char TEMP_PREFIX[] = ".~trax-";
static const char TEMP_SUFFIX[] = ".tmp";
static const size_t PREFIX_LENGTH = sizeof TEMP_PREFIX - 1;
static const size_t HEX_DIGITS = 8;

bool isReplacementName(const char* name)
{
    // The length is tested before the suffix: 7 + 8 + 4 = 19 characters, so name + 15 is sure to
    // lie inside the string.
    if (strncmp(name, TEMP_PREFIX, PREFIX_LENGTH) != 0 ||
        strlen(name) != PREFIX_LENGTH + HEX_DIGITS + sizeof TEMP_SUFFIX - 1 ||
        strcmp(name + PREFIX_LENGTH + HEX_DIGITS, TEMP_SUFFIX) != 0) {
        return false;
    }
    for (size_t i = PREFIX_LENGTH; i < PREFIX_LENGTH + HEX_DIGITS; i++) {
        char c = name[i];
        // Lower case only, since temporaryName() writes its digits with %08x.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

/* A fresh temporary name: the process and a running number, mixed, so
** two programs in one directory rarely try the same name (O_EXCL settles
** it when they do). */
static std::string temporaryName()
{
    static std::atomic<uint32_t> counter{0};
    uint32_t n = counter.fetch_add(1) + 1;
    // The unsigned products wrap; as 40503 is odd, different counter values within one second
    // still give a process different names.
    uint32_t x = static_cast<uint32_t>(getpid()) * 2654435761u ^ n * 40503u ^
                 static_cast<uint32_t>(hostsys::secondsNow());
    char text[PREFIX_LENGTH + HEX_DIGITS + sizeof TEMP_SUFFIX];
    snprintf(text, sizeof text, "%s%08x%s", TEMP_PREFIX, static_cast<unsigned>(x), TEMP_SUFFIX);
    return text;
}

static const unsigned char CTRL_Z = 0x1A;

/* Writes the bytes of entry `name` of `dirFd` to `to`, a Ctrl-Z at their
** end dropped.  false with errno. */
static bool copyOldBytes(int dirFd, const char* name, int to)
{
    // O_NOFOLLOW fails on a link put in the file's place, and O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    int from = hostsys::openAt(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (from < 0) {
        return false;
    }
    std::vector<char> buf(65536);
    ssize_t got;
    off_t total = 0;
    unsigned char last = 0;
    bool fine = true;
    while (fine && (got = hostsys::readFd(from, buf.data(), buf.size())) > 0) {
        fine = hostsys::writeFd(to, buf.data(), static_cast<size_t>(got)) >= 0;
        total += got;
        // Kept across reads, as only the last byte of the whole file counts; a Ctrl-Z that merely
        // ends a full buffer stays.
        last = static_cast<unsigned char>(buf[static_cast<size_t>(got) - 1]);
    }
    int error = errno;
    // got is 0 at end of file and negative after a failed read, which must not pass for a complete
    // copy.
    fine = fine && got == 0;
    hostsys::closeFd(from);
    if (fine && total > 0 && last == CTRL_Z) {
        // Truncating does not move the offset: with 10 bytes ending in Ctrl-Z the file shrinks to
        // 9 but the offset stays at 10, and without the seek the caller's next write would leave a
        // zero byte between.
        fine = hostsys::truncateFd(to, total - 1) == 0 && hostsys::seekFd(to, 0, SEEK_END) >= 0;
        error = errno;
    }
    errno = error;
    return fine;
}

int Replacement::begin(HostPath& target, bool append)
{
    // An object may be used again: a temporary left from an earlier begin() is removed first.
    abandon();
    refused_ = false;
    if (target.isRoot || target.dir == nullptr || target.dir->detached) {
        errno = ENOENT;
        return -1;
    }
    Level& level = *target.dir;
    existing_ = target.exists;
    struct stat old;
    uint8_t oldAttr = 0;
    const Entry* e = nullptr;
    if (existing_) {
        e = target.index >= 0 && static_cast<size_t>(target.index) < level.entries.size()
                ? &level.entries[static_cast<size_t>(target.index)]
                : nullptr;
        if (e == nullptr || e->gone || e->kind != EntryKind::File || e->link ||
            hostsys::statAt(level.fd, e->hostName.c_str(), &old, false) != 0 ||
            !S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0) {
            refused_ = true; /* a link, a read-only file, not a file any more */
            errno = EACCES;
            return -1;
        }
        oldAttr = readAttributes(level.fd, e->hostName, false, old);
        if ((oldAttr & ATTR_READONLY) != 0) {
            refused_ = true;
            errno = EACCES;
            return -1;
        }
    }
    if (!checkLevel(level)) {
        errno = ENOENT; /* moved or replaced since: nothing is written there */
        return -1;
    }
    if (!existing_ && !clearToCreate(target)) {
        refused_ = true; /* the name is another entry's, or contested */
        errno = EACCES;
        return -1;
    }
    const int TRIES = 64;
    int fd = -1;
    std::string name;
    for (int i = 0; i < TRIES && fd < 0; i++) {
        name = temporaryName();
        // Only a name already taken leads to another try. Over an existing target the temporary
        // stays private (0600) until owner and mode are set below.
        fd = hostsys::openAt(level.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                             existing_ ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) {
            return -1;
        }
    }
    if (fd < 0) {
        return -1;
    }
    // From here on abandon() can find the temporary; the returns above leave nothing to remove.
    level_ = target.dir;
    tempName_ = name;
    fd_ = fd;
    if (!existing_) {
        return fd;
    }
    /* The old target's owner and group where the host lets trax give them
    ** (chown first: it clears set-user-ID bits), then its mode. */
    if (hostsys::changeOwnerFd(fd, old.st_uid, old.st_gid) != 0) {
        (void)hostsys::changeOwnerFd(fd, static_cast<uid_t>(-1), old.st_gid); /* a group of the user's */
    }
    if (hostsys::changeModeFd(fd, old.st_mode & 07777) != 0 ||
        (append && !copyOldBytes(level.fd, e->hostName.c_str(), fd))) {
        // abandon() closes and unlinks, which may change errno, so the cause is saved around it.
        int error = errno;
        abandon();
        errno = error;
        return -1;
    }
    struct stat now;
    const uint8_t KEPT = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;
    // An old target with only hidden set gives hidden plus archive; read-only cannot occur here,
    // as it was refused above.
    uint8_t wanted = static_cast<uint8_t>((oldAttr & KEPT) | ATTR_ARCHIVE);
    if (hostsys::statFd(fd, &now) == 0 &&
        (attributesOf(e->hostName, now) & KEPT) != wanted &&
        storeAttributes(level.fd, name, now, wanted) != 0) {
        abandon();
        errno = EIO;
        return -1;
    }
    return fd;
}

bool Replacement::commit(HostPath& target)
{
    if (tempName_.empty()) {
        errno = EBADF;
        return false;
    }
    int fd = fd_;
    // Cleared before the close, so that abandon() cannot close the same number a second time.
    fd_ = -1;
    int error = 0;
    // A close may report a write that failed late; the temporary is then not renamed and the old
    // target stays.
    if (hostsys::closeFd(fd) != 0) {
        error = errno;
    }
    Level& level = *level_;
    if (error == 0 && !checkLevel(level)) {
        error = ENOENT;
    }
    if (error == 0) {
        const char* from = tempName_.c_str();
        const char* to = target.name.c_str();
        int result = existing_ ? hostsys::renameAt(level.fd, from, level.fd, to)
                               : hostsys::renameNoReplaceAt(level.fd, from, level.fd, to);
        if (result != 0 && !existing_ && (errno == EINVAL || errno == ENOSYS)) {
            /* No RENAME_NOREPLACE here: a new link never replaces. */
            result = hostsys::linkAt(level.fd, from, level.fd, to);
            if (result == 0) {
                hostsys::unlinkAt(level.fd, from);
            }
        }
        if (result != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        abandon();
        errno = error;
        return false;
    }
    // The temporary's name is gone from the directory now, so a later abandon(), the destructor's
    // included, must not try to unlink it.
    tempName_.clear();
    if (existing_) {
        dropLook(level, static_cast<uint32_t>(target.index));
    } else {
        addCreatedFile(level, target);
    }
    level_.reset();
    return true;
}

void Replacement::abandon()
{
    if (fd_ >= 0) {
        hostsys::closeFd(fd_);
        fd_ = -1;
    }
    // The unlink is relative to the level's descriptor, so level_ is released only afterwards.
    if (!tempName_.empty() && level_ != nullptr) {
        hostsys::unlinkAt(level_->fd, tempName_.c_str());
    }
    tempName_.clear();
    level_.reset();
}

} // namespace host
