/*
** sys.cpp - the named wrappers over the host system calls (see sys.h).
**
** In a program built with TRAX_FAULT_INJECTION (the tests' trax-faults) the
** wrappers that can fail first ask faults.h whether this call is to fail;
** in any other build the questions compile to nothing.
*/
#include "platform/host/sys.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/msdos_fs.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "platform/host/faults.h"

#ifdef TRAX_FAULT_INJECTION
/* Returns `failed` with errno set when the fault rules fail this call. */
#define FAULT_ON_PATH(op, path, failed)                          \
    do {                                                         \
        int chosen_ = hostfaults::failure(hostfaults::op, path); \
        if (chosen_ != 0) {                                      \
            errno = chosen_;                                     \
            return failed;                                       \
        }                                                        \
    } while (0)
#define FAULT_ON_FD(op, fd, failed)                                 \
    do {                                                            \
        int chosen_ = hostfaults::failureOnFd(hostfaults::op, fd); \
        if (chosen_ != 0) {                                         \
            errno = chosen_;                                        \
            return failed;                                          \
        }                                                           \
    } while (0)
#define FAULT_AT(op, dirFd, name, failed)                                  \
    do {                                                                   \
        int chosen_ = hostfaults::failureAt(hostfaults::op, dirFd, name); \
        if (chosen_ != 0) {                                                \
            errno = chosen_;                                               \
            return failed;                                                 \
        }                                                                  \
    } while (0)
#else
#define FAULT_AT(op, dirFd, name, failed) \
    do {                                  \
    } while (0)
#define FAULT_ON_PATH(op, path, failed) \
    do {                                \
    } while (0)
#define FAULT_ON_FD(op, fd, failed) \
    do {                            \
    } while (0)
#endif

namespace hostsys {

int openFile(const char* path, int flags, mode_t mode)
{
    FAULT_ON_PATH(OP_OPEN, path, -1);
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
#ifdef TRAX_FAULT_INJECTION
    hostfaults::opened(fd, path);
#endif
    return fd;
}

ssize_t readFd(int fd, void* buf, size_t n)
{
    ssize_t got;
    do {
        got = ::read(fd, buf, n);
    } while (got < 0 && errno == EINTR);
    return got;
}

ssize_t writeFd(int fd, const void* buf, size_t n)
{
    FAULT_ON_FD(OP_WRITE, fd, -1);
    const char* p = static_cast<const char*>(buf);
    size_t left = n;
    while (left > 0) {
        ssize_t put = ::write(fd, p, left);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        p += put;
        left -= static_cast<size_t>(put);
    }
    return static_cast<ssize_t>(n);
}

int closeFd(int fd)
{
#ifdef TRAX_FAULT_INJECTION
    /* A failed close has closed the descriptor all the same, as close(2)
    ** does when it reports data lost on the way to the disk. */
    int chosen = hostfaults::failureOnFd(hostfaults::OP_CLOSE, fd);
    hostfaults::closed(fd);
    if (chosen != 0) {
        ::close(fd);
        errno = chosen;
        return -1;
    }
#endif
    return ::close(fd);
}
off_t seekFd(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int truncateFd(int fd, off_t length) { return ::ftruncate(fd, length); }
int statFd(int fd, struct stat* st) { return ::fstat(fd, st); }
int descriptorFlags(int fd) { return ::fcntl(fd, F_GETFD); }
int duplicateFd(int from, int to) { return ::dup2(from, to); }
int copyFd(int fd, int lowest) { return ::fcntl(fd, F_DUPFD_CLOEXEC, lowest); }
int makePipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC); }
int setFdTimes(int fd, const struct timespec times[2]) { return ::futimens(fd, times); }
int printerPortStatus(int fd, int* reg) { return ::ioctl(fd, LPGETSTATUS, reg); }

int statPath(const char* path, struct stat* st)
{
    int result = ::stat(path, st);
#ifdef TRAX_FAULT_INJECTION
    if (result == 0) {
        hostfaults::looked(path, *st);
    }
#endif
    return result;
}
int accessPath(const char* path, int mode) { return ::access(path, mode); }
char* realPath(const char* path, char* resolved) { return ::realpath(path, resolved); }
char* currentHostDir(char* buf, size_t size) { return ::getcwd(buf, size); }

