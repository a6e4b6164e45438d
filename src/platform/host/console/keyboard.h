/*
** keyboard.h - the keyboard read from standard input through one shared
** input buffer, and the terminal mode key reads change.
*/
#ifndef TRAX_HOST_CONSOLE_KEYBOARD_H
#define TRAX_HOST_CONSOLE_KEYBOARD_H



namespace host {

/* Where keys come from (standard input unless set here); forgets
** all buffered input. */
void setConsoleInput(int fd);

/* Standard input is taken for data (a list read from CON): keys and the
** answers to questions come from the controlling terminal (/dev/tty)
** from now on when there is one, else none come at all, as at the end of
** input.  Gives standard input's descriptor for the data; -1 when it is a
** terminal itself or input was read already, which then stays shared. */
int keysFromTerminal();

/* The next byte of standard input as a line input reads it (a line at a
** time, with echo, on a terminal), without taking it; -1 at the end. */
int consolePeekByte();

/* Takes the byte consolePeekByte gave. */
void consoleTakeByte();

/* Puts the terminal mode back when a key read changed it. */
void restoreTerminal();

/* Installs the handlers that put the terminal back on SIGINT, SIGTERM,
** SIGHUP and SIGQUIT before the signal takes its default course. */
void installTerminalGuards();

} // namespace host

#endif
