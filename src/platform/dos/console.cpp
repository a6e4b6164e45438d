/*
** console.cpp - console output, the keyboard and line input.
**
** Output goes to standard output (handle 1), so that a redirection of the
** program's output takes it; every '\n' is written as CR LF.
**
** Input depends on what standard input is.  The console device: keys come
** from the BIOS (INT 16h), words from DOS line input (INT 21h AH=0Ah) with
** its editing and echo.  Anything else - a file, NUL: bytes are read from
** handle 0, and at their end a key is a blank, which lets a pause go on,
** and there is no word.  (Line input on a redirected handle would not see
** the end of the file.)
**
** Sections
**   1. Output
**   2. What standard input is
**   3. Keys
**   4. Line input
*/
#include <cstring>

#include "platform/dos/dos.h"

/* ============================================================== 1. Output */

namespace {

const int16_t CONSOLE_BUFFER = 256;
char consoleBuffer[CONSOLE_BUFFER];
int16_t consoleUsed;
int16_t consoleFailed; /* a write of standard output lost bytes */

void putConsole(char c)
{
    if (consoleUsed + 2 > CONSOLE_BUFFER) {
        dos::consoleFlush();
    }
    if (c == '\n') {
        consoleBuffer[consoleUsed++] = '\r';
    }
    consoleBuffer[consoleUsed++] = c;
}

void putConsoleSink(dos::FormatSink*, char c)
{
    putConsole(c);
}

} // namespace

int16_t dos::writeHandle(uint16_t handle, const char* data, uint16_t count)
{
    DosRegs r = regs();
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = count;
    r.dx = offsetOf(data);
    if (dos21(&r)) {
        return -1;
    }
    return (int16_t)r.ax;
}

void dos::consoleFlush()
{
    if (consoleUsed > 0) {
        if (writeHandle(1, consoleBuffer, (uint16_t)consoleUsed) != consoleUsed) {
            consoleFailed = 1; /* an error, or a full disk */
        }
        consoleUsed = 0;
    }
}

int16_t consoleLost(int16_t flush)
{
    if (flush) {
        dos::consoleFlush();
    }
    return consoleFailed;
}

void dos::consoleWrite(const char* text, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) {
        putConsole(text[i]);
    }
}

/* Every call is written at once: the spinner and the prompts must show. */
void consolePrint(const char* fmt, ...)
{
    dos::FormatSink sink = {putConsoleSink};
    va_list args;
    va_start(args, fmt);
    dos::formatTo(&sink, fmt, args);
    va_end(args);
    dos::consoleFlush();
}

/* IOCTL device information of handle 1: bit 7 is set for a character
** device (the console, NUL, a printer), clear for a file.  Asked once. */
int16_t consoleIsTerminal()
{
    static int16_t known = -1;
    if (known < 0) {
        DosRegs r = dos::regs();
        r.ax = 0x4400;
        r.bx = 1;
        known = (int16_t)(!dos::dos21(&r) && (r.dx & 0x80) != 0);
    }
    return known;
}

/* =============================================== 2. What standard input is */

namespace {

enum InputKind { INPUT_UNKNOWN, INPUT_CONSOLE, INPUT_HANDLE };

InputKind inputKind = INPUT_UNKNOWN;

/* Bytes of redirected input read ahead, and whether the input has ended. */
const int16_t INPUT_BUFFER = 128;
char inputBuffer[INPUT_BUFFER];
int16_t inputPos;
int16_t inputLen;
int16_t inputEnded;

/* IOCTL device information of handle 0: a device (bit 7) that is the
** console's input (bit 0), or the NUL device (bit 2), which has no input
** at all (DOSBox's gives endless zero bytes). */
InputKind standardInput()
{
    if (inputKind == INPUT_UNKNOWN) {
        DosRegs r = dos::regs();
        r.ax = 0x4400;
        r.bx = 0;
        int16_t failed = dos::dos21(&r);
        inputKind = !failed && (r.dx & 0x81) == 0x81 ? INPUT_CONSOLE : INPUT_HANDLE;
        if (!failed && (r.dx & 0x84) == 0x84) {
            inputEnded = 1;
        }
    }
    return inputKind;
}

/* The next byte of redirected input without taking it; -1 at its end. */
int16_t peekInput()
{
    standardInput();
    if (inputPos == inputLen && !inputEnded) {
        DosRegs r = dos::regs();
        r.ax = 0x3F00;
        r.bx = 0;
        r.cx = INPUT_BUFFER;
        r.dx = dos::offsetOf(inputBuffer);
        if (dos::dos21(&r) || r.ax == 0) {
            inputEnded = 1;
        } else {
            inputPos = 0;
            inputLen = (int16_t)r.ax;
        }
    }
    return inputPos < inputLen ? (int16_t)(uint8_t)inputBuffer[inputPos] : -1;
}

void takeInput()
{
    if (inputPos < inputLen) {
        inputPos++;
    }
}

/* The LF of a CR LF whose CR was taken as Enter belongs to it. */
int16_t skipLf;

void dropLfOfEnter()
{
    if (skipLf && peekInput() == '\n') {
        takeInput();
    }
    if (inputPos < inputLen || inputEnded) {
        skipLf = 0;
    }
}

/* The scan code of an extended key, given at the call after its 0. */
int16_t pendingScan = -1;

} // namespace

