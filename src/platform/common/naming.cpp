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

/* Alias number `n` of `hostName`, whose DOS spelling is `spelled`. */
static std::string aliasOfSpelled(const std::string& hostName, std::string spelled, unsigned n)
{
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

std::string aliasOf(const std::string& hostName, unsigned n)
{
    return aliasOfSpelled(hostName, dosSpellingOf(hostName), n);
}

std::string ownDosName(const std::string& hostName, bool* aliased)
{
    std::string spelled = dosSpellingOf(hostName);
    if (isShortName(spelled) && !isDeviceName(spelled)) {
        *aliased = false;
        return spelled;
    }
    *aliased = true;
    return aliasOfSpelled(hostName, std::move(spelled), 1);
}

/* ======================================================= 2. The claims of an entry */

std::string firstClaim(const std::string& hostName, const std::string& shortName)
{
    bool own = false;
    return firstClaim(hostName, shortName, &own);
}

std::string firstClaim(const std::string& hostName, const std::string& shortName, bool* ownSpelling)
{
    if (!shortName.empty()) {
        std::string name = dosSpellingOf(shortName);
        if (isShortName(name) && !isDeviceName(name)) {
            *ownSpelling = name == dosSpellingOf(hostName);
            return name;
        }
    }
    /* An alias carries "~N": never a host name's own spelling that is no
    ** valid short name. */
    bool aliased = false;
    std::string name = ownDosName(hostName, &aliased);
    *ownSpelling = !aliased;
    return name;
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
const uint32_t NOBODY = UINT32_MAX - 1;

/* The claims of one round: each claimed name and the one entry that
** claimed it, or SEVERAL.  Open addressing in a power of two of slots at
** least twice the claims; the names are the callers' strings, which stay
** while the table is used. */
class ClaimTable {
public:
    void reset(size_t count)
    {
        size_t size = 16;
        while (size < 2 * count) {
            size *= 2;
        }
        slots_.assign(size, Slot());
        mask_ = size - 1;
    }

    /* Entry `entry` claims `name`; returns its slot. */
    size_t claim(const std::string& name, uint32_t entry)
    {
        uint32_t h = hashOf(name);
        size_t at = h & mask_;
        for (;; at = (at + 1) & mask_) {
            Slot& s = slots_[at];
            if (s.name == nullptr) {
                s = Slot{&name, entry, h};
                return at;
            }
            if (s.hash == h && *s.name == name) {
                s.owner = SEVERAL;
                return at;
            }
        }
    }

    /* Who claimed `name`: an entry, SEVERAL, or NOBODY. */
    uint32_t claimant(const std::string& name) const
    {
        uint32_t h = hashOf(name);
        for (size_t at = h & mask_;; at = (at + 1) & mask_) {
            const Slot& s = slots_[at];
            if (s.name == nullptr) {
                return NOBODY;
            }
            if (s.hash == h && *s.name == name) {
                return s.owner;
            }
        }
    }

    uint32_t ownerAt(size_t slot) const { return slots_[slot].owner; }

private:
    struct Slot {
        const std::string* name = nullptr;
        uint32_t owner = 0;
        uint32_t hash = 0;
    };

    static uint32_t hashOf(const std::string& name)
    {
        uint32_t h = 2166136261u;
        for (char c : name) {
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        return h ^ (h >> 15);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

} // namespace

/* Round 1 is the whole directory: every entry's claim is put in one table,
** and the slot it got tells at once whether another entry claimed the
** same (a name can be contested in round 1 only so: no name is won yet).
** The later rounds are the few entries that lost, with the general rule. */
void nameInRounds(const std::vector<const std::string*>& hostNames, const std::vector<std::string>& firstClaims,
                  Naming* out)
{
    const size_t count = hostNames.size();
    out->names.assign(count, std::string());
    out->contested.clear();
    /* Round 1's claims stay: with out->names they tell who holds a name
    ** won in round 1.  Names won later are few. */
    ClaimTable first;
    first.reset(count);
    std::vector<uint32_t> slotOf(count);
    for (uint32_t i = 0; i < count; i++) {
        slotOf[i] = static_cast<uint32_t>(first.claim(firstClaims[i], i));
    }
    std::vector<uint32_t> pending;
    for (uint32_t i = 0; i < count; i++) {
        if (first.ownerAt(slotOf[i]) == SEVERAL) {
            out->contested[firstClaims[i]].push_back(i);
            pending.push_back(i);
        } else {
            out->names[i] = firstClaims[i];
        }
    }
    slotOf = std::vector<uint32_t>();
    std::unordered_map<std::string, uint32_t> wonLater;
    auto ownerOf = [&](const std::string& name) -> int64_t {
        uint32_t f = first.claimant(name);
        if (f < NOBODY && out->names[f] == name) {
            return f;
        }
        auto w = wonLater.find(name);
        return w != wonLater.end() && out->names[w->second] == name ? static_cast<int64_t>(w->second) : -1;
    };
    std::vector<std::string> claims;
    ClaimTable round; /* a later round's claims */
    for (unsigned k = 2; !pending.empty() && k <= LAST_ALIAS_NUMBER; k++) {
        claims.assign(pending.size(), std::string());
        for (size_t j = 0; j < pending.size(); j++) {
            claims[j] = laterClaim(*hostNames[pending[j]], k);
        }
        round.reset(pending.size());
        for (size_t j = 0; j < pending.size(); j++) {
            round.claim(claims[j], pending[j]);
        }
        std::vector<uint32_t> next;
        for (size_t j = 0; j < pending.size(); j++) {
            uint32_t e = pending[j];
            const std::string& claim = claims[j];
            auto contest = out->contested.find(claim);
            if (contest != out->contested.end()) {
                contest->second.push_back(e);
                next.push_back(e);
                continue;
            }
            int64_t owner = ownerOf(claim);
            if (owner >= 0) {
                /* A name won before: taken from its owner too. */
                out->names[static_cast<size_t>(owner)].clear();
                out->contested.emplace(claim, std::vector<uint32_t>{static_cast<uint32_t>(owner), e});
                next.push_back(static_cast<uint32_t>(owner));
                next.push_back(e);
                continue;
            }
            if (round.claimant(claim) == SEVERAL) {
                out->contested.emplace(claim, std::vector<uint32_t>{e});
                next.push_back(e);
                continue;
            }
            out->names[e] = claim;
            wonLater[claim] = e;
        }
        pending.swap(next);
    }
}

} // namespace common
