/*
** process.cpp - the start and end of the Windows program, its arguments,
** path and environment, the command interpreter, the clock, and what the
** PC and DOS tell of the machine.
**
** The machine is the emulated PC the Linux build shows without a machine
** profile (platform/common/machine.h: 640 KB, DOS 5.0, the process record
** at 1000h below one parent, no expanded or extended memory manager), with
** the figures Windows has: the environment, the coprocessor, the diskette
** drives A: and B: where they are removable, and the printer ports Windows
** knows.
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

#include <cstdlib>
#include <cstring>

#include "platform/common/cp437.h"
#include "platform/common/machine.h"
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

void today(DosDate* out)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    out->day = static_cast<int16_t>(t.wDay);
    out->month = static_cast<int16_t>(t.wMonth);
    out->year = static_cast<int16_t>(t.wYear);
    out->weekday = static_cast<int16_t>(t.wDayOfWeek);
}

void timeNow(DosTime* out)
{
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

/* The machine without a profile. */
const common::MachineProfile& machine()
{
    static const common::MachineProfile defaults;
    return defaults;
}

uint16_t equipmentList()
{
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

namespace {

/* What the environment strings take in a DOS block: each with its zero,
** then the closing zero. */
uint32_t environmentBytes()
{
    readEnvironment();
    uint32_t bytes = 1;
    for (const std::string& e : environmentText) {
        bytes += static_cast<uint32_t>(e.size()) + 1;
    }
    return bytes;
}

/* The chain, this program's record first: its own block holds the count
** word and its path as well. */
std::vector<common::ProcessRecord> processChain()
{
    uint32_t own = environmentBytes() + 2 + static_cast<uint32_t>(strlen(programPath())) + 1;
    return common::processChain(machine(), own, environmentBytes());
}

bool findRecord(uint16_t segment, common::ProcessRecord* out)
{
    for (const common::ProcessRecord& r : processChain()) {
        if (r.segment == segment) {
            *out = r;
            return true;
        }
    }
    return false;
}

} // namespace

uint16_t currentProcess() { return machine().psp; }

uint16_t processParent(uint16_t psp)
{
    common::ProcessRecord r;
    return findRecord(psp, &r) ? r.parent : 0;
}

uint16_t processEnvironment(uint16_t psp)
{
    common::ProcessRecord r;
    return findRecord(psp, &r) ? r.environment : 0;
}

uint16_t memoryBlockParagraphs(uint16_t segment)
{
    if (segment == currentProcess()) {
        return static_cast<uint16_t>(ownBlockEnd() - segment);
    }
    for (const common::ProcessRecord& r : processChain()) {
        if (r.environment == segment) {
            return r.environmentParagraphs;
        }
    }
    return 0;
}

int16_t selectDriveAndCount(int16_t drive)
{
    setDrive(drive);
    /* DOS gives LASTDRIVE, E: unless set higher: here the last letter
    ** Windows knows. */
    int16_t last = 5;
    uint32_t known = win::knownDrives();
    for (int d = 0; d < 26; d++) {
        if ((known & (1u << d)) != 0 && d + 1 > last) {
            last = static_cast<int16_t>(d + 1);
        }
    }
    return last;
}

uint16_t ownBlockEnd() { return static_cast<uint16_t>(machine().baseMemoryKB * 64u); }

/* No block of FFFFh paragraphs is free: the largest free one is the
** profile's default, none. */
void largestFreeBlock(MemoryAnswer* out)
{
    out->error = 8;
    out->value = machine().largestFree;
}

void releaseBlock(uint16_t) {}

/* ================================================== 12. Expanded memory (EMS) */

/* No expanded memory manager: its device cannot be opened. */
void emsCall(CpuRegs* regs)
{
    regs->ax = 0x8000; /* internal error of the manager */
    regs->carry = 0;
}

int16_t openDevice(const char*, uint16_t*) { return 2; }

int16_t deviceInfo(uint16_t, uint16_t*) { return 6; }

void closeHandle(uint16_t) {}

/* ================================================= 13. Extended memory (XMS) */

/* No extended-memory driver answers the multiplex interrupt. */
void multiplexInterrupt(CpuRegs* regs) { regs->ax = static_cast<uint16_t>(regs->ax & 0xFF00); }

void callXmsEntry(uint32_t, CpuRegs* regs)
{
    regs->ax = 0;
    regs->bx = 0x80; /* not implemented */
}

uint32_t farAddress(const void*, uint16_t) { return 0; }

/* ================================================================ start */

int wmain(int argc, wchar_t** argv)
{
    win::consoleStart();
    atexit([] { win::consoleRestore(); });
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
