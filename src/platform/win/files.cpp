/*
** files.cpp - drives, current directories held open, DOS paths resolved to
** long paths through trax's own listings, directory searches, files and
** their attributes, the run's own files, and free space.
**
** Each level of each drive's current directory is held open with
** FILE_FLAG_BACKUP_SEMANTICS and without FILE_SHARE_DELETE: no other
** Windows program can rename, move or remove a directory the walk stands
** in (or any directory above it) while trax is there.
**
** Sections (numbered as in platform.h)
**   1. Listings, drives and paths
**   2. Directory search
**   3. Drives and directories
**   4. Files and attributes
*/
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/common/names.h"
#include "platform/common/search.h"
#include "platform/win/win.h"

namespace win {

/* ======================================================= 1. Listings, drives and paths */

namespace {

const int DRIVES = 26;

struct DriveState {
    bool started = false;
    std::vector<std::string> dosLevels;  /* the DOS names of the current directory's levels */
    std::vector<std::wstring> longLevels; /* and their long names */
    std::vector<HANDLE> held;            /* the root and each level, held open */
};

DriveState drives[DRIVES];
int current = -1;

uint64_t generation = 1;
std::map<std::wstring, std::shared_ptr<Listing>> listings;

std::wstring lowered(const std::wstring& text)
{
    std::wstring out = text;
    if (!out.empty()) {
        LCMapStringW(LOCALE_INVARIANT, LCMAP_LOWERCASE, text.data(), static_cast<int>(text.size()), out.data(),
                     static_cast<int>(out.size()));
    }
    return out;
}

std::wstring rootOf(int drive)
{
    std::wstring root = L"A:\\";
    root[0] = static_cast<wchar_t>(L'A' + drive);
    return root;
}

/* The components of a path from `from` on, between its backslashes;
** empty ones are left out. */
template <class Text>
std::vector<Text> partsOf(const Text& path, size_t from)
{
    std::vector<Text> parts;
    size_t at = from;
    while (at < path.size()) {
        size_t end = path.find(typename Text::value_type('\\'), at);
        if (end == Text::npos) {
            end = path.size();
        }
        if (end > at) {
            parts.push_back(path.substr(at, end - at));
        }
        at = end + 1;
    }
    return parts;
}

std::wstring joinLong(const std::wstring& dir, const std::wstring& name)
{
    if (!dir.empty() && dir.back() == L'\\') {
        return dir + name;
    }
    return dir + L'\\' + name;
}

std::shared_ptr<Listing> listingOf(const std::wstring& dir, bool fresh)
{
    std::wstring key = lowered(dir);
    auto found = listings.find(key);
    if (found != listings.end() && (!fresh || found->second->generation == generation)) {
        return found->second;
    }
    auto listing = std::make_shared<Listing>();
    if (!listDirectory(dir, listing.get())) {
        return nullptr;
    }
    listing->generation = generation;
    if (listings.size() > 64) {
        listings.clear();
    }
    listings[key] = listing;
    return listing;
}

HANDLE holdDirectory(const std::wstring& path)
{
    return CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

bool isDirectory(uint32_t attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

/* A directory with the reparse-point attribute (a link, a junction, a
** mount) is never entered: it may lead anywhere. */
bool enterable(uint32_t attributes)
{
    return isDirectory(attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

/* The current directory of a drive as Windows keeps it for the process,
** named level by level. */
void startDrive(int drive)
{
    DriveState& d = drives[drive];
    if (d.started) {
        return;
    }
    d.started = true;
    HANDLE root = holdDirectory(rootOf(drive));
    d.held.assign(1, root);
    wchar_t letter[3] = {static_cast<wchar_t>(L'A' + drive), L':', 0};
    wchar_t full[MAX_PATH * 2];
    DWORD n = GetFullPathNameW(letter, MAX_PATH * 2, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 2 || towupper(full[0]) != letter[0] || full[1] != L':') {
        return;
    }
    std::wstring dir = rootOf(drive);
    for (const std::wstring& part : partsOf(std::wstring(full), 3)) {
        auto listing = listingOf(dir, true);
        if (listing == nullptr) {
            return;
        }
        const Entry* found = nullptr;
        for (const Entry& e : listing->entries) {
            if (lowered(e.raw.longName) == lowered(part) && enterable(e.raw.attributes)) {
                found = &e;
            }
        }
        if (found == nullptr) {
            return;
        }
        std::wstring next = joinLong(dir, found->raw.longName);
        HANDLE h = holdDirectory(next);
        if (h == INVALID_HANDLE_VALUE) {
            return;
        }
        d.held.push_back(h);
        d.dosLevels.push_back(found->dosName);
        d.longLevels.push_back(found->raw.longName);
        dir = next;
    }
}

void startCurrent()
{
    if (current >= 0) {
        return;
    }
    current = 2;
    wchar_t here[MAX_PATH * 2];
    DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, here);
    if (n > 2 && n < MAX_PATH * 2 && here[1] == L':') {
        wchar_t c = towupper(here[0]);
        if (c >= L'A' && c <= L'Z') {
            current = c - L'A';
        }
    }
    startDrive(current);
}

std::wstring longDirOf(int drive)
{
    std::wstring dir = rootOf(drive);
    for (const std::wstring& level : drives[drive].longLevels) {
        dir = joinLong(dir, level);
    }
    return dir;
}

std::string dosDirOf(int drive)
{
    std::string dir = "A:\\";
    dir[0] = static_cast<char>('A' + drive);
    for (size_t i = 0; i < drives[drive].dosLevels.size(); i++) {
        if (i > 0) {
            dir += '\\';
        }
        dir += drives[drive].dosLevels[i];
    }
    return dir;
}

/* The components of a DOS path after its drive, "." and ".." applied to
** the drive's current directory for a relative one.  false when ".."
** would climb above the root. */
bool componentsOf(const char* path, int drive, std::vector<std::string>* out, std::string* last)
{
    out->clear();
    if (path[0] != '\\' && path[0] != '/') {
        startDrive(drive);
        *out = drives[drive].dosLevels;
    }
    std::string part;
    std::vector<std::string> parts;
    for (const char* p = path;; p++) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            parts.push_back(part);
            part.clear();
            if (*p == 0) {
                break;
            }
        } else {
            part += *p;
        }
    }
    *last = parts.back();
    parts.pop_back();
    for (const std::string& p : parts) {
        if (p.empty() || p == ".") {
            continue;
        }
        if (p == "..") {
            if (out->empty()) {
                return false;
            }
            out->pop_back();
            continue;
        }
        out->push_back(p);
    }
    return true;
}

/* DOS rules have a drive where the path names one, else the current drive. */
int driveOfPath(const char** path)
{
    startCurrent();
    const char* p = *path;
    if (p[0] != 0 && p[1] == ':') {
        char c = static_cast<char>(p[0] & ~0x20);
        *path = p + 2;
        return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
    }
    return current;
}

} // namespace

uint32_t knownDrives() { return static_cast<uint32_t>(GetLogicalDrives()); }

void noteChange() { generation++; }

int16_t dosError(unsigned long error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return 2;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY: return 3;
    case ERROR_TOO_MANY_OPEN_FILES: return 4;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return 8;
    case ERROR_INVALID_DRIVE: return 15;
    case ERROR_CURRENT_DIRECTORY: return 16;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return 32;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return 5;
    default: return 5;
    }
}

int16_t resolvePath(const char* dosPath, Resolved* out, bool fresh)
{
    const char* rest = dosPath;
    int drive = driveOfPath(&rest);
    if (drive < 0 || (knownDrives() & (1u << drive)) == 0) {
        return 15;
    }
    std::vector<std::string> parts;
    std::string last;
    if (!componentsOf(rest, drive, &parts, &last)) {
        return 3;
    }
    if (last == "." || last == "..") {
        if (last == "..") {
            if (parts.empty()) {
                return 3;
            }
            parts.pop_back();
        }
        last.clear();
    }
    if (!last.empty()) {
        parts.push_back(last);
    }
    out->drive = drive;
    out->root = parts.empty();
    out->longPath = rootOf(drive);
    out->parent.clear();
    out->dosPath = "A:\\";
    out->dosPath[0] = static_cast<char>('A' + drive);
    out->exists = true;
    out->attributes = FILE_ATTRIBUTE_DIRECTORY;
    for (size_t i = 0; i < parts.size(); i++) {
        bool isLast = i + 1 == parts.size();
        auto listing = listingOf(out->longPath, fresh);
        if (listing == nullptr) {
            return 3;
        }
        int32_t at = findEntry(*listing, parts[i]);
        out->parent = out->longPath;
        if (i > 0) {
            out->dosPath += '\\';
        }
        if (at < 0) {
            if (!isLast) {
                return 3;
            }
            out->longPath = joinLong(out->longPath, wideOfCp437(parts[i]));
            out->dosPath += common::dosUpper(parts[i]);
            out->exists = false;
            out->attributes = 0;
            return 0;
        }
        const Entry& e = listing->entries[static_cast<size_t>(at)];
        if (!isLast && !enterable(e.raw.attributes)) {
            return 3;
        }
        out->longPath = joinLong(out->longPath, e.raw.longName);
        out->dosPath += e.dosName;
        out->attributes = e.raw.attributes;
    }
    return 0;
}

std::wstring currentLongDir()
{
    startCurrent();
    return longDirOf(current);
}

std::string dosPathOfLong(const std::wstring& longPath)
{
    if (longPath.size() < 3 || longPath[1] != L':' || longPath[2] != L'\\') {
        return cp437OfWide(longPath);
    }
    std::string dos = cp437OfWide(longPath.substr(0, 3));
    std::wstring dir = longPath.substr(0, 3);
    bool first = true;
    for (const std::wstring& part : partsOf(longPath, 3)) {
        auto listing = listingOf(dir, true);
        std::string name = cp437OfWide(part);
        if (listing != nullptr) {
            for (const Entry& e : listing->entries) {
                if (lowered(e.raw.longName) == lowered(part)) {
                    name = e.dosName;
                }
            }
        }
        if (!first) {
            dos += '\\';
        }
        first = false;
        dos += name;
        dir = joinLong(dir, part);
    }
    return dos;
}

std::wstring commandWithLongPaths(const std::string& command)
{
    std::wstring out;
    size_t i = 0;
    const char* const starts = " \t\"'=,;(<>|&";
    const char* const ends = " \t\"<>|&";
    while (i < command.size()) {
        bool pathStart = i + 2 < command.size() && command[i + 1] == ':' && command[i + 2] == '\\' &&
                         ((command[i] & ~0x20) >= 'A' && (command[i] & ~0x20) <= 'Z') &&
                         (i == 0 || strchr(starts, command[i - 1]) != nullptr);
        if (!pathStart) {
            out += wideOfCp437(command.data() + i, 1);
            i++;
            continue;
        }
        size_t end = i;
        while (end < command.size() && strchr(ends, command[end]) == nullptr) {
            end++;
        }
        std::string token = command.substr(i, end - i);
        bool slash = token.size() > 3 && token.back() == '\\';
        Resolved r;
        std::wstring replacement = wideOfCp437(token);
        if (token.find_first_of("*?") == std::string::npos &&
            resolvePath(slash ? token.substr(0, token.size() - 1).c_str() : token.c_str(), &r, false) == 0) {
            replacement = r.longPath;
            if (slash && replacement.back() != L'\\') {
                replacement += L'\\';
            }
        }
        bool quoted = i > 0 && command[i - 1] == '"';
        bool needs = replacement.find_first_of(L" &()[]{}^=;!'+,`~") != std::wstring::npos;
        if (needs && !quoted) {
            out += L'"' + replacement + L'"';
        } else {
            out += replacement;
        }
        i = end;
    }
    return out;
}

void releaseHeldDirectories()
{
    for (DriveState& d : drives) {
        for (HANDLE h : d.held) {
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
            }
        }
        d.held.clear();
    }
}

