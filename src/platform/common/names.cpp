/*
** names.cpp - DOS names of host names: characters, upper case, spelling,
** devices and DOS patterns (aliases are naming.cpp).
**
** Sections
**   1. Characters and upper case
**   2. Spelling host names in code page 437 and back
**   3. Devices
**   4. Patterns
*/
#include "platform/common/names.h"

#include <string.h>

#include <string_view>
#include <vector>

#include "platform/common/cp437.h"

namespace common {

/* ======================================================= 1. Characters and upper case */

/* Upper case of code page 437 80h..A5h.  A small letter with a capital of
** its own in the code page gets that capital (e acute, 82h, becomes 90h);
** one without becomes the plain capital (a circumflex, 83h, becomes 'A').
** Past A5h no character has an upper case. */
static const unsigned char UPPER_HIGH[0xA6 - 0x80] = {
    /* 80 */ 0x80, 0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80,
    /* 88 */ 'E',  'E',  'E',  'I',  'I',  'I',  0x8E, 0x8F,
    /* 90 */ 0x90, 0x92, 0x92, 'O',  0x99, 'O',  'U',  'U',
    /* 98 */ 'Y',  0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    /* A0 */ 'A',  'I',  'O',  'U',  0xA5, 0xA5,
};

unsigned char dosUpperChar(unsigned char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 'a' + 'A');
    }
    if (c >= 0x80 && c < 0xA6) {
        return UPPER_HIGH[c - 0x80];
    }
    return c;
}

std::string dosUpper(const std::string& text)
{
    std::string up = text;
    for (char& c : up) {
        c = static_cast<char>(dosUpperChar(static_cast<unsigned char>(c)));
    }
    return up;
}

bool isDosNameChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    if (c >= 0x80) {
        return c != 0xFF;
    }
    return c != 0 && strchr("!#$%'()-@_{}~", c) != nullptr;
}

