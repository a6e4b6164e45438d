/*
** streams.h - the text streams and DOS devices of the Linux layer.
*/
#ifndef TRAX_HOST_FS_STREAMS_H
#define TRAX_HOST_FS_STREAMS_H

#include <sys/types.h>

struct TextStream;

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
    DEVICE_OTHER, /* AUX, CLOCK$, COM1..COM9, LPT4..LPT9: no stream reaches them */
};

/* The device a DOS name opens: the last component without regard to case,
** with or without a trailing colon and whatever its extension, in any
** directory.  PRN is LPT1. */
Device deviceOf(const char* name);

/* The identity of the file a stream is open on; false for a device. */
bool streamIdentity(TextStream* s, dev_t* dev, ino_t* ino);

} // namespace host

#endif
