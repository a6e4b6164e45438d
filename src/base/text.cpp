/*
** text.cpp - small text helpers shared by the core.
*/
#include "base/text.h"

#include <cstring>

void copyText(char* dst, const char* src, int16_t size)
{
    if (size <= 0) {
        return;
    }
    int16_t i = 0;
    while (i < size - 1 && src[i] != 0) {
        dst[i] = src[i];
        i++;
    }
    dst[i] = 0;
}

void appendText(char* dst, const char* src, int16_t size)
{
    int16_t used = (int16_t)strlen(dst);
    if (used < size) {
        copyText(dst + used, src, (int16_t)(size - used));
    }
}

char upperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

char lowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

void upperText(char* text)
{
    for (; *text != 0; text++) {
        *text = upperChar(*text);
    }
}

int16_t startsWithNoCase(const char* text, const char* word)
{
    for (; *word != 0; word++, text++) {
        if (lowerChar(*text) != lowerChar(*word)) {
            return 0;
        }
    }
    return 1;
}

int16_t equalsNoCase(const char* a, const char* b)
{
    return (int16_t)(strlen(a) == strlen(b) && startsWithNoCase(a, b));
}

int32_t readDecimal(const char* text, int16_t limit)
{
    int16_t i = 0;
    while ((limit < 0 || i < limit) && (text[i] == ' ' || text[i] == '\t')) {
        i++;
    }
    int16_t negative = 0;
    if ((limit < 0 || i < limit) && (text[i] == '-' || text[i] == '+')) {
        negative = (int16_t)(text[i] == '-');
        i++;
    }
    int32_t value = 0;
    while ((limit < 0 || i < limit) && text[i] >= '0' && text[i] <= '9') {
        int32_t digit = text[i] - '0';
        if (value > (INT32_MAX - digit) / 10) {
            value = INT32_MAX;
        } else {
            value = value * 10 + digit;
        }
        i++;
    }
    return negative ? -value : value;
}

int16_t holdsChar(const char* text, char c)
{
    return (int16_t)(strchr(text, c) != 0);
}

char lastChar(const char* text)
{
    size_t n = strlen(text);
    return n == 0 ? 0 : text[n - 1];
}

void replaceExtension(char* path, int16_t size, const char* ext)
{
    char* last = strrchr(path, '\\');
    if (last == 0) {
        last = strrchr(path, ':');
    }
    last = last == 0 ? path : last + 1;
    char* dot = strrchr(last, '.');
    if (dot != 0) {
        dot[1] = 0;
    } else {
        appendText(path, ".", size);
    }
    appendText(path, ext, size);
}

void joinPath(char* out, int16_t size, const char* dir, const char* name)
{
    copyText(out, dir, size);
    if (lastChar(out) != '\\') {
        appendText(out, "\\", size);
    }
    appendText(out, name, size);
}

void appendPathComponents(char* out, int16_t size, const char* text)
{
    while (*text != 0) {
        while (*text == '\\') {
            text++;
        }
        const char* end = text;
        while (*end != 0 && *end != '\\') {
            end++;
        }
        size_t n = (size_t)(end - text);
        if (n == 2 && text[0] == '.' && text[1] == '.') {
            char* last = strrchr(out, '\\');
            if (last != 0 && last > out + 2) {
                *last = 0;
            } else if (last != 0) {
                last[1] = 0;
            }
        } else if (n > 0 && !(n == 1 && text[0] == '.')) {
            if (lastChar(out) != '\\') {
                appendText(out, "\\", size);
            }
            size_t at = strlen(out);
            for (size_t i = 0; i < n && at + 1 < (size_t)size; i++) {
                out[at++] = text[i];
            }
            out[at] = 0;
        }
        text = end;
    }
}

static int16_t digitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return (int16_t)(c - '0');
    }
    c = lowerChar(c);
    if (c >= 'a' && c <= 'f') {
        return (int16_t)(c - 'a' + 10);
    }
    return 99;
}

