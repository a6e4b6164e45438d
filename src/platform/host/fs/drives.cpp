/*
** drives.cpp - the drive map, each drive's current directory, and the
** resolution of DOS paths to entries of held levels.
**
** Sections
**   1. Names
**   2. The drive table and the side levels
**   3. Reading TRAX_DRIVES
**   4. The start drive and the program's own path
**   5. Resolving DOS paths
**   6. The seam: changeDir, currentDir, currentDrive, setDrive
*/
#include "platform/host/fs/drives.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>

#include "platform/host/console/cp437.h"
#include "platform/host/console/text.h"
#include "platform/host/fs/attributes.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/pool.h"
#include "platform/host/sys.h"
#include "platform/host/msgfile.h"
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

/* ======================================================= 2. The drive table */

namespace {

struct Drive {
    bool mapped = false;      /* setDrive may make it current */
    bool programOnly = false; /* resolves, but only to reach the program */
    std::string root;
    std::string label;
    LevelRef rootLevel;       /* opened when first needed */
    LevelRef cwd;             /* the current directory; null: the root */
};

/* Never destroyed: levels close their descriptors through the host's call
** table, which must not outlive them at exit. */
Drive* const drives = new Drive[DRIVE_COUNT];
int current = 2;
std::string programPathText;

const std::string emptyText;

/* Directories off the current paths that commands use, the most recently
** used first. */
std::vector<LevelRef>& sideLevels = *new std::vector<LevelRef>();
const size_t SIDE_LEVELS = 8;

} // namespace

static void clearDrives()
{
    for (int i = 0; i < DRIVE_COUNT; i++) {
        drives[i] = Drive();
    }
    sideLevels.clear();
    current = 2;
    programPathText.clear();
}

void forgetSideLevels() { sideLevels.clear(); }

void giveBackForWalk()
{
    giveUpReadAhead();
    sideLevels.clear();
}

bool outOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

int resourceError(int error)
{
    return error == ENOMEM ? DOS_NO_MEMORY : DOS_TOO_MANY_FILES;
}

