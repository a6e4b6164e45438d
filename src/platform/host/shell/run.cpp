/*
** run.cpp - running one command line: redirection, internal
** commands, drive changes, batch files and host programs.
**
** Host programs are started with posix_spawn and an argument vector: no
** host shell ever reads a command, so no file name can change what one
** does.  They run in the host directory of the current DOS directory.
**
** Sections
**   1. Standard input and output
**   2. Internal commands
**   3. Finding a program
**   4. Starting a program
**   5. One command line
*/
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/common/format.h"
#include "platform/host/console/cp437.h"
#include "platform/host/console/keyboard.h"
#include "platform/host/console/output.h"
#include "platform/host/console/text.h"

#include "messages/input.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/runfiles.h"
#include "platform/host/pc/printers.h"
#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"
#include "platform/host/fs/streams.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

extern char** environ;

namespace host {

/* ======================================================= 1. Standard input and output */

void ShellOutput::print(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    common::formatTo([this](const char* bytes, size_t n) { write(bytes, n); }, fmt, args);
    va_end(args);
}

bool ShellInput::readAnswer(std::string* word) { return readLine(word); }

void message(const char* text) { consolePrint("%s\n", text); }

void ConsoleOutput::write(const char* bytes, size_t n) { consoleWrite(bytes, n); }

namespace {

/* The LF of a CR LF line end the last console line stopped before. */
bool consoleLfPending = false;

} // namespace

bool ConsoleInput::readLine(std::string* line)
{
    line->clear();
    consoleFlush();
    int c = consolePeekByte();
    if (consoleLfPending && c == '\n') {
        consoleTakeByte();
        c = consolePeekByte();
    }
    consoleLfPending = false;
    if (c < 0) {
        return false;
    }
    while (c >= 0) {
        consoleTakeByte();
        if (c == '\n') {
            break;
        }
        if (c == '\r') {
            consoleLfPending = true;
            break;
        }
        *line += static_cast<char>(c);
        c = consolePeekByte();
    }
    return true;
}

bool ConsoleInput::readAnswer(std::string* word)
{
    char buf[128];
    consoleLfPending = false;
    if (!::readWord(buf, static_cast<int16_t>(sizeof buf))) {
        return false;
    }
    *word = buf;
    return true;
}

namespace {

/* Output into a text stream of the seam: a file or a device, CR LF line
** ends in files. */
class StreamOutput : public ShellOutput {
public:
    explicit StreamOutput(TextStream* s) : stream_(s) {}
    void write(const char* bytes, size_t n) override
    {
        size_t start = 0;
        for (size_t i = 0; i <= n; i++) {
            if (i == n || bytes[i] == 0) {
                if (i > start) {
                    streamPrint(stream_, "%.*s", static_cast<int>(i - start), bytes + start);
                }
                if (i < n) {
                    streamPrint(stream_, "%c", 0);
                }
                start = i + 1;
            }
        }
    }

private:
    TextStream* stream_;
};

class StreamInput : public ShellInput {
public:
    explicit StreamInput(TextStream* s) : stream_(s) {}
    bool readLine(std::string* line) override
    {
        line->clear();
        char buf[256];
        bool any = false;
        while (streamReadLine(stream_, buf, static_cast<int16_t>(sizeof buf))) {
            any = true;
            size_t n = strlen(buf);
            if (n > 0 && buf[n - 1] == '\n') {
                line->append(buf, n - 1);
                return true;
            }
            line->append(buf, n);
        }
        return any;
    }

private:
    TextStream* stream_;
};


/* ======================================================= 2. Internal commands */

void showHelp(const InternalCommand& command, ShellOutput* out)
{
    out->print("%s %s\n", command.name, command.help);
}

/* The message for a redirection that cannot be opened: `held` with the host
** entries when several claim its name (it names none), else `otherwise`. */
void heldNameOr(const char* held, const std::string& name, const char* otherwise)
{
    char holders[DOS_PATH_SIZE];
    if (nameHolders(name.c_str(), holders, static_cast<int16_t>(sizeof holders)) != 0) {
        consolePrint("%s - %s (%s)\n", held, upperName(name).c_str(), holders);
    } else {
        message(otherwise);
    }
}

/* A redirection file that could not be opened for `error` (errno, 0 for
** none) of the host's: out of descriptors or memory, an I/O error, a full
** disk, a read-only file system.  The command then runs nothing, which is
** a failure; a name the DOS rules refuse, or a device, is DOS's answer. */
void noteRedirectionFailure(const std::string& name, int error)
{
    bool hostFailed = error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO ||
                      error == ENOSPC || error == EDQUOT || error == EROFS;
    if (hostFailed && deviceOf(name.c_str()) == DEVICE_NONE) {
        noteChangeFailure();
    }
}

int runInternal(const InternalCommand& command, const std::string& name, const std::string& tail,
                const Redirections& redirect, ShellState* state, BatchRun* batch)
{
    ConsoleOutput console;
    ConsoleInput keyboard;
    TextStream* inStream = nullptr;
    TextStream* outStream = nullptr;
    if (!redirect.input.empty()) {
        errno = 0;
        inStream = streamOpen(redirect.input.c_str(), "rt");
        if (inStream == nullptr) {
            noteRedirectionFailure(redirect.input, errno);
            heldNameOr("Name claimed by more than one file", redirect.input, "File not found");
            return 1;
        }
    }
    if (!redirect.output.empty()) {
        errno = 0;
        outStream = streamOpen(redirect.output.c_str(), redirect.append ? "at" : "wt");
        if (outStream == nullptr) {
            noteRedirectionFailure(redirect.output, errno);
            if (inStream != nullptr) {
                streamClose(inStream);
            }
            heldNameOr("Access denied", redirect.output, "File creation error");
            return 1;
        }
    }
    StreamOutput fileOut(outStream);
    StreamInput fileIn(inStream);
    ShellContext ctx{state,
                     outStream != nullptr ? static_cast<ShellOutput*>(&fileOut) : &console,
                     inStream != nullptr ? static_cast<ShellInput*>(&fileIn) : &keyboard,
                     batch,
                     upperName(name),
                     tail,
                     splitArguments(tail)};
    int status = 0;
    bool helpAsked = false;
    for (const std::string& a : ctx.args) {
        helpAsked = helpAsked || a == "/?";
    }
    if (helpAsked) {
        showHelp(command, ctx.out);
    } else {
        status = command.handler(ctx);
    }
    if (inStream != nullptr) {
        streamClose(inStream);
    }
    if (outStream != nullptr && streamClose(outStream) != 0) {
        noteChangeFailure(); /* the command's output is lost */
        message("Write failure");
    }
    return status;
}

/* ======================================================= 3. Finding a program */

enum class ProgramKind { None, Host, Batch };

struct Program {
    ProgramKind kind = ProgramKind::None;
    std::string host;  /* the file */
    std::string argv0;
};

bool endsWithBat(const std::string& name)
{
    std::string up = upperName(name);
    return up.size() > 4 && up.compare(up.size() - 4, 4, ".BAT") == 0;
}

/* The existing file a DOS path names, as a program: a batch file when its
** extension is BAT.  A name without an extension may also mean NAME.BAT. */
Program dosProgram(const std::string& dosPath, bool batchOnly)
{
    Program p;
    HostPath path;
    if (resolveDosPath(dosPath.c_str(), &path) == RESOLVE_OK && path.exists &&
        path.kind == EntryKind::File) {
        bool batch = endsWithBat(path.dosParts.empty() ? dosPath : path.dosParts.back());
        if (batch || !batchOnly) {
            p.kind = batch ? ProgramKind::Batch : ProgramKind::Host;
            p.host = path.host;
            p.argv0 = path.host;
        }
        return p;
    }
    std::string dir;
    std::string last;
    splitLastComponent(dosPath.c_str(), &dir, &last);
    if (!last.empty() && last.find('.') == std::string::npos) {
        return dosProgram(dosPath + ".BAT", true);
    }
    return p;
}

bool executableFile(const std::string& path)
{
    struct stat st;
    return hostsys::statPath(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           hostsys::accessPath(path.c_str(), X_OK) == 0;
}

/* A name on the host PATH, as written or in lower case. */
Program pathProgram(const std::string& name)
{
    Program p;
    const char* pathVar = getenv("PATH");
    std::string dirs = pathVar != nullptr ? pathVar : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> names = {name};
    if (lowerText(name) != name) {
        names.push_back(lowerText(name));
    }
    for (std::string dir : splitList(dirs, ':')) {
        if (dir.empty()) {
            LevelRef here = currentLevel(currentDriveIndex()); /* where the program will run */
            dir = here != nullptr ? here->hostPath : ".";
        }
        for (const std::string& n : names) {
            std::string candidate = joinHost(dir, n);
            if (executableFile(candidate)) {
                p.kind = ProgramKind::Host;
                p.host = candidate;
                p.argv0 = n;
                return p;
            }
        }
    }
    return p;
}

bool looksLikeDosPath(const std::string& s)
{
    bool driveColon = s.size() >= 2 && s[1] == ':' &&
                      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
    return driveColon || s.find('\\') != std::string::npos;
}

/* A DOS path names its file; a bare name is a batch file in the current
** directory (NAME.BAT, or NAME when it is one) or a program on the host
** PATH. */
Program findProgram(const std::string& name)
{
    if (looksLikeDosPath(name)) {
        return dosProgram(name, false);
    }
    Program batch = dosProgram(name, true);
    if (batch.kind == ProgramKind::Batch) {
        return batch;
    }
    return pathProgram(name);
}

/* An argument as the host program gets it in `text`: a DOS path that
** resolves becomes its host path; other text goes from code page 437 to the
** console's character set.  A DOS path whose name several host entries
** claim names none of them, so the program must not get either: false,
** with the message that says who holds it. */
bool programArgument(const std::string& arg, std::string* text)
{
    HostPath path;
    if (looksLikeDosPath(arg) && resolveDosPath(arg.c_str(), &path) == RESOLVE_OK) {
        if (!path.exists && !path.holders.empty()) {
            consolePrint("Name claimed by more than one file - %s (%s)\n", upperName(arg).c_str(),
                         holdersText(path.holders).c_str());
            return false;
        }
        *text = path.host;
        return true;
    }
    if (!consoleUsesUtf8()) {
        *text = arg;
        return true;
    }
    text->clear();
    for (char c : arg) {
        char seq[4];
        text->append(seq, static_cast<size_t>(cp437ToUtf8(static_cast<unsigned char>(c), seq)));
    }
    return true;
}

/* ======================================================= 4. Starting a program */

/* posix_spawn with the directory and the standard input and output the
** program gets (-1: this process's own).  0 or an error number. */
int spawnProgram(pid_t* pid, const std::string& file, int dirFd, char* const argv[], int inFd,
                 int outFd)
{
    posix_spawn_file_actions_t actions;
    int failed = posix_spawn_file_actions_init(&actions);
    if (failed != 0) {
        return failed;
    }
    if (dirFd >= 0) {
        failed = posix_spawn_file_actions_addfchdir_np(&actions, dirFd);
    }
    if (failed == 0 && inFd >= 0) {
        failed = posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    }
    if (failed == 0 && outFd >= 0) {
        failed = posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    }
    if (failed == 0) {
        failed = hostsys::spawnWithActions(pid, file.c_str(), &actions, argv, environ, false);
    }
    posix_spawn_file_actions_destroy(&actions);
    return failed;
}

/* The host file a redirection of a program opens: `*fd` -1 leaves the
** program this process's own (CON).  false when it cannot be opened. */
bool openProgramRedirection(const std::string& name, bool input, bool append, int* fd)
{
    *fd = -1;
    Device device = deviceOf(name.c_str());
    switch (device) {
    case DEVICE_CON:
        return true;
    case DEVICE_NUL:
        *fd = hostsys::openFile("/dev/null", input ? O_RDONLY : O_WRONLY);
        return *fd >= 0;
    case DEVICE_LPT1:
    case DEVICE_LPT2:
    case DEVICE_LPT3: {
        int port = device - DEVICE_LPT1;
        if (input || !printerReady(port)) {
            return false;
        }
        *fd = hostsys::openFile(printerDevice(port).c_str(), O_WRONLY | O_APPEND);
        return *fd >= 0;
    }
    case DEVICE_OTHER:
        return false;
    case DEVICE_NONE:
        break;
    }
    HostPath path;
    if (resolveDosPath(name.c_str(), &path) != RESOLVE_OK || path.isRoot ||
        (path.exists && path.kind != EntryKind::File) || (!input && isRunFile(path))) {
        return false;
    }
    if (input) {
        *fd = path.exists ? openEntry(path, OpenMode::Read) : -1;
        return *fd >= 0;
    }
    if (path.exists) {
        uint8_t attr = 0;
        if (getAttributes(name.c_str(), &attr) != 0 || (attr & ATTR_READONLY) != 0) {
            return false;
        }
        *fd = openEntry(path, append ? OpenMode::Append : OpenMode::Write);
    } else if (isShortName(upperName(path.dosParts.back()))) {
        *fd = openEntry(path, OpenMode::Write);
    }
    return *fd >= 0;
}

int exitStatus(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return 1;
}

int runProgram(const Program& program, const std::string& tail, const Redirections& redirect)
{
    std::vector<std::string> args = {program.argv0};
    for (const std::string& a : splitProgramArguments(tail)) {
        args.emplace_back();
        if (!programArgument(a, &args.back())) {
            return 1;
        }
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int inFd = -1;
    int outFd = -1;
    errno = 0;
    if (!redirect.input.empty() && !openProgramRedirection(redirect.input, true, false, &inFd)) {
        noteRedirectionFailure(redirect.input, errno);
        heldNameOr("Name claimed by more than one file", redirect.input, "File not found");
        return 1;
    }
    errno = 0;
    if (!redirect.output.empty() &&
        !openProgramRedirection(redirect.output, false, redirect.append, &outFd)) {
        noteRedirectionFailure(redirect.output, errno);
        if (inFd >= 0) {
            hostsys::closeFd(inFd);
        }
        heldNameOr("Access denied", redirect.output, "File creation error");
        return 1;
    }
    consoleFlush();
    pid_t pid;
    LevelRef here = currentLevel(currentDriveIndex());
    int failed = checkCurrentPath() ? spawnProgram(&pid, program.host, here != nullptr ? here->fd : -1,
                                                   argv.data(), inFd, outFd)
                                    : ENOENT;
    noteOutsideChange(); /* the program may change anything */
    for (int fd : {inFd, outFd}) {
        if (fd >= 0) {
            hostsys::closeFd(fd);
        }
    }
    if (failed != 0) {
        message(failed == EACCES ? "Access denied" : "Bad command or file name");
        return 1;
    }
    int status = 0;
    if (hostsys::waitProcess(pid, &status) != pid) {
        return 1;
    }
    return exitStatus(status);
}

/* Batch files run inside one another (CALL) at most this deep. */
const int BATCH_DEPTH_MAX = 16;

int runBatchProgram(const Program& program, const std::string& name, const std::string& tail,
                    ShellState* state, BatchRun* batch, bool called)
{
    std::vector<std::string> args = {name};
    for (const std::string& a : splitArguments(tail)) {
        args.push_back(a);
    }
    if (batch != nullptr && !called) {
        batch->chainPending = true;
        batch->chainHost = program.host;
        batch->chainArgs = args;
        return 0;
    }
    if (state->batchDepth >= BATCH_DEPTH_MAX) {
        message("Batch files nested too deep");
        return 1;
    }
    std::unique_ptr<LineSource> lines = openBatchFile(program.host);
    if (!lines) {
        message("Batch file missing");
        return 1;
    }
    state->batchDepth++;
    int status = runBatch(lines.get(), args, state);
    state->batchDepth--;
    return status;
}

} // namespace

/* ======================================================= 5. One command line */

int runCommandLine(const std::string& line, ShellState* state, BatchRun* batch, bool called)
{
    if (line.size() > SHELL_LINE_MAX) {
        message("Command line too long");
        return 1;
    }
    std::string command;
    Redirections redirect;
    switch (takeRedirections(line, &command, &redirect)) {
    case LINE_OK:
        break;
    case LINE_PIPE:
        message("Pipes are not supported");
        return 1;
    case LINE_NO_TARGET:
        message("Syntax error");
        return 1;
    }
    if (!command.empty() && command[0] == '@') {
        command.erase(0, command.find_first_not_of(" \t", 1));
    }
    if (command.empty() || command.find_first_not_of(" \t") == std::string::npos) {
        return 0;
    }
    std::string name;
    std::string tail;
    splitCommandName(command, &name, &tail);
    if (name.size() == 2 && name[1] == ':' && tail.find_first_not_of(" \t") == std::string::npos) {
        int drive = upperName(name)[0] - 'A';
        if (drive < 0 || drive >= DRIVE_COUNT || setDrive(static_cast<int16_t>(drive + 1)) != 0) {
            message("Invalid drive");
        }
        return 0;
    }
    if (const InternalCommand* internal = findInternalCommand(name)) {
        return runInternal(*internal, name, tail, redirect, state, batch);
    }
    Program program = name.empty() ? Program() : findProgram(name);
    switch (program.kind) {
    case ProgramKind::None:
        break;
    case ProgramKind::Batch:
        /* As in COMMAND.COM, a batch file's output is not redirected. */
        return runBatchProgram(program, name, tail, state, batch, called);
    case ProgramKind::Host:
        return runProgram(program, tail, redirect);
    }
    message("Bad command or file name");
    return 1;
}

int runCommandInProcess(const char* line)
{
    int drive = currentDriveIndex();
    std::vector<std::string> saved(DRIVE_COUNT);
    auto directoryOf = [](int d) {
        std::string name = std::string(1, static_cast<char>('A' + d)) + ":.";
        HostPath here;
        return resolveDosPath(name.c_str(), &here) == RESOLVE_OK ? dosForm(d, here.dosParts)
                                                                  : std::string();
    };
    for (int d = 0; d < DRIVE_COUNT; d++) {
        if (driveMapped(d)) {
            saved[d] = directoryOf(d);
        }
    }
    ShellState state;
    int status = runCommandLine(line != nullptr ? line : "", &state, nullptr);
    for (int d = 0; d < DRIVE_COUNT; d++) {
        if (driveMapped(d) && !saved[d].empty() && directoryOf(d) != saved[d]) {
            changeDir(saved[d].c_str());
        }
    }
    setDrive(static_cast<int16_t>(drive + 1));
    return status;
}

} // namespace host
