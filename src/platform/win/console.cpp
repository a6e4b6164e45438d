/*
** console.cpp - console output and the keyboard on Windows.
**
** On a console, code page 437 text goes through WriteConsoleW, each byte
** as the Unicode character the shared table gives it (box lines, shades
** and accents show right whatever the console's code page); into a file
** or a pipe the bytes go as they are.  While trax runs the console's code
** pages are 437, so that a program a command starts writes and reads the
** bytes trax does; the modes and code pages are put back at every end,
** Ctrl-C and Ctrl-Break included.
**
** Keys come from console input events (an extended key as 0 and then its
** DOS scan code), or byte by byte from redirected input as on Linux.
**
** Sections
**   1. Output
**   2. The console's state
**   3. Keys
**   4. Line input
*/
#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/common/cp437.h"
#include "platform/common/format.h"
#include "platform/common/keys.h"
#include "platform/win/win.h"

#include <algorithm>

namespace win {

/* ======================================================= 1. Output */

namespace {

const size_t OUTPUT_BYTES = 4096;

struct Output {
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool console = false;
    bool lost = false;
    size_t len = 0;
    char buf[OUTPUT_BYTES];
};

Output output;
bool started = false;

bool writeAll(HANDLE h, const char* bytes, size_t n)
{
    while (n > 0) {
        DWORD written = 0;
        if (!WriteFile(h, bytes, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        n -= written;
    }
    return true;
}

bool writeConsoleText(HANDLE h, const char* bytes, size_t n)
{
    std::wstring wide = wideOfCp437(bytes, n);
    size_t at = 0;
    while (at < wide.size()) {
        DWORD written = 0;
        if (!WriteConsoleW(h, wide.data() + at, static_cast<DWORD>(wide.size() - at), &written, nullptr) ||
            written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}

} // namespace

void consoleFlush()
{
    if (output.len == 0) {
        return;
    }
    if (!output.lost) {
        bool ok = output.console ? writeConsoleText(output.handle, output.buf, output.len)
                                 : writeAll(output.handle, output.buf, output.len);
        if (!ok) {
            output.lost = true;
        }
    }
    output.len = 0;
}

void consoleWrite(const char* bytes, size_t n)
{
    consoleStart();
    while (n > 0) {
        if (output.len == OUTPUT_BYTES) {
            consoleFlush();
        }
        size_t room = OUTPUT_BYTES - output.len;
        size_t take = n < room ? n : room;
        memcpy(output.buf + output.len, bytes, take);
        output.len += take;
        bytes += take;
        n -= take;
    }
    if (output.console) {
        consoleFlush(); /* a person watches: show it now */
    }
}

/* ======================================================= 2. The console's state */

namespace {

struct Saved {
    bool have = false;
    UINT outputCp = 0;
    UINT inputCp = 0;
    DWORD inputMode = 0;
    bool inputConsole = false;
    DWORD outputMode = 0;
};

Saved saved;
volatile LONG restored = 0;

/* The console's input mode is changed under this lock, and never again
** once consoleRestore has put it back: Ctrl-C restores on a thread of its
** own while the walk may be changing the mode for a key. */
SRWLOCK modeLock = SRWLOCK_INIT;

/* Sets the console's input mode unless the console has been put back. */
bool setInputMode(HANDLE handle, DWORD mode)
{
    AcquireSRWLockExclusive(&modeLock);
    bool done = restored == 0 && SetConsoleMode(handle, mode) != 0;
    ReleaseSRWLockExclusive(&modeLock);
    return done;
}

BOOL WINAPI onControl(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        consoleRestore();
    }
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        /* Ended by Ctrl-C, with the code Windows' own handler gives (as on
        ** Linux the run ends by SIGINT): Wine's handler would end it with
        ** 0, as if the run had been done. */
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
    return FALSE; /* the system's own handler ends the process */
}

} // namespace

void consoleStart()
{
    if (started) {
        return;
    }
    started = true;
    output.handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output.handle == nullptr || output.handle == INVALID_HANDLE_VALUE) {
        output.lost = true; /* no standard output at all */
    } else if (GetConsoleMode(output.handle, &mode)) {
        output.console = true;
        saved.outputMode = mode;
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD inMode = 0;
    if (in != nullptr && in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &inMode)) {
        saved.inputConsole = true;
        saved.inputMode = inMode;
    }
    if (output.console || saved.inputConsole) {
        saved.outputCp = GetConsoleOutputCP();
        saved.inputCp = GetConsoleCP();
        saved.have = true;
        SetConsoleCtrlHandler(onControl, TRUE);
        SetConsoleOutputCP(437);
        SetConsoleCP(437);
    }
}

void consoleRestore()
{
    AcquireSRWLockExclusive(&modeLock);
    if (!saved.have || InterlockedExchange(&restored, 1) != 0) {
        ReleaseSRWLockExclusive(&modeLock);
        return;
    }
    if (saved.outputCp != 0) {
        SetConsoleOutputCP(saved.outputCp);
    }
    if (saved.inputCp != 0) {
        SetConsoleCP(saved.inputCp);
    }
    if (saved.inputConsole) {
        SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved.inputMode);
    }
    if (output.console) {
        SetConsoleMode(output.handle, saved.outputMode);
    }
    ReleaseSRWLockExclusive(&modeLock);
}

/* ======================================================= 3. Keys */

int dosKeyOfEvent(const void* event, int* scan)
{
    const KEY_EVENT_RECORD& k = *static_cast<const KEY_EVENT_RECORD*>(event);
    *scan = -1;
    if (!k.bKeyDown) {
        return -1;
    }
    WORD vk = k.wVirtualKeyCode;
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL || vk == VK_NUMLOCK ||
        vk == VK_SCROLL || vk == VK_LWIN || vk == VK_RWIN) {
        return -1;
    }
    /* Wine gives Esc with character 0 and no extended flag. */
    if (vk == VK_ESCAPE) {
        return 27;
    }
    if (vk == VK_RETURN) {
        return 13;
    }
    if (vk == VK_BACK) {
        return 8;
    }
    wchar_t c = k.uChar.UnicodeChar;
    if (c != 0) {
        int b = common::cp437FromUnicode(static_cast<uint32_t>(c));
        return b < 0 ? '?' : b;
    }
    if (k.wVirtualScanCode != 0) {
        *scan = k.wVirtualScanCode & 0xFF; /* the PC's scan code: DOS's own */
        return 0;
    }
    return -1;
}

namespace {

struct Input {
    bool started = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool console = false;
    bool pipe = false;
    bool ended = false;
    bool skipLf = false;
    int pendingScan = -1;
    char buf[4096];
    size_t pos = 0;
    size_t len = 0;
};

Input input;

/* A pipe Windows cannot look into without reading (Wine's pipes of a
** Unix parent) is read by a thread of its own: a look at the keyboard
** then never waits for the pipe's writer. */
struct PipeReader {
    bool running = false;
    std::mutex lock;
    std::condition_variable arrived;
    std::string bytes;
    bool ended = false;
};

PipeReader reader;

void startReader()
{
    reader.running = true;
    HANDLE h = input.handle;
    std::thread([h] {
        char chunk[4096];
        for (;;) {
            DWORD got = 0;
            bool ok = ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0;
            std::lock_guard<std::mutex> hold(reader.lock);
            if (!ok) {
                reader.ended = true;
                reader.arrived.notify_all();
                return;
            }
            reader.bytes.append(chunk, got);
            reader.arrived.notify_all();
        }
    }).detach();
}

bool readFromReader(bool wait)
{
    std::unique_lock<std::mutex> hold(reader.lock);
    if (wait) {
        reader.arrived.wait(hold, [] { return !reader.bytes.empty() || reader.ended; });
    }
    if (reader.bytes.empty()) {
        if (reader.ended) {
            input.ended = true;
        }
        return false;
    }
    size_t n = std::min(reader.bytes.size(), sizeof input.buf);
    memcpy(input.buf, reader.bytes.data(), n);
    reader.bytes.erase(0, n);
    input.pos = 0;
    input.len = n;
    return true;
}

void startInput()
{
    if (input.started) {
        return;
    }
    consoleStart();
    input.started = true;
    input.handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input.handle == nullptr || input.handle == INVALID_HANDLE_VALUE) {
        input.ended = true;
    } else if (GetConsoleMode(input.handle, &mode)) {
        input.console = true;
    } else {
        input.pipe = GetFileType(input.handle) == FILE_TYPE_PIPE;
    }
}

bool waiting() { return input.pos < input.len; }

/* Keys are read one by one: while a look or a read lasts, the console
** hands out each key as it comes (Wine's console holds key events back
** until Enter while it edits a line), and puts its mode back afterwards
** for the programs commands start and for line input. */
class KeyMode {
public:
    KeyMode()
    {
        if (input.console && GetConsoleMode(input.handle, &saved_)) {
            set_ = setInputMode(input.handle, (saved_ & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                                                  ENABLE_PROCESSED_INPUT);
        }
    }
    ~KeyMode()
    {
        if (set_) {
            setInputMode(input.handle, saved_);
        }
    }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

private:
    DWORD saved_ = 0;
    bool set_ = false;
};

/* Reads what redirected input has; false at its end.  `wait` false: only
** what is there now (a pipe with nothing in it gives nothing). */
bool readRedirected(bool wait)
{
    if (input.ended) {
        return false;
    }
    if (reader.running) {
        return readFromReader(wait);
    }
    if (input.pipe && !wait) {
        DWORD available = 0;
        if (!PeekNamedPipe(input.handle, nullptr, 0, nullptr, &available, nullptr)) {
            startReader();
            return readFromReader(false);
        }
        if (available == 0) {
            return false;
        }
    }
    DWORD got = 0;
    if (!ReadFile(input.handle, input.buf, sizeof input.buf, &got, nullptr) || got == 0) {
        input.ended = true;
        return false;
    }
    input.pos = 0;
    input.len = got;
    return true;
}

int keyOfEvent(const KEY_EVENT_RECORD& k)
{
    int scan = -1;
    int key = dosKeyOfEvent(&k, &scan);
    if (key == 0) {
        input.pendingScan = scan;
    }
    return key;
}

/* The next key of the console; `wait` false: -1 when none is there. */
int consoleKey(bool wait)
{
    for (;;) {
        INPUT_RECORD record;
        DWORD got = 0;
        if (!wait) {
            if (!PeekConsoleInputW(input.handle, &record, 1, &got) || got == 0) {
                return -1;
            }
            bool key = record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown;
            if (key) {
                return 1;
            }
        }
        if (!ReadConsoleInputW(input.handle, &record, 1, &got) || got == 0) {
            return ' ';
        }
        if (record.EventType != KEY_EVENT) {
            continue;
        }
        int key = keyOfEvent(record.Event.KeyEvent);
        if (key >= 0) {
            return key;
        }
    }
}

void dropLfOfEnter() { common::dropLfOfEnter(input); }

} // namespace

} // namespace win

