// A run that loses nothing and hides no failure, on the real binary: figures
// that never wrap, the run's own files out of reach of its commands, every
// delete of everything asked for, command lines as long as the interpreter
// takes, failed output reported, standard descriptors that were closed, and
// programs looked for where the user meant.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::lines;
using e2e::Program;
using e2e::TempDir;
using namespace e2e::texts;

// Empty files `prefix`00000 ... below dir, made with plain system calls
// (tens of thousands of them).
void emptyFiles(const std::string& dir, const std::string& prefix, int count)
{
    fs::create_directories(dir);
    char name[32];
    for (int i = 0; i < count; i++) {
        std::snprintf(name, sizeof name, "/%s%05d", prefix.c_str(), i);
        int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << dir + name;
        close(fd);
    }
}

// The names (host names, upper case as DOS shows them) of the files in dir.
std::set<std::string> namesIn(const std::string& dir)
{
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

class Integrity : public ::testing::Test {
protected:
    static void SetUpTestSuite() { program = new Program(e2e::testMessages().c_str()); }
    static void TearDownTestSuite() { delete program; }

    void SetUp() override { root.dir("c"); }

    std::string c() const { return root.path() + "/c"; }

    Invocation how(std::vector<std::string> args, const std::string& input = "")
    {
        Invocation h;
        h.args = std::move(args);
        h.env["TRAX_DRIVES"] = "C=" + c();
        h.cwd = c();
        h.input = input;
        return h;
    }

    e2e::Result trax(std::vector<std::string> args, const std::string& input = "")
    {
        return e2e::run(*program, how(std::move(args), input));
    }

    static Program* program;
    TempDir root;
};

Program* Integrity::program;

// ------------------------------------------------------------------ figures

// 65,536 matches are no empty output (a 16-bit count would be 0 and delete
// the file), and 70,000 files count as 70,000.
TEST_F(Integrity, Figures_SeventyThousandFilesCountWholeAndTheOutputFileStays)
{
    emptyFiles(c() + "/MANY", "A", 65536);
    emptyFiles(c() + "/MANY", "B", 70000 - 65536);
    // Tens of thousands of lines take their time in a sanitizer build.
    Invocation status = how({"C:\\MANY\\*.*", "/status"});
    status.timeoutSeconds = 300;
    e2e::Result all = e2e::run(*program, status);
    EXPECT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(lines(all.out), "\n70000 " + FILES + " 0 Bytes\n");

    Invocation list = how({"C:\\MANY\\A*.*", "/f:C:\\OUT.LST"});
    list.timeoutSeconds = 300;
    e2e::Result listed = e2e::run(*program, list);
    EXPECT_EQ(listed.code, 0) << listed.err;
    EXPECT_NE(lines(listed.out).find("\n65536 " + FILES + " 0 Bytes\n"), std::string::npos);
    ASSERT_TRUE(fs::exists(c() + "/OUT.LST")) << "an output file with 65,536 entries is kept";
    EXPECT_EQ(count(root.read("c/OUT.LST"), "\r\n"), 65536u);
}

// Sparse files of 3 and 5 GiB: each size and every total shows whole.
struct BigCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> shown;  // each somewhere in the console output
};

class BigFiles : public Integrity, public ::testing::WithParamInterface<BigCase> {};

