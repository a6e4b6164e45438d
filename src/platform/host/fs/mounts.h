/*
** mounts.h - what is mounted where: the pseudo file systems a drive never
** shows, and what each device's file system can do.
**
** Pseudo file systems.  Kernel and virtual file systems (proc, sysfs,
** cgroup, ...) hold no files of anyone's: a directory with one mounted on
** it is never shown inside a drive, so a drive on "/" does not walk /proc
** or /sys.  Where they are mounted is read from /proc/self/mountinfo when
** the first drive root is opened (readPseudoMounts), and again at the first
** one after forgetPseudoMounts.  A later mount on the same point covers an
** earlier one.  The table read is never changed: a new reading that
** differs is a new table, and helper threads that still read the one
** before read it whole.
**
** Devices.  Per device (dev_t), what its file system is, asked once with
** one statfs: whether its times are no finer than two seconds (anything
** but ext2/3/4, xfs, btrfs, tmpfs, ramfs, f2fs and overlayfs), and whether
** it is FAT (vfat, msdos: the short names and attributes the kernel
** keeps).  A statfs that fails is asked again next time; until one
** answers, the device counts as coarse and as no FAT.  A device whose
** file system answered that it keeps no extended attributes is remembered
** as such.  Safe on any thread.
*/
#ifndef TRAX_HOST_FS_MOUNTS_H
#define TRAX_HOST_FS_MOUNTS_H

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace host {

/* Reads where the pseudo file systems are mounted, unless read since the
** last forgetPseudoMounts.  On the walk's thread. */
void readPseudoMounts();

/* true when a pseudo file system is mounted on a directory inside host
** directory `hostPath`: then its entries are checked by isPseudoMount. */
bool holdsPseudoMount(const std::string& hostPath);

/* true when a pseudo file system is mounted on host path `path`. */
bool isPseudoMount(const std::string& path);

/* Mounts made during a run.  The ids of the mounts there were when the
** table was read (the first drive root opened) are kept with it.  A
** directory on another mount than the level it lies in is entered only
** when that mount was there then: one made since (a bind mount over a
** directory of the drive, say) may bring any directory of the machine
** into the drive, and is not entered.  true when a directory on mount
** `mount` below a level on `parentMount` may be entered (ids as statx
** gives them; 0: unknown, which passes). */
bool mayEnterMount(uint64_t parentMount, uint64_t mount);

/* true when the times of the file system of device `dev` (the directory
** open as `fd` is on it) are no finer than two seconds. */
bool coarseTimes(int fd, dev_t dev);

/* true when device `dev` (the directory open as `fd` is on it) holds a FAT
** file system (vfat, msdos). */
bool fatDevice(int fd, dev_t dev);

/* true when the file system of `dev` answered that it keeps no extended
** attributes; noteNoXattrs records that answer. */
bool keepsNoXattrs(dev_t dev);
void noteNoXattrs(dev_t dev);

/* Forgets what is known of the devices. */
void forgetDevices();

/* The pseudo mounts are read again at the next drive root opened. */
void forgetPseudoMounts();

} // namespace host

#endif
