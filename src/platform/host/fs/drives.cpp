/*
** drives.cpp - which drive is which host directory: the drive table (each
** letter's host directory, label and root level), the current drive and
** each drive's current directory, and the seam's calls that change and
** report them.  How TRAX_DRIVES fills the table is drivemap.cpp; how a DOS
** path reaches an entry from these levels is resolve.cpp; which file
** systems are mounted where is mounts.cpp.
**
** Sections
**   1. Names
**   2. The drive table and the side levels
**   3. The seam: changeDir, currentDir, currentDrive, setDrive
*/
#include "platform/host/fs/drives.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "platform/host/fs/drivetable.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/pool.h"
#include "platform/host/sys.h"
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
    bool slash = dir.empty() || dir.back() != '/';
    std::string path;
    path.reserve(dir.size() + (slash ? 1 : 0) + name.size());
    path.append(dir);
    if (slash) {
        path += '/';
    }
    path.append(name);
    return path;
}

/* ======================================================= 2. The drive table */

/* Never destroyed: levels close their descriptors through the host's call
** table, which must not outlive them at exit. */
Drive* const drives = new Drive[DRIVE_COUNT];
int current = 2;
std::string programPathText;

static const std::string emptyText;

std::vector<LevelRef>& sideLevels = *new std::vector<LevelRef>();
static const size_t SIDE_LEVELS = 8;

void clearDrives()
{
    for (int i = 0; i < DRIVE_COUNT; i++) {
        drives[i] = Drive();
    }
    forgetSideLevels();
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

void setDriveRoot(int drive, const std::string& root, const std::string& label)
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

LevelRef rootOf(int drive)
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

void keepSideLevel(const LevelRef& level)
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

} // namespace host

/* ======================================================= 3. The seam */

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
        *result = DOS_PATH_NOT_FOUND;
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
        *result = DOS_PATH_NOT_FOUND;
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
        return DOS_INVALID_DRIVE;
    }
    if (how != host::RESOLVE_OK || !target.exists || target.kind != host::EntryKind::Directory) {
        return DOS_PATH_NOT_FOUND;
    }
    if (host::dosForm(target.drive, target.dosParts).size() >= static_cast<size_t>(DOS_PATH_SIZE)) {
        return DOS_PATH_NOT_FOUND;
    }
    host::LevelRef level = host::levelOf(target);
    if (level == nullptr) {
        return DOS_PATH_NOT_FOUND;
    }
    host::drives[target.drive].cwd = level->parent == nullptr ? nullptr : level;
    return 0;
}

int16_t changeDir(const char* path)
{
    return host::withMemoryRetry([&] { return changeDirOnce(path); },
                                 static_cast<int16_t>(DOS_NO_MEMORY));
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
        return DOS_INVALID_DRIVE;
    }
    host::current = drive - 1;
    return 0;
}
