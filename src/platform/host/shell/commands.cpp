/*
** commands.cpp - the internal commands of the command interpreter and
** their table.
**
** Every command works through the seam (findFirst, deleteFile, renameFile,
** removeDir, changeDir, ...) and the drive map's resolveDosPath, so the
** names, attributes and drives are the ones trax itself sees.  Messages
** are COMMAND.COM's and go to the console; listings and copies of files go
** to the command's standard output.  Every internal command gives 0, as
** COMMAND.COM's do: the messages tell what went wrong.
**
** Sections
**   1. Messages, switches and questions
**   2. File arguments and searches
**   3. DEL / ERASE
**   4. COPY
**   5. REN / RENAME
**   6. TYPE
**   7. ECHO, REM
**   8. MD, RD, CD
**   9. DIR
**  10. Batch commands: GOTO, CALL
**  11. The table
*/
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host/console/output.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/replace.h"
#include "platform/host/fs/runfiles.h"
#include "platform/host/pc/printers.h"
#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"
#include "platform/host/fs/streams.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

namespace {

/* ======================================================= 1. Messages, switches, questions */

const char* const FILE_NOT_FOUND = "File not found";
const char* const PATH_NOT_FOUND = "Path not found";
const char* const ACCESS_DENIED = "Access denied";
const char* const INVALID_DRIVE = "Invalid drive";
const char* const INVALID_DIRECTORY = "Invalid directory";
const char* const PARAMETER_MISSING = "Required parameter missing";
const char* const DUPLICATE_OR_NOT_FOUND = "Duplicate file name or file not found";
const char* const CANNOT_MAKE_DIRECTORY = "Unable to create directory";
const char* const CANNOT_REMOVE_DIRECTORY = "Invalid path, not directory, or directory not empty";
const char* const CREATION_ERROR = "File creation error";
const char* const DEVICE_NOT_AVAILABLE = "Device not available";

/* true for an error that tells the host ran out of descriptors or memory,
** or could not read: no answer of the DOS rules, but a failure. */
bool outOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO;
}

void messageWith(const char* text, const std::string& what)
{
    consolePrint("%s - %s\n", text, what.c_str());
}

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool endsWithSeparator(const std::string& s)
{
    return !s.empty() && (s.back() == '\\' || s.back() == '/' || s.back() == ':');
}

/* The file arguments and switches of a command.  A switch not in
** `allowed` (upper case, with its '/') is refused with COMMAND.COM's
** message; false then. */
bool takeSwitches(const ShellContext& ctx, std::initializer_list<const char*> allowed,
                  std::vector<std::string>* files, std::vector<std::string>* switches)
{
    for (const std::string& arg : ctx.args) {
        if (arg[0] != '/') {
            files->push_back(arg);
            continue;
        }
        std::string up = upperName(arg);
        bool known = std::any_of(allowed.begin(), allowed.end(),
                                 [&](const char* a) { return up == a; });
        if (!known) {
            messageWith("Invalid switch", arg);
            return false;
        }
        switches->push_back(up);
    }
    return true;
}

bool hasSwitch(const std::vector<std::string>& switches, const char* which)
{
    return std::find(switches.begin(), switches.end(), which) != switches.end();
}

/* Asks `question` until the answer begins with one of `letters` (upper
** case); gives that letter, or 0 at the end of input, which counts as no. */
char ask(ShellContext& ctx, const std::string& question, const char* letters)
{
    for (;;) {
        consolePrint("%s", question.c_str());
        std::string word;
        bool got = ctx.in->readAnswer(&word);
        consolePrint("\n");
        if (!got) {
            return 0;
        }
        size_t first = word.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        char c = upperName(word.substr(first, 1))[0];
        if (strchr(letters, c) != nullptr) {
            return c;
        }
    }
}

/* ======================================================= 2. File arguments and searches */

enum SearchResult { SEARCH_OK, SEARCH_NO_DRIVE, SEARCH_NO_PATH };

/* A file argument as a search: the directory part as typed (so found
** names can be put after it) and the pattern. */
struct FileSearch {
    std::string dirPart;
    std::string pattern;
    HostPath dir;
    bool wholeDirectory = false; /* the argument named a directory */
};