/* ======================================================= 2. Directory search */

namespace {

struct SearchSlot {
    bool inUse = false;
    uint32_t id = 0;
    uint64_t lastUse = 0;
    std::shared_ptr<Listing> listing;
    std::string pattern;
    bool one = false; /* a name without wildcards: the one entry it names */
    uint16_t mask = 0;
    std::vector<common::Front> front;
    size_t frontNext = 0;
    size_t next = 0;
    size_t end = 0;
    size_t handed = SIZE_MAX;
};

const int SEARCH_SLOTS = 64;
SearchSlot slots[SEARCH_SLOTS];
uint32_t nextId = 1;
uint64_t useClock = 0;

const uint16_t SEARCH_MAGIC = 0x5857;

/* The volume label in DOS upper case, at most 11 characters; empty when
** the drive has none. */
std::string labelOf(int drive)
{
    wchar_t label[MAX_PATH + 1] = {0};
    if (!GetVolumeInformationW(rootOf(drive).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
        return std::string();
    }
    std::string text = common::dosUpper(cp437OfWide(label));
    return text.substr(0, 11);
}

uint64_t writeTimeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

bool handOut(SearchSlot& s, FindRecord* rec)
{
    s.lastUse = ++useClock;
    s.handed = SIZE_MAX;
    if (common::handOutFront(s.front, &s.frontNext, rec)) {
        return true;
    }
    while (s.next < s.end && s.next < s.listing->entries.size()) {
        size_t i = s.next++;
        const Entry& e = s.listing->entries[i];
        /* A link to a directory stays a directory (no search for files
        ** finds it, so no command is run on it) that is never entered
        ** (findSubdirs leaves it out). */
        uint8_t attr = dosAttributes(e.raw.attributes);
        if ((!s.one && !patternReaches(s.pattern, e)) || !common::attributesWanted(attr, s.mask)) {
            continue;
        }
        rec->attribute = attr;
        dosDateTime(e.raw.writeTime, &rec->date, &rec->time);
        rec->size = (attr & ATTR_DIRECTORY) != 0 ? 0 : e.raw.size;
        memcpy(rec->name, e.dosName, sizeof rec->name);
        s.handed = i;
        return true;
    }
    s.inUse = false;
    s.listing.reset();
    return false;
}

SearchSlot* slotOf(const FindRecord* rec)
{
    return common::searchOf(rec, SEARCH_MAGIC, slots, SEARCH_SLOTS);
}

/* The directory a pattern searches, listed now, and its last component. */
bool searchedDirectory(const char* pattern, Resolved* dir, std::string* last)
{
    std::string text = pattern;
    size_t cut = text.find_last_of("\\/");
    std::string dirPart;
    if (cut != std::string::npos) {
        dirPart = text.substr(0, cut + 1);
        *last = text.substr(cut + 1);
    } else if (text.size() >= 2 && text[1] == ':') {
        dirPart = text.substr(0, 2);
        *last = text.substr(2);
    } else {
        *last = text;
    }
    if (last->empty()) {
        return false;
    }
    if (dirPart.empty() || (dirPart.size() == 2 && dirPart[1] == ':')) {
        dirPart += ".";
    } else if (dirPart.size() > 1 && dirPart.back() == '\\' && !(dirPart.size() == 3 && dirPart[1] == ':') &&
               dirPart != "\\") {
        dirPart.pop_back();
    }
    return resolvePath(dirPart.c_str(), dir) == 0 && dir->exists && enterable(dir->attributes);
}

/* The search handed out in `rec`, and the entry it handed out, when both
** are still there; else the entry of that DOS name in the current
** directory, listed now. */
bool handedEntry(const FindRecord* rec, std::shared_ptr<Listing>* listing, size_t* index)
{
    SearchSlot* s = slotOf(rec);
    if (s != nullptr && s->handed < s->listing->entries.size() &&
        strcmp(s->listing->entries[s->handed].dosName, rec->name) == 0) {
        *listing = s->listing;
        *index = s->handed;
        return true;
    }
    *listing = listingOf(currentLongDir(), true);
    if (*listing == nullptr) {
        return false;
    }
    for (size_t i = 0; i < (*listing)->entries.size(); i++) {
        if (strcmp((*listing)->entries[i].dosName, rec->name) == 0) {
            *index = i;
            return true;
        }
    }
    return false;
}

} // namespace

} // namespace win

