/*
** handles.cpp - the DOS handles a program opens to look for a device,
** such as the expanded-memory manager's EMMXXXX0 (platform/common/ems.cpp),
** which opens when the profile says the manager is there.
*/
#include "platform/host/pc/handles.h"

#include <fcntl.h>

#include <string>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/streams.h"
#include "platform/common/ems.h"
#include "platform/host/sys.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"

namespace {

/* Handles 0 to 4 are the standard devices; a program's own start at 5. */
const uint16_t FIRST_HANDLE = 5;
const int HANDLE_COUNT = 15;

/* IOCTL device information words. */
const uint16_t INFO_CONSOLE = 0x80D3;
const uint16_t INFO_AUX = 0x80C0;
const uint16_t INFO_PRINTER = 0xA0C0;
const uint16_t INFO_NUL = 0x8084;
const uint16_t INFO_FILE_NOT_WRITTEN = 0x0040;

struct DosHandle {
    bool open;
    int fd;        /* a file's; -1 for a device */
    uint16_t info; /* what IOCTL 4400h gives */
};

DosHandle handles[HANDLE_COUNT];

/* The device name of the last component, upper case and without its
** extension, as DOS matches device names. */
std::string deviceBase(const char* name)
{
    std::string dir;
    std::string last;
    host::splitLastComponent(name, &dir, &last);
    if (!last.empty() && last.back() == ':') {
        last.pop_back();
    }
    return host::upperName(last.substr(0, last.find('.')));
}

/* The device information of a character device the name opens; 0 for a
** file. */
uint16_t deviceInfoOf(const char* name)
{
    if (host::machineProfile().emsPresent && deviceBase(name) == "EMMXXXX0") {
        return common::EMM_DEVICE_INFO;
    }
    switch (host::deviceOf(name)) {
    case host::DEVICE_NUL:
        return INFO_NUL;
    case host::DEVICE_CON:
        return INFO_CONSOLE;
    case host::DEVICE_LPT1:
    case host::DEVICE_LPT2:
    case host::DEVICE_LPT3:
        return INFO_PRINTER;
    case host::DEVICE_OTHER:
        return INFO_AUX;
    case host::DEVICE_NONE:
        break;
    }
    return 0;
}

/* Opens the file of a DOS name for reading; 0 with the descriptor and the
** drive (0 = A), or the DOS error. */
int16_t openForReading(const char* name, int* fd, int* drive)
{
    host::HostPath path;
    host::ResolveResult how = host::resolveDosPath(name, &path);
    if (how == host::RESOLVE_NO_DRIVE || how == host::RESOLVE_NO_PATH) {
        return DOS_PATH_NOT_FOUND;
    }
    if (how != host::RESOLVE_OK || !path.exists) {
        return DOS_FILE_NOT_FOUND;
    }
    if (path.kind != host::EntryKind::File) {
        return DOS_ACCESS_DENIED;
    }
    *fd = host::openEntry(path, host::OpenMode::Read);
    *drive = path.drive;
    return *fd >= 0 ? 0 : DOS_ACCESS_DENIED;
}

DosHandle* handleOf(uint16_t handle)
{
    if (handle < FIRST_HANDLE || handle >= FIRST_HANDLE + HANDLE_COUNT) {
        return nullptr;
    }
    DosHandle* h = &handles[handle - FIRST_HANDLE];
    return h->open ? h : nullptr;
}

} // namespace

void host::resetDosHandles()
{
    for (DosHandle& h : handles) {
        if (h.open && h.fd >= 0) {
            hostsys::closeFd(h.fd);
        }
        h = DosHandle{false, -1, 0};
    }
}

int16_t openDevice(const char* name, uint16_t* handle)
{
    if (name == nullptr || *name == 0) {
        return DOS_FILE_NOT_FOUND;
    }
    int slot = 0;
    while (slot < HANDLE_COUNT && handles[slot].open) {
        slot++;
    }
    if (slot == HANDLE_COUNT) {
        return DOS_TOO_MANY_FILES;
    }
    uint16_t info = deviceInfoOf(name);
    int fd = -1;
    if (info == 0) {
        int drive = 0;
        int16_t err = openForReading(name, &fd, &drive);
        if (err != 0) {
            return err;
        }
        info = static_cast<uint16_t>(INFO_FILE_NOT_WRITTEN | (drive & 0x3F));
    }
    handles[slot] = DosHandle{true, fd, info};
    *handle = static_cast<uint16_t>(FIRST_HANDLE + slot);
    return 0;
}

int16_t deviceInfo(uint16_t handle, uint16_t* info)
{
    static const uint16_t standard[FIRST_HANDLE] = {INFO_CONSOLE, INFO_CONSOLE, INFO_CONSOLE, INFO_AUX,
                                                    INFO_PRINTER};
    if (handle < FIRST_HANDLE) {
        *info = standard[handle];
        return 0;
    }
    DosHandle* h = handleOf(handle);
    if (h == nullptr) {
        return DOS_INVALID_HANDLE;
    }
    *info = h->info;
    return 0;
}

void closeHandle(uint16_t handle)
{
    DosHandle* h = handleOf(handle);
    if (h == nullptr) {
        return;
    }
    if (h->fd >= 0) {
        hostsys::closeFd(h->fd);
    }
    *h = DosHandle{false, -1, 0};
}
