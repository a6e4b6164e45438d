// The real binary on a pseudo-terminal: whatever ends it (a key, SIGINT,
// SIGTERM or SIGHUP) at a pause, at a question or in the middle of a walk,
// the terminal is left in the mode it had before, the process never hangs,
// a shell can read how it ended, and the output file holds a beginning of
// what the run wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"

namespace {

using e2e::Invocation;
using e2e::Program;
using e2e::TempDir;
using namespace e2e::texts;
using Clock = std::chrono::steady_clock;

// ----------------------------------------------------------- terminal modes

enum class Mode { Cooked, Raw };

// The mode the terminal has before trax starts.  Cooked: a shell's line
// mode.  Raw: no line editing and no echo, as a full-screen program leaves
// it.  Both with control characters of their own, so that a mode put back
// from anything but the one saved would show.
termios startMode(Mode mode)
{
    termios t{};
    cfmakeraw(&t);
    t.c_iflag = ICRNL | IXON | IUTF8;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS8 | CREAD | HUPCL;
    t.c_lflag = ISIG | IEXTEN | ECHOE | ECHOK | ECHOCTL;
    if (mode == Mode::Cooked) t.c_lflag |= ICANON | ECHO;
    t.c_cc[VINTR] = 3;
    t.c_cc[VQUIT] = 28;
    t.c_cc[VERASE] = 127;
    t.c_cc[VKILL] = 21;
    t.c_cc[VEOF] = 4;
    t.c_cc[VSUSP] = 26;
    t.c_cc[VMIN] = mode == Mode::Cooked ? 3 : 1;
    t.c_cc[VTIME] = mode == Mode::Cooked ? 2 : 0;
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    return t;
}

std::string describe(const termios& t)
{
    std::ostringstream s;
    s << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
      << " lflag " << t.c_lflag << " cc";
    for (int i = 0; i < NCCS; i++) s << ' ' << int(t.c_cc[i]);
    return s.str();
}

bool sameMode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// ----------------------------------------------------------- trax on a terminal

// trax started on the slave side of a pseudo-terminal as its controlling
// terminal; the test reads the master side and keeps the slave open to
// read the mode.
class OnTerminal {
public:
    OnTerminal(const Program& program, const Invocation& how, const termios& mode)
    {
        winsize size{25, 80, 0, 0};
        termios wanted = mode;
        if (openpty(&master_, &slave_, nullptr, &wanted, &size) != 0) throw std::runtime_error("openpty");
        std::vector<std::string> args = {program.path()};
        args.insert(args.end(), how.args.begin(), how.args.end());
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + program.dir(), "LC_ALL=C"};
        for (auto& [k, v] : how.env) env.push_back(k + "=" + v);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            close(master_);
            close(slave_);
            if (chdir(how.cwd.c_str()) != 0) _exit(126);
            std::vector<char*> argv, envp;
            for (auto& a : args) argv.push_back(a.data());
            for (auto& e : env) envp.push_back(e.data());
            argv.push_back(nullptr);
            envp.push_back(nullptr);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~OnTerminal()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    termios mode() const
    {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }
    const std::string& shown() const { return out_; }
    void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }

    // Reads what trax has shown until `done` holds; false after 20 s.
    template <class Done>
    bool readUntil(Done done)
    {
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (Clock::now() > deadline || !alive()) return done();
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) drain();
        }
        return true;
    }
    bool readUntilShown(const std::string& text)
    {
        return readUntil([&] { return out_.find(text) != std::string::npos; });
    }

    // true once trax sleeps, waiting for input or for the terminal to take
    // its output.
    bool waitAsleep()
    {
        return readUntil([&] { return state() == 'S'; });
    }
    // The same without reading: trax ends up stuck on a full terminal.
    bool waitAsleepUnread()
    {
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (state() != 'S') {
            if (Clock::now() > deadline || !alive()) return false;
            usleep(5000);
        }
        return true;
    }
    bool waitRaw()
    {
        return readUntil([&] { return (mode().c_lflag & ICANON) == 0 && state() == 'S'; });
    }

    // Waits for the end, reading what trax shows meanwhile; false when it
    // has not ended after 10 s (it is killed then).
    bool end(int* status)
    {
        auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            pid_t got = waitpid(pid_, status, WNOHANG);
            if (got == pid_) {
                ended_ = true;
                drain();
                return true;
            }
            if (Clock::now() > deadline) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) drain();
        }
    }

    pid_t pid() const { return pid_; }
    bool alive() const
    {
        if (ended_) return false;
        siginfo_t info{};
        return waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

private:
    void drain()
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0) out_.append(buf, size_t(n));
    }
    char state() const
    {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t paren = text.rfind(')');
        return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : '?';
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string out_;
};

