/*
** dir.cpp - DIR: the listing of a directory, long, wide (/W) or bare (/B),
** with the label, the totals and the free space.
*/
#include <string.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/run.h"
#include "platform/platform.h"

namespace host::commands {

namespace {

/* One line of a listing: name, extension, size or <DIR>, date, time. */
std::string listingLine(const FindRecord& f)
{
    std::string name = f.name;
    std::string ext;
    size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) {
        ext = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    char size[16];
    if ((f.attribute & ATTR_DIRECTORY) != 0) {
        snprintf(size, sizeof size, " <DIR>    ");
    } else {
        snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(f.size));
    }
    unsigned day = f.date & 31;
    unsigned month = (f.date >> 5) & 15;
    unsigned year = (1980 + (f.date >> 9)) % 100;
    unsigned hour = f.time >> 11;
    unsigned minute = (f.time >> 5) & 63;
    unsigned hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char line[80];
    snprintf(line, sizeof line, "%-8s %-3s%s %02u-%02u-%02u  %2u:%02u%c", name.c_str(),
             ext.c_str(), size, month, day, year, hour12, minute, hour < 12 ? 'a' : 'p');
    return line;
}

} // namespace

int dirCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeArguments(ctx, {"/B", "/W"}, 0, 1, &files, &switches)) {
        return 0;
    }
    std::string arg = files.empty() ? std::string() : files[0];
    FileSearch search;
    if (!searchArgument(arg, true, &search)) {
        return 0;
    }
    /* A name without an extension lists every extension: "DIR A" is A.*. */
    if (search.pattern.find('.') == std::string::npos) {
        search.pattern += ".*";
    }
    bool bare = hasSwitch(switches, "/B");
    bool wide = hasSwitch(switches, "/W");
    int drive = search.dir.drive;
    ShellOutput* out = ctx.out;
    if (!bare) {
        const std::string& label = driveLabel(drive);
        if (label.empty()) {
            out->print("\n Volume in drive %c has no label\n", 'A' + drive);
        } else {
            out->print("\n Volume in drive %c is %s\n", 'A' + drive, label.c_str());
        }
        out->print(" Directory of %s\n\n", dosForm(drive, search.dir.dosParts).c_str());
    }
    std::vector<FindRecord> found = findAll(search.dirPart + search.pattern, ATTR_DIRECTORY);
    if (found.empty()) {
        message("File not found");
        return 0;
    }
    uint64_t bytes = 0;
    int column = 0;
    for (const FindRecord& f : found) {
        bool isDir = (f.attribute & ATTR_DIRECTORY) != 0;
        bytes += f.size;
        if (bare) {
            if (strcmp(f.name, ".") != 0 && strcmp(f.name, "..") != 0) {
                out->print("%s\n", f.name);
            }
        } else if (wide) {
            std::string shown = isDir ? std::string("[") + f.name + "]" : std::string(f.name);
            out->print("%-16s", shown.c_str());
            if (++column == 5) {
                out->print("\n");
                column = 0;
            }
        } else {
            out->print("%s\n", listingLine(f).c_str());
        }
    }
    if (bare) {
        return 0;
    }
    if (column != 0) {
        out->print("\n");
    }
    out->print("%9d file(s) %10llu bytes\n", static_cast<int>(found.size()),
               static_cast<unsigned long long>(bytes));
    DiskSpace space;
    if (diskFree(static_cast<int16_t>(drive + 1), &space) == 0) {
        uint64_t freeBytes = static_cast<uint64_t>(space.freeClusters) * space.sectorsPerCluster *
                             space.bytesPerSector;
        out->print("%28llu bytes free\n", static_cast<unsigned long long>(freeBytes));
    }
    return 0;
}

} // namespace host::commands
