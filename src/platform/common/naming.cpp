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

#include <algorithm>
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

/* Characters of spelled[from, to) that an alias keeps, at most `limit`,
** written to `out`: blanks and dots go, what may not stand in a DOS name
** becomes '_'.  Returns how many. */
static size_t aliasChars(const std::string& spelled, size_t from, size_t to, size_t limit, char* out)
{
    size_t kept = 0;
    for (size_t i = from; i < to; i++) {
        unsigned char c = static_cast<unsigned char>(spelled[i]);
        if (c == ' ' || c == '.') {
            continue;
        }
        if (kept == limit) {
            break;
        }
        out[kept++] = isDosNameChar(c) ? spelled[i] : '_';
    }
    return kept;
}

/* Alias number `n` of `hostName`, whose DOS spelling is `spelled`: two
** characters of the name (leading dots left out; '_' when none), four of
** the hash, "~n" (the name part cut to make room for it), and the first
** three characters of the extension. */
static std::string aliasOfSpelled(const std::string& hostName, const std::string& spelled, unsigned n)
{
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    size_t start = spelled.find_first_not_of('.');
    if (start == std::string::npos) {
        start = spelled.size();
    }
    size_t dot = spelled.rfind('.');
    if (dot != std::string::npos && dot < start) {
        dot = std::string::npos; /* only leading dots: no extension */
    }
    char head[8];
    size_t len = aliasChars(spelled, start, dot == std::string::npos ? spelled.size() : dot, 2, head);
    if (len == 0) {
        head[len++] = '_';
    }
    uint32_t h = aliasHash(hostName, n);
    for (int i = 3; i >= 0; i--) {
        head[len + static_cast<size_t>(i)] = DIGITS[h % 36];
        h /= 36;
    }
    len += 4;
    char digits[12];
    size_t count = 0;
    for (unsigned v = n; count == 0 || v > 0; v /= 10) {
        digits[count++] = static_cast<char>('0' + v % 10);
    }
    char tail[16];
    size_t tailLen = 0;
    tail[tailLen++] = '~';
    while (count > 0) {
        tail[tailLen++] = digits[--count];
    }
    std::string name(head, tailLen <= 8 ? std::min(len, 8 - tailLen) : len);
    name.append(tail, tailLen);
    char ext[3];
    size_t extLen = dot == std::string::npos ? 0 : aliasChars(spelled, dot + 1, spelled.size(), 3, ext);
    if (extLen > 0) {
        name += '.';
        name.append(ext, extLen);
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
    return aliasOfSpelled(hostName, spelled, 1);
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
