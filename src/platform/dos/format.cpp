/*
** format.cpp - the printf formats of the seam, and formatText.
**
** What the core's formats use: %s %c %d %i %u %x %X and %%, the sizes l
** (long and int are both 32 bits here) and ll (64 bits: sizes and byte
** totals), the flags '-' (left), '0' (zeros),
** '+' and ' ' (sign), a width and a precision, each a number or '*'.  For
** numbers the precision is the least count of digits, for %s the most
** characters shown.  An unknown conversion is written as it stands.
*/
#include <cstring>

#include "platform/dos/dos.h"

namespace dos {

namespace {

struct Conversion {
    int16_t left;
    int16_t zeros;
    char sign;          /* '+', ' ' or 0 */
    int16_t width;      /* -1: none */
    int16_t precision;  /* -1: none */
};

void repeat(FormatSink* sink, char c, int16_t n)
{
    for (; n > 0; n--) {
        sink->put(sink, c);
    }
}

void putText(FormatSink* sink, const char* text, int16_t n)
{
    for (int16_t i = 0; i < n; i++) {
        sink->put(sink, text[i]);
    }
}

void formatString(FormatSink* sink, const Conversion& conv, const char* text)
{
    if (text == 0) {
        text = "(null)";
    }
    int16_t n = 0;
    while (text[n] != 0 && (conv.precision < 0 || n < conv.precision)) {
        n++;
    }
    int16_t pad = (int16_t)(conv.width > n ? conv.width - n : 0);
    if (!conv.left) {
        repeat(sink, ' ', pad);
    }
    putText(sink, text, n);
    if (conv.left) {
        repeat(sink, ' ', pad);
    }
}

/* A number: its digits in `base`, a sign, and the padding of the conversion. */
void formatNumber(FormatSink* sink, const Conversion& conv, uint64_t magnitude, int16_t negative,
                  uint16_t base, int16_t upper)
{
    const char* digitChars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[24];
    int16_t n = 0;
    do {
        digits[n++] = digitChars[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (conv.precision == 0 && n == 1 && digits[0] == '0') {
        n = 0; /* printf: precision 0 shows no digit for zero */
    }
    char sign = negative ? '-' : conv.sign;
    int16_t zeros = (int16_t)(conv.precision > n ? conv.precision - n : 0);
    int16_t length = (int16_t)(n + zeros + (sign != 0 ? 1 : 0));
    int16_t pad = (int16_t)(conv.width > length ? conv.width - length : 0);
    if (conv.zeros && !conv.left && conv.precision < 0) {
        zeros = (int16_t)(zeros + pad);
        pad = 0;
    }
    if (!conv.left) {
        repeat(sink, ' ', pad);
    }
    if (sign != 0) {
        sink->put(sink, sign);
    }
    repeat(sink, '0', zeros);
    while (n > 0) {
        sink->put(sink, digits[--n]);
    }
    if (conv.left) {
        repeat(sink, ' ', pad);
    }
}

/* A width or precision: digits, or '*' taken from the arguments. */
int16_t readCount(const char** p, va_list* args)
{
    if (**p == '*') {
        (*p)++;
        return (int16_t)va_arg(*args, int);
    }
    int16_t n = 0;
    while (**p >= '0' && **p <= '9') {
        n = (int16_t)(n * 10 + (**p - '0'));
        (*p)++;
    }
    return n;
}

} // namespace

void formatTo(FormatSink* sink, const char* fmt, va_list args)
{
    va_list ap;
    va_copy(ap, args);
    for (const char* p = fmt; *p != 0; p++) {
        if (*p != '%') {
            sink->put(sink, *p);
            continue;
        }
        const char* start = p++;
        Conversion conv = {0, 0, 0, -1, -1};
        for (;; p++) {
            if (*p == '-') {
                conv.left = 1;
            } else if (*p == '0') {
                conv.zeros = 1;
            } else if (*p == '+') {
                conv.sign = '+';
            } else if (*p == ' ') {
                if (conv.sign == 0) {
                    conv.sign = ' ';
                }
            } else {
                break;
            }
        }
        if ((*p >= '0' && *p <= '9') || *p == '*') {
            conv.width = readCount(&p, &ap);
            if (conv.width < 0) {
                conv.left = 1;
                conv.width = (int16_t)-conv.width;
            }
        }
        if (*p == '.') {
            p++;
            conv.precision = readCount(&p, &ap);
        }
        int16_t longs = 0;
        while (*p == 'l' || *p == 'h') {
            longs = (int16_t)(longs + (*p == 'l')); /* short comes as int */
            p++;
        }
        int16_t wide = (int16_t)(longs >= 2); /* ll: 64 bits; long and int are the same size */
        switch (*p) {
        case 'd':
        case 'i': {
            int64_t v = wide ? va_arg(ap, int64_t) : (int64_t)va_arg(ap, int32_t);
            uint64_t magnitude = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
            formatNumber(sink, conv, magnitude, (int16_t)(v < 0), 10, 0);
            break;
        }
        case 'u':
            formatNumber(sink, conv, wide ? va_arg(ap, uint64_t) : va_arg(ap, uint32_t), 0, 10, 0);
            break;
        case 'x':
        case 'X':
            conv.sign = 0;
            formatNumber(sink, conv, wide ? va_arg(ap, uint64_t) : va_arg(ap, uint32_t), 0, 16,
                         (int16_t)(*p == 'X'));
            break;
        case 'c': {
            char c = (char)va_arg(ap, int);
            Conversion one = conv;
            one.precision = -1;
            int16_t pad = (int16_t)(one.width > 1 ? one.width - 1 : 0);
            if (!one.left) {
                repeat(sink, ' ', pad);
            }
            sink->put(sink, c);
            if (one.left) {
                repeat(sink, ' ', pad);
            }
            break;
        }
        case 's':
            formatString(sink, conv, va_arg(ap, const char*));
            break;
        case '%':
            sink->put(sink, '%');
            break;
        case 0:
            putText(sink, start, (int16_t)(p - start));
            p--;
            break;
        default:
            putText(sink, start, (int16_t)(p - start + 1));
            break;
        }
    }
    va_end(ap);
}

} // namespace dos

/* ============================================================ formatText */

namespace {

struct BufferSink {
    dos::FormatSink sink;
    char* buf;
    int16_t size;
    int16_t used;
};

void putInBuffer(dos::FormatSink* sink, char c)
{
    BufferSink* b = (BufferSink*)sink;
    if (b->used < b->size - 1) {
        b->buf[b->used++] = c;
    }
}

} // namespace

int16_t formatText(char* buf, int16_t size, const char* fmt, ...)
{
    if (buf == 0 || size <= 0) {
        return 0;
    }
    BufferSink b = {{putInBuffer}, buf, size, 0};
    va_list args;
    va_start(args, fmt);
    dos::formatTo(&b.sink, fmt, args);
    va_end(args);
    buf[b.used] = 0;
    return b.used;
}
