/*
** format.h - printf-style formatting for the writers of the Linux and the
** Windows builds (their console, their streams); formatText, the seam's
** own, is in format.cpp.
*/
#ifndef TRAX_COMMON_FORMAT_H
#define TRAX_COMMON_FORMAT_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace common {

/* Formats `fmt` with `args` and hands the text to sink(bytes, count): from a
** buffer on the stack when it fits, else from one of the text's size
** ("%s" alone: the text itself).
** false when the format itself fails. */
template <class Sink>
__attribute__((format(printf, 2, 0))) bool formatTo(Sink&& sink, const char* fmt, va_list args)
{
    if (fmt[0] == '%' && fmt[1] == 's' && fmt[2] == 0) {
        /* Text already made (a listing line): handed on as it is. */
        const char* text = va_arg(args, const char*);
        if (text == nullptr) {
            text = "(null)"; /* as the C library prints it */
        }
        sink(text, strlen(text));
        return true;
    }
    char small[1024];
    /* One text and a line end (a command's echo and log line): copied as
    ** vsnprintf would, without it. */
    if (fmt[0] == '%' && fmt[1] == 's' && fmt[2] == '\n' && fmt[3] == 0) {
        va_list peek;
        va_copy(peek, args);
        const char* text = va_arg(peek, const char*);
        va_end(peek);
        size_t n = text != nullptr ? strlen(text) : 0;
        if (text != nullptr && n < sizeof small - 1) {
            memcpy(small, text, n);
            small[n++] = '\n';
            sink(small, n);
            return true;
        }
    }
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(small, sizeof small, fmt, args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        sink(small, static_cast<size_t>(n));
    } else if (n >= 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), fmt, again);
        sink(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return n >= 0;
}

/* The seam's streamPrint over a platform's streams: a stream `valid(s)`
** does not know gets nothing, else the text formatted goes to
** write(s, bytes, count); a format that fails marks the stream failed. */
template <class Stream, class Valid, class Write>
__attribute__((format(printf, 2, 0))) void printToStream(Stream* s, const char* fmt, va_list args, Valid valid,
                                                         Write write)
{
    if (!valid(s)) {
        return;
    }
    if (!formatTo([s, &write](const char* bytes, size_t n) { write(s, bytes, n); }, fmt, args)) {
        s->failed = true;
    }
}

} // namespace common

#endif