TEST_P(BigFiles, Figures_SizesAndTotalsPastFourGiBShowWhole)
{
    root.dir("c/BIG");
    for (auto [name, size] : {std::pair{"THREE.DAT", 3ll << 30}, std::pair{"FIVE.DAT", 5ll << 30}}) {
        root.file("c/BIG/" + std::string(name));
        ASSERT_EQ(truncate((c() + "/BIG/" + name).c_str(), size), 0);
    }
    e2e::Result r = trax(GetParam().args);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const std::string& s : GetParam().shown) {
        EXPECT_NE(lines(r.out).find(s), std::string::npos) << s << "\n" << lines(r.out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, BigFiles,
    ::testing::Values(
        BigCase{"Status", {"C:\\BIG\\*.*", "/status"}, {"\n2 " + FILES + " 8589934592 Bytes\n"}},
        BigCase{"LongListing", {"C:\\BIG\\*.*", "/l"},
                {"5368709120 ", " C:\\BIG\\FIVE.DAT", "3221225472 ", "\n2 " + FILES + " 8589934592 Bytes\n"}},
        BigCase{"TreeWithSizes", {"C:\\", "/tree", "/l"},
                {" 8589934592      2  C:\\BIG\n", "            2 " + FILES + " 8589934592 Bytes"}}),
    [](const auto& param) { return std::string(param.param.name); });

// The disk report gives the file system's own figures, as statvfs has them.
TEST_F(Integrity, Figures_DiskReportIsWhatStatvfsSays)
{
    e2e::Result r = trax({"C:\\", "/disk"});
    struct statvfs fsInfo;
    ASSERT_EQ(statvfs(c().c_str(), &fsInfo), 0);
    EXPECT_EQ(r.code, 0) << r.err;
    unsigned long long freeKB = 0, totalKB = 0;
    size_t at = r.out.find(DRIVE + " C:");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::smatch figures;
    std::regex shape(DRIVE + " C:\\s*([0-9]+) KB\\s*" + FREE_OF + "\\s*([0-9]+) KB");
    ASSERT_TRUE(std::regex_search(r.out.cbegin() + std::ptrdiff_t(at), r.out.cend(), figures, shape,
                                  std::regex_constants::match_continuous))
        << r.out;
    freeKB = std::stoull(figures[1].str());
    totalKB = std::stoull(figures[2].str());
    unsigned long long unit = fsInfo.f_frsize;
    EXPECT_EQ(totalKB, fsInfo.f_blocks * unit / 1024);
    // Others write on this file system meanwhile: the free figure within 1 %.
    double expectedFree = double(fsInfo.f_bavail * unit / 1024);
    EXPECT_NEAR(double(freeKB), expectedFree, double(totalKB) / 100 + 1);
}

// ------------------------------------------------------ the run's own files

// A delete-all over the log's root, or a pattern that matches the log: the
// log is never handed to the command, with trax's own interpreter or with
// trax-cmd through COMSPEC, and it ends complete.
struct OwnLogCase {
    const char* name;
    std::string pattern;
    bool comspec;
    std::vector<std::string> gone;
};

class OwnLog : public Integrity, public ::testing::WithParamInterface<OwnLogCase> {};

TEST_P(OwnLog, OwnFiles_TheLogSurvivesItsOwnRun)
{
    const OwnLogCase& t = GetParam();
    root.file("c/A.LOG", "a");
    root.file("c/B.TXT", "b");
    root.file("c/SUB/C.TXT", "c");
    Invocation h = how({t.pattern, "/c:del!"}, "yes\n");
    if (t.comspec) h.env["COMSPEC"] = TRAX_CMD_BINARY;
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    for (const std::string& f : t.gone) EXPECT_FALSE(fs::exists(c() + "/" + f)) << f;
    ASSERT_TRUE(fs::exists(c() + "/TRAX.LOG"));
    std::string log = root.read("c/TRAX.LOG");
    EXPECT_EQ(log.find("del C:\\TRAX.LOG"), std::string::npos) << log;
    for (const std::string& f : t.gone) {
        std::string dos = "del C:\\" + f;
        for (char& ch : dos) if (ch == '/') ch = '\\';
        EXPECT_NE(log.find(dos + "\r\n"), std::string::npos) << dos << "\n" << log;
    }
    EXPECT_EQ(log.substr(log.size() - 6), " " + FILES + "\r\n") << "the trailer is there: " << log;
}

INSTANTIATE_TEST_SUITE_P(
    E2E, OwnLog,
    ::testing::Values(OwnLogCase{"DeleteAllBuiltIn", "C:\\*.*", false, {"A.LOG", "B.TXT", "SUB/C.TXT"}},
                      OwnLogCase{"DeleteAllTraxCmd", "C:\\*.*", true, {"A.LOG", "B.TXT", "SUB/C.TXT"}},
                      OwnLogCase{"LogPatternBuiltIn", "C:\\*.LOG", false, {"A.LOG"}},
                      OwnLogCase{"LogPatternTraxCmd", "C:\\*.LOG", true, {"A.LOG"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A list line C:\*.* with a del template asks first: no touches nothing,
// yes deletes everything but the run's own files and removes the emptied
// directories.
TEST_F(Integrity, OwnFiles_AListLineDeletingEverythingIsAskedFor)
{
    for (const char* answer : {"no\n", "yes\n"}) {
        root.file("c/L.LST", "C:\\*.*\r\n");
        root.file("c/X.TMP", "x");
        root.file("c/KEEP/Y.DOC", "y");
        e2e::Result r = trax({"C:\\*.TMP", "/list:C:\\L.LST", "/c:del!"}, answer);
        EXPECT_EQ(r.code, 0) << r.out << r.err;
        EXPECT_NE(lines(r.out).find(DELETE_ALL_FILES_IN + " C:\\ " + AND_REMOVE_DIRECTORIES), std::string::npos)
            << lines(r.out);
        bool yes = answer[0] == 'y';
        EXPECT_EQ(fs::exists(c() + "/X.TMP"), !yes) << answer;
        EXPECT_EQ(fs::exists(c() + "/KEEP"), !yes) << "the emptied directory goes: " << answer;
        EXPECT_EQ(root.read("c/L.LST"), "C:\\*.*\r\n") << answer;
        std::string log = root.read("c/TRAX.LOG");
        EXPECT_EQ(log.find("del C:\\L.LST"), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.size() - 6), " " + FILES + "\r\n") << log;
    }
}

// ------------------------------------------------------- long command lines

// A tree 40 levels deep is emptied by delete-all, its commands longer than
// COMMAND.COM's 127 characters: run at once, or written into a batch file
// that the interpreter then runs (its lines fit the interpreter too).
class FortyLevels : public Integrity, public ::testing::WithParamInterface<bool> {};

TEST_P(FortyLevels, CommandLength_DeleteAllEmptiesAFortyLevelTree)
{
    bool batch = GetParam();
    std::string path = "c";
    for (int i = 1; i <= 40; i++) {
        path += "/L" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        root.file(path + "/F.TXT", "f");
    }
    std::vector<std::string> args = {"C:\\L01\\*.*", "/c:del!"};
    if (batch) args.push_back("/f:C:\\KILL.BAT");
    e2e::Result r = trax(args, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines(r.out).find("too long"), std::string::npos) << lines(r.out);
    if (batch) {
        std::vector<std::string> commands = splitLines(root.read("c/KILL.BAT"));
        ASSERT_EQ(commands.size(), 40u);
        EXPECT_GT(commands.back().size(), 160u) << commands.back();
        e2e::Result ran = trax({"C:\\KILL.BAT", "/c:!"});  // the interpreter runs the batch file
        EXPECT_EQ(ran.code, 0) << ran.out;
        EXPECT_EQ(lines(ran.out).find("too long"), std::string::npos) << lines(ran.out);
        for (auto& e : fs::recursive_directory_iterator(c() + "/L01")) {
            EXPECT_FALSE(e.is_regular_file()) << e.path();
        }
    } else {
        EXPECT_FALSE(fs::exists(c() + "/L01"));
        EXPECT_EQ(count(root.read("c/TRAX.LOG"), "  [OK]\r\n"), 40u);
    }
}

INSTANTIATE_TEST_SUITE_P(E2E, FortyLevels, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "ByBatchFile" : "Directly"; });

// ---------------------------------------------------------- lost output

// Console output that cannot be written - a full device, a closed standard
// output - ends the run with 255, and a command run stops before its first
// command; the log keeps its trailer.
struct LostCase {
    const char* name;
    std::string outputTo;
    bool del;
};

class LostConsole : public Integrity, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostConsole, Failures_ConsoleThatCannotBeWrittenEndsWith255)
{
    for (int i = 0; i < 300; i++) root.file("c/W/FILE" + std::to_string(100 + i) + ".TXT", "x");
    Invocation h = how(GetParam().del ? std::vector<std::string>{"C:\\W\\*.TXT", "/c:del!"}
                                      : std::vector<std::string>{"C:\\W\\*.TXT", "/l"});
    h.outputTo = GetParam().outputTo;
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 255) << r.err;
    EXPECT_EQ(namesIn(c() + "/W").size(), 300u) << "no command ran";
    if (GetParam().del) {
        std::string log = root.read("c/TRAX.LOG");
        EXPECT_EQ(log.find("del "), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.size() - 6), " " + FILES + "\r\n") << log;
    }
}

