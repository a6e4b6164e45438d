// trax's own DEL: a template that is one "del" of the file deletes the
// entry the walk's search holds instead of handing the line to the
// interpreter.  It must look exactly like the interpreter's run of the same
// line: the same echo, messages, log and exit code, and the same files
// left, over read-only, hidden and system files, files that vanish, turn
// into directories or links between the walk and their turn, deletes that
// fail, and directories moved out of the drive while the walk is inside.
// "del!>NUL" takes the interpreter's path (its ">NUL" is the only
// difference in what is shown and logged).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

using e2e::Invocation;
using e2e::lines;
using namespace e2e::texts;

// What a run shows, logs and leaves, with the interpreter's ">NUL" taken out.
struct Outcome {
    int code = -1;
    std::string console;
    std::string log;
    std::map<std::string, std::string> tree;
};

std::string withoutRedirection(std::string text)
{
    for (size_t at; (at = text.find(">NUL")) != std::string::npos;) text.erase(at, 4);
    return text;
}

struct DirectCase {
    const char* name;
    const char* spec;
    const char* faults;                         // TRAX_FAULTS for both runs
    std::function<void(const std::string&)> make;      // the tree, below root
    std::function<void(const std::string&)> meanwhile; // at the first pause
    int code;                                   // both runs' exit code
    std::vector<std::string> shown;             // lines the console must hold
    std::vector<std::string> deleted;           // entries below root that must be gone
};

std::ostream& operator<<(std::ostream& os, const DirectCase& c) { return os << c.name; }

void put(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fputs(text.c_str(), f);
    fclose(f);
}

// `count` plain files <stem>01.TXT ... in `dir`: a page of echoes before
// the entries that matter.
void plainFiles(const std::string& dir, const char* stem, int count)
{
    for (int i = 1; i <= count; i++) {
        char name[16];
        snprintf(name, sizeof name, "%s%02d.TXT", stem, i);
        put(dir + "/" + name, name);
    }
}

class DirectDelete : public e2e::DrivesInRoot, public ::testing::WithParamInterface<DirectCase> {
protected:
    static void SetUpTestSuite() { makePrograms(e2e::Binary::Faults); }

    Outcome runWith(const char* command)
    {
        const DirectCase& t = GetParam();
        for (const char* part : {"c", "d", "outside"}) fs::remove_all(at(part));
        root.dir("c");
        root.dir("d");
        root.dir("outside");
        t.make(root.path());
        Invocation how = invocation({t.spec, "/m", command});
        how.env["TRAX_FAULTS"] = t.faults;
        how.env["TRAX_THREADS"] = "0"; // the faults count looks: none by helpers
        how.waitFor = MORE_PROMPT;
        how.meanwhile = [&]() { t.meanwhile(root.path()); };
        how.input = std::string(20, ' ');
        e2e::Result r = e2e::run(*program, how);
        Outcome o;
        o.code = r.code;
        o.console = withoutRedirection(lines(r.out));
        o.log = withoutRedirection(root.read("c/TRAX.LOG"));
        o.log.erase(0, o.log.find('\n')); // the first line holds the time
        o.tree = e2e::snapshot(root.path(), [](const struct stat& st) {
            return std::to_string(st.st_mode);
        });
        o.tree.erase("/c/TRAX.LOG");
        return o;
    }
};

TEST_P(DirectDelete, Del_OwnPathShowsLogsAndLeavesWhatTheInterpreterDoes)
{
    const DirectCase& t = GetParam();
    Outcome direct = runWith("/c:del!");
    Outcome interpreted = runWith("/c:del!>NUL");
    EXPECT_EQ(direct.code, t.code) << direct.console;
    EXPECT_EQ(direct.code, interpreted.code);
    EXPECT_EQ(direct.console, interpreted.console);
    EXPECT_EQ(direct.log, interpreted.log);
    EXPECT_EQ(direct.tree, interpreted.tree);
    for (const std::string& line : t.shown) {
        EXPECT_NE(direct.console.find(line), std::string::npos) << line << "\n" << direct.console;
    }
    for (const std::string& entry : t.deleted) {
        EXPECT_EQ(direct.tree.count(entry), 0u) << entry;
    }
    EXPECT_EQ(e2e::readFile(at("outside/KEEP.TXT")), "outside");
}

void keepOutside(const std::string& root) { put(root + "/outside/KEEP.TXT", "outside"); }

// A page of plain files, then the entries that matter in the same
// directory: kept by DOS rules from the start, or changed at the pause.
void filesTree(const std::string& root)
{
    keepOutside(root);
    std::string w = root + "/c/W";
    plainFiles(w, "F", 30);
    put(w + "/RO.TXT", "read-only");
    chmod((w + "/RO.TXT").c_str(), 0444);
    put(w + "/.secret.txt", "hidden");
    put(w + "/SYS.TXT", "system");
    setxattr((w + "/SYS.TXT").c_str(), "user.DOSATTRIB", "0x24", 4, 0);
    // Names that a line could read otherwise: "%...%", "!", code page 437
    // letters, an alias.
    for (const char* name : {"VDIR.TXT", "VLINK.TXT", "VGONE.TXT", "VLATE.TXT", "VRO.TXT", "XFAIL.TXT", "Z.TXT",
                             "%PATH%.TXT", "Y!Y.TXT", "y\xc3\xa9.txt", "a long name.txt"})
        put(w + "/" + name, name);
}

