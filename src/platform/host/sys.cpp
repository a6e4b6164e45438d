/*
** sys.cpp - the named wrappers over the host system calls (see hostsys.h).
*/
#include "platform/host/hostsys.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace hostsys {

int openFile(const char* path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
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

int closeFd(int fd) { return ::close(fd); }
off_t seekFd(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int truncateFd(int fd, off_t length) { return ::ftruncate(fd, length); }
int statFd(int fd, struct stat* st) { return ::fstat(fd, st); }
int setFdFlags(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); }
int getFdFlags(int fd) { return ::fcntl(fd, F_GETFL); }

int statPath(const char* path, struct stat* st) { return ::stat(path, st); }
int lstatPath(const char* path, struct stat* st) { return ::lstat(path, st); }
int accessPath(const char* path, int mode) { return ::access(path, mode); }
char* realPath(const char* path, char* resolved) { return ::realpath(path, resolved); }
char* currentHostDir(char* buf, size_t size) { return ::getcwd(buf, size); }
ssize_t readLink(const char* path, char* buf, size_t size) { return ::readlink(path, buf, size); }

DIR* openDir(const char* path) { return ::opendir(path); }
struct dirent* readDir(DIR* dir) { return ::readdir(dir); }
int closeDir(DIR* dir) { return ::closedir(dir); }

int renameNoReplace(const char* from, const char* to)
{
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int linkPath(const char* from, const char* to) { return ::link(from, to); }
int unlinkPath(const char* path) { return ::unlink(path); }
int removeDirPath(const char* path) { return ::rmdir(path); }
int changeMode(const char* path, mode_t mode) { return ::chmod(path, mode); }
int fsStat(const char* path, struct statvfs* out) { return ::statvfs(path, out); }

int fsType(const char* path, long* type)
{
    struct statfs st;
    if (::statfs(path, &st) != 0) {
        return -1;
    }
    *type = static_cast<long>(st.f_type);
    return 0;
}

ssize_t getXattr(const char* path, const char* name, void* buf, size_t size)
{
    return ::getxattr(path, name, buf, size);
}

int setXattr(const char* path, const char* name, const void* value, size_t size)
{
    return ::setxattr(path, name, value, size, 0);
}

/* Runs one FAT attribute ioctl on a descriptor of `path` opened for it. */
static int fatIoctl(const char* path, unsigned long request, uint32_t* attr)
{
    int fd = openFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    int result = ::ioctl(fd, request, attr);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result < 0 ? -1 : 0;
}

int getFatAttributes(const char* path, uint32_t* attr)
{
    return fatIoctl(path, FAT_IOCTL_GET_ATTRIBUTES, attr);
}

int setFatAttributes(const char* path, uint32_t attr)
{
    return fatIoctl(path, FAT_IOCTL_SET_ATTRIBUTES, &attr);
}

int pollFds(struct pollfd* fds, nfds_t n, int timeoutMs) { return ::poll(fds, n, timeoutMs); }
int isTerminal(int fd) { return ::isatty(fd); }
int getTermios(int fd, struct termios* t) { return ::tcgetattr(fd, t); }
int setTermios(int fd, const struct termios* t) { return ::tcsetattr(fd, TCSANOW, t); }

int spawnProcess(pid_t* pid, const char* file, const char* dir, char* const argv[],
                 char* const envp[])
{
    posix_spawn_file_actions_t actions;
    int failed = ::posix_spawn_file_actions_init(&actions);
    if (failed != 0) {
        return failed;
    }
    if (dir != nullptr && *dir != 0) {
        failed = ::posix_spawn_file_actions_addchdir_np(&actions, dir);
    }
    if (failed == 0) {
        failed = ::posix_spawnp(pid, file, &actions, nullptr, argv, envp);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    return failed;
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

const char* userHome()
{
    struct passwd* pw = ::getpwuid(::getuid());
    return pw != nullptr ? pw->pw_dir : nullptr;
}

int clockNow(struct timespec* ts) { return ::clock_gettime(CLOCK_REALTIME, ts); }
struct tm* localTime(const time_t* t, struct tm* out) { return ::localtime_r(t, out); }

} // namespace hostsys
