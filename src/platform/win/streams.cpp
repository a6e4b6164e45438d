/*
** streams.cpp - text streams on files and the devices NUL, CON, PRN and
** LPT1..LPT3, in a fixed table.  Files are opened by the long name their
** DOS path resolves to; the printer ports are Windows' own devices.
*/
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/common/format.h"
#include "platform/common/names.h"
#include "platform/common/textmode.h"
#include "platform/win/win.h"

namespace {

const int STREAM_COUNT = 16;
const size_t STREAM_BUFFER = 4096;

enum class Kind { File, Nul, Con };

} // namespace

struct TextStream {
    bool inUse = false;
    bool writing = false;
    bool failed = false;
    bool ended = false;
    Kind kind = Kind::File;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool device = false; /* a printer port: no file behind it */
    size_t pos = 0;
    size_t len = 0;
    unsigned char buf[STREAM_BUFFER];
};

namespace {

TextStream streams[STREAM_COUNT];

bool validStream(const TextStream* s)
{
    return s != nullptr && s >= streams && s < streams + STREAM_COUNT && s->inUse;
}

/* The name without drive, directory and extension, upper case. */
std::string baseName(const char* name)
{
    std::string text = name;
    size_t cut = text.find_last_of("\\/:");
    if (cut != std::string::npos) {
        text = text.substr(cut + 1);
    }
    size_t dot = text.find('.');
    if (dot != std::string::npos) {
        text = text.substr(0, dot);
    }
    return common::dosUpper(text);
}

HANDLE openFile(const char* name, char how)
{
    win::Resolved r;
    if (win::resolvePath(name, &r) != 0 || r.root ||
        (r.exists && (r.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
        return INVALID_HANDLE_VALUE;
    }
    if (how != 'r' && r.exists && runFileNamed(name)) {
        return INVALID_HANDLE_VALUE; /* one of the run's own files is written by the run alone */
    }
    if (how == 'r') {
        return CreateFileW(r.longPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (r.exists && (r.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateFileW(r.longPath.c_str(), how == 'a' ? GENERIC_READ | GENERIC_WRITE : GENERIC_WRITE,
                           FILE_SHARE_READ, nullptr, how == 'a' ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    win::noteChange();
    if (h != INVALID_HANDLE_VALUE && how == 'a') {
        /* Appended text goes before a DOS end-of-file mark, which then goes. */
        LARGE_INTEGER size;
        char last = 0;
        DWORD got = 0;
        LARGE_INTEGER at;
        if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
            at.QuadPart = size.QuadPart - 1;
            if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ReadFile(h, &last, 1, &got, nullptr) && got == 1 &&
                last == common::CTRL_Z) {
                SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
                SetEndOfFile(h);
            }
        }
        at.QuadPart = 0;
        SetFilePointerEx(h, at, nullptr, FILE_END);
    }
    return h;
}

void flushStream(TextStream* s)
{
    if (s->len > 0) {
        size_t at = 0;
        while (!s->failed && at < s->len) {
            DWORD written = 0;
            if (!WriteFile(s->handle, s->buf + at, static_cast<DWORD>(s->len - at), &written, nullptr) ||
                written == 0) {
                s->failed = true;
            }
            at += written;
        }
        s->len = 0;
    }
}

void writeStream(TextStream* s, const char* text, size_t n)
{
    common::writeText(s, text, n, STREAM_BUFFER, flushStream, win::consoleWrite);
}

int peekStream(TextStream* s)
{
    if (s->kind == Kind::Con) {
        return lineInputPeek();
    }
    if (s->pos == s->len) {
        DWORD got = 0;
        if (!ReadFile(s->handle, s->buf, STREAM_BUFFER, &got, nullptr) || got == 0) {
            return -1;
        }
        s->pos = 0;
        s->len = got;
    }
    return s->buf[s->pos];
}

void takeStream(TextStream* s)
{
    if (s->kind == Kind::Con) {
        lineInputTake();
    } else {
        s->pos++;
    }
}

} // namespace

bool win::isDevice(const std::string& name) { return common::isDeviceName(baseName(name.c_str())); }

std::string win::deviceBase(const char* name) { return baseName(name); }

void* win::streamHandle(TextStream* s)
{
    return validStream(s) && s->kind == Kind::File && !s->device ? s->handle : INVALID_HANDLE_VALUE;
}

TextStream* streamOpen(const char* name, const char* mode)
{
    if (name == nullptr || mode == nullptr) {
        return nullptr;
    }
    char how = common::textModeAccess(mode);
    TextStream* s = common::firstFree(streams, STREAM_COUNT);
    if (how == 0 || s == nullptr) {
        return nullptr;
    }
    Kind kind = Kind::File;
    HANDLE h = INVALID_HANDLE_VALUE;
    bool device = false;
    std::string base = baseName(name);
    if (base == "NUL") {
        kind = Kind::Nul;
    } else if (base == "CON") {
        kind = Kind::Con;
    } else if (base == "PRN" || base == "LPT1" || base == "LPT2" || base == "LPT3") {
        if (how == 'r') {
            return nullptr;
        }
        /* Windows' own printer port device. */
        std::wstring port = base == "PRN" ? L"\\\\.\\LPT1" : L"\\\\.\\" + win::wideOfCp437(base);
        h = CreateFileW(port.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        device = true;
        if (h == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
    } else if (common::isDeviceName(base)) {
        return nullptr; /* serial ports and the like are never opened */
    } else {
        h = openFile(name, how);
        if (h == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
    }
    common::startStream(s, how);
    s->kind = kind;
    s->handle = h;
    s->device = device;
    return s;
}

int16_t streamReadLine(TextStream* s, char* buf, int16_t size)
{
    if (buf != nullptr && size > 0) {
        buf[0] = 0;
    }
    if (!validStream(s) || s->writing || buf == nullptr || size < 2 || s->kind == Kind::Nul || s->ended) {
        return 0;
    }
    if (s->kind == Kind::Con) {
        win::consoleFlush();
    }
    return common::readTextLine(s, buf, size, peekStream, takeStream);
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
    if (s->kind == Kind::File) {
        flushStream(s);
    } else if (s->kind == Kind::Con) {
        win::consoleFlush();
    }
    return s->failed ? -1 : 0;
}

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
        if (!CloseHandle(s->handle) && s->writing) {
            lost = true;
        }
        if (s->writing) {
            win::noteChange();
        }
    } else if (s->kind == Kind::Con && s->writing) {
        win::consoleFlush();
    }
    s->inUse = false;
    s->handle = INVALID_HANDLE_VALUE;
    return lost ? -1 : 0;
}
