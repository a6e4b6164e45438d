/*
** console.cpp - console output, the keyboard and the terminal mode.
**
** Sections
**   1. Code page 437
**   2. Console output and formatting
**   3. The input buffer
**   4. The terminal: raw key reads and their undoing
**   5. Keys: keyPressed, readKey
**   6. Line input: the bytes of words and of the CON device
*/
#include "platform/host/console/console.h"
#include "platform/host/console/format.h"

#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

/* ======================================================= 1. Code page 437 */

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
static void decodeUtf8(const unsigned char* p, size_t n, std::string* out, std::string* rest)
{
    size_t i = 0;
    while (i < n) {
        size_t len = utf8Length(p[i]);
        if (len == 0) {
            out->push_back('?');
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
            out->push_back('?');
            i++;
            continue;
        }
        int32_t u = utf8Decode(p + i, len);
        if (u < 0) {
            out->push_back('?');
            i++;
            continue;
        }
        int c = cp437FromUnicode(static_cast<uint32_t>(u));
        out->push_back(c < 0 ? '?' : static_cast<char>(c));
        i += len;
    }
    if (rest != nullptr) {
        rest->clear();
    }
}

std::string utf8ToCp437(const char* text)
{
    std::string out;
    decodeUtf8(reinterpret_cast<const unsigned char*>(text), strlen(text), &out, nullptr);
    return out;
}

static ConsoleEncoding encoding = ENCODING_FROM_LOCALE;

void setConsoleEncoding(ConsoleEncoding e) { encoding = e; }

/* true when the locale the environment names for characters (the first of
** LC_ALL, LC_CTYPE and LANG that is set) is a UTF-8 one: "de_DE.UTF-8",
** "en_US.utf8". */
static bool environmentNamesUtf8()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(name);
        if (value != nullptr && *value != 0) {
            const char* dot = strchr(value, '.');
            return dot != nullptr &&
                   (strncasecmp(dot + 1, "UTF-8", 5) == 0 || strncasecmp(dot + 1, "utf8", 4) == 0);
        }
    }
    return false;
}

bool consoleUsesUtf8()
{
    if (encoding == ENCODING_FROM_LOCALE) {
        const char* set = nl_langinfo(CODESET);
        if (set != nullptr && strcmp(set, "UTF-8") == 0) {
            return true;
        }
        /* A UTF-8 locale the machine has not generated (de_DE.UTF-8 on a
        ** system with only C.UTF-8) leaves the C locale in place; the
        ** terminal still speaks UTF-8. */
        const char* current = setlocale(LC_CTYPE, nullptr);
        bool fellBack = current == nullptr || strcmp(current, "C") == 0 || strcmp(current, "POSIX") == 0;
        return fellBack && environmentNamesUtf8();
    }
    return encoding == ENCODING_UTF8;
}

/* ======================================================= 2. Console output */

namespace {

const size_t OUTPUT_BYTES = 4096;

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
    if (output.len + n > OUTPUT_BYTES) {
        consoleFlush();
    }
    memcpy(output.buf + output.len, bytes, n);
    output.len += n;
}

void consoleWrite(const char* bytes, size_t n)
{
    if (!exitHookSet) {
        exitHookSet = true;
        atexit(atExitHook);
    }
    bool utf8 = consoleUsesUtf8();
    if (!outputIsTerminal()) {
        /* Into a file or a pipe: runs of bytes that need no conversion go
        ** as they are, and no line is followed. */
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
    host::formatTo([](const char* bytes, size_t n) { host::consoleWrite(bytes, n); }, fmt, args);
    va_end(args);
}

int16_t consoleIsTerminal() { return host::outputIsTerminal() ? 1 : 0; }

int16_t formatText(char* buf, int16_t size, const char* fmt, ...)
{
    if (buf == nullptr || size <= 0) {
        return 0;
    }
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf, static_cast<size_t>(size), fmt, args);
    va_end(args);
    if (n < 0) {
        buf[0] = 0;
        return 0;
    }
    return static_cast<int16_t>(n < size ? n : size - 1);
}

