/*
** host_names_test.cpp - the DOS view of host names and attributes: 8.3
** names and aliases, resolution through them, search order, attributes kept
** in user.DOSATTRIB, the DOS rules of the file operations, pseudo file
** systems, and the kept directory listings.
*/
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <string.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/fs/naming.h"
#include "platform/platform.h"

using hosttest::TempDir;

namespace {

using Names = std::vector<std::string>;

/* ---------------------------------------------------------- aliases */

/* true for the shape of an alias: two readable characters, four hash
** characters, ~1, and at most three extension characters. */
bool aliasShape(const std::string& alias, const std::string& readable, const std::string& ext)
{
    size_t dot = alias.find('.');
    std::string base = alias.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : alias.substr(dot + 1);
    if (base.size() != readable.size() + 6 || base.compare(0, readable.size(), readable) != 0 ||
        base.substr(base.size() - 2) != "~1" ||
        extension != ext) {
        return false;
    }
    for (size_t i = readable.size(); i < base.size() - 2; i++) {
        if (!isdigit(static_cast<unsigned char>(base[i])) && !isupper(static_cast<unsigned char>(base[i]))) {
            return false;
        }
    }
    return true;
}

TEST(DosNames, OwnDosName_ValidNamesShowAsThemselvesOthersGetAnAliasOfTheirHostName)
{
    const std::vector<std::pair<std::string, std::string>> own = {
        {"readme.txt", "README.TXT"}, {"Makefile", "MAKEFILE"}, {"x_1-2.c", "X_1-2.C"},
        {"{a}~$!.@#%", "{A}~$!.@#%"}, {"caf\xC3\xA9.txt", "CAF\x90.TXT"}};
    for (const auto& c : own) {
        bool aliased = true;
        EXPECT_EQ(host::ownDosName(c.first, &aliased), c.second);
        EXPECT_FALSE(aliased) << c.first;
    }
    struct AliasCase {
        const char* host;
        const char* readable;
        const char* ext;
    };
    const std::vector<AliasCase> aliases = {
        {"LongFileName.txt", "LO", "TXT"}, {"archive.tar.gz", "AR", "GZ"},
        {"notes.markdown", "NO", "MAR"},   {"hello.tmpl", "HE", "TMP"},
        {".bashrc", "BA", ""},             {"a b.txt", "AB", "TXT"},
        {"x&y|z.txt", "X_", "TXT"},        {"say \"hi\"", "SA", ""},
        {"con", "CO", ""},                 {"nul.doc", "NU", "DOC"},
        {"lpt1.txt", "LP", "TXT"},         {"PRN", "PR", ""},
        {"aux", "AU", ""},                 {"com1", "CO", ""},
        {"...", "_", ""},                  {"monthly backup 1.bak", "MO", "BAK"}};
    std::set<std::string> distinct;
    for (const AliasCase& c : aliases) {
        bool aliased = false;
        std::string alias = host::ownDosName(c.host, &aliased);
        EXPECT_TRUE(aliased) << c.host;
        EXPECT_TRUE(aliasShape(alias, c.readable, c.ext)) << c.host << " -> " << alias;
        EXPECT_TRUE(host::isShortName(alias)) << alias;
        EXPECT_FALSE(host::isDeviceName(alias)) << alias;
        EXPECT_EQ(host::ownDosName(c.host, &aliased), alias) << "the same every time";
        distinct.insert(alias);
    }
    EXPECT_EQ(distinct.size(), aliases.size());
    /* Batch files written today name these: they never change. */
    bool aliased = false;
    EXPECT_EQ(host::ownDosName("monthly backup 1.bak", &aliased), host::aliasOf("monthly backup 1.bak", 1));
    EXPECT_EQ(host::aliasOf("monthly backup 1.bak", 2).substr(6), "~2.BAK");
}

TEST(DosNames, HostNameMatches_SplitsAtTheLastDotAndComparesWholeFields)
{
    struct Case {
        const char* pattern;
        const char* host;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"*.TMP", "hello.tmpl", false}, {"*.BAK", "archive.bakery", false},
        {"*.DOC", "report.docx", false}, {"*.TXT", "Long File.txt", true},
        {"MON*.BAK", "monthly backup 2.bak", true}, {"*.GZ", "archive.tar.gz", true},
        {"?????.*", "hello.tmpl", true}, {"????.*", "hello.tmpl", false},
        {"*", "verylongname", true}, {"*", "long.name", false}, {"*.", "longer name", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::hostNameMatches(c.pattern, c.host), c.matches) << c.pattern << " " << c.host;
    }
}

