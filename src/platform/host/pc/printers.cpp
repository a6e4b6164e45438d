/*
** printers.cpp - the printer ports LPT1..LPT3 of the emulated PC: where
** each writes to, and the status byte INT 17h gives for it.
**
** A port maps to a path or to a CUPS queue.  A path that is a character
** device, or lies under /dev, is a device: its status is the kernel's
** parallel-port status where the device gives one (LPGETSTATUS), ready
** where it gives none, time-out where it cannot be opened.  Any other path
** is a plain file, appended to and ready while it can be written.  A CUPS
** queue's status comes from `lpstat -l -p QUEUE`; its output is collected
** in a temporary file and given to `lp -d QUEUE` when the port is closed.
**
** Sections
**   1. Running the CUPS client
**   2. Status
**   3. Output
*/
#include "platform/host/pc/printers.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/console/cp437.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/sys.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"

extern char** environ;

namespace {

/* INT 17h status bits. */
const uint8_t STATUS_TIME_OUT = 0x01;
const uint8_t STATUS_IO_ERROR = 0x08;
const uint8_t STATUS_SELECTED = 0x10;
const uint8_t STATUS_PAPER_OUT = 0x20;
const uint8_t STATUS_NOT_BUSY = 0x80;
const uint8_t STATUS_READY = STATUS_NOT_BUSY | STATUS_SELECTED;

/* The parallel port's status register read as the BIOS gives it: its
** acknowledge and error lines are active low. */
const uint8_t REGISTER_INVERTED = 0x48;
const uint8_t REGISTER_BITS = 0xF8;

std::string printerDir = "/dev";

/* ======================================================= 1. Running the CUPS client */

/* Starts a CUPS client program (searched on PATH) with standard input from
** `in` and standard output into `out` (-1: /dev/null for either); its
** errors go to /dev/null.  The process id, or -1. */
pid_t startClient(const std::vector<std::string>& args, char* const envp[], int in, int out)
{
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    for (std::string& a : text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return -1;
    }
    int ok = 0;
    ok |= in >= 0 ? posix_spawn_file_actions_adddup2(&actions, in, 0)
                  : posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ok |= out >= 0 ? posix_spawn_file_actions_adddup2(&actions, out, 1)
                   : posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ok |= posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (ok != 0 || hostsys::spawnWithActions(&pid, argv[0], &actions, argv.data(), envp, true) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

/* The exit status of a client that ran to its end; -1 otherwise. */
int clientStatus(pid_t pid)
{
    int status = 0;
    if (pid < 0 || hostsys::waitProcess(pid, &status) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

/* What `lpstat -l -p QUEUE` says, in the C locale; empty when it fails. */
std::string queueState(const std::string& queue)
{
    std::vector<std::string> envText;
    for (char** e = environ; e != nullptr && *e != nullptr; e++) {
        if (strncmp(*e, "LC_ALL=", 7) != 0) {
            envText.push_back(*e);
        }
    }
    envText.push_back("LC_ALL=C");
    std::vector<char*> envp;
    for (std::string& e : envText) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int fds[2];
    if (hostsys::makePipe(fds) != 0) {
        return std::string();
    }
    pid_t pid = startClient({"lpstat", "-l", "-p", queue}, envp.data(), -1, fds[1]);
    hostsys::closeFd(fds[1]);
    std::string said;
    char buf[4096];
    ssize_t got;
    while ((got = hostsys::readFd(fds[0], buf, sizeof buf)) > 0) {
        if (said.size() < 65536) {
            said.append(buf, static_cast<size_t>(got));
        }
    }
    hostsys::closeFd(fds[0]);
    return clientStatus(pid) == 0 ? said : std::string();
}

/* ======================================================= 2. Status */

uint8_t queueStatus(const std::string& queue)
{
    std::string said = queueState(queue);
    if (said.compare(0, 8, "printer ") != 0) {
        return STATUS_TIME_OUT; /* no such queue, or no scheduler */
    }
    std::string first = said.substr(0, said.find('\n'));
    if (first.find(" disabled") != std::string::npos) {
        return STATUS_IO_ERROR; /* stopped: off line */
    }
    if (said.find("media-empty") != std::string::npos) {
        return STATUS_PAPER_OUT | STATUS_SELECTED | STATUS_IO_ERROR;
    }
    return STATUS_READY;
}

bool underDev(const std::string& path) { return path.compare(0, 5, "/dev/") == 0; }

bool isCharDevice(const std::string& path)
{
    struct stat st;
    return hostsys::statPath(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

/* A profile path that is not a device is a plain file, made when first
** written. */
bool isPlainFile(const host::PortProfile& p)
{
    return !p.target.empty() && !underDev(p.target) && !isCharDevice(p.target);
}

uint8_t deviceStatus(const std::string& path)
{
    struct stat st;
    if (hostsys::statPath(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return STATUS_TIME_OUT;
    }
    int fd = hostsys::openFile(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
        return STATUS_TIME_OUT;
    }
    int reg = 0;
    int result = S_ISCHR(st.st_mode) ? hostsys::printerPortStatus(fd, &reg) : -1;
    int err = errno;
    hostsys::closeFd(fd);
    if (result == 0) {
        return static_cast<uint8_t>((reg & REGISTER_BITS) ^ REGISTER_INVERTED);
    }
    /* A device that keeps no parallel-port status takes what it is given. */
    return !S_ISCHR(st.st_mode) || err == ENOTTY || err == EINVAL ? STATUS_READY : STATUS_TIME_OUT;
}

uint8_t fileStatus(const std::string& path)
{
    struct stat st;
    if (hostsys::statPath(path.c_str(), &st) == 0) {
        return !S_ISDIR(st.st_mode) && hostsys::accessPath(path.c_str(), W_OK) == 0 ? STATUS_READY
                                                                                   : STATUS_TIME_OUT;
    }
    std::string dir = path.substr(0, path.rfind('/') + 1);
    return hostsys::accessPath(dir.empty() ? "." : dir.c_str(), W_OK) == 0 ? STATUS_READY : STATUS_TIME_OUT;
}

const host::PortProfile* portProfile(int port)
{
    return port >= 0 && port < host::PRINTER_PORTS ? &host::machineProfile().ports[port] : nullptr;
}

} // namespace

void host::setPrinterDeviceDir(const char* dir) { printerDir = dir; }

std::string host::defaultPrinterDevice(int port)
{
    return joinHost(printerDir, "lp" + std::to_string(port));
}

std::string host::printerDevice(int port)
{
    const PortProfile* p = portProfile(port);
    if (p == nullptr || p->kind == PortKind::Cups) {
        return std::string();
    }
    return p->target.empty() ? defaultPrinterDevice(port) : p->target;
}

uint8_t printerStatus(int16_t port)
{
    const host::PortProfile* p = portProfile(port);
    if (p == nullptr) {
        return STATUS_TIME_OUT;
    }
    if (p->statusFixed) {
        return p->status;
    }
    if (p->kind == host::PortKind::Cups) {
        return queueStatus(p->target);
    }
    return isPlainFile(*p) ? fileStatus(p->target) : deviceStatus(host::printerDevice(port));
}

bool host::printerReady(int port)
{
    uint8_t status = printerStatus(static_cast<int16_t>(port));
    return (status & (STATUS_TIME_OUT | STATUS_IO_ERROR | STATUS_PAPER_OUT)) == 0 &&
           (status & STATUS_READY) == STATUS_READY;
}

bool host::printerPresent(int port)
{
    const PortProfile* p = portProfile(port);
    if (p == nullptr) {
        return false;
    }
    if (p->statusFixed || p->kind == PortKind::Cups || !p->target.empty()) {
        return true;
    }
    struct stat st;
    std::string dev = defaultPrinterDevice(port);
    return hostsys::statPath(dev.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

/* ======================================================= 3. Output */

int host::openPrinterOutput(int port)
{
    const PortProfile* p = portProfile(port);
    if (p == nullptr) {
        return -1;
    }
    if (p->kind == PortKind::Cups) {
        const char* tmp = getenv("TMPDIR");
        std::string name = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/trax-lpt-XXXXXX";
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) {
            hostsys::unlinkPath(name.c_str()); /* lives as long as the descriptor */
        }
        return fd;
    }
    if (isPlainFile(*p)) {
        return hostsys::openFile(p->target.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    }
    std::string dev = printerDevice(port);
    struct stat st;
    if (hostsys::statPath(dev.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return -1;
    }
    return hostsys::openFile(dev.c_str(), O_WRONLY | O_APPEND);
}

int host::closePrinterOutput(int port, int fd)
{
    const PortProfile* p = portProfile(port);
    if (p == nullptr || p->kind != PortKind::Cups) {
        return hostsys::closeFd(fd) == 0 ? 0 : -1;
    }
    /* The collected text, in UTF-8, as CUPS takes plain text. */
    std::string utf8;
    char buf[4096];
    ssize_t got = 0;
    bool readOk = hostsys::seekFd(fd, 0, SEEK_SET) == 0;
    while (readOk && (got = hostsys::readFd(fd, buf, sizeof buf)) > 0) {
        for (ssize_t i = 0; i < got; i++) {
            char out[4];
            utf8.append(out, static_cast<size_t>(cp437ToUtf8(static_cast<unsigned char>(buf[i]), out)));
        }
    }
    readOk = readOk && got == 0 && hostsys::truncateFd(fd, 0) == 0 && hostsys::seekFd(fd, 0, SEEK_SET) == 0 &&
             hostsys::writeFd(fd, utf8.data(), utf8.size()) >= 0 && hostsys::seekFd(fd, 0, SEEK_SET) == 0;
    int status = -1;
    if (readOk) {
        status = clientStatus(startClient({"lp", "-d", p->target, "-s", "-t", "trax"}, environ, fd, -1));
    }
    hostsys::closeFd(fd);
    return status == 0 ? 0 : -1;
}