int16_t findFirst(const char* pattern, uint16_t attrMask, FindRecord* rec)
{
    using namespace win;
    Resolved dir;
    std::string last;
    if (!searchedDirectory(pattern, &dir, &last)) {
        return 3;
    }
    auto listing = listingOf(dir.longPath, true);
    if (listing == nullptr) {
        return 3;
    }
    int slot = common::slotToTake(slots, SEARCH_SLOTS);
    SearchSlot& s = slots[slot];
    s = SearchSlot();
    s.inUse = true;
    s.id = nextId++;
    s.listing = listing;
    s.pattern = last;
    s.mask = attrMask;
    s.end = SIZE_MAX;
    char want[11];
    common::patternFields(last, want);
    common::fillFront(
        want, attrMask, dir.root, [&] { return labelOf(dir.drive); },
        [&](bool parent, uint16_t* date, uint16_t* time) {
            dosDateTime(writeTimeOf(parent ? dir.parent : dir.longPath), date, time);
        },
        &s.front);
    bool wild = last.find_first_of("*?") != std::string::npos;
    if ((attrMask & 0xFF) == ATTR_VOLUME) {
        s.next = listing->entries.size();
    } else if (!wild && last != "." && last != "..") {
        int32_t at = findEntry(*listing, last);
        if (at < 0) {
            s.next = listing->entries.size();
        } else {
            s.next = static_cast<size_t>(at);
            s.end = s.next + 1;
            s.one = true;
        }
    }
    common::putSearchState(rec, SEARCH_MAGIC, slot, s.id);
    return handOut(s, rec) ? 0 : 18;
}

