/*
** text.h - small helpers of the host layer's text: ASCII case and lists
** (platform/common/text.h, shared with the Windows build).
*/
#ifndef TRAX_HOST_CONSOLE_TEXT_H
#define TRAX_HOST_CONSOLE_TEXT_H

#include "platform/common/text.h"

namespace host {

using common::lowerText;
using common::splitList;

} // namespace host

#endif
