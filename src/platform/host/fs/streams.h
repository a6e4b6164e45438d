/*
** streams.h - the text streams and DOS devices of the Linux layer.
*/
#ifndef TRAX_HOST_FS_STREAMS_H
#define TRAX_HOST_FS_STREAMS_H

namespace host {

/* Number of streams open at once. */
const int STREAM_COUNT = 8;

enum Device {
    DEVICE_NONE = 0, /* a file */
    DEVICE_NUL,
    DEVICE_CON,
    DEVICE_LPT1,
    DEVICE_LPT2,
    DEVICE_LPT3,
};

/* The device a DOS name opens: the last component without regard to case,
** with or without a trailing colon and whatever its extension, in any
** directory.  PRN is LPT1. */
Device deviceOf(const char* name);

} // namespace host

#endif