int16_t findNext(FindRecord* rec)
{
    win::SearchSlot* s = win::slotOf(rec);
    if (s == nullptr) {
        return 18;
    }
    return win::handOut(*s, rec) ? 0 : 18;
}

int16_t lookAgain(FindRecord* rec)
{
    std::shared_ptr<win::Listing> listing;
    size_t index = 0;
    if (!win::handedEntry(rec, &listing, &index)) {
        return 2;
    }
    const win::Entry& e = listing->entries[index];
    WIN32_FILE_ATTRIBUTE_DATA data;
    std::wstring path = win::joinLong(listing->path, e.raw.longName);
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 2;
    }
    rec->attribute = win::dosAttributes(data.dwFileAttributes);
    uint64_t written =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    win::dosDateTime(written, &rec->date, &rec->time);
    rec->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return 0;
}

int32_t findSubdirs(const char* pattern, int32_t first, char (*names)[13], int16_t room, char* label)
{
    using namespace win;
    if (label != nullptr) {
        label[0] = 0;
    }
    Resolved dir;
    std::string last;
    if (!searchedDirectory(pattern, &dir, &last)) {
        return -1;
    }
    auto listing = listingOf(dir.longPath, true);
    if (listing == nullptr) {
        return -1;
    }
    if (label != nullptr && dir.root) {
        std::string text = labelOf(dir.drive);
        memcpy(label, text.c_str(), text.size() + 1);
    }
    int32_t count = 0;
    for (const Entry& e : listing->entries) {
        if (!enterable(e.raw.attributes) || !patternReaches(last, e)) {
            continue;
        }
        int32_t slot = count - first;
        if (slot >= 0 && slot < room) {
            memcpy(names[slot], e.dosName, 13);
        }
        count++;
    }
    return count;
}

