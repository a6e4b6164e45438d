/*
** process.cpp - the start and end of the Windows program, its arguments,
** path and environment, the command interpreter, the clock, and what the
** PC and DOS tell of the machine.
**
** The machine is the emulated PC of the Linux build, with the machine
** profile TRAX_MACHINE names read by the same code (platform/common/:
** profile.cpp, memory.cpp, ems.cpp, xms.cpp), and with the figures Windows
** has where the profile gives none: the environment, the coprocessor, the
** diskette drives A: and B: where they are removable, the printer ports
** Windows knows, and the free physical memory as the XMS driver's free
** extended memory.
**
** Sections (numbered as in platform.h)
**   5. Command interpreter
**   6. Clock
**   9. BIOS and DOS information
**  10. Process: program path, environment, end
**  11. Process and memory records
**  12. Expanded memory (EMS)
**  13. Extended memory (XMS)
*/
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/common/cp437.h"
#include "platform/common/ems.h"
#include "platform/common/machine.h"
#include "platform/common/profile.h"
#include "platform/win/win.h"
#include "run/run.h"

/* ================================================= 5. Command interpreter */

namespace {

/* cmd.exe takes at most 8,191 characters; Wine's does not check, so trax
** does. */
const size_t CMD_LINE_MAX = 8191;

/* Wine's CreateProcessW breaks with a working directory this long or
** longer (the command ran in another directory), and so do older
** Windows: such a command is refused, never run elsewhere. */
const size_t WORKING_DIR_MAX = 258;

int16_t lastFailed = 0;

std::wstring interpreter()
{
    wchar_t value[MAX_PATH * 2];
    DWORD n = GetEnvironmentVariableW(L"COMSPEC", value, MAX_PATH * 2);
    if (n > 0 && n < MAX_PATH * 2) {
        return value;
    }
    wchar_t system[MAX_PATH];
    n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return L"cmd.exe";
    }
    return std::wstring(system) + L"\\cmd.exe";
}

} // namespace

int16_t commandLineMax() { return static_cast<int16_t>(CMD_LINE_MAX); }

int16_t commandFailed() { return lastFailed; }

/* DEL is cmd.exe's own: its rules and its messages are the ones the user
** knows on Windows. */
int16_t deleteFoundFile(const FindRecord*) { return -1; }

int16_t runCommand(const char* command)
{
    lastFailed = 0;
    win::consoleFlush();
    std::wstring dir = win::currentLongDir();
    if (dir.size() > WORKING_DIR_MAX) {
        char here[DOS_PATH_SIZE];
        currentDir(here);
        consolePrint("Directory too long for a command, not run: %s\n", here);
        lastFailed = 1;
        return 1;
    }
    std::wstring text = win::commandWithLongPaths(command);
    if (text.size() > CMD_LINE_MAX) {
        consolePrint("Command line too long, not run: %s\n", command);
        lastFailed = 1;
        return 1;
    }
    std::wstring comspec = interpreter();
    std::wstring line = L"\"" + comspec + L"\" /C " + text;
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(comspec.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &startup,
                        &process)) {
        consolePrint("Bad or missing command interpreter - %s\n", win::cp437OfWide(comspec).c_str());
        lastFailed = 1;
        return 1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    win::noteChange(); /* the program may change anything */
    return static_cast<int16_t>(code > 255 ? 255 : code);
}

/* ================================================================ 6. Clock */

const common::MachineProfile& machine();

