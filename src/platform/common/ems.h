/*
** ems.h - the expanded-memory manager of the emulated PC (ems.cpp; INT 67h
** is the seam's emsCall), shared by the Linux and the Windows builds.
*/
#ifndef TRAX_COMMON_EMS_H
#define TRAX_COMMON_EMS_H

#include <cstdint>

namespace common {

/* What IOCTL 4400h gives for the manager's device EMMXXXX0: a device,
** not at its end of file, that takes IOCTL. */
const uint16_t EMM_DEVICE_INFO = 0x40C0;

/* Every page back to the profile's free pages; only the operating
** system's handle 0 open. */
void resetEmsManager();

} // namespace common

#endif