TEST(DosNames, IsShortName_OnlyForEightThreeNamesOfDosCharacters)
{
    struct Case {
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"A", true},          {"ABCDEFGH.TXT", true}, {"A~1.T", true},    {"\x80\xE1.\x9A", true},
        {"ABCDEFGHI", false}, {"A.TXTX", false},      {"A.", false},      {".A", false},
        {"A.B.C", false},     {"A B", false},         {"A&B", false},     {"A^B", false},
        {"A+B", false},       {"A[B]", false},        {"A\"B", false},    {"a", false},
        {"A\x01", false},     {"A\xFF", false},       {"", false},        {"A*", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::isShortName(c.name), c.valid) << c.name;
    }
}

/* ---------------------------------------------------------- a tree of host names */

class HostNames : public ::testing::Test {
protected:
    void SetUp() override { hosttest::mapDrives("C=" + t.path() + "|LABEL"); }

    Names found(const char* pattern, uint16_t mask = FIND_ALL)
    {
        Names names;
        FindRecord rec;
        for (int16_t r = findFirst(pattern, mask, &rec); r == 0; r = findNext(&rec)) {
            names.push_back(rec.name);
        }
        return names;
    }
    TempDir t;
};

TEST_F(HostNames, FindFirst_ListsEveryHostNameUnderItsDosNameInDosNameOrder)
{
    for (const char* name : {"b.txt", "a.txt", "A.TXT", "a b.txt", ".bashrc", "LongFileName.txt"}) {
        hosttest::writeFile(t.at(name), "x");
    }
    hosttest::makeDir(t.at("Long Directory"));
    hosttest::writeFile(t.at("Long Directory/z.c"), "");
    hosttest::writeFile(t.at("Long Directory/.hidden"), "");
    auto alias = [](const char* host) { return host::aliasOf(host, 1); };
    /* "a.txt" and "A.TXT" both claim A.TXT: it names neither, both go on
    ** to their round-2 aliases. */
    auto second = [](const char* host) { return host::aliasOf(host, 2); };
    Names all = {second("A.TXT"), alias("a b.txt"), second("a.txt"), "B.TXT", alias(".bashrc"),
                 alias("Long Directory"), alias("LongFileName.txt")};
    std::sort(all.begin(), all.end());
    all.insert(all.begin(), "LABEL");
    EXPECT_EQ(found("C:\\*.*"), all);
    Names inner = {alias(".hidden"), "Z.C"};
    std::sort(inner.begin(), inner.end());
    inner.insert(inner.begin(), {".", ".."});
    EXPECT_EQ(found(("C:\\" + alias("Long Directory") + "\\*.*").c_str()), inner);
    Names a = {second("A.TXT"), alias("a b.txt"), second("a.txt")};
    std::sort(a.begin(), a.end());
    EXPECT_EQ(found("C:\\A*.TXT"), a);
    EXPECT_EQ(found(("c:\\" + alias("LongFileName.txt")).c_str()), (Names{alias("LongFileName.txt")}))
        << "an alias typed in full names its file";
}

