/*
** profile.h - reading the machine profile, the INI file TRAX_MACHINE
** names, into the record of machine.h: the same reading, the same
** results and the same messages on Linux and on Windows.  Each platform
** reads the file's bytes itself (and says when it cannot).
*/
#ifndef TRAX_COMMON_PROFILE_H
#define TRAX_COMMON_PROFILE_H

#include <stdio.h>

#include <cstddef>
#include <string>

#include "platform/common/machine.h"

namespace common {

/* Parses `text`, the whole of the profile file `path` (named in the
** messages and kept as the profile's source).  On a malformed profile
** returns -1 with one line of explanation in `err` ("TRAX_MACHINE:
** PATH:LINE: what") and leaves `out` untouched; 0 otherwise. */
int parseProfile(const char* path, const std::string& text, MachineProfile* out, char* err, size_t errSize);

/* Reads the profile file open as `file` to its end (a read that fails ends
** it, as the end of the file would), closes it and parses it as
** parseProfile does. */
int readProfileFile(FILE* file, const char* path, MachineProfile* out, char* err, size_t errSize);

} // namespace common

#endif