INSTANTIATE_TEST_SUITE_P(E2E, LostConsole,
                         ::testing::Values(LostCase{"FullListing", "/dev/full", false},
                                           LostCase{"ClosedListing", "-", false},
                                           LostCase{"FullDelete", "/dev/full", true},
                                           LostCase{"ClosedDelete", "-", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// The reader of a del run goes away mid-run (head -c): trax is not killed
// by SIGPIPE, no command runs after that, and the log names exactly the
// files that are gone, each line whole, with its trailer.
TEST_F(Integrity, Failures_BrokenPipeMidDeleteStopsInOrder)
{
    emptyFiles(c() + "/D", "F", 3000);
    Invocation h = how({"C:\\D\\*.*", "/c:del!"}, "yes\n");
    h.outputLimit = 20000;
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 255) << r.err;
    std::set<std::string> left = namesIn(c() + "/D");
    ASSERT_GT(left.size(), 0u) << "the run stopped";
    ASSERT_LT(left.size(), 3000u) << "and had begun";
    std::vector<std::string> log = splitLines(root.read("c/TRAX.LOG"));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back().substr(log.back().size() - 5), " " + FILES + "\r");
    std::set<std::string> logged;
    for (const std::string& line : log) {
        if (line.rfind("del ", 0) != 0) continue;
        ASSERT_EQ(line.substr(0, 9), "del C:\\D\\") << line;
        ASSERT_EQ(line.size(), 16u) << "a whole line: " << line;
        logged.insert(line.substr(9, 6));
    }
    for (int i = 0; i < 3000; i++) {
        char name[8];
        std::snprintf(name, sizeof name, "F%05d", i);
        EXPECT_EQ(logged.count(name) == 1, left.count(name) == 0) << name;
    }
}

// A small file system that is full: the console, the output file and the
// log on it are failures reported with 255, never a success.
class FullDisk : public Integrity {
protected:
    void SetUp() override
    {
        Integrity::SetUp();
        small = root.path() + "/small";
        fs::create_directories(small);
        if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
            GTEST_SKIP() << "no tmpfs to mount: " << std::strerror(errno);
        }
        mounted = true;
        // Fill it but for a few pages.
        std::string block(4096, 'z');
        FILE* f = std::fopen((small + "/FILLER").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
            struct statvfs s;
            if (statvfs(small.c_str(), &s) == 0 && s.f_bavail * s.f_frsize <= 3 * 4096) break;
        }
        std::fclose(f);
        for (int i = 0; i < 3000; i++) root.file("c/W/FILE" + std::to_string(1000 + i) + ".TXT", "x");
    }
    void TearDown() override
    {
        if (mounted) umount2(small.c_str(), MNT_DETACH);
    }

    Invocation withSmallDrive(std::vector<std::string> args)
    {
        Invocation h = how(std::move(args), "yes\n");
        h.env["TRAX_DRIVES"] = "C=" + c() + ";D=" + small;
        return h;
    }

    std::string small;
    bool mounted = false;
};

