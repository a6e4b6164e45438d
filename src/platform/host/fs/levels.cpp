/*
** levels.cpp - directories held by descriptors and what is remembered of
** them (the rules are at the top of levels.h).
**
** Sections
**   1. Opening and closing levels
**   2. Reading the names
**   3. Looking names up, adding and removing entries
**   4. Looking at entries
**   5. Freshness
*/
#include "platform/host/fs/levels.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "platform/host/console/text.h"
#include "platform/host/fs/attributes.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/lookahead.h"
#include "platform/host/fs/mounts.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/naming.h"
#include "platform/host/fs/pool.h"
#include "platform/host/fs/replace.h"
#include "platform/host/fs/watch.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

/* ======================================================= 1. Opening and closing */

namespace {

/* Every level alive, so that a program run can make them all suspect: a
** list through the levels' own links, the newest first.  Levels are made
** and let go on the walk's thread only. */
Level* aliveFirst = nullptr;
size_t aliveCount = 0;

void linkAlive(Level* level)
{
    level->nextAlive = aliveFirst;
    if (aliveFirst != nullptr) {
        aliveFirst->prevAlive = level;
    }
    aliveFirst = level;
    aliveCount++;
}

void unlinkAlive(Level* level)
{
    if (level->prevAlive != nullptr) {
        level->prevAlive->nextAlive = level->nextAlive;
    } else if (aliveFirst == level) {
        aliveFirst = level->nextAlive;
    } else {
        return; /* never linked */
    }
    if (level->nextAlive != nullptr) {
        level->nextAlive->prevAlive = level->prevAlive;
    }
    aliveCount--;
}

} // namespace

static void forgetLooksAhead(const Level* level);
static void forgetLookOf(const Level* level);

Level::~Level()
{
    forgetLooksAhead(this);
    forgetLookOf(this);
    forgetWatches(*this);
    unlinkAlive(this);
    if (fd >= 0) {
        closeLevelFd(fd);
    }
}

std::string entryHostPath(const Level& level, const std::string& name)
{
    return joinHost(level.hostPath, name);
}

static LevelRef makeLevel(int fd, const struct stat& st)
{
    LevelRef level = std::make_shared<Level>();
    level->fd = fd;
    level->dev = st.st_dev;
    level->ino = st.st_ino;
    level->coarseTimes = coarseTimes(fd, st.st_dev);
    level->openedChange = st.st_ctim;
    level->modified = st.st_mtime;
    level->bytes = st.st_size;
    linkAlive(level.get());
    return level;
}

LevelRef openRoot(int drive, const std::string& root)
{
    readPseudoMounts();
    int fd = hostsys::openFile(root.c_str(), O_RDONLY | O_DIRECTORY);
    struct stat st;
    if (fd < 0) {
        return nullptr;
    }
    uint64_t mount = 0;
    if (hostsys::statAtOnMount(fd, "", &st, &mount) != 0) {
        hostsys::closeFd(fd);
        return nullptr;
    }
    LevelRef level = makeLevel(fd, st);
    level->mount = mount;
    level->drive = drive;
    level->hostPath = root;
    level->order = {static_cast<uint32_t>(drive)};
    return level;
}

static bool sameTime(const struct timespec& a, const struct timespec& b);
static void rebuildSubdirs(Level& level);

/* The walk key of subdirectory entry `index` of `parent`: its place among
** the subdirectories of the first listing; one trax made later comes after
** them all. */
static std::vector<uint32_t> childOrder(const Level& parent, uint32_t index)
{
    std::vector<uint32_t> order;
    order.reserve(parent.order.size() + 1);
    order = parent.order;
    auto at = std::lower_bound(parent.firstSubdirs.begin(), parent.firstSubdirs.end(), index);
    if (at != parent.firstSubdirs.end() && *at == index) {
        order.push_back(static_cast<uint32_t>(at - parent.firstSubdirs.begin()));
    } else {
        order.push_back(static_cast<uint32_t>(parent.firstSubdirs.size() + index));
    }
    return order;
}

/* What a helper read of `level`'s directory becomes its first listing when
** it is that very directory (device and inode) and holds by the rule of a
** level's own read: its change time unchanged since, and before the tick
** of the read. */
static void takeAheadListing(Level& level, AheadReading& ahead)
{
    if (level.dev != ahead.dev || level.ino != ahead.ino || !sameTime(level.openedChange, ahead.changeTime) ||
        !beforeTick(level.coarseTimes, ahead.changeTime, ahead.readTime)) {
        return; /* changed since, or maybe within the tick of the read: listed afresh */
    }
    std::vector<Entry>& entries = ahead.entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const Entry& x) { return x.gone; }),
                  entries.end());
    takeNaming(level, std::move(entries), std::move(ahead.contested));
    level.changeTime = ahead.changeTime;
    level.readTime = ahead.readTime;
    level.listed = true;
    level.fromAhead = true;
    rebuildSubdirs(level);
    level.firstSubdirs = level.subdirs;
    for (const Entry& x : level.entries) {
        if (x.look == Look::Seen) {
            hostsys::lookedAt(level.fd, x.hostName.c_str(), x.kind == EntryKind::Directory);
        }
    }
}

