/*
** listing.cpp - a directory listed by trax itself and its entries named by
** the rounds both builds share (platform/common/naming.h), DOS attributes,
** and DOS dates in local time.
**
** The round-1 claim of an entry is its long name when that is a valid 8.3
** name and no device, else the volume's short name when it is one (Wine
** makes short names from a hash, and two entries may share one: both then
** claim it, neither gets it, and both go on to trax's aliases), else
** trax's alias number 1.  A short name equal to another entry's long 8.3
** name is a claim of two as well: that name goes to neither.
*/
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/common/cp437.h"
#include "platform/common/names.h"
#include "platform/common/naming.h"
#include "platform/win/win.h"

namespace win {

static uint64_t fileTimeValue(const FILETIME& t)
{
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

void nameEntries(std::vector<RawEntry>& raw, Listing* out)
{
    out->entries.clear();
    out->contested.clear();
    std::vector<std::string> hostNames(raw.size());
    std::vector<const std::string*> hostPointers(raw.size());
    std::vector<std::string> claims(raw.size());
    std::vector<bool> ownName(raw.size());
    for (size_t i = 0; i < raw.size(); i++) {
        hostNames[i] = utf8Of(raw[i].longName);
        hostPointers[i] = &hostNames[i];
        bool aliased = false;
        claims[i] = common::ownDosName(hostNames[i], &aliased);
        ownName[i] = !aliased;
        if (aliased && !raw[i].shortName.empty()) {
            std::string shortName = common::dosUpper(cp437OfWide(raw[i].shortName, common::MISSING_IN_NAMES));
            if (common::isShortName(shortName) && !common::isDeviceName(shortName)) {
                claims[i] = shortName;
            }
        }
    }
    common::Naming naming;
    common::nameInRounds(hostPointers, claims, &naming);
    for (size_t i = 0; i < raw.size(); i++) {
        const std::string& name = naming.names[i];
        if (name.empty() || name.size() > 12) {
            continue; /* no name of its own: no DOS program can reach it */
        }
        Entry e;
        e.raw = raw[i];
        e.hostName = hostNames[i];
        memcpy(e.dosName, name.c_str(), name.size() + 1);
        e.aliased = !(ownName[i] && name == claims[i]);
        out->entries.push_back(std::move(e));
    }
    std::sort(out->entries.begin(), out->entries.end(),
              [](const Entry& a, const Entry& b) { return strcmp(a.dosName, b.dosName) < 0; });
    for (const auto& [name, holders] : naming.contested) {
        std::string list;
        for (uint32_t index : holders) {
            if (!list.empty()) {
                list += ", ";
            }
            list += cp437OfWide(raw[index].longName);
        }
        out->contested.emplace_back(name, list);
    }
}

bool listDirectory(const std::wstring& path, Listing* out)
{
    std::wstring pattern = path;
    if (pattern.empty() || pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
    std::vector<RawEntry> raw;
    if (find == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
            return false;
        }
    } else {
        do {
            if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) {
                continue;
            }
            RawEntry e;
            e.longName = data.cFileName;
            e.shortName = data.cAlternateFileName;
            e.attributes = data.dwFileAttributes;
            e.writeTime = fileTimeValue(data.ftLastWriteTime);
            e.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            raw.push_back(std::move(e));
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    out->path = path;
    nameEntries(raw, out);
    return true;
}

int32_t findEntry(const Listing& listing, const std::string& name)
{
    std::string upper = common::dosUpper(name);
    for (size_t i = 0; i < listing.entries.size(); i++) {
        if (upper == listing.entries[i].dosName) {
            return static_cast<int32_t>(i);
        }
    }
    for (size_t i = 0; i < listing.entries.size(); i++) {
        if (common::dosSpellingOf(listing.entries[i].hostName) == upper) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool patternReaches(const std::string& pattern, const Entry& e)
{
    char want[11];
    char have[11];
    common::patternFields(pattern, want);
    if (!common::nameFields(e.dosName, have) || !common::fieldsMatch(want, have)) {
        return false;
    }
    bool wild = pattern.find_first_of("*?") != std::string::npos;
    return !e.aliased || !wild || common::matchesEveryName(want) || common::hostNameMatches(pattern, e.hostName);
}

void dosDateTime(uint64_t fileTime, uint16_t* date, uint16_t* time)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(fileTime);
    ft.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
    SYSTEMTIME utc;
    SYSTEMTIME local;
    /* The offset of the file's own date, as localtime takes it; one that
    ** cannot be converted is the earliest DOS date. */
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (local.wYear < 1980) {
        *date = (1 << 5) | 1;
        *time = 0;
        return;
    }
    if (local.wYear > 2107) {
        *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
        *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = static_cast<uint16_t>(((local.wYear - 1980) << 9) | (local.wMonth << 5) | local.wDay);
    *time = static_cast<uint16_t>((local.wHour << 11) | (local.wMinute << 5) | (local.wSecond / 2));
}

uint8_t dosAttributes(uint32_t attributes)
{
    return static_cast<uint8_t>(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY |
                                              FILE_ATTRIBUTE_ARCHIVE));
}

} // namespace win
