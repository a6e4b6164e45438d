/*
** batch.cpp - batch files, and trax-cmd: the interpreter as a program.
**
** Sections
**   1. Lines of a text and of a file
**   2. Running a batch file
**   3. trax-cmd
*/
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"
#include "platform/host/sys.h"
#include "platform/platform.h"

namespace host {

/* ======================================================= 1. Lines */

namespace {

const char CTRL_Z = '\x1A';

/* Cuts a line at a Ctrl-Z; true when it had one. */
bool cutAtEnd(std::string* line)
{
    size_t z = line->find(CTRL_Z);
    if (z == std::string::npos) {
        return false;
    }
    line->erase(z);
    return true;
}

/* Drops the CR of a CR LF line end.  A NUL byte, which no text holds, is
** read as FFh (which no DOS name holds), as text streams read it: the line
** is never cut short at it. */
void dropCr(std::string* line)
{
    if (!line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    std::replace(line->begin(), line->end(), '\0', '\xFF');
}

/* A batch file read as its lines are needed, as COMMAND.COM does. */
class FileLines : public LineSource {
public:
    explicit FileLines(int fd) : fd_(fd) {}
    ~FileLines() override { hostsys::closeFd(fd_); }
    FileLines(const FileLines&) = delete;
    FileLines& operator=(const FileLines&) = delete;

    bool nextLine(std::string* line) override
    {
        line->clear();
        if (ended_) {
            return false;
        }
        bool any = false;
        for (;;) {
            if (pos_ == len_) {
                ssize_t got = hostsys::readFd(fd_, buf_, sizeof buf_);
                if (got <= 0) {
                    ended_ = true;
                    break;
                }
                pos_ = 0;
                len_ = static_cast<size_t>(got);
            }
            char c = buf_[pos_++];
            any = true;
            if (c == '\n') {
                break;
            }
            *line += c;
        }
        dropCr(line);
        if (cutAtEnd(line)) {
            ended_ = true;
            return !line->empty();
        }
        return any;
    }

    bool rewind() override
    {
        if (hostsys::seekFd(fd_, 0, SEEK_SET) != 0) {
            return false;
        }
        pos_ = len_ = 0;
        ended_ = false;
        return true;
    }

private:
    int fd_;
    char buf_[512];
    size_t pos_ = 0;
    size_t len_ = 0;
    bool ended_ = false;
};

} // namespace

bool TextLines::nextLine(std::string* line)
{
    line->clear();
    if (pos_ >= text_.size()) {
        return false;
    }
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) {
        end = text_.size();
    }
    *line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    dropCr(line);
    if (cutAtEnd(line)) {
        pos_ = text_.size();
        return !line->empty();
    }
    return true;
}

bool TextLines::rewind()
{
    pos_ = 0;
    return true;
}

std::unique_ptr<LineSource> openBatchFile(const std::string& hostPath)
{
    int fd = hostsys::openFile(hostPath.c_str(), O_RDONLY);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<FileLines>(fd);
}

std::unique_ptr<LineSource> openBatchFile(HostPath& path)
{
    int fd = openEntry(path, OpenMode::Read);
    if (fd < 0) {
        return nullptr;
    }
    return std::make_unique<FileLines>(fd);
}

/* ======================================================= 2. Running a batch file */

namespace {

/* Labels are the same when their first 8 characters are. */
std::string labelKey(const std::string& label)
{
    size_t end = label.find_first_of(" \t");
    return upperName(label.substr(0, end).substr(0, 8));
}

/* Goes to the line after ":label"; false when there is none. */
bool findLabel(LineSource* lines, const std::string& label)
{
    if (label.empty() || !lines->rewind()) {
        return false;
    }
    std::string want = labelKey(label);
    std::string line;
    while (lines->nextLine(&line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line[start] == ':' &&
            labelKey(line.substr(start + 1)) == want) {
            return true;
        }
    }
    return false;
}

} // namespace

int runBatch(LineSource* lines, std::vector<std::string> args, ShellState* state)
{
    BatchRun run;
    run.args = std::move(args);
    std::unique_ptr<LineSource> chained;
    LineSource* source = lines;
    int status = 0;
    std::string raw;
    while (source->nextLine(&raw)) {
        size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == ':') {
            continue;
        }
        std::string line = expandBatchLine(raw.substr(start), run.args);
        bool shown = state->echoOn;
        if (!line.empty() && line[0] == '@') {
            shown = false;
            line.erase(0, 1);
        }
        if (line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        if (shown) {
            char here[DOS_PATH_SIZE];
            currentDir(here);
            consolePrint("\n%s>%s\n", here, line.c_str());
            /* A line whose echo cannot be shown (a broken pipe, a full
            ** disk) is not run, nor is anything after it. */
            if (consoleLost(1)) {
                status = 255;
                break;
            }
        }
        status = runCommandLine(line, state, &run);
        if (run.gotoPending) {
            run.gotoPending = false;
            if (!findLabel(source, run.gotoLabel)) {
                consolePrint("Label not found\n");
                break;
            }
        }
        if (run.chainPending) {
            run.chainPending = false;
            chained = openBatchFile(run.chainHost);
            if (!chained) {
                consolePrint("Batch file missing\n");
                break;
            }
            source = chained.get();
            run.args = run.chainArgs;
        }
    }
    return status;
}

/* ======================================================= 3. trax-cmd */

static void showUsage()
{
    consolePrint("trax-cmd - the DOS command interpreter of trax\n\n"
                 "  trax-cmd /c COMMAND [ARGUMENTS]   runs one command\n"
                 "  trax-cmd BATCH.BAT [ARGUMENTS]    runs a batch file\n\n"
                 "Internal commands:\n");
    size_t count;
    const InternalCommand* table = internalCommands(&count);
    for (size_t i = 0; i < count; i++) {
        consolePrint("  %s %s\n", table[i].name, table[i].help);
    }
    consolePrint("\nAny other command runs a program: a DOS path names its file, a bare\n"
                 "name is a batch file in the current directory or a program on PATH.\n");
}

int16_t commandMain(int16_t argc, char** argv)
{
    if (argc < 2) {
        showUsage();
        return 1;
    }
    std::string first = upperName(argv[1]);
    if (first == "/?") {
        showUsage();
        return 0;
    }
    ShellState state;
    if (first == "/C") {
        std::string line;
        for (int16_t i = 2; i < argc; i++) {
            if (i > 2) {
                line += ' ';
            }
            line += argv[i];
        }
        int status = runCommandLine(line, &state, nullptr);
        return static_cast<int16_t>(consoleLost(1) ? 255 : status);
    }
    std::string name = argv[1];
    HostPath path;
    bool found = resolveDosPath(name.c_str(), &path) == RESOLVE_OK && path.exists &&
                 path.kind == EntryKind::File;
    if (!found && name.find('.') == std::string::npos) {
        found = resolveDosPath((name + ".BAT").c_str(), &path) == RESOLVE_OK && path.exists &&
                path.kind == EntryKind::File;
    }
    std::unique_ptr<LineSource> lines = found ? openBatchFile(path) : nullptr;
    if (!lines) {
        consolePrint("Bad command or file name\n");
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = runBatch(lines.get(), args, &state);
    /* Output that was lost makes the run a failure, however it ended. */
    return static_cast<int16_t>(consoleLost(1) ? 255 : status);
}

} // namespace host
