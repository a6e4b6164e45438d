/*
** profile.cpp - the profile the machine runs with: the file TRAX_MACHINE
** names, read here and parsed by platform/common/profile.cpp.
*/
#include "platform/host/pc/profile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/common/profile.h"
#include "platform/host/pc/handles.h"
#include "platform/host/fs/drives.h"
#include "platform/host/sys.h"

extern char** environ;

namespace {

common::MachineProfile activeProfile;
bool configured = false;

} // namespace

/* What the emulated PC's shared parts (platform/common/) take from the
** Linux build. */
const common::MachineProfile& common::activeMachine() { return host::machineProfile(); }

uint32_t common::environmentStringBytes()
{
    uint32_t bytes = 1;
    for (char** e = environ; e != nullptr && *e != nullptr; e++) {
        bytes += static_cast<uint32_t>(strlen(*e)) + 1;
    }
    return bytes;
}

int16_t common::lastDrive()
{
    int16_t last = 0;
    for (int d = 0; d < host::DRIVE_COUNT; d++) {
        if (host::driveMapped(d)) {
            last = static_cast<int16_t>(d + 1);
        }
    }
    return last;
}

int host::readProfile(const char* path, common::MachineProfile* out, char* err, size_t errSize)
{
    if (path == nullptr || *path == 0) {
        *out = common::MachineProfile();
        return 0;
    }
    int fd = hostsys::openFile(path, O_RDONLY);
    FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) {
            hostsys::closeFd(fd);
        }
        snprintf(err, errSize, "TRAX_MACHINE: cannot read %s: %s", path, strerror(errno));
        return -1;
    }
    return common::readProfileFile(file, path, out, err, errSize);
}

int host::configureMachine(const char* path, char* err, size_t errSize)
{
    common::MachineProfile next;
    if (readProfile(path, &next, err, errSize) != 0) {
        return -1;
    }
    activeProfile = next;
    configured = true;
    /* The one place the machine's parts are put back to their start. */
    common::resetMachine();
    resetDosHandles();
    return 0;
}

const common::MachineProfile& host::machineProfile()
{
    if (!configured) {
        char err[512];
        if (configureMachine(getenv("TRAX_MACHINE"), err, sizeof err) != 0) {
            configureMachine(nullptr, err, sizeof err);
        }
    }
    return activeProfile;
}
