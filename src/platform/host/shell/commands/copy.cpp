/*
** copy.cpp - COPY: files, devices (CON, NUL, the printers) and joined
** files; a file target is written under a temporary name and takes the
** place of the old one only when the whole copy was written.
*/
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/host/console/output.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/replace.h"
#include "platform/host/fs/runfiles.h"
#include "platform/host/fs/streams.h"
#include "platform/host/pc/printers.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host::commands {

namespace {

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

} // namespace

int copyCommand(ShellContext& ctx)
{
    std::vector<std::string> files;
    std::vector<std::string> switches;
    if (!takeArguments(ctx, {"/Y", "/-Y", "/A", "/B", "/V"}, 1, 2, &files, &switches)) {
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

} // namespace host::commands
