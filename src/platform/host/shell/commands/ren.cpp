/*
** ren.cpp - REN and RENAME: renames the files a name or pattern finds in
** their own directory; never replaces a file.
*/
#include <errno.h>

#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"
#include "platform/platform.h"

namespace host::commands {

namespace {

/* REN with a wildcard name: the new name is the source's host name through
** the pattern, in the same directory; it never replaces anything. */
void renameAfterSource(const std::string& source, const std::string& dirPart, const std::string& pattern)
{
    HostPath from;
    if (resolveDosPath(source.c_str(), &from) != RESOLVE_OK || !from.exists || from.isRoot) {
        message(DUPLICATE_OR_NOT_FOUND);
        return;
    }
    std::string hostName = hostWildcardName(pattern, from.name);
    HostPath to;
    errno = 0;
    if (isDeviceName(dosSpellingOf(hostName)) || resolveHostName(dirPart, hostName, &to) != RESOLVE_OK) {
        if (outOfResources(errno)) {
            noteChangeFailure();
        }
        messageWith(ACCESS_DENIED, upperName(source));
        return;
    }
    if (to.exists && to.dir == from.dir && to.index == from.index) {
        return; /* already so named */
    }
    if (to.exists || renameEntry(from, to) != 0) {
        if (!heldNameMessage(DUPLICATE_OR_NOT_FOUND, dirPart + hostName, to.holders)) {
            message(DUPLICATE_OR_NOT_FOUND);
        }
    }
}

} // namespace

int renameCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeArguments(ctx, {}, 2, 2, &files, &switches)) {
        return 0;
    }
    const std::string& newName = files[1];
    if (newName.find_first_of("\\:") != std::string::npos) {
        message("Invalid parameter");
        return 0;
    }
    FileSearch search;
    if (!searchArgument(files[0], false, &search)) {
        return 0;
    }
    std::vector<FindRecord> found = findAll(search.dirPart + search.pattern, 0);
    if (noneFound(found, search.dirPart + search.pattern, DUPLICATE_OR_NOT_FOUND)) {
        return 0;
    }
    for (const FindRecord& f : found) {
        if (hasWildcards(newName)) {
            renameAfterSource(search.dirPart + f.name, search.dirPart, newName);
            continue;
        }
        std::string target = wildcardName(newName, f.name);
        /* renameFile never replaces an existing file. */
        if (!isShortName(target) ||
            renameFile((search.dirPart + f.name).c_str(), (search.dirPart + target).c_str()) != 0) {
            message(DUPLICATE_OR_NOT_FOUND);
        }
    }
    return 0;
}

} // namespace host::commands