/* =============================================== 3. Drives and directories */

int16_t changeDir(const char* path)
{
    using namespace win;
    Resolved r;
    int16_t error = resolvePath(path, &r);
    if (error != 0) {
        return error == 15 ? 15 : 3;
    }
    if (!r.exists || !enterable(r.attributes)) {
        return 3;
    }
    /* The levels from the root down, each held open. */
    std::vector<std::wstring> longLevels = partsOf(r.longPath, 3);
    std::vector<std::string> dosLevels = partsOf(r.dosPath, 3);
    DriveState& d = drives[r.drive];
    startDrive(r.drive);
    size_t keep = 0;
    while (keep < longLevels.size() && keep < d.longLevels.size() &&
           lowered(longLevels[keep]) == lowered(d.longLevels[keep])) {
        keep++;
    }
    std::vector<HANDLE> held(d.held.begin(), d.held.begin() + static_cast<std::ptrdiff_t>(std::min(keep + 1, d.held.size())));
    std::wstring dir = rootOf(r.drive);
    for (size_t i = 0; i < keep; i++) {
        dir = joinLong(dir, longLevels[i]);
    }
    for (size_t i = keep; i < longLevels.size(); i++) {
        dir = joinLong(dir, longLevels[i]);
        HANDLE h = holdDirectory(dir);
        if (h == INVALID_HANDLE_VALUE) {
            DWORD why = GetLastError();
            for (size_t j = keep + 1; j < held.size(); j++) {
                CloseHandle(held[j]);
            }
            return why == ERROR_TOO_MANY_OPEN_FILES ? 4 : why == ERROR_NOT_ENOUGH_MEMORY ? 8 : 3;
        }
        held.push_back(h);
    }
    for (size_t j = keep + 1; j < d.held.size(); j++) {
        CloseHandle(d.held[j]);
    }
    d.held = held;
    d.longLevels = longLevels;
    d.dosLevels = dosLevels;
    return 0;
}

void currentDir(char* buf)
{
    win::startCurrent();
    std::string dir = win::dosDirOf(win::current);
    size_t n = std::min<size_t>(dir.size(), DOS_PATH_SIZE - 1);
    memcpy(buf, dir.data(), n);
    buf[n] = 0;
}

int16_t currentDrive()
{
    win::startCurrent();
    return static_cast<int16_t>(win::current + 1);
}

int16_t setDrive(int16_t drive)
{
    win::startCurrent();
    if (drive < 1 || drive > win::DRIVES || (win::knownDrives() & (1u << (drive - 1))) == 0) {
        return 15;
    }
    win::current = drive - 1;
    win::startDrive(win::current);
    return 0;
}