TEST_F(HostNames, ResolveDosPath_FindsEntriesThroughTheirAliasesInAnyCase)
{
    hosttest::makeDir(t.at("Long Directory"));
    hosttest::writeFile(t.at("Long Directory/file.txt"), "f");
    hosttest::writeFile(t.at("LongFileName.txt"), "l");
    hosttest::writeFile(t.at("A.TXT"), "upper");
    hosttest::writeFile(t.at("a.txt"), "lower");
    struct Case {
        std::string dos;
        std::string host;
    };
    const std::string dir = host::aliasOf("Long Directory", 1);
    const std::string file = host::aliasOf("LongFileName.txt", 1);
    auto lower = [](std::string s) {
        for (char& ch : s) {
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        }
        return s;
    };
    const std::vector<Case> cases = {
        {"C:\\" + dir + "\\FILE.TXT", t.at("Long Directory/file.txt")},
        {"c:\\" + lower(dir) + "\\file.txt", t.at("Long Directory/file.txt")},
        {"C:\\" + file, t.at("LongFileName.txt")},
        {"C:\\" + host::aliasOf("A.TXT", 2), t.at("A.TXT")},
        {"C:\\" + host::aliasOf("a.txt", 2), t.at("a.txt")},
        {"C:\\" + dir + ".", t.at("Long Directory")},
        {"C:\\Long Directory\\file.txt", t.at("Long Directory/file.txt")},
        {"C:\\long directory\\FILE.TXT", t.at("Long Directory/file.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        host::HostPath p;
        ASSERT_EQ(host::resolveDosPath(c.dos.c_str(), &p), host::RESOLVE_OK);
        EXPECT_TRUE(p.exists);
        EXPECT_EQ(p.host, c.host);
    }
    ASSERT_EQ(changeDir(("C:\\" + dir).c_str()), 0);
    char cwd[260];
    currentDir(cwd);
    EXPECT_EQ(std::string(cwd), "C:\\" + dir);
    host::HostPath p;
    EXPECT_EQ(host::resolveDosPath("C:\\LongFileName.txt", &p), host::RESOLVE_OK);
    EXPECT_TRUE(p.exists) << "a long host name names its entry";
    for (const char* twin : {"C:\\A.TXT", "C:\\a.txt", "C:\\a.TXT."}) {
        EXPECT_EQ(host::resolveDosPath(twin, &p), host::RESOLVE_OK);
        EXPECT_FALSE(p.exists) << twin << ": the name two twins claim names neither";
    }
}

/* Every DOS name the drive's root shows, with the inode it names. */
std::map<std::string, ino_t> dosNamesOf(const char* pattern)
{
    std::map<std::string, ino_t> named;
    FindRecord rec;
    for (int16_t r = findFirst(pattern, FIND_ALL & ~ATTR_VOLUME, &rec); r == 0; r = findNext(&rec)) {
        host::HostPath p;
        struct stat st;
        if (host::resolveDosPath((std::string("C:\\") + rec.name).c_str(), &p) == host::RESOLVE_OK && p.exists &&
            stat(p.host.c_str(), &st) == 0) {
            named[rec.name] = st.st_ino;
        }
    }
    return named;
}

/* Each name of `before` names the same inode in `after`, or nothing. */
void expectSameOrNone(const std::map<std::string, ino_t>& before, const char* when)
{
    for (const auto& n : before) {
        host::HostPath p;
        ASSERT_EQ(host::resolveDosPath(("C:\\" + n.first).c_str(), &p), host::RESOLVE_OK) << n.first;
        struct stat st;
        if (p.exists && stat(p.host.c_str(), &st) == 0) {
            EXPECT_EQ(st.st_ino, n.second) << n.first << " names another file " << when;
        }
    }
}

TEST_F(HostNames, FilesComingBetweenRuns_EveryDosNameNamesTheSameFileOrNone)
{
    const std::string r9156 = "monthly report 9156.txt";
    const std::string r5088 = "monthly report 5088.txt";
    for (const std::string& name : {r9156, std::string("report.txt"), std::string("Report.txt"),
                                    std::string("LongFileName.txt"), std::string("a.txt")}) {
        hosttest::writeFile(t.at(name), name);
    }
    std::map<std::string, ino_t> first = dosNamesOf("C:\\*.*");
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(first.count("MONM1N~1.TXT"), 1u);
    /* Files come while the run goes on: no name changes, the new ones take
    ** names nobody holds. */
    hosttest::writeFile(t.at(r5088), "5088");
    hosttest::writeFile(t.at("MONM1N~1.TXT"), "shaped");
    hosttest::writeFile(t.at(host::aliasOf(r9156, 2)), "shaped 2");
    hosttest::writeFile(t.at("A.TXT"), "twin");
    std::map<std::string, ino_t> during = dosNamesOf("C:\\*.*");
    EXPECT_EQ(during.size(), 9u);
    expectSameOrNone(first, "later in the same run");
    /* The next run: one twin removed, another one come. */
    ASSERT_EQ(unlink(t.at("Report.txt").c_str()), 0);
    hosttest::writeFile(t.at("REPORT.TXT"), "new twin");
    hosttest::mapDrives("C=" + t.path() + "|LABEL");
    expectSameOrNone(first, "in the next run");
    expectSameOrNone(during, "in the next run");
    std::map<std::string, ino_t> second = dosNamesOf("C:\\*.*");
    EXPECT_EQ(second.size(), 9u) << "every file has a name";
    EXPECT_EQ(second.count("MONM1N~1.TXT"), 0u) << "claimed by three: it names none";
    EXPECT_EQ(second.count("A.TXT"), 0u);
    EXPECT_EQ(second.count("REPORT.TXT"), 0u);
}

/* A file that came behind trax's back after the directory was listed
** (no program of trax's ran, so the listing is not suspect): creating its
** twin, or a name its first claim would take, is refused and names it. */
struct ComeCase {
    const char* what;
    const char* comes;    /* the host file that comes */
    const char* creates;  /* the DOS name trax is asked to create */
};

class ComesBehind : public HostNames, public ::testing::WithParamInterface<ComeCase> {};

TEST_P(ComesBehind, CreateAfterTheListing_RefusesANameAFileThatCameClaims)
{
    const ComeCase& c = GetParam();
    hosttest::writeFile(t.at("a.txt"), "a");
    ASSERT_EQ(found("C:\\*.*").size(), 2u) << "listed now, with the label";
    int fd = open(t.at(c.comes).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "came", 4), 4);
    close(fd);
    const std::string dos = std::string("C:\\") + c.creates;
    EXPECT_EQ(streamOpen(dos.c_str(), "wt"), nullptr) << c.what;
    EXPECT_EQ(renameFile("C:\\A.TXT", dos.c_str()), 5) << c.what;
    host::HostPath dir;
    ASSERT_EQ(host::resolveDosPath(dos.c_str(), &dir), host::RESOLVE_OK);
    EXPECT_EQ(host::makeDirEntry(dir), 5) << c.what;
    host::HostPath p;
    ASSERT_EQ(host::resolveDosPath(dos.c_str(), &p), host::RESOLVE_OK);
    ASSERT_FALSE(p.exists);
    EXPECT_EQ(host::openEntry(p, host::OpenMode::Write), -1);
    EXPECT_EQ(p.holders, (Names{c.comes})) << c.what;
    EXPECT_EQ(hosttest::readFile(t.at(c.comes)), "came");
    EXPECT_EQ(hosttest::readFile(t.at("a.txt")), "a");
    std::set<std::string> onHost;
    DIR* d = opendir(t.path().c_str());
    for (struct dirent* e = readdir(d); e != nullptr; e = readdir(d)) {
        if (e->d_name[0] != '.') {
            onHost.insert(e->d_name);
        }
    }
    closedir(d);
    EXPECT_EQ(onHost, (std::set<std::string>{"a.txt", c.comes})) << c.what << ": nothing made beside it";
}

INSTANTIATE_TEST_SUITE_P(Cases, ComesBehind,
                         ::testing::Values(ComeCase{"a case twin", "TRAX.LOG", "trax.log"},
                                           ComeCase{"the very name", "OUT.TXT", "OUT.TXT"},
                                           ComeCase{"a long name whose alias it is", "LongFileName.txt",
                                                    "LO9494~1.TXT"}));

/* Short names read from a vfat directory are the entries' first claims. */
TEST(ShortNames, NameEntries_TakesTheFileSystemsShortNamesAsFirstClaims)
{
    struct Given {
        const char* host;
        const char* shortName;
    };
    const std::vector<Given> given = {{"monthly report 9156.txt", "MONTHL~1.TXT"},
                                      {"monthly report 5088.txt", "MONTHL~2.TXT"},
                                      {"readme.txt", "README.TXT"},
                                      {"twin.txt", "TWIN~1.TXT"},
                                      {"TWIN~1.TXT", "TWIN~1.TXT"},
                                      {"aux", "AUX"}};
    std::vector<host::Entry> entries;
    for (const Given& g : given) {
        host::Entry e{};
        e.hostName = g.host;
        strcpy(e.shortName, g.shortName);
        entries.push_back(e);
    }
    host::NameContests contested;
    host::nameEntries(entries, &contested);
    std::map<std::string, std::string> names;
    for (const host::Entry& e : entries) {
        names[e.hostName] = e.dosName;
    }
    EXPECT_EQ(names["monthly report 9156.txt"], "MONTHL~1.TXT");
    EXPECT_EQ(names["monthly report 5088.txt"], "MONTHL~2.TXT");
    EXPECT_EQ(names["readme.txt"], "README.TXT");
    EXPECT_EQ(names["aux"], host::aliasOf("aux", 1)) << "a device name is never a claim";
    EXPECT_EQ(contested.count("TWIN~1.TXT"), 1u) << "two that claim one short name: neither has it";
    EXPECT_EQ(names["twin.txt"], host::aliasOf("twin.txt", 2));
}

/* A vfat image mounted on a loop device for one test; `mounted` false
** where this machine cannot (no mkfs.vfat, no loop devices, not root, no
** vfat in the kernel). */
class VfatMount {
public:
    VfatMount()
    {
        image_ = dir_.at("fat.img");
        point_ = dir_.at("mnt");
        mkdir(point_.c_str(), 0755);
        std::string make = "mkfs.vfat -C '" + image_ + "' 4096 >/dev/null 2>&1";
        std::string mount = "mount -o loop,utf8,shortname=mixed '" + image_ + "' '" + point_ + "' >/dev/null 2>&1";
        mounted = system(make.c_str()) == 0 && system(mount.c_str()) == 0;
    }
    ~VfatMount()
    {
        if (mounted) {
            std::string umount = "umount '" + point_ + "' >/dev/null 2>&1";
            if (system(umount.c_str()) != 0) {
                ADD_FAILURE() << "cannot unmount " << point_;
            }
        }
    }
    const std::string& point() const { return point_; }
    bool mounted = false;

private:
    TempDir dir_;
    std::string image_;
    std::string point_;
};

TEST(HostNamesVfat, ShortNamesOfTheFileSystem_AreTheDosNames)
{
    VfatMount fat;
    if (!fat.mounted) {
        GTEST_SKIP() << "no vfat image can be mounted here";
    }
    /* The kernel numbers its short names in the order of creation: the
    ** names a DOS PC sees on the stick. */
    hosttest::writeFile(fat.point() + "/monthly report 9156.txt", "9156");
    hosttest::writeFile(fat.point() + "/monthly report 5088.txt", "5088");
    hosttest::writeFile(fat.point() + "/readme.txt", "r");
    hosttest::mapDrives("C=" + fat.point());
    Names names;
    FindRecord rec;
    for (int16_t r = findFirst("C:\\*.*", 0, &rec); r == 0; r = findNext(&rec)) {
        names.push_back(rec.name);
    }
    EXPECT_EQ(names, (Names{"MONTHL~1.TXT", "MONTHL~2.TXT", "README.TXT"}));
    host::HostPath p;
    ASSERT_EQ(host::resolveDosPath("C:\\MONTHL~2.TXT", &p), host::RESOLVE_OK);
    EXPECT_EQ(p.host, fat.point() + "/monthly report 5088.txt");
}

TEST_F(HostNames, ResolveDosPath_NewNameKeepsItsSpellingAndIsFoundAgainByIt)
{
    host::HostPath p;
    ASSERT_EQ(host::resolveDosPath("C:\\New.Txt", &p), host::RESOLVE_OK);
    EXPECT_FALSE(p.exists);
    EXPECT_EQ(p.host, t.at("New.Txt"));
    /* Code page 437 bytes become UTF-8 on the host. */
    ASSERT_EQ(host::resolveDosPath("C:\\Caf\x82.txt", &p), host::RESOLVE_OK);
    EXPECT_EQ(p.host, t.at("Caf\xC3\xA9.txt"));
    hosttest::writeFile(p.host, "new");
    EXPECT_EQ(found("C:\\CAF*.*"), (Names{"CAF\x90.TXT"}));
    EXPECT_EQ(exists("C:\\caf\x82.TXT"), 0);
}

/* ---------------------------------------------------------- DOSATTRIB */

std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list) {
        s += static_cast<char>(b);
    }
    return s;
}

