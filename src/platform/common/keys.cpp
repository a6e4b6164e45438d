/*
** keys.cpp - keys from redirected input (keys.h).
*/
#include "platform/common/keys.h"

int16_t common::redirectedKey(int (*nextByte)(), bool* skipLf)
{
    for (;;) {
        int c = nextByte();
        if (c < 0) {
            return ' '; /* no more keys: a pause goes on */
        }
        bool afterCr = *skipLf;
        *skipLf = false;
        if (c == '\n' && afterCr) {
            continue;
        }
        if (c == '\r') {
            *skipLf = true;
            return 13;
        }
        if (c == '\n') {
            return 13;
        }
        return static_cast<int16_t>(c);
    }
}