/* Reads a file argument.  With `directoryMeansAll`, a directory stands
** for all files in it (DIR\*.*); an argument ending in '\' or ':' always
** does. */
SearchResult searchOf(const std::string& arg, bool directoryMeansAll, FileSearch* out)
{
    *out = FileSearch();
    HostPath whole;
    ResolveResult r = resolveDosPath(arg.c_str(), &whole);
    if (r == RESOLVE_NO_DRIVE) {
        return SEARCH_NO_DRIVE;
    }
    if (r == RESOLVE_OK && whole.exists && whole.kind == EntryKind::Directory &&
        (directoryMeansAll || endsWithSeparator(arg) || arg.empty())) {
        out->dirPart = arg.empty() || endsWithSeparator(arg) ? arg : arg + "\\";
        out->pattern = "*.*";
        out->dir = whole;
        out->wholeDirectory = true;
        return SEARCH_OK;
    }
    std::string last;
    splitLastComponent(arg.c_str(), &out->dirPart, &last);
    out->pattern = last.empty() ? "*.*" : last;
    r = resolveDosPath(out->dirPart.c_str(), &out->dir);
    if (r == RESOLVE_NO_DRIVE) {
        return SEARCH_NO_DRIVE;
    }
    if (r != RESOLVE_OK || !out->dir.exists || out->dir.kind != EntryKind::Directory) {
        return SEARCH_NO_PATH;
    }
    return SEARCH_OK;
}

/* Every entry a search finds, taken at once: the commands change the
** directory while they go through the names. */
std::vector<FindRecord> findAll(const std::string& pattern, uint16_t mask)
{
    std::vector<FindRecord> found;
    FindRecord rec;
    if (findFirst(pattern.c_str(), mask, &rec) == 0) {
        do {
            found.push_back(rec);
        } while (findNext(&rec) == 0);
    }
    return found;
}

/* true when all 11 characters of the pattern match anything: "*.*". */
bool matchesEverything(const std::string& pattern)
{
    char fields[11];
    patternFields(pattern, fields);
    return std::all_of(fields, fields + 11, [](char c) { return c == '?'; });
}

/* Shows `text` with the DOS path and the host entries that hold its name
** without one owning it; false when there are none. */
bool heldNameMessage(const char* text, const std::string& dosPath, const std::vector<std::string>& holders)
{
    if (holders.empty()) {
        return false;
    }
    consolePrint("%s - %s (%s)\n", text, upperName(dosPath).c_str(), holdersText(holders).c_str());
    return true;
}

/* true, with the message shown, when the file argument `dosPath` names no
** entry because several host entries claim its name. */
bool contestedArgument(const std::string& dosPath)
{
    HostPath path;
    return !hasWildcards(dosPath) && resolveDosPath(dosPath.c_str(), &path) == RESOLVE_OK && !path.exists &&
           heldNameMessage("Name claimed by more than one file", dosPath, path.holders);
}

/* ======================================================= 3. DEL / ERASE */

int deleteCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeSwitches(ctx, {"/P"}, &files, &switches)) {
        return 0;
    }
    if (files.empty()) {
        message(PARAMETER_MISSING);
        return 0;
    }
    if (files.size() > 1) {
        messageWith("Too many parameters", files[1]);
        return 0;
    }
    bool confirmEach = hasSwitch(switches, "/P");
    FileSearch search;
    SearchResult r = searchOf(files[0], true, &search);
    if (r != SEARCH_OK) {
        message(r == SEARCH_NO_DRIVE ? INVALID_DRIVE : PATH_NOT_FOUND);
        return 0;
    }
    if (!confirmEach && matchesEverything(search.pattern) &&
        ask(ctx, "All files in directory will be deleted!\nAre you sure (Y/N)?", "YN") != 'Y') {
        return 0;
    }
    /* Hidden and system files are not found; read-only ones are, but
    ** deleteFile leaves them. */
    std::vector<FindRecord> found = findAll(search.dirPart + search.pattern, 0);
    if (found.empty()) {
        if (!contestedArgument(search.dirPart + search.pattern)) {
            message(FILE_NOT_FOUND);
        }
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

/* ======================================================= 4. COPY */

int copyFileTimes(int fd, const struct stat& from)
{
    struct timespec times[2] = {from.st_atim, from.st_mtim};
    return hostsys::setFdTimes(fd, times);
}

/* ---- Targets named after their source */

/* A COPY or REN target whose name comes from its source's name: the name
** of the source itself (a copy into a directory, or a name equal to the
** source's DOS name, as a "\!" gives it) or the source's name through a
** wildcard pattern.  Such a target is the source's host name, with the
** pattern applied to it, in the target's directory: a DOS name there may
** be another file's alias. */
struct NamedAfterSource {
    bool applies = false; /* the target's name comes from the source's */
    bool refused = false; /* it would be a device name (or none) */
    bool failed = false;  /* refused as the host ran out of descriptors or memory */
    std::string hostName;
    HostPath target;      /* resolved by resolveHostName */
};

NamedAfterSource namedAfterSource(const std::string& source, const std::string& dirPart,
                                  const std::string& destName, bool wildcard, bool intoDirectory)
{
    NamedAfterSource out;
    HostPath from;
    if (resolveDosPath(source.c_str(), &from) != RESOLVE_OK || !from.exists || from.isRoot) {
        return out;
    }
    if (wildcard) {
        out.hostName = hostWildcardName(destName, from.name);
    } else if (intoDirectory || dosUpper(destName) == from.dosParts.back()) {
        out.hostName = from.name;
    } else {
        return out;
    }
    out.applies = true;
    if (!intoDirectory && isDeviceName(dosSpellingOf(out.hostName))) {
        out.refused = true;
        return out;
    }
    errno = 0;
    out.refused = resolveHostName(dirPart, out.hostName, &out.target) != RESOLVE_OK;
    out.failed = out.refused && outOfResources(errno);
    return out;
}

/* The entry a copy writes: named by its host name when it has one. */
bool copyTargetPath(const std::string& dosPath, const std::string& hostName, HostPath* path)
{
    if (hostName.empty()) {
        return resolveDosPath(dosPath.c_str(), path) == RESOLVE_OK;
    }
    std::string dirPart, last;
    splitLastComponent(dosPath.c_str(), &dirPart, &last);
    return resolveHostName(dirPart, hostName, path) == RESOLVE_OK;
}

/* Where the bytes of one copy go. */
class CopyTarget {
public:
    /* Opens `dosPath` (a file or a device) for writing; false, with the
    ** message shown, when it cannot be.  A new file is given the host name
    ** `keepHostName` when there is one. */
    bool open(const std::string& dosPath, bool append, const std::string& keepHostName)
    {
        device_ = deviceOf(dosPath.c_str());
        switch (device_) {
        case DEVICE_NUL:
        case DEVICE_CON:
            return true;
        case DEVICE_LPT1:
        case DEVICE_LPT2:
        case DEVICE_LPT3: {
            int port = device_ - DEVICE_LPT1;
            if (printerReady(port)) {
                fd_ = hostsys::openFile(printerDevice(port).c_str(), O_WRONLY | O_APPEND);
            }
            if (fd_ < 0) {
                messageWith("Write fault error writing device", upperName(dosPath));
                return false;
            }
            return true;
        }
        case DEVICE_OTHER:
            messageWith(DEVICE_NOT_AVAILABLE, upperName(dosPath));
            return false;
        case DEVICE_NONE:
            break;
        }
        HostPath path;
        if (!copyTargetPath(dosPath, keepHostName, &path) || path.isRoot ||
            (path.exists && path.kind != EntryKind::File)) {
            message(CREATION_ERROR);
            return false;
        }
        if (isRunFile(path)) {
            message(ACCESS_DENIED); /* one of the run's own files */
            return false;
        }
        if (!path.exists && keepHostName.empty() && !isShortName(upperName(path.dosParts.back()))) {
            message(CREATION_ERROR);
            return false;
        }
        if (!replacement_.begin(path, append, &fd_, dosPath)) {
            return false;
        }
        written_ = path;
        return true;
    }

    bool write(const char* bytes, size_t n)
    {
        if (device_ == DEVICE_NUL) {
            return true;
        }
        if (device_ == DEVICE_CON) {
            consoleWrite(bytes, n);
            return true;
        }
        if (hostsys::writeFd(fd_, bytes, n) < 0) {
            failure_ = errno;
            return false;
        }
        return true;
    }

    /* A file takes the date and time of its source, as DOS copies do. */
    void keepTimes(const struct stat& from)
    {
        if (device_ == DEVICE_NONE && fd_ >= 0) {
            copyFileTimes(fd_, from);
        }
    }

    /* The source could not be read to its end. */
    void readFailed(int error)
    {
        failure_ = error;
        readFailure_ = true;
    }

    /* Closes; false, with the message shown, when bytes were lost.  A file
    ** is replaced only when the whole copy was written: otherwise the old
    ** one stays as it was. */
    bool close(bool fine)
    {
        if (replacement_.active()) {
            fd_ = -1; /* the replacement's own */
            if (!replacement_.finish(fine, &written_, &failure_)) {
                fine = false;
                if (failure_ == EEXIST) {
                    /* A file of the target's name came while the copy was
                    ** written: it stays, and that is DOS's refusal. */
                    failure_ = 0;
                    heldNameMessage(ACCESS_DENIED, written_.name, {written_.name});
                }
            }
        } else if (fd_ >= 0 && hostsys::closeFd(fd_) != 0 && fine) {
            failure_ = errno;
            fine = false;
        }
        fd_ = -1;
        noteWritten(written_);
        if (!fine && failure_ != 0) {
            noteChangeFailure();
            message(readFailure_            ? "Read failure"
                    : failure_ == ENOSPC    ? "Insufficient disk space"
                                            : "Write failure");
        }
        return fine;
    }

private:
    /* A file target: its copy is written under a temporary name. */
    class FileReplacement {
    public:
        /* Opens the copy of `path` (typed as `dosPath`); false, with the
        ** message shown. */
        bool begin(HostPath& path, bool append, int* fd, const std::string& dosPath)
        {
            *fd = file_.begin(path, append);
            if (*fd < 0) {
                if (heldNameMessage(ACCESS_DENIED, dosPath, path.holders)) {
                    return false;
                }
                if (!file_.refusedByDos()) {
                    noteChangeFailure();
                }
                message(errno == EACCES ? ACCESS_DENIED : CREATION_ERROR);
                return false;
            }
            active_ = true;
            return true;
        }
        bool active() const { return active_; }
        /* Renames the copy over its target when `fine`, else removes it;
        ** false, with the error in `failure`, when the rename failed. */
        bool finish(bool fine, HostPath* target, int* failure)
        {
            active_ = false;
            if (!fine) {
                file_.abandon();
                return false;
            }
            if (!file_.commit(*target)) {
                *failure = errno;
                return false;
            }
            return true;
        }

    private:
        Replacement file_;
        bool active_ = false;
    };

    Device device_ = DEVICE_NONE;
    int fd_ = -1;
    int failure_ = 0;
    bool readFailure_ = false;
    FileReplacement replacement_;
    HostPath written_;
};

/* Copies the file of the DOS path `source` to the open target. */
bool copyBytes(const std::string& source, CopyTarget* target, bool keepTimes)
{
    HostPath path;
    if (resolveDosPath(source.c_str(), &path) != RESOLVE_OK) {
        message(errno == ENOENT ? FILE_NOT_FOUND : ACCESS_DENIED);
        return false;
    }
    int fd = openEntry(path, OpenMode::Read);
    if (fd < 0) {
        /* Gone, or kept by its rights: DOS's answers.  Anything else (an
        ** I/O error, no memory or descriptors left) is a failure. */
        int error = errno;
        bool refused = error == ENOENT || error == EACCES || error == EPERM || error == EISDIR;
        if (!refused) {
            noteChangeFailure();
        }
        message(error == ENOENT ? FILE_NOT_FOUND : refused ? ACCESS_DENIED : "Read failure");
        return false;
    }
    std::vector<char> buf(65536);
    bool fine = true;
    ssize_t got;
    while (fine && (got = hostsys::readFd(fd, buf.data(), buf.size())) > 0) {
        fine = target->write(buf.data(), static_cast<size_t>(got));
    }
    if (fine && got < 0) {
        target->readFailed(errno);
        fine = false;
    }
    struct stat st;
    if (fine && keepTimes && hostsys::statFd(fd, &st) == 0) {
        target->keepTimes(st);
    }
    hostsys::closeFd(fd);
    return fine;
}

/* true when two DOS paths name the same existing host file. */
bool sameFile(const std::string& a, const std::string& b)
{
    HostPath pa;
    HostPath pb;
    dev_t da, db;
    ino_t ia, ib;
    return resolveDosPath(a.c_str(), &pa) == RESOLVE_OK && pa.exists &&
           resolveDosPath(b.c_str(), &pb) == RESOLVE_OK && pb.exists &&
           entryIdentity(pa, true, &da, &ia) && entryIdentity(pb, true, &db, &ib) && da == db &&
           ia == ib;
}

/* true when the DOS path `source` names the entry `target` holds. */
bool sameTarget(const std::string& source, const HostPath& target)
{
    HostPath from;
    dev_t da, db;
    ino_t ia, ib;
    return target.exists && resolveDosPath(source.c_str(), &from) == RESOLVE_OK && from.exists &&
           entryIdentity(from, true, &da, &ia) && entryIdentity(target, true, &db, &ib) && da == db && ia == ib;
}

bool existsAsFile(const std::string& dosPath)
{
    HostPath p;
    return deviceOf(dosPath.c_str()) == DEVICE_NONE &&
           resolveDosPath(dosPath.c_str(), &p) == RESOLVE_OK && p.exists &&
           p.kind == EntryKind::File;
}

/* The text COPY CON reads: the lines of standard input up to its end or a
** Ctrl-Z, each with CR LF. */
std::string consoleText(ShellInput* in)
{
    std::string text;
    std::string line;
    while (in->readLine(&line)) {
        size_t z = line.find('\x1A');
        if (z != std::string::npos) {
            text += line.substr(0, z);
            break;
        }
        text += line + "\r\n";
    }
    return text;
}

/* Whether COPY asks before it replaces a file: COPYCMD may say /-Y, the
** command's own /Y or /-Y has the last word.  Without either it replaces
** without asking, as COPY does in a batch file. */
bool confirmsOverwrite(const std::vector<std::string>& switches)
{
    bool confirm = false;
    const char* copycmd = getenv("COPYCMD");
    if (copycmd != nullptr) {
        std::string up = upperName(copycmd);
        confirm = up.find("/-Y") != std::string::npos;
    }
    for (const std::string& s : switches) {
        if (s == "/Y") {
            confirm = false;
        } else if (s == "/-Y") {
            confirm = true;
        }
    }
    return confirm;
}

int copyCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeSwitches(ctx, {"/Y", "/-Y", "/A", "/B", "/V"}, &files, &switches)) {
        return 0;
    }
    if (files.empty()) {
        message(PARAMETER_MISSING);
        return 0;
    }
    if (files.size() > 2) {
        messageWith("Too many parameters", files[2]);
        return 0;
    }
    const std::string& from = files[0];
    std::string to = files.size() > 1 ? files[1] : std::string();
    int copied = 0;
    auto done = [&]() {
        ctx.out->print("%9d file(s) copied\n", copied);
        return 0;
    };

    /* The sources: files found, or the text of a device. */
    std::vector<std::string> sources;
    std::string deviceText;
    Device fromDevice = deviceOf(from.c_str());
    bool listNames = false;
    if (fromDevice == DEVICE_CON) {
        deviceText = consoleText(ctx.in);
        sources.push_back(upperName(from));
    } else if (fromDevice == DEVICE_NUL) {
        sources.push_back(upperName(from));
    } else if (fromDevice != DEVICE_NONE) {
        message(FILE_NOT_FOUND);
        return done();
    } else {
        FileSearch search;
        SearchResult r = searchOf(from, true, &search);
        if (r == SEARCH_NO_DRIVE) {
            message(INVALID_DRIVE);
            return done();
        }
        std::vector<FindRecord> found;
        if (r == SEARCH_OK) {
            found = findAll(search.dirPart + search.pattern, 0);
        }
        if (found.empty()) {
            if (!contestedArgument(from)) {
                messageWith(FILE_NOT_FOUND, from);
            }
            return done();
        }
        for (const FindRecord& f : found) {
            sources.push_back(search.dirPart + f.name);
        }
        listNames = search.wholeDirectory || hasWildcards(search.pattern);
    }

    /* The destination: a device, a directory, a wildcard name, or a file. */
    enum { TO_DEVICE, TO_DIRECTORY, TO_WILDCARD, TO_FILE } kind = TO_FILE;
    std::string prefix;
    std::string lastPart;
    HostPath target;
    if (to.empty()) {
        kind = TO_DIRECTORY; /* the current directory */
    } else if (deviceOf(to.c_str()) != DEVICE_NONE) {
        kind = TO_DEVICE;
    } else {
        errno = 0;
        ResolveResult r = resolveDosPath(to.c_str(), &target);
        if (r == RESOLVE_NO_DRIVE) {
            message(INVALID_DRIVE);
            return done();
        }
        if (r == RESOLVE_OK && target.exists && target.kind == EntryKind::Directory) {
            kind = TO_DIRECTORY;
            prefix = endsWithSeparator(to) ? to : to + "\\";
        } else {
            splitLastComponent(to.c_str(), &prefix, &lastPart);
            HostPath dir;
            if (lastPart.empty() || resolveDosPath(prefix.c_str(), &dir) != RESOLVE_OK ||
                !dir.exists || dir.kind != EntryKind::Directory) {
                if (outOfResources(errno)) {
                    noteChangeFailure(); /* no directory missing: the host ran out */
                }
                message(INVALID_DIRECTORY);
                return done();
            }
            kind = hasWildcards(lastPart) ? TO_WILDCARD : TO_FILE;
        }
    }
    /* Several files into one file are joined, one after the other. */
    bool joining = kind == TO_FILE && sources.size() > 1;

    bool confirm = confirmsOverwrite(switches);
    bool replaceAll = false;
    bool joinedAny = false;
    for (const std::string& source : sources) {
        std::string name = source;
        std::string dirOfSource;
        splitLastComponent(source.c_str(), &dirOfSource, &name);
        std::string dest;
        switch (kind) {
        case TO_DEVICE:
        case TO_FILE:
            dest = to;
            break;
        case TO_DIRECTORY:
            dest = prefix + name;
            break;
        case TO_WILDCARD:
            dest = prefix + wildcardName(lastPart, name);
            break;
        }
        bool fromFile = fromDevice == DEVICE_NONE;
        NamedAfterSource named;
        if (fromFile && kind != TO_DEVICE && (kind != TO_FILE || !joining)) {
            std::string dirPart, destName;
            splitLastComponent(dest.c_str(), &dirPart, &destName);
            named = namedAfterSource(source, dirPart, kind == TO_WILDCARD ? lastPart : destName,
                                     kind == TO_WILDCARD, kind == TO_DIRECTORY);
        }
        if (named.refused) {
            if (named.failed) {
                noteChangeFailure();
            }
            messageWith(ACCESS_DENIED, upperName(dest));
            continue;
        }
        if (named.applies ? sameTarget(source, named.target) : fromFile && kind != TO_DEVICE && sameFile(source, dest)) {
            message(joining ? "Content of destination lost before copy"
                            : "File cannot be copied onto itself");
            continue;
        }
        if (listNames) {
            ctx.out->print("%s\n", source.c_str());
        }
        bool append = joining && joinedAny;
        if (confirm && !replaceAll && !append && kind != TO_DEVICE &&
            (named.applies ? named.target.exists : existsAsFile(dest))) {
            char answer = ask(ctx, "Overwrite " + upperName(dest) + " (Yes/No/All)?", "YNA");
            if (answer == 'A') {
                replaceAll = true;
            } else if (answer != 'Y') {
                continue;
            }
        }
        CopyTarget out;
        if (!out.open(dest, append, named.hostName)) {
            continue;
        }
        bool fine = fromFile ? copyBytes(source, &out, !joining)
                             : out.write(deviceText.data(), deviceText.size());
        if (!out.close(fine)) {
            continue;
        }
        if (joining) {
            joinedAny = true;
        } else {
            copied++;
        }
    }
    if (joinedAny) {
        copied = 1;
    }
    return done();
}