// A status a shell can read as the signal's: death by it, or 128 + its number.
bool endedBy(int status, int sig)
{
    return (WIFSIGNALED(status) && WTERMSIG(status) == sig) ||
           (WIFEXITED(status) && WEXITSTATUS(status) == 128 + sig);
}

std::string statusText(int status)
{
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// ----------------------------------------------------------- the fixture

enum class Place { Pause, Question, MidWalk };

const char* placeName(Place p)
{
    return p == Place::Pause ? "Pause" : p == Place::Question ? "Question" : "MidWalk";
}

class Terminal : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program(e2e::testMessages().c_str()); }
    static void TearDownTestSuite() { delete program; }

    Invocation how(std::vector<std::string> args)
    {
        Invocation h;
        h.args = std::move(args);
        h.env["TRAX_DRIVES"] = "C=" + c.path();
        h.cwd = c.path();
        return h;
    }

    // The tree and command line of each place.
    std::vector<std::string> setUpPlace(Place place)
    {
        switch (place) {
        case Place::Pause:
            c.file("OUT.LST", "previous\r\n");
            for (int i = 0; i < 30; i++) c.file("P/F" + std::to_string(100 + i) + ".TXT", "p");
            return {"C:\\P\\*.TXT", "/m", "/f:OUT.LST"};
        case Place::Question:
            c.file("T/A.TXT", "a");
            c.file("T/SUB/B.TXT", "b");
            return {"C:\\T\\*.*", "/c:del!"};
        case Place::MidWalk:
            c.file("OUT.LST", "previous\r\n");
            // Some 120 KB of console lines: far more than the terminal
            // holds while the test stops reading it.
            for (int d = 0; d < 120; d++) {
                for (int f = 0; f < 50; f++) {
                    c.file("BIG/D" + std::to_string(100 + d) + "/F" + std::to_string(1000 + f) + ".TXT");
                }
            }
            return {"C:\\BIG\\*.TXT", "/f:OUT.LST"};
        }
        return {};
    }

    // Brings trax to the place: the pause prompt shown and the keys read
    // raw, the question asked and its answer awaited, or the walk past
    // 600 listed lines and stuck on a terminal the test no longer reads.
    void reach(OnTerminal& t, Place place, Mode mode)
    {
        switch (place) {
        case Place::Pause:
            ASSERT_TRUE(t.readUntilShown(MORE_PROMPT)) << t.shown();
            ASSERT_TRUE(mode == Mode::Raw ? t.waitAsleep() : t.waitRaw()) << describe(t.mode());
            break;
        case Place::Question:
            ASSERT_TRUE(t.readUntilShown(AND_REMOVE_DIRECTORIES)) << t.shown();
            ASSERT_TRUE(t.waitAsleep());
            break;
        case Place::MidWalk:
            ASSERT_TRUE(t.readUntil([&] {
                return std::count(t.shown().begin(), t.shown().end(), '\n') >= 600;
            })) << t.shown();
            ASSERT_TRUE(t.waitAsleepUnread()) << "the walk ended before the signal";
            break;
        }
    }

    // What trax writes to OUT.LST when nothing stops it.
    std::string completeOutput(const std::vector<std::string>& args)
    {
        std::vector<std::string> whole = args;
        for (auto& a : whole) {
            if (a == "/f:OUT.LST") a = "/f:WHOLE.LST";
        }
        Invocation h = how(whole);
        h.input = " ";
        e2e::Result r = e2e::run(*program, h);
        EXPECT_EQ(r.code, 0) << r.out;
        return c.read("WHOLE.LST");
    }

    static Program* program;
    TempDir c;
};

