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

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>

#include "platform/host/hostsys.h"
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

static bool sameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && upperName(a) == upperName(b);
}

bool isForbiddenNameChar(unsigned char c)
{
    return c < 0x20 || strchr("\"*+,/:;<=>?[\\]|", c) != nullptr;
}

bool isShortName(const std::string& name)
{
    size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) {
        return false;
    }
    if (dot != std::string::npos && ext.empty()) {
        return false;
    }
    for (char ch : base + ext) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (isForbiddenNameChar(c) || c == '.' || c == ' ' || c >= 0x80 ||
            (c >= 'a' && c <= 'z')) {
            return false;
        }
    }
    return true;
}

std::string joinHost(const std::string& dir, const std::string& name)
{
    if (!dir.empty() && dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

/* What an entry of a host directory is to DOS; false when DOS cannot see it. */
static bool entryKind(const std::string& hostDir, const struct dirent* d, EntryKind* kind)
{
    unsigned char type = d->d_type;
    std::string path = joinHost(hostDir, d->d_name);
    struct stat st;
    if (type == DT_UNKNOWN) {
        if (hostsys::lstatPath(path.c_str(), &st) != 0) {
            return false;
        }
        type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) {
        *kind = EntryKind::Directory;
        return true;
    }
    if (type == DT_LNK) {
        /* A link is what it points to, except that a directory is never
        ** entered through one: such links, and dangling ones, are not seen. */
        if (hostsys::statPath(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            return false;
        }
    }
    *kind = EntryKind::File;
    return true;
}

/* The one place where host names become DOS names.  For now a DOS name is
** the host name in upper case. */
bool mapDirectory(const std::string& hostDir, std::vector<DirEntry>& out)
{
    out.clear();
    DIR* dir = hostsys::openDir(hostDir.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (struct dirent* d = hostsys::readDir(dir)) {
        if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) {
            continue;
        }
        EntryKind kind;
        if (!entryKind(hostDir, d, &kind)) {
            continue;
        }
        out.push_back(DirEntry{d->d_name, upperName(d->d_name), kind});
    }
    hostsys::closeDir(dir);
    return true;
}

std::string dosNameOf(const std::string& hostDir, const std::string& hostName)
{
    std::vector<DirEntry> entries;
    mapDirectory(hostDir, entries);
    for (const DirEntry& e : entries) {
        if (e.hostName == hostName) {
            return e.dosName;
        }
    }
    return std::string();
}

/* The entry named exactly `hostName` in `hostDir`, when DOS can see it. */
static bool probeEntry(const std::string& hostDir, const std::string& hostName, DirEntry* out)
{
    struct stat st;
    std::string path = joinHost(hostDir, hostName);
    if (hostsys::lstatPath(path.c_str(), &st) != 0) {
        return false;
    }
    EntryKind kind = EntryKind::File;
    if (S_ISDIR(st.st_mode)) {
        kind = EntryKind::Directory;
    } else if (S_ISLNK(st.st_mode) &&
               (hostsys::statPath(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))) {
        return false;
    }
    *out = DirEntry{hostName, upperName(hostName), kind};
    return true;
}

static std::string lowerName(const std::string& name)
{
    std::string low = name;
    for (char& c : low) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return low;
}

bool hostNameOf(const std::string& hostDir, const std::string& dosName, DirEntry* out)
{
    if (dosName.empty()) {
        return false;
    }
    /* While a DOS name is its host name in upper case, a host entry spelled
    ** as asked, or in lower case, is the one meant; trying those spares
    ** listing the directory. */
    if (probeEntry(hostDir, dosName, out) || probeEntry(hostDir, lowerName(dosName), out)) {
        return true;
    }
    std::vector<DirEntry> entries;
    if (!mapDirectory(hostDir, entries)) {
        return false;
    }
    /* Two host names may differ only in case; the first in byte order wins. */
    const DirEntry* best = nullptr;
    for (const DirEntry& e : entries) {
        if (sameNameNoCase(e.dosName, dosName) && (best == nullptr || e.hostName < best->hostName)) {
            best = &e;
        }
    }
    if (best == nullptr) {
        return false;
    }
    *out = *best;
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
    ** highest free letter, which resolves but cannot be made current. */
    for (int drive = DRIVE_COUNT - 1; drive >= 0; drive--) {
        if (!drives[drive].mapped) {
            Drive& d = drives[drive];
            d.programOnly = true;
            d.root = dir;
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

int configureDrives(const char* driveList, char* err, size_t errSize)
{
    clearDrives();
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
            parts.push_back(name);
            dosParts.push_back(upperName(name));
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
