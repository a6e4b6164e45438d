/*
** attributes.cpp - DOS attributes kept by FAT, in user.DOSATTRIB, or taken
** from the host's permissions and names; DOS dates and sizes.
**
** Sections
**   1. The user.DOSATTRIB value
**   2. The host's own attributes, dates and sizes
**   3. What each file system can keep (mounts.h knows the file systems)
**   4. Reading and keeping attributes
*/
#include "platform/host/fs/attributes.h"

#include <errno.h>
#include <stdio.h>

#include "platform/host/fs/mounts.h"
#include "platform/host/sys.h"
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

/* ======================================================= 2. The host's own */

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

uint64_t dosSize(const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        return 0;
    }
    return static_cast<uint64_t>(st.st_size);
}

/* ======================================================= 3. File systems */

static bool unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

AttrSource attributeSource(int dirFd, const struct stat& st)
{
    if (fatDevice(dirFd, st.st_dev)) {
        return AttrSource::Fat;
    }
    return keepsNoXattrs(st.st_dev) ? AttrSource::Host : AttrSource::Value;
}

/* ======================================================= 4. Reading and keeping */

ssize_t readAttributeValue(int dirFd, const char* name, bool follow, unsigned char* buf, size_t size)
{
    return hostsys::getXattrAt(dirFd, name, DOSATTRIB_NAME, buf, size, follow);
}

uint8_t attributesFromValue(const std::string& hostName, const struct stat& st, ssize_t n, int error,
                            const unsigned char* value)
{
    uint8_t bits = 0;
    if (n < 0) {
        if (unsupported(error)) {
            noteNoXattrs(st.st_dev);
        }
    } else if (parseDosAttrib(value, static_cast<size_t>(n), &bits)) {
        return static_cast<uint8_t>((bits & KEPT_BITS) | (S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : 0));
    }
    return attributesOf(hostName, st);
}

uint8_t readAttributes(int dirFd, const std::string& name, bool follow, const struct stat& st)
{
    switch (attributeSource(dirFd, st)) {
    case AttrSource::Fat: {
        uint32_t value = 0;
        if (!follow && hostsys::getFatAttributesAt(dirFd, name.c_str(), &value) == 0) {
            return static_cast<uint8_t>((value & KEPT_BITS) | (S_ISDIR(st.st_mode) ? ATTR_DIRECTORY : 0));
        }
        return attributesOf(name, st);
    }
    case AttrSource::Value: {
        unsigned char value[256];
        ssize_t n = readAttributeValue(dirFd, name.c_str(), follow, value, sizeof value);
        return attributesFromValue(name, st, n, n < 0 ? errno : 0, value);
    }
    case AttrSource::Host:
        break;
    }
    return attributesOf(name, st);
}

int storeAttributes(int dirFd, const std::string& entry, const struct stat& st, uint8_t attr)
{
    const char* name = entry.c_str();
    bool isDir = S_ISDIR(st.st_mode);
    uint8_t kept = static_cast<uint8_t>(attr & KEPT_BITS);
    AttrSource source = attributeSource(dirFd, st);
    if (source == AttrSource::Fat) {
        uint32_t bits = kept | (isDir ? ATTR_DIRECTORY : 0u);
        return hostsys::setFatAttributesAt(dirFd, name, bits) == 0 ? 0 : 1;
    }

    mode_t mode = st.st_mode & 07777;
    mode_t wanted = (kept & ATTR_READONLY) != 0
                        ? mode & static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH))
                        : mode | S_IWUSR;
    if (source == AttrSource::Value) {
        /* Writing a user attribute takes write permission: a read-only
        ** file is writable for the moment it takes. */
        if ((mode & S_IWUSR) == 0) {
            if (hostsys::changeModeAt(dirFd, name, mode | S_IWUSR) != 0) {
                return 1;
            }
            mode |= S_IWUSR;
        }
        char text[16];
        int len = snprintf(text, sizeof text, "0x%x", kept | (isDir ? ATTR_DIRECTORY : 0u));
        if (hostsys::setXattrAt(dirFd, name, DOSATTRIB_NAME, text, static_cast<size_t>(len)) != 0) {
            int error = errno;
            if (unsupported(error)) {
                noteNoXattrs(st.st_dev);
            } else {
                if (mode != (st.st_mode & 07777)) {
                    hostsys::changeModeAt(dirFd, name, st.st_mode & 07777);
                }
                return 1;
            }
        }
    }
    if (wanted != mode && hostsys::changeModeAt(dirFd, name, wanted) != 0) {
        return 1;
    }
    return 0;
}

} // namespace host