/* The level of entry `e` of `parent` on the descriptor a helper opened,
** when one stat of its name shows it is still that directory; null (the
** descriptor closed) otherwise. */
static LevelRef levelFromAhead(const Level& parent, const Entry& e, AheadReading& ahead)
{
    struct stat st;
    uint64_t mount = 0;
    if (hostsys::statAtOnMount(parent.fd, e.hostName.c_str(), &st, &mount) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != ahead.dev || st.st_ino != ahead.ino || !mayEnterMount(parent.mount, mount)) {
        hostsys::closeFd(ahead.fd);
        return nullptr; /* another directory now, or none: the walk opens it itself */
    }
    LevelRef level = makeLevel(ahead.fd, st); /* the descriptor is the level's now */
    level->mount = mount;
    takeAheadListing(*level, ahead);
    /* Not listed from it: the directory changed since the helper opened it,
    ** and the change may be one the helper's descriptor does not show (its
    ** permissions taken away, say): the level closes it and the walk opens
    ** the directory afresh, as without helpers. */
    if (!level->listed) {
        return nullptr;
    }
    return level;
}

LevelRef openChild(const LevelRef& parent, uint32_t index)
{
    if (parent->detached || parent->fd < 0 || index >= parent->entries.size()) {
        errno = ENOENT;
        return nullptr;
    }
    const Entry& e = parent->entries[index];
    if (e.gone || e.kind != EntryKind::Directory) {
        errno = ENOTDIR;
        return nullptr;
    }
    /* The walk goes down from a level it stands in: the rest of what lies
    ** below it comes next, and is handed to the helpers now.  A walk that
    ** goes no deeper (a depth limit) has nothing read below its levels. */
    if (parent->aheadAsked && !parent->aheadHanded) {
        parent->aheadHanded = true;
        readAheadBelow(*parent);
    }
    std::vector<uint32_t> order = childOrder(*parent, index);
    LevelRef level;
    AheadReading ahead;
    bool read = takeReadAhead(order, &ahead);
    if (read && ahead.fd >= 0) {
        level = levelFromAhead(*parent, e, ahead);
        read = false;
    }
    if (level == nullptr) {
        int fd = hostsys::openAt(parent->fd, e.hostName.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
                int saved = errno;
                removeEntry(*parent, index); /* gone, or no directory any more */
                errno = saved;
            }
            return nullptr;
        }
        struct stat st;
        uint64_t mount = 0;
        if (hostsys::statAtOnMount(fd, "", &st, &mount) != 0 || !S_ISDIR(st.st_mode)) {
            hostsys::closeFd(fd);
            errno = ENOTDIR;
            return nullptr;
        }
        if (!mayEnterMount(parent->mount, mount)) {
            hostsys::closeFd(fd);
            errno = EACCES; /* mounted there during the run: not entered (mounts.h) */
            return nullptr;
        }
        level = makeLevel(fd, st);
        level->mount = mount;
        if (read) {
            takeAheadListing(*level, ahead); /* read ahead without a descriptor: this open's identity decides */
        }
    }
    level->drive = parent->drive;
    level->hostName = e.hostName;
    level->hostPath = entryHostPath(*parent, e.hostName);
    /* Each made in one block of its final size: a walk makes these for
    ** every directory it enters. */
    level->dosParts.reserve(parent->dosParts.size() + 1);
    level->dosParts.assign(parent->dosParts.begin(), parent->dosParts.end());
    level->dosParts.emplace_back(e.dosName);
    size_t nameLength = strlen(e.dosName);
    level->dosPath.reserve(parent->dosPath.size() + 1 + nameLength);
    level->dosPath.append(parent->dosPath).append(1, '\\').append(e.dosName, nameLength);
    level->parent = parent;
    level->order = std::move(order);
    return level;
}

size_t openLevelCount() { return aliveCount; }

/* ======================================================= 2. Reading the names */

