/*
** profile.cpp - reading the machine profile, the same on Linux and on
** Windows: the text of the file, parsed with the INI reader of ini.h.
**
** The INI reader gives no line numbers to its handler, so the lines reach
** it through a reader of ours that counts them; it also takes leading
** blanks off (an indented line is then never the continuation of a value)
** and checks the section headers, so that an empty unknown section is an
** error too.
**
** Sections
**   1. Values
**   2. The keys
**   3. Reading a file
*/
#include "platform/common/profile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdarg>
#include <set>
#include <string>
#include <vector>

#include "platform/common/ini.h"
#include "platform/common/text.h"

namespace {

using common::MachineProfile;

/* ======================================================= 1. Values */

using common::lowerText;

std::string trimmed(const std::string& text)
{
    size_t from = text.find_first_not_of(" \t");
    if (from == std::string::npos) {
        return std::string();
    }
    size_t to = text.find_last_not_of(" \t");
    return text.substr(from, to - from + 1);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/* A number: decimal, or hexadecimal as 0x1234 or 1234h.  Empty when it is
** one no greater than `max`, otherwise what is wrong with it. */
std::string parseNumber(const std::string& value, uint32_t max, uint32_t* out)
{
    std::string text = value;
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text = text.substr(2);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        base = 16;
        text.pop_back();
    }
    if (text.empty()) {
        return "\"" + value + "\" is not a number";
    }
    uint64_t n = 0;
    for (char c : text) {
        int d = hexDigit(c);
        if (d < 0 || d >= base) {
            return "\"" + value + "\" is not a number";
        }
        n = n * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (n > max) {
            return value + " is out of range (0 to " + std::to_string(max) + ")";
        }
    }
    *out = static_cast<uint32_t>(n);
    return std::string();
}

/* A number from `min` to `max`. */
std::string parseRange(const std::string& value, uint32_t min, uint32_t max, uint32_t* out)
{
    std::string err = parseNumber(value, max, out);
    if (err.empty() && *out < min) {
        err = value + " is out of range";
    }
    if (err.find(" is out of range") != std::string::npos) {
        return value + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
    }
    return err;
}

std::string parse16(const std::string& value, uint16_t* out, uint32_t max = 0xFFFF)
{
    uint32_t n = 0;
    std::string err = parseNumber(value, max, &n);
    if (err.empty()) {
        *out = static_cast<uint16_t>(n);
    }
    return err;
}

/* A comma-separated list of numbers. */
std::string parseList(const std::string& value, uint32_t max, std::vector<uint32_t>* out)
{
    std::vector<uint32_t> items;
    for (const std::string& piece : common::splitList(value, ',')) {
        std::string item = trimmed(piece);
        if (item.empty()) {
            return "\"" + value + "\" is not a list of numbers separated by commas";
        }
        uint32_t n = 0;
        std::string err = parseNumber(item, max, &n);
        if (!err.empty()) {
            return err;
        }
        items.push_back(n);
    }
    *out = items;
    return std::string();
}

/* One of `words`; its index in *out. */
std::string parseWord(const std::string& value, const std::vector<const char*>& words, int* out)
{
    std::string lower = lowerText(value);
    std::string choices;
    for (size_t i = 0; i < words.size(); i++) {
        if (lower == words[i]) {
            *out = static_cast<int>(i);
            return std::string();
        }
        choices += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i]);
    }
    return "\"" + value + "\" is not " + choices;
}

std::string parseBool(const std::string& value, bool* out)
{
    int i = 0;
    std::string err = parseWord(value, {"yes", "no", "on", "off", "true", "false", "1", "0"}, &i);
    if (!err.empty()) {
        return "\"" + value + "\" is not yes or no";
    }
    *out = i % 2 == 0;
    return std::string();
}

/* "MAJOR.MINOR" with both parts numbers no greater than the limits. */
std::string parseVersion(const std::string& value, uint32_t majorMax, uint32_t minorMax,
                         uint32_t* major, uint32_t* minor)
{
    size_t dot = value.find('.');
    std::string bad = "\"" + value + "\" is not a version such as " +
                      (minorMax == 9 ? "4.0" : "5.0");
    if (dot == std::string::npos || dot == 0 || dot + 1 == value.size()) {
        return bad;
    }
    std::string a = value.substr(0, dot);
    std::string b = value.substr(dot + 1);
    for (const std::string* part : {&a, &b}) {
        if (part->find_first_not_of("0123456789") != std::string::npos) {
            return bad;
        }
    }
    if (parseNumber(a, majorMax, major) != "" || parseNumber(b, minorMax, minor) != "") {
        return bad;
    }
    return std::string();
}

int daysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

/* 0 = Sunday, for a date in the Gregorian calendar. */
int weekdayOf(int day, int month, int year)
{
    static const int shift[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) {
        year--;
    }
    return (year + year / 4 - year / 100 + year / 400 + shift[month - 1] + day) % 7;
}

/* Splits "12:30:05" at `sep` into numbers; false unless each is digits. */
bool splitNumbers(const std::string& text, char sep, std::vector<uint32_t>* out)
{
    out->clear();
    for (const std::string& part : common::splitList(text, sep)) {
        if (part.empty() || part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        out->push_back(static_cast<uint32_t>(atoi(part.c_str())));
    }
    return true;
}

std::string parseDate(const std::string& value, DosDate* out)
{
    std::vector<uint32_t> n;
    if (!splitNumbers(value, '-', &n) || n.size() != 3 || n[0] < 1980 || n[0] > 2099 || n[1] < 1 ||
        n[1] > 12 || n[2] < 1 || static_cast<int>(n[2]) > daysInMonth(static_cast<int>(n[1]), static_cast<int>(n[0]))) {
        return "\"" + value + "\" is not a date YYYY-MM-DD from 1980 to 2099";
    }
    out->year = static_cast<int16_t>(n[0]);
    out->month = static_cast<int16_t>(n[1]);
    out->day = static_cast<int16_t>(n[2]);
    out->weekday = static_cast<int16_t>(weekdayOf(out->day, out->month, out->year));
    return std::string();
}

std::string parseTime(const std::string& value, DosTime* out)
{
    std::string bad = "\"" + value + "\" is not a time HH:MM, HH:MM:SS or HH:MM:SS.hh";
    std::string clock = value;
    uint32_t hundredths = 0;
    size_t dot = value.find('.');
    if (dot != std::string::npos) {
        std::string fraction = value.substr(dot + 1);
        if (fraction.size() != 2 || fraction.find_first_not_of("0123456789") != std::string::npos) {
            return bad;
        }
        hundredths = static_cast<uint32_t>(atoi(fraction.c_str()));
        clock = value.substr(0, dot);
    }
    std::vector<uint32_t> n;
    if (!splitNumbers(clock, ':', &n) || n.size() < 2 || n.size() > 3 || (dot != std::string::npos && n.size() != 3)) {
        return bad;
    }
    n.resize(3, 0);
    if (n[0] > 23 || n[1] > 59 || n[2] > 59) {
        return bad;
    }
    *out = DosTime{static_cast<int16_t>(n[0]), static_cast<int16_t>(n[1]), static_cast<int16_t>(n[2]),
                   static_cast<int16_t>(hundredths)};
    return std::string();
}

/* ======================================================= 2. The keys */

/* What the reading knows besides the profile. */
struct Reading {
    const std::string* text = nullptr; /* the whole file */
    size_t at = 0;                     /* where the next line starts */
    MachineProfile profile;
    int line = 0;
    int errorLine = 0; /* the first error of ours */
    std::string error;
    std::set<std::string> given; /* "section.key" */
    bool emsSection = false;
    bool xmsSection = false;
    bool emsPresentGiven = false;
    bool xmsPresentGiven = false;
    bool portUsesCups[common::PRINTER_PORTS] = {};
    bool portUsesDevice[common::PRINTER_PORTS] = {};
    bool shellEnvironmentGiven = false;
    uint32_t shellEnvironmentBytes = 0;
};

typedef std::string (*KeyReader)(Reading& r, const std::string& value, int port);

struct Key {
    const char* section; /* "lpt" for each of lpt1..lpt3 */
    const char* name;
    KeyReader read;
};

const char* const SECTIONS[] = {"bios", "dos", "memory", "process", "clock",
                                "lpt1", "lpt2", "lpt3", "ems", "xms"};

std::string readPort(Reading& r, const std::string& value, int port, bool cups)
{
    if (value.empty()) {
        return cups ? "needs the name of a CUPS queue" : "needs a path";
    }
    common::PortProfile& p = r.profile.ports[port];
    if (cups) {
        p.kind = common::PortKind::Cups;
        r.portUsesCups[port] = true;
    } else {
        p.kind = common::PortKind::Device;
        r.portUsesDevice[port] = true;
    }
    p.target = value;
    return std::string();
}

const Key KEYS[] = {
    {"bios", "equipment",
     [](Reading& r, const std::string& v, int) {
         r.profile.equipmentFixed = true;
         return parse16(v, &r.profile.equipment);
     }},
    {"bios", "base_memory",
     [](Reading& r, const std::string& v, int) {
         uint32_t kb = 0;
         std::string err = parseRange(v, 16, 640, &kb);
         r.profile.baseMemoryKB = static_cast<uint16_t>(kb);
         return err;
     }},
    {"dos", "version",
     [](Reading& r, const std::string& v, int) {
         uint32_t major = 0;
         uint32_t minor = 0;
         std::string err = parseVersion(v, 255, 99, &major, &minor);
         r.profile.dosMajor = static_cast<uint8_t>(major);
         r.profile.dosMinor = static_cast<uint8_t>(minor);
         return err;
     }},
    {"dos", "logical_drives",
     [](Reading& r, const std::string& v, int) {
         uint32_t n = 0;
         std::string err = parseRange(v, 1, 32, &n);
         r.profile.logicalDrives = static_cast<int16_t>(n);
         return err;
     }},
    {"memory", "block_end",
     [](Reading& r, const std::string& v, int) {
         r.profile.blockEndFixed = true;
         return parse16(v, &r.profile.blockEnd);
     }},
    {"memory", "largest_free",
     [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.largestFree); }},
    {"memory", "memory_chain",
     [](Reading& r, const std::string& v, int) {
         int i = 0;
         std::string err = parseWord(v, {"ok", "damaged"}, &i);
         r.profile.chainDamaged = i == 1;
         return err;
     }},
    {"process", "psp",
     [](Reading& r, const std::string& v, int) {
         std::string err = parse16(v, &r.profile.psp);
         return err.empty() && r.profile.psp == 0 ? std::string("0 is no process record") : err;
     }},
    {"process", "parents",
     [](Reading& r, const std::string& v, int) {
         if (lowerText(v) == "none") {
             r.profile.parents.clear();
             return std::string();
         }
         std::vector<uint32_t> list;
         std::string err = parseList(v, 0xFFFF, &list);
         r.profile.parents.assign(list.begin(), list.end());
         for (uint32_t s : list) {
             if (s == 0) {
                 return std::string("0 is no process record");
             }
         }
         return err;
     }},
    {"process", "last_parent",
     [](Reading& r, const std::string& v, int) {
         r.profile.lastParentFixed = true;
         return parse16(v, &r.profile.lastParent);
     }},
    {"process", "environment",
     [](Reading& r, const std::string& v, int) {
         return parseNumber(v, 32768, &r.profile.environmentBytes);
     }},
    {"process", "environments",
     [](Reading& r, const std::string& v, int) {
         return parseList(v, 32768, &r.profile.parentEnvironmentBytes);
     }},
    {"process", "shell_environment",
     [](Reading& r, const std::string& v, int) {
         r.shellEnvironmentGiven = true;
         return parseNumber(v, 32768, &r.shellEnvironmentBytes);
     }},
    {"clock", "date", [](Reading& r, const std::string& v, int) {
         r.profile.dateFixed = true;
         return parseDate(v, &r.profile.date);
     }},
    {"clock", "time", [](Reading& r, const std::string& v, int) {
         r.profile.timeFixed = true;
         return parseTime(v, &r.profile.time);
     }},
    {"lpt", "device", [](Reading& r, const std::string& v, int port) { return readPort(r, v, port, false); }},
    {"lpt", "cups", [](Reading& r, const std::string& v, int port) { return readPort(r, v, port, true); }},
    {"lpt", "status",
     [](Reading& r, const std::string& v, int port) {
         uint16_t status = 0;
         std::string err = parse16(v, &status, 0xFF);
         r.profile.ports[port].statusFixed = true;
         r.profile.ports[port].status = static_cast<uint8_t>(status);
         return err;
     }},
    {"ems", "present",
     [](Reading& r, const std::string& v, int) {
         r.emsPresentGiven = true;
         return parseBool(v, &r.profile.emsPresent);
     }},
    {"ems", "status_ok", [](Reading& r, const std::string& v, int) { return parseBool(v, &r.profile.emsStatusOk); }},
    {"ems", "total_pages", [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.emsTotalPages, 0x7FFF); }},
    {"ems", "free_pages", [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.emsFreePages, 0x7FFF); }},
    {"ems", "page_frame", [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.emsPageFrame); }},
    {"ems", "version",
     [](Reading& r, const std::string& v, int) {
         uint32_t major = 0;
         uint32_t minor = 0;
         std::string err = parseVersion(v, 9, 9, &major, &minor);
         r.profile.emsVersion = static_cast<uint8_t>(major << 4 | minor);
         return err;
     }},
    {"xms", "present",
     [](Reading& r, const std::string& v, int) {
         r.xmsPresentGiven = true;
         return parseBool(v, &r.profile.xmsPresent);
     }},
    {"xms", "version", [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.xmsVersion); }},
    {"xms", "revision", [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.xmsRevision); }},
    {"xms", "free_kb",
     [](Reading& r, const std::string& v, int) {
         std::vector<uint32_t> list;
         std::string err = parseList(v, 4194304, &list);
         r.profile.xmsFreeFixed = true;
         r.profile.xmsFreeKB.clear();
         for (uint32_t kb : list) {
             if (kb != 0) {
                 r.profile.xmsFreeKB.push_back(kb);
             }
         }
         return err;
     }},
    {"xms", "handles", [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.xmsHandles, 255); }},
    {"xms", "hma",
     [](Reading& r, const std::string& v, int) {
         int i = 0;
         std::string err = parseWord(v, {"free", "in_use", "none"}, &i);
         r.profile.hma = i == 0 ? common::HmaState::Free : i == 1 ? common::HmaState::InUse : common::HmaState::None;
         return err;
     }},
    {"xms", "hma_min", [](Reading& r, const std::string& v, int) { return parse16(v, &r.profile.hmaMinBytes); }},
    {"xms", "a20",
     [](Reading& r, const std::string& v, int) {
         int i = 0;
         std::string err = parseWord(v, {"on", "off", "error"}, &i);
         r.profile.a20 = i == 0 ? common::A20State::On : i == 1 ? common::A20State::Off : common::A20State::Error;
         return err;
     }},
};

