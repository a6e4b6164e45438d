/*
** naming.h - how an alias is made and numbered, and which entry of a
** directory owns which DOS name: shared with the Windows build
** (platform/common/naming.h).
*/
#ifndef TRAX_HOST_FS_NAMING_H
#define TRAX_HOST_FS_NAMING_H

#include "platform/common/naming.h"

namespace host {
using namespace common;
} // namespace host

#endif
