/*
** keyboard.cpp - the keyboard and the terminal: standard input through one
** shared input buffer, raw key reads and their undoing, the keys of the
** seam, and line input byte by byte.
**
** Sections
**   1. The input buffer
**   2. The terminal: raw key reads and their undoing
**   3. Keys: keyPressed, readKey
**   4. Line input: the bytes of words and of the CON device
*/
#include "platform/host/console/keyboard.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/common/keys.h"
#include "platform/host/console/cp437.h"
#include "platform/host/console/output.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

/* ======================================================= 1. The input buffer */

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

int keysFromTerminal()
{
    if (inputIsTerminal() || input.pos < input.len || input.ended) {
        return -1;
    }
    int data = input.fd;
    int fd = hostsys::openFile("/dev/tty", O_RDONLY | O_NOCTTY);
    setConsoleInput(fd);
    if (fd < 0) {
        input.ended = true;
    }
    return data;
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

/* ======================================================= 2. The terminal */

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

/* ======================================================= 3. Keys */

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
static void dropLfOfEnter() { common::dropLfOfEnter(input); }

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
    return common::redirectedKey([] { return keyByte(-1); }, &input.skipLf);
}

/* Reads what input has now, without waiting (a terminal in raw mode for
** the read); false when nothing came, or at the end of the input. */
static bool readWithoutWaiting()
{
    if (input.ended) {
        return false;
    }
    ReadResult r;
    if (inputIsTerminal()) {
        RawKeys raw;
        r = readInput(0, false);
    } else {
        r = readInput(0, false);
    }
    return r == READ_GOT;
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
    return common::keyWaiting(input, host::readWithoutWaiting) ? 1 : 0;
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

/* ======================================================= 4. Line input */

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
