// DOS attributes set through a real Samba server: smbd on 127.0.0.1 and a
// port of its own, a share over a temporary directory that keeps DOS
// attributes in user.DOSATTRIB, and smbclient's setmode as a Windows user
// would change them.  trax, walking the share's directory, must show them
// with /a: and in the long listing, and its DEL must keep the read-only,
// hidden and system files, until smbclient clears the read-only bit.
// Skipped only where Samba is not installed (CI installs it).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using e2e::readFile;
using namespace e2e::texts;

std::string findProgram(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates) {
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

// A free TCP port on 127.0.0.1, as the kernel hands one out.
int freePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    close(fd);
    return ntohs(addr.sin_port);
}

bool accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

// Starts a program with its output into `log` (in a process group of its
// own when asked, so that its helpers end with it); its process id.
pid_t start(const std::vector<std::string>& args, const std::string& log, bool ownGroup)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup) setpgid(0, 0);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

class Samba : public ::testing::Test {
protected:
    void SetUp() override
    {
        smbd = findProgram({"/usr/sbin/smbd", "/usr/bin/smbd"});
        smbclient = findProgram({"/usr/bin/smbclient", "/usr/sbin/smbclient"});
        if (smbd.empty() || smbclient.empty()) {
            GTEST_SKIP() << "Samba (smbd and smbclient) is not installed";
        }
        for (const char* d : {"share", "private", "lock", "state", "cache", "pid", "ncalrpc"}) {
            root.dir(d);
        }
        port = freePort();
        ASSERT_GT(port, 1024);
        const passwd* user = getpwuid(geteuid());
        ASSERT_NE(user, nullptr);
        std::string r = root.path();
        conf = r + "/smb.conf";
        // Guests are the user who runs the test, so smbd works the same as
        // root or not; every directory it keeps lies in the temporary tree.
        std::ofstream(conf) << "[global]\n"
                            << "  server role = standalone server\n"
                            << "  interfaces = 127.0.0.1\n"
                            << "  bind interfaces only = yes\n"
                            << "  smb ports = " << port << "\n"
                            << "  disable netbios = yes\n"
                            << "  server min protocol = SMB2\n"
                            << "  map to guest = Bad User\n"
                            << "  guest account = " << user->pw_name << "\n"
                            << "  private dir = " << r << "/private\n"
                            << "  lock directory = " << r << "/lock\n"
                            << "  state directory = " << r << "/state\n"
                            << "  cache directory = " << r << "/cache\n"
                            << "  pid directory = " << r << "/pid\n"
                            << "  ncalrpc dir = " << r << "/ncalrpc\n"
                            << "  passdb backend = tdbsam:" << r << "/private/passdb.tdb\n"
                            << "  log file = " << r << "/log.smbd\n"
                            << "  load printers = no\n"
                            << "  printcap name = /dev/null\n"
                            << "  disable spoolss = yes\n"
                            << "  store dos attributes = yes\n"
                            << "[share]\n"
                            << "  path = " << r << "/share\n"
                            << "  read only = no\n"
                            << "  guest ok = yes\n";
        server = start({smbd, "-F", "--no-process-group", "--debug-stdout", "-s", conf},
                       r + "/smbd.out", true);
        ASSERT_GT(server, 0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!accepts(port)) {
            int status = 0;
            ASSERT_EQ(waitpid(server, &status, WNOHANG), 0)
                << "smbd ended at start:\n" << readFile(r + "/smbd.out");
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "smbd does not listen on port " << port << ":\n" << readFile(r + "/smbd.out");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void TearDown() override
    {
        if (server > 0) {
            kill(-server, SIGTERM);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            int status = 0;
            while (waitpid(server, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(-server, SIGKILL);
                    waitpid(server, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }

    // Runs smbclient's commands on the share as a guest.
    void client(const std::string& commands)
    {
        std::string log = root.path() + "/smbclient.out";
        pid_t pid = start({smbclient, "//127.0.0.1/share", "-p", std::to_string(port), "-N", "-s", conf,
                           "-c", commands},
                          log, false);
        int status = 0;
        waitpid(pid, &status, 0);
        std::string out = readFile(log);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << commands << ":\n" << out;
        ASSERT_EQ(out.find("NT_STATUS_"), std::string::npos) << commands << ":\n" << out;
    }

    e2e::Result trax(std::vector<std::string> args)
    {
        Invocation how;
        how.args = std::move(args);
        how.env["TRAX_DRIVES"] = "C=" + root.path() + "/share|SHARE";
        how.cwd = root.path() + "/share";
        return e2e::run(program, how);
    }

    bool has(const std::string& name) { return root.has("share/" + name); }

    Program program{e2e::testMessages().c_str()};
    TempDir root;
    std::string smbd, smbclient, conf;
    int port = -1;
    pid_t server = -1;
};

TEST_F(Samba, AttributeFilter_ShowsAndKeepsTheAttributesSambaSet)
{
    for (const char* name : {"H.TXT", "R.TXT", "S.TXT", "P.TXT"}) root.file(std::string("share/") + name, "ab");
    ASSERT_NO_FATAL_FAILURE(client("setmode H.TXT +h; setmode R.TXT +r; setmode S.TXT +s"));

    struct Case {
        const char* filter;
        const char* line;
    } cases[] = {{"/a:h", ".h..   C:\\H.TXT"}, {"/a:r", "r...   C:\\R.TXT"}, {"/a:s", "..s.   C:\\S.TXT"}};
    for (const Case& c : cases) {
        e2e::Result r = trax({"C:\\*.*", c.filter});
        EXPECT_EQ(r.out, std::string(c.line) + "\n\n1 " + FILES + " 2 Bytes\n") << c.filter;
        r = trax({"C:\\*.*", c.filter, "/l"});
        EXPECT_EQ(r.out, std::string("       2    ") + r.out.substr(12, 9) + "   " + c.line + "       \n"
                             "\n1 " + FILES + " 2 Bytes\n")
            << c.filter << " /l";
    }

    e2e::Result r = trax({"C:\\*.TXT", "/c:del!"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(has("P.TXT")) << r.out;
    EXPECT_TRUE(has("H.TXT")) << r.out;
    EXPECT_TRUE(has("R.TXT")) << r.out;
    EXPECT_TRUE(has("S.TXT")) << r.out;

    // Cleared through Samba, the read-only file goes with the next DEL.
    ASSERT_NO_FATAL_FAILURE(client("setmode R.TXT -r"));
    r = trax({"C:\\*.TXT", "/c:del!"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(has("R.TXT")) << r.out;
    EXPECT_TRUE(has("H.TXT")) << r.out;
    EXPECT_TRUE(has("S.TXT")) << r.out;
}

}  // namespace
