/*
** naming.h - how an alias is made and numbered, and which entry of a
** directory owns which DOS name.
**
** An alias depends on the host name alone:
**
**     two readable characters of the name, four characters of a hash of the
**     whole host name, "~N", and the first three characters of the
**     extension:  "monthly backup 1.bak" -> "MO5K2Q~1.BAK"
**
** so it is the same in every run and in every program that reads the
** directory.  N is the round of naming in which the entry claims it: 1,
** unless another entry of the directory claims the same name; alias number
** N > 1 carries a hash seeded by N.
**
** A directory is named in rounds.  In round 1 every entry claims its own
** name when that is a valid 8.3 name (upper-cased, no device), else its
** alias number 1; on vfat the file system's own short name is the round-1
** claim.  In round k > 1 every entry still without a name claims its alias
** number k.  A claim wins when no other entry claims the same name in that
** round and the name was not contested before.  A name claimed by two or
** more entries in one round is contested: it belongs to nobody for the
** rest of the naming, and all that claimed it go on to the next round.  A
** claim equal to a name already won (in any earlier round) takes the name
** from its owner too: the name is contested and both go on.  (An alias
** carries its round as "~k", so a later round's alias can only meet a
** round-1 name; the rule is the same for every round.)
**
** So a name depends only on which host names the directory holds, and more
** host names can only take names away: adding entries never hands a DOS
** name to another entry.  After removals a name can pass to another entry
** only through a hash collision in a later round.
**
** An entry trax makes in a directory already named renames no other: it
** takes the first of its claims (its own name or alias 1, then aliases 2,
** 3, ...) that no entry owns and no entry contested (freeClaim).
**
** Each round keeps one table of its claims and only the entries without
** a name go on, so naming is linear in the number of entries.
*/
#ifndef TRAX_COMMON_NAMING_H
#define TRAX_COMMON_NAMING_H

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace common {

/* ------------------------------------------------------------ aliases */

/* The hash of a host name that aliases carry: 32-bit FNV-1a over the bytes
** of the name.  For round k > 1 the four bytes of k, least significant
** first, are hashed before the name; round 1 hashes the name alone. */
uint32_t aliasHash(const std::string& hostName, unsigned round);

/* Alias number `n` (1 and up) of a host name: its hash seeded by `n`. */
std::string aliasOf(const std::string& hostName, unsigned n);

/* The highest alias number. */
const unsigned LAST_ALIAS_NUMBER = 9999;

/* The DOS name a host name claims first (and has when no other entry
** claims it): itself upper-cased when that is a short name and no device,
** else its alias number 1.  `aliased` tells which. */
std::string ownDosName(const std::string& hostName, bool* aliased);

/* ------------------------------------------------------------ claims */

/* The name an entry claims in round 1: the file system's own short name
** `shortName` (UTF-8, empty when it has none) when that is a valid 8.3 name
** and no device, else its own name or alias 1 (ownDosName). */
std::string firstClaim(const std::string& hostName, const std::string& shortName);

/* The same; `ownSpelling` tells whether the claim is the host name's own
** DOS spelling (dosSpellingOf), as an entry that wins it is not aliased. */
std::string firstClaim(const std::string& hostName, const std::string& shortName, bool* ownSpelling);

/* The name entry `hostName` claims in round `round` > 1: its alias number
** `round`. */
std::string laterClaim(const std::string& hostName, unsigned round);

/* The name a new entry takes in a directory already named: the first of
** its claims (its own name or alias 1, then aliases 2, 3, ...) that
** `taken` does not refuse; empty when every alias is taken. */
std::string freeClaim(const std::string& hostName, const std::function<bool(const std::string&)>& taken);

/* ------------------------------------------------------------ rounds */

/* What naming a directory gave. */
struct Naming {
    std::vector<std::string> names; /* per entry, its DOS name; empty when it has none */
    /* Every contested name and the entries (indices) that claimed it. */
    std::unordered_map<std::string, std::vector<uint32_t>> contested;
};

/* Names the entries whose host names are `hostNames`; `firstClaims` holds
** each one's round-1 claim. */
void nameInRounds(const std::vector<const std::string*>& hostNames, const std::vector<std::string>& firstClaims,
                  Naming* out);

} // namespace common

#endif
