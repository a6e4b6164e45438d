/*
** naming.cpp - the rounds in which the entries of a directory claim their
** DOS names (the rule is at the top of naming.h).
*/
#include "platform/host/fs/naming.h"

#include "platform/host/fs/names.h"

namespace host {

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
    std::unordered_map<std::string, uint32_t> won; /* name -> its owner now */
    won.reserve(count + count / 4);
    std::vector<uint32_t> pending(count);
    for (uint32_t i = 0; i < count; i++) {
        pending[i] = i;
    }
    std::vector<std::string> claims;
    std::unordered_map<std::string, uint32_t> round; /* this round's claims: the claimant, or SEVERAL */
    for (unsigned k = 1; !pending.empty() && k <= LAST_ALIAS_NUMBER; k++) {
        claims.resize(pending.size());
        round.clear();
        round.reserve(pending.size() + pending.size() / 4);
        for (size_t j = 0; j < pending.size(); j++) {
            uint32_t e = pending[j];
            claims[j] = k == 1 ? firstClaims[e] : laterClaim(*hostNames[e], k);
            auto placed = round.emplace(claims[j], e);
            if (!placed.second) {
                placed.first->second = SEVERAL;
            }
        }
        std::vector<uint32_t> next;
        for (size_t j = 0; j < pending.size(); j++) {
            uint32_t e = pending[j];
            std::string& claim = claims[j];
            auto contest = out->contested.find(claim);
            if (contest != out->contested.end()) {
                contest->second.push_back(e);
                next.push_back(e);
                continue;
            }
            auto owned = won.find(claim);
            if (owned != won.end()) {
                /* A name won before: taken from its owner too. */
                uint32_t owner = owned->second;
                out->names[owner].clear();
                won.erase(owned);
                out->contested.emplace(claim, std::vector<uint32_t>{owner, e});
                next.push_back(owner);
                next.push_back(e);
                continue;
            }
            if (round[claim] == SEVERAL) {
                out->contested.emplace(claim, std::vector<uint32_t>{e});
                next.push_back(e);
                continue;
            }
            out->names[e] = claim;
            won.emplace(std::move(claim), e);
        }
        pending.swap(next);
    }
}

} // namespace host