Program* Terminal::program;

// ----------------------------------------------------------- signals

using SignalCase = std::tuple<Place, int, Mode>;

class Signals : public Terminal, public ::testing::WithParamInterface<SignalCase> {};

// What a run killed by a signal leaves: the terminal's mode as it was;
// the output file, when there is one, holding a beginning of what the run
// wrote, everything but what was still in trax's buffer (at most 4 KiB);
// and a question that was not answered touches nothing.
TEST_P(Signals, Terminal_SignalPutsTheModeBackAndEndsTheProcessByIt)
{
    auto [place, sig, mode] = GetParam();
    std::vector<std::string> args = setUpPlace(place);
    termios before = startMode(mode);
    OnTerminal t(*program, how(args), before);
    ASSERT_NO_FATAL_FAILURE(reach(t, place, mode));
    std::string seen = t.shown();

    ASSERT_EQ(kill(t.pid(), sig), 0);
    int status = 0;
    ASSERT_TRUE(t.end(&status)) << "trax hangs after signal " << sig;
    EXPECT_TRUE(endedBy(status, sig)) << statusText(status);
    termios after = t.mode();
    EXPECT_TRUE(sameMode(after, before)) << "before: " << describe(before) << "\nafter:  " << describe(after);

    if (place == Place::Question) {
        EXPECT_TRUE(c.has("T/A.TXT"));
        EXPECT_TRUE(c.has("T/SUB/B.TXT"));
        EXPECT_FALSE(c.has("TRAX.LOG"));
        return;
    }
    EXPECT_EQ(c.read("OUT.bak"), "previous\r\n");
    std::string written = c.read("OUT.LST");
    std::string whole = completeOutput(args);
    EXPECT_EQ(whole.compare(0, written.size(), written), 0) << "not a beginning:\n" << written;
    if (place == Place::MidWalk) {
        // Every line the console showed is in the file, but for what
        // still filled trax's buffer of 4 KiB.
        size_t shownLines = 0;
        for (size_t at = seen.find("C:\\BIG\\"); at != std::string::npos; at = seen.find("C:\\BIG\\", at + 1)) {
            if (seen.find('\n', at) != std::string::npos) shownLines++;
        }
        ASSERT_GT(written.size(), 0u) << "after 600 lines nothing reached the file";
        size_t lineBytes = written.find('\n') + 1;
        size_t fileLines = size_t(std::count(written.begin(), written.end(), '\n'));
        EXPECT_GE(fileLines + 4096 / lineBytes + 1, shownLines)
            << fileLines << " lines in the file, " << shownLines << " shown";
    }
}

std::string signalCaseName(const SignalCase& c)
{
    int sig = std::get<1>(c);
    return std::string(placeName(std::get<0>(c))) + "_" +
           (sig == SIGINT ? "Sigint" : sig == SIGTERM ? "Sigterm" : "Sighup") + "_" +
           (std::get<2>(c) == Mode::Cooked ? "Cooked" : "Raw");
}

INSTANTIATE_TEST_SUITE_P(
    E2E, Signals,
    ::testing::Combine(::testing::Values(Place::Pause, Place::Question, Place::MidWalk),
                       ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                       ::testing::Values(Mode::Cooked, Mode::Raw)),
    [](const auto& p) { return signalCaseName(p.param); });

// ----------------------------------------------------------- keys

struct KeyCase {
    Place place;
    std::string keys;
    int code;
};

std::string keyCaseName(const std::tuple<KeyCase, Mode>& c)
{
    const KeyCase& key = std::get<0>(c);
    std::string keys = key.keys == "q" ? "Q" : key.keys == " " ? "Space" : key.keys == "\x1b" ? "Esc" : "No";
    return std::string(placeName(key.place)) + "_" + keys + "_" +
           (std::get<1>(c) == Mode::Cooked ? "Cooked" : "Raw");
}

class Keys : public Terminal, public ::testing::WithParamInterface<std::tuple<KeyCase, Mode>> {};

