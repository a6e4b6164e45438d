/*
** resolve.cpp - how a DOS path reaches an entry: from the nearest held
** level (a drive's current chain or a side level), one listed component
** at a time, never above the drive's root.
*/
#include "platform/host/fs/drives.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "platform/host/console/cp437.h"
#include "platform/host/console/text.h"
#include "platform/host/fs/drivetable.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/naming.h"

namespace host {

void splitLastComponent(const char* dosPath, std::string* dirPart, std::string* lastPart)
{
    /* Read in place: every search of the walk comes through here. */
    size_t size = strlen(dosPath);
    size_t start = size;
    while (start > 0 && dosPath[start - 1] != '\\' && dosPath[start - 1] != '/') {
        start--;
    }
    if (start == 0 && size >= 2 && dosPath[1] == ':') {
        start = 2;
    }
    dirPart->assign(dosPath, start);
    lastPart->assign(dosPath + start, size - start);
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

/* true when the DOS path of `level` begins the components `comps`. */
static bool prefixOf(const Level& level, const std::vector<std::string>& comps)
{
    if (level.dosParts.size() > comps.size()) {
        return false;
    }
    for (size_t i = 0; i < level.dosParts.size(); i++) {
        if (level.dosParts[i] != dosUpper(comps[i])) {
            return false;
        }
    }
    return true;
}

/* The held level nearest to the directory `comps` names: the longest prefix
** among the drive's current chain and the side levels. */
static LevelRef nearestLevel(int drive, const std::vector<std::string>& comps)
{
    LevelRef best = rootOf(drive);
    for (LevelRef l = drives[drive].cwd; l != nullptr; l = l->parent) {
        if (!l->detached && prefixOf(*l, comps)) {
            if (best == nullptr || l->dosParts.size() > best->dosParts.size()) {
                best = l;
            }
            break;
        }
    }
    for (const LevelRef& l : sideLevels) {
        if (l->drive == drive && !l->detached && prefixOf(*l, comps) &&
            (best == nullptr || l->dosParts.size() > best->dosParts.size())) {
            best = l;
        }
    }
    return best;
}

/* The level of the directory whose components are `comps`; null when one
** is no directory or cannot be entered. */
static LevelRef levelFor(int drive, const std::vector<std::string>& comps)
{
    LevelRef level = nearestLevel(drive, comps);
    if (level == nullptr) {
        return nullptr;
    }
    size_t held = level->dosParts.size();
    bool opened = false;
    for (size_t i = held; i < comps.size(); i++) {
        if (!ensureListed(*level)) {
            return nullptr;
        }
        int32_t at = findEntry(*level, comps[i]);
        if (at < 0 || level->entries[static_cast<size_t>(at)].kind != EntryKind::Directory) {
            return nullptr;
        }
        LevelRef child = openChild(level, static_cast<uint32_t>(at));
        if (child == nullptr && (errno == EMFILE || errno == ENFILE) && !sideLevels.empty()) {
            sideLevels.clear(); /* out of descriptors: the side levels give theirs back */
            child = openChild(level, static_cast<uint32_t>(at));
        }
        if (child == nullptr) {
            return nullptr;
        }
        level = child;
        opened = true;
    }
    if (opened) {
        keepSideLevel(level);
    } else if (std::find(sideLevels.begin(), sideLevels.end(), level) != sideLevels.end()) {
        keepSideLevel(level);
    }
    return level;
}

/* The components of a DOS path after the drive, "." and ".." applied. */
static std::vector<std::string> componentsOf(int drive, const char* p)
{
    std::vector<std::string> comps;
    if (*p == '\\' || *p == '/') {
        p++;
    } else {
        LevelRef cwd = drives[drive].cwd;
        if (cwd != nullptr) {
            comps = cwd->dosParts;
        }
    }
    for (const char* q = p;;) {
        const char* end = q + strcspn(q, "\\/");
        std::string name(q, static_cast<size_t>(end - q));
        if (name == "..") {
            if (!comps.empty()) {
                comps.pop_back();
            }
        } else if (!name.empty() && name != ".") {
            comps.push_back(name);
        }
        if (*end == 0) {
            break;
        }
        q = end + 1;
    }
    return comps;
}

/* The path names entry `at` of its directory: the entry's own host name,
** kind and DOS name. */
static void takeEntry(const Level& dir, int32_t at, HostPath* out)
{
    const Entry& e = dir.entries[static_cast<size_t>(at)];
    out->index = at;
    out->name = e.hostName;
    out->exists = true;
    out->kind = e.kind;
    out->dosParts.push_back(e.dosName);
}

ResolveResult resolveDosPath(const char* dosPath, HostPath* out)
{
    *out = HostPath();
    if (dosPath == nullptr) {
        return RESOLVE_NO_PATH;
    }
    const char* p = dosPath;
    int drive = current;
    if (p[0] != 0 && p[1] == ':') {
        char c = static_cast<char>(dosUpperChar(static_cast<unsigned char>(p[0])));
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
    std::vector<std::string> comps = componentsOf(drive, p);
    if (comps.empty()) {
        out->dir = rootOf(drive);
        if (out->dir == nullptr) {
            return RESOLVE_NO_PATH;
        }
        out->exists = true;
        out->isRoot = true;
        out->kind = EntryKind::Directory;
        out->host = drives[drive].root;
        return RESOLVE_OK;
    }
    std::string last = comps.back();
    comps.pop_back();
    LevelRef dir = levelFor(drive, comps);
    if (dir == nullptr || !ensureListed(*dir)) {
        return RESOLVE_NO_PATH;
    }
    out->dir = dir;
    out->dosParts = dir->dosParts;
    int32_t at = findEntry(*dir, last);
    if (at >= 0) {
        takeEntry(*dir, at, out);
    } else {
        std::string dosName;
        bool byDosName = typedAsDosName(last, &dosName);
        if (!usableNewName(last) || isDeviceName(dosName)) {
            return RESOLVE_BAD_NAME;
        }
        if (byDosName && last.back() == '.') {
            last.pop_back(); /* "NAME." names NAME: the new entry is NAME */
        }
        out->name = hostSpellingOf(last);
        out->dosParts.push_back(dosUpper(last));
        if (byDosName) {
            out->newDosName = dosName;
            out->holders = contestOf(*dir, dosName);
        }
    }
    out->host = entryHostPath(*dir, out->name);
    return RESOLVE_OK;
}

ResolveResult resolveHostName(const std::string& dirPath, const std::string& hostName, HostPath* out)
{
    *out = HostPath();
    HostPath dir;
    ResolveResult r = resolveDosPath(dirPath.c_str(), &dir);
    if (r != RESOLVE_OK) {
        return r;
    }
    LevelRef level = levelOf(dir);
    if (level == nullptr || !ensureListed(*level)) {
        return RESOLVE_NO_PATH;
    }
    /* A host name may hold what a typed name may not ('"', '*', ...). */
    if (hostName.empty() || hostName == "." || hostName == ".." || hostName.find('/') != std::string::npos) {
        return RESOLVE_BAD_NAME;
    }
    out->drive = dir.drive;
    out->dir = level;
    out->dosParts = level->dosParts;
    out->name = hostName;
    int32_t at = -1;
    for (uint32_t i = 0; i < level->entries.size() && at < 0; i++) {
        const Entry& e = level->entries[i];
        if (!e.gone && e.hostName == hostName) {
            at = static_cast<int32_t>(i);
        }
    }
    bool aliased = false;
    std::string own = ownDosName(hostName, &aliased);
    if (at < 0 && !aliased) {
        int32_t owner = findDosName(*level, own);
        if (owner >= 0 && lowerText(level->entries[static_cast<size_t>(owner)].hostName) == lowerText(hostName)) {
            at = owner; /* the same name in another case */
        }
    }
    if (at >= 0) {
        takeEntry(*level, at, out);
    } else {
        out->dosParts.push_back(own);
    }
    out->host = entryHostPath(*level, out->name);
    return RESOLVE_OK;
}

std::string holdersText(const std::vector<std::string>& holders)
{
    std::string text;
    for (const std::string& h : holders) {
        if (!text.empty()) {
            text += ", ";
        }
        text += utf8ToCp437(h.c_str());
    }
    return text;
}

LevelRef levelOf(const HostPath& path)
{
    if (!path.exists || path.kind != EntryKind::Directory || path.dir == nullptr) {
        return nullptr;
    }
    if (path.isRoot) {
        return path.dir;
    }
    std::vector<std::string> comps = path.dosParts;
    return levelFor(path.drive, comps);
}

} // namespace host
