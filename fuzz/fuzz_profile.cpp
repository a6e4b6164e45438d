// The machine profile (the INI file TRAX_MACHINE names) as the Linux layer
// reads it.  The input is written to one file, under $TMPDIR (or /tmp),
// which is read again for every input.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/pc/profile.h"

namespace {

std::string path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/trax-profile-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) {
        perror("mkstemp");
        abort();
    }
    close(fd);
    path = name.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
        perror(path.c_str());
        abort();
    }

    host::MachineProfile profile;
    profile.source = "untouched";
    profile.baseMemoryKB = 1;
    char err[512];
    memset(err, 'x', sizeof err);
    int result = host::readProfile(path.c_str(), &profile, err, sizeof err);
    if (result == 0) {
        if (profile.source != path) __builtin_trap();
        if (profile.emsFreePages > profile.emsTotalPages) __builtin_trap();
        return 0;
    }
    if (result != -1) __builtin_trap();
    // One line of explanation, and the profile as it was.
    const char* end = static_cast<const char*>(memchr(err, 0, sizeof err));
    if (end == nullptr || end == err) __builtin_trap();
    if (memchr(err, '\n', size_t(end - err)) != nullptr) __builtin_trap();
    if (profile.source != "untouched" || profile.baseMemoryKB != 1) __builtin_trap();
    return 0;
}
