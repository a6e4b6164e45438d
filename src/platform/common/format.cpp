/*
** format.cpp - the seam's formatText, with the C library's vsnprintf on
** both builds that have one.
*/
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"

int16_t formatText(char* buf, int16_t size, const char* fmt, ...)
{
    if (buf == nullptr || size <= 0) {
        return 0;
    }
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, static_cast<size_t>(size), fmt, args);
    va_end(args);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    return static_cast<int16_t>(n < size ? n : size - 1);
}
