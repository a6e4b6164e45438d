/*
** drives.cpp - the drive map, each drive's current directory, and the
** translation between DOS paths and host paths.
**
** Sections
**   1. Names: the host <-> DOS mapping of one directory
**   2. The drive table
**   3. Reading TRAX_DRIVES
**   4. The start drive and the program's own path
**   5. Resolving DOS paths
**   6. The seam: changeDir, currentDir, currentDrive, setDrive
*/
#include "platform/host/hostdrives.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdarg>
#include <list>
#include <unordered_map>
#include <unordered_set>

#include "platform/host/dosattr.h"
#include "platform/host/hostfiles.h"
#include "platform/host/hostsys.h"
#include "platform/host/msgfile.h"
#include "platform/host/names.h"
#include "platform/platform.h"

namespace host {

/* ======================================================= 1. Names */

std::string upperName(const std::string& name)
{
    std::string up = name;
    for (char& c : up) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return up;
}

std::string joinHost(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

/* ------------------------------------------------ pseudo file systems */

namespace {

/* Kernel and virtual file systems that hold no files of anyone's: never
** shown inside a drive, so a drive on "/" does not walk /proc or /sys. */
const char* const PSEUDO_TYPES[] = {
    "proc",     "sysfs",    "devtmpfs", "devpts",    "cgroup",      "cgroup2",
    "debugfs",  "tracefs",  "securityfs", "pstore",  "bpf",         "configfs",
    "fusectl",  "mqueue",   "hugetlbfs", "binfmt_misc", "autofs",   "efivarfs",
    "nsfs",     "rpc_pipefs", "selinuxfs",
};

struct PseudoMounts {
    bool loaded = false;
    std::unordered_set<std::string> points;  /* where they are mounted */
    std::unordered_set<std::string> parents; /* the directories holding those */
};

PseudoMounts pseudoMounts;

} // namespace

/* A mount table path: "\ooo" stands for the byte with that octal value. */
static std::string unescapeMountPath(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); i++) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char* d = field.c_str() + i + 1;
            if (d[0] >= '0' && d[0] <= '3' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' &&
                d[2] <= '7') {
                out += static_cast<char>((d[0] - '0') << 6 | (d[1] - '0') << 3 | (d[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

static bool isPseudoType(const std::string& type)
{
    for (const char* t : PSEUDO_TYPES) {
        if (type == t) {
            return true;
        }
    }
    return false;
}

/* Reads /proc/self/mountinfo: "ID PARENT MAJ:MIN ROOT POINT OPTIONS
** [TAGS...] - TYPE SOURCE OPTIONS" a line, in the order of mounting, so a
** later mount on the same point covers an earlier one. */
static void loadPseudoMounts()
{
    pseudoMounts = PseudoMounts();
    pseudoMounts.loaded = true;
    int fd = hostsys::openFile("/proc/self/mountinfo", O_RDONLY);
    if (fd < 0) {
        return;
    }
    std::string text;
    char buf[8192];
    ssize_t n;
    while ((n = hostsys::readFd(fd, buf, sizeof buf)) > 0) {
        text.append(buf, static_cast<size_t>(n));
    }
    hostsys::closeFd(fd);

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::vector<std::string> fields;
        size_t pos = start;
        while (pos < end) {
            size_t blank = text.find(' ', pos);
            if (blank == std::string::npos || blank > end) {
                blank = end;
            }
            fields.push_back(text.substr(pos, blank - pos));
            pos = blank + 1;
        }
        start = end + 1;
        auto dash = std::find(fields.begin(), fields.end(), "-");
        if (dash == fields.end() || dash - fields.begin() < 6 || dash + 1 == fields.end()) {
            continue;
        }
        std::string point = unescapeMountPath(fields[4]);
        size_t slash = point.rfind('/');
        if (point.size() < 2 || slash == std::string::npos) {
            continue; /* the root itself is never inside a drive */
        }
        if (!isPseudoType(dash[1])) {
            pseudoMounts.points.erase(point);
            continue;
        }
        pseudoMounts.points.insert(point);
        pseudoMounts.parents.insert(slash == 0 ? std::string("/") : point.substr(0, slash));
    }
}

/* ------------------------------------------------ reading a directory */

namespace {

/* What a symbolic link leads to, as far as DOS is concerned. */
enum class LinkTarget { File, Directory, Nothing };

/* The DOS view of one host directory, and what tells whether it still holds. */
struct Listing {
    std::vector<DirEntry> entries; /* in DOS-name order */
    struct stat dirStat;
    /* Every link of the directory and where it led: a link's target can
    ** change without the directory changing. */
    std::vector<std::pair<std::string, LinkTarget>> links;
    /* 8.3 names more than one host name spells: all but the first got
    ** aliases (names.h).  Usually none. */
    std::vector<std::string> shared;
    size_t bytes = 0; /* roughly what it takes in memory */
};

struct CacheSlot {
    std::string dir;
    std::shared_ptr<const Listing> listing;
    int watch = -1; /* the inotify watch that vouches for it, or -1 */
};

/* The most recently used listing first. */
std::list<CacheSlot> cacheOrder;
std::unordered_map<std::string, std::list<CacheSlot>::iterator> cacheIndex;
size_t cacheBytes = 0;

int settleSeconds = 2;
uint64_t readCount = 0;

} // namespace

/* ------------------------------------------------ watched directories
**
** A listing read while an inotify watch was on its directory holds for as
** long as no event came for the directory but those of trax's own removals
** (noteRemoved): then neither the settling rule nor the directory's times
** are needed, which lets a directory trax changes itself, or one changed a
** moment ago, keep its listing.  Only on local file systems, whose every
** change goes through this kernel; elsewhere the times decide, as before. */

namespace {

int eventFd = -1;
bool eventsTried = false;

/* The watch of each watched listing: its cache key. */
std::unordered_map<int, std::string> watchedDirs;

/* trax's own removals whose events are still to come. */
struct OwnEvent {
    int watch;
    std::string name;
};
std::vector<OwnEvent> ownEvents;
const size_t OWN_EVENTS_MAX = 4096;

/* Subdirectories watched without a listing of their own: a change inside
** one changes its times, which its parent's searches show.  The oldest go
** first past ENTRY_WATCHES_MAX. */
std::unordered_map<int, std::string> entryWatches;
std::unordered_map<std::string, int> entryWatchOf;
std::list<int> entryWatchOrder;
const size_t ENTRY_WATCHES_MAX = 8192;

/* Inside one resolution of a path the events are read once, at its start:
** one walk down a path, as the kernel's own walk is. */
int eventsHeld = 0;

struct HoldEvents {
    HoldEvents() { eventsHeld++; }
    ~HoldEvents() { eventsHeld--; }
    HoldEvents(const HoldEvents&) = delete;
    HoldEvents& operator=(const HoldEvents&) = delete;
};

/* Local file systems, by device: whether they are. */
std::unordered_map<dev_t, bool> localDevices;

const uint32_t WATCHED_EVENTS = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;

/* Events of an entry that leave the listing as it is: only what the
** searches saw of that entry goes. */
const uint32_t ENTRY_EVENTS = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_ISDIR;

} // namespace

static bool localFileSystem(const std::string& path, dev_t dev)
{
    auto known = localDevices.find(dev);
    if (known != localDevices.end()) {
        return known->second;
    }
    static const long LOCAL[] = {
        0xEF53,     /* ext2, ext3, ext4 */
        0x58465342, /* xfs */
        0x9123683E, /* btrfs */
        0x01021994, /* tmpfs */
        0x858458F6, /* ramfs */
        0xF2F52010, /* f2fs */
        0x4D44,     /* msdos, vfat */
        0x2011BAB0, /* exfat */
        0x5346544E, /* ntfs */
    };
    long type = 0;
    bool local = false;
    if (hostsys::fsType(path.c_str(), &type) == 0) {
        for (long t : LOCAL) {
            local = local || type == t;
        }
    }
    localDevices[dev] = local;
    return local;
}

static void dropSlot(std::list<CacheSlot>::iterator slot);

static void stopWatch(int watch)
{
    if (watch < 0) {
        return;
    }
    watchedDirs.erase(watch);
    inotify_rm_watch(eventFd, watch);
    ownEvents.erase(std::remove_if(ownEvents.begin(), ownEvents.end(),
                                   [&](const OwnEvent& e) { return e.watch == watch; }),
                    ownEvents.end());
}

/* A watch on `hostDir` before it is read; -1 when it cannot be had. */
static int startWatch(const std::string& hostDir, const struct stat& st)
{
#ifdef TRAX_FAULT_INJECTION
    /* The fault tests count the reads of directories: none is spared. */
    (void)hostDir;
    (void)st;
    (void)eventsTried;
    (void)&localFileSystem;
    return -1;
#else
    if (!eventsTried) {
        eventsTried = true;
        eventFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    if (eventFd < 0 || !localFileSystem(hostDir, st.st_dev)) {
        return -1;
    }
    int watch = inotify_add_watch(eventFd, hostDir.c_str(), WATCHED_EVENTS);
    if (watch < 0) {
        return -1;
    }
    auto asEntry = entryWatches.find(watch);
    if (asEntry != entryWatches.end()) {
        /* watched as an entry so far: now for its listing */
        entryWatchOf.erase(asEntry->second);
        entryWatches.erase(asEntry);
        entryWatchOrder.remove(watch);
    }
    if (watchedDirs.count(watch) != 0) {
        /* the same directory under another name: left to the times */
        return -1;
    }
    watchedDirs[watch] = hostDir;
    return watch;
#endif
}

/* The kept listing of a watched directory that changed: dropped. */
static void spoilWatch(int watch);

/* Reads every event that came; a directory that changed otherwise than
** trax itself changed it loses its kept listing. */
static void takeEvents()
{
    if (eventFd < 0 || watchedDirs.empty() || eventsHeld > 0) {
        return;
    }
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = hostsys::readFd(eventFd, buf, sizeof buf);
        if (n <= 0) {
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
            if ((ev->mask & IN_Q_OVERFLOW) != 0) {
                std::vector<int> all;
                for (const auto& w : watchedDirs) {
                    all.push_back(w.first);
                }
                for (int w : all) {
                    spoilWatch(w);
                }
                continue;
            }
            auto asEntry = entryWatches.find(ev->wd);
            if (asEntry != entryWatches.end()) {
                std::string path = asEntry->second;
                if ((ev->mask & IN_IGNORED) != 0) {
                    entryWatchOf.erase(asEntry->second);
                    entryWatches.erase(asEntry);
                    entryWatchOrder.remove(ev->wd);
                }
                noteEntryChanged(path);
                continue;
            }
            if (watchedDirs.count(ev->wd) == 0) {
                continue; /* a watch already given up */
            }
            if (ev->len > 0 && (ev->mask & ~ENTRY_EVENTS) == 0) {
                /* an entry's contents or attributes: the listing holds */
                noteEntryChanged(joinHost(watchedDirs[ev->wd], ev->name));
                continue;
            }
            if (ev->len > 0 && (ev->mask & IN_DELETE) != 0) {
                auto own = std::find_if(ownEvents.begin(), ownEvents.end(), [&](const OwnEvent& e) {
                    return e.watch == ev->wd && e.name == ev->name;
                });
                if (own != ownEvents.end()) {
                    ownEvents.erase(own);
                    continue;
                }
            }
            spoilWatch(ev->wd);
        }
    }
}

static LinkTarget linkTargetOf(const std::string& path)
{
    struct stat st;
    if (hostsys::statPath(path.c_str(), &st) != 0) {
        return LinkTarget::Nothing;
    }
    return S_ISDIR(st.st_mode) ? LinkTarget::Directory : LinkTarget::File;
}

/* Reads a host directory; null when it cannot be read. */
static std::shared_ptr<Listing> readListing(const std::string& hostDir, const struct stat& dirStat)
{
    DIR* dir = hostsys::openDir(hostDir.c_str());
    if (dir == nullptr) {
        return nullptr;
    }
    readCount++;
    if (!pseudoMounts.loaded) {
        loadPseudoMounts();
    }
    bool mountsInside = pseudoMounts.parents.count(hostDir) != 0;
    auto listing = std::make_shared<Listing>();
    listing->dirStat = dirStat;
    std::vector<std::string> names;
    std::vector<EntryKind> kinds;
    for (;;) {
        errno = 0;
        struct dirent* d = hostsys::readDir(dir);
        if (d == nullptr) {
            break;
        }
        if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) {
            continue;
        }
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (hostsys::lstatPath(joinHost(hostDir, d->d_name).c_str(), &st) != 0) {
                continue;
            }
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        EntryKind kind = EntryKind::File;
        if (type == DT_DIR) {
            if (mountsInside && pseudoMounts.points.count(joinHost(hostDir, d->d_name)) != 0) {
                continue;
            }
            kind = EntryKind::Directory;
        } else if (type == DT_LNK) {
            /* A link is what it points to, except that a directory is never
            ** entered through one: such links, and dangling ones, are not seen. */
            LinkTarget target = linkTargetOf(joinHost(hostDir, d->d_name));
            listing->links.emplace_back(d->d_name, target);
            if (target != LinkTarget::File) {
                continue;
            }
        }
        names.push_back(d->d_name);
        kinds.push_back(kind);
    }
    bool failed = errno != 0;
    hostsys::closeDir(dir);
    if (failed) {
        return nullptr;
    }

    std::vector<std::string> dosNames;
    assignDosNames(names, &dosNames);
    listing->entries.reserve(names.size());
    listing->bytes = sizeof(Listing) + hostDir.size();
    for (size_t i = 0; i < names.size(); i++) {
        if (dosNames[i].empty() || dosNames[i].find('~') == std::string::npos) {
            continue; /* (an alias always holds a '~') */
        }
        std::string spelled = dosSpellingOf(names[i]);
        if (isShortName(spelled) && spelled != dosNames[i]) {
            listing->shared.push_back(spelled);
        }
    }
    for (size_t i = 0; i < names.size(); i++) {
        if (!dosNames[i].empty()) {
            listing->bytes += sizeof(DirEntry) + names[i].size() + dosNames[i].size();
            listing->entries.push_back(DirEntry{std::move(names[i]), std::move(dosNames[i]), kinds[i]});
        }
    }
    for (const auto& link : listing->links) {
        listing->bytes += sizeof link + link.first.size();
    }
    std::sort(listing->entries.begin(), listing->entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.dosName < b.dosName; });
    return listing;
}

static bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/* true while a kept listing still tells what the directory holds. */
static bool listingHolds(const std::string& hostDir, const Listing& listing, const struct stat& st)
{
    const struct stat& was = listing.dirStat;
    if (was.st_dev != st.st_dev || was.st_ino != st.st_ino || !sameTime(was.st_mtim, st.st_mtim) ||
        !sameTime(was.st_ctim, st.st_ctim)) {
        return false;
    }
    for (const auto& link : listing.links) {
        if (linkTargetOf(joinHost(hostDir, link.first)) != link.second) {
            return false;
        }
    }
    return true;
}

/* The links of a listing still lead where they did. */
static bool linksHold(const std::string& hostDir, const Listing& listing)
{
    for (const auto& link : listing.links) {
        if (linkTargetOf(joinHost(hostDir, link.first)) != link.second) {
            return false;
        }
    }
    return true;
}

bool changeSettled(const struct timespec& changed, const struct timespec& now)
{
    int64_t age = (static_cast<int64_t>(now.tv_sec) - changed.tv_sec) * 1000000000 +
                  (now.tv_nsec - changed.tv_nsec);
    return age >= static_cast<int64_t>(settleSeconds) * 1000000000;
}

/* true when the directory's last change, of its entries or of itself, has
** settled. */
static bool settled(const struct stat& st, const struct timespec& now)
{
    const struct timespec& m = st.st_mtim;
    const struct timespec& c = st.st_ctim;
    bool mLater = m.tv_sec > c.tv_sec || (m.tv_sec == c.tv_sec && m.tv_nsec > c.tv_nsec);
    return changeSettled(mLater ? m : c, now);
}

static void dropSlot(std::list<CacheSlot>::iterator slot)
{
    stopWatch(slot->watch);
    cacheBytes -= slot->listing->bytes;
    cacheIndex.erase(slot->dir);
    cacheOrder.erase(slot);
}

/* Drops the kept listings of every directory below `dir`: the path to them
** may lead elsewhere now. */
static void dropBelow(const std::string& dir)
{
    std::string prefix = dir == "/" ? dir : dir + "/";
    for (auto it = cacheOrder.begin(); it != cacheOrder.end();) {
        auto next = std::next(it);
        if (it->dir.size() > prefix.size() && it->dir.compare(0, prefix.size(), prefix) == 0) {
            dropSlot(it);
        }
        it = next;
    }
}

static void spoilWatch(int watch)
{
    auto w = watchedDirs.find(watch);
    if (w == watchedDirs.end()) {
        return;
    }
    std::string dir = w->second;
    noteEntryChanged(dir); /* its times, as its parent's entry */
    auto kept = cacheIndex.find(dir);
    if (kept != cacheIndex.end() && kept->second->watch == watch) {
        dropSlot(kept->second);
    } else {
        stopWatch(watch);
    }
    dropBelow(dir);
}

/* true when a time lies ahead of the clock. */
static bool ahead(const struct timespec& t, const struct timespec& now)
{
    return t.tv_sec > now.tv_sec || (t.tv_sec == now.tv_sec && t.tv_nsec > now.tv_nsec);
}

static bool keepListing(const std::string& hostDir, std::shared_ptr<const Listing> listing, int watch)
{
    if (listing->bytes > LISTING_CACHE_BYTES / 4) {
        return false; /* one huge directory would push out all the others */
    }
    cacheOrder.push_front(CacheSlot{hostDir, listing, watch});
    cacheIndex[hostDir] = cacheOrder.begin();
    cacheBytes += listing->bytes;
    while (cacheOrder.size() > LISTING_CACHE_DIRS || cacheBytes > LISTING_CACHE_BYTES) {
        dropSlot(std::prev(cacheOrder.end()));
    }
    return true;
}

std::shared_ptr<const std::vector<DirEntry>> directoryEntries(const std::string& hostDir)
{
    struct timespec now;
    if (hostsys::clockNow(&now) != 0) {
        now.tv_sec = 0; /* no clock: nothing counts as settled */
        now.tv_nsec = 0;
    }
    takeEvents();
    auto kept = cacheIndex.find(hostDir);
    if (kept != cacheIndex.end() && kept->second->watch >= 0) {
        /* Watched: no event came but trax's own, and the directories above
        ** it are watched the same way (a change of the path to it drops it,
        ** spoilWatch), so it is still what the path names. */
        auto slot = kept->second;
        if (linksHold(hostDir, *slot->listing)) {
            cacheOrder.splice(cacheOrder.begin(), cacheOrder, slot);
            std::shared_ptr<const Listing> listing = slot->listing;
            return std::shared_ptr<const std::vector<DirEntry>>(listing, &listing->entries);
        }
        dropSlot(slot);
        kept = cacheIndex.end();
    }
    struct stat st;
    bool isDir = hostsys::statPath(hostDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (kept != cacheIndex.end()) {
        auto slot = kept->second;
        if (isDir && listingHolds(hostDir, *slot->listing, st)) {
            cacheOrder.splice(cacheOrder.begin(), cacheOrder, slot);
            std::shared_ptr<const Listing> listing = slot->listing;
            return std::shared_ptr<const std::vector<DirEntry>>(listing, &listing->entries);
        }
        dropSlot(slot);
    }
    if (!isDir) {
        return nullptr;
    }
    /* Watched before it is read: a change while it is read shows. */
    int watch = startWatch(hostDir, st);
    std::shared_ptr<const Listing> listing = readListing(hostDir, st);
    if (listing == nullptr) {
        stopWatch(watch);
        return nullptr;
    }
    bool keptNow = false;
    if (watch >= 0 && !ahead(st.st_mtim, now) && !ahead(st.st_ctim, now)) {
        keptNow = keepListing(hostDir, listing, watch);
    } else if (settled(st, now)) {
        stopWatch(watch);
        watch = -1;
        keptNow = keepListing(hostDir, listing, -1);
    }
    if (!keptNow) {
        stopWatch(watch);
    }
    return std::shared_ptr<const std::vector<DirEntry>>(listing, &listing->entries);
}

void forgetDirectory(const std::string& hostDir)
{
    auto kept = cacheIndex.find(hostDir);
    if (kept != cacheIndex.end()) {
        dropSlot(kept->second);
    }
    dropBelow(hostDir);
}

void forgetDirectories()
{
    for (const CacheSlot& slot : cacheOrder) {
        if (slot.watch >= 0) {
            inotify_rm_watch(eventFd, slot.watch);
        }
    }
    for (const auto& w : entryWatches) {
        inotify_rm_watch(eventFd, w.first);
    }
    entryWatches.clear();
    entryWatchOf.clear();
    entryWatchOrder.clear();
    watchedDirs.clear();
    ownEvents.clear();
    localDevices.clear();
    cacheOrder.clear();
    cacheIndex.clear();
    cacheBytes = 0;
    pseudoMounts = PseudoMounts();
    forgetFileSystems();
    forgetEntryData();
}

void holdEvents()
{
    takeEvents();
    eventsHeld++;
}

void releaseEvents()
{
    eventsHeld--;
}

bool watchSubdirectory(const std::string& hostDir, const struct stat& dirSt)
{
#ifdef TRAX_FAULT_INJECTION
    (void)hostDir;
    (void)dirSt;
    return false;
#else
    if (listingWatched(hostDir, nullptr)) {
        return true;
    }
    if (!eventsTried) {
        eventsTried = true;
        eventFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    if (eventFd < 0 || !localFileSystem(hostDir, dirSt.st_dev)) {
        return false;
    }
    int watch = inotify_add_watch(eventFd, hostDir.c_str(), WATCHED_EVENTS);
    if (watch < 0) {
        return false;
    }
    if (watchedDirs.count(watch) != 0) {
        return false; /* the same directory under another name */
    }
    if (entryWatches.emplace(watch, hostDir).second) {
        entryWatchOf[hostDir] = watch;
        entryWatchOrder.push_back(watch);
        while (entryWatchOrder.size() > ENTRY_WATCHES_MAX) {
            int oldest = entryWatchOrder.front();
            entryWatchOrder.pop_front();
            auto gone = entryWatches.find(oldest);
            if (gone != entryWatches.end()) {
                entryWatchOf.erase(gone->second);
                entryWatches.erase(gone);
            }
            inotify_rm_watch(eventFd, oldest);
        }
    }
    return true;
#endif
}

bool subdirectoryWatched(const std::string& hostDir)
{
    if (listingWatched(hostDir, nullptr)) {
        return true;
    }
    return entryWatchOf.count(hostDir) != 0;
}

bool listingWatched(const std::string& hostDir, const std::vector<DirEntry>* entries)
{
    auto kept = cacheIndex.find(hostDir);
    return kept != cacheIndex.end() && kept->second->watch >= 0 &&
           (entries == nullptr || &kept->second->listing->entries == entries);
}

bool noteRemoved(const std::string& hostDir, const std::string& hostName, const std::string& dosName)
{
    auto kept = cacheIndex.find(hostDir);
    if (kept == cacheIndex.end() || kept->second->watch < 0 || ownEvents.size() >= OWN_EVENTS_MAX) {
        return false;
    }
    const Listing& listing = *kept->second->listing;
    auto found = std::lower_bound(listing.entries.begin(), listing.entries.end(), dosName,
                                  [](const DirEntry& e, const std::string& name) {
                                      return e.dosName < name;
                                  });
    if (found == listing.entries.end() || found->dosName != dosName || found->hostName != hostName) {
        return false;
    }
    /* The other entries keep their DOS names only when this one was its
    ** own 8.3 name, one no alias can be kept from ('~'), and no other host
    ** name waits for it: else the listing is read again, aliases anew. */
    if (dosName.find('~') != std::string::npos || dosSpellingOf(hostName) != dosName ||
        std::find(listing.shared.begin(), listing.shared.end(), dosName) != listing.shared.end()) {
        return false;
    }
    ownEvents.push_back(OwnEvent{kept->second->watch, hostName});
    /* The entry stays in its place, its host name emptied: the listing's
    ** order and every search's positions in it hold. */
    const_cast<DirEntry&>(*found).hostName.clear();
    return true;
}

void setSettleSeconds(int seconds) { settleSeconds = seconds; }

uint64_t directoryReads() { return readCount; }

bool mapDirectory(const std::string& hostDir, std::vector<DirEntry>& out)
{
    std::shared_ptr<const std::vector<DirEntry>> entries = directoryEntries(hostDir);
    if (entries == nullptr) {
        out.clear();
        return false;
    }
    out.clear();
    for (const DirEntry& e : *entries) {
        if (!e.hostName.empty()) {
            out.push_back(e);
        }
    }
    return true;
}

std::string dosNameOf(const std::string& hostDir, const std::string& hostName)
{
    std::shared_ptr<const std::vector<DirEntry>> entries = directoryEntries(hostDir);
    if (entries != nullptr) {
        for (const DirEntry& e : *entries) {
            if (!hostName.empty() && e.hostName == hostName) {
                return e.dosName;
            }
        }
    }
    return std::string();
}

bool hostNameOf(const std::string& hostDir, const std::string& dosName, DirEntry* out)
{
    std::string want = dosUpper(dosName);
    /* "NAME." is NAME, as DOS has it. */
    if (!want.empty() && want.back() == '.' && want.find_first_not_of('.') != std::string::npos) {
        want.pop_back();
    }
    if (want.empty()) {
        return false;
    }
    std::shared_ptr<const std::vector<DirEntry>> entries = directoryEntries(hostDir);
    if (entries == nullptr) {
        return false;
    }
    auto found = std::lower_bound(entries->begin(), entries->end(), want,
                                  [](const DirEntry& e, const std::string& name) {
                                      return e.dosName < name;
                                  });
    if (found == entries->end() || found->dosName != want || found->hostName.empty()) {
        return false;
    }
    *out = *found;
    return true;
}

/* ======================================================= 2. The drive table */

namespace {

struct Drive {
    bool mapped = false;      /* setDrive may make it current */
    bool programOnly = false; /* resolves, but only to reach the program */
    std::string root;
    std::string label;
    std::vector<std::string> cwdParts; /* host names below root */
    std::string cwdDos;                /* "C:\\TEXT\\OLD" */
};

Drive drives[DRIVE_COUNT];
int current = 2;
std::string programPathText;

const std::string emptyText;

} // namespace

static void clearDrives()
{
    for (Drive& d : drives) {
        d = Drive();
    }
    current = 2;
    programPathText.clear();
}

static void setDriveRoot(int drive, const std::string& root, const std::string& label)
{
    Drive& d = drives[drive];
    d.mapped = true;
    d.root = root;
    d.label = upperName(label);
    d.cwdParts.clear();
    d.cwdDos = dosForm(drive, {});
}

bool driveMapped(int drive)
{
    return drive >= 0 && drive < DRIVE_COUNT && drives[drive].mapped;
}

bool driveResolvable(int drive)
{
    return drive >= 0 && drive < DRIVE_COUNT && (drives[drive].mapped || drives[drive].programOnly);
}

const std::string& driveRoot(int drive)
{
    return driveResolvable(drive) ? drives[drive].root : emptyText;
}

const std::string& driveLabel(int drive)
{
    return driveResolvable(drive) ? drives[drive].label : emptyText;
}

int currentDriveIndex() { return current; }

static std::string hostOf(int drive, const std::vector<std::string>& parts)
{
    std::string path = drives[drive].root;
    for (const std::string& p : parts) {
        path = joinHost(path, p);
    }
    return path;
}

std::string hostCurrentDir(int drive)
{
    if (!driveResolvable(drive)) {
        return std::string();
    }
    return hostOf(drive, drives[drive].cwdParts);
}

/* true when `inner` is `outer` or lies below it. */
static bool pathWithin(const std::string& inner, const std::string& outer)
{
    if (outer == "/") {
        return !inner.empty() && inner[0] == '/';
    }
    return inner.compare(0, outer.size(), outer) == 0 &&
           (inner.size() == outer.size() || inner[outer.size()] == '/');
}

bool holdsCurrentDir(const std::string& hostPath)
{
    for (int i = 0; i < DRIVE_COUNT; i++) {
        if (drives[i].mapped && pathWithin(hostCurrentDir(i), hostPath)) {
            return true;
        }
    }
    return false;
}

std::string dosForm(int drive, const std::vector<std::string>& dosParts)
{
    std::string text;
    text += static_cast<char>('A' + drive);
    text += ":\\";
    for (size_t i = 0; i < dosParts.size(); i++) {
        if (i > 0) {
            text += '\\';
        }
        text += dosParts[i];
    }
    return text;
}

const char* programDosPath() { return programPathText.c_str(); }

/* ======================================================= 3. Reading TRAX_DRIVES */

static void setError(char* err, size_t errSize, const char* fmt, ...) TRAX_PRINTF(3, 4);

static void setError(char* err, size_t errSize, const char* fmt, ...)
{
    if (err == nullptr || errSize == 0) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    vsnprintf(err, errSize, fmt, args);
    va_end(args);
    /* The message is one line: control characters quoted from the value
    ** (a line feed in TRAX_DRIVES) are shown as '?'. */
    for (char* p = err; *p != 0; p++) {
        if ((unsigned char)*p < 0x20 || *p == 0x7F) {
            *p = '?';
        }
    }
}

/* The canonical absolute form of an existing host directory; false when
** `dir` is not one. */
static bool canonicalDir(const std::string& dir, std::string* out)
{
    char resolved[PATH_MAX];
    if (hostsys::realPath(dir.c_str(), resolved) == nullptr) {
        return false;
    }
    struct stat st;
    if (hostsys::statPath(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) {
        return false;
    }
    *out = resolved;
    return true;
}

static int parseDriveList(const std::string& driveList, char* err, size_t errSize)
{
    const char* const expected = "expected X=DIR or X=DIR|LABEL";
    size_t start = 0;
    int number = 0;
    while (start <= driveList.size()) {
        size_t end = driveList.find(';', start);
        bool last = end == std::string::npos;
        if (last) {
            end = driveList.size();
        }
        std::string entry = driveList.substr(start, end - start);
        number++;
        start = end + 1;
        if (entry.empty()) {
            if (last && number > 1) {
                break; /* a trailing ';' */
            }
            setError(err, errSize, "TRAX_DRIVES: entry %d is empty: %s", number, expected);
            return -1;
        }
        const char* text = entry.c_str();
        size_t eq = entry.find('=');
        if (eq == std::string::npos) {
            setError(err, errSize, "TRAX_DRIVES: entry %d \"%s\" lacks '=': %s", number, text,
                     expected);
            return -1;
        }
        std::string letter = entry.substr(0, eq);
        char c = letter.size() == 1 ? letter[0] : 0;
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c < 'A' || c > 'Z') {
            setError(err, errSize, "TRAX_DRIVES: entry %d \"%s\": \"%s\" is not a drive letter A-Z",
                     number, text, letter.c_str());
            return -1;
        }
        int drive = c - 'A';
        if (drives[drive].mapped) {
            setError(err, errSize, "TRAX_DRIVES: entry %d \"%s\": drive %c: is given twice",
                     number, text, c);
            return -1;
        }
        std::string value = entry.substr(eq + 1);
        std::string dir = value;
        std::string label;
        size_t bar = value.rfind('|');
        if (bar != std::string::npos) {
            dir = value.substr(0, bar);
            label = value.substr(bar + 1);
            if (label.empty()) {
                setError(err, errSize, "TRAX_DRIVES: entry %d \"%s\": the label after '|' is empty",
                         number, text);
                return -1;
            }
            if (label.size() > 11) {
                setError(err, errSize,
                         "TRAX_DRIVES: entry %d \"%s\": the label \"%s\" is longer than 11 characters",
                         number, text, label.c_str());
                return -1;
            }
        }
        if (dir.empty()) {
            setError(err, errSize, "TRAX_DRIVES: entry %d \"%s\": no directory after '=': %s",
                     number, text, expected);
            return -1;
        }
        std::string root;
        if (!canonicalDir(dir, &root)) {
            setError(err, errSize, "TRAX_DRIVES: entry %d \"%s\": %s is not an existing directory",
                     number, text, dir.c_str());
            return -1;
        }
        setDriveRoot(drive, root, label);
    }
    return 0;
}

static void defaultDrives()
{
    std::string home;
    const char* env = getenv("HOME");
    if (env == nullptr || *env == 0 || !canonicalDir(env, &home)) {
        const char* userDir = hostsys::userHome();
        if (userDir == nullptr || !canonicalDir(userDir, &home)) {
            home.clear();
        }
    }
    if (!home.empty()) {
        setDriveRoot('C' - 'A', home, "");
    }
    setDriveRoot('Z' - 'A', "/", "");
}

/* ======================================================= 4. The start drive and program */

/* Host components of `hostPath` below `root` (which holds it). */
static std::vector<std::string> partsBelow(const std::string& root, const std::string& hostPath)
{
    std::vector<std::string> parts;
    size_t pos = root == "/" ? 1 : root.size() + 1;
    while (pos < hostPath.size()) {
        size_t slash = hostPath.find('/', pos);
        if (slash == std::string::npos) {
            slash = hostPath.size();
        }
        if (slash > pos) {
            parts.push_back(hostPath.substr(pos, slash - pos));
        }
        pos = slash + 1;
    }
    return parts;
}

/* DOS names of host components below a drive's root; false when one of
** them is not a directory DOS can see (or, with `lastIsFile`, the last is not
** a file). */
static bool dosPartsOf(int drive, const std::vector<std::string>& parts, bool lastIsFile,
                       std::vector<std::string>* dosParts)
{
    dosParts->clear();
    std::string dir = drives[drive].root;
    std::vector<DirEntry> entries;
    for (size_t i = 0; i < parts.size(); i++) {
        if (!mapDirectory(dir, entries)) {
            return false;
        }
        EntryKind want = lastIsFile && i + 1 == parts.size() ? EntryKind::File : EntryKind::Directory;
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const DirEntry& e) { return e.hostName == parts[i]; });
        if (it == entries.end() || it->kind != want) {
            return false;
        }
        dosParts->push_back(it->dosName);
        dir = joinHost(dir, parts[i]);
    }
    return true;
}

/* Drives whose root holds `hostPath`, the most specific first. */
static std::vector<int> drivesHolding(const std::string& hostPath)
{
    std::vector<int> found;
    for (int i = 0; i < DRIVE_COUNT; i++) {
        if (drives[i].mapped && pathWithin(hostPath, drives[i].root)) {
            found.push_back(i);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](int a, int b) {
        return drives[a].root.size() > drives[b].root.size();
    });
    return found;
}

static void chooseStartDrive()
{
    char buf[PATH_MAX];
    if (hostsys::currentHostDir(buf, sizeof buf) != nullptr) {
        std::string cwd = buf;
        for (int drive : drivesHolding(cwd)) {
            std::vector<std::string> parts = partsBelow(drives[drive].root, cwd);
            std::vector<std::string> dosParts;
            if (!dosPartsOf(drive, parts, false, &dosParts)) {
                continue;
            }
            std::string form = dosForm(drive, dosParts);
            if (form.size() >= DOS_PATH_BYTES) {
                continue;
            }
            current = drive;
            drives[drive].cwdParts = parts;
            drives[drive].cwdDos = form;
            return;
        }
    }
    for (int i = 0; i < DRIVE_COUNT; i++) {
        if (drives[i].mapped) {
            current = i;
            return;
        }
    }
}

/* Gives the program's own path on the highest free letter, whose root is
** `root`: it resolves but cannot be made current. */
static void placeProgramAlone(const std::string& root, const std::string& name)
{
    for (int drive = DRIVE_COUNT - 1; drive >= 0; drive--) {
        if (!drives[drive].mapped) {
            Drive& d = drives[drive];
            d.programOnly = true;
            d.root = root;
            d.cwdDos = dosForm(drive, {});
            std::vector<std::string> dosParts;
            if (dosPartsOf(drive, {name}, true, &dosParts)) {
                programPathText = dosForm(drive, dosParts);
            } else {
                programPathText = dosForm(drive, {upperName(name)});
            }
            return;
        }
    }
}

static void findProgramPath()
{
    char exe[PATH_MAX];
    if (hostsys::realPath("/proc/self/exe", exe) == nullptr) {
        return;
    }
    std::string path = exe;
    size_t slash = path.rfind('/');
    std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    std::string name = path.substr(slash + 1);
    /* An installed program keeps its message file in ../share/trax: the
    ** program is then shown in that directory, where the file is found. */
    std::string shared = sharedMessageDir(dir, name);
    if (!shared.empty()) {
        placeProgramAlone(shared, name);
        return;
    }
    for (int drive : drivesHolding(dir)) {
        std::vector<std::string> parts = partsBelow(drives[drive].root, path);
        std::vector<std::string> dosParts;
        if (dosPartsOf(drive, parts, true, &dosParts)) {
            std::string form = dosForm(drive, dosParts);
            if (form.size() < DOS_PATH_BYTES) {
                programPathText = form;
                return;
            }
        }
    }
    /* No drive reaches the program: its directory becomes the root of the
    ** highest free letter. */
    placeProgramAlone(dir, name);
}

int configureDrives(const char* driveList, char* err, size_t errSize)
{
    clearDrives();
    forgetDirectories();
    if (err != nullptr && errSize > 0) {
        err[0] = 0;
    }
    if (driveList == nullptr || *driveList == 0) {
        defaultDrives();
    } else if (parseDriveList(driveList, err, errSize) != 0) {
        clearDrives();
        return -1;
    }
    chooseStartDrive();
    findProgramPath();
    return 0;
}

/* ======================================================= 5. Resolving DOS paths */

void splitLastComponent(const char* dosPath, std::string* dirPart, std::string* lastPart)
{
    std::string path = dosPath;
    size_t cut = path.find_last_of("\\/");
    size_t start = cut == std::string::npos ? 0 : cut + 1;
    if (start == 0 && path.size() >= 2 && path[1] == ':') {
        start = 2;
    }
    *dirPart = path.substr(0, start);
    *lastPart = path.substr(start);
}

/* true when a name may be given to a new host entry. */
static bool usableNewName(const std::string& name)
{
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || strchr("\"*<>?|:", c) != nullptr) {
            return false;
        }
    }
    return true;
}