bool isShortName(const std::string& name)
{
    size_t dot = name.find('.');
    size_t baseLen = dot == std::string::npos ? name.size() : dot;
    size_t extLen = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (baseLen == 0 || baseLen > 8 || extLen > 3 || (dot != std::string::npos && extLen == 0)) {
        return false;
    }
    for (size_t i = 0; i < name.size(); i++) {
        if (i != dot && !isDosNameChar(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

/* ======================================================= 2. Spelling */

std::string dosSpellingOf(const std::string& hostName)
{
    /* Plain ASCII, as most names are, is its own code page 437 text: only
    ** its small letters change. */
    std::string spelled = hostName;
    for (char& ch : spelled) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || c == 0) {
            return dosUpper(utf8ToCp437(hostName.c_str()));
        }
        if (c >= 'a' && c <= 'z') {
            ch = static_cast<char>(c - 'a' + 'A');
        }
    }
    return spelled;
}

std::string hostSpellingOf(const std::string& dosName)
{
    std::string text;
    for (char ch : dosName) {
        char seq[4];
        int n = cp437ToUtf8(static_cast<unsigned char>(ch), seq);
        text.append(seq, static_cast<size_t>(n));
    }
    return text;
}

/* ======================================================= 3. Devices */

bool isDeviceName(const std::string& name)
{
    std::string_view base = std::string_view(name).substr(0, name.find('.'));
    static const char* const DEVICES[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$"};
    for (const char* d : DEVICES) {
        if (base == d) {
            return true;
        }
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

/* ======================================================= 4. Patterns */

bool nameFields(const std::string& name, char out[11])
{
    memset(out, ' ', 11);
    if (name == "." || name == "..") {
        memcpy(out, name.data(), name.size());
        return true;
    }
    if (!isShortName(name)) {
        return false;
    }
    size_t dot = name.find('.');
    size_t baseLen = dot == std::string::npos ? name.size() : dot;
    memcpy(out, name.data(), baseLen);
    if (dot != std::string::npos) {
        memcpy(out + 8, name.data() + dot + 1, name.size() - dot - 1);
    }
    return true;
}

static void fillField(const char* text, size_t len, char* field, size_t width)
{
    size_t pos = 0;
    for (size_t i = 0; i < len && pos < width; i++) {
        char c = text[i];
        if (c == '*') {
            while (pos < width) {
                field[pos++] = '?';
            }
            break;
        }
        field[pos++] = static_cast<char>(dosUpperChar(static_cast<unsigned char>(c)));
    }
}

void patternFields(const std::string& pattern, char out[11])
{
    memset(out, ' ', 11);
    if (pattern == "." || pattern == "..") {
        memcpy(out, pattern.data(), pattern.size());
        return;
    }
    size_t dot = pattern.find('.');
    size_t baseLen = dot == std::string::npos ? pattern.size() : dot;
    fillField(pattern.data(), baseLen, out, 8);
    if (dot != std::string::npos) {
        fillField(pattern.data() + dot + 1, pattern.size() - dot - 1, out + 8, 3);
    }
}

bool fieldsMatch(const char pattern[11], const char name[11])
{
    for (int i = 0; i < 11; i++) {
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
}

bool matchesEveryName(const char pattern[11])
{
    for (int i = 0; i < 11; i++) {
        if (pattern[i] != '?') {
            return false;
        }
    }
    return true;
}

bool dosPatternMatches(const std::string& pattern, const std::string& name)
{
    char p[11];
    char n[11];
    patternFields(pattern, p);
    return nameFields(dosUpper(name), n) && fieldsMatch(p, n);
}

/* One field of a pattern against one part of a host name of any length:
** '*' takes the rest, '?' one character or none at the end, any other
** character itself. */
static bool fieldMatchesPart(const std::string& field, const std::string& part)
{
    size_t j = 0;
    for (size_t i = 0; i < field.size(); i++) {
        char c = field[i];
        if (c == '*') {
            return true;
        }
        if (c == '?') {
            if (j < part.size()) {
                j++;
            }
            continue;
        }
        if (j >= part.size() || part[j] != c) {
            return false;
        }
        j++;
    }
    return j == part.size();
}

bool hostNameMatches(const std::string& pattern, const std::string& hostName)
{
    std::string up = dosUpper(pattern);
    size_t pdot = up.find('.');
    std::string pname = up.substr(0, pdot);
    std::string pext = pdot == std::string::npos ? std::string() : up.substr(pdot + 1);
    std::string spelled = dosSpellingOf(hostName);
    size_t hdot = spelled.rfind('.');
    std::string hname = spelled.substr(0, hdot);
    std::string hext = hdot == std::string::npos ? std::string() : spelled.substr(hdot + 1);
    return fieldMatchesPart(pname, hname) && fieldMatchesPart(pext, hext);
}

/* The characters of UTF-8 text, each as its bytes. */
static std::vector<std::string> utf8Chars(const std::string& text)
{
    std::vector<std::string> chars;
    for (char ch : text) {
        if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80 && !chars.empty()) {
            chars.back() += ch;
        } else {
            chars.emplace_back(1, ch);
        }
    }
    return chars;
}

/* One field of a pattern applied to one part of a host name. */
static std::string applyField(const std::string& field, const std::string& part)
{
    std::vector<std::string> chars = utf8Chars(part);
    std::string out;
    size_t j = 0;
    for (char c : field) {
        if (c == '*') {
            for (; j < chars.size(); j++) {
                out += chars[j];
            }
            break;
        }
        if (c == '?') {
            if (j < chars.size()) {
                out += chars[j];
            }
        } else {
            out += hostSpellingOf(std::string(1, c));
        }
        j++;
    }
    return out;
}

std::string hostWildcardName(const std::string& pattern, const std::string& hostName)
{
    size_t pdot = pattern.find('.');
    std::string pname = pattern.substr(0, pdot);
    std::string pext = pdot == std::string::npos ? std::string() : pattern.substr(pdot + 1);
    size_t hdot = hostName.rfind('.');
    if (hdot == 0) {
        hdot = std::string::npos;
    }
    std::string hname = hostName.substr(0, hdot);
    std::string hext = hdot == std::string::npos ? std::string() : hostName.substr(hdot + 1);
    std::string name = applyField(pname, hname);
    std::string ext = applyField(pext, hext);
    return ext.empty() ? name : name + "." + ext;
}

} // namespace common