int16_t keyPressed()
{
    using namespace win;
    startInput();
    if (input.pendingScan >= 0) {
        return 1;
    }
    if (input.console) {
        KeyMode keys;
        return consoleKey(false) >= 0 ? 1 : 0;
    }
    return common::keyWaiting(input, [] { return readRedirected(false); }) ? 1 : 0;
}

int16_t readKey()
{
    using namespace win;
    startInput();
    consoleFlush();
    if (input.pendingScan >= 0) {
        int16_t scan = static_cast<int16_t>(input.pendingScan);
        input.pendingScan = -1;
        return scan;
    }
    if (input.console) {
        KeyMode keys;
        return static_cast<int16_t>(consoleKey(true));
    }
    return common::redirectedKey(
        [] { return waiting() || readRedirected(true) ? static_cast<unsigned char>(input.buf[input.pos++]) : -1; },
        &input.skipLf);
}

/* ======================================================= 4. Line input */

/* On a console a line is read with the console's own editing and echo, in
** code page 437 (the console's input code page while trax runs). */
void lineInputStart()
{
    using namespace win;
    startInput();
    consoleFlush();
    input.pendingScan = -1;
    input.skipLf = false;
    if (input.console) {
        /* Keys typed ahead of the question belong to no answer. */
        input.pos = input.len = 0;
    }
}