/* ======================================================= 3. Reading a file */

void failAt(Reading& r, const std::string& message)
{
    if (r.errorLine == 0) {
        r.errorLine = r.line;
        r.error = message;
    }
}

bool knownSection(const std::string& name)
{
    for (const char* s : SECTIONS) {
        if (name == s) {
            return true;
        }
    }
    return false;
}

/* The reader the INI reader calls for each line: the next line of the
** text, its newline included. */
char* readLine(char* str, int num, void* stream)
{
    Reading& r = *static_cast<Reading*>(stream);
    if (r.at >= r.text->size()) {
        return nullptr;
    }
    size_t newline = r.text->find('\n', r.at);
    size_t end = newline == std::string::npos ? r.text->size() : newline + 1;
    r.line++;
    std::string line = r.text->substr(r.at, end - r.at);
    r.at = end;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    size_t from = line.find_first_not_of(" \t");
    line = from == std::string::npos ? std::string() : line.substr(from);
    if (line.size() + 3 > static_cast<size_t>(num)) {
        failAt(r, "the line is longer than " + std::to_string(num - 3) + " characters");
        line.clear();
    }
    if (!line.empty() && line[0] == '[') {
        size_t close = line.find(']');
        if (close != std::string::npos) {
            std::string name = lowerText(line.substr(1, close - 1));
            if (!knownSection(name)) {
                failAt(r, "unknown section [" + line.substr(1, close - 1) + "]");
            } else if (name == "ems") {
                r.emsSection = true;
            } else if (name == "xms") {
                r.xmsSection = true;
            }
        }
    }
    snprintf(str, static_cast<size_t>(num), "%s\n", line.c_str());
    return str;
}