namespace host {

/* ======================================================= 3. The input buffer */

namespace {

const size_t INPUT_BYTES = 1024;

struct Input {
    int fd = 0;
    int isTerminal = -1;   /* not yet known */
    bool ended = false;    /* no more input will come */
    int pendingScan = -1;  /* scan code of an extended key, given next */
    bool skipLf = false;   /* the last key was a CR: a LF right after it is part of it */
    size_t pos = 0;
    size_t len = 0;
    unsigned char buf[INPUT_BYTES];
    std::string partial;   /* start of a UTF-8 sequence typed on the terminal */
};

Input input;

/* How one read of standard input waits. */
enum ReadResult {
    READ_GOT = 1,     /* bytes came */
    READ_NONE = 0,    /* none yet (the wait ran out) */
    READ_END = -1,    /* the end of input: no more will come */
    READ_PAUSE = -2,  /* the end of one line input on a terminal (Ctrl-D) */
};

} // namespace

void setConsoleInput(int fd)
{
    input = Input();
    input.fd = fd;
}

static bool inputIsTerminal()
{
    if (input.isTerminal < 0) {
        input.isTerminal = hostsys::isTerminal(input.fd) ? 1 : 0;
    }
    return input.isTerminal == 1;
}

static void appendInput(const unsigned char* bytes, size_t n)
{
    if (input.pos == input.len) {
        input.pos = input.len = 0;
    }
    if (input.len + n > INPUT_BYTES && input.pos > 0) {
        memmove(input.buf, input.buf + input.pos, input.len - input.pos);
        input.len -= input.pos;
        input.pos = 0;
    }
    size_t room = INPUT_BYTES - input.len;
    if (n > room) {
        n = room; /* cannot happen: reads ask for no more than there is room for */
    }
    memcpy(input.buf + input.len, bytes, n);
    input.len += n;
}

/* Room a read may fill, leaving space for what a UTF-8 carry adds. */
static size_t readRoom()
{
    size_t used = input.len - input.pos;
    size_t room = INPUT_BYTES - used;
    return room > 8 ? room - 8 : 0;
}

/* Reads what standard input has, waiting `timeoutMs` (-1: as long as it
** takes).  On a terminal the caller has set the mode: `lineInput` when it
** reads a line with the terminal's editing, else raw keys. */
static ReadResult readInput(int timeoutMs, bool lineInput)
{
    if (input.ended) {
        return READ_END;
    }
    size_t room = readRoom();
    if (room == 0) {
        return READ_GOT;
    }
    if (timeoutMs >= 0) {
        struct pollfd p = {input.fd, POLLIN, 0};
        int ready = hostsys::pollFds(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) {
            return READ_NONE;
        }
        if (ready < 0 || (p.revents & POLLNVAL) != 0) {
            input.ended = true;
            return READ_END;
        }
        if (ready == 0) {
            return READ_NONE;
        }
    }
    unsigned char chunk[INPUT_BYTES];
    ssize_t got = hostsys::readFd(input.fd, chunk, room);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (timeoutMs < 0) {
            /* A descriptor that does not block: wait for it here rather
            ** than have the caller read it again and again. */
            struct pollfd p = {input.fd, POLLIN, 0};
            if (hostsys::pollFds(&p, 1, -1) < 0 && errno != EINTR) {
                input.ended = true;
                return READ_END;
            }
        }
        return READ_NONE;
    }
    if (got == 0 && lineInput && inputIsTerminal()) {
        /* A line input ended by Ctrl-D; the terminal goes on. */
        return READ_PAUSE;
    }
    if (got <= 0) {
        input.ended = true;
        return READ_END;
    }
    if (inputIsTerminal() && consoleUsesUtf8()) {
        std::string bytes = input.partial;
        bytes.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
        std::string decoded;
        decodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &decoded,
                   &input.partial);
        appendInput(reinterpret_cast<const unsigned char*>(decoded.data()), decoded.size());
        return decoded.empty() ? READ_NONE : READ_GOT;
    }
    appendInput(chunk, static_cast<size_t>(got));
    return READ_GOT;
}

static bool inputWaiting() { return input.pos < input.len; }

/* ======================================================= 4. The terminal */

