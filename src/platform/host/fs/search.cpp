/*
** search.cpp - directory searches of the seam: findFirst, findNext and
** findSubdirs, answered from the listing of a held level (levels.h).
**
** A search keeps its level and a position in the level's entries; entries
** that come during the search are after it and are found too, entries
** removed are passed over.  Size, date and attributes of the entries a
** search finds are read on the first need, for all the matching entries at
** once.  What the search cannot find is not looked at: a directory (its
** kind is known from the listing) when the mask has no directory bit.  The
** DOS attributes are not read when the caller does not want them and they
** cannot change what is found (FIND_NO_ATTRIBUTES).
**
** Sections
**   1. The search table
**   2. Matching
**   3. findFirst / findNext
**   4. findSubdirs
*/
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/common/search.h"
#include "platform/host/fs/attributes.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/levels.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/pool.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

/* ======================================================= 1. The search table */

namespace {

struct SearchSlot {
    bool inUse = false;
    uint32_t id = 0;
    uint64_t lastUse = 0;
    LevelRef level;
    char want[11];          /* the pattern's fields */
    bool everyName = false; /* "*.*": aliased entries need no second test */
    bool wild = false;      /* the pattern holds a wildcard */
    std::string pattern;    /* as given, for the host-name test */
    uint16_t mask = 0;
    bool attributes = true; /* the DOS attributes of what is found are read */
    std::vector<common::Front> front;
    size_t frontNext = 0;
    size_t next = 0;        /* the next entry of the level to consider */
    size_t end = 0;         /* and the one past the last (SIZE_MAX: the level's end) */
    size_t lookedUpTo = 0;  /* entries before this were looked at as a batch */
    size_t handed = SIZE_MAX; /* the entry handed out last (SIZE_MAX: none, or a front one) */
    std::vector<size_t> passedOver; /* entries renamed from ones this search had passed */
};

SearchSlot* const slots = new SearchSlot[SEARCH_SLOTS]; /* never destroyed (drives.cpp) */
uint32_t nextId = 1;
uint64_t useClock = 0;

const uint16_t SEARCH_MAGIC = 0x5854;

/* Entries looked at in one batch, at most. */
const size_t LOOK_BATCH = 2048;

} // namespace

static void freeSlot(SearchSlot& s)
{
    s.inUse = false;
    s.level.reset();
    s.front.clear();
    s.handed = SIZE_MAX;
    s.passedOver.clear();
}

void forgetSearches()
{
    for (int i = 0; i < SEARCH_SLOTS; i++) {
        freeSlot(slots[i]);
    }
}

/* ======================================================= 2. Matching */

/* true when the mask reads no DOS attribute and finds hidden and system
** entries: then the attributes cannot change what it finds. */
static bool attributesUnread(uint16_t mask)
{
    const uint16_t both = ATTR_HIDDEN | ATTR_SYSTEM;
    return (mask & 0xFF00) == FIND_NO_ATTRIBUTES && (mask & both) == both;
}

/* The fields of an entry's DOS name, as nameFields gives them, read
** straight from the entry (no text made of it: this runs for every entry
** a search passes).  false when it is no 8.3 name. */
static bool entryFields(const char* dosName, char out[11])
{
    if (dosName[0] == '.') {
        return nameFields(dosName, out); /* "." and "..": as nameFields has them */
    }
    memset(out, ' ', 11);
    size_t at = 0;
    size_t base = 0;
    for (; dosName[at] != 0 && dosName[at] != '.'; at++, base++) {
        if (base == 8 || !isDosNameChar(static_cast<unsigned char>(dosName[at]))) {
            return false;
        }
        out[base] = dosName[at];
    }
    if (base == 0) {
        return false;
    }
    if (dosName[at] == 0) {
        return true;
    }
    at++; /* the dot */
    size_t ext = 0;
    for (; dosName[at] != 0; at++, ext++) {
        if (ext == 3 || dosName[at] == '.' || !isDosNameChar(static_cast<unsigned char>(dosName[at]))) {
            return false;
        }
        out[8 + ext] = dosName[at];
    }
    return ext > 0;
}

/* true when the search's pattern reaches the entry by its name (and its
** kind may be found). */
static bool nameWanted(const SearchSlot& s, const Entry& e)
{
    char have[11];
    if (e.gone || (e.kind == EntryKind::Directory && (s.mask & ATTR_DIRECTORY) == 0) ||
        !entryFields(e.dosName, have) || !fieldsMatch(s.want, have)) {
        return false;
    }
    return !e.aliased || !s.wild || s.everyName || hostNameMatches(s.pattern, e.hostName);
}

/* The label, "." and ".." as far as the pattern and mask want them. */
static void fillFront(SearchSlot& s)
{
    Level& level = *s.level;
    common::fillFront(
        s.want, s.mask, level.parent == nullptr, [&] { return driveLabel(level.drive); },
        [&](bool parent, uint16_t* date, uint16_t* time) {
            dosDateTime(parent ? level.parent->modified : level.modified, date, time);
        },
        &s.front);
}