namespace {

struct LinuxDirent {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

} // namespace

static void setDosName(Entry* e, const std::string& name)
{
    size_t n = std::min(name.size(), sizeof e->dosName - 1);
    memcpy(e->dosName, name.data(), n);
    e->dosName[n] = 0;
}

static Entry newEntry(EntryKind kind)
{
    Entry e;
    e.dosName[0] = 0;
    e.shortName[0] = 0;
    e.kind = kind;
    e.link = false;
    e.aliased = false;
    e.gone = false;
    e.look = Look::Unknown;
    e.attributesRead = false;
    e.attribute = 0;
    e.date = 0;
    e.time = 0;
    e.size = 0;
    return e;
}

/* What a name of the directory is to DOS; false when DOS does not see it:
** devices, pipes, sockets, links to anything but a regular file, pseudo
** file systems mounted here. */
static bool classify(int fd, const std::string& hostPath, const char* name, unsigned char type,
                     bool pseudoParent, Entry* out)
{
    struct stat st;
    if (type == DT_UNKNOWN) {
        if (hostsys::statAt(fd, name, &st, false) != 0) {
            return false;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
    }
    out->link = false;
    switch (type) {
    case DT_DIR:
        if (pseudoParent && isPseudoMount(joinHost(hostPath, name))) {
            return false;
        }
        out->kind = EntryKind::Directory;
        break;
    case DT_REG:
        out->kind = EntryKind::File;
        break;
    case DT_LNK:
        if (hostsys::statAt(fd, name, &st, true) != 0 || !S_ISREG(st.st_mode)) {
            return false; /* a link to a directory is never entered */
        }
        out->kind = EntryKind::File;
        out->link = true;
        break;
    default:
        return false;
    }
    out->hostName = name;
    return true;
}

/* The number of records in one buffer of getdents ("." and ".." too). */
static size_t recordCount(const char* buf, ssize_t got)
{
    size_t count = 0;
    for (ssize_t at = 0; at < got; count++) {
        at += reinterpret_cast<const LinuxDirent*>(buf + at)->reclen;
    }
    return count;
}

/* true when a name of a getdents buffer is no part of the DOS view: "."
** and "..", and a copy being written. */
static bool skippedName(const char* name)
{
    return (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) || isReplacementName(name);
}

/* The entries of one buffer of getdents. */
static void takeNames(int fd, const std::string& hostPath, bool pseudoParent, const char* buf, ssize_t got,
                      std::vector<Entry>* out)
{
    for (ssize_t at = 0; at < got;) {
        const LinuxDirent* d = reinterpret_cast<const LinuxDirent*>(buf + at);
        at += d->reclen;
        if (skippedName(d->name)) {
            continue;
        }
        Entry e = newEntry(EntryKind::File);
        if (classify(fd, hostPath, d->name, d->type, pseudoParent, &e)) {
            out->push_back(std::move(e));
        }
    }
}

static bool readHostNames(int fd, const std::string& hostPath, bool rewind, std::vector<Entry>* out);

/* On vfat, the file system's own short names: the names DOS gives these
** entries, and so their first claims. */
static void takeShortNames(int fd, dev_t dev, std::vector<Entry>& entries)
{
    std::vector<std::pair<std::string, std::string>> both;
    if (entries.empty() || !fatDevice(fd, dev) || hostsys::readFatShortNames(fd, &both) != 0) {
        return;
    }
    std::unordered_map<std::string, std::string> shortOf(both.begin(), both.end());
    for (Entry& e : entries) {
        auto it = shortOf.find(e.hostName);
        if (it != shortOf.end() && it->second.size() < sizeof e.shortName) {
            memcpy(e.shortName, it->second.c_str(), it->second.size() + 1);
        }
    }
}

bool readNames(int fd, dev_t dev, const std::string& hostPath, bool rewind, std::vector<Entry>* out)
{
    if (!readHostNames(fd, hostPath, rewind, out)) {
        return false;
    }
    takeShortNames(fd, dev, *out);
    return true;
}

static bool readHostNames(int fd, const std::string& hostPath, bool rewind, std::vector<Entry>* out)
{
    if (rewind && hostsys::seekFd(fd, 0, SEEK_SET) < 0) {
        return false;
    }
    bool pseudoParent = holdsPseudoMount(hostPath);
    /* One buffer per thread for every directory it reads, never cleared:
    ** getdents fills what it returns, and only that is read. */
    const size_t SPACE = 32 * 1024;
    thread_local std::unique_ptr<char[]> space;
    if (space == nullptr) {
        space.reset(new char[SPACE]);
    }
    char* buf = space.get();
    ssize_t got = hostsys::readDirEntries(fd, buf, SPACE);
    if (got < 0) {
        return false;
    }
    std::vector<Entry> first;
    first.reserve(recordCount(buf, got)); /* one block, not one for each doubling */
    takeNames(fd, hostPath, pseudoParent, buf, got, &first);
    ssize_t more = got == 0 ? 0 : hostsys::readDirEntries(fd, buf, SPACE);
    if (more < 0) {
        return false;
    }
    if (more == 0) {
        *out = std::move(first);
        return true;
    }
    /* A large directory, read once: the rest of its names are kept as
    ** they come (each NUL-ended, its type byte in front) in one text a
    ** fraction of the size of their entries, so that the entries take one
    ** block of memory of the right size, never twice that while a growing
    ** one is copied.  Larger reads from here on: fewer calls. */
    std::string rest;
    size_t count = 0;
    std::vector<char> large;
    for (const char* chunk = buf; more > 0; chunk = large.data(), more = hostsys::readDirEntries(fd, large.data(), large.size())) {
        if (large.empty()) {
            large.resize(256 * 1024);
        }
        for (ssize_t at = 0; at < more;) {
            const LinuxDirent* d = reinterpret_cast<const LinuxDirent*>(chunk + at);
            at += d->reclen;
            if (skippedName(d->name)) {
                continue;
            }
            rest += static_cast<char>(d->type);
            rest.append(d->name, strlen(d->name) + 1);
            count++;
        }
    }
    if (more < 0) {
        return false;
    }
    large = std::vector<char>();
    out->clear();
    out->reserve(first.size() + count);
    std::move(first.begin(), first.end(), std::back_inserter(*out));
    first = std::vector<Entry>();
    for (size_t at = 0; at < rest.size();) {
        unsigned char type = static_cast<unsigned char>(rest[at]);
        const char* name = rest.c_str() + at + 1;
        at += 2 + strlen(name);
        Entry e = newEntry(EntryKind::File);
        if (classify(fd, hostPath, name, type, pseudoParent, &e)) {
            out->push_back(std::move(e));
        }
    }
    return true;
}

static void rebuildSubdirs(Level& level)
{
    level.subdirs.clear();
    for (uint32_t i = 0; i < level.entries.size(); i++) {
        const Entry& e = level.entries[i];
        if (!e.gone && e.kind == EntryKind::Directory) {
            level.subdirs.push_back(i);
        }
    }
}

/* A DOS name (at most 12 characters) as two numbers whose order is the
** names' strcmp order: its bytes, big-endian, padded with zeros. */
struct SortKey {
    uint64_t high;
    uint64_t low;
    uint32_t entry;
};

static SortKey sortKeyOf(const std::string& name, uint32_t entry)
{
    unsigned char bytes[16] = {};
    memcpy(bytes, name.data(), std::min(name.size(), sizeof bytes));
    SortKey k{0, 0, entry};
    for (int i = 0; i < 8; i++) {
        k.high = k.high << 8 | bytes[i];
        k.low = k.low << 8 | bytes[8 + i];
    }
    return k;
}

namespace {

/* The first claims of a directory's entries, made in ranges (on any
** thread: each range writes its own places only). */
struct FirstClaims {
    const std::vector<Entry>* entries;
    std::vector<std::string>* claims;
    std::vector<uint8_t>* ownSpelling;
};

void makeFirstClaims(void* context, size_t from, size_t to)
{
    FirstClaims& c = *static_cast<FirstClaims*>(context);
    for (size_t i = from; i < to; i++) {
        const Entry& e = (*c.entries)[i];
        bool own = false;
        (*c.claims)[i] = firstClaim(e.hostName, e.shortName, &own);
        (*c.ownSpelling)[i] = own;
    }
}

/* Directories with at least this many entries have their first claims
** made by the helpers too, when the walk names them. */
const size_t SHARED_CLAIMS_MIN = 4096;

} // namespace

void nameEntries(std::vector<Entry>& entries, NameContests* contested, int sharedFd)
{
    std::vector<const std::string*> hosts(entries.size());
    std::vector<std::string> claims(entries.size());
    std::vector<uint8_t> ownSpelling(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        hosts[i] = &entries[i].hostName;
    }
    FirstClaims first{&entries, &claims, &ownSpelling};
    if (sharedFd < 0 || entries.size() < SHARED_CLAIMS_MIN ||
        !shareWork(sharedFd, makeFirstClaims, &first, entries.size())) {
        makeFirstClaims(&first, 0, entries.size());
    }
    Naming naming;
    nameInRounds(hosts, claims, &naming);
    contested->clear();
    for (auto& c : naming.contested) {
        std::vector<std::string>& holders = (*contested)[c.first];
        for (uint32_t i : c.second) {
            holders.push_back(entries[i].hostName);
        }
        std::sort(holders.begin(), holders.end());
    }
    /* The named entries in DOS-name order: their keys are sorted, then the
    ** entries moved into place along the cycles of that order. */
    std::vector<SortKey> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        Entry& e = entries[i];
        const std::string& name = naming.names[i];
        if (name.empty()) {
            e.dosName[0] = 0;
            continue;
        }
        setDosName(&e, name);
        /* A name won in round 1 is the claim; a later one is an alias. */
        e.aliased = name == claims[i] ? ownSpelling[i] == 0 : name != dosSpellingOf(e.hostName);
        keys.push_back(sortKeyOf(name, static_cast<uint32_t>(i)));
    }
    claims = std::vector<std::string>();
    naming = Naming();
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    });
    /* Place k takes entry from[k]: the named ones in order, then those
    ** left without a name, which go. */
    std::vector<uint32_t> from;
    from.reserve(entries.size());
    for (const SortKey& k : keys) {
        from.push_back(k.entry);
    }
    for (uint32_t i = 0; i < entries.size(); i++) {
        if (entries[i].dosName[0] == 0) {
            from.push_back(i);
        }
    }
    const size_t named = keys.size();
    keys = std::vector<SortKey>();
    std::vector<uint8_t> placed(entries.size(), 0);
    for (size_t start = 0; start < entries.size(); start++) {
        if (placed[start] != 0 || from[start] == start) {
            placed[start] = 1;
            continue;
        }
        Entry held = std::move(entries[start]);
        size_t at = start;
        for (;;) {
            placed[at] = 1;
            size_t src = from[at];
            if (src == start) {
                entries[at] = std::move(held);
                break;
            }
            entries[at] = std::move(entries[src]);
            at = src;
        }
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(named), entries.end());
}