/* ======================================================= 5. REN / RENAME */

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

int renameCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeSwitches(ctx, {}, &files, &switches)) {
        return 0;
    }
    if (files.size() < 2) {
        message(PARAMETER_MISSING);
        return 0;
    }
    if (files.size() > 2) {
        messageWith("Too many parameters", files[2]);
        return 0;
    }
    const std::string& newName = files[1];
    if (newName.find_first_of("\\:") != std::string::npos) {
        message("Invalid parameter");
        return 0;
    }
    FileSearch search;
    SearchResult r = searchOf(files[0], false, &search);
    if (r != SEARCH_OK) {
        message(r == SEARCH_NO_DRIVE ? INVALID_DRIVE : PATH_NOT_FOUND);
        return 0;
    }
    std::vector<FindRecord> found = findAll(search.dirPart + search.pattern, 0);
    if (found.empty()) {
        if (!contestedArgument(search.dirPart + search.pattern)) {
            message(DUPLICATE_OR_NOT_FOUND);
        }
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

/* ======================================================= 6. TYPE */

int typeCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeSwitches(ctx, {}, &files, &switches)) {
        return 0;
    }
    if (files.empty()) {
        message(PARAMETER_MISSING);
        return 0;
    }
    if (files.size() > 1) {
        messageWith("Too many parameters", files[1]);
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

/* ======================================================= 7. ECHO, REM */

int echoCommand(ShellContext& ctx)
{
    const std::string& tail = ctx.tail;
    size_t text = tail.find_first_not_of(" \t");
    if (text == std::string::npos) {
        ctx.out->print("ECHO is %s\n", ctx.state->echoOn ? "on" : "off");
        return 0;
    }
    if (text > 0) {
        /* After a blank: the text, unless it is ON or OFF. */
        std::string word = upperName(tail.substr(text));
        word.erase(word.find_last_not_of(" \t") + 1);
        if (word == "ON" || word == "OFF") {
            ctx.state->echoOn = word == "ON";
            return 0;
        }
        ctx.out->print("%s\n", tail.c_str() + text);
        return 0;
    }
    /* "ECHO." and the like: everything after the character, even nothing. */
    ctx.out->print("%s\n", tail.c_str() + 1);
    return 0;
}

int remarkCommand(ShellContext&) { return 0; }

/* ======================================================= 8. MD, RD, CD */

/* The one directory argument of MD, RD and CD; false (with the message)
** when there is none or more than one, or a switch. */
bool oneArgument(ShellContext& ctx, bool required, std::string* arg)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeSwitches(ctx, {}, &files, &switches)) {
        return false;
    }
    if (files.size() > 1) {
        messageWith("Too many parameters", files[1]);
        return false;
    }
    if (files.empty() && required) {
        message(PARAMETER_MISSING);
        return false;
    }
    *arg = files.empty() ? std::string() : files[0];
    return true;
}

