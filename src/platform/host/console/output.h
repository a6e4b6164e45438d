/*
** output.h - console output on the host's terminal or pipe.
*/
#ifndef TRAX_HOST_CONSOLE_OUTPUT_H
#define TRAX_HOST_CONSOLE_OUTPUT_H

#include <cstddef>

namespace host {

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

} // namespace host

#endif
