/*
** drivemap.cpp - how TRAX_DRIVES becomes drives: the entries read into the
** drive table (or the default map), then the drive and directory a run
** starts in and the program's own path.
**
** Sections
**   1. Reading TRAX_DRIVES
**   2. The start drive and the program's own path
*/
#include "platform/host/fs/drives.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdarg>

#include "platform/host/fs/drivetable.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/mounts.h"
#include "platform/host/fs/pool.h"
#include "platform/host/fs/watch.h"
#include "platform/host/msgfile.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

/* ======================================================= 1. Reading TRAX_DRIVES */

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

/* ======================================================= 2. The start drive and program */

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

/* Drops every cache of the file system room (the table at the top of
** levels.h), so that a run mapped in the same process as another starts
** from nothing, as one in a process of its own does. */
static void dropCaches()
{
    forgetSearches();
    forgetSideLevels();
    clearDrives();
    forgetAllWatches();
    forgetLatestLook();
    releaseRunFiles();
    dropReadAhead();
    forgetDevices();
    forgetPseudoMounts();
}

int configureDrives(const char* driveList, char* err, size_t errSize)
{
    dropCaches();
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

} // namespace host