int makeDirCommand(ShellContext& ctx)
{
    std::string arg;
    if (!oneArgument(ctx, true, &arg)) {
        return 0;
    }
    HostPath path;
    if (resolveDosPath(arg.c_str(), &path) != RESOLVE_OK || path.exists || path.isRoot ||
        !isShortName(upperName(path.dosParts.back())) || deviceOf(arg.c_str()) != DEVICE_NONE ||
        makeDirEntry(path) != 0) {
        if (!heldNameMessage(CANNOT_MAKE_DIRECTORY, arg, path.holders)) {
            message(CANNOT_MAKE_DIRECTORY);
        }
    }
    return 0;
}

int removeDirCommand(ShellContext& ctx)
{
    std::string arg;
    if (!oneArgument(ctx, true, &arg)) {
        return 0;
    }
    if (removeDir(arg.c_str()) != 0) {
        message(CANNOT_REMOVE_DIRECTORY);
    }
    return 0;
}

int changeDirCommand(ShellContext& ctx)
{
    std::string arg;
    if (!oneArgument(ctx, false, &arg)) {
        return 0;
    }
    bool driveOnly = arg.size() == 2 && arg[1] == ':';
    if (arg.empty() || driveOnly) {
        HostPath here;
        if (resolveDosPath(driveOnly ? arg.c_str() : ".", &here) != RESOLVE_OK ||
            !driveMapped(here.drive)) {
            message(INVALID_DRIVE);
            return 0;
        }
        ctx.out->print("%s\n", dosForm(here.drive, here.dosParts).c_str());
        return 0;
    }
    int16_t result = changeDir(arg.c_str());
    if (result != 0) {
        message(result == DOS_INVALID_DRIVE ? INVALID_DRIVE : INVALID_DIRECTORY);
    }
    return 0;
}