void changeFiles(const std::string& root)
{
    std::string w = root + "/c/W";
    unlink((w + "/VDIR.TXT").c_str());
    mkdir((w + "/VDIR.TXT").c_str(), 0755);
    unlink((w + "/VLINK.TXT").c_str());
    symlink((root + "/outside/KEEP.TXT").c_str(), (w + "/VLINK.TXT").c_str());
    unlink((w + "/VGONE.TXT").c_str());
    chmod((w + "/VRO.TXT").c_str(), 0444);
}

// The walk stands in W\SUB, or in W\A\B, at the pause; that directory or
// its parent is then moved out of the drive and a link to where it went
// takes its place.  Z, walked after them, is left alone.
void subTree(const std::string& root)
{
    keepOutside(root);
    plainFiles(root + "/c/W/SUB", "S", 40);
    plainFiles(root + "/c/Z", "Z", 3);
}

void deepTree(const std::string& root)
{
    keepOutside(root);
    plainFiles(root + "/c/W/A/B", "B", 40);
    plainFiles(root + "/c/Z", "Z", 3);
}

void swapForLink(const std::string& root, const std::string& dir, const std::string& moved)
{
    ASSERT_EQ(rename((root + "/c/W/" + dir).c_str(), (root + "/outside/" + moved).c_str()), 0);
    ASSERT_EQ(symlink((root + "/outside/" + moved).c_str(), (root + "/c/W/" + dir).c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    E2E, DirectDelete,
    ::testing::Values(
        DirectCase{"KeptVanishedAndSwappedFiles", "C:\\W\\*.TXT", "vanish:VLATE.TXT@2;delete:XFAIL.TXT=EIO",
                   filesTree, changeFiles, 9,
                   {"del C:\\W\\RO.TXT\nAccess denied\n", "del C:\\W\\VLATE.TXT\nFile not found\n",
                    "del C:\\W\\VRO.TXT\nAccess denied\n", "del C:\\W\\XFAIL.TXT\nAccess denied\n",
                    "del C:\\W\\Z.TXT\n", "del C:\\W\\%PATH%.TXT\n", "del C:\\W\\Y!Y.TXT\n"},
                   {"/c/W/F01.TXT", "/c/W/Z.TXT", "/c/W/%PATH%.TXT", "/c/W/Y!Y.TXT", "/c/W/y\xc3\xa9.txt",
                    "/c/W/a long name.txt"}},
        DirectCase{"DirectorySwappedForALinkOutOfTheDrive", "C:\\*.TXT", "", subTree,
                   [](const std::string& root) { swapForLink(root, "SUB", "SUB"); }, 9,
                   {"Access denied\n", "del C:\\Z\\Z03.TXT\n"}, {"/c/Z/Z03.TXT"}},
        DirectCase{"AncestorMovedOutOfTheDrive", "C:\\*.TXT", "", deepTree,
                   [](const std::string& root) { swapForLink(root, "A", "A"); }, 9,
                   {"Access denied\n", "del C:\\Z\\Z03.TXT\n"}, {"/c/Z/Z03.TXT"}}),
    [](const auto& param) { return std::string(param.param.name); });

class DeleteThroughComspec : public e2e::DrivesInRoot {};

// With COMSPEC set, "del!" is a line for that program as before: it gets
// "/c" and the whole line, and trax deletes nothing itself.
TEST_F(DeleteThroughComspec, Del_WithComspecTheLineGoesToThatProgram)
{
    root.file("c/W/A.TXT", "a");
    root.file("c/W/B.TXT", "b");
    std::string ran = at("ran");
    put(at("bin/interp"), "#!/bin/sh\necho \"$1 $2\" >> " + ran + "\n");
    chmod(at("bin/interp").c_str(), 0755);
    Invocation how = invocation({"C:\\W\\*.TXT", "/c:del!"});
    how.env["COMSPEC"] = at("bin/interp");
    e2e::Result r = e2e::run(*program, how);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out), "del C:\\W\\A.TXT\ndel C:\\W\\B.TXT\n\n2 " + FILES + " 2 Bytes\n");
    EXPECT_EQ(e2e::readFile(ran), "/c del C:\\W\\A.TXT\n/c del C:\\W\\B.TXT\n");
    EXPECT_EQ(root.read("c/W/A.TXT"), "a");
    EXPECT_EQ(root.read("c/W/B.TXT"), "b");
}

}  // namespace