namespace {

struct termios savedMode;
volatile sig_atomic_t terminalChanged = 0;
volatile sig_atomic_t terminalFd = -1;
bool guardsInstalled = false;

/* Key reads: no line editing, no echo; signals still work.  Undone when
** the scope ends. */
class RawKeys {
public:
    RawKeys()
    {
        installTerminalGuards();
        struct termios mode;
        if (hostsys::getTermios(input.fd, &mode) != 0) {
            return;
        }
        if ((mode.c_lflag & (ICANON | ECHO)) == 0) {
            return; /* already so */
        }
        savedMode = mode;
        terminalFd = input.fd;
        std::atomic_signal_fence(std::memory_order_seq_cst); /* saved before it counts */
        struct termios raw = mode;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        terminalChanged = 1;
        if (hostsys::setTermios(input.fd, &raw) != 0) {
            terminalChanged = 0;
            return;
        }
        active_ = true;
    }
    ~RawKeys()
    {
        if (active_) {
            restoreTerminal();
        }
    }
    RawKeys(const RawKeys&) = delete;
    RawKeys& operator=(const RawKeys&) = delete;

private:
    bool active_ = false;
};

/* Line input: the terminal's own editing and echo.  Undone when the scope
** ends; a signal meanwhile puts the mode back as for RawKeys. */
class CookedLine {
public:
    CookedLine()
    {
        installTerminalGuards();
        struct termios mode;
        if (hostsys::getTermios(input.fd, &mode) != 0 ||
            (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO)) {
            return;
        }
        saved_ = mode;
        guarded_ = !terminalChanged;
        if (guarded_) {
            savedMode = mode;
            terminalFd = input.fd;
            std::atomic_signal_fence(std::memory_order_seq_cst); /* saved before it counts */
            terminalChanged = 1;
        }
        mode.c_lflag |= ICANON | ECHO;
        active_ = hostsys::setTermios(input.fd, &mode) == 0;
        if (!active_ && guarded_) {
            terminalChanged = 0;
        }
    }
    ~CookedLine()
    {
        if (active_ && guarded_) {
            restoreTerminal();
        } else if (active_) {
            hostsys::setTermios(input.fd, &saved_);
        }
    }
    CookedLine(const CookedLine&) = delete;
    CookedLine& operator=(const CookedLine&) = delete;

private:
    struct termios saved_;
    bool active_ = false;
    bool guarded_ = false; /* the signal handlers put saved_ back */
};

} // namespace

void restoreTerminal()
{
    if (terminalChanged) {
        hostsys::setTermios(terminalFd, &savedMode);
        terminalChanged = 0;
    }
}

static void onFatalSignal(int sig)
{
    /* Only async-signal-safe calls here. */
    if (terminalChanged) {
        hostsys::setTermios(terminalFd, &savedMode);
        terminalChanged = 0;
    }
    hostsys::defaultSignal(sig);
    hostsys::raiseSignal(sig); /* delivered, with its default action, once this returns */
}

void installTerminalGuards()
{
    if (guardsInstalled) {
        return;
    }
    guardsInstalled = true;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int sig : signals) {
        struct sigaction old;
        if (hostsys::setSignalAction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
            continue; /* an ignored signal stays ignored */
        }
        struct sigaction act;
        memset(&act, 0, sizeof act);
        act.sa_handler = onFatalSignal;
        sigemptyset(&act.sa_mask);
        hostsys::setSignalAction(sig, &act, nullptr);
    }
}

/* ======================================================= 5. Keys */

const int ESCAPE_WAIT_MS = 50;

/* The next byte of a key, waiting `timeoutMs` (-1: as long as it takes);
** -1 when none came. */
static int keyByte(int timeoutMs)
{
    while (!inputWaiting()) {
        ReadResult r = readInput(timeoutMs, false);
        if (r == READ_END || r == READ_PAUSE || (r == READ_NONE && timeoutMs >= 0)) {
            return -1;
        }
    }
    return input.buf[input.pos++];
}

static int peekKeyByte(int timeoutMs)
{
    int c = keyByte(timeoutMs);
    if (c >= 0) {
        input.pos--;
    }
    return c;
}

/* A LF right after a CR of redirected input belongs to that Enter. */
static void dropLfOfEnter()
{
    if (input.skipLf && inputWaiting()) {
        if (input.buf[input.pos] == '\n') {
            input.pos++;
        }
        input.skipLf = false;
    }
}

/* Scan code of a terminal's escape sequence, after ESC and its '[' or 'O'
** were read; 0 for a sequence that stands for no DOS key. */
static int sequenceScan(int introducer)
{
    int first = peekKeyByte(ESCAPE_WAIT_MS);
    if (introducer == '[' && first == '[') {
        /* The Linux console's F1..F5: ESC [ [ A..E */
        keyByte(0);
        int c = keyByte(ESCAPE_WAIT_MS);
        return c >= 'A' && c <= 'E' ? 59 + (c - 'A') : 0;
    }
    int number = 0;
    bool firstNumber = true;
    int c;
    for (;;) {
        c = keyByte(ESCAPE_WAIT_MS);
        if (c < 0) {
            return 0;
        }
        if (c >= '0' && c <= '9') {
            if (firstNumber && number < 1000) {
                number = number * 10 + (c - '0');
            }
        } else if (c == ';') {
            firstNumber = false;
        } else if (c < 0x40 || c > 0x7E) {
            continue; /* other parameter and intermediate bytes */
        } else {
            break;
        }
    }
    switch (c) {
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'P': return 59;
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    case '~': break;
    default: return 0;
    }
    switch (number) {
    case 1: case 7: return 71;
    case 2: return 82;
    case 3: return 83;
    case 4: case 8: return 79;
    case 5: return 73;
    case 6: return 81;
    case 11: case 12: case 13: case 14: case 15: return 59 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return 64 + (number - 17);
    default: return 0;
    }
}