int16_t diskFree(int16_t drive, DiskSpace* out)
{
    win::startCurrent();
    int index = drive == 0 ? win::current : drive - 1;
    if (index < 0 || index >= win::DRIVES || (win::knownDrives() & (1u << index)) == 0) {
        return 15;
    }
    std::wstring root = win::rootOf(index);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters) ||
        sectorsPerCluster == 0 || bytesPerSector == 0) {
        return 15;
    }
    /* The totals of a large drive from the 64-bit call, in clusters. */
    ULARGE_INTEGER available, total, totalFree;
    uint64_t cluster = static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
    uint64_t totalCount = totalClusters;
    uint64_t freeCount = freeClusters;
    if (GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) {
        totalCount = total.QuadPart / cluster;
        freeCount = totalFree.QuadPart / cluster;
    }
    out->totalClusters = static_cast<uint32_t>(std::min<uint64_t>(totalCount, UINT32_MAX));
    out->freeClusters = static_cast<uint32_t>(std::min<uint64_t>(freeCount, UINT32_MAX));
    out->sectorsPerCluster = static_cast<uint16_t>(std::min<DWORD>(sectorsPerCluster, 0xFFFF));
    out->bytesPerSector = static_cast<uint16_t>(std::min<DWORD>(bytesPerSector, 0xFFFF));
    return 0;
}

/* ================================================== 4. Files and attributes */

namespace win {

namespace {

/* resolvePath for an operation on an entry, where a drive that does not
** exist is a path not found (3). */
int16_t resolveEntry(const char* path, Resolved* r)
{
    int16_t error = resolvePath(path, r);
    return error == 15 ? 3 : error;
}

/* resolveEntry for an entry that must exist: 2 when it does not. */
int16_t resolveExisting(const char* path, Resolved* r)
{
    int16_t error = resolveEntry(path, r);
    return error != 0 ? error : r->exists ? 0 : 2;
}

/* A file's identity: the volume's serial number and the file index. */
struct Identity {
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    DWORD links = 0;
    bool operator==(const Identity& o) const { return volume == o.volume && high == o.high && low == o.low; }
};

bool identityOfHandle(HANDLE h, Identity* out)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        return false;
    }
    out->volume = info.dwVolumeSerialNumber;
    out->high = info.nFileIndexHigh;
    out->low = info.nFileIndexLow;
    out->links = info.nNumberOfLinks;
    return true;
}

bool identityOf(const std::wstring& path, Identity* out)
{
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = identityOfHandle(h, out);
    CloseHandle(h);
    return ok;
}

std::vector<Identity> heldFiles;