int16_t lineInputPeek()
{
    using namespace win;
    startInput();
    for (dropLfOfEnter(); !waiting(); dropLfOfEnter()) {
        if (input.console) {
            DWORD mode = 0;
            GetConsoleMode(input.handle, &mode);
            setInputMode(input.handle, mode | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
            DWORD got = 0;
            BOOL ok = ReadFile(input.handle, input.buf, sizeof input.buf, &got, nullptr);
            setInputMode(input.handle, mode);
            if (!ok || got == 0) {
                return -1;
            }
            input.pos = 0;
            input.len = got;
        } else if (!readRedirected(true)) {
            return -1;
        }
    }
    return static_cast<unsigned char>(win::input.buf[win::input.pos]);
}

void lineInputTake()
{
    if (win::waiting()) {
        win::input.pos++;
    }
}

void lineInputEnter()
{
    win::input.skipLf = true;
    win::dropLfOfEnter();
}

/* ======================================================= console printing */

void consolePrint(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    common::formatTo([](const char* bytes, size_t n) { win::consoleWrite(bytes, n); }, fmt, args);
    va_end(args);
}

int16_t consoleLost(int16_t flush)
{
    win::consoleStart();
    if (flush) {
        win::consoleFlush();
    }
    return win::output.lost ? 1 : 0;
}

int16_t consoleIsTerminal()
{
    win::consoleStart();
    return win::output.console ? 1 : 0;
}
