/*
** match.cpp - matching the files of a directory and the /a: and /t: filters.
*/
#include "walk/match.h"

#include "run/settings.h"
#include "run/text.h"

void parseAttrSwitch(const char* arg)
{
    static const char LETTERS[4] = {'a', 'h', 'r', 's'};
    settings.attrFilter = 1;
    settings.attrWanted = 0;
    for (const char* p = arg + 3; *p != 0; p++) {
        char c = lowerChar(*p);
        for (int16_t i = 0; i < 4; i++) {
            if (c == LETTERS[i]) {
                settings.attrLetters[i] = c;
                settings.attrWanted++;
            }
        }
    }
}