int16_t readInteger(const char* text, int32_t* value)
{
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    int16_t negative = 0;
    if (*text == '-' || *text == '+') {
        negative = (int16_t)(*text == '-');
        text++;
    }
    int16_t base = 10;
    int16_t digits = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && digitValue(text[2]) < 16) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    int32_t n = 0;
    for (; digitValue(*text) < base; text++, digits++) {
        if (n < 0x7FFFFFF) {
            n = n * base + digitValue(*text);
        }
    }
    *value = negative ? -n : n;
    return (int16_t)(digits > 0);
}

int16_t deviceNameKind(const char* path)
{
    const char* start = path;
    for (const char* p = path; *p != 0; p++) {
        if ((*p == '\\' || *p == '/' || *p == ':') && p[1] != 0) {
            start = p + 1;
        }
    }
    char base[8];
    int16_t n = 0;
    for (const char* p = start; *p != 0 && *p != '.' && *p != ':'; p++) {
        if (n == (int16_t)sizeof base - 1) {
            return DEVICE_NAME_NONE;
        }
        base[n++] = upperChar(*p);
    }
    base[n] = 0;
    static const char* const writable[] = {"NUL", "CON", "PRN", "LPT1", "LPT2", "LPT3"};
    for (size_t i = 0; i < sizeof writable / sizeof writable[0]; i++) {
        if (strcmp(base, writable[i]) == 0) {
            return DEVICE_NAME_WRITABLE;
        }
    }
    if (strcmp(base, "AUX") == 0 || strcmp(base, "CLOCK$") == 0) {
        return DEVICE_NAME_OTHER;
    }
    if (n == 4 && (strncmp(base, "COM", 3) == 0 || strncmp(base, "LPT", 3) == 0) &&
        base[3] >= '1' && base[3] <= '9') {
        return DEVICE_NAME_OTHER;
    }
    return DEVICE_NAME_NONE;
}

uint64_t addCapped(uint64_t a, uint64_t b)
{
    uint64_t sum = a + b;
    return sum < a ? ~(uint64_t)0 : sum;
}

void startText(TextBuilder* b, char* buf, int16_t size)
{
    b->buf = buf;
    b->size = size;
    b->used = 0;
    buf[0] = 0;
}

static void putChars(TextBuilder* b, const char* text, int16_t count)
{
    int16_t room = (int16_t)(b->size - 1 - b->used);
    if (count > room) {
        count = room;
    }
    if (count > 0) {
        memcpy(b->buf + b->used, text, (size_t)count);
        b->used = (int16_t)(b->used + count);
    }
    b->buf[b->used] = 0;
}

static void putPadding(TextBuilder* b, char pad, int16_t count)
{
    while (count > 0 && b->used < b->size - 1) {
        b->buf[b->used++] = pad;
        count--;
    }
    b->buf[b->used] = 0;
}

void putText(TextBuilder* b, const char* text, int16_t width)
{
    size_t length = strlen(text);
    int16_t count = length > 0x7FFF ? (int16_t)0x7FFF : (int16_t)length;
    if (width > count) {
        putPadding(b, ' ', (int16_t)(width - count));
    }
    putChars(b, text, count);
    if (-width > count) {
        putPadding(b, ' ', (int16_t)(-width - count));
    }
}

void putNumber(TextBuilder* b, uint64_t value, int16_t width, char pad)
{
    char digits[20];
    int16_t count = 0;
    while (value > 0xFFFFFFFFu) {
        digits[19 - count] = (char)('0' + (int16_t)(value % 10));
        value /= 10;
        count++;
    }
    uint32_t low = (uint32_t)value; /* the rest in 32 bits: cheaper in real mode */
    do {
        digits[19 - count] = (char)('0' + (int16_t)(low % 10));
        low /= 10;
        count++;
    } while (low != 0);
    if (width > count) {
        putPadding(b, pad, (int16_t)(width - count));
    }
    putChars(b, digits + 20 - count, count);
}
