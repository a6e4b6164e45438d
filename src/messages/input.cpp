/*
** input.cpp - words read from standard input.
*/
#include "messages/input.h"

#include "platform/platform.h"

static int16_t isBlank(int16_t c)
{
    return (int16_t)(c == ' ' || c == '\t' || c == '\r' || c == '\n');
}

int16_t readWord(char* buf, int16_t size)
{
    lineInputStart();
    if (size <= 0) {
        return 0;
    }
    buf[0] = 0;
    int16_t c = lineInputPeek();
    while (c >= 0 && isBlank(c)) {
        lineInputTake();
        c = lineInputPeek();
    }
    if (c < 0) {
        lineInputTake();
        return 0;
    }
    int16_t n = 0;
    while (c >= 0 && !isBlank(c)) {
        lineInputTake();
        if (n + 1 < size) {
            buf[n++] = (char)c;
        }
        c = lineInputPeek();
    }
    buf[n] = 0;
    while (c == ' ' || c == '\t') {
        lineInputTake();
        c = lineInputPeek();
    }
    if (c == '\r') {
        lineInputTake();
        lineInputEnter();
    } else if (c == '\n') {
        lineInputTake();
    }
    return 1;
}
