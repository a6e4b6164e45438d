/*
** search.cpp - the parts of a directory search both builds share
** (search.h).
*/
#include "platform/common/search.h"

#include <algorithm>

#include "platform/common/names.h"

bool common::attributesWanted(uint8_t attr, uint16_t mask)
{
    const uint8_t special = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY | ATTR_VOLUME;
    return (attr & special & ~mask) == 0;
}

static common::Front frontEntry(const char* name, uint8_t attr, uint16_t date, uint16_t time)
{
    common::Front f{};
    f.attribute = attr;
    f.date = date;
    f.time = time;
    size_t n = std::min(strlen(name), sizeof f.name - 1);
    memcpy(f.name, name, n);
    f.name[n] = 0;
    return f;
}

void common::fillFront(const char want[11], uint16_t mask, bool atRoot, const std::function<std::string()>& label,
                       const std::function<void(bool parent, uint16_t* date, uint16_t* time)>& stamp,
                       std::vector<Front>* out)
{
    char have[11];
    uint16_t date = 0;
    uint16_t time = 0;
    if (atRoot && (mask & ATTR_VOLUME) != 0) {
        std::string text = label();
        if (!text.empty()) {
            memset(have, ' ', 11);
            memcpy(have, text.data(), std::min<size_t>(text.size(), 11));
            if (fieldsMatch(want, have)) {
                stamp(false, &date, &time);
                out->push_back(frontEntry(text.c_str(), ATTR_VOLUME, date, time));
            }
        }
    }
    if (!atRoot && (mask & ATTR_DIRECTORY) != 0) {
        const char* names[2] = {".", ".."};
        for (int i = 0; i < 2; i++) {
            if (nameFields(names[i], have) && fieldsMatch(want, have)) {
                stamp(i == 1, &date, &time);
                out->push_back(frontEntry(names[i], ATTR_DIRECTORY, date, time));
            }
        }
    }
}

bool common::handOutFront(const std::vector<Front>& front, size_t* next, FindRecord* rec)
{
    if (*next >= front.size()) {
        return false;
    }
    const Front& f = front[(*next)++];
    rec->attribute = f.attribute;
    rec->date = f.date;
    rec->time = f.time;
    rec->size = 0;
    memcpy(rec->name, f.name, sizeof rec->name);
    return true;
}

void common::putSearchState(FindRecord* rec, uint16_t magic, int slot, uint32_t id)
{
    SearchState state{magic, static_cast<uint16_t>(slot), id};
    memcpy(rec->search, &state, sizeof state);
}
