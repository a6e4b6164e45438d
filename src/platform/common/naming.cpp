/*
** naming.cpp - how an alias is made, and the rounds in which the entries
** of a directory claim their DOS names (the rules are at the top of
** naming.h).
**
** Sections
**   1. Aliases
**   2. The claims of an entry
**   3. The rounds
*/
#include "platform/common/naming.h"

#include "platform/common/names.h"

#include <string_view>

namespace common {

/* ======================================================= 1. Aliases */

uint32_t aliasHash(const std::string& hostName, unsigned round)
{
    uint32_t h = 2166136261u;
    auto take = [&h](unsigned char c) {
        h ^= c;
        h *= 16777619u;
    };
    if (round > 1) {
        for (int i = 0; i < 4; i++) {
            take(static_cast<unsigned char>(round >> (8 * i)));
        }
    }
    for (char c : hostName) {
        take(static_cast<unsigned char>(c));
    }
    return h;
}

/* Characters of a name part that an alias keeps: blanks and dots go, what
** may not stand in a DOS name becomes '_'. */
static std::string aliasChars(const std::string& part, size_t limit)
{
    std::string out;
    for (char ch : part) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '.') {
            continue;
        }
        if (out.size() == limit) {
            break;
        }
        out += isDosNameChar(c) ? ch : '_';
    }
    return out;
}

/* Four characters (0-9, A-Z) of a hash of the whole host name. */
static std::string hashChars(uint32_t h)
{
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out(4, '0');
    for (int i = 3; i >= 0; i--) {
        out[static_cast<size_t>(i)] = DIGITS[h % 36];
        h /= 36;
    }
    return out;
}

std::string aliasOf(const std::string& hostName, unsigned n)
{
    std::string spelled = dosSpellingOf(hostName);
    size_t first = spelled.find_first_not_of('.');
    spelled.erase(0, first == std::string::npos ? spelled.size() : first);
    size_t dot = spelled.rfind('.');
    std::string base = aliasChars(spelled.substr(0, dot), 2);
    std::string ext = dot == std::string::npos ? std::string() : aliasChars(spelled.substr(dot + 1), 3);
    if (base.empty()) {
        base = "_";
    }
    std::string tail = "~" + std::to_string(n);
    std::string name = (base + hashChars(aliasHash(hostName, n))).substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) {
        name += "." + ext;
    }
    return name;
}

std::string ownDosName(const std::string& hostName, bool* aliased)
{
    std::string spelled = dosSpellingOf(hostName);
    if (isShortName(spelled) && !isDeviceName(spelled)) {
        *aliased = false;
        return spelled;
    }
    *aliased = true;
    return aliasOf(hostName, 1);
}

/* ======================================================= 2. The claims of an entry */

std::string firstClaim(const std::string& hostName, const std::string& shortName)
{
    if (!shortName.empty()) {
        std::string name = dosSpellingOf(shortName);
        if (isShortName(name) && !isDeviceName(name)) {
            return name;
        }
    }
    bool aliased = false;
    return ownDosName(hostName, &aliased);
}

std::string laterClaim(const std::string& hostName, unsigned round)
{
    return aliasOf(hostName, round);
}

std::string freeClaim(const std::string& hostName, const std::function<bool(const std::string&)>& taken)
{
    for (unsigned k = 1; k <= LAST_ALIAS_NUMBER; k++) {
        bool aliased = false;
        std::string claim = k == 1 ? ownDosName(hostName, &aliased) : laterClaim(hostName, k);
        if (!taken(claim)) {
            return claim;
        }
    }
    return std::string();
}

/* ======================================================= 3. The rounds */

namespace {

const uint32_t SEVERAL = UINT32_MAX;

} // namespace

void nameInRounds(const std::vector<const std::string*>& hostNames, const std::vector<std::string>& firstClaims,
                  Naming* out)
{
    const size_t count = hostNames.size();
    out->names.assign(count, std::string());
    out->contested.clear();
    /* Round 1's claims (the claimant, or SEVERAL) stay: with out->names they
    ** tell who holds a name won in round 1.  Names won later are few. */
    std::unordered_map<std::string_view, uint32_t> first;
    std::unordered_map<std::string, uint32_t> wonLater;
    auto ownerOf = [&](const std::string& name) -> int64_t {
        auto f = first.find(name);
        if (f != first.end() && f->second != SEVERAL && out->names[f->second] == name) {
            return f->second;
        }
        auto w = wonLater.find(name);
        return w != wonLater.end() && out->names[w->second] == name ? static_cast<int64_t>(w->second) : -1;
    };
    std::vector<uint32_t> pending(count);
    for (uint32_t i = 0; i < count; i++) {
        pending[i] = i;
    }
    first.reserve(count + count / 4);
    for (uint32_t i = 0; i < count; i++) {
        auto placed = first.emplace(firstClaims[i], i);
        if (!placed.second) {
            placed.first->second = SEVERAL;
        }
    }
    std::vector<std::string> claims;
    std::unordered_map<std::string_view, uint32_t> round; /* a later round's claims */
    for (unsigned k = 1; !pending.empty() && k <= LAST_ALIAS_NUMBER; k++) {
        if (k > 1) {
            claims.assign(pending.size(), std::string());
            round.clear();
            round.reserve(pending.size() + pending.size() / 4);
            for (size_t j = 0; j < pending.size(); j++) {
                claims[j] = laterClaim(*hostNames[pending[j]], k);
                auto placed = round.emplace(claims[j], pending[j]);
                if (!placed.second) {
                    placed.first->second = SEVERAL;
                }
            }
        }
        auto claimOf = [&](size_t j) -> const std::string& { return k == 1 ? firstClaims[pending[j]] : claims[j]; };
        std::unordered_map<std::string_view, uint32_t>& claimed = k == 1 ? first : round;
        std::vector<uint32_t> next;
        for (size_t j = 0; j < pending.size(); j++) {
            uint32_t e = pending[j];
            const std::string& claim = claimOf(j);
            auto contest = out->contested.find(claim);
            if (contest != out->contested.end()) {
                contest->second.push_back(e);
                next.push_back(e);
                continue;
            }
            int64_t owner = k == 1 ? -1 : ownerOf(claim);
            if (owner >= 0) {
                /* A name won before: taken from its owner too. */
                out->names[static_cast<size_t>(owner)].clear();
                out->contested.emplace(claim, std::vector<uint32_t>{static_cast<uint32_t>(owner), e});
                next.push_back(static_cast<uint32_t>(owner));
                next.push_back(e);
                continue;
            }
            if (claimed.find(claim)->second == SEVERAL) {
                out->contested.emplace(claim, std::vector<uint32_t>{e});
                next.push_back(e);
                continue;
            }
            out->names[e] = claim;
            if (k > 1) {
                wonLater[claim] = e;
            }
        }
        pending.swap(next);
    }
}

} // namespace common
