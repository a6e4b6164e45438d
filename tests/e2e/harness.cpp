#include "harness.h"

#include "lines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace fs = std::filesystem;

namespace e2e {

void TempDir::file(const std::string& relative, const std::string& content)
{
    fs::path p = fs::path(path()) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

void TempDir::dir(const std::string& relative) { fs::create_directories(fs::path(path()) / relative); }

std::string TempDir::read(const std::string& relative) const { return readFile((fs::path(path()) / relative).string()); }

bool TempDir::has(const std::string& relative) const
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(path()) / relative, ec));
}

static const char* binaryPath(Binary binary)
{
    switch (binary) {
    case Binary::Cmd: return TRAX_CMD_BINARY;
    case Binary::Faults: return TRAX_FAULTS_BINARY;
    case Binary::Trax: break;
    }
    return TRAX_BINARY;
}

Program::Program(const char* messages, bool installed)
{
    if (installed) dir_.dir("bin");
    exe_ = dir_.path() + (installed ? "/bin/trax" : "/trax");
    fs::copy_file(TRAX_BINARY, exe_);
    if (messages != nullptr) dir_.file(installed ? "share/trax/TRAX.MSG" : "TRAX.MSG", messages);
}

Program::Program(Binary binary, const char* messages)
{
    exe_ = dir_.path() + "/trax";
    fs::copy_file(binaryPath(binary), exe_);
    if (messages != nullptr) dir_.file("TRAX.MSG", messages);
}

void setDay(const std::string& path, int year, int month, int day)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    utimbuf times{std::mktime(&tm), std::mktime(&tm)};
    if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed: " + path);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

template <class Iterator>
static std::set<std::string> regularFiles(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : Iterator(dir)) {
        if (fs::is_regular_file(fs::symlink_status(e.path()))) {
            if constexpr (std::is_same_v<Iterator, fs::directory_iterator>) {
                names.insert(e.path().filename().string());
            } else {
                names.insert(fs::relative(e.path(), dir).string());
            }
        }
    }
    return names;
}

std::set<std::string> filesIn(const std::string& dir) { return regularFiles<fs::directory_iterator>(dir); }

std::set<std::string> filesBelow(const std::string& dir)
{
    return regularFiles<fs::recursive_directory_iterator>(dir);
}

std::map<std::string, std::string> snapshot(const std::string& root,
                                            const std::function<std::string(const struct stat&)>& facts)
{
    std::map<std::string, std::string> shot;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string path = it->path().string();
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        std::string text = facts(st);
        if (S_ISLNK(st.st_mode)) {
            text += " -> " + fs::read_symlink(it->path()).string();
        } else if (S_ISREG(st.st_mode)) {
            std::string bytes(size_t(st.st_size), '\0');
            if (FILE* f = fopen(path.c_str(), "rb")) {
                bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
                fclose(f);
            }
            text += " " + bytes;
        }
        shot[path.substr(root.size())] = text;
    }
    return shot;
}

std::string testMessages() { return readFile(std::string(TRAX_TEST_DATA) + "/e2e.msg"); }

static void drain(int fd, std::string& into, bool& open)
{
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
        into.append(buf, size_t(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        open = false;
    }
}

std::string lines(std::string out) { return trax_test::lines(std::move(out)); }

Result run(const Program& program, const Invocation& how)
{
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
    std::vector<std::string> args = {program.path()};
    args.insert(args.end(), how.args.begin(), how.args.end());
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + program.dir(), "LC_ALL=C"};
    for (auto& [name, value] : how.env) {
        const std::string prefix = name + "=";
        std::erase_if(env, [&prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; });
        env.push_back(prefix + value);
    }
    // Input that fits the pipe is in it before the program starts, so a key
    // typed ahead is there at the program's first look, however busy the
    // machine is.
    const size_t PIPE_ROOM = 16384;
    // Input held back until some output appears is written then.
    bool early = how.waitFor.empty() && how.input.size() <= PIPE_ROOM;
    if (early && !how.input.empty()) {
        ssize_t written = write(in[1], how.input.data(), how.input.size());
        (void)written;
    }
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (how.inputClosed) close(0);
        if (how.outputTo == "-") {
            close(1);
        } else if (!how.outputTo.empty()) {
            int fd = open(how.outputTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(125);
            dup2(fd, 1);
            close(fd);
        }
        if (!how.cwd.empty() && chdir(how.cwd.c_str()) != 0) _exit(126);
        if (how.descriptorLimit > 0) {
            for (int fd = 3; fd < 4096; fd++) close(fd);
            rlimit limit{rlim_t(how.descriptorLimit), rlim_t(how.descriptorLimit)};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(124);
        }
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    signal(SIGPIPE, SIG_IGN);
    auto giveInput = [&]() {
        if (!early && !how.input.empty()) {
            // The child reads the rest at its own pace.
            ssize_t written = write(in[1], how.input.data(), how.input.size());
            (void)written;
        }
        close(in[1]);
        in[1] = -1;
    };
    if (how.waitFor.empty()) giveInput();
    Result r;
    bool outOpen = true, errOpen = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(how.timeoutSeconds);
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {err[0], POLLIN, 0}};
        int ready = poll(fds, 2, 200);
        if (ready > 0) {
            if (outOpen && (fds[0].revents & (POLLIN | POLLHUP))) drain(out[0], r.out, outOpen);
            if (errOpen && (fds[1].revents & (POLLIN | POLLHUP))) drain(err[0], r.err, errOpen);
        }
        if (in[1] >= 0 && (r.out.find(how.waitFor) != std::string::npos || !outOpen)) {
            if (how.meanwhile) how.meanwhile();
            giveInput();
        }
        if (outOpen && how.outputLimit > 0 && r.out.size() >= how.outputLimit) {
            r.out.resize(how.outputLimit);  // what `head -c` keeps; the pipe goes
            close(out[0]);
            out[0] = -1;
            outOpen = false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            r.err += "[killed after " + std::to_string(how.timeoutSeconds) + " s]";
            break;
        }
    }
    if (out[0] >= 0) close(out[0]);
    if (in[1] >= 0) close(in[1]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

Program* Programs::program;
Program* Programs::interpreter;

void Programs::makePrograms(Binary main)
{
    program = new Program(main, testMessages().c_str());
    interpreter = new Program(Binary::Cmd, nullptr);
}

void Programs::TearDownTestSuite()
{
    delete program;
    delete interpreter;
    program = nullptr;
    interpreter = nullptr;
}

std::string TwoDrives::drives() const { return "C=" + c.path() + ";D=" + d.path(); }

Invocation TwoDrives::invocation(std::vector<std::string> args, const std::string& input) const
{
    Invocation how;
    how.args = std::move(args);
    how.env["TRAX_DRIVES"] = drives();
    how.cwd = c.path();
    how.input = input;
    return how;
}

Result TwoDrives::run(const Program& which, std::vector<std::string> args, const std::string& input) const
{
    return e2e::run(which, invocation(std::move(args), input));
}

void DrivesInRoot::SetUp()
{
    root.dir("c");
    root.dir("d");
}

std::string DrivesInRoot::drives() const { return "C=" + at("c") + ";D=" + at("d"); }

Invocation DrivesInRoot::invocation(std::vector<std::string> args, const std::string& input,
                                    const std::string& cwd) const
{
    Invocation how;
    how.args = std::move(args);
    how.env["TRAX_DRIVES"] = drives();
    how.cwd = at(cwd);
    how.input = input;
    return how;
}

}  // namespace e2e
