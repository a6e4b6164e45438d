/*
** machine.cpp - the clock, what BIOS and DOS tell of the machine, free disk
** space, and running a command.  The clock and the BIOS and DOS answers
** follow the machine profile (profile.h).
**
** Sections
**   1. Clock
**   2. BIOS and DOS information
**   3. Free space
**   4. The command interpreter
*/
#include "platform/host/hostmachine.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/hostconsole.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/levels.h"
#include "platform/host/fs/files.h"
#include "platform/host/hostshell.h"
#include "platform/host/hostsys.h"
#include "platform/host/profile.h"
#include "platform/platform.h"

extern char** environ;

/* ======================================================= 1. Clock */

static bool localNow(struct tm* tm, long* nanoseconds)
{
    struct timespec ts;
    if (hostsys::clockNow(&ts) != 0) {
        ts.tv_sec = time(nullptr);
        ts.tv_nsec = 0;
    }
    *nanoseconds = ts.tv_nsec;
    return hostsys::localTime(&ts.tv_sec, tm) != nullptr;
}

void today(DosDate* out)
{
    if (host::machineProfile().dateFixed) {
        *out = host::machineProfile().date;
        return;
    }
    struct tm tm;
    long ns;
    if (!localNow(&tm, &ns)) {
        *out = DosDate{1, 1, 1980, 2};
        return;
    }
    out->day = static_cast<int16_t>(tm.tm_mday);
    out->month = static_cast<int16_t>(tm.tm_mon + 1);
    out->year = static_cast<int16_t>(tm.tm_year + 1900);
    out->weekday = static_cast<int16_t>(tm.tm_wday);
}

void timeNow(DosTime* out)
{
    if (host::machineProfile().timeFixed) {
        *out = host::machineProfile().time;
        return;
    }
    struct tm tm;
    long ns;
    if (!localNow(&tm, &ns)) {
        *out = DosTime{0, 0, 0, 0};
        return;
    }
    out->hour = static_cast<int16_t>(tm.tm_hour);
    out->minute = static_cast<int16_t>(tm.tm_min);
    out->second = static_cast<int16_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    out->hundredths = static_cast<int16_t>(ns / 10000000L);
}

/* ======================================================= 2. BIOS and DOS information */

/* The printers' status and output are in profile_ports.cpp. */

uint16_t equipmentList()
{
    const host::MachineProfile& p = host::machineProfile();
    if (p.equipmentFixed) {
        return p.equipment;
    }
    uint16_t printers = 0;
    for (int port = 0; port < host::PRINTER_PORTS; port++) {
        printers = static_cast<uint16_t>(printers + host::printerPresent(port));
    }
    return static_cast<uint16_t>(printers << 14);
}

uint16_t baseMemory() { return host::machineProfile().baseMemoryKB; }

void dosVersion(DosVersion* out)
{
    const host::MachineProfile& p = host::machineProfile();
    out->major = p.dosMajor;
    out->minor = p.dosMinor;
}

/* ======================================================= 3. Free space */

int16_t diskFree(int16_t drive, DiskSpace* out)
{
    int index = drive == 0 ? host::currentDriveIndex() : drive - 1;
    if (!host::driveMapped(index)) {
        return -1;
    }
    struct statvfs fs;
    host::LevelRef root = host::currentLevel(index);
    while (root != nullptr && root->parent != nullptr) {
        root = root->parent;
    }
    if (root == nullptr || hostsys::fsStatFd(root->fd, &fs) != 0) {
        return -1;
    }
    uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
    host::scaleDiskSpace(static_cast<uint64_t>(fs.f_blocks) * unit,
                         static_cast<uint64_t>(fs.f_bavail) * unit, out);
    return 0;
}

/* ======================================================= 4. The command interpreter */

/* The host program COMSPEC names: a DOS path through the drive map, or a
** host path or program name.  Empty when there is none to run. */
static std::string interpreterProgram()
{
    const char* comspec = getenv("COMSPEC");
    if (comspec == nullptr || *comspec == 0) {
        return std::string();
    }
    std::string value = comspec;
    bool dosPath = value.find('\\') != std::string::npos || (value.size() >= 2 && value[1] == ':');
    if (!dosPath) {
        return value;
    }
    host::HostPath path;
    if (host::resolveDosPath(comspec, &path) != host::RESOLVE_OK || !path.exists ||
        path.kind != host::EntryKind::File) {
        return std::string();
    }
    return path.host;
}

int16_t commandLineMax()
{
    return static_cast<int16_t>(host::SHELL_LINE_MAX);
}

int16_t runCommand(const char* command)
{
    host::consoleFlush();
    /* (trax's own interpreter checks the directories it changes anything
    ** in, a host program's before it starts.) */
    /* Without COMSPEC, trax's own interpreter runs the command in process. */
    const char* comspec = getenv("COMSPEC");
    if (comspec == nullptr || *comspec == 0) {
        return static_cast<int16_t>(host::runCommandInProcess(command));
    }
    std::string program = interpreterProgram();
    if (program.empty()) {
        return 1;
    }
    /* The command acts where the walk stands: the directory it holds, not
    ** a path that could lead elsewhere by now. */
    if (!host::checkCurrentPath()) {
        return 1;
    }
    host::LevelRef here = host::currentLevel(host::currentDriveIndex());
    std::string switchC = "/c";
    std::string text = command;
    std::vector<char*> argv = {program.data(), switchC.data(), text.data(), nullptr};

    pid_t pid;
    int started = hostsys::spawnProcess(&pid, program.c_str(), here != nullptr ? here->fd : -1,
                                        argv.data(), environ);
    host::noteOutsideChange(); /* the program may change anything */
    if (started != 0) {
        return 1;
    }
    int status = 0;
    if (hostsys::waitProcess(pid, &status) != pid) {
        return 1;
    }
    if (WIFEXITED(status)) {
        return static_cast<int16_t>(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return static_cast<int16_t>(128 + WTERMSIG(status));
    }
    return 1;
}
