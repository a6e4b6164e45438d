/*
** cp437.h - code page 437 and UTF-8 (platform/common/cp437.h), and the
** console's encoding.
*/
#ifndef TRAX_HOST_CONSOLE_CP437_H
#define TRAX_HOST_CONSOLE_CP437_H

#include "platform/common/cp437.h"

namespace host {

using namespace common;

enum ConsoleEncoding {
    ENCODING_FROM_LOCALE, /* UTF-8 when the locale's character set is */
    ENCODING_RAW,         /* bytes as they are */
    ENCODING_UTF8,
};

void setConsoleEncoding(ConsoleEncoding encoding);

/* true when console text is translated to and from UTF-8. */
bool consoleUsesUtf8();

} // namespace host

#endif