/* ======================================================= 9. DIR */

/* One line of a listing: name, extension, size or <DIR>, date, time. */
std::string listingLine(const FindRecord& f)
{
    std::string name = f.name;
    std::string ext;
    size_t dot = name.find('.');
    if (dot != std::string::npos && dot > 0) {
        ext = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    char size[16];
    if ((f.attribute & ATTR_DIRECTORY) != 0) {
        snprintf(size, sizeof size, " <DIR>    ");
    } else {
        snprintf(size, sizeof size, "%10lu", static_cast<unsigned long>(f.size));
    }
    unsigned day = f.date & 31;
    unsigned month = (f.date >> 5) & 15;
    unsigned year = (1980 + (f.date >> 9)) % 100;
    unsigned hour = f.time >> 11;
    unsigned minute = (f.time >> 5) & 63;
    unsigned hour12 = hour % 12 == 0 ? 12 : hour % 12;
    char line[80];
    snprintf(line, sizeof line, "%-8s %-3s%s %02u-%02u-%02u  %2u:%02u%c", name.c_str(),
             ext.c_str(), size, month, day, year, hour12, minute, hour < 12 ? 'a' : 'p');
    return line;
}

int dirCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeSwitches(ctx, {"/B", "/W"}, &files, &switches)) {
        return 0;
    }
    if (files.size() > 1) {
        messageWith("Too many parameters", files[1]);
        return 0;
    }
    std::string arg = files.empty() ? std::string() : files[0];
    FileSearch search;
    SearchResult r = searchOf(arg, true, &search);
    if (r != SEARCH_OK) {
        message(r == SEARCH_NO_DRIVE ? INVALID_DRIVE : PATH_NOT_FOUND);
        return 0;
    }
    /* A name without an extension lists every extension: "DIR A" is A.*. */
    if (search.pattern.find('.') == std::string::npos) {
        search.pattern += ".*";
    }
    bool bare = hasSwitch(switches, "/B");
    bool wide = hasSwitch(switches, "/W");
    int drive = search.dir.drive;
    ShellOutput* out = ctx.out;
    if (!bare) {
        const std::string& label = driveLabel(drive);
        if (label.empty()) {
            out->print("\n Volume in drive %c has no label\n", 'A' + drive);
        } else {
            out->print("\n Volume in drive %c is %s\n", 'A' + drive, label.c_str());
        }
        out->print(" Directory of %s\n\n", dosForm(drive, search.dir.dosParts).c_str());
    }
    std::vector<FindRecord> found = findAll(search.dirPart + search.pattern, ATTR_DIRECTORY);
    if (found.empty()) {
        message("File not found");
        return 0;
    }
    uint64_t bytes = 0;
    int column = 0;
    for (const FindRecord& f : found) {
        bool isDir = (f.attribute & ATTR_DIRECTORY) != 0;
        bytes += f.size;
        if (bare) {
            if (strcmp(f.name, ".") != 0 && strcmp(f.name, "..") != 0) {
                out->print("%s\n", f.name);
            }
        } else if (wide) {
            std::string shown = isDir ? std::string("[") + f.name + "]" : std::string(f.name);
            out->print("%-16s", shown.c_str());
            if (++column == 5) {
                out->print("\n");
                column = 0;
            }
        } else {
            out->print("%s\n", listingLine(f).c_str());
        }
    }
    if (bare) {
        return 0;
    }
    if (column != 0) {
        out->print("\n");
    }
    out->print("%9d file(s) %10llu bytes\n", static_cast<int>(found.size()),
               static_cast<unsigned long long>(bytes));
    DiskSpace space;
    if (diskFree(static_cast<int16_t>(drive + 1), &space) == 0) {
        uint64_t freeBytes = static_cast<uint64_t>(space.freeClusters) * space.sectorsPerCluster *
                             space.bytesPerSector;
        out->print("%28llu bytes free\n", static_cast<unsigned long long>(freeBytes));
    }
    return 0;
}

