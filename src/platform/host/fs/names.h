/*
** names.h - how host names are spelled as DOS names, and how DOS patterns
** match: the rules are shared with the Windows build
** (platform/common/names.h).
*/
#ifndef TRAX_HOST_FS_NAMES_H
#define TRAX_HOST_FS_NAMES_H

#include "platform/common/names.h"

namespace host {
using namespace common;
} // namespace host

#endif
