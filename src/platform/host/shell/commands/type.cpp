/*
** type.cpp - TYPE: shows a text file up to its Ctrl-Z, or the lines typed
** at the console.
*/
#include <errno.h>

#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/streams.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/run.h"
#include "platform/host/sys.h"

namespace host::commands {

int typeCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeArguments(ctx, {}, 1, 1, &files, &switches)) {
        return 0;
    }
    Device device = deviceOf(files[0].c_str());
    if (device == DEVICE_CON) {
        std::string line;
        while (ctx.in->readLine(&line) && line.find('\x1A') == std::string::npos) {
            ctx.out->print("%s\n", line.c_str());
        }
        return 0;
    }
    if (device != DEVICE_NONE) {
        return 0; /* NUL gives nothing; a printer gives nothing to read */
    }
    HostPath path;
    if (resolveDosPath(files[0].c_str(), &path) != RESOLVE_OK || !path.exists) {
        if (!contestedArgument(files[0])) {
            message(FILE_NOT_FOUND);
        }
        return 0;
    }
    int fd = path.kind == EntryKind::File ? openEntry(path, OpenMode::Read) : -1;
    if (fd < 0) {
        message(errno == ENOENT ? FILE_NOT_FOUND : ACCESS_DENIED);
        return 0;
    }
    /* Text up to a Ctrl-Z, CR LF shown as a line end. */
    char buf[4096];
    std::string text;
    bool cr = false;
    bool ended = false;
    ssize_t got;
    while (!ended && (got = hostsys::readFd(fd, buf, sizeof buf)) > 0) {
        text.clear();
        for (ssize_t i = 0; i < got && !ended; i++) {
            char c = buf[i];
            if (cr && c != '\n') {
                text += '\r';
            }
            cr = false;
            if (c == '\x1A') {
                ended = true;
            } else if (c == '\r') {
                cr = true;
            } else {
                text += c;
            }
        }
        ctx.out->write(text.data(), text.size());
    }
    if (cr) {
        ctx.out->write("\r", 1);
    }
    hostsys::closeFd(fd);
    return 0;
}

} // namespace host::commands