/* ================================================================ 3. Keys */

int16_t keyPressed()
{
    if (pendingScan >= 0) {
        return 1;
    }
    if (standardInput() == INPUT_CONSOLE) {
        DosRegs r = dos::regs();
        r.ax = 0x0100;
        dos::interrupt(0x16, &r);
        return (int16_t)((r.flags & FLAG_ZERO) == 0);
    }
    dropLfOfEnter();
    return (int16_t)(peekInput() >= 0);
}

int16_t readKey()
{
    dos::consoleFlush();
    if (pendingScan >= 0) {
        int16_t scan = pendingScan;
        pendingScan = -1;
        return scan;
    }
    if (standardInput() == INPUT_CONSOLE) {
        DosRegs r = dos::regs();
        r.ax = 0x0000;
        dos::interrupt(0x16, &r);
        uint8_t ascii = (uint8_t)r.ax;
        uint8_t scan = (uint8_t)(r.ax >> 8);
        /* E0h with a scan code is a key of the enhanced keyboard's own. */
        if (ascii == 0 || (ascii == 0xE0 && scan != 0)) {
            pendingScan = scan;
            return 0;
        }
        return ascii;
    }
    dropLfOfEnter();
    int16_t c = peekInput();
    if (c < 0) {
        return ' '; /* no more keys: a pause goes on */
    }
    takeInput();
    if (c == '\r') {
        skipLf = 1;
        return 13;
    }
    if (c == '\n') {
        return 13;
    }
    return c;
}

/* ========================================================== 4. Line input */

namespace {

/* The console's line as DOS line input left it, its CR included: the rest
** after the bytes already taken. */
char lineBuffer[COMMAND_LINE_MAX + 3];
int16_t linePos;
int16_t lineEnd;      /* just past the CR */
int16_t atWordStart;  /* the byte at linePos starts the line or follows a blank */

const char CTRL_Z = 0x1A;

int16_t isBlank(int16_t c)
{
    return (int16_t)(c == ' ' || c == '\t' || c == '\r' || c == '\n');
}

/* Reads a console line with DOS line input. */
void readConsoleLine()
{
    lineBuffer[0] = (char)COMMAND_LINE_MAX;
    lineBuffer[1] = 0;
    DosRegs r = dos::regs();
    r.ax = 0x0A00;
    r.dx = dos::offsetOf(lineBuffer);
    dos::dos21(&r);
    /* DOS echoed the line and its CR; the LF moves below it. */
    dos::writeHandle(1, "\n", 1);
    linePos = 2;
    lineEnd = (int16_t)(2 + (uint8_t)lineBuffer[1] + 1);
    atWordStart = 1;
}

/* A Ctrl-Z where a word of a console line would start ends the input. */
int16_t atConsoleEnd()
{
    return (int16_t)(atWordStart && lineBuffer[linePos] == CTRL_Z);
}

} // namespace

void lineInputStart()
{
    dos::consoleFlush();
    if (standardInput() != INPUT_CONSOLE) {
        pendingScan = -1;
        skipLf = 0;
    }
}

int16_t lineInputPeek()
{
    if (standardInput() != INPUT_CONSOLE) {
        return peekInput();
    }
    if (linePos >= lineEnd) {
        readConsoleLine();
    }
    return atConsoleEnd() ? -1 : (int16_t)(uint8_t)lineBuffer[linePos];
}

void lineInputTake()
{
    if (standardInput() != INPUT_CONSOLE) {
        takeInput();
    } else if (atConsoleEnd()) {
        linePos = lineEnd;
    } else if (linePos < lineEnd) {
        atWordStart = isBlank(lineBuffer[linePos]);
        linePos++;
    }
}

void lineInputEnter()
{
    if (standardInput() != INPUT_CONSOLE) {
        skipLf = 1;
        dropLfOfEnter();
    }
}