/* A Samba record with `text` before it: text, zero, padding to 2, the
** version twice, padding to 4, then `record`. */
std::string sambaBlob(const std::string& text, int version, const std::string& record)
{
    std::string s = text + '\0';
    if (s.size() % 2 != 0) {
        s += '\0';
    }
    s += bytes({version, 0, version, 0});
    while (s.size() % 4 != 0) {
        s += '\0';
    }
    return s + record;
}

const std::string TIME8 = bytes({0x53, 0x4e, 0xc8, 0x08, 0x61, 0xd8, 0xd3, 0x01});
const std::string ZERO4 = std::string(4, '\0');
const std::string ZERO8 = std::string(8, '\0');

class DosAttrib : public HostNames {
protected:
    void SetUp() override
    {
        HostNames::SetUp();
        hosttest::writeFile(t.at("file"), "x");
        if (setxattr(t.at("file").c_str(), "user.test", "1", 1, 0) != 0) {
            GTEST_SKIP() << "no user extended attributes here (" << strerror(errno) << ")";
        }
    }
    void setValue(const std::string& path, const std::string& value)
    {
        host::noteOutsideChange();
        ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", value.data(), value.size(), 0), 0);
    }
    std::string value(const std::string& path)
    {
        char buf[256];
        ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", buf, sizeof buf);
        return n < 0 ? "<none>" : std::string(buf, static_cast<size_t>(n));
    }
    uint8_t attributes(const char* dos)
    {
        host::noteOutsideChange(); /* the value was set behind trax */
        uint8_t attr = 0xFF;
        EXPECT_EQ(getAttributes(dos, &attr), 0) << dos;
        return attr;
    }
};

