/*
** naming.cpp - the rounds in which the entries of a directory claim their
** DOS names (the rule is at the top of naming.h).
*/
#include "platform/common/naming.h"

#include "platform/common/names.h"

#include <string_view>

namespace common {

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

std::string laterClaim(const std::string& hostName, unsigned round)
{
    return aliasOf(hostName, round);
}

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
