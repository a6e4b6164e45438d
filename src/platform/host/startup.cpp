/*
** startup.cpp - what the process puts in order before the program runs:
** its standard descriptors, the broken-pipe signal, and the places where
** programs are looked for.
*/
#include "platform/host/startup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/console/output.h"
#include "platform/host/console/text.h"
#include "platform/host/fs/drives.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace {

void onBrokenPipe(int)
{
    /* Nothing: the write that met the closed pipe fails with EPIPE, and the
    ** console reports the loss. */
}

/* A host path relative to `base`; absolute ones as they are. */
std::string anchored(const std::string& path, const std::string& base)
{
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    if (path.empty() || path == ".") {
        return base;
    }
    return host::joinHost(base, path);
}

/* A DOS path made full: its drive, and the current directory of that
** drive in front of a relative one. */
std::string fullDos(const std::string& path)
{
    bool drive = path.size() >= 2 && path[1] == ':';
    std::string rest = drive ? path.substr(2) : path;
    if (!rest.empty() && rest[0] == '\\') {
        if (drive) {
            return path;
        }
        char here[DOS_PATH_SIZE];
        currentDir(here);
        return std::string(here, 2) + rest;
    }
    int16_t current = currentDrive();
    int16_t wanted = current;
    if (drive) {
        char letter = path[0];
        wanted = static_cast<int16_t>((letter | 0x20) - 'a' + 1);
    }
    char dir[DOS_PATH_SIZE] = "";
    if (wanted == current) {
        currentDir(dir);
    } else if (setDrive(wanted) == 0) {
        currentDir(dir);
        setDrive(current);
    }
    if (dir[0] == 0) {
        return path;
    }
    std::string full = dir;
    if (full.back() != '\\') {
        full += '\\';
    }
    return full + rest;
}

} // namespace

void host::guardStandardDescriptors()
{
    bool outputClosed = false;
    for (int fd = 0; fd <= 2; fd++) {
        if (hostsys::descriptorFlags(fd) >= 0 || errno != EBADF) {
            continue;
        }
        /* The lowest free descriptor is this one: the ones below are open. */
        int got = hostsys::openFile("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) {
            hostsys::duplicateFd(got, fd);
            hostsys::closeFd(got);
        }
        if (fd == 1) {
            outputClosed = true;
        }
    }
    if (outputClosed) {
        setConsoleOutputLost();
    }
}

void host::catchBrokenPipes()
{
    struct sigaction old;
    if (hostsys::setSignalAction(SIGPIPE, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
        return; /* ignored already: writes fail with EPIPE as they should */
    }
    /* A handler, not SIG_IGN: a program started later gets the default
    ** action back when it is executed. */
    struct sigaction act;
    memset(&act, 0, sizeof act);
    act.sa_handler = onBrokenPipe;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    hostsys::setSignalAction(SIGPIPE, &act, nullptr);
}

void host::anchorProgramSearch()
{
    char cwd[PATH_MAX];
    if (hostsys::currentHostDir(cwd, sizeof cwd) == nullptr) {
        return;
    }
    std::string base = cwd;
    const char* comspec = getenv("COMSPEC");
    if (comspec != nullptr && *comspec != 0) {
        std::string value = comspec;
        bool dosPath = value.find('\\') != std::string::npos || (value.size() >= 2 && value[1] == ':');
        std::string fixed = value;
        if (dosPath) {
            fixed = fullDos(value);
        } else if (value.find('/') != std::string::npos) {
            fixed = anchored(value, base); /* a bare name is looked up on PATH */
        }
        if (fixed != value) {
            setenv("COMSPEC", fixed.c_str(), 1);
        }
    }
    const char* pathVar = getenv("PATH");
    if (pathVar != nullptr) {
        std::string dirs = pathVar;
        std::string fixed;
        std::vector<std::string> entries = host::splitList(dirs, ':');
        for (size_t i = 0; i < entries.size(); i++) {
            fixed += (i > 0 ? ":" : "") + anchored(entries[i], base);
        }
        if (fixed != dirs) {
            setenv("PATH", fixed.c_str(), 1);
        }
    }
}

void host::raiseDescriptorLimit()
{
    struct rlimit limit;
    if (hostsys::getDescriptorLimit(&limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        hostsys::setDescriptorLimit(&limit);
    }
}
