// TRAX_DRIVES as the Linux layer reads it.  Each '@' of the input becomes
// one of a few real directories, in turn, so that well-formed maps get past
// the directory check and reach the choice of the start drive.
//
// The directories are made once, under $TMPDIR (or /tmp), and stay there:
// libFuzzer leaves without running exit handlers.  scripts/fuzz.sh gives
// the harness a TMPDIR of its own and removes it afterwards.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"

namespace {

std::string base;
std::vector<std::string> dirs;

void makeDir(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) != 0) {
        perror(path.c_str());
        abort();
    }
}

void makeFile(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) {
        perror(path.c_str());
        abort();
    }
    fputs("text\n", f);
    fclose(f);
}

std::string withDirs(const std::string& input)
{
    std::string out;
    size_t next = 0;
    for (char c : input) {
        if (c == '@') {
            out += dirs[next];
            next = (next + 1) % dirs.size();
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/trax-drives-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    base = name.data();
    makeDir(base + "/c");
    makeDir(base + "/c/Text");
    makeDir(base + "/c/Long directory name");
    makeFile(base + "/c/Text/letter.doc");
    makeFile(base + "/c/readme");
    if (symlink("/", (base + "/c/root").c_str()) != 0) {
        perror("symlink");
        abort();
    }
    makeDir(base + "/d");
    makeDir(base + "/d/DATA");
    dirs = {base + "/c", base + "/d", base + "/c/Text"};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An environment value ends at its first NUL.
    std::string value = withDirs(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<char> list(value.c_str(), value.c_str() + strlen(value.c_str()) + 1);

    char err[512];
    memset(err, 'x', sizeof err);
    int result = host::configureDrives(list.data(), err, sizeof err);
    if (result == 0) {
        int current = host::currentDriveIndex();
        if (current < 0 || current >= host::DRIVE_COUNT) __builtin_trap();
        return 0;
    }
    if (result != -1) __builtin_trap();
    // One line of explanation, and no drive left over.
    const char* end = static_cast<const char*>(memchr(err, 0, sizeof err));
    if (end == nullptr || end == err) __builtin_trap();
    if (memchr(err, '\n', size_t(end - err)) != nullptr) __builtin_trap();
    for (int d = 0; d < host::DRIVE_COUNT; d++)
        if (host::driveMapped(d)) __builtin_trap();
    return 0;
}