void today(DosDate* out)
{
    if (machine().dateFixed) {
        *out = machine().date;
        return;
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    out->day = static_cast<int16_t>(t.wDay);
    out->month = static_cast<int16_t>(t.wMonth);
    out->year = static_cast<int16_t>(t.wYear);
    out->weekday = static_cast<int16_t>(t.wDayOfWeek);
}

void timeNow(DosTime* out)
{
    if (machine().timeFixed) {
        *out = machine().time;
        return;
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    out->hour = static_cast<int16_t>(t.wHour);
    out->minute = static_cast<int16_t>(t.wMinute);
    out->second = static_cast<int16_t>(t.wSecond > 59 ? 59 : t.wSecond);
    out->hundredths = static_cast<int16_t>(t.wMilliseconds / 10);
}

/* ========================================== 9. BIOS and DOS information */

namespace {

const int PRINTER_PORTS = 3;
const uint8_t STATUS_TIME_OUT = 0x01;
const uint8_t STATUS_READY = 0x90; /* not busy, selected */

bool printerPresent(int port)
{
    wchar_t name[5] = {L'L', L'P', L'T', static_cast<wchar_t>(L'1' + port), 0};
    wchar_t target[MAX_PATH];
    return QueryDosDeviceW(name, target, MAX_PATH) != 0;
}

} // namespace

namespace {

common::MachineProfile activeProfile;

/* What the machine has without a profile that says otherwise: extended
** memory as free as the machine's physical memory, in one block, as much
** as an XMS driver can give (just under 4 GB). */
void addRealFigures(common::MachineProfile* p)
{
    if (p->xmsFreeFixed) {
        return;
    }
    MEMORYSTATUSEX status;
    memset(&status, 0, sizeof status);
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return;
    }
    const uint64_t MOST_KB = (0xFFFFFFFFull - 0x110000 - 64 * 1024) / 1024;
    uint64_t kb = status.ullAvailPhys / 1024;
    p->xmsFreeKB.assign(1, static_cast<uint32_t>(kb < MOST_KB ? kb : MOST_KB));
}

/* Reads the profile TRAX_MACHINE names (a Windows path); none gives the
** defaults.  -1 and one line in `err` when it cannot be read or is
** malformed, with the same messages as on Linux. */
int configureMachine(char* err, size_t errSize)
{
    common::MachineProfile next;
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetEnvironmentVariableW(L"TRAX_MACHINE", path, MAX_PATH * 4);
    if (n > 0 && n < MAX_PATH * 4) {
        std::string name = win::cp437OfWide(path);
        FILE* file = _wfopen(path, L"rb");
        if (file == nullptr) {
            snprintf(err, errSize, "TRAX_MACHINE: cannot read %s: %s", name.c_str(), strerror(errno));
            return -1;
        }
        if (common::readProfileFile(file, name.c_str(), &next, err, errSize) != 0) {
            return -1;
        }
    }
    addRealFigures(&next);
    activeProfile = next;
    common::resetMachine();
    return 0;
}

} // namespace

/* The machine's profile (the defaults until the start has read it). */
const common::MachineProfile& machine() { return activeProfile; }

/* What the emulated PC's shared parts take from the Windows build. */
const common::MachineProfile& common::activeMachine() { return machine(); }

int16_t common::lastDrive()
{
    int16_t last = 0;
    uint32_t known = win::knownDrives();
    for (int d = 0; d < 26; d++) {
        if ((known & (1u << d)) != 0) {
            last = static_cast<int16_t>(d + 1);
        }
    }
    return last;
}

uint16_t equipmentList()
{
    if (machine().equipmentFixed) {
        return machine().equipment;
    }
    int printers = 0;
    for (int port = 0; port < PRINTER_PORTS; port++) {
        printers += printerPresent(port) ? 1 : 0;
    }
    int diskettes = 0;
    for (int drive = 0; drive < 2; drive++) {
        wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
        if ((win::knownDrives() & (1u << drive)) != 0 && GetDriveTypeW(root) == DRIVE_REMOVABLE) {
            diskettes++;
        }
    }
    return common::equipmentWord(printers, diskettes);
}

uint16_t baseMemory() { return machine().baseMemoryKB; }

uint8_t printerStatus(int16_t port)
{
    if (port < 0 || port >= PRINTER_PORTS || !printerPresent(port)) {
        return STATUS_TIME_OUT;
    }
    return STATUS_READY;
}

void dosVersion(DosVersion* out)
{
    out->major = machine().dosMajor;
    out->minor = machine().dosMinor;
}

/* ============================== 10. Process: program path, environment, end */

namespace {

std::string programText;
std::vector<std::string> environmentText;
bool environmentRead = false;

void readEnvironment()
{
    if (environmentRead) {
        return;
    }
    environmentRead = true;
    wchar_t* block = GetEnvironmentStringsW();
    if (block == nullptr) {
        return;
    }
    for (const wchar_t* p = block; *p != 0; p += wcslen(p) + 1) {
        if (*p == L'=') {
            continue; /* Windows' own records of each drive's directory */
        }
        environmentText.push_back(win::cp437OfWide(p));
    }
    FreeEnvironmentStringsW(block);
}

} // namespace

const char* programPath()
{
    if (programText.empty()) {
        wchar_t path[MAX_PATH * 4];
        DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
        programText = n > 0 && n < MAX_PATH * 4 ? win::dosPathOfLong(path) : std::string("C:\\TRAX.EXE");
    }
    return programText.c_str();
}

void userPathName(const char* path, char* buf, int16_t size)
{
    if (size <= 0) {
        return;
    }
    size_t n = std::min<size_t>(strlen(path), static_cast<size_t>(size - 1));
    memcpy(buf, path, n);
    buf[n] = 0;
}

const char* environmentString(int16_t index)
{
    readEnvironment();
    if (index < 0 || static_cast<size_t>(index) >= environmentText.size()) {
        return nullptr;
    }
    return environmentText[static_cast<size_t>(index)].c_str();
}

void endProcess(int16_t code)
{
    win::consoleFlush();
    win::consoleRestore();
    win::releaseHeldDirectories();
    ExitProcess(static_cast<UINT>(code & 0xFF));
}

/* ============================================ 11. Process and memory records */

/* The process records and DOS memory are the emulated PC's
** (platform/common/memory.cpp). */

uint32_t common::environmentStringBytes()
{
    readEnvironment();
    uint32_t bytes = 1;
    for (const std::string& e : environmentText) {
        bytes += static_cast<uint32_t>(e.size()) + 1;
    }
    return bytes;
}

/* ================================================== 12. Expanded memory (EMS) */

/* The manager is the emulated PC's (platform/common/ems.cpp); a program
** looks for it by opening its device EMMXXXX0, the one device that opens
** here, when the profile says the manager is there. */

namespace {

/* Handles 0 to 4 are the standard devices; the manager's device is the
** first of a program's own. */
const uint16_t EMM_HANDLE = 5;
bool emmOpen = false;

} // namespace

int16_t openDevice(const char* name, uint16_t* handle)
{
    if (name == nullptr || !machine().emsPresent || win::deviceBase(name) != "EMMXXXX0") {
        return 2; /* file not found */
    }
    if (emmOpen) {
        return 4; /* too many open files */
    }
    emmOpen = true;
    *handle = EMM_HANDLE;
    return 0;
}

int16_t deviceInfo(uint16_t handle, uint16_t* info)
{
    if (handle != EMM_HANDLE || !emmOpen) {
        return 6; /* invalid handle */
    }
    *info = common::EMM_DEVICE_INFO;
    return 0;
}

void closeHandle(uint16_t handle)
{
    if (handle == EMM_HANDLE) {
        emmOpen = false;
    }
}

/* ================================================= 13. Extended memory (XMS) */

/* The driver is the emulated PC's (platform/common/xms.cpp). */

/* ================================================================ start */

int wmain(int argc, wchar_t** argv)
{
    win::consoleStart();
    atexit([] { win::consoleRestore(); });
    char err[512];
    if (configureMachine(err, sizeof err) != 0) {
        fprintf(stderr, "trax: %s\n", err);
        endProcess(1);
    }
    static std::vector<std::string> text;
    static std::vector<char*> pointers;
    for (int i = 0; i < argc; i++) {
        text.push_back(i == 0 ? std::string(programPath())
                              : win::cp437OfWide(argv[i], common::MISSING_IN_NAMES));
    }
    for (std::string& a : text) {
        pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);
    endProcess(traxMain(static_cast<int16_t>(argc), pointers.data()));
}