/* Opens the entry at `longPath` relative to the held directory it lies in
** (NtCreateFile with RootDirectory), so that the entry is the one in the
** directory trax stands in, wherever that directory has been moved or
** whatever now lies on its old path.  The entry itself is opened, a link
** and not what it leads to.  false in `held` when no held directory holds
** the entry (the caller opens it by its path then). */
HANDLE openInHeld(const std::wstring& longPath, ACCESS_MASK access, ULONG options, bool* held)
{
    *held = false;
    size_t cut = longPath.rfind(L'\\');
    if (cut == std::wstring::npos || cut + 1 >= longPath.size()) {
        return INVALID_HANDLE_VALUE;
    }
    std::wstring parent = lowered(cut == 2 ? longPath.substr(0, 3) : longPath.substr(0, cut));
    std::wstring name = longPath.substr(cut + 1);
    HANDLE root = INVALID_HANDLE_VALUE;
    for (int d = 0; d < DRIVES && root == INVALID_HANDLE_VALUE; d++) {
        const DriveState& state = drives[d];
        std::wstring dir = rootOf(d);
        for (size_t k = 0; k < state.held.size(); k++) {
            if (k > 0) {
                dir = joinLong(dir, state.longLevels[k - 1]);
            }
            if (state.held[k] != INVALID_HANDLE_VALUE && lowered(dir) == parent) {
                root = state.held[k];
                break;
            }
        }
    }
    typedef NTSTATUS(NTAPI * CreateFn)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                      ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
    typedef ULONG(NTAPI * ErrorFn)(NTSTATUS);
    static HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    static CreateFn create =
        ntdll != nullptr ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtCreateFile")))
                         : nullptr;
    static ErrorFn toError = ntdll != nullptr ? reinterpret_cast<ErrorFn>(reinterpret_cast<void*>(
                                                    GetProcAddress(ntdll, "RtlNtStatusToDosError")))
                                              : nullptr;
    if (root == INVALID_HANDLE_VALUE || create == nullptr || toError == nullptr || name.size() > 32767) {
        return INVALID_HANDLE_VALUE;
    }
    *held = true;
    UNICODE_STRING text;
    text.Buffer = name.data();
    text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK status;
    HANDLE h = INVALID_HANDLE_VALUE;
    const ULONG FILE_OPEN_DISPOSITION = 0x00000001; /* FILE_OPEN */
    NTSTATUS result =
        create(&h, access | SYNCHRONIZE, &attributes, &status, nullptr, 0,
               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN_DISPOSITION,
               options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (result < 0) {
        SetLastError(toError(result));
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

/* Deletes the entry at `path` through a handle opened on the entry itself
** (a link, not what it leads to), and checks that it is gone.  `readOnly`
** lets a read-only file go without a change of its attributes, where the
** file system allows it. */
int16_t deleteByHandle(const std::wstring& path, bool readOnly, bool directory = false)
{
    bool held = false;
    const ULONG FILE_DIRECTORY = 0x00000001;     /* FILE_DIRECTORY_FILE */
    const ULONG FILE_NOT_DIRECTORY = 0x00000040; /* FILE_NON_DIRECTORY_FILE */
    HANDLE h = openInHeld(path, DELETE | FILE_READ_ATTRIBUTES, directory ? FILE_DIRECTORY : FILE_NOT_DIRECTORY,
                          &held);
    if (!held) {
        h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
        return dosError(GetLastError());
    }
    Identity before;
    bool known = identityOfHandle(h, &before);
    BOOL done = FALSE;
    if (readOnly) {
        /* FILE_DISPOSITION_INFO_EX: delete, ignoring the read-only attribute. */
        struct {
            DWORD flags;
        } ex = {0x00000001 | 0x00000010};
        done = SetFileInformationByHandle(h, static_cast<FILE_INFO_BY_HANDLE_CLASS>(21), &ex, sizeof ex);
    }
    if (!done) {
        FILE_DISPOSITION_INFO disposition;
        disposition.DeleteFile = TRUE;
        done = SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
    }
    DWORD why = GetLastError();
    CloseHandle(h);
    noteChange();
    if (!done) {
        return dosError(why);
    }
    /* A delete the system reported but did not do (the file moved away
    ** under trax by a program Windows does not see) is no delete. */
    Identity after;
    if (known && identityOf(path, &after) && after == before) {
        return 5;
    }
    return 0;
}

} // namespace

} // namespace win

int16_t getAttributes(const char* path, uint8_t* attr)
{
    win::Resolved r;
    if (int16_t error = win::resolveExisting(path, &r); error != 0) {
        return error;
    }
    *attr = win::dosAttributes(r.attributes);
    return 0;
}

int16_t setAttributes(const char* path, uint8_t attr)
{
    win::Resolved r;
    if (int16_t error = win::resolveExisting(path, &r); error != 0) {
        return error;
    }
    if (r.root) {
        return 2;
    }
    DWORD keep = r.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                                    FILE_ATTRIBUTE_NORMAL);
    DWORD set = keep | (attr & (ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE));
    keep &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    if ((set & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY)) == 0) {
        set = FILE_ATTRIBUTE_NORMAL;
    }
    BOOL ok = SetFileAttributesW(r.longPath.c_str(), set & ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    win::noteChange();
    return ok ? 0 : win::dosError(GetLastError());
}

int16_t exists(const char* path)
{
    win::Resolved r;
    return win::resolveExisting(path, &r);
}

int16_t renameFile(const char* from, const char* to)
{
    win::Resolved a;
    win::Resolved b;
    if (int16_t error = win::resolveExisting(from, &a); error != 0) {
        return error;
    }
    if (a.root) {
        return 2;
    }
    if (int16_t error = win::resolveEntry(to, &b); error != 0) {
        return error;
    }
    if (b.exists || b.drive != a.drive) {
        return 5;
    }
    if (runFileNamed(from)) {
        return 5;
    }
    BOOL ok = MoveFileExW(a.longPath.c_str(), b.longPath.c_str(), 0);
    win::noteChange();
    return ok ? 0 : win::dosError(GetLastError());
}

