/*
** space.cpp - the free and total space of a drive: the file system that
** holds the drive's root directory.
*/
#include <sys/statvfs.h>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/levels.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

int16_t diskFree(int16_t drive, DiskSpace* out)
{
    int index = drive == 0 ? host::currentDriveIndex() : drive - 1;
    if (!host::driveMapped(index)) {
        return DOS_INVALID_DRIVE;
    }
    struct statvfs fs;
    host::LevelRef root = host::currentLevel(index);
    while (root != nullptr && root->parent != nullptr) {
        root = root->parent;
    }
    if (root == nullptr || hostsys::fsStatFd(root->fd, &fs) != 0) {
        return DOS_INVALID_DRIVE;
    }
    uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    host::scaleDiskSpace(static_cast<uint64_t>(fs.f_blocks) * unit,
                         static_cast<uint64_t>(fs.f_bavail) * unit, out);
    return 0;
}
