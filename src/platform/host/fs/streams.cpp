/*
** streams.cpp - the text streams of the seam: files in DOS text mode and the
** devices NUL, CON, PRN and LPT1..LPT3, in a fixed table.
**
** Sections
**   1. Device names
**   2. The stream table
**   3. Opening
**   4. Writing
**   5. Reading
**   6. Closing
*/
#include "platform/host/fs/streams.h"
#include "platform/common/format.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "platform/common/textmode.h"
#include "platform/host/console/keyboard.h"
#include "platform/host/console/output.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/runfiles.h"
#include "platform/host/pc/printers.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

/* ======================================================= 1. Device names */

host::Device host::deviceOf(const char* name)
{
    std::string dir;
    std::string last;
    splitLastComponent(name, &dir, &last);
    if (!last.empty() && last.back() == ':') {
        last.pop_back();
    }
    std::string base = upperName(last.substr(0, last.find('.')));
    if (base == "NUL") {
        return DEVICE_NUL;
    }
    if (base == "CON") {
        return DEVICE_CON;
    }
    if (base == "PRN" || base == "LPT1") {
        return DEVICE_LPT1;
    }
    if (base == "LPT2") {
        return DEVICE_LPT2;
    }
    if (base == "LPT3") {
        return DEVICE_LPT3;
    }
    return isDeviceName(base) ? DEVICE_OTHER : DEVICE_NONE;
}

/* ======================================================= 2. The stream table */

namespace {

const size_t STREAM_BUFFER = 4096;

enum class Kind { File, Nul, Con, Printer };

} // namespace

struct TextStream {
    bool inUse;
    bool writing;
    bool failed; /* something written was lost */
    bool ended;  /* reading met the end (or Ctrl-Z) */
    Kind kind;
    int fd;
    bool borrowed; /* fd is standard input, not the stream's own */
    int port; /* Printer: 0 = LPT1 */
    size_t pos;
    size_t len;
    host::HostPath where; /* File: its entry */
    unsigned char buf[STREAM_BUFFER];
};

static TextStream* const streams = new TextStream[host::STREAM_COUNT](); /* never destroyed */

static bool validStream(const TextStream* s)
{
    for (int i = 0; i < host::STREAM_COUNT; i++) {
        const TextStream& t = streams[i];
        if (&t == s) {
            return t.inUse;
        }
    }
    return false;
}

/* ======================================================= 3. Opening */

/* Opens the host file of a DOS name for `mode` ('r', 'w' or 'a'); -1 when it
** cannot be.  `where` keeps the entry, so that what is written drops what
** the searches read of it. */
static int openHostFile(const char* name, char mode, host::HostPath* where)
{
    if (host::resolveDosPath(name, where) != host::RESOLVE_OK || where->isRoot) {
        return -1;
    }
    if (mode != 'r' && host::isRunFile(*where)) {
        return -1; /* one of the run's own files is written by the run alone */
    }
    host::OpenMode how = mode == 'r' ? host::OpenMode::Read : mode == 'a' ? host::OpenMode::Append : host::OpenMode::Write;
    return host::openEntry(*where, how);
}

TextStream* streamOpen(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr) {
        return nullptr;
    }
    char how = common::textModeAccess(mode);
    TextStream* s = common::firstFree(streams, host::STREAM_COUNT);
    if (how == 0 || s == nullptr) {
        return nullptr;
    }
    Kind kind = Kind::File;
    int fd = -1;
    host::HostPath where;
    int port = -1;
    bool borrowed = false;
    host::Device device = host::deviceOf(name);
    switch (device) {
    case host::DEVICE_NUL:
        kind = Kind::Nul;
        break;
    case host::DEVICE_CON:
        kind = Kind::Con;
        if (how == 'r') {
            /* Data on standard input (a list read from CON) is read as a
            ** file, and keys come from the terminal, if any, instead. */
            fd = host::keysFromTerminal();
            if (fd >= 0) {
                kind = Kind::File;
                borrowed = true;
            }
        }
        break;
    case host::DEVICE_LPT1:
    case host::DEVICE_LPT2:
    case host::DEVICE_LPT3: {
        port = device - host::DEVICE_LPT1;
        if (how == 'r' || !host::printerReady(port)) {
            return nullptr;
        }
        fd = host::openPrinterOutput(port);
        kind = Kind::Printer;
        break;
    }
    case host::DEVICE_OTHER:
        return nullptr;
    case host::DEVICE_NONE:
        fd = openHostFile(name, how, &where);
        break;
    }
    if ((kind == Kind::File || kind == Kind::Printer) && fd < 0) {
        return nullptr;
    }
    common::startStream(s, how);
    s->kind = kind;
    s->where = where;
    s->fd = fd;
    s->borrowed = borrowed;
    s->port = port;
    return s;
}

