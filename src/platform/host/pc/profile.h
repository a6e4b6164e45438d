/*
** profile.h - the machine profile: what the emulated PC of the Linux layer
** looks like, read from the INI file TRAX_MACHINE names.
**
** The record and its defaults (the machine without a profile, which
** follows the host where it has an answer) are in platform/common/
** machine.h, shared with the Windows build.  A profile changes only the
** keys it gives.
*/
#ifndef TRAX_HOST_PC_PROFILE_H
#define TRAX_HOST_PC_PROFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/machine.h"
#include "platform/platform.h"

namespace host {

using namespace common;

/* Reads a profile file; `path` null or empty gives the defaults.  On a
** malformed file returns -1 with one line of explanation in `err` and
** leaves `out` untouched; 0 otherwise. */
int readProfile(const char* path, MachineProfile* out, char* err, size_t errSize);

/* Makes the profile at `path` (null or empty: none) the machine's and puts
** the emulated memory managers, handles and real-mode addresses back to
** their state at start.  -1 and `err` on a malformed file; the machine is
** then unchanged. */
int configureMachine(const char* path, char* err, size_t errSize);

/* The machine's profile; the first use without configureMachine reads
** TRAX_MACHINE and falls back to the defaults when it cannot be read. */
const MachineProfile& machineProfile();

} // namespace host

#endif
