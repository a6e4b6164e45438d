/*
** faults.h - chosen failures of host system calls, for the tests.
**
** Only a program built with TRAX_FAULT_INJECTION has them (the test build's
** trax-faults); the trax that is installed has none of this.  The wrappers
** of sys.cpp ask here before each call they may fail.
**
** TRAX_FAULTS, read once when the program starts, holds rules separated by
** ';':
**
**     OPERATION:TARGET[@N[+]][=ERRNO]
**
** OPERATION   the call that fails
**     open      opening a file (hostsys::openFile)
**     write     writing to a file trax opened (hostsys::writeFd)
**     full      the same, as on a full disk: ENOSPC unless told otherwise
**     close     closing a file trax opened: the descriptor is closed all
**               the same, as when a close reports lost data
**     rename    moving an entry (hostsys::renameNoReplaceAt, hostsys::renameAt,
**               hostsys::linkAt)
**     delete    removing a file (hostsys::unlinkAt, hostsys::unlinkPath)
**     rmdir     removing a directory (hostsys::removeDirAt)
**     opendir   reading a directory (hostsys::openDir, hostsys::readDirEntries)
**     diskfree  the free space of a drive (hostsys::fsStatFd)
**     memory    reading a directory's names (hostsys::readDirEntries), by
**               the walk or a helper, runs out of memory: std::bad_alloc,
**               as when no block is left for the names
**     vanish    nothing fails: right after a look at the entry (a
**               successful hostsys::statPath, or hostsys::lookedAt, which a
**               directory search calls for every entry it hands out) the
**               entry is deleted, a
**               directory with everything in it, as if someone else had
**               removed it between the search and its use
**     chdir     the same for directories only: a directory the search has
**               just read is gone when the walk changes into it
**
** TARGET      which calls: a number N (the N-th call of the operation, the
**             same as "*@N"), "*" (every one), or a name pattern with '*'
**             and '?' compared without regard to case with the last
**             component of the host path ("OUT.LST", "*.LOG") or, when it
**             holds a '/', with the whole host path.  write and close
**             count only descriptors that openFile or openAt gave (never
**             the console).
** @N, @N+     only the N-th matching call, or the N-th and every later one
**             (vanish and chdir: the N-th look; 1 unless told)
** =ERRNO      the error: a name (EACCES, EIO, ENOSPC, EROFS, ...) or a
**             number; each operation has a likely one of its own
**
** "trace" as a rule writes every call that could fail to standard error,
** one "operation host-path" line each, to find the calls a test means;
** and, as "stat host-path" and "dosattrib host-path", every stat of an
** entry by name (hostsys::statAt) and every read of an extended attribute
** (hostsys::getXattrAt), which never fail on request.
**
** A malformed value ends the program at its start: one line on standard
** error and exit code 1, so that a test never runs without its faults.
*/
#ifndef TRAX_HOST_FAULTS_H
#define TRAX_HOST_FAULTS_H

#ifdef TRAX_FAULT_INJECTION

#include <sys/stat.h>

namespace hostfaults {

enum Operation {
    OP_OPEN,
    OP_WRITE,
    OP_CLOSE,
    OP_RENAME,
    OP_DELETE,
    OP_RMDIR,
    OP_OPENDIR,
    OP_DISKFREE,
    OP_LOOK, /* a successful stat: what vanish and chdir watch */
    OP_MEMORY,
};

/* 0 when a call of `op` on host path `path` goes ahead; otherwise the error
** number it fails with. */
int failure(Operation op, const char* path);

/* The same for a call on a descriptor: only descriptors `opened` saw. */
int failureOnFd(Operation op, int fd);

/* The same for entry `name` of the directory open as `dirFd`: the rule is
** matched against the directory's host path and the name. */
int failureAt(Operation op, int dirFd, const char* name);

/* A descriptor openAt gave for entry `name` of `dirFd`. */
void openedAt(int fd, int dirFd, const char* name);

/* A search handed out entry `name` of `dirFd`: removes it when a vanish or
** chdir rule says so. */
void lookedAt(int dirFd, const char* name, bool isDir);

/* A stat of entry `name` of `dirFd`, and a read of one of its extended
** attributes: traced, never failed. */
void statedAt(int dirFd, const char* name);
void xattrReadAt(int dirFd, const char* name);

/* A descriptor openFile gave for `path`, and its end. */
void opened(int fd, const char* path);
void closed(int fd);

/* A successful stat of `path`: removes the entry when a vanish or chdir
** rule says so. */
void looked(const char* path, const struct stat& st);

} // namespace hostfaults

#endif

#endif
