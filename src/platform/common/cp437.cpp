/*
** cp437.cpp - code page 437 and Unicode: the table both the Linux and the
** Windows builds show their console's characters with, and UTF-8 text in
** code page 437.
*/
#include "platform/common/cp437.h"

#include <string.h>

namespace common {

/* Unicode characters of the bytes 0x80..0xFF. */
static const uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, /* 80 */
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, /* 88 */
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, /* 90 */
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, /* 98 */
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, /* A0 */
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, /* A8 */
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, /* B0 */
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, /* B8 */
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, /* C0 */
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, /* C8 */
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, /* D0 */
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, /* D8 */
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, /* E0 */
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, /* E8 */
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, /* F0 */
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, /* F8 */
};

int cp437ToUtf8(unsigned char c, char out[4])
{
    uint32_t u = c < 0x80 ? c : CP437_HIGH[c - 0x80];
    if (u < 0x80) {
        out[0] = static_cast<char>(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = static_cast<char>(0xC0 | (u >> 6));
        out[1] = static_cast<char>(0x80 | (u & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
}

uint32_t cp437ToUnicode(unsigned char c)
{
    return c < 0x80 ? c : CP437_HIGH[c - 0x80];
}

int cp437FromUnicode(uint32_t codePoint)
{
    if (codePoint < 0x80) {
        return static_cast<int>(codePoint);
    }
    for (int i = 0; i < 128; i++) {
        if (CP437_HIGH[i] == codePoint) {
            return 0x80 + i;
        }
    }
    return -1;
}

/* Length of the UTF-8 sequence a lead byte starts; 0 for a byte that
** cannot start one. */
static size_t utf8Length(unsigned char lead)
{
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

/* Decodes one complete sequence of `len` bytes; -1 when it is not UTF-8. */
static int32_t utf8Decode(const unsigned char* p, size_t len)
{
    static const unsigned char leadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t u = p[0] & leadMask[len];
    for (size_t i = 1; i < len; i++) {
        if ((p[i] & 0xC0) != 0x80) {
            return -1;
        }
        u = (u << 6) | (p[i] & 0x3Fu);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (u < least[len] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        return -1;
    }
    return static_cast<int32_t>(u);
}

/* Turns UTF-8 bytes into code page 437 bytes.  An incomplete sequence at
** the end is left in `rest` (when given) for the bytes still to come. */
void decodeUtf8(const unsigned char* p, size_t n, std::string* out, std::string* rest, char missing)
{
    size_t i = 0;
    while (i < n) {
        size_t len = utf8Length(p[i]);
        if (len == 0) {
            out->push_back(missing);
            i++;
            continue;
        }
        if (i + len > n) {
            bool fits = true;
            for (size_t k = i + 1; k < n; k++) {
                fits = fits && (p[k] & 0xC0) == 0x80;
            }
            if (rest != nullptr && fits) {
                rest->assign(reinterpret_cast<const char*>(p + i), n - i);
                return;
            }
            out->push_back(missing);
            i++;
            continue;
        }
        int32_t u = utf8Decode(p + i, len);
        if (u < 0) {
            out->push_back(missing);
            i++;
            continue;
        }
        int c = cp437FromUnicode(static_cast<uint32_t>(u));
        out->push_back(c < 0 ? missing : static_cast<char>(c));
        i += len;
    }
    if (rest != nullptr) {
        rest->clear();
    }
}

std::string utf8ToCp437(const char* text, char missing)
{
    std::string out;
    decodeUtf8(reinterpret_cast<const unsigned char*>(text), strlen(text), &out, nullptr, missing);
    return out;
}

} // namespace common