ResolveResult resolveDosPath(const char* dosPath, HostPath* out)
{
    takeEvents();
    HoldEvents held;
    *out = HostPath();
    if (dosPath == nullptr) {
        return RESOLVE_NO_PATH;
    }
    const char* p = dosPath;
    int drive = current;
    if (p[0] != 0 && p[1] == ':') {
        char c = p[0];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c < 'A' || c > 'Z') {
            return RESOLVE_NO_DRIVE;
        }
        drive = c - 'A';
        p += 2;
    }
    if (!driveResolvable(drive)) {
        return RESOLVE_NO_DRIVE;
    }
    out->drive = drive;

    std::vector<std::string> parts;
    std::vector<std::string> dosParts;
    if (*p == '\\' || *p == '/') {
        p++;
    } else {
        parts = drives[drive].cwdParts;
        /* The stored DOS form holds the names of the current directory. */
        std::string rest = drives[drive].cwdDos.substr(3);
        size_t pos = 0;
        while (pos < rest.size()) {
            size_t bs = rest.find('\\', pos);
            if (bs == std::string::npos) {
                bs = rest.size();
            }
            dosParts.push_back(rest.substr(pos, bs - pos));
            pos = bs + 1;
        }
    }

    std::vector<std::string> components;
    for (const char* q = p;;) {
        const char* end = q + strcspn(q, "\\/");
        if (end > q) {
            components.emplace_back(q, static_cast<size_t>(end - q));
        }
        if (*end == 0) {
            break;
        }
        q = end + 1;
    }

    bool exists = true;
    EntryKind kind = EntryKind::Directory;
    std::string dir = hostOf(drive, parts);
    for (size_t i = 0; i < components.size(); i++) {
        const std::string& name = components[i];
        bool last = i + 1 == components.size();
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            if (!parts.empty()) {
                parts.pop_back();
                dosParts.pop_back();
                dir = hostOf(drive, parts);
            }
            continue;
        }
        DirEntry entry;
        if (hostNameOf(dir, name, &entry)) {
            if (!last && entry.kind != EntryKind::Directory) {
                return RESOLVE_NO_PATH;
            }
            parts.push_back(entry.hostName);
            dosParts.push_back(entry.dosName);
            kind = entry.kind;
        } else {
            if (!last) {
                return RESOLVE_NO_PATH;
            }
            if (!usableNewName(name)) {
                return RESOLVE_BAD_NAME;
            }
            parts.push_back(hostSpellingOf(name));
            dosParts.push_back(dosUpper(name));
            exists = false;
            kind = EntryKind::File;
        }
        dir = hostOf(drive, parts);
    }
    out->parts = parts;
    out->dosParts = dosParts;
    out->exists = exists;
    out->kind = kind;
    out->host = dir;
    return RESOLVE_OK;
}

} // namespace host

/* ======================================================= 6. The seam */

int16_t changeDir(const char* path)
{
    host::HostPath target;
    if (host::resolveDosPath(path, &target) != host::RESOLVE_OK || !host::driveMapped(target.drive) ||
        !target.exists || target.kind != host::EntryKind::Directory) {
        return 1;
    }
    std::string form = host::dosForm(target.drive, target.dosParts);
    if (form.size() >= host::DOS_PATH_BYTES) {
        return 1;
    }
    host::Drive& d = host::drives[target.drive];
    d.cwdParts = target.parts;
    d.cwdDos = form;
    return 0;
}

void currentDir(char* buf)
{
    const std::string& form = host::drives[host::current].cwdDos;
    size_t n = std::min(form.size(), host::DOS_PATH_BYTES - 1);
    memcpy(buf, form.data(), n);
    buf[n] = 0;
}

int16_t currentDrive()
{
    return static_cast<int16_t>(host::current + 1);
}

int16_t setDrive(int16_t drive)
{
    if (!host::driveMapped(drive - 1)) {
        return -1;
    }
    host::current = drive - 1;
    return 0;
}
