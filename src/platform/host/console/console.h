/*
** console.h - the console of the Linux layer: code page 437 output on
** the host's terminal or pipe, and the keyboard read from standard input
** through one shared input buffer.
*/
#ifndef TRAX_HOST_CONSOLE_CONSOLE_H
#define TRAX_HOST_CONSOLE_CONSOLE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

/* ------------------------------------------------------------ encoding */

/* The UTF-8 bytes of code page 437 character `c` into `out`; the length. */
int cp437ToUtf8(unsigned char c, char out[4]);

/* The code page 437 byte of a Unicode character; -1 when it has none.
** Characters below 0x80 are themselves. */
int cp437FromUnicode(uint32_t codePoint);

/* UTF-8 text in code page 437; characters without a code page 437 byte,
** and bytes that are not UTF-8, become '?'. */
std::string utf8ToCp437(const char* text);

enum ConsoleEncoding {
    ENCODING_FROM_LOCALE, /* UTF-8 when the locale's character set is */
    ENCODING_RAW,         /* bytes as they are */
    ENCODING_UTF8,
};

void setConsoleEncoding(ConsoleEncoding encoding);

/* true when console text is translated to and from UTF-8. */
bool consoleUsesUtf8();

/* ------------------------------------------------------------ output */

/* Where console output goes (standard output unless set here). */
void setConsoleOutput(int fd);

/* Writes code page 437 bytes to the console (buffered). */
void consoleWrite(const char* bytes, size_t n);

void consoleFlush();

/* Counts every console output as lost from now on (standard output was
** closed when the program started). */
void setConsoleOutputLost();
/* true when console output goes to a terminal. */
bool outputIsTerminal();

/* At the end of the run: on a terminal, ends the line that the last output
** left open (the cursor inside it, or text after a carriage return), so
** that the shell's prompt starts on a line of its own; then flushes. */
void consoleEndLine();

/* ------------------------------------------------------------ input */

/* Where keys come from (standard input unless set here); forgets
** all buffered input. */
void setConsoleInput(int fd);

/* The next byte of standard input as a line input reads it (a line at a
** time, with echo, on a terminal), without taking it; -1 at the end. */
int consolePeekByte();

/* Takes the byte consolePeekByte gave. */
void consoleTakeByte();

/* ------------------------------------------------------------ terminal */

/* Puts the terminal mode back when a key read changed it. */
void restoreTerminal();

/* Installs the handlers that put the terminal back on SIGINT, SIGTERM,
** SIGHUP and SIGQUIT before the signal takes its default course. */
void installTerminalGuards();

} // namespace host

#endif