static void setDriveRoot(int drive, const std::string& root, const std::string& label)
{
    Drive& d = drives[drive];
    d.mapped = true;
    d.root = root;
    d.label = upperName(label);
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

static LevelRef rootOf(int drive)
{
    Drive& d = drives[drive];
    if (d.rootLevel == nullptr && driveResolvable(drive)) {
        d.rootLevel = openRoot(drive, d.root);
    }
    return d.rootLevel;
}

LevelRef currentLevel(int drive)
{
    if (!driveResolvable(drive)) {
        return nullptr;
    }
    return drives[drive].cwd != nullptr ? drives[drive].cwd : rootOf(drive);
}

bool holdsCurrentDir(dev_t dev, ino_t ino)
{
    for (int i = 0; i < DRIVE_COUNT; i++) {
        for (Level* l = drives[i].cwd.get(); l != nullptr; l = l->parent.get()) {
            if (l->dev == dev && l->ino == ino) {
                return true;
            }
        }
        /* The root, as held and as its host path now names it (a drive
        ** at its root has no chain, and the root level opens when first
        ** needed). */
        const Level* root = drives[i].rootLevel.get();
        struct stat st;
        if ((root != nullptr && root->dev == dev && root->ino == ino) ||
            (driveResolvable(i) && hostsys::statPath(drives[i].root.c_str(), &st) == 0 && st.st_dev == dev &&
             st.st_ino == ino)) {
            return true;
        }
    }
    return false;
}

bool checkCurrentPath()
{
    LevelRef cwd = currentLevel(current);
    return cwd == nullptr || checkLevel(*cwd);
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

/* Keeps `level` among the side levels, first. */
static void keepSideLevel(const LevelRef& level)
{
    auto it = std::find(sideLevels.begin(), sideLevels.end(), level);
    if (it != sideLevels.end()) {
        sideLevels.erase(it);
    }
    sideLevels.insert(sideLevels.begin(), level);
    if (sideLevels.size() > SIDE_LEVELS) {
        sideLevels.pop_back();
    }
}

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
        char c = letter.size() == 1 ? upperName(letter)[0] : 0;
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

/* The entry of `level` whose host name is exactly `name`; -1 when none. */
static int32_t entryByHostName(Level& level, const std::string& name)
{
    if (!ensureListed(level)) {
        return -1;
    }
    for (uint32_t i = 0; i < level.entries.size(); i++) {
        if (!level.entries[i].gone && level.entries[i].hostName == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

/* The level of the host directories `parts` below a drive's root; null
** when one of them is not a directory DOS can see. */
static LevelRef levelBelowRoot(int drive, const std::vector<std::string>& parts)
{
    LevelRef level = rootOf(drive);
    for (size_t i = 0; level != nullptr && i < parts.size(); i++) {
        int32_t at = entryByHostName(*level, parts[i]);
        if (at < 0 || level->entries[static_cast<size_t>(at)].kind != EntryKind::Directory) {
            return nullptr;
        }
        level = openChild(level, static_cast<uint32_t>(at));
    }
    return level;
}

/* Drives whose root holds `hostPath`, the most specific first. */
static std::vector<int> drivesHolding(const std::string& hostPath)
{
    std::vector<int> found;
    for (int i = 0; i < DRIVE_COUNT; i++) {
        const std::string& root = drives[i].root;
        bool within = root == "/" ? !hostPath.empty() && hostPath[0] == '/'
                                  : hostPath.compare(0, root.size(), root) == 0 &&
                                        (hostPath.size() == root.size() || hostPath[root.size()] == '/');
        if (drives[i].mapped && within) {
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
            LevelRef level = levelBelowRoot(drive, partsBelow(drives[drive].root, cwd));
            if (level == nullptr || dosForm(drive, level->dosParts).size() >= static_cast<size_t>(DOS_PATH_SIZE)) {
                continue;
            }
            current = drive;
            drives[drive].cwd = level;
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

/* The DOS form of the file `name` of directory `level`, or its name
** upper-cased when DOS cannot see it. */
static std::string fileDosPath(int drive, const LevelRef& level, const std::string& name)
{
    std::vector<std::string> parts = level != nullptr ? level->dosParts : std::vector<std::string>();
    int32_t at = level != nullptr ? entryByHostName(*level, name) : -1;
    if (at >= 0 && level->entries[static_cast<size_t>(at)].kind == EntryKind::File) {
        parts.push_back(level->entries[static_cast<size_t>(at)].dosName);
    } else {
        parts.push_back(upperName(name));
    }
    return dosForm(drive, parts);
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
            programPathText = fileDosPath(drive, rootOf(drive), name);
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
        LevelRef level = levelBelowRoot(drive, partsBelow(drives[drive].root, dir));
        if (level == nullptr) {
            continue;
        }
        std::string form = fileDosPath(drive, level, name);
        if (form.size() < static_cast<size_t>(DOS_PATH_SIZE)) {
            programPathText = form;
            return;
        }
    }
    /* No drive reaches the program: its directory becomes the root of the
    ** highest free letter. */
    placeProgramAlone(dir, name);
}

int configureDrives(const char* driveList, char* err, size_t errSize)
{
    clearDrives();
    forgetFileSystems();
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

/* ======================================================= 6. The seam */

/* A walk's steps: one name down from the current directory, or "..". */
static bool changeDirOneStep(const char* path, int16_t* result)
{
    using namespace host;
    if (path == nullptr || path[0] == 0 || strpbrk(path, "\\/:") != nullptr || strcmp(path, ".") == 0) {
        return false;
    }
    Drive& d = drives[current];
    if (!d.mapped) {
        return false;
    }
    LevelRef here = currentLevel(current);
    if (here == nullptr) {
        return false;
    }
    if (strcmp(path, "..") == 0) {
        d.cwd = here->parent == nullptr || here->parent->parent == nullptr ? nullptr : here->parent;
        *result = 0;
        return true;
    }
    if (here->detached || !ensureListed(*here)) {
        return false;
    }
    int32_t at = findEntry(*here, path);
    if (at < 0 || here->entries[static_cast<size_t>(at)].kind != EntryKind::Directory) {
        return false; /* the general way says why */
    }
    /* "X:" + the path + "\\NAME" must leave room for the terminating zero. */
    if (2 + here->dosPath.size() + 1 + strlen(here->entries[static_cast<size_t>(at)].dosName) >= static_cast<size_t>(DOS_PATH_SIZE)) {
        *result = 3;
        return true;
    }
    LevelRef child = openChild(here, static_cast<uint32_t>(at));
    if (child == nullptr && outOfResources(errno)) {
        giveBackForWalk(); /* then one more try */
        child = openChild(here, static_cast<uint32_t>(at));
        if (child == nullptr && outOfResources(errno)) {
            *result = static_cast<int16_t>(resourceError(errno));
            return true;
        }
    }
    if (child == nullptr) {
        *result = 3;
        return true;
    }
    d.cwd = child;
    *result = 0;
    return true;
}

static int16_t changeDirOnce(const char* path)
{
    int16_t quick = 0;
    if (changeDirOneStep(path, &quick)) {
        return quick;
    }
    host::HostPath target;
    host::ResolveResult how = host::resolveDosPath(path, &target);
    if (how == host::RESOLVE_NO_DRIVE || (how == host::RESOLVE_OK && !host::driveMapped(target.drive))) {
        return host::DOS_INVALID_DRIVE;
    }
    if (how != host::RESOLVE_OK || !target.exists || target.kind != host::EntryKind::Directory) {
        return 3;
    }
    if (host::dosForm(target.drive, target.dosParts).size() >= static_cast<size_t>(DOS_PATH_SIZE)) {
        return 3;
    }
    host::LevelRef level = host::levelOf(target);
    if (level == nullptr) {
        return 3;
    }
    host::drives[target.drive].cwd = level->parent == nullptr ? nullptr : level;
    return 0;
}

int16_t changeDir(const char* path)
{
    return host::withMemoryRetry([&] { return changeDirOnce(path); },
                                 static_cast<int16_t>(host::DOS_NO_MEMORY));
}

void currentDir(char* buf)
{
    const host::Level* cwd = host::drives[host::current].cwd.get();
    buf[0] = static_cast<char>('A' + host::current);
    buf[1] = ':';
    if (cwd == nullptr || cwd->dosPath.empty()) {
        buf[2] = '\\';
        buf[3] = 0;
        return;
    }
    size_t n = std::min(cwd->dosPath.size(), static_cast<size_t>(DOS_PATH_SIZE) - 3);
    memcpy(buf + 2, cwd->dosPath.data(), n);
    buf[2 + n] = 0;
}

int16_t currentDrive()
{
    return static_cast<int16_t>(host::current + 1);
}

int16_t setDrive(int16_t drive)
{
    if (!host::driveMapped(drive - 1)) {
        return host::DOS_INVALID_DRIVE;
    }
    host::current = drive - 1;
    return 0;
}
