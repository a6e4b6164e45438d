/*
** naming_test.cpp - which entry of a directory owns which DOS name: the
** hash aliases carry, the rounds of naming with names that collide (found
** by searching the hash), alias-shaped host names, what adding entries may
** change, and the cost on a large directory.
*/
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/fs/names.h"
#include "platform/host/fs/naming.h"

namespace {

using Names = std::vector<std::string>;

/* host name -> DOS name ("" for none), and the contested names with the host
** names that claimed them. */
struct Named {
    std::map<std::string, std::string> names;
    std::map<std::string, std::set<std::string>> contested;
};

Named name(const Names& hosts)
{
    std::vector<const std::string*> ptrs;
    std::vector<std::string> first;
    for (const std::string& h : hosts) {
        ptrs.push_back(&h);
        bool aliased = false;
        first.push_back(host::ownDosName(h, &aliased));
    }
    host::Naming naming;
    host::nameInRounds(ptrs, first, &naming);
    Named out;
    for (size_t i = 0; i < hosts.size(); i++) {
        out.names[hosts[i]] = naming.names[i];
    }
    for (const auto& c : naming.contested) {
        for (uint32_t i : c.second) {
            out.contested[c.first].insert(hosts[i]);
        }
    }
    return out;
}

std::string alias(const std::string& hostName, unsigned round) { return host::aliasOf(hostName, round); }

/* Two host names "<stem>N<ext>" whose round-1 aliases are the same text:
** the first such pair a search over N finds. */
std::pair<std::string, std::string> collidingPair(const std::string& stem, const std::string& ext)
{
    std::unordered_map<std::string, std::string> seen;
    for (int n = 0; n < 1000000; n++) {
        std::string h = stem + std::to_string(n) + ext;
        auto placed = seen.emplace(alias(h, 1), h);
        if (!placed.second) {
            return {placed.first->second, h};
        }
    }
    ADD_FAILURE() << "no collision found";
    return {};
}

/* ---------------------------------------------------------- the hash */

TEST(AliasHash, HashOfTheHostName_MatchesItsTestVectors)
{
    struct Vector {
        const char* host;
        unsigned round;
        uint32_t hash;
    };
    /* Round 1 is 32-bit FNV-1a (its published vectors); a later round
    ** hashes the round's four bytes, least significant first, before. */
    const std::vector<Vector> vectors = {
        {"", 1, 0x811c9dc5u},       {"a", 1, 0xe40c292cu},      {"foobar", 1, 0xbf9cf968u},
        {"a", 2, 0xbe5f9062u},      {"foobar", 2, 0xa0da695eu}, {"foobar", 300, 0xc65f0377u},
        {"monthly report 9156.txt", 1, 0x167daf5bu},
        {"monthly report 9156.txt", 3, 0x6e8b1f02u},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(host::aliasHash(v.host, v.round), v.hash) << v.host << " round " << v.round;
    }
}

TEST(AliasHash, RoundOneAlias_KeepsTheTextEarlierVersionsWrote)
{
    /* Batch files written before name these files by these texts. */
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"LongFileName.txt", "LO9494~1.TXT"},        {"Long Directory", "LOUV2C~1"},
        {"monthly report 9156.txt", "MONM1N~1.TXT"}, {"monthly report 5088.txt", "MONM1N~1.TXT"},
        {".profile", "PR8W6A~1"},                    {"x y.txt", "XYYERM~1.TXT"},
    };
    for (const auto& k : kept) {
        EXPECT_EQ(alias(k.first, 1), k.second) << k.first;
    }
    EXPECT_NE(alias("monthly report 9156.txt", 2).substr(0, 6), alias("monthly report 5088.txt", 2).substr(0, 6))
        << "a later round's hash is seeded by the round";
}

/* ---------------------------------------------------------- the rounds */

struct RoundCase {
    const char* what;
    Names hosts;
    std::map<std::string, std::string> names;            /* expected */
    std::map<std::string, std::set<std::string>> contested;
};

class Rounds : public ::testing::TestWithParam<RoundCase> {};

TEST_P(Rounds, NameInRounds_GivesEachNameToOneEntryOrToNone)
{
    const RoundCase& c = GetParam();
    Named got = name(c.hosts);
    EXPECT_EQ(got.names, c.names) << c.what;
    EXPECT_EQ(got.contested, c.contested) << c.what;
}

const std::string R9156 = "monthly report 9156.txt";
const std::string R5088 = "monthly report 5088.txt";

