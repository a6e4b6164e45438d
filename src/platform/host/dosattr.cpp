/*
** dosattr.cpp - DOS attributes kept by FAT, in user.DOSATTRIB, or taken
** from the host's permissions and names.
**
** Sections
**   1. The user.DOSATTRIB value
**   2. What each file system can keep
**   3. Reading and keeping attributes
*/
#include "platform/host/dosattr.h"

#include <errno.h>
#include <linux/magic.h>
#include <stdio.h>

#include <functional>
#include <unordered_map>

#include "platform/host/hostdrives.h"
#include "platform/host/hostfiles.h"
#include "platform/host/hostsys.h"
#include "platform/platform.h"

namespace host {

const char* const DOSATTRIB_NAME = "user.DOSATTRIB";

/* The bits a file's attribute byte keeps; directory and label are the host's. */
static const uint8_t KEPT_BITS = ATTR_READONLY | ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;

/* ======================================================= 1. The value */

/* "0x" and 1 to 8 hex digits, nothing else. */
static bool parseHexText(const unsigned char* text, size_t size, uint8_t* attr)
{
    if (size < 3 || size > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return false;
    }
    uint32_t value = 0;
    for (size_t i = 2; i < size; i++) {
        unsigned char c = text[i];
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
        if (digit < 0) {
            return false;
        }
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    *attr = static_cast<uint8_t>(value & 0xFF);
    return true;
}

static uint32_t little16(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}

static uint32_t little32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool parseDosAttrib(const unsigned char* data, size_t size, uint8_t* attr)
{
    size_t textEnd = 0;
    while (textEnd < size && data[textEnd] != 0) {
        textEnd++;
    }
    if (textEnd + 1 >= size) {
        return parseHexText(data, textEnd, attr); /* the text form alone */
    }
    /* The binary form.  Record sizes after the flags word's start:
    ** version 3: flags, attribute, EA size, size, allocation size, creation
    ** and change times; 4: flags, attribute, two times; 5: flags,
    ** attribute, creation time. */
    size_t at = (textEnd + 1 + 1) & ~size_t(1);
    if (at + 4 > size) {
        return false;
    }
    uint32_t version = little16(data + at);
    if (little16(data + at + 2) != version) {
        return false;
    }
    at = (at + 4 + 3) & ~size_t(3);
    size_t recordSize = version == 3 ? 44 : version == 4 ? 24 : version == 5 ? 16 : 0;
    if (recordSize == 0 || at + recordSize > size) {
        return false;
    }
    const uint32_t ATTRIBUTE_VALID = 0x1;
    if ((little32(data + at) & ATTRIBUTE_VALID) == 0) {
        return false;
    }
    *attr = static_cast<uint8_t>(little32(data + at + 4) & 0xFF);
    return true;
}

/* ======================================================= 2. File systems */

namespace {

struct FileSystem {
    bool fat = false;
    bool noXattrs = false; /* the file system answered ENOTSUP */
};

std::unordered_map<dev_t, FileSystem> fileSystems;

/* What a file's own attribute byte was, kept per inode: a walk reads every
** directory again after each of its subdirectories.  Writing an extended
** attribute or a FAT attribute changes the inode's change time, which is
** what tells whether a kept byte still holds. */
struct Inode {
    dev_t dev;
    ino_t ino;
    bool operator==(const Inode& other) const { return dev == other.dev && ino == other.ino; }
};

struct InodeHash {
    size_t operator()(const Inode& i) const
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(i.ino) * 0x9E3779B97F4A7C15u ^
                                     static_cast<uint64_t>(i.dev));
    }
};

struct KeptByte {
    struct timespec changed;
    bool found; /* false: the file keeps none */
    uint8_t bits;
};

std::unordered_map<Inode, KeptByte, InodeHash> keptBytes;

const size_t KEPT_BYTES_LIMIT = size_t(1) << 16; /* then they are all dropped */

} // namespace

void forgetFileSystems()
{
    fileSystems.clear();
    keptBytes.clear();
}

/* What is known of the file system holding `path` (whose device `st` gives). */
static FileSystem& fileSystemOf(const std::string& path, const struct stat& st)
{
    auto found = fileSystems.find(st.st_dev);
    if (found != fileSystems.end()) {
        return found->second;
    }
    FileSystem fs;
    long type = 0;
    if (hostsys::fsType(path.c_str(), &type) == 0) {
        fs.fat = type == MSDOS_SUPER_MAGIC;
    }
    return fileSystems.emplace(st.st_dev, fs).first->second;
}

static bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

/* ======================================================= 3. Reading and keeping */