int takeKey(void* user, const char* sectionText, const char* nameText, const char* valueText)
{
    Reading& r = *static_cast<Reading*>(user);
    std::string section = lowerText(sectionText);
    std::string name = lowerText(nameText);
    std::string value = trimmed(valueText);
    if (section.empty()) {
        failAt(r, "\"" + std::string(nameText) + "\" comes before any [section]");
        return 0;
    }
    if (!knownSection(section)) {
        return 0; /* the reader has said so */
    }
    int port = 0;
    std::string group = section;
    if (section.compare(0, 3, "lpt") == 0) {
        port = section[3] - '1';
        group = "lpt";
    }
    for (const Key& k : KEYS) {
        if (group != k.section || name != k.name) {
            continue;
        }
        std::string where = "[" + section + "] " + name;
        if (!r.given.insert(section + "." + name).second) {
            failAt(r, where + " is given twice");
            return 0;
        }
        std::string err = k.read(r, value, port);
        if (!err.empty()) {
            failAt(r, where + ": " + err);
            return 0;
        }
        return 1;
    }
    failAt(r, "unknown key \"" + std::string(nameText) + "\" in [" + section + "]");
    return 0;
}

void setError(char* err, size_t errSize, const char* fmt, ...) TRAX_PRINTF(3, 4);