std::vector<RoundCase> roundCases()
{
    std::vector<RoundCase> cases;
    cases.push_back({"own names", {"a.txt", "B.TXT", "LongFileName.txt"},
                     {{"a.txt", "A.TXT"}, {"B.TXT", "B.TXT"}, {"LongFileName.txt", "LO9494~1.TXT"}},
                     {}});
    cases.push_back({"case twins both claim their name: it names neither",
                     {"report.txt", "REPORT.TXT"},
                     {{"report.txt", alias("report.txt", 2)}, {"REPORT.TXT", alias("REPORT.TXT", 2)}},
                     {{"REPORT.TXT", {"report.txt", "REPORT.TXT"}}}});
    cases.push_back({"three twins", {"report.txt", "REPORT.TXT", "Report.txt"},
                     {{"report.txt", alias("report.txt", 2)},
                      {"REPORT.TXT", alias("REPORT.TXT", 2)},
                      {"Report.txt", alias("Report.txt", 2)}},
                     {{"REPORT.TXT", {"report.txt", "REPORT.TXT", "Report.txt"}}}});
    cases.push_back({"two long names with one alias text", {R9156, R5088},
                     {{R9156, alias(R9156, 2)}, {R5088, alias(R5088, 2)}},
                     {{"MONM1N~1.TXT", {R9156, R5088}}}});
    cases.push_back({"an 8.3 host name shaped like another's ~1 alias", {R9156, "MONM1N~1.TXT"},
                     {{R9156, alias(R9156, 2)}, {"MONM1N~1.TXT", alias("MONM1N~1.TXT", 2)}},
                     {{"MONM1N~1.TXT", {R9156, "MONM1N~1.TXT"}}}});
    /* The ~2 host name wins its own name in round 1; 9156's round-2 claim
    ** takes it from it, and both go on to round 3. */
    const std::string shaped = alias(R9156, 2);
    cases.push_back({"an 8.3 host name shaped like another's ~2 alias", {R9156, R5088, shaped},
                     {{R9156, alias(R9156, 3)}, {R5088, alias(R5088, 2)}, {shaped, alias(shaped, 3)}},
                     {{"MONM1N~1.TXT", {R9156, R5088}}, {shaped, {R9156, shaped}}}});
    cases.push_back({"a device name is no own name", {"aux", "nul.txt", "CON"},
                     {{"aux", alias("aux", 1)}, {"nul.txt", alias("nul.txt", 1)}, {"CON", alias("CON", 1)}},
                     {}});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, Rounds, ::testing::ValuesIn(roundCases()));

TEST(Rounds, CollidingAliases_FoundBySearch_BothGoOnToTheirSecondRound)
{
    for (const auto& stem : {std::pair<std::string, std::string>{"monthly report ", ".txt"},
                             {"IMG_", ".jpeg"}, {"Backup of ", ""}}) {
        auto pair = collidingPair(stem.first, stem.second);
        ASSERT_EQ(alias(pair.first, 1), alias(pair.second, 1));
        Named got = name({pair.first, pair.second, "OTHER.TXT"});
        EXPECT_EQ(got.names[pair.first], alias(pair.first, 2));
        EXPECT_EQ(got.names[pair.second], alias(pair.second, 2));
        EXPECT_EQ(got.names["OTHER.TXT"], "OTHER.TXT");
        EXPECT_EQ(got.contested[alias(pair.first, 1)], (std::set<std::string>{pair.first, pair.second}));
    }
}

/* ---------------------------------------------------------- adding entries */

/* Host names that collide with each other in every way the rule knows:
** case twins, shared alias texts, alias-shaped 8.3 names for ~1 and ~2. */
Names crowd()
{
    auto pair = collidingPair("IMG_", ".jpeg");
    Names hosts = {R9156, R5088, "MONM1N~1.TXT", alias(R9156, 2), alias(R5088, 2), "report.txt",
                   "REPORT.TXT", "Report.txt", "a.txt", pair.first, pair.second, alias(pair.first, 1),
                   alias(pair.second, 2), "LongFileName.txt", "LO9494~1.TXT"};
    return hosts;
}

