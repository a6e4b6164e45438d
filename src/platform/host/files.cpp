/*
** files.cpp - directory search, attributes, and the file operations of the
** seam: exists, rename, delete, remove directory.
**
** Sections
**   1. Names and patterns
**   2. Entry attributes, dates and sizes
**   3. The search table
**   4. findFirst / findNext
**   5. Attributes and file operations
*/
#include "platform/host/hostfiles.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/host/dosattr.h"
#include "platform/host/hostdrives.h"
#include "platform/host/hostsys.h"
#include "platform/host/names.h"
#include "platform/host/scan.h"

namespace host {

/* ======================================================= 1. Names and patterns */

bool nameFields(const std::string& name, char out[11])
{
    memset(out, ' ', 11);
    if (name == "." || name == "..") {
        memcpy(out, name.data(), name.size());
        return true;
    }
    if (!isShortName(name)) {
        return false;
    }
    size_t dot = name.find('.');
    size_t baseLen = dot == std::string::npos ? name.size() : dot;
    memcpy(out, name.data(), baseLen);
    if (dot != std::string::npos) {
        memcpy(out + 8, name.data() + dot + 1, name.size() - dot - 1);
    }
    return true;
}

static void fillField(const char* text, size_t len, char* field, size_t width)
{
    size_t pos = 0;
    for (size_t i = 0; i < len && pos < width; i++) {
        char c = text[i];
        if (c == '*') {
            while (pos < width) {
                field[pos++] = '?';
            }
            break;
        }
        field[pos++] = static_cast<char>(dosUpperChar(static_cast<unsigned char>(c)));
    }
}

void patternFields(const std::string& pattern, char out[11])
{
    memset(out, ' ', 11);
    if (pattern == "." || pattern == "..") {
        memcpy(out, pattern.data(), pattern.size());
        return;
    }
    size_t dot = pattern.find('.');
    size_t baseLen = dot == std::string::npos ? pattern.size() : dot;
    fillField(pattern.data(), baseLen, out, 8);
    if (dot != std::string::npos) {
        fillField(pattern.data() + dot + 1, pattern.size() - dot - 1, out + 8, 3);
    }
}

static bool fieldsMatch(const char pattern[11], const char name[11])
{
    for (int i = 0; i < 11; i++) {
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
}

bool dosPatternMatches(const std::string& pattern, const std::string& name)
{
    char p[11];
    char n[11];
    patternFields(pattern, p);
    return nameFields(dosUpper(name), n) && fieldsMatch(p, n);
}

/* ======================================================= 2. Attributes, dates, sizes */

void dosDateTime(time_t t, uint16_t* date, uint16_t* time)
{
    struct tm tm;
    if (hostsys::localTime(&t, &tm) == nullptr || tm.tm_year < 80) {
        *date = static_cast<uint16_t>((1 << 5) | 1);
        *time = 0;
        return;
    }
    if (tm.tm_year > 207) {
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = static_cast<uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    int seconds = tm.tm_sec > 59 ? 59 : tm.tm_sec; /* a leap second */
    *time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (seconds / 2));
}

uint8_t attributesOf(const std::string& hostName, const struct stat& st)
{
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
        attr |= ATTR_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        attr |= ATTR_ARCHIVE;
    }
    if ((st.st_mode & S_IWUSR) == 0) {
        attr |= ATTR_READONLY;
    }
    if (!hostName.empty() && hostName[0] == '.') {
        attr |= ATTR_HIDDEN;
    }
    return attr;
}

uint64_t dosSize(const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

void scaleDiskSpace(uint64_t totalBytes, uint64_t freeBytes, DiskSpace* out)
{
    if (freeBytes > totalBytes) {
        freeBytes = totalBytes;
    }
    out->bytesPerSector = 512;
    uint64_t clusterBytes = 512;
    uint16_t sectors = 1;
    while (totalBytes / clusterBytes > 0xFFFFFFFFu && sectors < 0x8000) {
        sectors = static_cast<uint16_t>(sectors * 2);
        clusterBytes *= 2;
    }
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

/* ======================================================= 3. The search table */

namespace {

struct Found {
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint64_t size;
    char name[13];
};

struct SearchSlot {
    bool inUse = false;
    uint32_t id = 0;
    uint64_t lastUse = 0;
    std::vector<Found> entries;
};

SearchSlot slots[SEARCH_SLOTS];
uint32_t nextId = 1;
uint64_t useClock = 0;

/* What FindRecord::search holds. */
struct SearchState {
    uint16_t magic;
    uint16_t slot;
    uint32_t id;
    uint32_t position;
};
static_assert(sizeof(SearchState) <= sizeof(FindRecord::search), "search state fits the record");

const uint16_t SEARCH_MAGIC = 0x5854;

} // namespace

void resetSearches()
{
    for (SearchSlot& s : slots) {
        s.inUse = false;
        s.entries.clear();
        s.entries.shrink_to_fit();
    }
}

static int takeSlot()
{
    int best = 0;
    for (int i = 0; i < SEARCH_SLOTS; i++) {
        if (!slots[i].inUse) {
            return i;
        }
        if (slots[i].lastUse < slots[best].lastUse) {
            best = i;
        }
    }
    return best;
}

static void freeSlot(int i)
{
    slots[i].inUse = false;
    slots[i].entries.clear();
    slots[i].entries.shrink_to_fit();
}

/* Hands out the next entry of a search; false (and the slot freed) when it
** has none left. */
static bool giveNext(FindRecord* rec, SearchState* state)
{
    SearchSlot& slot = slots[state->slot];
    if (state->position >= slot.entries.size()) {
        freeSlot(state->slot);
        return false;
    }
    const Found& f = slot.entries[state->position++];
    rec->attribute = f.attribute;
    rec->time = f.time;
    rec->date = f.date;
    rec->size = f.size;
    memcpy(rec->name, f.name, sizeof rec->name);
    memcpy(rec->search, state, sizeof *state);
    slot.lastUse = ++useClock;
    if (state->position >= slot.entries.size()) {
        freeSlot(state->slot); /* nothing more: the slot is free at once */
    }
    return true;
}

/* ======================================================= 4. findFirst / findNext */

/* true when an entry with attributes `attr` is found by a search for `mask`:
** read-only and archive never matter; hidden, system and directory entries
** need their bits in the mask.  The label is found only with its bit. */
static bool attributesWanted(uint8_t attr, uint16_t mask)
{
    const uint8_t special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY | ATTR_VOLUME;
    return (attr & special & ~mask) == 0;
}

static Found foundEntry(const std::string& name, uint8_t attr, const struct stat* st)
{
    Found f{};
    f.attribute = attr;
    if (st != nullptr) {
        dosDateTime(st->st_mtime, &f.date, &f.time);
        f.size = dosSize(*st);
    } else {
        f.date = static_cast<uint16_t>((1 << 5) | 1);
    }
    size_t n = std::min(name.size(), sizeof f.name - 1);
    memcpy(f.name, name.data(), n);
    f.name[n] = 0;
    return f;
}

/* ------------------------------------------------ what a search saw of each entry
**
** A walk searches a directory again after each of its subdirectories, each
** time for every entry.  What a search saw of an entry (its stat and
** attributes, in DOS form) is kept beside the directory's listing and given
** again by the searches that follow while it still holds for certain: the
** listing is watched (hostdrives.h: every change of an entry's contents or
** attributes shows, noteEntryChanged), trax itself changed nothing on the
** host since (noteHostChange), the entry is a file of one link (a change
** through another link shows elsewhere) or a directory whose own listing
** is watched too (a change inside it shows there).  Anything else is looked
** at again by every search, as the host gives no word of its changes. */

namespace {

struct EntryData {
    uint64_t seenAt = 0;     /* monotonic clock, ns; 0 never */
    uint64_t generation = 0; /* changeGeneration when seen */
    bool usable = false;     /* false: gone, or changed its kind */
    bool oneLink = false;    /* a file of one link */
    uint8_t attribute = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint64_t size = 0;
};

struct DataSlot {
    std::string dir; /* its host directory */
    std::shared_ptr<const std::vector<DirEntry>> listing;
    std::vector<EntryData> data;
    /* "." and "..": what they showed, and the generation it holds for
    ** (0: none) */
    Found dots[2];
    uint64_t dotsGeneration[2] = {0, 0};
    uint64_t lastUse = 0;
};

/* Listings whose entries' data are kept: a walk needs those of the
** directories on its path, as deep as a DOS path goes. */
const int DATA_SLOTS = SEARCH_SLOTS;
DataSlot dataSlots[DATA_SLOTS];
uint64_t dataClock = 0;
uint64_t changeGeneration = 1;

/* Entries looked at per batch: bounds the memory a huge directory takes. */
const size_t SCAN_BATCH = 256;

} // namespace

void noteHostChange()
{
    changeGeneration++;
}

static uint64_t monotonicNs()
{
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

static DataSlot& dataFor(const std::string& dir,
                         const std::shared_ptr<const std::vector<DirEntry>>& listing)
{
    DataSlot* oldest = &dataSlots[0];
    for (DataSlot& slot : dataSlots) {
        if (slot.listing == listing) {
            slot.lastUse = ++dataClock;
            return slot;
        }
        if (slot.listing != nullptr && slot.dir == dir) {
            oldest = &slot; /* the directory was read again: its old listing goes */
            break;
        }
        if (slot.lastUse < oldest->lastUse) {
            oldest = &slot;
        }
    }
    oldest->dir = dir;
    oldest->dotsGeneration[0] = 0;
    oldest->dotsGeneration[1] = 0;
    oldest->listing = listing;
    oldest->data.assign(listing->size(), EntryData());
    oldest->lastUse = ++dataClock;
    return *oldest;
}

/* What was seen of the entry `dosName` of `hostDir` (when it is kept) no
** longer holds. */
static void staleEntry(const std::string& hostDir, const std::string& dosName)
{
    for (DataSlot& slot : dataSlots) {
        if (slot.listing == nullptr || slot.dir != hostDir) {
            continue;
        }
        const std::vector<DirEntry>& entries = *slot.listing;
        auto found = std::lower_bound(entries.begin(), entries.end(), dosName,
                                      [](const DirEntry& e, const std::string& name) {
                                          return e.dosName < name;
                                      });
        if (found != entries.end() && found->dosName == dosName) {
            slot.data[static_cast<size_t>(found - entries.begin())] = EntryData();
        }
    }
}

static std::string parentDir(const std::string& dir)
{
    size_t slash = dir.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string(1, '/') : dir.substr(0, slash);
}

/* The times of directory `dir` changed: its "." and its subdirectories' ".."
** are looked at again. */
static void staleDots(const std::string& dir)
{
    for (DataSlot& slot : dataSlots) {
        if (slot.listing == nullptr) {
            continue;
        }
        if (slot.dir == dir) {
            slot.dotsGeneration[0] = 0;
        } else if (slot.dir.size() > dir.size() && parentDir(slot.dir) == dir) {
            slot.dotsGeneration[1] = 0;
        }
    }
}

void noteEntryChanged(const std::string& hostPath)
{
    staleDots(hostPath);
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    std::string dir = slash == 0 ? std::string(1, '/') : hostPath.substr(0, slash);
    const char* name = hostPath.c_str() + slash + 1;
    for (DataSlot& slot : dataSlots) {
        if (slot.listing == nullptr || slot.dir != dir) {
            continue;
        }
        const std::vector<DirEntry>& entries = *slot.listing;
        for (size_t i = 0; i < entries.size(); i++) {
            if (entries[i].hostName == name) {
                slot.data[i] = EntryData();
            }
        }
    }
}

/* trax removed the entry `target` itself: its directory's listing loses
** it, and what was seen of that directory (its times changed) is looked at
** again. */
static void noteEntryGone(const HostPath& target, const std::string& parent)
{
    staleDots(parent);
    if (!noteRemoved(parent, target.parts.back(), target.dosParts.back())) {
        forgetDirectory(parent);
    }
    if (target.parts.size() >= 2) {
        size_t slash = parent.rfind('/');
        std::string grandparent = slash == 0 ? std::string(1, '/') : parent.substr(0, slash);
        staleEntry(grandparent, target.dosParts[target.dosParts.size() - 2]);
    }
}

static bool dataHolds(const EntryData& d, const std::string& dir, const DirEntry& e);

/* The attributes a search saw of the file `dosName` of `dir`, while they
** still hold for certain (see above); false when there are none such. */
static bool keptAttributes(const std::string& dir, const std::string& dosName, uint8_t* attr)
{
    for (DataSlot& slot : dataSlots) {
        if (slot.listing == nullptr || slot.dir != dir || !listingWatched(dir, slot.listing.get())) {
            continue;
        }
        const std::vector<DirEntry>& entries = *slot.listing;
        auto found = std::lower_bound(entries.begin(), entries.end(), dosName,
                                      [](const DirEntry& e, const std::string& name) {
                                          return e.dosName < name;
                                      });
        if (found == entries.end() || found->dosName != dosName || found->hostName.empty() ||
            found->kind != EntryKind::File) {
            return false;
        }
        const EntryData& d = slot.data[static_cast<size_t>(found - entries.begin())];
        if (!d.usable || !dataHolds(d, dir, *found)) {
            return false;
        }
        *attr = d.attribute;
        return true;
    }
    return false;
}

void forgetEntryData()
{
    for (DataSlot& slot : dataSlots) {
        slot = DataSlot();
    }
}

/* What was seen of entry `e` of the watched directory `dir` still holds. */
static bool dataHolds(const EntryData& d, const std::string& dir, const DirEntry& e)
{
    if (d.seenAt == 0 || d.generation != changeGeneration) {
        return false;
    }
    if (!d.usable || e.kind == EntryKind::File) {
        return !d.usable || d.oneLink;
    }
    return subdirectoryWatched(joinHost(dir, e.hostName));
}

static void keepData(EntryData* d, const struct stat& st, uint8_t attr, uint64_t now)
{
    d->seenAt = now;
    d->generation = changeGeneration;
    d->usable = true;
    d->oneLink = S_ISREG(st.st_mode) && st.st_nlink == 1;
    d->attribute = attr;
    dosDateTime(st.st_mtime, &d->date, &d->time);
    d->size = dosSize(st);
}

/* One entry, the plain way: a stat by path and entryAttributes. */
static void lookSerially(const HostPath& dir, const DirEntry& e, EntryData* d, uint64_t now)
{
    struct stat st;
    std::string path = joinHost(dir.host, e.hostName);
    if (hostsys::statPath(path.c_str(), &st) != 0 ||
        S_ISDIR(st.st_mode) != (e.kind == EntryKind::Directory)) {
        *d = EntryData();
        d->seenAt = now;
        d->generation = changeGeneration;
        return; /* gone, or changed, since the directory was read */
    }
    keepData(d, st, entryAttributes(path, e.hostName, st), now);
}

/* Looks at the entries `which` of a listing, many at once. */
static void lookAll(const HostPath& dir, const std::vector<DirEntry>& entries,
                    const std::vector<size_t>& which, std::vector<EntryData>& data, uint64_t now)
{
#ifdef TRAX_FAULT_INJECTION
    for (size_t i : which) {
        lookSerially(dir, entries[i], &data[i], now);
    }
#else
    if (which.size() < 3) {
        for (size_t i : which) {
            lookSerially(dir, entries[i], &data[i], now);
        }
        return;
    }
    struct stat dirSt;
    int fd = hostsys::openFile(dir.host.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || hostsys::statFd(fd, &dirSt) != 0) {
        if (fd >= 0) {
            hostsys::closeFd(fd);
        }
        for (size_t i : which) {
            lookSerially(dir, entries[i], &data[i], now);
        }
        return;
    }
    bool values = attributesInValue(dir.host, dirSt);
    /* Subdirectories are watched before they are looked at: a change inside
    ** one after the look shows. */
    for (size_t i : which) {
        if (entries[i].kind == EntryKind::Directory) {
            watchSubdirectory(joinHost(dir.host, entries[i].hostName), dirSt);
        }
    }
    std::vector<ScanItem> items(std::min(which.size(), SCAN_BATCH));
    for (size_t start = 0; start < which.size(); start += SCAN_BATCH) {
        size_t n = std::min(SCAN_BATCH, which.size() - start);
        for (size_t k = 0; k < n; k++) {
            items[k].name = entries[which[start + k]].hostName.c_str();
            items[k].wantValue = values;
        }
        scanEntries(fd, dir.host.c_str(), items.data(), n);
        for (size_t k = 0; k < n; k++) {
            size_t i = which[start + k];
            const DirEntry& e = entries[i];
            const ScanItem& item = items[k];
            if (item.statError != 0 || S_ISDIR(item.st.st_mode) != (e.kind == EntryKind::Directory)) {
                data[i] = EntryData();
                data[i].seenAt = now;
                data[i].generation = changeGeneration;
                continue;
            }
            uint8_t attr;
            if (values && item.st.st_dev == dirSt.st_dev) {
                attr = entryAttributesFrom(e.hostName, item.st, item.valueSize, item.valueError,
                                           item.value);
            } else {
                /* another file system mounted here, or no values to read */
                attr = entryAttributes(joinHost(dir.host, e.hostName), e.hostName, item.st);
            }
            keepData(&data[i], item.st, attr, now);
        }
    }
    hostsys::closeFd(fd);
#endif
}

static bool listMatches(const HostPath& dir, const std::string& pattern, uint16_t mask,
                        std::vector<Found>* out)
{
    char want[11];
    patternFields(pattern, want);
    char have[11];
    bool labelOnly = (mask & 0xFF) == ATTR_VOLUME;
    bool atRoot = dir.parts.empty();
    struct stat st;

    const std::string& label = driveLabel(dir.drive);
    if (atRoot && !label.empty() && (mask & ATTR_VOLUME) != 0) {
        memset(have, ' ', 11);
        memcpy(have, label.data(), std::min<size_t>(label.size(), 11));
        if (fieldsMatch(want, have)) {
            bool dated = hostsys::statPath(dir.host.c_str(), &st) == 0;
            Found f = foundEntry(label, ATTR_VOLUME, dated ? &st : nullptr);
            f.size = 0;
            out->push_back(f);
        }
    }
    if (labelOnly) {
        return true;
    }
    /* The entries come in DOS-name order. */
    std::shared_ptr<const std::vector<DirEntry>> entries = directoryEntries(dir.host);
    if (entries == nullptr) {
        return false;
    }
    DataSlot& slot = dataFor(dir.host, entries);
    std::vector<EntryData>& data = slot.data;
    uint64_t now = monotonicNs();
#ifdef TRAX_FAULT_INJECTION
    bool watched = false; /* the fault tests watch every look a search makes */
#else
    bool watched = listingWatched(dir.host, entries.get());
#endif
    if (!atRoot && (mask & ATTR_DIRECTORY) != 0) {
        std::string parent = parentDir(dir.host);
        const char* names[2] = {".", ".."};
        const std::string paths[2] = {dir.host, parent};
        /* "." holds while its listing is watched, ".." while its parent's is */
        bool holds[2] = {watched, watched && listingWatched(parent, nullptr)};
        for (int i = 0; i < 2; i++) {
            if (nameFields(names[i], have) && fieldsMatch(want, have)) {
                if (!holds[i] || slot.dotsGeneration[i] != changeGeneration) {
                    bool dated = hostsys::statPath(paths[i].c_str(), &st) == 0;
                    slot.dots[i] = foundEntry(names[i], ATTR_DIRECTORY, dated ? &st : nullptr);
                    slot.dotsGeneration[i] = changeGeneration;
                }
                out->push_back(slot.dots[i]);
            }
        }
    }
    std::vector<size_t> matching;
    std::vector<size_t> stale;
    for (size_t i = 0; i < entries->size(); i++) {
        const DirEntry& e = (*entries)[i];
        if (e.hostName.empty() || !nameFields(e.dosName, have) || !fieldsMatch(want, have)) {
            continue; /* (an empty host name: an entry trax itself removed) */
        }
        matching.push_back(i);
        if (!watched || !dataHolds(data[i], dir.host, e)) {
            stale.push_back(i);
        }
    }
    lookAll(dir, *entries, stale, data, now);
    for (size_t i : matching) {
        const EntryData& d = data[i];
        if (!d.usable || !attributesWanted(d.attribute, mask)) {
            continue;
        }
        Found f{};
        f.attribute = d.attribute;
        f.time = d.time;
        f.date = d.date;
        f.size = d.size;
        const std::string& name = (*entries)[i].dosName;
        size_t n = std::min(name.size(), sizeof f.name - 1);
        memcpy(f.name, name.data(), n);
        f.name[n] = 0;
        out->push_back(f);
    }
    return true;
}

} // namespace host

int16_t findFirst(const char* pattern, uint16_t attrMask, FindRecord* rec)
{
    std::string dirPart;
    std::string last;
    host::splitLastComponent(pattern, &dirPart, &last);
    host::HostPath dir;
    if (last.empty() || host::resolveDosPath(dirPart.c_str(), &dir) != host::RESOLVE_OK ||
        !dir.exists || dir.kind != host::EntryKind::Directory) {
        return 1;
    }
    std::vector<host::Found> found;
    if (!host::listMatches(dir, last, attrMask, &found) || found.empty()) {
        return 1;
    }
    int slot = host::takeSlot();
    host::SearchSlot& s = host::slots[slot];
    s.inUse = true;
    s.id = host::nextId++;
    s.entries = std::move(found);
    host::SearchState state{host::SEARCH_MAGIC, static_cast<uint16_t>(slot), s.id, 0};
    return host::giveNext(rec, &state) ? 0 : 1;
}

int16_t findNext(FindRecord* rec)
{
    host::SearchState state;
    memcpy(&state, rec->search, sizeof state);
    if (state.magic != host::SEARCH_MAGIC || state.slot >= host::SEARCH_SLOTS) {
        return 1;
    }
    const host::SearchSlot& s = host::slots[state.slot];
    if (!s.inUse || s.id != state.id) {
        return 1;
    }
    return host::giveNext(rec, &state) ? 0 : 1;
}

/* ======================================================= 5. Attributes and operations */

/* Resolves a path that must name an existing entry (a drive root counts). */
static bool existingPath(const char* path, host::HostPath* out)
{
    return host::resolveDosPath(path, out) == host::RESOLVE_OK && out->exists;
}

/* The host directory holding a resolved entry. */
static std::string parentOf(const host::HostPath& path)
{
    size_t slash = path.host.rfind('/');
    return slash == 0 ? std::string(1, '/') : path.host.substr(0, slash);
}

int16_t getAttributes(const char* path, uint8_t* attr)
{
    host::HostPath target;
    struct stat st;
    if (!existingPath(path, &target) || hostsys::statPath(target.host.c_str(), &st) != 0) {
        return 1;
    }
    if (target.parts.empty()) {
        *attr = ATTR_DIRECTORY;
        return 0;
    }
    *attr = host::entryAttributes(target.host, target.parts.back(), st);
    return 0;
}

int16_t setAttributes(const char* path, uint8_t attr)
{
    host::HostPath target;
    struct stat st;
    if (!existingPath(path, &target) || target.parts.empty() ||
        hostsys::statPath(target.host.c_str(), &st) != 0) {
        return 1;
    }
    bool isDir = target.kind == host::EntryKind::Directory;
    if ((attr & ATTR_VOLUME) != 0 || ((attr & ATTR_DIRECTORY) != 0 && !isDir)) {
        return 1;
    }
    host::noteHostChange();
    return host::storeAttributes(target.host, st, attr) == 0 ? 0 : 1;
}

int16_t exists(const char* path)
{
    host::HostPath target;
    return existingPath(path, &target) ? 0 : 1;
}

/* Moves `source` to `dest`, which does not exist; never replaces. */
static bool moveEntry(const host::HostPath& source, const host::HostPath& dest)
{
    if (hostsys::renameNoReplace(source.host.c_str(), dest.host.c_str()) == 0) {
        return true;
    }
    if ((errno != EINVAL && errno != ENOSYS) || source.kind == host::EntryKind::Directory) {
        return false;
    }
    /* A file system without RENAME_NOREPLACE: a new link never replaces. */
    if (hostsys::linkPath(source.host.c_str(), dest.host.c_str()) != 0) {
        return false;
    }
    if (hostsys::unlinkPath(source.host.c_str()) != 0) {
        hostsys::unlinkPath(dest.host.c_str());
        return false;
    }
    return true;
}

int16_t renameFile(const char* from, const char* to)
{
    host::HostPath source;
    host::HostPath dest;
    if (!existingPath(from, &source) || source.parts.empty()) {
        return 1;
    }
    if (host::resolveDosPath(to, &dest) != host::RESOLVE_OK || dest.exists ||
        dest.drive != source.drive) {
        return 1;
    }
    if (source.kind == host::EntryKind::Directory && host::holdsCurrentDir(source.host)) {
        return 1;
    }
    host::noteHostChange();
    bool moved = moveEntry(source, dest);
    host::forgetDirectory(parentOf(source));
    host::forgetDirectory(parentOf(dest));
    return moved ? 0 : 1;
}

int16_t deleteFile(const char* path)
{
    host::HostPath target;
    struct stat st;
    if (!existingPath(path, &target) || target.kind != host::EntryKind::File) {
        return 1;
    }
    uint8_t attr = 0;
    if (!host::keptAttributes(parentOf(target), target.dosParts.back(), &attr)) {
        if (hostsys::statPath(target.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            return 1;
        }
        attr = host::entryAttributes(target.host, target.parts.back(), st);
    }
    if ((attr & ATTR_READONLY) != 0) {
        return 1;
    }
    int result = hostsys::unlinkPath(target.host.c_str());
    if (result == 0) {
        host::noteEntryGone(target, parentOf(target));
    } else {
        host::noteHostChange();
        host::forgetDirectory(parentOf(target));
    }
    return result == 0 ? 0 : 1;
}

int16_t removeDir(const char* path)
{
    host::HostPath target;
    if (!existingPath(path, &target) || target.kind != host::EntryKind::Directory ||
        target.parts.empty() || host::holdsCurrentDir(target.host)) {
        return 1;
    }
    /* rmdir fails for a directory holding anything, hidden entries and
    ** entries DOS cannot see included. */
    int result = hostsys::removeDirPath(target.host.c_str());
    host::forgetDirectory(target.host);
    if (result == 0) {
        host::noteEntryGone(target, parentOf(target));
    } else {
        host::noteHostChange();
        host::forgetDirectory(parentOf(target));
    }
    return result == 0 ? 0 : 1;
}