/* Looks at the matching entries from `from` on, a batch at a time. */
static void lookAhead(SearchSlot& s, size_t from)
{
    Level& level = *s.level;
    std::vector<uint32_t> batch;
    size_t i = from;
    for (; i < level.entries.size() && batch.size() < LOOK_BATCH; i++) {
        const Entry& e = level.entries[i];
        if (lookWanted(e, s.attributes) && nameWanted(s, e)) {
            batch.push_back(static_cast<uint32_t>(i));
        }
    }
    s.lookedUpTo = i;
    lookAtSoon(level, batch, s.attributes); /* taken as the entries are handed out */
}

/* Hands out the next entry; false (and the slot freed) when none is left. */
static bool handOutNext(SearchSlot& s, FindRecord* rec)
{
    s.lastUse = ++useClock;
    s.handed = SIZE_MAX;
    if (common::handOutFront(s.front, &s.frontNext, rec)) {
        return true;
    }
    Level& level = *s.level;
    while (!level.detached && s.next < level.entries.size() && s.next < s.end) {
        size_t i = s.next++;
        if (!nameWanted(s, level.entries[i]) ||
            std::find(s.passedOver.begin(), s.passedOver.end(), i) != s.passedOver.end()) {
            continue;
        }
        if (lookWanted(level.entries[i], s.attributes)) {
            if (i >= s.lookedUpTo) {
                lookAhead(s, i);
            }
            if (lookWanted(level.entries[i], s.attributes)) {
                lookAt(level, std::vector<uint32_t>{static_cast<uint32_t>(i)}, s.attributes);
            }
        }
        const Entry& e = level.entries[i];
        if (e.gone || e.look != Look::Seen || !common::attributesWanted(e.attribute, s.mask)) {
            continue;
        }
        /* Attributes left unread are left out: only the kind is told. */
        rec->attribute = s.attributes ? e.attribute : static_cast<uint8_t>(e.attribute & ATTR_DIRECTORY);
        rec->date = e.date;
        rec->time = e.time;
        rec->size = e.size;
        memcpy(rec->name, e.dosName, sizeof rec->name);
        s.handed = i;
        return true;
    }
    freeSlot(s);
    return false;
}

/* The search a record's state names, or null when it is over or gone. */
static SearchSlot* slotOf(const FindRecord* rec)
{
    return common::searchOf(rec, SEARCH_MAGIC, slots, SEARCH_SLOTS);
}

void passOverRenamed(const Level& level, uint32_t from, uint32_t to)
{
    for (int i = 0; i < SEARCH_SLOTS; i++) {
        SearchSlot& s = slots[i];
        if (s.inUse && s.level.get() == &level && s.next > from) {
            s.passedOver.push_back(to);
        }
    }
}

/* The level a search pattern's directory part names, listed. */
static LevelRef searchedLevel(const char* pattern, std::string* last)
{
    std::string dirPart;
    splitLastComponent(pattern, &dirPart, last);
    if (last->empty()) {
        return nullptr;
    }
    LevelRef level;
    if (dirPart.empty()) {
        level = currentLevel(currentDriveIndex()); /* a walk's own searches */
    } else {
        HostPath dir;
        if (resolveDosPath(dirPart.c_str(), &dir) != RESOLVE_OK) {
            return nullptr;
        }
        level = levelOf(dir);
    }
    if (level == nullptr || !ensureListed(*level)) {
        return nullptr;
    }
    return level;
}

} // namespace host

/* ======================================================= 3. findFirst / findNext */

static int16_t findFirstOnce(const char* pattern, uint16_t attrMask, FindRecord* rec)
{
    std::string last;
    host::LevelRef level = host::searchedLevel(pattern, &last);
    if (level == nullptr) {
        return DOS_PATH_NOT_FOUND;
    }
    int slot = common::slotToTake(host::slots, host::SEARCH_SLOTS);
    host::SearchSlot& s = host::slots[slot];
    host::freeSlot(s);
    s.inUse = true;
    s.id = host::nextId++;
    s.level = level;
    host::patternFields(last, s.want);
    s.everyName = host::matchesEveryName(s.want);
    s.wild = last.find_first_of("*?") != std::string::npos;
    s.pattern = last;
    s.mask = attrMask;
    s.attributes = !host::attributesUnread(attrMask);
    s.frontNext = 0;
    s.next = 0;
    s.lookedUpTo = 0;
    host::fillFront(s);
    s.end = SIZE_MAX;
    if ((attrMask & 0xFF) == ATTR_VOLUME) {
        s.next = level->entries.size(); /* the label alone */
    } else if (!s.wild && last != "." && last != "..") {
        /* A name without wildcards names one entry: no need to go through
        ** them all (a DEL per file of a large directory). */
        int32_t at = host::findEntry(*level, last);
        if (at >= 0) {
            s.next = static_cast<size_t>(at);
            s.end = s.next + 1;
            s.everyName = true; /* named in full: by its alias or its host name */
            memset(s.want, '?', sizeof s.want);
        }
    }
    common::putSearchState(rec, host::SEARCH_MAGIC, slot, s.id);
    return host::handOutNext(s, rec) ? 0 : DOS_NO_MORE_FILES;
}