TEST_F(DosAttrib, GetAttributes_ReadsTheTextAndSambaForms)
{
    const uint8_t R = ATTR_READONLY, H = ATTR_HIDDEN, S = ATTR_SYSTEM, A = ATTR_ARCHIVE;
    struct Case {
        const char* what;
        std::string value;
        uint8_t attr;
    };
    const std::vector<Case> cases = {
        {"text", "0x22", H | A},
        {"text with its zero", std::string("0x21", 5), R | A},
        {"text, upper-case digits", "0X7", R | H | S},
        {"text, no archive", "0x0", 0},
        {"version 5 as Samba writes it",
         sambaBlob("", 5, bytes({0x11, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8), R | H},
        {"version 4", sambaBlob("", 4, bytes({0x41, 0, 0, 0, 0x06, 0, 0, 0}) + TIME8 + TIME8), H | S},
        {"version 3 after its text (the record counts)",
         sambaBlob("0x20", 3,
                   bytes({0x01, 0, 0, 0, 0x24, 0, 0, 0}) + ZERO4 + ZERO8 + ZERO8 + TIME8 + TIME8),
         S | A},
        /* What holds no attribute leaves the host's: archive, writable. */
        {"empty", "", A},
        {"no digits", "0x", A},
        {"no hex", "0xZ1", A},
        {"no 0x", "21", A},
        {"version 5 cut short", sambaBlob("", 5, bytes({0x11, 0, 0, 0, 0x03, 0})), A},
        {"unknown version", sambaBlob("", 9, bytes({0x11, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8), A},
        {"version and switch differ",
         bytes({0, 0, 5, 0, 4, 0, 0, 0, 0x11, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8, A},
        {"attribute not marked valid",
         sambaBlob("", 5, bytes({0x10, 0, 0, 0, 0x03, 0, 0, 0}) + TIME8), A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setValue(t.at("file"), c.value);
        EXPECT_EQ(attributes("C:\\FILE"), c.attr);
        FindRecord rec;
        ASSERT_EQ(findFirst("C:\\FILE", FIND_ALL, &rec), 0);
        EXPECT_EQ(rec.attribute, c.attr);
    }
}

TEST_F(DosAttrib, GetAttributes_OfADirectoryKeepsItsDirectoryBit)
{
    hosttest::makeDir(t.at("dir"));
    setValue(t.at("dir"), "0x12");
    EXPECT_EQ(attributes("C:\\DIR"), ATTR_DIRECTORY | ATTR_HIDDEN);
    EXPECT_EQ(found("C:\\*.*", ATTR_DIRECTORY), (Names{"FILE"})) << "hidden needs its bit";
    EXPECT_EQ(found("C:\\*.*", ATTR_DIRECTORY | ATTR_HIDDEN), (Names{"DIR", "FILE"}));
}

TEST_F(DosAttrib, SetAttributes_WritesTheTextFormAndTheOwnersWriteBit)
{
    ASSERT_EQ(setAttributes("C:\\FILE", ATTR_READONLY | ATTR_HIDDEN | ATTR_ARCHIVE), 0);
    EXPECT_EQ(value(t.at("file")), "0x23");
    struct stat st;
    ASSERT_EQ(stat(t.at("file").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    EXPECT_EQ(attributes("C:\\FILE"), ATTR_READONLY | ATTR_HIDDEN | ATTR_ARCHIVE);
    EXPECT_NE(deleteFile("C:\\FILE"), 0) << "read-only";

    ASSERT_EQ(setAttributes("C:\\FILE", ATTR_SYSTEM), 0);
    EXPECT_EQ(value(t.at("file")), "0x4");
    ASSERT_EQ(stat(t.at("file").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(attributes("C:\\FILE"), ATTR_SYSTEM);

    hosttest::makeDir(t.at("dir"));
    ASSERT_EQ(setAttributes("C:\\DIR", ATTR_HIDDEN), 0);
    EXPECT_EQ(value(t.at("dir")), "0x12");
}

TEST_F(DosAttrib, DeleteFile_RefusesAFileReadOnlyByItsAttributeThoughTheHostMayWrite)
{
    setValue(t.at("file"), "0x21");
    EXPECT_NE(deleteFile("C:\\FILE"), 0);
    EXPECT_TRUE(hosttest::hostExists(t.at("file")));
    setValue(t.at("file"), "0x20");
    EXPECT_EQ(deleteFile("C:\\FILE"), 0);
    EXPECT_FALSE(hosttest::hostExists(t.at("file")));
}

/* ---------------------------------------------------------- DOS rules */

TEST_F(HostNames, DeleteFileAndRenameFile_NeitherRemoveNorReplaceAReadOnlyFile)
{
    hosttest::writeFile(t.at("ro.txt"), "keep");
    hosttest::writeFile(t.at("other.txt"), "other");
    ASSERT_EQ(chmod(t.at("ro.txt").c_str(), 0444), 0);
    uint8_t attr = 0;
    ASSERT_EQ(getAttributes("C:\\RO.TXT", &attr), 0);
    EXPECT_EQ(attr, ATTR_READONLY | ATTR_ARCHIVE);
    EXPECT_NE(deleteFile("C:\\RO.TXT"), 0);
    EXPECT_NE(renameFile("C:\\OTHER.TXT", "C:\\RO.TXT"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("ro.txt")), "keep");
    EXPECT_EQ(hosttest::readFile(t.at("other.txt")), "other");
}

TEST_F(HostNames, RemoveDir_FailsWhileAHiddenFileIsInside)
{
    hosttest::makeDir(t.at("d"));
    hosttest::writeFile(t.at("d/.keep"), "");
    EXPECT_NE(removeDir("C:\\D"), 0);
    EXPECT_TRUE(hosttest::hostExists(t.at("d/.keep")));
    ASSERT_EQ(deleteFile(("C:\\D\\" + host::aliasOf(".keep", 1)).c_str()), 0);
    EXPECT_EQ(removeDir("C:\\D"), 0);
    EXPECT_FALSE(hosttest::hostExists(t.at("d")));
    EXPECT_EQ(found("C:\\*.*", ATTR_DIRECTORY), Names{}) << "seen at once";
}

TEST_F(HostNames, RenameFile_ToAnAliasOfAnotherEntryNeverReplacesIt)
{
    hosttest::writeFile(t.at("LongFileName.txt"), "long");
    hosttest::writeFile(t.at("short.txt"), "short");
    const std::string alias = "C:\\" + host::aliasOf("LongFileName.txt", 1);
    EXPECT_NE(renameFile("C:\\SHORT.TXT", alias.c_str()), 0);
    EXPECT_EQ(hosttest::readFile(t.at("LongFileName.txt")), "long");
    ASSERT_EQ(renameFile(alias.c_str(), "C:\\LONG.TXT"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("LONG.TXT")), "long");
    EXPECT_EQ(found("C:\\*.TXT"), (Names{"SHORT.TXT", "LONG.TXT"})) << "a new name comes after the others";
}

/* ---------------------------------------------------------- pseudo file systems */

TEST(PseudoFileSystems, FindFirst_LeavesOutProcAndSysOfTheHostRoot)
{
    struct statfs fs;
    if (statfs("/proc", &fs) != 0 || fs.f_type != 0x9fa0 /* PROC_SUPER_MAGIC */) {
        GTEST_SKIP() << "no proc file system on /proc";
    }
    hosttest::mapDrives("Z=/");
    Names names;
    FindRecord rec;
    if (findFirst("Z:\\*.*", FIND_ALL, &rec) == 0) {
        do {
            names.push_back(rec.name);
        } while (findNext(&rec) == 0);
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "PROC"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "SYS"), 0);
    EXPECT_NE(std::count(names.begin(), names.end(), "TMP") + std::count(names.begin(), names.end(), "ETC"), 0)
        << "real directories stay";
    EXPECT_NE(exists("Z:\\PROC\\SELF"), 0);
    EXPECT_NE(changeDir("Z:\\PROC"), 0);
}

/* ---------------------------------------------------------- listings of a run */

TEST_F(HostNames, Listing_AnsweredFromTheLevelUntilAProgramRunsThenReadAgain)
{
    hosttest::writeFile(t.at("one.txt"), "");
    hosttest::writeFile(t.at("zz long name.txt"), "");
    Names first = found("C:\\*.TXT");
    ASSERT_EQ(first.size(), 2u);
    int fd = ::open(t.at("aaa.txt").c_str(), O_WRONLY | O_CREAT, 0644); /* behind trax */
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(unlink(t.at("one.txt").c_str()), 0);
    EXPECT_EQ(found("C:\\*.TXT"), first) << "the run's own view of the directory";
    host::noteOutsideChange();
    EXPECT_EQ(found("C:\\*.TXT"), (Names{first[1], "AAA.TXT"}))
        << "a name already given stays, a new one comes after the others";
}

TEST_F(HostNames, Listing_WhatTraxChangesItselfShowsAtOnce)
{
    hosttest::writeFile(t.at("one.txt"), "1");
    EXPECT_EQ(found("C:\\*.TXT"), (Names{"ONE.TXT"}));
    TextStream* s = streamOpen("C:\\NEW.TXT", "wt");
    ASSERT_NE(s, nullptr);
    streamPrint(s, "new\n");
    ASSERT_EQ(streamClose(s), 0);
    EXPECT_EQ(found("C:\\*.TXT"), (Names{"ONE.TXT", "NEW.TXT"}));
    ASSERT_EQ(renameFile("C:\\ONE.TXT", "C:\\TWO.TXT"), 0);
    ASSERT_EQ(deleteFile("C:\\NEW.TXT"), 0);
    EXPECT_EQ(found("C:\\*.TXT"), (Names{"TWO.TXT"}));
    FindRecord rec;
    ASSERT_EQ(findFirst("C:\\TWO.TXT", FIND_ALL, &rec), 0);
    EXPECT_EQ(rec.size, 1u);
}

TEST_F(HostNames, Listing_LinkToADirectoryIsNeverShownAndAFifoIsNoEntry)
{
    hosttest::makeDir(t.at("elsewhere"));
    hosttest::writeFile(t.at("elsewhere/target"), "");
    ASSERT_EQ(symlink("elsewhere", t.at("dirlink").c_str()), 0);
    ASSERT_EQ(symlink("elsewhere/target", t.at("filelink").c_str()), 0);
    ASSERT_EQ(mkfifo(t.at("pipe").c_str(), 0600), 0);
    Names names = found("C:\\*.*");
    EXPECT_EQ(std::count(names.begin(), names.end(), "DIRLINK"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "PIPE"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "FILELINK"), 1);
}

} // namespace
