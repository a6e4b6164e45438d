/*
** search.h - what the directory searches of the Linux and the Windows
** builds share: the attribute rule of a search, the entries a search hands
** out before a directory's own (the volume label, "." and ".."), the state
** a FindRecord carries, and the table of searches.
*/
#ifndef TRAX_COMMON_SEARCH_H
#define TRAX_COMMON_SEARCH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace common {

/* true when an entry with attributes `attr` is found by a search for `mask`:
** read-only and archive never matter; hidden, system and directory entries
** need their bits in the mask.  The label is found only with its bit. */
bool attributesWanted(uint8_t attr, uint16_t mask);

/* What one search hands out before the directory's entries: the volume
** label, "." and "..". */
struct Front {
    uint8_t attribute;
    uint16_t date;
    uint16_t time;
    char name[13];
};

/* The label (at a root, when the mask has its bit and the drive has one),
** "." and ".." (elsewhere, when the mask has the directory bit), as far as
** the pattern's fields `want` match them, into `out`.  `label` gives the
** drive's label, `stamp` the DOS date and time of the directory itself
** (`parent` false: for the label and ".") or of its parent (".."); each
** is asked only for what is found. */
void fillFront(const char want[11], uint16_t mask, bool atRoot, const std::function<std::string()>& label,
               const std::function<void(bool parent, uint16_t* date, uint16_t* time)>& stamp,
               std::vector<Front>* out);

/* Hands out the next of `front` (`*next` the one to hand out) into `rec`;
** false when all are handed out. */
bool handOutFront(const std::vector<Front>& front, size_t* next, FindRecord* rec);

/* What FindRecord::search holds: the platform's mark, the search's slot and
** its id. */
struct SearchState {
    uint16_t magic;
    uint16_t slot;
    uint32_t id;
};
static_assert(sizeof(SearchState) <= sizeof(FindRecord::search), "the search state fits the record");

void putSearchState(FindRecord* rec, uint16_t magic, int slot, uint32_t id);

/* The search of `slots` (`count` of them, each with `inUse` and `id`) that
** a record's state names, or null when it is over or gone. */
template <class Slot>
Slot* searchOf(const FindRecord* rec, uint16_t magic, Slot* slots, int count)
{
    SearchState state;
    memcpy(&state, rec->search, sizeof state);
    if (state.magic != magic || state.slot >= count) {
        return nullptr;
    }
    Slot& s = slots[state.slot];
    return s.inUse && s.id == state.id ? &s : nullptr;
}

/* The slot a new search takes: a free one, else the one used longest ago
** (`lastUse`). */
template <class Slot>
int slotToTake(const Slot* slots, int count)
{
    int best = 0;
    for (int i = 0; i < count; i++) {
        if (!slots[i].inUse) {
            return i;
        }
        if (slots[i].lastUse < slots[best].lastUse) {
            best = i;
        }
    }
    return best;
}

} // namespace common

#endif