/* The walk's searches: one that runs out of memory is tried once more
** after the helpers gave back what they hold, then fails with error 8. */
int16_t findFirst(const char* pattern, uint16_t attrMask, FindRecord* rec)
{
    return host::withMemoryRetry([&] { return findFirstOnce(pattern, attrMask, rec); },
                                 static_cast<int16_t>(DOS_NO_MEMORY));
}

static int16_t findNextOnce(FindRecord* rec)
{
    host::SearchSlot* s = host::slotOf(rec);
    if (s == nullptr) {
        return DOS_NO_MORE_FILES;
    }
    return host::handOutNext(*s, rec) ? 0 : DOS_NO_MORE_FILES;
}

int16_t findNext(FindRecord* rec)
{
    return host::withMemoryRetry([&] { return findNextOnce(rec); },
                                 static_cast<int16_t>(DOS_NO_MEMORY));
}

bool host::handedEntry(const FindRecord* rec, LevelRef* level, int32_t* index)
{
    /* The entry the search handed out; should the search be gone, the
    ** entry of that DOS name in the current directory. */
    *index = -1;
    SearchSlot* s = slotOf(rec);
    if (s != nullptr && s->handed < s->level->entries.size() &&
        strcmp(s->level->entries[s->handed].dosName, rec->name) == 0) {
        *level = s->level;
        *index = static_cast<int32_t>(s->handed);
    } else {
        *level = currentLevel(currentDriveIndex());
        if (*level != nullptr && ensureListed(**level)) {
            *index = findDosName(**level, rec->name);
        }
    }
    return *index >= 0;
}

static int16_t lookAgainOnce(FindRecord* rec)
{
    host::LevelRef level;
    int32_t index = -1;
    if (!host::handedEntry(rec, &level, &index) || !host::lookAgainAt(*level, static_cast<uint32_t>(index))) {
        return DOS_FILE_NOT_FOUND;
    }
    const host::Entry& e = level->entries[static_cast<size_t>(index)];
    if (e.kind != host::EntryKind::File) {
        return DOS_FILE_NOT_FOUND;
    }
    rec->attribute = e.attribute;
    rec->date = e.date;
    rec->time = e.time;
    rec->size = e.size;
    return 0;
}

int16_t lookAgain(FindRecord* rec)
{
    return host::withMemoryRetry([&] { return lookAgainOnce(rec); },
                                 static_cast<int16_t>(DOS_NO_MEMORY));
}

/* ======================================================= 4. findSubdirs */

static int32_t findSubdirsOnce(const char* pattern, int32_t first, char (*names)[13], int16_t room,
                               char* label)
{
    if (label != nullptr) {
        label[0] = 0;
    }
    std::string last;
    host::LevelRef level = host::searchedLevel(pattern, &last);
    if (level == nullptr) {
        return -1;
    }
    level->aheadAsked = true; /* a walk stands in it: it may enter these next (levels.h) */
    const std::string& driveLabel = host::driveLabel(level->drive);
    if (label != nullptr && level->parent == nullptr && !driveLabel.empty()) {
        size_t n = std::min<size_t>(driveLabel.size(), 12);
        memcpy(label, driveLabel.data(), n);
        label[n] = 0;
    }
    char want[11];
    host::patternFields(last, want);
    bool every = host::matchesEveryName(want);
    bool wild = last.find_first_of("*?") != std::string::npos;
    /* More subdirectories than the 32-bit count holds: the directory is
    ** reported as out of memory (named, and the run ends with 9), never
    ** walked in part. */
    if (level->subdirs.size() > static_cast<size_t>(INT32_MAX)) {
        return -DOS_NO_MEMORY;
    }
    if (every) {
        /* Every name matches: the window is read straight off the level. */
        int32_t total = static_cast<int32_t>(level->subdirs.size());
        for (int32_t slot = 0; slot < room && first + slot < total; slot++) {
            const host::Entry& e = level->entries[level->subdirs[static_cast<size_t>(first + slot)]];
            memcpy(names[slot], e.dosName, 13);
            hostsys::lookedAt(level->fd, e.hostName.c_str(), true);
        }
        return total;
    }
    int32_t count = 0;
    for (uint32_t index : level->subdirs) {
        const host::Entry& e = level->entries[index];
        char have[11];
        if (e.gone || !host::nameFields(e.dosName, have) || !host::fieldsMatch(want, have) ||
            (e.aliased && wild && !every && !host::hostNameMatches(last, e.hostName))) {
            continue;
        }
        int32_t slot = count - first;
        if (slot >= 0 && slot < room) {
            memcpy(names[slot], e.dosName, 13);
            hostsys::lookedAt(level->fd, e.hostName.c_str(), true);
        }
        count++;
    }
    return count;
}

int32_t findSubdirs(const char* pattern, int32_t first, char (*names)[13], int16_t room, char* label)
{
    return host::withMemoryRetry([&] { return findSubdirsOnce(pattern, first, names, room, label); },
                                 static_cast<int32_t>(-DOS_NO_MEMORY));
}
