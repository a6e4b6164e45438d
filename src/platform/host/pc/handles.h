/*
** handles.h - the DOS handles a program of the emulated PC opens to look
** for a device (handles.cpp: the seam's openDevice, deviceInfo and
** closeHandle).
*/
#ifndef TRAX_HOST_PC_HANDLES_H
#define TRAX_HOST_PC_HANDLES_H

namespace host {

/* Every handle a program opened closed. */
void resetDosHandles();

} // namespace host

#endif