DIR* openDir(const char* path)
{
    FAULT_ON_PATH(OP_OPENDIR, path, nullptr);
    return ::opendir(path);
}
struct dirent* readDir(DIR* dir) { return ::readdir(dir); }
int closeDir(DIR* dir) { return ::closedir(dir); }

int unlinkPath(const char* path)
{
    FAULT_ON_PATH(OP_DELETE, path, -1);
    return ::unlink(path);
}

/* ------------------------------------------------ relative to a directory */

int openAt(int dirFd, const char* name, int flags, mode_t mode)
{
    FAULT_AT(OP_OPEN, dirFd, name, -1);
    int fd;
    do {
        fd = ::openat(dirFd, name, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
#ifdef TRAX_FAULT_INJECTION
    hostfaults::openedAt(fd, dirFd, name);
#endif
    return fd;
}

int watchOpen()
{
    return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

int watchDirectory(int watchFd, int dirFd, uint32_t mask)
{
    char path[40];
    snprintf(path, sizeof path, "/proc/self/fd/%d", dirFd);
    return ::inotify_add_watch(watchFd, path, mask);
}

int unwatch(int watchFd, int wd)
{
    return ::inotify_rm_watch(watchFd, wd);
}

ssize_t readWatchEvents(int watchFd, void* buf, size_t size)
{
    return ::read(watchFd, buf, size);
}

int statAt(int dirFd, const char* name, struct stat* st, bool follow)
{
#ifdef TRAX_FAULT_INJECTION
    hostfaults::statedAt(dirFd, name);
#endif
    return ::fstatat(dirFd, name, st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
}

int statAtOnMount(int dirFd, const char* name, struct stat* st, uint64_t* mount)
{
    *mount = 0;
#ifdef TRAX_FAULT_INJECTION
    if (*name != 0) {
        hostfaults::statedAt(dirFd, name);
    }
#endif
    struct statx x;
    int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name == 0 ? AT_EMPTY_PATH : 0);
    if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &x) != 0) {
        if (errno != ENOSYS) {
            return -1;
        }
        return *name == 0 ? ::fstat(dirFd, st) : ::fstatat(dirFd, name, st, AT_SYMLINK_NOFOLLOW);
    }
    memset(st, 0, sizeof *st);
    st->st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st->st_ino = x.stx_ino;
    st->st_mode = x.stx_mode;
    st->st_nlink = x.stx_nlink;
    st->st_uid = x.stx_uid;
    st->st_gid = x.stx_gid;
    st->st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
    st->st_size = static_cast<off_t>(x.stx_size);
    st->st_blksize = static_cast<blksize_t>(x.stx_blksize);
    st->st_blocks = static_cast<blkcnt_t>(x.stx_blocks);
    st->st_atim = {x.stx_atime.tv_sec, x.stx_atime.tv_nsec};
    st->st_mtim = {x.stx_mtime.tv_sec, x.stx_mtime.tv_nsec};
    st->st_ctim = {x.stx_ctime.tv_sec, x.stx_ctime.tv_nsec};
    if ((x.stx_mask & STATX_MNT_ID) != 0) {
        *mount = x.stx_mnt_id;
    }
    return 0;
}

ssize_t readDirEntries(int dirFd, void* buf, size_t size)
{
#ifdef TRAX_FAULT_INJECTION
    if (hostfaults::failureAt(hostfaults::OP_MEMORY, dirFd, ".") != 0) {
        throw std::bad_alloc(); /* as a block for the names would */
    }
#endif
    FAULT_AT(OP_OPENDIR, dirFd, ".", -1);
    long got;
    do {
        got = ::syscall(SYS_getdents64, dirFd, buf, size);
    } while (got < 0 && errno == EINTR);
    return static_cast<ssize_t>(got);
}

int unlinkAt(int dirFd, const char* name)
{
    FAULT_AT(OP_DELETE, dirFd, name, -1);
    return ::unlinkat(dirFd, name, 0);
}

int removeDirAt(int dirFd, const char* name)
{
    FAULT_AT(OP_RMDIR, dirFd, name, -1);
    return ::unlinkat(dirFd, name, AT_REMOVEDIR);
}

int makeDirAt(int dirFd, const char* name, mode_t mode) { return ::mkdirat(dirFd, name, mode); }

int renameNoReplaceAt(int fromDir, const char* from, int toDir, const char* to)
{
    FAULT_AT(OP_RENAME, fromDir, from, -1);
    return ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
}

int linkAt(int fromDir, const char* from, int toDir, const char* to)
{
    FAULT_AT(OP_RENAME, fromDir, from, -1);
    return ::linkat(fromDir, from, toDir, to, 0);
}

int renameAt(int fromDir, const char* from, int toDir, const char* to)
{
    FAULT_AT(OP_RENAME, fromDir, from, -1);
    return ::renameat(fromDir, from, toDir, to);
}

int changeModeAt(int dirFd, const char* name, mode_t mode) { return ::fchmodat(dirFd, name, mode, 0); }

int changeModeFd(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int changeOwnerFd(int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); }

int fsTypeFd(int fd, long* type)
{
    struct statfs st;
    if (::fstatfs(fd, &st) != 0) {
        return -1;
    }
    *type = static_cast<long>(st.f_type);
    return 0;
}

int fsStatFd(int fd, struct statvfs* out)
{
    FAULT_AT(OP_DISKFREE, fd, ".", -1);
    return ::fstatvfs(fd, out);
}

/* getxattrat(2) and setxattrat(2), Linux 6.13: attributes of an entry
** relative to a directory descriptor.  Older kernels say ENOSYS once; the
** entry is then named through the descriptor's /proc link. */
#if defined(__x86_64__) || defined(__aarch64__)
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#endif

namespace {

struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

std::atomic<bool> noXattrAt{false};

/* "/proc/self/fd/N/name": the entry reached through the held descriptor. */
bool procPath(int dirFd, const char* name, char* out, size_t size)
{
    int n = snprintf(out, size, "/proc/self/fd/%d/%s", dirFd, name);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

} // namespace

ssize_t getXattrAt(int dirFd, const char* name, const char* attr, void* buf, size_t size,
                   bool follow)
{
#ifdef TRAX_FAULT_INJECTION
    hostfaults::xattrReadAt(dirFd, name);
#endif
#ifdef SYS_getxattrat
    if (!noXattrAt.load(std::memory_order_relaxed)) {
        XattrArgs args{reinterpret_cast<uintptr_t>(buf), static_cast<uint32_t>(size), 0};
        long n;
        do {
            n = ::syscall(SYS_getxattrat, dirFd, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, attr, &args,
                          sizeof args);
        } while (n < 0 && errno == EINTR);
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) {
            return static_cast<ssize_t>(n);
        }
        noXattrAt.store(true, std::memory_order_relaxed); /* (EPERM: a filter refused it) */
    }
#endif
    char path[PATH_MAX];
    if (!procPath(dirFd, name, path, sizeof path)) {
        return -1;
    }
    return follow ? ::getxattr(path, attr, buf, size) : ::lgetxattr(path, attr, buf, size);
}

int setXattrAt(int dirFd, const char* name, const char* attr, const void* value, size_t size)
{
    char path[PATH_MAX];
    if (!procPath(dirFd, name, path, sizeof path)) {
        return -1;
    }
    return ::lsetxattr(path, attr, value, size, 0);
}

/* Runs one FAT attribute ioctl on a descriptor of the entry opened for it. */
static int fatIoctlAt(int dirFd, const char* name, unsigned long request, uint32_t* attr)
{
    int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    int result = ::ioctl(fd, request, attr);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result < 0 ? -1 : 0;
}

int readFatShortNames(int dirFd, std::vector<std::pair<std::string, std::string>>* out)
{
    int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct __fat_dirent both[2];
    int result;
    while ((result = ::ioctl(fd, VFAT_IOCTL_READDIR_BOTH, both)) > 0) {
        std::string shortName(both[0].d_name, strnlen(both[0].d_name, sizeof both[0].d_name));
        std::string shown = both[1].d_reclen > 0 ? std::string(both[1].d_name, strnlen(both[1].d_name, sizeof both[1].d_name))
                                                 : shortName;
        if (shown != "." && shown != "..") {
            out->emplace_back(std::move(shown), std::move(shortName));
        }
    }
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result < 0 ? -1 : 0;
}

int getFatAttributesAt(int dirFd, const char* name, uint32_t* attr)
{
    return fatIoctlAt(dirFd, name, FAT_IOCTL_GET_ATTRIBUTES, attr);
}

int setFatAttributesAt(int dirFd, const char* name, uint32_t attr)
{
    return fatIoctlAt(dirFd, name, FAT_IOCTL_SET_ATTRIBUTES, &attr);
}

namespace {
thread_local bool helperThread = false;
}

void markHelperThread() { helperThread = true; }

void lookedAt(int dirFd, const char* name, bool isDir)
{
#ifdef TRAX_FAULT_INJECTION
    if (!helperThread) {
        hostfaults::lookedAt(dirFd, name, isDir);
    }
#else
    (void)dirFd;
    (void)name;
    (void)isDir;
#endif
}

bool onHelperThread() { return helperThread; }

int pollFds(struct pollfd* fds, nfds_t n, int timeoutMs) { return ::poll(fds, n, timeoutMs); }
int isTerminal(int fd) { return ::isatty(fd); }
int getTermios(int fd, struct termios* t) { return ::tcgetattr(fd, t); }
int setTermios(int fd, const struct termios* t) { return ::tcsetattr(fd, TCSANOW, t); }

int spawnProcess(pid_t* pid, const char* file, int dirFd, char* const argv[],
                 char* const envp[])
{
    posix_spawn_file_actions_t actions;
    int failed = ::posix_spawn_file_actions_init(&actions);
    if (failed != 0) {
        return failed;
    }
    if (dirFd >= 0) {
        failed = ::posix_spawn_file_actions_addfchdir_np(&actions, dirFd);
    }
    if (failed == 0) {
        failed = ::posix_spawnp(pid, file, &actions, nullptr, argv, envp);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    return failed;
}

int spawnWithActions(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                     char* const argv[], char* const envp[], bool searchPath)
{
    return searchPath ? ::posix_spawnp(pid, file, actions, nullptr, argv, envp)
                      : ::posix_spawn(pid, file, actions, nullptr, argv, envp);
}

pid_t waitProcess(pid_t pid, int* status)
{
    pid_t got;
    do {
        got = ::waitpid(pid, status, 0);
    } while (got < 0 && errno == EINTR);
    return got;
}

int setSignalAction(int sig, const struct sigaction* act, struct sigaction* old)
{
    return ::sigaction(sig, act, old);
}

void defaultSignal(int sig) { ::signal(sig, SIG_DFL); }
int raiseSignal(int sig) { return ::raise(sig); }

const char* userHome()
{
    struct passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr ? pw->pw_dir : nullptr;
}

int clockNow(struct timespec* ts) { return ::clock_gettime(CLOCK_REALTIME, ts); }
time_t secondsNow() { return ::time(nullptr); }
int monotonicNow(struct timespec* ts) { return ::clock_gettime(CLOCK_MONOTONIC, ts); }
int coarseClockNow(struct timespec* ts) { return ::clock_gettime(CLOCK_REALTIME_COARSE, ts); }
int getDescriptorLimit(struct rlimit* limit) { return ::getrlimit(RLIMIT_NOFILE, limit); }
int setDescriptorLimit(const struct rlimit* limit) { return ::setrlimit(RLIMIT_NOFILE, limit); }
struct tm* localTime(const time_t* t, struct tm* out) { return ::localtime_r(t, out); }

} // namespace hostsys
