// Printing on a CUPS queue through a real scheduler: cupsd in the
// foreground with a configuration of its own in a temporary directory (its
// socket, spool, logs, cache and state all there, nothing of the machine's
// CUPS touched), one queue whose device is a file, and trax printing on
// LPT1 of a machine profile that names the queue, with CUPS_SERVER naming
// the private socket for trax's lpstat and lp.  What reaches the file must
// be the pages as the page layout makes them, in UTF-8.
// Skipped only where CUPS is not installed (CI installs it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using e2e::readFile;

using Clock = std::chrono::steady_clock;

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

bool accepts(const std::string& socketPath)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// Starts a program in `dir` with the environment `env` and its output into
// `log`, in a process group of its own when asked (so that the scheduler's
// filters end with it); its process id.
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir,
            const std::string& log, bool ownGroup)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup) setpgid(0, 0);
        if (chdir(dir.c_str()) != 0) _exit(127);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// A printer driver of one filter: CUPS's own gziptoany, which hands the
// document on byte for byte.  A raw queue runs no filter at all, and with a
// file as its device nothing would then write the file.
const char* PASS_THROUGH_PPD = "*PPD-Adobe: \"4.3\"\n"
                               "*FormatVersion: \"4.3\"\n"
                               "*FileVersion: \"1.0\"\n"
                               "*LanguageVersion: English\n"
                               "*LanguageEncoding: ISOLatin1\n"
                               "*PCFileName: \"TEXT.PPD\"\n"
                               "*Manufacturer: \"Generic\"\n"
                               "*Product: \"(Text)\"\n"
                               "*ModelName: \"Text\"\n"
                               "*ShortNickName: \"Text\"\n"
                               "*NickName: \"Text\"\n"
                               "*PSVersion: \"(3010.000) 0\"\n"
                               "*cupsFilter: \"text/plain 0 gziptoany\"\n"
                               "*cupsFilter: \"application/octet-stream 0 gziptoany\"\n"
                               "*OpenUI *PageSize: PickOne\n"
                               "*DefaultPageSize: A4\n"
                               "*PageSize A4: \"\"\n"
                               "*CloseUI: *PageSize\n"
                               "*DefaultImageableArea: A4\n"
                               "*ImageableArea A4: \"0 0 595 842\"\n"
                               "*DefaultPaperDimension: A4\n"
                               "*PaperDimension A4: \"595 842\"\n";

