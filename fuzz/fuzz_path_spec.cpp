// Argument 1 (drive, start directory, file pattern and character class),
// the /d: drive selection and the start of /tree and /disk, each called
// directly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "fuzz_machine.h"
#include "base/home.h"
#include "walk/pathspec.h"

namespace {

std::vector<char> pathArg;
std::vector<char> driveArg;

void terminatedWithin(const char* field, size_t size)
{
    if (memchr(field, 0, size) == nullptr) __builtin_trap();
}

void parsePath()
{
    recordHome();
    parsePathSpec(pathArg.data());
    terminatedWithin(pathSpec.startDir, sizeof pathSpec.startDir);
    terminatedWithin(pathSpec.filePattern, sizeof pathSpec.filePattern);
    setTreeStart(pathArg.data());
    terminatedWithin(pathSpec.startDir, sizeof pathSpec.startDir);
    terminatedWithin(pathSpec.filePattern, sizeof pathSpec.filePattern);
}

void parseDrives() { parseDriveSwitch(driveArg.data()); }

void checkMask()
{
    for (char mark : pathSpec.driveMask)
        if (mark != 0 && mark != '0' && mark != '1') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = fuzzmachine::text(data, size);
    fuzzmachine::setUp();
    fake::setKeys(input);  // /d:? reads its answer

    // Argument 1 and list lines reach parsePathSpec at most 127 characters long.
    pathArg.assign(128, 0);
    memcpy(pathArg.data(), input.data(), input.size() < 127 ? input.size() : 127);
    if (fake::runCore(parsePath) != -1) __builtin_trap();
    checkMask();

    driveArg = fuzzmachine::exactCopy("/d:" + input);
    fake::runCore(parseDrives);
    checkMask();
    return 0;
}