bool host::streamIdentity(TextStream* s, dev_t* dev, ino_t* ino)
{
    struct stat st;
    if (!validStream(s) || s->kind != Kind::File || hostsys::statFd(s->fd, &st) != 0) {
        return false;
    }
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

/* ======================================================= 4. Writing */

static void flushStream(TextStream* s)
{
    if (s->len > 0) {
        if (s->kind == Kind::File) {
            host::noteWritten(s->where);
        }
        if (!s->failed && hostsys::writeFd(s->fd, s->buf, s->len) < 0) {
            s->failed = true;
        }
        s->len = 0;
    }
}

static void writeStream(TextStream* s, const char* text, size_t n)
{
    common::writeText(s, text, n, STREAM_BUFFER, flushStream, host::consoleWrite);
}

void streamPrint(TextStream* s, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    common::printToStream(s, fmt, args, validStream, writeStream);
    va_end(args);
}

int16_t streamFlush(TextStream* s)
{
    if (!validStream(s)) {
        return -1;
    }
    if (!s->writing) {
        return 0;
    }
    if (s->kind == Kind::File || s->kind == Kind::Printer) {
        flushStream(s);
    } else if (s->kind == Kind::Con) {
        host::consoleFlush();
    }
    return s->failed ? -1 : 0;
}

/* ======================================================= 5. Reading */

/* The next byte of a read stream without taking it; -1 at the end. */
static int peekStream(TextStream* s)
{
    if (s->kind == Kind::Con) {
        return host::consolePeekByte();
    }
    if (s->pos == s->len) {
        ssize_t got = hostsys::readFd(s->fd, s->buf, STREAM_BUFFER);
        if (got <= 0) {
            return -1;
        }
        s->pos = 0;
        s->len = static_cast<size_t>(got);
    }
    return s->buf[s->pos];
}

static void takeStream(TextStream* s)
{
    if (s->kind == Kind::Con) {
        host::consoleTakeByte();
    } else {
        s->pos++;
    }
}

int16_t streamReadLine(TextStream* s, char* buf, int16_t size)
{
    if (buf != nullptr && size > 0) {
        buf[0] = 0;
    }
    if (!validStream(s) || s->writing || buf == nullptr || size < 2) {
        return 0;
    }
    if (s->kind == Kind::Nul || s->ended) {
        return 0;
    }
    if (s->kind == Kind::Con) {
        host::consoleFlush();
    }
    return common::readTextLine(s, buf, size, peekStream, takeStream);
}

/* ======================================================= 6. Closing */

int16_t streamClose(TextStream* s)
{
    if (!validStream(s)) {
        return -1;
    }
    bool lost = s->failed;
    if (s->kind == Kind::File) {
        if (s->writing) {
            flushStream(s);
            lost = s->failed;
        }
        if (!s->borrowed && hostsys::closeFd(s->fd) != 0 && s->writing) {
            lost = true;
        }
        if (s->writing) {
            host::noteWritten(s->where);
        }
        s->where = host::HostPath();
    } else if (s->kind == Kind::Printer) {
        flushStream(s);
        /* A CUPS queue gets its text only now. */
        lost = host::closePrinterOutput(s->port, s->fd) != 0 || s->failed;
    } else if (s->kind == Kind::Con && s->writing) {
        host::consoleFlush();
    }
    s->inUse = false;
    s->fd = -1;
    return lost ? -1 : 0;
}