static int16_t terminalKey()
{
    RawKeys raw;
    for (;;) {
        int c = keyByte(-1);
        if (c < 0) {
            return ' ';
        }
        if (c == '\r' || c == '\n') {
            return 13;
        }
        if (c == 0x7F) {
            return 8;
        }
        if (c != 0x1B) {
            return static_cast<int16_t>(c);
        }
        int next = peekKeyByte(ESCAPE_WAIT_MS);
        if (next != '[' && next != 'O') {
            return 27; /* Esc alone */
        }
        keyByte(0);
        int scan = sequenceScan(next);
        if (scan != 0) {
            input.pendingScan = scan;
            return 0;
        }
        /* a sequence for no DOS key: read on */
    }
}

static int16_t redirectedKey()
{
    for (;;) {
        int c = keyByte(-1);
        if (c < 0) {
            return ' '; /* no more keys: a pause goes on */
        }
        bool afterCr = input.skipLf;
        input.skipLf = false;
        if (c == '\n' && afterCr) {
            continue;
        }
        if (c == '\r') {
            input.skipLf = true;
            return 13;
        }
        if (c == '\n') {
            return 13;
        }
        return static_cast<int16_t>(c);
    }
}

} // namespace host

/* A terminal is asked for a key at most this often: each look switches it
** into raw mode and back, and a walk looks once a step. */
static const long TERMINAL_LOOK_NS = 10 * 1000 * 1000;

/* true when the last look at the terminal was a moment ago. */
static bool lookedJustNow()
{
    static struct timespec last = {0, 0};
    struct timespec now;
    if (hostsys::monotonicNow(&now) != 0) {
        return false;
    }
    long long since = (now.tv_sec - last.tv_sec) * 1000000000LL + (now.tv_nsec - last.tv_nsec);
    if (since >= 0 && since < TERMINAL_LOOK_NS) {
        return true;
    }
    last = now;
    return false;
}

int16_t keyPressed()
{
    using namespace host;
    if (input.pendingScan >= 0) {
        return 1;
    }
    if (!inputWaiting() && !input.ended && inputIsTerminal() && lookedJustNow()) {
        return 0;
    }
    /* A second look when all a read brought was the LF of an Enter. */
    for (int look = 0; look < 3; look++) {
        dropLfOfEnter();
        if (inputWaiting()) {
            return 1;
        }
        if (input.ended) {
            return 0;
        }
        ReadResult r;
        if (inputIsTerminal()) {
            RawKeys raw;
            r = readInput(0, false);
        } else {
            r = readInput(0, false);
        }
        if (r != READ_GOT) {
            break;
        }
    }
    dropLfOfEnter();
    return inputWaiting() ? 1 : 0;
}

int16_t readKey()
{
    using namespace host;
    consoleFlush();
    if (input.pendingScan >= 0) {
        int16_t scan = static_cast<int16_t>(input.pendingScan);
        input.pendingScan = -1;
        return scan;
    }
    return inputIsTerminal() ? terminalKey() : redirectedKey();
}

namespace host {

/* ======================================================= 6. Line input */

int consolePeekByte()
{
    for (dropLfOfEnter(); !inputWaiting(); dropLfOfEnter()) {
        ReadResult r;
        if (inputIsTerminal()) {
            CookedLine line;
            r = readInput(-1, true);
        } else {
            r = readInput(-1, true);
        }
        if (r == READ_END || r == READ_PAUSE) {
            return -1;
        }
    }
    return input.buf[input.pos];
}

void consoleTakeByte()
{
    if (inputWaiting()) {
        input.pos++;
    }
}

} // namespace host

void lineInputStart()
{
    host::consoleFlush();
    host::input.pendingScan = -1;
    host::input.skipLf = false;
}

int16_t lineInputPeek()
{
    return static_cast<int16_t>(host::consolePeekByte());
}

void lineInputTake()
{
    host::consoleTakeByte();
}

void lineInputEnter()
{
    host::input.skipLf = true;
    host::dropLfOfEnter();
}