/* A 64-bit FNV-1a hash of a host name in lower case (ASCII). */
static uint64_t foldedHash(const std::string& hostName)
{
    uint64_t h = 14695981039346656037ull;
    for (char ch : hostName) {
        unsigned char c = static_cast<unsigned char>(ch);
        h ^= c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        h *= 1099511628211ull;
    }
    return h;
}

void takeNaming(Level& level, std::vector<Entry>&& entries, NameContests&& contested)
{
    level.entries = std::move(entries);
    level.sortedCount = level.entries.size();
    level.laterNames.clear();
    level.contested = std::move(contested);
    /* Host names are looked up without regard to case only when they are
    ** no 8.3 names: the aliased entries are enough. */
    level.folded.clear();
    for (uint32_t i = 0; i < level.entries.size(); i++) {
        const Entry& e = level.entries[i];
        if (e.aliased) {
            auto placed = level.folded.emplace(foldedHash(e.hostName), static_cast<int32_t>(i));
            if (!placed.second) {
                placed.first->second = -1;
            }
        }
    }
}

static void nameAll(Level& level, std::vector<Entry>& read)
{
    NameContests contested;
    nameEntries(read, &contested, level.fd);
    takeNaming(level, std::move(read), std::move(contested));
}

/* A read after a program ran: the entries that are still there keep their
** DOS names and places, the ones gone are marked so, new ones come after. */
static void nameAgain(Level& level, std::vector<Entry>& raws)
{
    std::unordered_map<std::string, const Entry*> present;
    present.reserve(raws.size() * 2);
    for (const Entry& r : raws) {
        present.emplace(r.hostName, &r);
    }
    std::unordered_set<std::string> known;
    for (uint32_t i = 0; i < level.entries.size(); i++) {
        Entry& e = level.entries[i];
        e.look = Look::Unknown;
        if (e.gone) {
            continue;
        }
        auto it = present.find(e.hostName);
        if (it == present.end() || it->second->kind != e.kind) {
            removeEntry(level, i);
            continue;
        }
        e.link = it->second->link;
        known.insert(e.hostName);
    }
    std::sort(raws.begin(), raws.end(),
              [](const Entry& a, const Entry& b) { return a.hostName < b.hostName; });
    for (const Entry& r : raws) {
        if (known.count(r.hostName) == 0) {
            int32_t at = addEntry(level, r.hostName, r.kind);
            if (at >= 0) {
                level.entries[static_cast<size_t>(at)].link = r.link;
            }
        }
    }
}

