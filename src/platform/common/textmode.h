/*
** textmode.h - DOS text mode, as the text streams of every platform keep
** it: written text has each LF as CR LF; a line read ends at its LF or CR
** LF (given as LF), a CR alone is text, a NUL reads as FFh and Ctrl-Z ends
** the text.
**
** Plain code without the C library, so that the DOS build uses it too:
** the functions work on any stream record with the flags `inUse`,
** `writing`, `failed` and `ended`, a byte buffer `buf`, its fill `len` and
** its read position `pos`; the platform gives the calls that fill or empty
** the buffer.
*/
#ifndef TRAX_COMMON_TEXTMODE_H
#define TRAX_COMMON_TEXTMODE_H

#include <cstddef>
#include <cstdint>

namespace common {

const unsigned char CTRL_Z = 0x1A; /* the DOS end-of-file mark */

/* What a text stream's mode asks for: 'r', 'w' or 'a', each alone or with
** "t" after it; 0 for any other mode. */
inline char textModeAccess(const char* mode)
{
    char how = mode[0];
    if ((how != 'r' && how != 'w' && how != 'a') || (mode[1] != 0 && (mode[1] != 't' || mode[2] != 0))) {
        return 0;
    }
    return how;
}

/* The first record of `table` (`count` records) that is not in use; null
** when all are. */
template <class Record>
Record* firstFree(Record* table, int count)
{
    for (int i = 0; i < count; i++) {
        if (!table[i].inUse) {
            return &table[i];
        }
    }
    return nullptr;
}

/* A record just taken from the table for a stream opened for `how` ('r',
** 'w' or 'a'): in use, nothing read or written yet. */
template <class Stream>
void startStream(Stream* s, char how)
{
    s->inUse = true;
    s->writing = how != 'r';
    s->failed = false;
    s->ended = false;
    s->pos = 0;
    s->len = 0;
}

/* Puts `n` bytes of text into the write buffer of `s` (of `capacity`
** bytes), each LF as CR LF; `flush(s)` empties the buffer when it has no
** room for two more bytes. */
template <class Stream, class Size, class Flush>
void putText(Stream* s, const char* text, size_t n, Size capacity, Flush flush)
{
    for (size_t i = 0; i < n; i++) {
        if (s->len + 2 > capacity) {
            flush(s);
        }
        if (text[i] == '\n') {
            s->buf[s->len++] = '\r';
        }
        s->buf[s->len++] = static_cast<unsigned char>(text[i]);
    }
}

/* Writes `n` bytes of text to `s`, whose `kind` is Nul (the text goes),
** Con (console(text, n) shows it) or one with a buffer (putText); on a
** stream opened for reading the text is lost. */
template <class Stream, class Size, class Flush, class Console>
void writeText(Stream* s, const char* text, size_t n, Size capacity, Flush flush, Console console)
{
    using Kind = decltype(s->kind);
    if (!s->writing) {
        s->failed = true;
        return;
    }
    if (s->kind == Kind::Nul) {
        return;
    }
    if (s->kind == Kind::Con) {
        console(text, n);
        return;
    }
    putText(s, text, n, capacity, flush);
}

/* Reads a line of `s` into `buf` (`size` bytes, at least 2) with its LF,
** as much of it as fits; the end of the data or Ctrl-Z sets `s->ended`.
** `peek(s)` gives the next byte without taking it (-1 at the end),
** `take(s)` takes it.  1 when the line holds anything, else 0. */
template <class Stream, class Peek, class Take>
int16_t readTextLine(Stream* s, char* buf, int16_t size, Peek peek, Take take)
{
    int16_t n = 0;
    while (n < size - 1) {
        int c = peek(s);
        if (c < 0 || c == CTRL_Z) {
            s->ended = true;
            break;
        }
        take(s);
        if (c == '\r') {
            if (peek(s) == '\n') {
                take(s);
                buf[n++] = '\n';
                break;
            }
            buf[n++] = '\r'; /* a CR alone is text */
            continue;
        }
        if (c == 0) {
            c = 0xFF; /* no text holds a NUL: the line goes on past it */
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    buf[n] = 0;
    return n > 0 ? 1 : 0;
}

} // namespace common

#endif
