/*
** printers.h - what the Linux layer tells of the machine: the printer
** ports LPT1..LPT3.
**
** A port writes to what the machine profile maps it to: a device file
** (/dev/lp0..lp2 by default), a plain file (appended to) or a CUPS queue.
*/
#ifndef TRAX_HOST_PC_PRINTERS_H
#define TRAX_HOST_PC_PRINTERS_H

#include <string>

namespace host {

/* The host device file of printer port `port` (0 = LPT1) when the profile
** maps it to none: /dev/lp0 .. */
std::string defaultPrinterDevice(int port);

/* The host path port `port` writes to: its device or file; empty for a CUPS
** queue. */
std::string printerDevice(int port);

/* true when the port's status byte says the printer is ready. */
bool printerReady(int port);

/* The host directory that holds the default printer devices ("/dev"). */
void setPrinterDeviceDir(const char* dir);

/* true when the port leads anywhere: the profile maps it, or its default
** device exists.  The equipment word counts these. */
bool printerPresent(int port);

/* Opens port `port` for writing: a descriptor, -1 when it cannot be
** opened.  For a CUPS queue it is a temporary file that collects the text. */
int openPrinterOutput(int port);

/* Closes what openPrinterOutput gave; for a CUPS queue the collected text
** (code page 437, sent as UTF-8) goes to `lp -d QUEUE`.  0, or -1 when the
** output was lost. */
int closePrinterOutput(int port, int fd);

} // namespace host

#endif
