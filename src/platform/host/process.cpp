/*
** process.cpp - the start of the program, its own path, the environment
** and the end of the process.
*/
#include "platform/host/process.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/host/console/cp437.h"
#include "platform/host/console/keyboard.h"
#include "platform/host/console/output.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/startup.h"
#include "platform/host/pc/profile.h"
#include "platform/platform.h"

extern char** environ;

namespace {

/* The argument vector the program gets; it lives as long as the process. */
std::vector<std::string> argumentText;
std::vector<char*> argumentPointers;

} // namespace

void host::hostStart(int argc, char** argv, ProgramEntry entry)
{
    guardStandardDescriptors();
    catchBrokenPipes();
    raiseDescriptorLimit();
    setlocale(LC_ALL, "");
    char err[512];
    if (configureDrives(getenv("TRAX_DRIVES"), err, sizeof err) != 0) {
        fprintf(stderr, "trax: %s\n", err);
        exit(1);
    }
    if (configureMachine(getenv("TRAX_MACHINE"), err, sizeof err) != 0) {
        fprintf(stderr, "trax: %s\n", err);
        exit(1);
    }
    installTerminalGuards();
    anchorProgramSearch();

    /* Arguments reach the program as a DOS command line would: code page
    ** 437 text, argument 0 the program's DOS path.  A character code page
    ** 437 lacks never turns into a wildcard. */
    bool utf8 = consoleUsesUtf8();
    argumentText.clear();
    argumentText.push_back(programPath());
    for (int i = 1; i < argc && i < SHRT_MAX; i++) {
        argumentText.push_back(utf8 ? utf8ToCp437(argv[i], MISSING_IN_NAMES) : std::string(argv[i]));
    }
    argumentPointers.clear();
    for (std::string& a : argumentText) {
        argumentPointers.push_back(a.data());
    }
    argumentPointers.push_back(nullptr);
    int16_t count = static_cast<int16_t>(argumentText.size());
    endProcess(entry(count, argumentPointers.data()));
}

const char* programPath()
{
    return host::programDosPath();
}

const char* environmentString(int16_t index)
{
    if (index < 0 || environ == nullptr) {
        return nullptr;
    }
    for (int16_t i = 0; i < index; i++) {
        if (environ[i] == nullptr) {
            return nullptr;
        }
    }
    return environ[index];
}

void endProcess(int16_t code)
{
    host::consoleEndLine();
    host::restoreTerminal();
    exit(code & 0xFF);
}