TEST(Rounds, AddingEntries_NeverHandsANameToAnotherEntry)
{
    const Names all = crowd();
    std::mt19937 random(20);
    for (int trial = 0; trial < 3000; trial++) {
        Names before;
        Names after;
        for (const std::string& h : all) {
            unsigned pick = random() % 3; /* 0: in neither, 1: added later, 2: in both */
            if (pick == 2) {
                before.push_back(h);
            }
            if (pick >= 1) {
                after.push_back(h);
            }
        }
        Named first = name(before);
        Named second = name(after);
        std::map<std::string, std::string> owner; /* DOS name -> host name, after */
        for (const auto& n : second.names) {
            if (!n.second.empty()) {
                owner[n.second] = n.first;
            }
        }
        for (const auto& n : first.names) {
            if (n.second.empty()) {
                continue;
            }
            auto now = owner.find(n.second);
            if (now != owner.end()) {
                ASSERT_EQ(now->second, n.first) << n.second << " passed to another entry (trial " << trial << ")";
            }
        }
    }
}

/* ---------------------------------------------------------- claims of one entry */

TEST(Claims, FirstClaim_IsTheFileSystemsShortNameWhenItIsOne)
{
    struct Case {
        const char* host;
        const char* shortName; /* the file system's own, "" when none */
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"long name.txt", "LONGNA~1.TXT", "LONGNA~1.TXT"},
        {"readme.txt", "", "README.TXT"},
        {"long name.txt", "", alias("long name.txt", 1)},
        {"x.txt", "CON", "X.TXT"},          /* a device is never a claim */
        {"x.txt", "not short.txt", "X.TXT"}, /* nor a name that is no 8.3 name */
        {"caf\xc3\xa9 au lait", "caf\xc3\xa9~1", "CAF\x90~1"}, /* spelled in code page 437 */
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::firstClaim(c.host, c.shortName), c.expected) << c.host << " / " << c.shortName;
    }
}

TEST(Claims, FreeClaim_IsTheFirstOfItsClaimsThatNoneHolds)
{
    struct Case {
        const char* host;
        std::set<std::string> taken;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"readme.txt", {}, "README.TXT"},
        {"readme.txt", {"README.TXT"}, alias("readme.txt", 2)},
        {"readme.txt", {"README.TXT", alias("readme.txt", 2)}, alias("readme.txt", 3)},
        {"readme.txt", {alias("readme.txt", 2)}, "README.TXT"},
        {"long name.txt", {}, alias("long name.txt", 1)},
        {"long name.txt", {alias("long name.txt", 1)}, alias("long name.txt", 2)},
    };
    for (const Case& c : cases) {
        std::string got = host::freeClaim(c.host, [&c](const std::string& claim) { return c.taken.count(claim) != 0; });
        EXPECT_EQ(got, c.expected) << c.host;
    }
}

TEST(Claims, FreeClaim_EveryAliasTaken_GivesNone)
{
    unsigned asked = 0;
    EXPECT_EQ(host::freeClaim("readme.txt", [&asked](const std::string&) { return ++asked > 0; }), "");
    EXPECT_EQ(asked, host::LAST_ALIAS_NUMBER);
}

/* ---------------------------------------------------------- a large directory */

TEST(Rounds, HundredThousandEntries_AreNamedInLinearTimeEachToItsOwnName)
{
    /* One prefix and one extension for all: as many collisions as the hash
    ** gives, some of them again in round 2. */
    Names hosts;
    for (int n = 0; n < 100000; n++) {
        hosts.push_back("ab " + std::to_string(n) + ".txt");
    }
    std::vector<const std::string*> ptrs;
    std::vector<std::string> first;
    for (const std::string& h : hosts) {
        ptrs.push_back(&h);
        first.push_back(alias(h, 1));
    }
    auto start = std::chrono::steady_clock::now();
    host::Naming naming;
    host::nameInRounds(ptrs, first, &naming);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5.0);
    std::set<std::string> names(naming.names.begin(), naming.names.end());
    EXPECT_EQ(names.size(), hosts.size()) << "every entry has a name of its own";
    EXPECT_EQ(names.count(""), 0u);
    size_t pastRoundTwo = 0;
    for (size_t i = 0; i < hosts.size(); i++) {
        const std::string& got = naming.names[i];
        if (naming.contested.count(first[i]) == 0) {
            EXPECT_EQ(got, first[i]) << hosts[i] << ": an uncontested claim wins";
        } else if (got != alias(hosts[i], 2)) {
            EXPECT_EQ(naming.contested.count(alias(hosts[i], 2)), 1u) << hosts[i];
            pastRoundTwo++;
        }
    }
    EXPECT_GT(naming.contested.size(), 100u);
    EXPECT_GT(pastRoundTwo, 0u) << "some round-2 claims collide too";
}

} // namespace