/* ======================================================= 10. GOTO, CALL */

int gotoCommand(ShellContext& ctx)
{
    if (ctx.batch == nullptr) {
        return 0; /* nothing to go to outside a batch file */
    }
    std::string label = ctx.args.empty() ? std::string() : ctx.args[0];
    if (!label.empty() && label[0] == ':') {
        label.erase(0, 1);
    }
    ctx.batch->gotoPending = true;
    ctx.batch->gotoLabel = label;
    return 0;
}

int callCommand(ShellContext& ctx)
{
    size_t start = ctx.tail.find_first_not_of(" \t");
    if (start == std::string::npos) {
        return 0;
    }
    return runCommandLine(ctx.tail.substr(start), ctx.state, ctx.batch, true);
}

/* ======================================================= 11. The table */

/* What each command takes and does, after its name; aliases share it. */
const char* const CALL_HELP = "name [args]  runs a batch file and comes back";
const char* const CHANGE_DIR_HELP = "[d:][path]  shows or changes the current directory";
const char* const COPY_HELP = "source [destination] [/Y | /-Y]  copies files";
const char* const DELETE_HELP = "[d:][path]name [/P]  deletes files";
const char* const DIR_HELP = "[d:][path][name] [/B] [/W]  lists files and directories";
const char* const ECHO_HELP = "[ON | OFF | text], ECHO.  shows text or sets command echo";
const char* const GOTO_HELP = "label  goes on at :label in a batch file";
const char* const MAKE_DIR_HELP = "[d:]path  makes a directory";
const char* const REMOVE_DIR_HELP = "[d:]path  removes an empty directory";
const char* const REMARK_HELP = "[text]  a remark in a batch file";
const char* const RENAME_HELP = "[d:][path]name newname  renames files";
const char* const TYPE_HELP = "[d:][path]name  shows a text file";