/* The attribute byte the file system keeps for the file; false when none. */
static bool readOwnByte(const std::string& hostPath, FileSystem& fs, uint8_t* bits)
{
    if (fs.fat) {
        uint32_t value = 0;
        if (hostsys::getFatAttributes(hostPath.c_str(), &value) != 0) {
            return false;
        }
        *bits = static_cast<uint8_t>(value & 0xFF);
        return true;
    }
    unsigned char value[256];
    ssize_t n = hostsys::getXattr(hostPath.c_str(), DOSATTRIB_NAME, value, sizeof value);
    if (n < 0) {
        if (unsupported(errno)) {
            fs.noXattrs = true;
        }
        return false;
    }
    return parseDosAttrib(value, static_cast<size_t>(n), bits);
}

uint8_t entryAttributes(const std::string& hostPath, const std::string& hostName,
                        const struct stat& st)
{
    FileSystem& fs = fileSystemOf(hostPath, st);
    if (fs.fat || !fs.noXattrs) {
        Inode inode{st.st_dev, st.st_ino};
        KeptByte own{st.st_ctim, false, 0};
        auto kept = keptBytes.find(inode);
        if (kept != keptBytes.end() && kept->second.changed.tv_sec == st.st_ctim.tv_sec &&
            kept->second.changed.tv_nsec == st.st_ctim.tv_nsec) {
            own = kept->second;
        } else {
            struct timespec now;
            bool clock = hostsys::clockNow(&now) == 0;
            own.found = readOwnByte(hostPath, fs, &own.bits);
            if (kept != keptBytes.end()) {
                keptBytes.erase(kept);
            }
            if (clock && changeSettled(st.st_ctim, now)) {
                if (keptBytes.size() >= KEPT_BYTES_LIMIT) {
                    keptBytes.clear();
                }
                keptBytes.emplace(inode, own);
            }
        }
        if (own.found) {
            return static_cast<uint8_t>((own.bits & KEPT_BITS) |
                                        (S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : 0));
        }
    }
    return attributesOf(hostName, st);
}

bool attributesInValue(const std::string& path, const struct stat& st)
{
    const FileSystem& fs = fileSystemOf(path, st);
    return !fs.fat && !fs.noXattrs;
}

uint8_t entryAttributesFrom(const std::string& hostName, const struct stat& st, ssize_t n,
                            int error, const unsigned char* value)
{
    uint8_t bits = 0;
    if (n < 0) {
        if (unsupported(error)) {
            auto fs = fileSystems.find(st.st_dev);
            if (fs != fileSystems.end()) {
                fs->second.noXattrs = true;
            }
        }
    } else if (parseDosAttrib(value, static_cast<size_t>(n), &bits)) {
        return static_cast<uint8_t>((bits & KEPT_BITS) | (S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : 0));
    }
    return attributesOf(hostName, st);
}

int storeAttributes(const std::string& hostPath, const struct stat& st, uint8_t attr)
{
    const char* path = hostPath.c_str();
    bool isDir = S_ISDIR(st.st_mode);
    uint8_t kept = static_cast<uint8_t>(attr & KEPT_BITS);
    FileSystem& fs = fileSystemOf(hostPath, st);
    keptBytes.erase(Inode{st.st_dev, st.st_ino});
    if (fs.fat) {
        uint32_t bits = kept | (isDir ? ATTR_DIRECTORY : 0u);
        return hostsys::setFatAttributes(path, bits) == 0 ? 0 : 1;
    }

    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (kept & ATTR_READONLY) != 0
                        ? mode & static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH))
                        : mode | S_IWUSR;
    if (!fs.noXattrs) {
        /* Writing a user attribute takes write permission: a read-only
        ** file is writable for the moment it takes. */
        if ((mode & S_IWUSR) == 0) {
            if (hostsys::changeMode(path, mode | S_IWUSR) != 0) {
                return 1;
            }
            mode |= S_IWUSR;
        }
        char text[16];
        int len = snprintf(text, sizeof text, "0x%x", kept | (isDir ? ATTR_DIRECTORY : 0u));
        if (hostsys::setXattr(path, DOSATTRIB_NAME, text, static_cast<size_t>(len)) != 0) {
            int error = errno;
            if (unsupported(error)) {
                fs.noXattrs = true;
            } else if (!(error == EPERM && !S_ISREG(st.st_mode) && !isDir)) {
                /* (devices and pipes never take user attributes) */
                if (mode != (st.st_mode & 07777)) {
                    hostsys::changeMode(path, st.st_mode & 07777);
                }
                return 1;
            }
        }
    }
    if (wanted != mode && hostsys::changeMode(path, wanted) != 0) {
        return 1;
    }
    return 0;
}

} // namespace host
