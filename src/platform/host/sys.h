/*
** sys.h - the host system calls the Linux layer makes, each behind a
** small named wrapper.
**
** Every call into the host that can fail goes through one of these, so that
** fault injection (faults.h) can make a chosen call fail without the callers
** knowing.  The wrappers keep the host's conventions: -1 and errno
** on failure.  EINTR is retried where a retry is always right.
*/
#ifndef TRAX_HOST_SYS_H
#define TRAX_HOST_SYS_H

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hostsys {

int openFile(const char* path, int flags, mode_t mode = 0);
ssize_t readFd(int fd, void* buf, size_t n);
ssize_t writeFd(int fd, const void* buf, size_t n); /* writes all of buf or fails */
int closeFd(int fd);
off_t seekFd(int fd, off_t offset, int whence);
int truncateFd(int fd, off_t length);
int statFd(int fd, struct stat* st);
/* fcntl F_GETFD: -1 with EBADF when `fd` is not open. */
int descriptorFlags(int fd);
int duplicateFd(int from, int to); /* dup2 */
/* fcntl F_DUPFD_CLOEXEC: a new descriptor of the same open file, the
** lowest free one from `lowest` on. */
int copyFd(int fd, int lowest);
int makePipe(int fds[2]);          /* pipe2 with O_CLOEXEC */
int setFdTimes(int fd, const struct timespec times[2]); /* futimens */
/* The status register of the parallel port open as `fd` (LPGETSTATUS). */
int printerPortStatus(int fd, int* reg);

int statPath(const char* path, struct stat* st);  /* follows links */
int accessPath(const char* path, int mode);
char* realPath(const char* path, char* resolved); /* resolved: PATH_MAX bytes */
char* currentHostDir(char* buf, size_t size);

DIR* openDir(const char* path);
struct dirent* readDir(DIR* dir); /* 0 at the end */
int closeDir(DIR* dir);

/* inotify: a non-blocking, close-on-exec instance; a watch on the
** directory open as `dirFd` (through /proc/self/fd); its removal; a read
** of what is queued (-1 with EAGAIN when nothing is). */
int watchOpen();
int watchDirectory(int watchFd, int dirFd, uint32_t mask);
int unwatch(int watchFd, int wd);
ssize_t readWatchEvents(int watchFd, void* buf, size_t size);

/* ---- calls relative to a directory descriptor: the file-system layer's */

/* openat; O_CLOEXEC always. */
int openAt(int dirFd, const char* name, int flags, mode_t mode = 0);
/* fstatat; `follow` false: AT_SYMLINK_NOFOLLOW. */
int statAt(int dirFd, const char* name, struct stat* st, bool follow);
/* The same without following a link (`name` empty: the directory open as
** `dirFd` itself), and the mount the entry lies on: `mount` is the
** kernel's mount id, 0 where the kernel does not tell it. */
int statAtOnMount(int dirFd, const char* name, struct stat* st, uint64_t* mount);
/* getdents64 into `buf`: bytes read, 0 at the end, -1 on error. */
ssize_t readDirEntries(int dirFd, void* buf, size_t size);
int unlinkAt(int dirFd, const char* name);
int removeDirAt(int dirFd, const char* name);
int makeDirAt(int dirFd, const char* name, mode_t mode);
/* renameat2 with RENAME_NOREPLACE; never replaces. */
int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to);
int linkAt(int fromDir, const char* from, int toDir, const char* to);
/* renameat: replaces an existing `to`. */
int renameAt(int fromDir, const char* from, int toDir, const char* to);
int changeModeFd(int fd, mode_t mode);            /* fchmod */
int changeOwnerFd(int fd, uid_t uid, gid_t gid);  /* fchown */
int changeModeAt(int dirFd, const char* name, mode_t mode);
int fsTypeFd(int fd, long* type);
int fsStatFd(int fd, struct statvfs* out);
/* user attribute `attr` of entry `name` (through a link when `follow`). */
ssize_t getXattrAt(int dirFd, const char* name, const char* attr, void* buf, size_t size,
                   bool follow);
int setXattrAt(int dirFd, const char* name, const char* attr, const void* value, size_t size);
/* The short names of a vfat directory (VFAT_IOCTL_READDIR_BOTH), read
** through a descriptor of its own: `out` gets pairs of the name readdir
** shows and the 8.3 name on the disk.  -1 when the file system has none. */
int readFatShortNames(int dirFd, std::vector<std::pair<std::string, std::string>>* out);
int getFatAttributesAt(int dirFd, const char* name, uint32_t* attr);
int setFatAttributesAt(int dirFd, const char* name, uint32_t attr);

/* A search handed out entry `name` of `dirFd` (for the fault rules that
** make entries vanish after a search saw them). */
void lookedAt(int dirFd, const char* name, bool isDir);

/* The calling thread is a helper of the file-system layer: fault rules
** neither count nor fail its calls. */
void markHelperThread();
bool onHelperThread();

int unlinkPath(const char* path);

int pollFds(struct pollfd* fds, nfds_t n, int timeoutMs);
int isTerminal(int fd);
int getTermios(int fd, struct termios* t);
int setTermios(int fd, const struct termios* t);

/* Starts `file` (searched on PATH when it holds no '/') in the directory
** open as `dirFd` (-1: this process's).  0 or an error number, as
** posix_spawn. */
int spawnProcess(pid_t* pid, const char* file, int dirFd, char* const argv[],
                 char* const envp[]);
/* The same with file actions of the caller's: `searchPath` false runs
** `file` as it is named (posix_spawn), true searches PATH (posix_spawnp). */
int spawnWithActions(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                     char* const argv[], char* const envp[], bool searchPath);
pid_t waitProcess(pid_t pid, int* status);

int setSignalAction(int sig, const struct sigaction* act, struct sigaction* old);
/* The default action for `sig` again, and `sig` raised: both safe in a
** signal handler. */
void defaultSignal(int sig);
int raiseSignal(int sig);

/* The home directory of the user running the program; 0 when unknown. */
const char* userHome();

int clockNow(struct timespec* ts);
time_t secondsNow(); /* time(2) */
int monotonicNow(struct timespec* ts);
/* The coarse clock the file systems take their times from. */
int coarseClockNow(struct timespec* ts);

int getDescriptorLimit(struct rlimit* limit);
int setDescriptorLimit(const struct rlimit* limit);
struct tm* localTime(const time_t* t, struct tm* out);

} // namespace hostsys

#endif
