/*
** streams.cpp - text streams over DOS handles, in a fixed table.
**
** Files and devices are opened by their DOS names: DOS itself knows NUL,
** CON, PRN and LPT1..LPT3.  Writing turns '\n' into CR LF; reading takes
** CR LF or LF as a line end, a CR alone as text, and stops at Ctrl-Z.
**
** Sections: the table, opening, writing, reading, closing.
*/

#include "platform/common/textmode.h"
#include "platform/dos/dos.h"

/* ============================================================ the table */

namespace {

/* Streams open at once: output, log, list, printer, the file printed and
** the message file read beside them. */
const int16_t STREAM_COUNT = 6;
const int16_t STREAM_BUFFER = 512;

} // namespace

struct TextStream {
    uint8_t inUse;
    uint8_t writing;
    uint8_t failed; /* something written was lost */
    uint8_t ended;  /* reading met the end of the file or Ctrl-Z */
    uint16_t handle;
    int16_t pos;
    int16_t len;
    char buf[STREAM_BUFFER];
};

namespace {

TextStream streams[STREAM_COUNT];

int16_t validStream(const TextStream* s)
{
    for (const TextStream& t : streams) {
        if (&t == s) {
            return t.inUse;
        }
    }
    return 0;
}

/* ============================================================== opening */

/* INT 21h AH=3Dh: the handle, or -1. */
int32_t openHandle(const char* name, uint8_t access)
{
    DosRegs r = dos::regs();
    if (dos::dosWithName(0x3D, access, name, &r) != 0) {
        return -1;
    }
    return r.ax;
}

/* INT 21h AH=3Ch: creates or empties the file; the handle, or -1. */
int32_t createHandle(const char* name)
{
    DosRegs r = dos::regs();
    r.cx = 0;
    if (dos::dosWithName(0x3C, 0, name, &r) != 0) {
        return -1;
    }
    return r.ax;
}

/* LSEEK (INT 21h AH=42h) by a signed distance; the new position, or -1. */
int32_t seekHandle(uint16_t handle, uint8_t from, int32_t distance)
{
    DosRegs r = dos::regs();
    r.ax = (uint16_t)(0x4200 | from);
    r.bx = handle;
    r.cx = (uint16_t)((uint32_t)distance >> 16);
    r.dx = (uint16_t)distance;
    if (dos::dos21(&r)) {
        return -1;
    }
    return (int32_t)(((uint32_t)r.dx << 16) | r.ax);
}

/* Bytes read from a handle, -1 on an error. */
int16_t readHandle(uint16_t handle, char* buf, uint16_t count)
{
    DosRegs r = dos::regs();
    r.ax = 0x3F00;
    r.bx = handle;
    r.cx = count;
    r.dx = dos::offsetOf(buf);
    if (dos::dos21(&r)) {
        return -1;
    }
    return (int16_t)r.ax;
}

/* Appending: opened for reading and writing, at its end; text goes before
** an end-of-file mark, which is cut off.  A missing file is created. */
int32_t appendHandle(const char* name)
{
    int32_t h = openHandle(name, 2);
    if (h < 0) {
        return createHandle(name);
    }
    uint16_t handle = (uint16_t)h;
    int32_t end = seekHandle(handle, 2, 0);
    if (end > 0 && seekHandle(handle, 2, -1) >= 0) {
        char last = 0;
        if (readHandle(handle, &last, 1) == 1 && (uint8_t)last == common::CTRL_Z) {
            seekHandle(handle, 2, -1);
            dos::writeHandle(handle, "", 0); /* a write of 0 bytes cuts the file here */
        }
    }
    return h;
}

} // namespace

TextStream* streamOpen(const char* name, const char* mode)
{
    if (name == 0 || mode == 0) {
        return 0;
    }
    char how = common::textModeAccess(mode);
    TextStream* s = common::firstFree(streams, STREAM_COUNT);
    if (how == 0 || s == 0 || name[0] == 0) {
        return 0;
    }
    int32_t h = how == 'r' ? openHandle(name, 0) : how == 'w' ? createHandle(name) : appendHandle(name);
    if (h < 0) {
        return 0;
    }
    common::startStream(s, how);
    s->handle = (uint16_t)h;
    return s;
}

/* ============================================================== writing */

namespace {

void flushStream(TextStream* s)
{
    if (s->len > 0) {
        if (!s->failed && dos::writeHandle(s->handle, s->buf, (uint16_t)s->len) != s->len) {
            s->failed = 1; /* an error, or a full disk */
        }
        s->len = 0;
    }
}

struct StreamSink {
    dos::FormatSink sink;
    TextStream* stream;
};

void putStream(dos::FormatSink* sink, char c)
{
    common::putText(((StreamSink*)sink)->stream, &c, 1, STREAM_BUFFER, flushStream);
}

} // namespace

void streamPrint(TextStream* s, const char* fmt, ...)
{
    if (!validStream(s)) {
        return;
    }
    if (!s->writing) {
        s->failed = 1;
        return;
    }
    StreamSink sink = {{putStream}, s};
    va_list args;
    va_start(args, fmt);
    dos::formatTo(&sink.sink, fmt, args);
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
    flushStream(s);
    /* DOS keeps written bytes in its buffers until the handle is closed or
    ** committed (AH=68h, DOS 3.3): commit them, so that they reach the disk
    ** whatever happens next. */
    DosRegs r = dos::regs();
    r.ax = 0x6800;
    r.bx = s->handle;
    dos::dos21(&r);
    return s->failed ? -1 : 0;
}

/* ============================================================== reading */

namespace {

/* The next byte without taking it; -1 at the end. */
int16_t peekStream(TextStream* s)
{
    if (s->pos == s->len) {
        int16_t got = readHandle(s->handle, s->buf, STREAM_BUFFER);
        if (got <= 0) {
            return -1;
        }
        s->pos = 0;
        s->len = got;
    }
    return (int16_t)(uint8_t)s->buf[s->pos];
}

} // namespace

int16_t streamReadLine(TextStream* s, char* buf, int16_t size)
{
    if (buf != 0 && size > 0) {
        buf[0] = 0;
    }
    if (!validStream(s) || s->writing || buf == 0 || size < 2 || s->ended) {
        return 0;
    }
    return common::readTextLine(s, buf, size, peekStream, [](TextStream* t) { t->pos++; });
}

/* ============================================================== closing */

int16_t streamClose(TextStream* s)
{
    if (!validStream(s)) {
        return -1;
    }
    if (s->writing) {
        flushStream(s);
    }
    int16_t lost = s->failed;
    DosRegs r = dos::regs();
    r.ax = 0x3E00;
    r.bx = s->handle;
    if (dos::dos21(&r) && s->writing) {
        lost = 1;
    }
    s->inUse = 0;
    return lost ? -1 : 0;
}