const InternalCommand COMMANDS[] = {
    {"CALL", callCommand, CALL_HELP},
    {"CD", changeDirCommand, CHANGE_DIR_HELP},
    {"CHDIR", changeDirCommand, CHANGE_DIR_HELP},
    {"COPY", copyCommand, COPY_HELP},
    {"DEL", deleteCommand, DELETE_HELP},
    {"DIR", dirCommand, DIR_HELP},
    {"ECHO", echoCommand, ECHO_HELP},
    {"ERASE", deleteCommand, DELETE_HELP},
    {"GOTO", gotoCommand, GOTO_HELP},
    {"MD", makeDirCommand, MAKE_DIR_HELP},
    {"MKDIR", makeDirCommand, MAKE_DIR_HELP},
    {"RD", removeDirCommand, REMOVE_DIR_HELP},
    {"REM", remarkCommand, REMARK_HELP},
    {"REN", renameCommand, RENAME_HELP},
    {"RENAME", renameCommand, RENAME_HELP},
    {"RMDIR", removeDirCommand, REMOVE_DIR_HELP},
    {"TYPE", typeCommand, TYPE_HELP},
};

} // namespace

const InternalCommand* internalCommands(size_t* count)
{
    *count = sizeof COMMANDS / sizeof COMMANDS[0];
    return COMMANDS;
}

const InternalCommand* findInternalCommand(const std::string& name)
{
    std::string up = upperName(name);
    for (const InternalCommand& c : COMMANDS) {
        if (up == c.name) {
            return &c;
        }
    }
    return nullptr;
}

} // namespace host
