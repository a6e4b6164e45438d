/*
** console_probe.cpp - runs a command line on this console and tells what
** the program left of the console: its exit code, the input and output
** code pages and the input and output modes, before (after setting the
** code pages to 850) and after.  This process stays through Ctrl-C, so
** that it can still look at the console once Ctrl-C has ended the
** program.  The report goes into a file (the console's text is full of
** the terminal's escapes).  Used by tests/win/cases.py on a pty.
**
**     console_probe.exe "Y:\TRAX.EXE N:\P\*.TXT" N:\REPORT.TXT
*/
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI stayThroughControl(DWORD) { return TRUE; }

FILE* report = nullptr;

void show(const char* when, HANDLE in, HANDLE out)
{
    DWORD inMode = 0;
    DWORD outMode = 0;
    GetConsoleMode(in, &inMode);
    GetConsoleMode(out, &outMode);
    fprintf(report, "%s: input cp %u, output cp %u, input mode %lx, output mode %lx\n", when, GetConsoleCP(),
           GetConsoleOutputCP(), static_cast<unsigned long>(inMode), static_cast<unsigned long>(outMode));
    fflush(report);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || (report = _wfopen(argv[2], L"w")) == nullptr) {
        fprintf(stderr, "usage: console_probe \"COMMAND LINE\" REPORT-FILE\n");
        return 2;
    }
    SetConsoleCtrlHandler(stayThroughControl, TRUE);
    SetConsoleCP(850);
    SetConsoleOutputCP(850);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    show("before", in, out);
    std::wstring line = argv[1];
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fprintf(stderr, "console_probe: cannot run the command (%lu)\n", static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    fprintf(report, "exit code %lxh\n", static_cast<unsigned long>(code));
    show("after", in, out);
    fclose(report);
    return 0;
}