class Cups : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* needed : {CUPSD, LPADMIN, LPSTAT, LP, PASS_THROUGH}) {
            if (!executable(needed)) {
                GTEST_SKIP() << "CUPS (cups-daemon, cups-client, cups-core-drivers) is not installed: no "
                             << needed;
            }
        }
        std::string r = root.path();
        // Run as root, cupsd runs its filters as the lp user, who must reach
        // the spool below this directory.
        ASSERT_EQ(chmod(r.c_str(), 0755), 0);
        for (const char* d : {"spool", "spool/temp", "log", "cache", "state"}) root.dir(d);
        socketPath = r + "/cups.sock";
        printed = r + "/printed";
        std::ofstream(r + "/cupsd.conf") << "Listen " << socketPath << "\n"
                                         << "Browsing No\n"
                                         << "WebInterface No\n"
                                         << "LogLevel info\n"
                                         << "DefaultAuthType None\n"
                                         << "<Policy default>\n"
                                         << "  <Limit All>\n"
                                         << "    Order allow,deny\n"
                                         << "    Allow all\n"
                                         << "  </Limit>\n"
                                         << "</Policy>\n";
        std::ofstream(r + "/cups-files.conf") << "FileDevice Yes\n"
                                              << "Printcap " << r << "/printcap\n"
                                              << "ServerRoot " << r << "\n"
                                              << "RequestRoot " << r << "/spool\n"
                                              << "TempDir " << r << "/spool/temp\n"
                                              << "CacheDir " << r << "/cache\n"
                                              << "StateDir " << r << "/state\n"
                                              << "AccessLog " << r << "/log/access_log\n"
                                              << "ErrorLog " << r << "/log/error_log\n"
                                              << "PageLog " << r << "/log/page_log\n";
        std::ofstream(r + "/text.ppd") << PASS_THROUGH_PPD;

        server = start({CUPSD, "-f", "-c", r + "/cupsd.conf", "-s", r + "/cups-files.conf"}, clientEnv(), r,
                       r + "/cupsd.out", true);
        ASSERT_GT(server, 0);
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!accepts(socketPath)) {
            int status = 0;
            ASSERT_EQ(waitpid(server, &status, WNOHANG), 0)
                << "cupsd ended at start:\n" << readFile(r + "/cupsd.out") << readFile(r + "/log/error_log");
            ASSERT_LT(Clock::now(), deadline) << "cupsd does not listen on " << socketPath << ":\n"
                                              << readFile(r + "/log/error_log");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NO_FATAL_FAILURE(client({LPADMIN, "-p", "q", "-v", "file:" + printed, "-E", "-P", r + "/text.ppd"}));
        root.file("machine.ini", "[clock]\ndate = 1996-03-05\ntime = 14:07:09\n[lpt1]\ncups = q\n");
    }

    void TearDown() override
    {
        if (server <= 0) return;
        kill(-server, SIGTERM);
        auto deadline = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (waitpid(server, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(-server, SIGKILL);
                waitpid(server, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::vector<std::string> clientEnv() const
    {
        return {"PATH=/usr/bin:/bin:/usr/sbin:/sbin", "CUPS_SERVER=" + socketPath, "LC_ALL=C"};
    }

    // Runs a CUPS client against the private scheduler; its output.
    std::string client(const std::vector<std::string>& args)
    {
        std::string log = root.path() + "/client.out";
        pid_t pid = start(args, clientEnv(), root.path(), log, false);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string out = readFile(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args[0] << ":\n" << out;
        return out;
    }

    // Waits until the queue has finished a job; false after the deadline.
    bool jobCompleted()
    {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (client({LPSTAT, "-W", "completed", "-o", "q"}).find("q-") == std::string::npos) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    e2e::Result trax(std::vector<std::string> args, const std::string& input)
    {
        Invocation how;
        how.args = std::move(args);
        how.env["TRAX_DRIVES"] = "C=" + c.path();
        how.env["TRAX_MACHINE"] = root.path() + "/machine.ini";
        how.env["CUPS_SERVER"] = socketPath;
        how.cwd = c.path();
        how.input = input;
        return e2e::run(program, how);
    }

    static constexpr const char* CUPSD = "/usr/sbin/cupsd";
    static constexpr const char* LPADMIN = "/usr/sbin/lpadmin";
    static constexpr const char* LPSTAT = "/usr/bin/lpstat";
    static constexpr const char* LP = "/usr/bin/lp";
    static constexpr const char* PASS_THROUGH = "/usr/lib/cups/filter/gziptoany";

    Program program{e2e::testMessages().c_str()};
    TempDir root, c;
    std::string socketPath, printed;
    pid_t server = -1;
};

// The head line of each printed page, under the fixed clock of the profile.
std::string head(int page)
{
    return "TRAX.EXE Version 4.00a  -  B.Quarm     03-05-96   14:07:09\r\n" +
           e2e::texts::PAGE + ": " + std::to_string(page) + " - " + e2e::texts::FILE_LABEL + " C:\\A.TXT\r\n\r\n" + std::string(77, '-') + "\r\n";
}

TEST_F(Cups, PrintOnQueue_PagesReachThePrinterAsUtf8WithFormFeeds)
{
    // Code page 437 in the file: u-umlaut 81h, sharp s E1h, a box line C4h.
    std::string text, pages;
    for (int i = 1; i <= 60; i++) {
        text += "line " + std::to_string(i) + " Gr\x81\xE1" "e \xC4\xC4\n";
        std::string line = "line " + std::to_string(i) + " Gr\xC3\xBC\xC3\x9F" "e \xE2\x94\x80\xE2\x94\x80\r\n";
        pages += i == 59 ? "\f" + head(2) + line : line;
    }
    c.file("A.TXT", text);
    e2e::Result r = trax({"C:\\A.TXT", "/lpt1"}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(e2e::lines(r.out).find("E18  C:\\A.TXT ...[ok]\n"), std::string::npos) << r.out;
    ASSERT_TRUE(jobCompleted()) << "no job completed on the queue:\n" << readFile(root.path() + "/log/error_log");
    EXPECT_EQ(readFile(printed), head(1) + pages + "<EOF>\f\r\n");
}

}  // namespace