void setError(char* err, size_t errSize, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    vsnprintf(err, errSize, fmt, args);
    va_end(args);
}

/* The checks between keys, once the whole file is read. */
std::string checkTogether(Reading& r)
{
    MachineProfile& p = r.profile;
    if (!p.parentEnvironmentBytes.empty() && p.parentEnvironmentBytes.size() != p.parents.size()) {
        return "[process] environments gives " + std::to_string(p.parentEnvironmentBytes.size()) +
               " sizes for " + std::to_string(p.parents.size()) + " parents";
    }
    if (r.shellEnvironmentGiven) {
        /* The block of the record the chain ends at: the shell's. */
        if (p.parents.empty()) {
            return "[process] shell_environment needs parents";
        }
        if (p.parentEnvironmentBytes.empty()) {
            p.parentEnvironmentBytes.assign(p.parents.size(), 0);
        }
        p.parentEnvironmentBytes.back() = r.shellEnvironmentBytes;
    }
    if (p.chainDamaged && r.given.count("memory.largest_free") != 0) {
        return "[memory] largest_free and memory_chain = damaged exclude each other";
    }
    uint16_t blockEnd = p.blockEndFixed ? p.blockEnd : static_cast<uint16_t>(p.baseMemoryKB * 64u);
    if (blockEnd <= p.psp) {
        char text[96];
        snprintf(text, sizeof text, "[memory] block_end (%04Xh) must lie above [process] psp (%04Xh)",
                 static_cast<unsigned>(blockEnd), static_cast<unsigned>(p.psp));
        return text;
    }
    if (r.given.count("ems.free_pages") == 0) {
        p.emsFreePages = p.emsTotalPages;
    }
    if (p.emsFreePages > p.emsTotalPages) {
        return "[ems] free_pages (" + std::to_string(p.emsFreePages) + ") exceeds total_pages (" +
               std::to_string(p.emsTotalPages) + ")";
    }
    uint64_t layoutEnd = 0x110000;
    for (uint32_t kb : p.xmsFreeKB) {
        layoutEnd += static_cast<uint64_t>(kb) * 1024 + 64 * 1024;
    }
    if (layoutEnd > 0xFFFFFFFFull) {
        return "[xms] free_kb gives more than 4 GB of extended memory";
    }
    for (int port = 0; port < common::PRINTER_PORTS; port++) {
        if (r.portUsesCups[port] && r.portUsesDevice[port]) {
            return "[lpt" + std::to_string(port + 1) + "] gives both device and cups";
        }
    }
    if (r.emsSection && !r.emsPresentGiven) {
        p.emsPresent = true;
    }
    if (r.xmsSection && !r.xmsPresentGiven) {
        p.xmsPresent = true;
    }
    return std::string();
}

} // namespace

int common::parseProfile(const char* path, const std::string& text, MachineProfile* out, char* err, size_t errSize)
{
    Reading r;
    r.text = &text;
    r.profile.source = path;
    int result = iniParseStream(readLine, &r, takeKey, &r);
    if (result > 0 && (r.errorLine == 0 || result < r.errorLine)) {
        setError(err, errSize, "TRAX_MACHINE: %s:%d: expected [section], key = value or a comment", path,
                 result);
        return -1;
    }
    if (r.errorLine != 0) {
        setError(err, errSize, "TRAX_MACHINE: %s:%d: %s", path, r.errorLine, r.error.c_str());
        return -1;
    }
    if (result != 0) {
        setError(err, errSize, "TRAX_MACHINE: cannot read %s", path);
        return -1;
    }
    std::string together = checkTogether(r);
    if (!together.empty()) {
        setError(err, errSize, "TRAX_MACHINE: %s: %s", path, together.c_str());
        return -1;
    }
    *out = r.profile;
    return 0;
}

int common::readProfileFile(FILE* file, const char* path, MachineProfile* out, char* err, size_t errSize)
{
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    fclose(file);
    return parseProfile(path, text, out, err, errSize);
}