int16_t deleteFile(const char* path)
{
    win::Resolved r;
    if (int16_t error = win::resolveExisting(path, &r); error != 0) {
        return error;
    }
    if ((r.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (r.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return 5;
    }
    if ((r.attributes & FILE_ATTRIBUTE_READONLY) != 0 || runFileNamed(path)) {
        return 5;
    }
    return win::deleteByHandle(r.longPath, false);
}

int16_t removeDir(const char* path)
{
    win::Resolved r;
    if (int16_t error = win::resolveEntry(path, &r); error != 0) {
        return error;
    }
    if (!r.exists || !win::enterable(r.attributes)) {
        return 3;
    }
    if (r.root) {
        return 16;
    }
    for (int d = 0; d < win::DRIVES; d++) {
        if (win::drives[d].started && d == r.drive &&
            win::lowered(win::longDirOf(d)) == win::lowered(r.longPath)) {
            return 16;
        }
    }
    return win::deleteByHandle(r.longPath, false, true);
}

int16_t sameFile(const char* a, const char* b)
{
    win::Resolved ra;
    win::Resolved rb;
    if (win::resolvePath(a, &ra) != 0 || win::resolvePath(b, &rb) != 0 || !ra.exists || !rb.exists) {
        return 0;
    }
    win::Identity ia;
    win::Identity ib;
    return static_cast<int16_t>(win::identityOf(ra.longPath, &ia) && win::identityOf(rb.longPath, &ib) && ia == ib);
}

int16_t fileLinks(const char* path)
{
    win::Resolved r;
    win::Identity id;
    if (win::resolvePath(path, &r) != 0 || !r.exists || (r.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !win::identityOf(r.longPath, &id)) {
        return 0;
    }
    return static_cast<int16_t>(id.links > 0 ? std::min<DWORD>(id.links, 0x7FFF) : 1);
}

int16_t discardFile(const char* path)
{
    win::Resolved r;
    if (int16_t error = win::resolveExisting(path, &r); error != 0) {
        return error;
    }
    if ((r.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0 ||
        runFileNamed(path)) {
        return 5;
    }
    int16_t error = win::deleteByHandle(r.longPath, (r.attributes & FILE_ATTRIBUTE_READONLY) != 0);
    if (error == 5 && (r.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        /* The file system knows no delete past the read-only attribute:
        ** the attribute goes first, from this file alone. */
        SetFileAttributesW(r.longPath.c_str(), r.attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        error = win::deleteByHandle(r.longPath, false);
    }
    return error;
}

int16_t holdRunFile(const char* path, TextStream* s)
{
    win::Identity id;
    HANDLE h = s != nullptr ? static_cast<HANDLE>(win::streamHandle(s)) : INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) {
        if (!win::identityOfHandle(h, &id)) {
            return 0; /* a device is never held */
        }
    } else {
        win::Resolved r;
        if (int16_t error = win::resolveExisting(path, &r); error != 0) {
            return error;
        }
        if (!win::identityOf(r.longPath, &id)) {
            return 5;
        }
    }
    win::heldFiles.push_back(id);
    return 0;
}

int16_t runFileNamed(const char* path)
{
    if (win::heldFiles.empty()) {
        return 0;
    }
    win::Resolved r;
    win::Identity id;
    if (win::resolvePath(path, &r) != 0 || !r.exists || !win::identityOf(r.longPath, &id)) {
        return 0;
    }
    return static_cast<int16_t>(std::find(win::heldFiles.begin(), win::heldFiles.end(), id) != win::heldFiles.end());
}

void releaseRunFiles() { win::heldFiles.clear(); }

int16_t nameHolders(const char* path, char* buf, int16_t size)
{
    if (buf != nullptr && size > 0) {
        buf[0] = 0;
    }
    std::string text = path;
    size_t cut = text.find_last_of("\\/:");
    std::string dirPart = cut == std::string::npos ? std::string(".") : text.substr(0, cut + 1);
    std::string last = cut == std::string::npos ? text : text.substr(cut + 1);
    if (dirPart.size() == 2 && dirPart[1] == ':') {
        dirPart += ".";
    }
    win::Resolved dir;
    if (last.empty() || win::resolvePath(dirPart.c_str(), &dir) != 0 || !dir.exists) {
        return 0;
    }
    auto listing = win::listingOf(dir.longPath, true);
    if (listing == nullptr || win::findEntry(*listing, last) >= 0) {
        return 0;
    }
    std::string upper = common::dosUpper(last);
    for (const auto& [name, holders] : listing->contested) {
        if (name == upper) {
            if (buf != nullptr && size > 0) {
                size_t n = std::min<size_t>(holders.size(), static_cast<size_t>(size - 1));
                memcpy(buf, holders.data(), n);
                buf[n] = 0;
            }
            return 1;
        }
    }
    return 0;
}
