/*
** naming_rounds_test.cpp - the rounds of naming and the order of a named
** directory, against a plain rendering of the same rules kept here: maps
** of claims per round and a sort of the entries by their DOS names.  The
** tables are made of names that collide: long names alike in their first
** characters, names alike but for case, 8.3 host names shaped like the
** aliases of other entries (of rounds 1 to 3), devices, and names whose
** aliases collide by the hash.  Every entry must get the very name, and
** every contest the very claimants, that the plain rendering gives.
*/
#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/fs/levels.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/naming.h"
#include "platform/common/cp437.h"
#include "platform/common/text.h"

namespace {

using host::Naming;
using Names = std::vector<std::string>;

const uint32_t SEVERAL = UINT32_MAX;

/* The rules of naming.h, one map of claims a round. */
void referenceRounds(const std::vector<const std::string*>& hostNames, const std::vector<std::string>& firstClaims,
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
    for (unsigned k = 1; !pending.empty() && k <= host::LAST_ALIAS_NUMBER; k++) {
        if (k > 1) {
            claims.assign(pending.size(), std::string());
            round.clear();
            round.reserve(pending.size() + pending.size() / 4);
            for (size_t j = 0; j < pending.size(); j++) {
                claims[j] = host::laterClaim(*hostNames[pending[j]], k);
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

/* A host name's DOS spelling and its aliases as plain string operations
** make them. */
std::string referenceSpelling(const std::string& hostName)
{
    return host::dosUpper(common::utf8ToCp437(hostName.c_str()));
}

std::string referenceAliasChars(const std::string& part, size_t limit)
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
        out += host::isDosNameChar(c) ? ch : '_';
    }
    return out;
}

std::string referenceHashChars(uint32_t h)
{
    static const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out(4, '0');
    for (int i = 3; i >= 0; i--) {
        out[static_cast<size_t>(i)] = DIGITS[h % 36];
        h /= 36;
    }
    return out;
}

std::string referenceAliasOfSpelled(const std::string& hostName, std::string spelled, unsigned n)
{
    size_t first = spelled.find_first_not_of('.');
    spelled.erase(0, first == std::string::npos ? spelled.size() : first);
    size_t dot = spelled.rfind('.');
    std::string base = referenceAliasChars(spelled.substr(0, dot), 2);
    std::string ext = dot == std::string::npos ? std::string() : referenceAliasChars(spelled.substr(dot + 1), 3);
    if (base.empty()) {
        base = "_";
    }
    std::string tail = "~" + std::to_string(n);
    std::string name = (base + referenceHashChars(host::aliasHash(hostName, n))).substr(0, 8 - tail.size()) + tail;
    if (!ext.empty()) {
        name += "." + ext;
    }
    return name;
}

std::string referenceAliasOf(const std::string& hostName, unsigned n)
{
    return referenceAliasOfSpelled(hostName, referenceSpelling(hostName), n);
}

/* ---------------------------------------------------------- tables */

/* Long names with the first six characters in common. */
Names sameStart(int count)
{
    Names n;
    for (int i = 0; i < count; i++) {
        n.push_back("monthl" + std::to_string(i) + " report.txt");
        n.push_back("Monthl" + std::to_string(i) + ".backup");
    }
    return n;
}

/* Names alike but for case: short ones (they claim the same own name) and
** long ones (the same readable characters, other hashes). */
Names caseTwins(int count)
{
    Names n;
    for (int i = 0; i < count; i++) {
        std::string s = "rd" + std::to_string(i) + ".txt";
        std::string l = "Read me first " + std::to_string(i) + ".text";
        n.push_back(s);
        n.push_back(host::dosUpper(s));
        n.push_back(l);
        n.push_back(host::dosUpper(l));
        if (i % 3 == 0) {
            std::string mixed = s;
            mixed[0] = 'R';
            n.push_back(mixed);
        }
    }
    return n;
}

/* Long names and 8.3 host names spelled like their aliases of rounds 1 to
** 3, in upper and lower case. */
Names aliasShaped(int count)
{
    Names n;
    for (int i = 0; i < count; i++) {
        std::string l = "photo album page " + std::to_string(i) + ".jpeg";
        n.push_back(l);
        unsigned round = 1 + static_cast<unsigned>(i % 3);
        std::string shaped = host::aliasOf(l, round);
        n.push_back(i % 2 == 0 ? shaped : common::lowerText(shaped));
        if (i % 5 == 0) {
            n.push_back(host::aliasOf(l, round + 1));
        }
    }
    return n;
}

/* Many names behind one two-letter start and one extension: their aliases
** collide by the hash, some again in round 2; devices and names of
** characters DOS has no place for among them. */
Names hashCollisions(int count)
{
    Names n;
    for (int i = 0; i < count; i++) {
        n.push_back("ab " + std::to_string(i) + ".txt");
    }
    for (const char* odd : {"aux", "CON.txt", "nul", "com1.log", "lpt9", "caf\xc3\xa9 menu.txt", "Caf\xc3\xa9 menu.txt",
                            "...dots", ".hidden", "a b.c d", "x.y.z", "verylongextension.abcdef", "..", ". .x", "\xff\xfe bad.txt",
                            "tab\tname.t\tt", "\xe2\x82\xac euro.doc", "k\xc3\xb6ln.txt", "K\xc3\x96LN.TXT", "a+b=c;d.[x]",
                            "  lead blanks", "trailing.", "e.\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", "_", "~1", "ab~1.txt"}) {
        n.push_back(odd);
    }
    return n;
}

/* A random mixture of all the above, shuffled. */
Names mixture(unsigned seed)
{
    Names n;
    for (const Names& part : {sameStart(800), caseTwins(400), aliasShaped(600), hashCollisions(6000)}) {
        n.insert(n.end(), part.begin(), part.end());
    }
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end()); /* a directory holds each host name once */
    std::mt19937 random(seed);
    std::shuffle(n.begin(), n.end(), random);
    return n;
}

/* A table: what it holds, and how its names are made (when its test runs). */
struct Table {
    const char* what;
    Names (*make)();
};

void PrintTo(const Table& t, std::ostream* os) { *os << t.what; }

Names unique(Names n)
{
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    return n;
}

std::vector<Table> tables()
{
    return {{"long names with the same first six characters", [] { return unique(sameStart(3000)); }},
            {"names alike but for case", [] { return unique(caseTwins(2000)); }},
            {"8.3 names shaped like aliases", [] { return unique(aliasShaped(3000)); }},
            {"aliases colliding by the hash", [] { return unique(hashCollisions(40000)); }},
            {"all of them shuffled", [] { return mixture(1); }},
            {"all of them shuffled again", [] { return mixture(2); }}};
}

class RoundsAgainstPlainRules : public ::testing::TestWithParam<Table> {};

/* What a test reads of a table: its names, made once. */
struct Made {
    const char* what;
    Names hosts;
};

Made made(const Table& t) { return Made{t.what, t.make()}; }

TEST_P(RoundsAgainstPlainRules, SpellingAndAliases_AreWhatPlainStringOperationsMake)
{
    const Made t = made(GetParam());
    size_t differ = 0;
    for (const std::string& h : t.hosts) {
        if (host::dosSpellingOf(h) != referenceSpelling(h) && differ++ < 5) {
            ADD_FAILURE() << t.what << ": " << h << " spelled " << host::dosSpellingOf(h);
        }
        for (unsigned round : {1u, 2u, 3u, 9u, 10u, 99u, 100u, 999u, 1000u, 9999u}) {
            if (host::aliasOf(h, round) != referenceAliasOf(h, round) && differ++ < 5) {
                ADD_FAILURE() << t.what << ": " << h << " round " << round << " got " << host::aliasOf(h, round)
                              << ", want " << referenceAliasOf(h, round);
            }
        }
    }
    EXPECT_EQ(differ, 0u) << t.what;
}

TEST_P(RoundsAgainstPlainRules, NameInRounds_GivesEveryEntryTheNameThePlainRulesGive)
{
    const Made t = made(GetParam());
    std::vector<const std::string*> ptrs;
    std::vector<std::string> first;
    for (const std::string& h : t.hosts) {
        ptrs.push_back(&h);
        bool aliased = false;
        first.push_back(host::ownDosName(h, &aliased));
    }
    Naming want;
    referenceRounds(ptrs, first, &want);
    Naming got;
    host::nameInRounds(ptrs, first, &got);
    ASSERT_EQ(got.names.size(), want.names.size());
    size_t differ = 0;
    for (size_t i = 0; i < want.names.size(); i++) {
        if (got.names[i] != want.names[i] && differ++ < 5) {
            ADD_FAILURE() << t.what << ": " << t.hosts[i] << " got " << got.names[i] << ", want " << want.names[i];
        }
    }
    EXPECT_EQ(differ, 0u) << t.what;
    std::map<std::string, std::vector<uint32_t>> gotContests(got.contested.begin(), got.contested.end());
    std::map<std::string, std::vector<uint32_t>> wantContests(want.contested.begin(), want.contested.end());
    EXPECT_EQ(gotContests, wantContests) << t.what;
    EXPECT_GT(want.contested.size(), 0u) << t.what << ": the table has collisions";
}

TEST_P(RoundsAgainstPlainRules, NameEntries_NamesAndOrdersTheEntriesAsThePlainRulesDo)
{
    const Made t = made(GetParam());
    std::vector<host::Entry> entries;
    for (const std::string& h : t.hosts) {
        host::Entry e{};
        e.hostName = h;
        entries.push_back(e);
    }
    /* The plain rules: each entry its name, aliased when that is not its
    ** own spelling, the nameless left out, sorted by DOS name. */
    std::vector<const std::string*> ptrs;
    std::vector<std::string> first;
    for (const host::Entry& e : entries) {
        ptrs.push_back(&e.hostName);
        first.push_back(host::firstClaim(e.hostName, e.shortName));
    }
    Naming want;
    referenceRounds(ptrs, first, &want);
    struct Named {
        std::string dos;
        std::string hostName;
        bool aliased;
    };
    std::vector<Named> wanted;
    for (size_t i = 0; i < entries.size(); i++) {
        if (!want.names[i].empty()) {
            wanted.push_back({want.names[i], entries[i].hostName, want.names[i] != host::dosSpellingOf(entries[i].hostName)});
        }
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const Named& a, const Named& b) { return strcmp(a.dos.c_str(), b.dos.c_str()) < 0; });
    host::NameContests contested;
    host::nameEntries(entries, &contested);
    ASSERT_EQ(entries.size(), wanted.size()) << t.what;
    for (size_t i = 0; i < entries.size(); i++) {
        ASSERT_EQ(entries[i].dosName, wanted[i].dos) << t.what << " at " << i;
        ASSERT_EQ(entries[i].hostName, wanted[i].hostName) << t.what << " at " << i;
        ASSERT_EQ(entries[i].aliased, wanted[i].aliased) << t.what << ": " << entries[i].hostName;
    }
    EXPECT_EQ(contested.size(), want.contested.size()) << t.what;
    for (const auto& c : want.contested) {
        std::vector<std::string> holders;
        for (uint32_t i : c.second) {
            holders.push_back(t.hosts[i]);
        }
        std::sort(holders.begin(), holders.end());
        EXPECT_EQ(contested[c.first], holders) << t.what << ": " << c.first;
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, RoundsAgainstPlainRules, ::testing::ValuesIn(tables()));

} // namespace