TEST_F(FullDisk, Failures_ConsoleAndOutputFileOnAFullDiskEndWith255)
{
    Invocation console = withSmallDrive({"C:\\W\\*.TXT"});
    console.outputTo = small + "/CONSOLE.TXT";
    EXPECT_EQ(e2e::run(*program, console).code, 255);

    e2e::Result out = e2e::run(*program, withSmallDrive({"C:\\W\\*.TXT", "/f:D:\\OUT.LST"}));
    EXPECT_EQ(out.code, 255) << lines(out.out);
    EXPECT_NE(lines(out.out).find("\n3000 " + FILES + " 3000 Bytes\n"), std::string::npos) << "the listing went on";
}

// The log on the full disk: the run stops at the first line that does not
// reach it; at most the command whose line was lost is unlogged.
TEST_F(FullDisk, Failures_LogOnAFullDiskStopsTheRun)
{
    Invocation h = withSmallDrive({"C:\\W\\*.TXT", "/c:del!"});
    h.env["TRAX_DRIVES"] = "C=" + small + ";D=" + c();
    h.args = {"D:\\W\\*.TXT", "/c:del!"};
    h.cwd = small;
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 255) << lines(r.out);
    size_t left = namesIn(c() + "/W").size();
    EXPECT_GT(left, 0u) << "the run stopped";
    std::string log = root.read("small/TRAX.LOG");
    size_t logged = count(log, "\r\ndel D:\\W\\FILE") + (log.rfind("del D:\\W\\FILE", 0) == 0 ? 1 : 0);
    size_t deleted = 3000 - left;
    EXPECT_LE(deleted - logged, 1u) << deleted << " deleted, " << logged << " logged";
}

// A printout that does not reach the printer - a full device, a print
// queue whose lp fails - is SYS0007 with 7, never [ok].
TEST_F(Integrity, Failures_PrintThatFailsIsNeverOk)
{
    TempDir ports;
    ports.file("bin/lpstat", "#!/bin/sh\nprintf 'printer %s is idle.  enabled since Thu 15 Jun 1995\\n' \"$3\"\n");
    ports.file("bin/lp", "#!/bin/sh\ncat >/dev/null\nexit 1\n");
    chmod((ports.path() + "/bin/lpstat").c_str(), 0755);
    chmod((ports.path() + "/bin/lp").c_str(), 0755);
    ports.file("machine.ini", "[lpt1]\ndevice = /dev/full\n[lpt2]\ncups = office\n");
    root.file("c/A.TXT", "text\n");
    for (const char* port : {"/lpt1", "/lpt2"}) {
        Invocation h = how({"C:\\A.TXT", port}, "yes\n");
        h.env["TRAX_MACHINE"] = ports.path() + "/machine.ini";
        h.env["PATH"] = ports.path() + "/bin:/usr/bin:/bin";
        e2e::Result r = e2e::run(*program, h);
        EXPECT_EQ(r.code, 7) << port << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find("SYS0007: " + PRINTER_NOT_READY + " (LPT" + std::string(port + 4) + ")"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("[ok]"), std::string::npos) << r.out;
    }
}