// Ended by its own keys, trax puts the terminal back just the same.
TEST_P(Keys, Terminal_KeyThatEndsTheRunPutsTheModeBack)
{
    auto [key, mode] = GetParam();
    std::vector<std::string> args = setUpPlace(key.place);
    termios before = startMode(mode);
    OnTerminal t(*program, how(args), before);
    if (key.place == Place::MidWalk) {
        ASSERT_TRUE(t.readUntilShown("C:\\BIG\\D100\\F1000.TXT")) << t.shown();
    } else {
        ASSERT_NO_FATAL_FAILURE(reach(t, key.place, mode));
    }
    t.type(key.keys);
    int status = 0;
    ASSERT_TRUE(t.end(&status)) << "trax hangs after " << testing::PrintToString(key.keys);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == key.code) << statusText(status);
    termios after = t.mode();
    EXPECT_TRUE(sameMode(after, before)) << "before: " << describe(before) << "\nafter:  " << describe(after);
}

INSTANTIATE_TEST_SUITE_P(
    E2E, Keys,
    ::testing::Combine(::testing::Values(KeyCase{Place::Pause, "q", 5}, KeyCase{Place::Pause, " ", 0},
                                         KeyCase{Place::Question, "no\r", 0},
                                         KeyCase{Place::MidWalk, "\x1b", 5}),
                       ::testing::Values(Mode::Cooked, Mode::Raw)),
    [](const auto& p) { return keyCaseName(p.param); });

// ----------------------------------------------------------- progress and line ends

// On a terminal the walk shows its spinner (through a pipe it shows none,
// Walk.Spinner_IntoAPipeNoFrameOrWipe).
TEST_F(Terminal, Spinner_TurnsOnATerminal)
{
    c.file("S/A/F1.TXT");
    c.file("S/B/F2.TXT");
    OnTerminal t(*program, how({"C:\\S\\*.TXT"}), startMode(Mode::Cooked));
    int status = 0;
    ASSERT_TRUE(t.end(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << statusText(status);
    EXPECT_NE(t.shown().find("C:[/]\r"), std::string::npos) << t.shown();
    EXPECT_NE(t.shown().find("      \r"), std::string::npos) << t.shown();
}

// Whatever trax shows last, the shell's prompt starts at the beginning of
// a line of its own: a line the run leaves open is ended (the terminal
// turns "\n" into CR LF), and a closed one gets no empty line after it.
TEST_F(Terminal, LastOutput_ItsOpenLineIsEndedAtTheExit)
{
    struct Case {
        std::vector<std::string> args;
        std::string keys;      // typed once the run waits
        std::string ending;    // what the terminal shows last
        int code;
    };
    for (int i = 0; i < 30; i++) c.file("P/F" + std::to_string(100 + i) + ".TXT");
    const Case cases[] = {
        // The disk line has no line end of its own, and stays whole.
        {{"C:\\", "/disk"}, "", "KB  (Label:            )\r\n", 0},
        {{"C:\\", "/disk", "/g"}, "", ")\r\n", 0},
        // q at the pause leaves the cursor behind the wiped prompt.
        {{"C:\\P\\*.TXT", "/m"}, "q", "\r                       \r\n", 5},
        // A listing ends with its totals' line end, and nothing more.
        {{"C:\\P\\F100.TXT"}, "", "\r\n1 " + FILES + " 0 Bytes\r\n", 0},
    };
    for (const Case& k : cases) {
        OnTerminal t(*program, how(k.args), startMode(Mode::Cooked));
        if (!k.keys.empty()) {
            ASSERT_TRUE(t.readUntilShown(MORE_PROMPT)) << t.shown();
            ASSERT_TRUE(t.waitRaw());
            t.type(k.keys);
        }
        int status = 0;
        ASSERT_TRUE(t.end(&status)) << k.args[1];
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == k.code) << statusText(status);
        const std::string& shown = t.shown();
        ASSERT_GE(shown.size(), k.ending.size()) << shown;
        EXPECT_EQ(shown.substr(shown.size() - k.ending.size()), k.ending)
            << k.args.back() << ": " << testing::PrintToString(shown);
    }
}

}  // namespace
