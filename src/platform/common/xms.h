/*
** xms.h - the extended-memory driver of the emulated PC (xms.cpp; the
** seam's multiplexInterrupt and callXmsEntry), shared by the Linux and the
** Windows builds.
*/
#ifndef TRAX_COMMON_XMS_H
#define TRAX_COMMON_XMS_H

namespace common {

/* The profile's free blocks, no handle out, the HMA and A20 as at start. */
void resetXmsDriver();

} // namespace common

#endif
