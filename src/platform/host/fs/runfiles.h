/*
** runfiles.h - the run's own files, held by identity: its output, log, the
** log's backup and its list file.  The walk hands none of them to a
** command, and the built-in interpreter writes, renames and deletes none.
*/
#ifndef TRAX_HOST_FS_RUNFILES_H
#define TRAX_HOST_FS_RUNFILES_H

#include "platform/host/fs/drives.h"

namespace host {

/* true when the entry `path` names is a held run file: the entry itself,
** or the file a link to a regular file leads to. */
bool isRunFile(const HostPath& path);

/* true when the file of this device and inode is a held run file. */
bool isRunFileIdentity(dev_t dev, ino_t ino);

} // namespace host

#endif