static struct timespec coarseNow()
{
    struct timespec ts = {0, 0};
    hostsys::coarseClockNow(&ts);
    return ts;
}

static bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool beforeTick(bool coarse, const struct timespec& changed, const struct timespec& readAt)
{
    if (coarse) {
        return changed.tv_sec + 2 < readAt.tv_sec;
    }
    return changed.tv_sec < readAt.tv_sec ||
           (changed.tv_sec == readAt.tv_sec && changed.tv_nsec < readAt.tv_nsec);
}

bool ensureListed(Level& level)
{
    if (level.detached || level.fd < 0) {
        return false;
    }
    if (level.listed && !level.suspect) {
        return true;
    }
    struct stat st;
    if (!level.listed) {
        st.st_ctim = level.openedChange; /* as the open found it, a moment ago */
    } else if (hostsys::statFd(level.fd, &st) != 0) {
        return false;
    }
    if (level.listed) {
        level.suspect = false;
        if (sameTime(st.st_ctim, level.changeTime) && beforeTick(level.coarseTimes, level.changeTime, level.readTime)) {
            for (Entry& e : level.entries) {
                e.look = Look::Unknown;
            }
            return true;
        }
    }
    struct timespec readAt = coarseNow();
    std::vector<Entry> raws;
    if (!readNames(level.fd, level.dev, level.hostPath, level.listed, &raws)) {
        return false;
    }
    if (level.listed) {
        nameAgain(level, raws);
    } else {
        nameAll(level, raws);
    }
    rebuildSubdirs(level);
    if (!level.listed) {
        level.listed = true;
        level.firstSubdirs = level.subdirs;
    }
    level.changeTime = st.st_ctim;
    level.readTime = readAt;
    return true;
}

/* ======================================================= 3. Names, adding, removing */

int32_t findDosName(const Level& level, const std::string& dosName)
{
    const std::vector<Entry>& v = level.entries;
    size_t lo = 0;
    size_t hi = level.sortedCount;
    const char* key = dosName.c_str();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (strcmp(v[mid].dosName, key) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < level.sortedCount && strcmp(v[lo].dosName, key) == 0 && !v[lo].gone) {
        return static_cast<int32_t>(lo);
    }
    auto later = level.laterNames.find(dosName);
    if (later != level.laterNames.end() && !v[later->second].gone) {
        return static_cast<int32_t>(later->second);
    }
    return -1;
}

bool typedAsDosName(const std::string& typed, std::string* dosName)
{
    std::string up = dosUpper(typed);
    if (!up.empty() && up.back() == '.') {
        up.pop_back(); /* "NAME." names NAME */
    }
    *dosName = up;
    return up.find_first_of("*?") == std::string::npos && isShortName(up);
}

int32_t findEntry(const Level& level, const std::string& typed)
{
    std::string up;
    bool dosName = typedAsDosName(typed, &up);
    if (isDeviceName(up)) {
        return -1; /* a device, never a host entry */
    }
    if (dosName) {
        return findDosName(level, up); /* its owner or nothing */
    }
    std::string host = hostSpellingOf(typed);
    for (uint32_t i = 0; i < level.entries.size(); i++) {
        const Entry& e = level.entries[i];
        if (!e.gone && e.hostName == host) {
            return static_cast<int32_t>(i);
        }
    }
    auto folded = level.folded.find(foldedHash(host));
    if (folded == level.folded.end() || folded->second < 0) {
        return -1;
    }
    const Entry& e = level.entries[static_cast<size_t>(folded->second)];
    if (e.gone || lowerText(e.hostName) != lowerText(host)) {
        return -1; /* gone, or another name of the same hash */
    }
    return folded->second;
}