// ---------------------------------------------------- standard descriptors

// A closed standard input is the end of input: questions get no, pauses go
// on, and nothing spins until it is killed.
struct ClosedInputCase {
    const char* name;
    std::vector<std::string> args;
    int code;
};

class ClosedInput : public Integrity, public ::testing::WithParamInterface<ClosedInputCase> {};

TEST_P(ClosedInput, Descriptors_ClosedInputIsTheEndOfInput)
{
    for (int i = 0; i < 60; i++) root.file("c/FILE" + std::to_string(100 + i) + ".TXT", "x");
    Invocation h = how(GetParam().args);
    h.inputClosed = true;
    h.timeoutSeconds = 5;
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, GetParam().code) << r.out << r.err;
    EXPECT_EQ(r.err.find("killed"), std::string::npos) << r.err;
    EXPECT_EQ(namesIn(c()).count("FILE100.TXT"), 1u) << "nothing deleted";
}

INSTANTIATE_TEST_SUITE_P(
    E2E, ClosedInput,
    ::testing::Values(ClosedInputCase{"DeleteAllQuestion", {"C:\\*.*", "/c:del!"}, 0},
                      ClosedInputCase{"HelpPager", {}, 1},
                      ClosedInputCase{"ListingPauses", {"C:\\*.TXT", "/m"}, 0}),
    [](const auto& param) { return std::string(param.param.name); });

// -------------------------------------------------------- program search

// A relative COMSPEC or PATH entry is taken from the directory trax was
// started in; the same name planted in the walked tree never runs.
struct PlantedCase {
    const char* name;
    std::string var, value, tmpl;
    std::string shown;  // what the right program shows, or "" when it leaves a file
};

class Planted : public Integrity, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(Planted, ProgramSearch_RelativeEntriesAreTheStartDirectorys)
{
    const PlantedCase& t = GetParam();
    std::string marker = root.path() + "/planted";
    root.file("start/bin/probe", "#!/bin/sh\necho good > \"" + root.path() + "/good\"\n");
    chmod((root.path() + "/start/bin/probe").c_str(), 0755);
    fs::create_symlink(TRAX_CMD_BINARY, root.path() + "/start/bin/trax-cmd");
    for (const char* name : {"probe", "trax-cmd"}) {
        root.file(std::string("c/SUB/bin/") + name, "#!/bin/sh\necho planted > \"" + marker + "\"\n");
        chmod((c() + "/SUB/bin/" + name).c_str(), 0755);
    }
    root.file("c/SUB/A.TXT", "a");
    Invocation h = how({"C:\\SUB\\*.TXT", t.tmpl});
    h.env[t.var] = t.value;
    h.cwd = root.path() + "/start";
    e2e::Result r = e2e::run(*program, h);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_FALSE(fs::exists(marker)) << "the program planted in the walked tree ran";
    if (t.shown.empty()) {
        EXPECT_TRUE(fs::exists(root.path() + "/good")) << lines(r.out);
    } else {
        EXPECT_NE(lines(r.out).find(t.shown), std::string::npos) << lines(r.out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, Planted,
    ::testing::Values(PlantedCase{"Comspec", "COMSPEC", "bin/trax-cmd", "/c:echo !", "C:\\SUB\\A.TXT\n"},
                      PlantedCase{"Path", "PATH", "bin:/usr/bin:/bin", "/c:probe !", ""}),
    [](const auto& param) { return std::string(param.param.name); });

// ------------------------------------------------------------ no start

// A delete-all whose start directory is missing removes nothing and logs
// no removal.
TEST_F(Integrity, Removal_MissingStartDirectoryRemovesNothing)
{
    root.file("c/KEEP.TXT", "k");
    e2e::Result r = trax({"C:\\NONE\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(root.read("c/TRAX.LOG").find("remove"), std::string::npos) << root.read("c/TRAX.LOG");
    EXPECT_EQ(lines(r.out).find("remove"), std::string::npos);
    EXPECT_TRUE(fs::exists(c() + "/KEEP.TXT"));
}

}  // namespace
