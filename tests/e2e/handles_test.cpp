// The real binary over trees that try to mislead it: names whose aliases
// could move, device names, truncated extensions, pipes, a directory
// swapped for a link while a delete runs, and long names typed in full.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::TempDir;
using e2e::lines;

using e2e::filesBelow;
using namespace e2e::texts;

class Handles : public e2e::TwoDrives {};

// A command acts on the very file the walk matched: deleting one aliased
// file renumbers no other, so the next alias still names its own file.
TEST_F(Handles, Del_DeletesExactlyTheMatchedFilesWhoseNamesAreAliases)
{
    for (int i = 1; i <= 20; i++) {
        std::string name = "monthly backup " + std::to_string(i) + ".bak";
        c.file(name, std::to_string(i));
        e2e::setDay(c.path() + "/" + name, i % 2 == 1 ? 1993 : 2024, 12, 24);
    }
    e2e::Result r = run(*program, {"C:\\*.BAK", "/t:12-24-93", "/c:del!"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::set<std::string> expected;
    for (int i = 2; i <= 20; i += 2) {
        expected.insert("monthly backup " + std::to_string(i) + ".bak");
    }
    expected.insert("TRAX.LOG");
    EXPECT_EQ(filesBelow(c.path()), expected) << lines(r.out);
}

// A batch file written now names the same files later, after a name of
// the same stem has come.
TEST_F(Handles, BatchFile_StillNamesItsFilesAfterANewNameOfTheSameStem)
{
    c.file("BK/monthly backup 1.bak", "1");
    c.file("BK/monthly backup 2.bak", "2");
    c.file("BK/monthly backup 3.bak", "3");
    e2e::setDay(c.path() + "/BK/monthly backup 2.bak", 2020, 12, 24);
    e2e::Result r = run(*program, {"C:\\BK\\*.BAK", "/t:12-24-120", "/c:del!", "/f:C:\\KILL.BAT"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    c.file("BK/monthly backup 0.bak", "0");
    r = run(*interpreter, {"/c", "C:\\KILL.BAT"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(filesBelow(c.path() + "/BK"),
              (std::set<std::string>{"monthly backup 0.bak", "monthly backup 1.bak", "monthly backup 3.bak"}))
        << c.read("KILL.BAT");
}

// Delete-all of a flat directory, a third of it aliased: nothing DOS would
// delete is left, and the run says all went well.
TEST_F(Handles, DeleteAll_EmptiesAFlatDirectoryOfAliasedNames)
{
    for (int i = 0; i < 3000; i++) {
        c.file(i % 3 == 0 ? "W/long file name " + std::to_string(i) + ".text" : "W/F" + std::to_string(i) + ".TXT", "x");
    }
    e2e::Result r = run(*program, {"C:\\W\\*.*", "/c:del!"}, "yes\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(c.path() + "/W")) << filesBelow(c.path() + "/W").size() << " left";
}

// Device names are files: copied as files, typed as files, never the
// console or the null device.
TEST_F(Handles, Copy_DeviceNamedFilesAreFilesAndKeepTheirHostNames)
{
    c.file("IN/con.doc", "console text\r\n");
    c.file("IN/nul.doc", "null text\r\n");
    c.file("IN/frontend-api.txt", "api\r\n");
    d.dir("SAVE");
    /* A name computed from the source ("\\!") that is a device is refused;
    ** a copy into the directory keeps the host name. */
    e2e::Result r = run(*program, {"C:\\IN\\*.*", "/c:copy ! D:\\SAVE\\!"});
    EXPECT_EQ(filesBelow(d.path() + "/SAVE"), (std::set<std::string>{"frontend-api.txt"})) << r.out;
    EXPECT_NE(r.out.find("Access denied"), std::string::npos) << r.out;
    r = run(*program, {"C:\\IN\\*.*", "/c:copy ! D:\\SAVE"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(d.read("SAVE/con.doc"), "console text\r\n");
    EXPECT_EQ(d.read("SAVE/nul.doc"), "null text\r\n");
    EXPECT_EQ(d.read("SAVE/frontend-api.txt"), "api\r\n") << "the copy keeps the host name";
    r = run(*program, {"C:\\IN\\*.DOC", "/c:type !"}, "typed on the keyboard\n");
    EXPECT_NE(r.out.find("console text"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("null text"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("typed on the keyboard"), std::string::npos) << r.out;
}

// A truncated extension never widens a pattern; the alias typed in full
// still names its file.
TEST_F(Handles, Del_PatternsNeverReachLongerExtensionsThroughAliases)
{
    c.file("hello.tmpl", "t");
    c.file("archive.bakery", "b");
    c.file("report.docx", "d");
    c.file("REAL.TMP", "r");
    for (const char* pattern : {"C:\\*.TMP", "C:\\*.BAK", "C:\\*.DOC", "C:\\HE*.TMP", "C:\\??????~1.TMP"}) {
        e2e::Result r = run(*program, {pattern, "/c:del!"});
        EXPECT_EQ(r.code, 0) << pattern << r.out << r.err;
    }
    EXPECT_EQ(filesBelow(c.path()),
              (std::set<std::string>{"TRAX.LOG", "TRAX.bak", "archive.bakery", "hello.tmpl", "report.docx"}));
    e2e::Result listed = run(*program, {"C:\\*.*"});
    size_t at = listed.out.find("C:\\HE");
    ASSERT_NE(at, std::string::npos) << listed.out;
    std::string alias = listed.out.substr(at, listed.out.find('\n', at) - at);
    e2e::Result r = run(*program, {alias, "/c:del!"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(c.has("hello.tmpl")) << "named in full, the alias is its file";
}

// A pipe in the tree is no entry: no command opens it, nothing blocks.
TEST_F(Handles, Walk_PassesOverAPipeInTheTree)
{
    c.file("P/A.TXT", "a");
    ASSERT_EQ(mkfifo((c.path() + "/P/PIPE.TXT").c_str(), 0600), 0);
    Invocation how;
    how.args = {"C:\\P\\*.*", "/c:type !"};
    how.env["TRAX_DRIVES"] = "C=" + c.path();
    how.cwd = c.path();
    how.timeoutSeconds = 10;
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out), "a\n1 " + FILES + " 1 Bytes\n");
}

// While a delete runs, another process swaps its directory for a link to a
// directory outside the drive, again and again: nothing outside is touched.
TEST_F(Handles, Del_DirectorySwappedForALinkNeverLeadsOutsideTheDrive)
{
    TempDir outside;
    for (int i = 0; i < 400; i++) {
        outside.file("F" + std::to_string(i) + ".TXT", "keep");
        c.file("SUB/F" + std::to_string(i) + ".TXT", "x");
    }
    std::string sub = c.path() + "/SUB";
    std::string link = c.path() + "/LINK";
    fs::create_directory_symlink(outside.path(), link);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        while (!stop.load()) {
            renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
    });
    e2e::Result r = run(*program, {"C:\\SUB\\*.TXT", "/c:del!"});
    stop.store(true);
    swapper.join();
    EXPECT_EQ(filesBelow(outside.path()).size(), 400u) << lines(r.out);
    for (const std::string& f : filesBelow(outside.path())) {
        EXPECT_EQ(outside.read(f), "keep") << f;
    }
}

// Names typed as the host spells them reach their entries.
TEST_F(Handles, Walk_LongHostNamesInThePathSpec)
{
    c.file("DOC/util-linux/README.md", "r");
    c.file("DOC/util-linux/notes.txt", "n");
    e2e::Result r = run(*program, {"C:\\DOC\\util-linux\\*.*"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(lines(r.out).find("\n2 " + FILES + " 2 Bytes\n"), std::string::npos) << lines(r.out);
}

// Directories read ahead on helper threads give the walk what it would
// have read itself: the output is the same byte for byte without them.
TEST_F(Handles, ReadAhead_OutputIsTheSameWithoutHelperThreads)
{
    for (int n = 0; n < 40; n++) {
        std::string dir = "T/D" + std::to_string(n % 7) + "/S" + std::to_string(n) + "/";
        for (int f = 0; f < 30; f++) {
            c.file(dir + (f % 4 == 0 ? "long name " + std::to_string(f) + ".text" : "F" + std::to_string(f) + ".TXT"),
                   std::string(static_cast<size_t>(f), 'x'));
        }
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"C:\\T\\*.*", "/l"}, {"C:\\T", "/tree", "/l"}, {"C:\\T\\*.TXT", "/status"}}) {
        Invocation how;
        how.args = args;
        how.env["TRAX_DRIVES"] = "C=" + c.path();
        how.cwd = c.path();
        how.env["TRAX_THREADS"] = "8";
        e2e::Result threaded = e2e::run(*program, how);
        how.env["TRAX_THREADS"] = "0";
        e2e::Result alone = e2e::run(*program, how);
        EXPECT_EQ(threaded.out, alone.out) << args[1];
        EXPECT_EQ(threaded.code, alone.code);
        EXPECT_NE(alone.out.find(FILES), std::string::npos) << alone.out;
    }
}

}  // namespace