std::vector<std::string> contestOf(const Level& level, const std::string& dosName)
{
    auto it = level.contested.find(dosName);
    return it == level.contested.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> freshHolders(Level& level, const std::string& dosName, const std::string& hostName)
{
    std::vector<std::string> holders;
    if (!dosName.empty()) {
        holders = contestOf(level, dosName);
        if (!holders.empty()) {
            return holders;
        }
    }
    std::vector<Entry> now;
    if (level.fd < 0 || !readNames(level.fd, level.dev, level.hostPath, true, &now)) {
        return holders; /* O_EXCL still keeps what is there */
    }
    std::unordered_set<std::string_view> known;
    known.reserve(level.entries.size());
    for (const Entry& e : level.entries) {
        if (!e.gone) {
            known.insert(e.hostName);
        }
    }
    for (const Entry& r : now) {
        if (r.hostName == hostName) {
            holders.push_back(r.hostName);
        } else if (!dosName.empty() && known.count(r.hostName) == 0 &&
                   firstClaim(r.hostName, r.shortName) == dosName) {
            holders.push_back(r.hostName);
        }
    }
    return holders;
}

int32_t addEntry(Level& level, const std::string& hostName, EntryKind kind)
{
    Entry e = newEntry(kind);
    e.hostName = hostName;
    std::string name = freeClaim(hostName, [&level](const std::string& claim) {
        return level.contested.count(claim) != 0 || findDosName(level, claim) >= 0;
    });
    if (name.empty()) {
        return -1;
    }
    e.aliased = name != dosSpellingOf(hostName);
    setDosName(&e, name);
    forgetLooksAhead(&level); /* the entries may move: the looks under way read their names */
    uint32_t index = static_cast<uint32_t>(level.entries.size());
    level.entries.push_back(std::move(e));
    level.laterNames[name] = index;
    if (kind == EntryKind::Directory) {
        level.subdirs.push_back(index);
    }
    forgetReadAhead(level.dev, level.ino);
    return static_cast<int32_t>(index);
}

void removeEntry(Level& level, uint32_t index)
{
    Entry& e = level.entries[index];
    if (e.gone) {
        return;
    }
    e.gone = true;
    forgetReadAhead(level.dev, level.ino);
    if (e.kind == EntryKind::Directory) {
        auto it = std::find(level.subdirs.begin(), level.subdirs.end(), index);
        if (it != level.subdirs.end()) {
            level.subdirs.erase(it);
        }
    }
}

static void voidLookAhead(const Level& level, uint32_t index);

void dropLook(Level& level, uint32_t index)
{
    voidLookAhead(level, index);
    if (index < level.entries.size()) {
        level.entries[index].look = Look::Unknown;
    }
    forgetReadAhead(level.dev, level.ino);
}

/* ======================================================= 4. Looking at entries */

void entryFromLook(int dirFd, Entry& e, const LookItem& item, bool* gone)
{
    *gone = item.statError == ENOENT;
    bool isDir = item.statError == 0 && S_ISDIR(item.st.st_mode);
    bool isFile = item.statError == 0 && S_ISREG(item.st.st_mode);
    if (!(e.kind == EntryKind::Directory ? isDir : isFile)) {
        e.look = Look::Failed;
        return;
    }
    if (!item.wantAttributes) {
        e.attribute = attributesOf(e.hostName, item.st);
    } else if (item.wantValue && !(item.valueSize < 0 && item.valueError == ERANGE)) {
        e.attribute = attributesFromValue(e.hostName, item.st, item.valueSize, item.valueError, item.value);
    } else {
        e.attribute = readAttributes(dirFd, e.hostName, e.link, item.st);
    }
    e.attributesRead = item.wantAttributes;
    /* The same host time gives the same DOS date and time: a look again at
    ** an entry whose time did not change spares the local time conversion. */
    if (!e.dated || e.mtime != static_cast<int64_t>(item.st.st_mtime)) {
        dosDateTime(item.st.st_mtime, &e.date, &e.time);
        e.mtime = static_cast<int64_t>(item.st.st_mtime);
        e.dated = true;
    }
    e.size = dosSize(item.st);
    e.look = Look::Seen;
}

namespace {

/* The identity the walk's latest look found (takeLook). */
struct LatestLook {
    const Level* level = nullptr;
    uint32_t index = 0;
    dev_t dev = 0;
    ino_t ino = 0;
};

LatestLook latestLook;

} // namespace

bool lookedIdentity(const Level& level, uint32_t index, dev_t* dev, ino_t* ino)
{
    if (latestLook.level != &level || latestLook.index != index) {
        return false;
    }
    *dev = latestLook.dev;
    *ino = latestLook.ino;
    return true;
}

void forgetLatestLook() { latestLook = LatestLook(); }

/* A level that goes takes the latest look at one of its entries with it:
** nothing reads a level through a look that outlived it. */
static void forgetLookOf(const Level* level)
{
    if (latestLook.level == level) {
        latestLook = LatestLook();
    }
}

bool lookedIdentityNamed(const char* dosPath, dev_t* dev, ino_t* ino)
{
    const Level* level = latestLook.level;
    if (level == nullptr || level->detached || latestLook.index >= level->entries.size()) {
        return false;
    }
    const Entry& e = level->entries[latestLook.index];
    if (e.gone || e.link || level->drive < 0 || dosPath[0] != static_cast<char>('A' + level->drive) ||
        dosPath[1] != ':') {
        return false;
    }
    size_t dirLength = level->dosPath.size();
    const char* rest = dosPath + 2;
    if (strncmp(rest, level->dosPath.c_str(), dirLength) != 0 || rest[dirLength] != '\\' ||
        strcmp(rest + dirLength + 1, e.dosName) != 0) {
        return false;
    }
    *dev = latestLook.dev;
    *ino = latestLook.ino;
    return true;
}

/* What a look found, made into the entry's DOS data. */
static void takeLook(Level& level, uint32_t index, const LookItem& item)
{
    Entry& e = level.entries[index];
    bool gone = false;
    entryFromLook(level.fd, e, item, &gone);
    latestLook = LatestLook();
    if (e.look == Look::Seen) {
        latestLook = LatestLook{&level, index, item.st.st_dev, item.st.st_ino};
    }
    if (gone) {
        removeEntry(level, index); /* gone since the names were read */
        return;
    }
    if (e.look == Look::Seen) {
        hostsys::lookedAt(level.fd, e.hostName.c_str(), e.kind == EntryKind::Directory);
    }
}

/* The items of one batch of looks, filled as the entries ask. */
static void fillItems(const Level& level, const std::vector<uint32_t>& wanted, bool attributes,
                      std::vector<LookItem>* items)
{
    struct stat dirSt;
    dirSt.st_dev = level.dev;
    bool values = attributes && attributeSource(level.fd, dirSt) == AttrSource::Value;
    items->resize(wanted.size());
    for (size_t k = 0; k < wanted.size(); k++) {
        const Entry& e = level.entries[wanted[k]];
        LookItem& item = (*items)[k];
        item.name = e.hostName.c_str();
        item.follow = e.link;
        item.wantValue = values;
        item.wantAttributes = attributes;
    }
}

namespace {

/* One batch of looks the helpers make while the walk goes on (lookAtSoon);
** the walk's thread only.  Its items name the entries by their host names
** (the level's own strings): nothing may move the level's entries while
** the round runs, so adding an entry forgets the batch first.  A result
** is taken into its entry when a look at the entry is asked for (lookAt),
** and then only when the entry still wants a look and nothing made the
** result void since the look began: trax wrote to the entry (dropLook), a
** look of the act was asked for (lookAgainAt), or a program ran
** (noteOutsideChange forgets the batch). */
struct LooksAhead {
    const Level* level = nullptr;        /* null: no batch */
    bool attributes = false;
    std::vector<uint32_t> indices;       /* the entries, ascending */
    std::vector<LookItem> items;
    std::vector<uint8_t> voided;
    size_t taken = 0;                    /* items [0, taken) are taken or passed over */
};

/* Never destroyed: an exit may come while helpers still make its looks. */
LooksAhead& looksAhead = *new LooksAhead();

/* The batch's position of entry `index`, or SIZE_MAX. */
size_t aheadPosition(const Level& level, uint32_t index)
{
    LooksAhead& a = looksAhead;
    if (a.level != &level) {
        return SIZE_MAX;
    }
    auto at = std::lower_bound(a.indices.begin(), a.indices.end(), index);
    return at != a.indices.end() && *at == index ? static_cast<size_t>(at - a.indices.begin()) : SIZE_MAX;
}

} // namespace

/* Forgets the batch of looks under way (of `level`, or any when null): its
** results are not used. */
static void forgetLooksAhead(const Level* level)
{
    LooksAhead& a = looksAhead;
    if (a.level == nullptr || (level != nullptr && a.level != level)) {
        return;
    }
    endLooks();
    a = LooksAhead();
}

static void voidLookAhead(const Level& level, uint32_t index)
{
    size_t at = aheadPosition(level, index);
    if (at != SIZE_MAX) {
        looksAhead.voided[at] = 1;
    }
}

/* Takes the results of the batch up to position `end` into their entries. */
static void takeAheadUpTo(Level& level, size_t end)
{
    LooksAhead& a = looksAhead;
    if (end <= a.taken) {
        return;
    }
    awaitLooks(end);
    for (size_t k = a.taken; k < end; k++) {
        uint32_t i = a.indices[k];
        if (a.voided[k] == 0 && i < level.entries.size() && !level.entries[i].gone &&
            lookWanted(level.entries[i], a.attributes)) {
            takeLook(level, i, a.items[k]);
        }
    }
    a.taken = end;
    if (a.taken == a.indices.size()) {
        forgetLooksAhead(&level);
    }
}

void lookAt(Level& level, const std::vector<uint32_t>& indices, bool attributes)
{
    if (level.detached || level.fd < 0) {
        return;
    }
    std::vector<uint32_t> wanted;
    for (uint32_t i : indices) {
        if (lookWanted(level.entries[i], attributes) && !level.entries[i].gone) {
            size_t at = aheadPosition(level, i);
            if (at != SIZE_MAX && looksAhead.voided[at] == 0 && (looksAhead.attributes || !attributes)) {
                takeAheadUpTo(level, at + 1);
                if (!lookWanted(level.entries[i], attributes) || level.entries[i].gone) {
                    continue;
                }
            }
            wanted.push_back(i);
        }
    }
    if (wanted.empty()) {
        return;
    }
    std::vector<LookItem> items;
    fillItems(level, wanted, attributes, &items);
    lookShared(level.fd, items.data(), items.size());
    for (size_t k = 0; k < wanted.size(); k++) {
        takeLook(level, wanted[k], items[k]);
    }
}

void lookAtSoon(Level& level, const std::vector<uint32_t>& indices, bool attributes)
{
    if (level.detached || level.fd < 0) {
        return;
    }
    std::vector<uint32_t> wanted;
    for (uint32_t i : indices) {
        if (lookWanted(level.entries[i], attributes) && !level.entries[i].gone && aheadPosition(level, i) == SIZE_MAX) {
            wanted.push_back(i);
        }
    }
    if (wanted.empty()) {
        return;
    }
    if (looksAhead.level != nullptr) {
        /* One batch at a time: what the last one made is taken first. */
        Level* last = const_cast<Level*>(looksAhead.level);
        if (!last->detached) {
            takeAheadUpTo(*last, looksAhead.indices.size());
        }
        forgetLooksAhead(nullptr);
    }
    std::sort(wanted.begin(), wanted.end());
    LooksAhead& a = looksAhead;
    fillItems(level, wanted, attributes, &a.items);
    if (!startLooks(level.fd, a.items.data(), a.items.size())) {
        a = LooksAhead();
        lookAt(level, wanted, attributes);
        return;
    }
    a.level = &level;
    a.attributes = attributes;
    a.indices = std::move(wanted);
    a.voided.assign(a.indices.size(), 0);
    a.taken = 0;
}

bool lookAtOne(Level& level, uint32_t index)
{
    /* lookAt for one entry, without the lists: the look before each act.
    ** A look of it a search asked of the helpers before is void: this one
    ** is newer. */
    const Entry& e = level.entries[index];
    if (!level.detached && level.fd >= 0 && lookWanted(e, true) && !e.gone) {
        voidLookAhead(level, index);
        struct stat dirSt;
        dirSt.st_dev = level.dev;
        LookItem item;
        item.name = e.hostName.c_str();
        item.follow = e.link;
        item.wantValue = attributeSource(level.fd, dirSt) == AttrSource::Value;
        item.wantAttributes = true;
        lookShared(level.fd, &item, 1);
        takeLook(level, index, item);
    }
    return level.entries[index].look == Look::Seen;
}

bool lookAgainAt(Level& level, uint32_t index)
{
    if (index >= level.entries.size() || level.entries[index].gone) {
        return false;
    }
    voidLookAhead(level, index); /* the act's look is made now */
    level.entries[index].look = Look::Unknown;
    return lookAtOne(level, index); /* one item: never handed to the helpers */
}

/* ======================================================= 5. Freshness */

void noteOutsideChange()
{
    forgetLooksAhead(nullptr);
    for (Level* level = aliveFirst; level != nullptr; level = level->nextAlive) {
        level->suspect = true;
    }
    dropReadAhead();
}

/* Detaches `level`: its descriptor stays (a search may still hold the
** level) but nothing reaches the tree through it any more. */
static void detach(Level& level)
{
    level.detached = true;
}

/* From the root down: the first level that is not what its parent's
** entry names detaches it and all below. */
static bool checkChain(Level& level)
{
    bool fine = level.parent == nullptr || checkChain(*level.parent);
    if (!fine || level.detached) {
        detach(level);
        return false;
    }
    if (level.parent == nullptr) {
        /* A drive's root is the directory its host path names now: one that
        ** was moved away (or an ancestor of it) is outside the drive.  The
        ** path walked under watches holds until one of its names changes;
        ** where it cannot be watched, it is stat'ed each time. */
        if (nameStillHolds(level) || watchPathTo(level)) {
            return true;
        }
        struct stat root;
        if (hostsys::statPath(level.hostPath.c_str(), &root) != 0 || root.st_dev != level.dev ||
            root.st_ino != level.ino) {
            detach(level);
            return false;
        }
        return true;
    }
    if (nameStillHolds(level)) {
        return true;
    }
    watchNameFrom(level); /* before the stat: a change after it is reported */
    struct stat st;
    if (hostsys::statAt(level.parent->fd, level.hostName.c_str(), &st, false) != 0 ||
        !S_ISDIR(st.st_mode) || st.st_dev != level.dev || st.st_ino != level.ino) {
        detach(level);
        return false;
    }
    return true;
}

bool checkLevel(Level& level)
{
    takeNameEvents();
    return checkChain(level);
}

} // namespace host
