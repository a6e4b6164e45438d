/*
** ini.cpp - the INI reader of the machine profile (see ini.h for the
** rules it keeps, which are inih's).
*/
#include "platform/common/ini.h"

#include <ctype.h>
#include <string.h>

namespace {

const size_t MAX_SECTION = 50;
const size_t MAX_NAME = 50;
const char* const START_COMMENT = ";#";
const char* const INLINE_COMMENT = ";";

bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

char* rightStrip(char* s)
{
    char* p = s + strlen(s);
    while (p > s && isBlank(*(p - 1))) {
        *--p = 0;
    }
    return s;
}

char* leftSkip(char* s)
{
    while (*s != 0 && isBlank(*s)) {
        s++;
    }
    return s;
}

/* The first of `chars` (none: only the end) or the start of an inline
** comment, a ; after a blank; the end of the text when there is neither. */
char* findCharsOrComment(char* s, const char* chars)
{
    bool wasSpace = false;
    while (*s != 0 && (chars == nullptr || strchr(chars, *s) == nullptr) &&
           !(wasSpace && strchr(INLINE_COMMENT, *s) != nullptr)) {
        wasSpace = isBlank(*s);
        s++;
    }
    return s;
}

void copyCut(char* dest, const char* src, size_t size)
{
    size_t i = 0;
    for (; i + 1 < size && src[i] != 0; i++) {
        dest[i] = src[i];
    }
    dest[i] = 0;
}

} // namespace

int common::iniParseStream(IniReader reader, void* stream, IniHandler handler, void* user)
{
    char line[INI_LINE_BYTES];
    char section[MAX_SECTION] = "";
    char previousName[MAX_NAME] = "";
    int lineNumber = 0;
    int error = 0;
    while (reader(line, INI_LINE_BYTES, stream) != nullptr) {
        lineNumber++;
        char* start = line;
        if (lineNumber == 1 && static_cast<unsigned char>(start[0]) == 0xEF &&
            static_cast<unsigned char>(start[1]) == 0xBB && static_cast<unsigned char>(start[2]) == 0xBF) {
            start += 3;
        }
        start = leftSkip(rightStrip(start));
        if (strchr(START_COMMENT, *start) != nullptr) {
            /* a comment, or an empty line (strchr finds the zero) */
        } else if (previousName[0] != 0 && *start != 0 && start > line) {
            /* a continuation of the key before, taken whole: a ; in it
            ** starts no comment */
            if (handler(user, section, previousName, start) == 0 && error == 0) {
                error = lineNumber;
            }
        } else if (*start == '[') {
            char* end = findCharsOrComment(start + 1, "]");
            if (*end == ']') {
                *end = 0;
                copyCut(section, start + 1, sizeof section);
                previousName[0] = 0;
            } else if (error == 0) {
                error = lineNumber;
            }
        } else if (*start != 0) {
            char* end = findCharsOrComment(start, "=:");
            if (*end == '=' || *end == ':') {
                *end = 0;
                char* name = rightStrip(start);
                char* value = end + 1;
                end = findCharsOrComment(value, nullptr);
                *end = 0;
                value = leftSkip(value);
                rightStrip(value);
                copyCut(previousName, name, sizeof previousName);
                if (handler(user, section, name, value) == 0 && error == 0) {
                    error = lineNumber;
                }
            } else if (error == 0) {
                error = lineNumber;
            }
        }
    }
    return error;
}
