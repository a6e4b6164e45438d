/*
** output.cpp - console output: code page 437 bytes on the host's terminal
** or pipe, buffered, with the line the terminal shows followed; and the
** seam's console printing (formatText is in platform/common/format.cpp).
*/
#include "platform/host/console/output.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "platform/common/format.h"
#include "platform/host/console/cp437.h"
#include "platform/host/console/keyboard.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

namespace {

/* Written when full (or at once to a terminal): a long listing into a
** file or a pipe goes out in few large writes. */
const size_t OUTPUT_BYTES = 64 * 1024;

struct Output {
    int fd = 1;
    int isTerminal = -1; /* not yet known */
    bool lost = false;   /* a write failed: what follows is dropped */
    size_t len = 0;
    char buf[OUTPUT_BYTES];
};

Output output;
bool exitHookSet = false;

/* The console line as the terminal shows it: the characters written since
** the last line end and the cursor's column, so that the end of the run
** knows whether a line is left open. */
const size_t LINE_MODEL_COLUMNS = 512;
std::string shownLine;
size_t cursorColumn = 0;

void followLine(unsigned char c)
{
    if (c == '\n') {
        shownLine.clear();
        cursorColumn = 0;
    } else if (c == '\r') {
        cursorColumn = 0;
    } else if (c == '\b') {
        cursorColumn = cursorColumn > 0 ? cursorColumn - 1 : 0;
    } else if (c == '\a') {
        /* a bell moves nothing */
    } else if (cursorColumn < LINE_MODEL_COLUMNS) {
        if (cursorColumn < shownLine.size()) {
            shownLine[cursorColumn] = static_cast<char>(c);
        } else {
            shownLine.resize(cursorColumn, ' ');
            shownLine.push_back(static_cast<char>(c));
        }
        cursorColumn++;
    }
}

} // namespace

static void atExitHook()
{
    consoleFlush();
    restoreTerminal();
}

void setConsoleOutput(int fd)
{
    consoleFlush();
    output.fd = fd;
    output.isTerminal = -1;
    output.lost = false;
    shownLine.clear();
    cursorColumn = 0;
}

void setConsoleOutputLost()
{
    output.lost = true;
    output.len = 0;
}

/* A write that fails (a full disk, a closed or broken pipe) loses this
** output and all that follows; consoleLost tells the core. */
void consoleFlush()
{
    if (output.len > 0) {
        if (!output.lost && hostsys::writeFd(output.fd, output.buf, output.len) < 0) {
            output.lost = true;
        }
        output.len = 0;
    }
}

static void putOutput(const char* bytes, size_t n)
{
    while (n > 0) {
        if (output.len + n > OUTPUT_BYTES) {
            consoleFlush(); /* a piece that fits is never split between writes */
        }
        size_t part = std::min(n, OUTPUT_BYTES - output.len);
        memcpy(output.buf + output.len, bytes, part);
        output.len += part;
        bytes += part;
        n -= part;
    }
}

void consoleWrite(const char* bytes, size_t n)
{
    if (!exitHookSet) {
        exitHookSet = true;
        atexit(atExitHook);
    }
    if (!outputIsTerminal()) {
        /* Into a file or a pipe: runs of bytes that need no conversion go
        ** as they are, and no line is followed.  Plain ASCII text (nearly
        ** every line of a listing) needs no conversion whatever the
        ** encoding, so the locale is asked only about text that has a byte
        ** above 0x7F. */
        size_t ascii = 0;
        while (ascii < n && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
            ascii++;
        }
        if (ascii == n) {
            putOutput(bytes, n);
            return;
        }
        bool utf8 = consoleUsesUtf8();
        size_t i = 0;
        while (i < n) {
            size_t j = i;
            while (j < n && (!utf8 || static_cast<unsigned char>(bytes[j]) < 0x80) &&
                   j - i < OUTPUT_BYTES) {
                j++;
            }
            if (j > i) {
                putOutput(bytes + i, j - i);
            } else {
                char seq[4];
                putOutput(seq, static_cast<size_t>(cp437ToUtf8(static_cast<unsigned char>(bytes[j]), seq)));
                j++;
            }
            i = j;
        }
        return;
    }
    bool utf8 = consoleUsesUtf8();
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        followLine(c);
        if (utf8 && c >= 0x80) {
            char seq[4];
            putOutput(seq, static_cast<size_t>(cp437ToUtf8(c, seq)));
        } else {
            putOutput(bytes + i, 1);
        }
    }
    if (outputIsTerminal()) {
        consoleFlush(); /* a person watches: show it now */
    }
}

void consoleEndLine()
{
    bool ink = shownLine.find_first_not_of(' ') != std::string::npos;
    if ((ink || cursorColumn > 0) && outputIsTerminal()) {
        consoleWrite("\n", 1);
    }
    consoleFlush();
}

bool outputIsTerminal()
{
    if (output.isTerminal < 0) {
        output.isTerminal = hostsys::isTerminal(output.fd) ? 1 : 0;
    }
    return output.isTerminal == 1;
}

} // namespace host

int16_t consoleLost(int16_t flush)
{
    if (flush) {
        host::consoleFlush();
    }
    return host::output.lost ? 1 : 0;
}

void consolePrint(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    common::formatTo([](const char* bytes, size_t n) { host::consoleWrite(bytes, n); }, fmt, args);
    va_end(args);
}

int16_t consoleIsTerminal() { return host::outputIsTerminal() ? 1 : 0; }
