/*
** msgfile.cpp - the message file of the Linux program: beside the program,
** or for an installed one in share/trax (share/trax/de under a German
** locale); and userPathName, which names a path the user's drives do not
** reach by its host path.
*/
#include "platform/host/msgfile.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>


#include "platform/host/console/cp437.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

bool messagesInGerman()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value != nullptr && *value != 0) {
            return strncmp(value, "de", 2) == 0 &&
                   (value[2] == 0 || strchr("_.@", value[2]) != nullptr);
        }
    }
    return false;
}

bool holdsMessageFile(const std::string& dir, const std::string& program)
{
    std::string base = upperName(program);
    size_t dot = base.rfind('.');
    std::string wanted = (dot == std::string::npos ? base : base.substr(0, dot)) + ".MSG";
    DIR* d = hostsys::openDir(dir.c_str());
    if (d == nullptr) {
        return false;
    }
    bool found = false;
    for (struct dirent* e = hostsys::readDir(d); e != nullptr && !found; e = hostsys::readDir(d)) {
        found = upperName(e->d_name) == wanted;
    }
    hostsys::closeDir(d);
    return found;
}

std::string sharedMessageDir(const std::string& dir, const std::string& program)
{
    if (holdsMessageFile(dir, program)) {
        return "";
    }
    char shared[PATH_MAX];
    if (hostsys::realPath((dir + "/../share/trax").c_str(), shared) == nullptr) {
        return "";
    }
    char german[PATH_MAX];
    if (messagesInGerman() &&
        hostsys::realPath((std::string(shared) + "/de").c_str(), german) != nullptr &&
        holdsMessageFile(german, program)) {
        return german;
    }
    return holdsMessageFile(shared, program) ? shared : "";
}

} // namespace host

/* A path on the letter that holds only the program's directory means
** nothing to the user, who mapped no such drive: it is shown by its host
** path, in code page 437 like every console text. */
void userPathName(const char* path, char* buf, int16_t size)
{
    if (buf == nullptr || size <= 0) {
        return;
    }
    std::string shown = path;
    host::HostPath hostPath;
    if (host::resolveDosPath(path, &hostPath) == host::RESOLVE_OK && hostPath.drive >= 0 &&
        !host::driveMapped(hostPath.drive)) {
        shown = host::consoleUsesUtf8() ? host::utf8ToCp437(hostPath.host.c_str()) : hostPath.host;
    }
    size_t n = shown.size() < static_cast<size_t>(size - 1) ? shown.size() : static_cast<size_t>(size - 1);
    memcpy(buf, shown.data(), n);
    buf[n] = 0;
}
