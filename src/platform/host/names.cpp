/*
** names.cpp - DOS names of host names: characters, upper case, aliases.
**
** Sections
**   1. Characters and upper case
**   2. Spelling host names in code page 437 and back
**   3. Aliases
*/
#include "platform/host/names.h"

#include <string.h>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/host/hostconsole.h"
#include "platform/host/hostdrives.h"

namespace host {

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

bool isForbiddenNameChar(unsigned char c)
{
    return !isDosNameChar(dosUpperChar(c));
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
    return dosUpper(utf8ToCp437(hostName.c_str()));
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

/* ======================================================= 3. Aliases */

namespace {

/* What an alias is made of: up to 8 stem characters (cut further to make
** room for the ~N tail) and up to 3 extension characters. */
struct AliasStem {
    std::string base;
    std::string ext;
};

/* Characters of a name part that an alias keeps: blanks and dots go, what
** may not stand in a DOS name becomes '_'. */
std::string aliasChars(const std::string& part, size_t limit)
{
    std::string out;
    for (char ch : part) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '.') {
            continue;
        }
        out += isDosNameChar(c) ? ch : '_';
        if (out.size() == limit) {
            break;
        }
    }
    return out;
}

/* The stem of the aliases of a host name: leading dots dropped, the
** extension from after the last dot, the base from what comes before it. */
AliasStem aliasStemOf(const std::string& hostName)
{
    std::string spelled = dosSpellingOf(hostName);
    size_t first = spelled.find_first_not_of('.');
    spelled.erase(0, first == std::string::npos ? spelled.size() : first);
    size_t dot = spelled.rfind('.');
    AliasStem stem;
    stem.base = aliasChars(spelled.substr(0, dot), 8);
    if (dot != std::string::npos) {
        stem.ext = aliasChars(spelled.substr(dot + 1), 3);
    }
    if (stem.base.empty()) {
        stem.base = "_";
    }
    return stem;
}

/* Alias number `n` of a stem: the base cut so that base and ~n fit in 8. */
std::string aliasName(const AliasStem& stem, unsigned n)
{
    std::string tail = "~" + std::to_string(n);
    std::string name = stem.base.substr(0, 8 - tail.size()) + tail;
    if (!stem.ext.empty()) {
        name += "." + stem.ext;
    }
    return name;
}

const unsigned LAST_ALIAS_NUMBER = 999999; /* "~999999" leaves one stem character */

} // namespace

void assignDosNames(const std::vector<std::string>& hostNames, std::vector<std::string>* dosNames)
{
    const size_t n = hostNames.size();
    dosNames->assign(n, std::string());
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return hostNames[a] < hostNames[b]; });

    /* Valid 8.3 names first, so that no alias takes a name a host entry has. */
    std::unordered_set<std::string> taken;
    taken.reserve(n * 2);
    for (size_t i : order) {
        std::string spelled = dosSpellingOf(hostNames[i]);
        if (isShortName(spelled) && taken.insert(spelled).second) {
            (*dosNames)[i] = spelled;
        }
    }
    /* Then the aliases, numbered per stem in host-name order. */
    std::unordered_map<std::string, unsigned> nextNumber;
    for (size_t i : order) {
        if (!(*dosNames)[i].empty()) {
            continue;
        }
        AliasStem stem = aliasStemOf(hostNames[i]);
        unsigned& number = nextNumber[stem.base.substr(0, 6) + "." + stem.ext];
        if (number == 0) {
            number = 1;
        }
        for (; number <= LAST_ALIAS_NUMBER; number++) {
            std::string alias = aliasName(stem, number);
            if (taken.insert(alias).second) {
                (*dosNames)[i] = alias;
                number++;
                break;
            }
        }
    }
}

} // namespace host
