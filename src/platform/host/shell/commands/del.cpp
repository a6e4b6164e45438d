/*
** del.cpp - DEL and ERASE: deletes the files a name or pattern finds,
** asking first for all files of a directory or, with /P, for each one.
*/
#include <string>
#include <vector>

#include "platform/host/fs/files.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/run.h"
#include "platform/platform.h"

namespace host::commands {

int deleteCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeArguments(ctx, {"/P"}, 1, 1, &files, &switches)) {
        return 0;
    }
    bool confirmEach = hasSwitch(switches, "/P");
    FileSearch search;
    if (!searchArgument(files[0], true, &search)) {
        return 0;
    }
    if (!confirmEach && matchesEverything(search.pattern) &&
        ask(ctx, "All files in directory will be deleted!\nAre you sure (Y/N)?", "YN") != 'Y') {
        return 0;
    }
    /* Hidden and system files are not found; read-only ones are, but
    ** deleteFile leaves them. */
    std::vector<FindRecord> found = findAll(search.dirPart + search.pattern, 0);
    if (noneFound(found, search.dirPart + search.pattern, FILE_NOT_FOUND)) {
        return 0;
    }
    int deleted = 0;
    int refused = 0;
    int gone = 0;
    for (const FindRecord& f : found) {
        std::string path = search.dirPart + f.name;
        if (confirmEach && ask(ctx, path + ",    Delete (Y/N)?", "YN") != 'Y') {
            continue;
        }
        int result = deleteFile(path.c_str());
        if (result == 0) {
            deleted++;
        } else if (result == DOS_FILE_NOT_FOUND) {
            gone++; /* gone since the search found it */
        } else {
            refused++;
        }
    }
    /* A wildcard passes over what it cannot delete; a file named alone,
    ** or a wildcard that deleted nothing, says why. */
    if (refused > 0 && (!hasWildcards(search.pattern) || deleted == 0)) {
        message(ACCESS_DENIED);
    } else if (gone > 0 && deleted == 0) {
        message(FILE_NOT_FOUND);
    }
    return 0;
}

} // namespace host::commands
