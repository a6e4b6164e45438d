/*
** hostmachine.h - what the Linux layer tells of the machine: printers.
*/
#ifndef TRAX_HOSTMACHINE_H
#define TRAX_HOSTMACHINE_H

#include <string>

namespace host {

/* The host device file of printer port `port` (0 = LPT1): /dev/lp0 .. */
std::string printerDevice(int port);

/* true when the printer's device file exists and may be written. */
bool printerReady(int port);

/* The host directory that holds the printer devices ("/dev"). */
void setPrinterDeviceDir(const char* dir);

} // namespace host

#endif
