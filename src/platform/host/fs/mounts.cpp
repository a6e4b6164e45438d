/*
** mounts.cpp - the pseudo file systems from /proc/self/mountinfo, and the
** file system of each device (the rules are at the top of mounts.h).
**
** Sections
**   1. Pseudo file systems
**   2. Devices
*/
#include "platform/host/fs/mounts.h"

#include <fcntl.h>
#include <stdlib.h>
#include <linux/magic.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/host/sys.h"

namespace host {

/* ======================================================= 1. Pseudo file systems */

namespace {

/* Kernel and virtual file systems that hold no files of anyone's. */
const char* const PSEUDO_TYPES[] = {
    "proc",     "sysfs",    "devtmpfs", "devpts",    "cgroup",      "cgroup2",
    "debugfs",  "tracefs",  "securityfs", "pstore",  "bpf",         "configfs",
    "fusectl",  "mqueue",   "hugetlbfs", "binfmt_misc", "autofs",   "efivarfs",
    "nsfs",     "rpc_pipefs", "selinuxfs",
};

struct PseudoMounts {
    std::unordered_set<std::string> points;  /* where they are mounted */
    std::unordered_set<std::string> parents; /* the directories holding those */
    std::unordered_set<uint64_t> ids;        /* the ids of every mount there was */
};

/* Every table read is kept (never destroyed: helper threads read the one
** they found without a lock); `pseudoNow` is the one in force. */
std::vector<std::unique_ptr<const PseudoMounts>>& pseudoTables =
    *new std::vector<std::unique_ptr<const PseudoMounts>>();
const PseudoMounts& noPseudoMounts = *new PseudoMounts();
std::atomic<const PseudoMounts*> pseudoNow{&noPseudoMounts};
bool pseudoRead = false; /* read since the last forgetPseudoMounts (the walk's thread) */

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
static void loadPseudoMounts(PseudoMounts* out)
{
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
        if (!fields.empty()) {
            out->ids.insert(strtoull(fields[0].c_str(), nullptr, 10));
        }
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
            out->points.erase(point);
            continue;
        }
        out->points.insert(point);
        out->parents.insert(slash == 0 ? std::string("/") : point.substr(0, slash));
    }
}

void readPseudoMounts()
{
    if (pseudoRead) {
        return;
    }
    pseudoRead = true;
    auto table = std::make_unique<PseudoMounts>();
    loadPseudoMounts(table.get());
    const PseudoMounts* now = pseudoNow.load(std::memory_order_acquire);
    if (table->points == now->points && table->parents == now->parents && table->ids == now->ids) {
        return; /* the same as before: the table in force stays */
    }
    pseudoNow.store(table.get(), std::memory_order_release);
    pseudoTables.push_back(std::move(table));
}

void forgetPseudoMounts() { pseudoRead = false; }

bool holdsPseudoMount(const std::string& hostPath)
{
    return pseudoNow.load(std::memory_order_acquire)->parents.count(hostPath) != 0;
}

bool isPseudoMount(const std::string& path)
{
    return pseudoNow.load(std::memory_order_acquire)->points.count(path) != 0;
}

bool mayEnterMount(uint64_t parentMount, uint64_t mount)
{
    if (mount == parentMount || mount == 0 || parentMount == 0) {
        return true; /* the same mount, or a kernel that does not tell */
    }
    const PseudoMounts* now = pseudoNow.load(std::memory_order_acquire);
    return now->ids.empty() || now->ids.count(mount) != 0;
}

/* ======================================================= 2. Devices */

namespace {

struct Device {
    long type = 0; /* what statfs answered */
    bool typeRead = false;
    bool noXattrs = false; /* the file system answered ENOTSUP */
};

/* Never destroyed: helper threads may still ask at exit. */
std::mutex& devicesLock = *new std::mutex();
std::unordered_map<dev_t, Device>& devices = *new std::unordered_map<dev_t, Device>();

/* File systems whose times are finer than two seconds. */
const long FINE_TIMES[] = {
    0xEF53,     /* ext2, ext3, ext4 */
    0x58465342, /* xfs */
    0x9123683E, /* btrfs */
    0x01021994, /* tmpfs */
    0x858458F6, /* ramfs */
    0xF2F52010, /* f2fs */
    0x794C7630, /* overlayfs */
};

} // namespace

/* Every thread asks of the device of each directory it reads and of each
** file it looks at, so each keeps its last answer: a copy of one device's
** record, good while `devicesChanged` still holds the count it was taken
** at.  Each change of the table raises the count (under the lock, after
** the change), so a copy is never older than the table's last change. */
static std::atomic<uint32_t> devicesChanged{0};

struct DeviceCopy {
    uint32_t taken = UINT32_MAX; /* the count it was taken at; none yet */
    dev_t dev = 0;
    Device device;
};

static thread_local DeviceCopy lastDevice;

/* The record of `dev` as the table holds it now (a default one when it
** holds none); called with devicesLock held. */
static const Device& copyDevice(dev_t dev, uint32_t count)
{
    auto it = devices.find(dev);
    lastDevice.taken = count;
    lastDevice.dev = dev;
    lastDevice.device = it != devices.end() ? it->second : Device();
    return lastDevice.device;
}

/* This thread's copy of the record of `dev`, taken afresh when the table
** changed since. */
static Device knownDevice(dev_t dev)
{
    uint32_t count = devicesChanged.load(std::memory_order_acquire);
    if (lastDevice.taken == count && lastDevice.dev == dev) {
        return lastDevice.device;
    }
    std::lock_guard<std::mutex> guard(devicesLock);
    return copyDevice(dev, devicesChanged.load(std::memory_order_relaxed));
}

static void noteDevicesChanged()
{
    devicesChanged.fetch_add(1, std::memory_order_release);
}

/* The statfs type of device `dev`; false when none could be read. */
static bool deviceType(int fd, dev_t dev, long* type)
{
    Device known = knownDevice(dev);
    if (known.typeRead) {
        *type = known.type;
        return true;
    }
    if (hostsys::fsTypeFd(fd, type) != 0) {
        return false; /* asked again next time */
    }
    std::lock_guard<std::mutex> guard(devicesLock);
    Device& d = devices[dev];
    d.type = *type;
    d.typeRead = true;
    noteDevicesChanged();
    return true;
}

bool coarseTimes(int fd, dev_t dev)
{
    long type = 0;
    if (!deviceType(fd, dev, &type)) {
        return true;
    }
    for (long t : FINE_TIMES) {
        if (type == t) {
            return false;
        }
    }
    return true;
}

bool fatDevice(int fd, dev_t dev)
{
    long type = 0;
    return deviceType(fd, dev, &type) && type == MSDOS_SUPER_MAGIC;
}

bool keepsNoXattrs(dev_t dev)
{
    return knownDevice(dev).noXattrs;
}

void noteNoXattrs(dev_t dev)
{
    std::lock_guard<std::mutex> guard(devicesLock);
    devices[dev].noXattrs = true;
    noteDevicesChanged();
}

void forgetDevices()
{
    std::lock_guard<std::mutex> guard(devicesLock);
    devices.clear();
    noteDevicesChanged();
}

} // namespace host
