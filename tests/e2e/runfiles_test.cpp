// The real binary and the files a run holds itself: the output file, the
// log and its backup, the list file.  Backups that only back up, device
// names that stay devices, and the run's own files known by what they are,
// whatever drive, mount or spelling reaches them.
#include <gtest/gtest.h>

#include <sys/mount.h>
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
using e2e::Program;
using e2e::lines;
using namespace e2e::texts;

// Every entry below a directory: kind, mode, link count, size and bytes
// (a link: where it leads).
std::map<std::string, std::string> snapshot(const std::string& root)
{
    return e2e::snapshot(root, [](const struct stat& st) {
        return std::to_string(st.st_mode) + " " + std::to_string(st.st_nlink);
    });
}

// C: and D: side by side and a directory beside them that no run may
// touch:  root/c  root/d  root/outside
class RunFiles : public e2e::DrivesInRoot {
protected:
    void SetUp() override
    {
        root.file("outside/KEEP.TXT", "outside\r\n");
        DrivesInRoot::SetUp();
    }

    // `drives`: a drive map in place of C: and D:.
    e2e::Result run(const Program& which, std::vector<std::string> args, const std::string& input = "",
                    const std::string& drives = "")
    {
        Invocation how = invocation(std::move(args), input);
        if (!drives.empty()) how.env["TRAX_DRIVES"] = drives;
        how.env["LC_ALL"] = "C.UTF-8"; // arguments and host names in UTF-8
        return e2e::run(which, how);
    }
    e2e::Result trax(std::vector<std::string> args, const std::string& input = "",
                     const std::string& drives = "")
    {
        return run(*program, std::move(args), input, drives);
    }
};

// ------------------------------------------------------------ backups

// Each case lays out files below root, runs trax, and either nothing at
// all may have changed (exit 1 before anything moved) or `after` checks
// what the run did.
struct BackupCase {
    const char* name;
    std::map<std::string, std::string> files;  // below root
    std::function<bool(const std::string& root)> prepare;  // false: skip the case here
    std::vector<std::string> args;
    int code;
    std::string console;  // a part of the console output
    std::map<std::string, std::string> after;  // files afterwards; empty: nothing changed
};

std::ostream& operator<<(std::ostream& os, const BackupCase& c) { return os << c.name; }

class BackupNames : public RunFiles, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(BackupNames, OpenStreams_BackupOnlyBacksUpOrNothingIsTouched)
{
    const BackupCase& t = GetParam();
    root.file("c/W/A.TXT", "a");
    for (const auto& [path, text] : t.files) root.file(path, text);
    if (t.prepare && !t.prepare(root.path())) {
        GTEST_SKIP() << "the file system here cannot set this up";
    }
    auto before = snapshot(root.path());
    e2e::Result r = trax(t.args);
    EXPECT_EQ(r.code, t.code) << r.out << r.err;
    EXPECT_NE(lines(r.out).find(t.console), std::string::npos) << lines(r.out);
    if (t.after.empty()) {
        EXPECT_EQ(snapshot(root.path()), before);
    }
    for (const auto& [path, text] : t.after) {
        if (text == "-") {
            EXPECT_FALSE(fs::exists(root.path() + "/" + path)) << path;
        } else {
            EXPECT_EQ(root.read(path), text) << path;
        }
    }
}

bool makeReadOnly(const std::string& path) { return chmod(path.c_str(), 0444) == 0; }

bool markDos(const std::string& path, const char* value)
{
    return setxattr(path.c_str(), "user.DOSATTRIB", value, strlen(value), 0) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    E2E, BackupNames,
    ::testing::Values(
        // The output file would be its own backup: it is neither deleted
        // nor written.
        BackupCase{"OutputIsItsOwnBackup", {{"c/LIST.BAK", "keep"}}, nullptr,
                   {"C:\\W\\*.TXT", "/f:LIST.BAK"}, 1, "SYS0001: " + NO_BACKUP_NAME + " (LIST.BAK)", {}},
        // '/' separates directories: the backup of LOGS.OLD/OUT is
        // LOGS.OLD\OUT.bak, and an unrelated logs.bak stays.
        BackupCase{"SlashSeparatesDirectories",
                   {{"c/logs.bak", "unrelated"}, {"c/LOGS.OLD/OUT", "old out"}},
                   nullptr,
                   {"C:\\W\\*.TXT", "/f:LOGS.OLD/OUT"},
                   0,
                   "1 " + FILES,
                   {{"c/logs.bak", "unrelated"}, {"c/LOGS.OLD/OUT.bak", "old out"},
                    {"c/LOGS.OLD/OUT", "C:\\W\\A.TXT\r\n"}}},
        // A directory is no output file, and its hidden backup stays.
        BackupCase{"OutputNamesTheRoot", {{"c/.bak", "hidden"}}, nullptr, {"C:\\W\\*.TXT", "/f:\\"}, 1,
                   "SYS0001: " + NO_BACKUP_NAME, {}},
        BackupCase{"OutputNamesTheCurrentDirectory", {{"c/.bak", "hidden"}}, nullptr,
                   {"C:\\W\\*.TXT", "/f:."}, 1, "SYS0001: " + NO_BACKUP_NAME, {}},
        BackupCase{"OutputNamesASubdirectory", {{"c/SUB/X.TXT", "x"}, {"c/SUB.bak", "keep"}}, nullptr,
                   {"C:\\W\\*.TXT", "/f:SUB"}, 1, "SYS0001: " + NO_BACKUP_NAME + " (SUB)", {}},
        // The output file is the log: the previous log and its backup stay.
        BackupCase{"OutputNamesTheLog", {{"c/TRAX.LOG", "old log"}, {"c/TRAX.bak", "older log"}}, nullptr,
                   {"C:\\W\\*.TXT", "/c:del!", "/f:\\TRAX.LOG"}, 1, "SYS0001: " + NO_BACKUP_NAME, {}},
        // The output file's backup would be the log's backup.
        BackupCase{"OutputBackupIsTheLogBackup", {{"c/TRAX.TXT", "old out"}, {"c/TRAX.LOG", "old log"}},
                   nullptr, {"C:\\W\\*.TXT", "/c:del!", "/f:\\TRAX.TXT"}, 1, "SYS0001: " + NO_BACKUP_NAME, {}},
        // The list file is the log's old backup: it is not deleted, and the
        // previous log is never read as the list.
        BackupCase{"ListFileIsTheLogBackup",
                   {{"c/TRAX.LOG", "del C:\\W\\A.TXT\r\n"}, {"c/TRAX.BAK", "C:\\W\\*.TXT\r\n"},
                    {"d/W/A.TXT", "on d"}},
                   nullptr,
                   {"C:\\W\\*.TXT", "/list:C:\\TRAX.BAK", "/c:del!"},
                   1,
                   "SYS0001: " + NO_BACKUP_NAME,
                   {}},
        BackupCase{"ListFileIsTheLog", {{"c/TRAX.LOG", "C:\\W\\*.TXT\r\n"}}, nullptr,
                   {"C:\\W\\*.TXT", "/list:\\TRAX.LOG", "/c:del!"}, 1, "SYS0001: " + NO_BACKUP_NAME, {}},
        // The list file is the output file, by another spelling.
        BackupCase{"ListFileIsTheOutput", {{"c/IN.LST", "C:\\W\\*.TXT\r\n"}}, nullptr,
                   {"C:\\W\\*.TXT", "/list:C:/IN.LST", "/f:in.lst"}, 1, "SYS0001: " + NO_BACKUP_NAME, {}},
        // An old backup that is a directory, a link, hidden or system is no
        // backup of trax's: nothing moves.
        BackupCase{"OldBackupIsADirectory", {{"c/OUT.LST", "old out"}, {"c/OUT.bak/KEEP.TXT", "keep"}},
                   nullptr, {"C:\\W\\*.TXT", "/f:OUT.LST"}, 1, "SYS0001: " + NO_BACKUP_NAME + " (OUT.bak)", {}},
        BackupCase{"OldBackupIsALink", {{"c/OUT.LST", "old out"}},
                   [](const std::string& r) {
                       fs::create_symlink(r + "/outside/KEEP.TXT", r + "/c/OUT.bak");
                       return true;
                   },
                   {"C:\\W\\*.TXT", "/f:OUT.LST"}, 1, "SYS0001: " + NO_BACKUP_NAME + " (OUT.bak)", {}},
        BackupCase{"OldBackupIsHidden", {{"c/OUT.LST", "old out"}, {"c/OUT.bak", "hidden"}},
                   [](const std::string& r) { return markDos(r + "/c/OUT.bak", "0x22"); },
                   {"C:\\W\\*.TXT", "/f:OUT.LST"}, 1, "SYS0001: " + NO_BACKUP_NAME + " (OUT.bak)", {}},
        BackupCase{"OldLogBackupIsSystem", {{"c/TRAX.LOG", "old log"}, {"c/TRAX.bak", "system"}},
                   [](const std::string& r) { return markDos(r + "/c/TRAX.bak", "0x24"); },
                   {"C:\\W\\*.TXT", "/c:del!"}, 1, "SYS0001: " + NO_BACKUP_NAME + " (\\TRAX.bak)", {}},
        // /a never writes through a second name of the file.
        BackupCase{"AppendToAHardLinkedOutput", {{"outside/SHARED.TXT", "shared"}},
                   [](const std::string& r) {
                       fs::create_hard_link(r + "/outside/SHARED.TXT", r + "/c/OUT.LST");
                       return true;
                   },
                   {"C:\\W\\*.TXT", "/f:OUT.LST", "/a"}, 1, "SYS0001: " + CANNOT_OPEN_FILE + " (OUT.LST)", {}},
        BackupCase{"AppendToAHardLinkedLog", {{"outside/SHARED.TXT", "shared"}},
                   [](const std::string& r) {
                       fs::create_hard_link(r + "/outside/SHARED.TXT", r + "/c/TRAX.LOG");
                       return true;
                   },
                   {"C:\\W\\*.TXT", "/c:del!", "/a"}, 1, "SYS0001: " + CANNOT_OPEN_FILE + " (\\TRAX.LOG)", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RunFiles, MakeBackup_ReadOnlyOldBackupKeepsItsModeUntilItGoes)
{
    // The old backup is not made writable first: its mode is what it was
    // up to the moment it is unlinked, so no other name of it changes.
    root.file("c/W/A.TXT", "a");
    root.file("c/OUT.LST", "old out");
    root.file("c/OUT.bak", "older");
    ASSERT_TRUE(makeReadOnly(at("c/OUT.bak")));
    fs::create_hard_link(at("c/OUT.bak"), at("outside/OTHER.TXT"));
    e2e::Result r = trax({"C:\\W\\*.TXT", "/f:OUT.LST"});
    EXPECT_EQ(r.code, 0) << r.out;
    struct stat st;
    ASSERT_EQ(stat(at("outside/OTHER.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(root.read("outside/OTHER.TXT"), "older");
    EXPECT_EQ(root.read("c/OUT.bak"), "old out");
}

// A new log or output file never opens another file that answers to its
// name once the old one moved to its backup (a case twin): the run ends
// with 1, the twin keeps its bytes, and nothing is deleted.
struct TwinCase {
    const char* name;
    std::map<std::string, std::string> files;  // below root/c
    std::vector<std::string> args;
    std::string twin;  // below root/c, with the bytes it keeps
    std::string keep;  // a file a command of the run would have deleted
};

std::ostream& operator<<(std::ostream& os, const TwinCase& c) { return os << c.name; }

class CaseTwins : public RunFiles, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(CaseTwins, OpenStreams_NewFileNeverOpensACaseTwin)
{
    const TwinCase& t = GetParam();
    for (const auto& [path, text] : t.files) root.file("c/" + path, text);
    e2e::Result r = trax(t.args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(root.read("c/" + t.twin), t.files.at(t.twin));
    EXPECT_TRUE(fs::exists(at("c/" + t.keep)));
}

INSTANTIATE_TEST_SUITE_P(
    E2E, CaseTwins,
    ::testing::Values(
        TwinCase{"Log", {{"trax.log", "user data\n"}, {"TRAX.LOG", "old log\n"}, {"a.log", "x\n"}},
                 {"C:\\*.LOG", "/c:del!"}, "trax.log", "a.log"},
        TwinCase{"OutputFile", {{"list.txt", "user data\n"}, {"LIST.TXT", "old list\n"}, {"W/A.TMP", "x"}},
                 {"C:\\W\\*.TMP", "/c:del!", "/f:LIST.TXT"}, "list.txt", "W/A.TMP"}),
    [](const auto& p) { return std::string(p.param.name); });

// ------------------------------------------------------------ devices

// A device name, with any extension and in any case, never reaches a host
// file of that name: the directory holding `dev` and `dev.bak` (and a few
// more such files) is the same after the run.
struct DeviceCase {
    const char* name;
    std::vector<std::string> args;  // run in C:\W
    bool interpreter;               // trax-cmd instead of trax
    int code;
    std::string console;  // a part of the console output
};

std::ostream& operator<<(std::ostream& os, const DeviceCase& c) { return os << c.name; }

class DeviceNames : public RunFiles, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceNames, DeviceName_NeverReachesAHostFile)
{
    const DeviceCase& t = GetParam();
    root.file("c/A.TXT", "a");
    for (const char* name : {"nul", "nul.bak", "nul.txt", "aux", "aux.bak", "con", "con.bak", "com1",
                             "com1.bak", "Com1.log", "lpt4", "lpt4.bak", "lpt4.txt", "clock$", "clock$.bak",
                             "prn", "prn.bak", "com9.txt", "com9.bak"}) {
        root.file("c/W/" + std::string(name), name);
    }
    root.file("c/W/L.LST", "C:\\W\\AUX\r\nC:\\W\\COM1.LOG\r\nC:\\*.TXT\r\n");
    auto before = snapshot(at("c/W"));
    Invocation how = invocation(t.args, "", "c/W");
    e2e::Result r = e2e::run(t.interpreter ? *interpreter : *program, how);
    EXPECT_EQ(r.code, t.code) << r.out << r.err;
    EXPECT_NE(lines(r.out).find(t.console), std::string::npos) << lines(r.out);
    EXPECT_EQ(snapshot(at("c/W")), before);
}

INSTANTIATE_TEST_SUITE_P(
    E2E, DeviceNames,
    ::testing::Values(
        // /f: naming NUL, CON or a printer writes there: no backup, and no
        // deletion at the close.
        DeviceCase{"OutputToNul", {"C:\\*.TXT", "/e:0", "/f:NUL"}, false, 0, "C:\\A.TXT\n\n1 " + FILES},
        DeviceCase{"OutputToNulWithAnExtension", {"C:\\*.TXT", "/e:0", "/f:NUL.TXT"}, false, 0, "1 " + FILES},
        DeviceCase{"OutputToNulWithoutMatches", {"C:\\*.XYZ", "/e:0", "/f:nul"}, false, 0, "0 " + FILES},
        DeviceCase{"OutputToCon", {"C:\\*.TXT", "/e:0", "/f:CON"}, false, 0, "C:\\A.TXT\nC:\\A.TXT\n"},
        DeviceCase{"BatchFileToNul", {"C:\\*.TXT", "/e:0", "/c:del!", "/f:NUL"}, false, 0, "1 " + FILES},
        // The printer is not ready here: the run ends, but nothing moved.
        DeviceCase{"OutputToPrn", {"C:\\*.TXT", "/e:0", "/f:PRN"}, false, 1, "SYS0001: " + CANNOT_OPEN_FILE + " (PRN)"},
        // Devices that take no text end the run before anything changes.
        DeviceCase{"OutputToAux", {"C:\\*.TXT", "/e:0", "/f:AUX"}, false, 1, "SYS0001: " + DEVICE_NAME + " (AUX)"},
        DeviceCase{"OutputToCom1", {"C:\\*.TXT", "/e:0", "/f:COM1"}, false, 1, "SYS0001: " + DEVICE_NAME + " (COM1)"},
        DeviceCase{"OutputToLpt4", {"C:\\*.TXT", "/e:0", "/f:LPT4"}, false, 1, "SYS0001: " + DEVICE_NAME + " (LPT4)"},
        DeviceCase{"OutputToClock", {"C:\\*.TXT", "/e:0", "/f:CLOCK$"}, false, 1,
                   "SYS0001: " + DEVICE_NAME + " (CLOCK$)"},
        DeviceCase{"OutputToCom9WithAnExtension", {"C:\\*.TXT", "/e:0", "/f:com9.txt"}, false, 1,
                   "SYS0001: " + DEVICE_NAME + " (com9.txt)"},
        // Redirections of the built-in interpreter.
        DeviceCase{"RedirectionToAux", {"C:\\*.TXT", "/e:0", "/c:type !>C:\\W\\AUX"}, false, 0, "1 " + FILES},
        DeviceCase{"RedirectionToCom1Log", {"C:\\*.TXT", "/e:0", "/c:echo !>C:\\W\\COM1.LOG"}, false, 0, "1 " + FILES},
        DeviceCase{"AppendingToLpt4", {"C:\\*.TXT", "/e:0", "/c:echo !>>C:\\W\\lpt4.txt"}, false, 0, "1 " + FILES},
        DeviceCase{"CopyToLpt4Txt", {"/c", "copy C:\\A.TXT LPT4.TXT"}, true, 0,
                   "Device not available - LPT4.TXT"},
        DeviceCase{"CopyCommandToClock", {"C:\\*.TXT", "/e:0", "/c:copy ! C:\\W\\CLOCK$"}, false, 0,
                   "Device not available - C:\\W\\CLOCK$"},
        // A path spec or a list line naming a device matches nothing.
        DeviceCase{"PathSpecNul", {"C:\\W\\NUL", "/c:del!"}, false, 0, DEVICE_NAME + " (\\W\\NUL)\n"},
        DeviceCase{"PathSpecAuxWithAnExtension", {"C:\\W\\aux.bak", "/c:del!"}, false, 0,
                   DEVICE_NAME + " (\\W\\aux.bak)\n"},
        DeviceCase{"ListLinesNamingDevices", {"C:\\X", "/e:0", "/list:C:\\W\\L.LST", "/c:echo !"}, false, 0,
                   DEVICE_NAME + " (\\W\\AUX)\n\a" + DEVICE_NAME + " (\\W\\COM1.LOG)\n\a\\\\*.TXT\nC:\\A.TXT\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RunFiles, ListFile_NulIsAnEmptyList)
{
    root.file("c/A.TXT", "a");
    e2e::Result r = trax({"C:\\*.TXT", "/list:NUL", "/c:del!"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines(r.out), "\n0 " + FILES + " 0 Bytes\n");
    EXPECT_EQ(root.read("c/A.TXT"), "a");
}

TEST_F(RunFiles, ListFile_ConReadsStandardInputWhole)
{
    // The walk's key polls read the terminal, not the list: every line of
    // it is walked as it stands.
    for (int i = 1; i <= 5; i++) {
        root.file("c/A/F" + std::to_string(i) + ".TXT", "x");
        root.file("c/B/G" + std::to_string(i) + ".TXT", "y");
    }
    e2e::Result r = trax({"C:\\X", "/list:CON"}, "C:\\A\\*.TXT\r\nC:\\B\\*.TXT\r\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(lines(r.out),
              "\\A\\*.TXT\nC:\\A\\F1.TXT\nC:\\A\\F2.TXT\nC:\\A\\F3.TXT\nC:\\A\\F4.TXT\nC:\\A\\F5.TXT\n"
              "\\B\\*.TXT\nC:\\B\\G1.TXT\nC:\\B\\G2.TXT\nC:\\B\\G3.TXT\nC:\\B\\G4.TXT\nC:\\B\\G5.TXT\n"
              "\n10 " + FILES + " 10 Bytes\n");
}

// ------------------------------------------------------------ the run's own files

// Each case reaches one of the run's own files by another name, drive or
// mount than the one it was opened by; the walk never hands it to the
// command, and the run ends well.
struct IdentityCase {
    const char* name;
    std::map<std::string, std::string> files;  // below root
    std::string drives;                        // TRAX_DRIVES, "$" standing for root
    std::vector<std::string> args;
    std::string kept;     // the run's file, below root, with its bytes afterwards ("" : not checked)
    std::string keptText;
    std::string deleted;  // a file of the same walk that is deleted ("": none)
    std::string notInKept; // text the run's file must not hold ("": not checked)
};

std::ostream& operator<<(std::ostream& os, const IdentityCase& c) { return os << c.name; }

class Identity : public RunFiles, public ::testing::WithParamInterface<IdentityCase> {};

std::string withRoot(std::string text, const std::string& root)
{
    for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + root.size())) {
        text.replace(at, 1, root);
    }
    return text;
}

TEST_P(Identity, RunFile_NeverHandedToTheCommandByAnyName)
{
    const IdentityCase& t = GetParam();
    for (const auto& [path, text] : t.files) root.file(path, text);
    e2e::Result r = trax(t.args, "", withRoot(t.drives, root.path()));
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    ASSERT_TRUE(fs::exists(at(t.kept))) << lines(r.out);
    if (!t.keptText.empty()) {
        EXPECT_EQ(root.read(t.kept), t.keptText);
    }
    if (!t.deleted.empty()) {
        EXPECT_FALSE(fs::exists(at(t.deleted))) << lines(r.out);
    }
    if (!t.notInKept.empty()) {
        EXPECT_EQ(root.read(t.kept).find(t.notInKept), std::string::npos) << root.read(t.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    E2E, Identity,
    ::testing::Values(
        IdentityCase{"ListFileByItsHostName",
                     {{"c/files.list", "C:\\F*.*\r\n"}, {"c/FILES.TXT", "x"}},
                     "C=$/c",
                     {"C:\\X", "/list:C:\\files.list", "/c:del!"},
                     "c/files.list",
                     "C:\\F*.*\r\n",
                     "c/FILES.TXT",
                     ""},
        IdentityCase{"ListFileWithSlashes",
                     {{"c/SUB/LIST.TXT", "C:\\SUB\\*.TXT\r\n"}, {"c/SUB/B.TXT", "b"}},
                     "C=$/c",
                     {"C:\\X", "/list:C:/SUB/LIST.TXT", "/c:del!"},
                     "c/SUB/LIST.TXT",
                     "C:\\SUB\\*.TXT\r\n",
                     "c/SUB/B.TXT",
                     ""},
        IdentityCase{"ListFileWithATrailingDot",
                     {{"c/SUB/LIST.TXT", "C:\\SUB\\*.TXT\r\n"}, {"c/SUB/B.TXT", "b"}},
                     "C=$/c",
                     {"C:\\X", "/list:C:\\SUB\\LIST.TXT.", "/c:del!"},
                     "c/SUB/LIST.TXT",
                     "C:\\SUB\\*.TXT\r\n",
                     "c/SUB/B.TXT",
                     ""},
        IdentityCase{"ListFileWithAnAccent",
                     {{"c/\u00e9.lst", "C:\\*.LST\r\n"}, {"c/B.LST", "b"}},
                     "C=$/c",
                     {"C:\\X", "/list:C:\\\u00e9.lst", "/c:del!"},
                     "c/\u00e9.lst",
                     "C:\\*.LST\r\n",
                     "c/B.LST",
                     ""},
        IdentityCase{"ListFileThroughAnotherDrive",
                     {{"c/SUB/LIST.TXT", "D:\\SUB\\*.TXT\r\n"}, {"c/SUB/B.TXT", "b"}},
                     "C=$/c;D=$/c",
                     {"C:\\X", "/list:C:\\SUB\\LIST.TXT", "/c:del!"},
                     "c/SUB/LIST.TXT",
                     "D:\\SUB\\*.TXT\r\n",
                     "c/SUB/B.TXT",
                     ""},
        IdentityCase{"LogThroughASecondDriveLetter",
                     {{"c/A.LOG", "a"}},
                     "C=$/c;D=$/c",
                     {"D:\\*.LOG", "/c:del!"},
                     "c/TRAX.LOG",
                     "",
                     "c/A.LOG",
                     ""},
        IdentityCase{"LogThroughANestedDrive",
                     {{"c/A.LOG", "a"}},
                     "C=$/c;D=$",
                     {"D:\\C\\*.LOG", "/c:del!"},
                     "c/TRAX.LOG",
                     "",
                     "c/A.LOG",
                     ""},
        IdentityCase{"LogBackupThroughASecondDriveLetter",
                     {{"c/TRAX.LOG", "old log\r\n"}, {"c/A.BAK", "a"}},
                     "C=$/c;D=$/c",
                     {"D:\\*.BAK", "/c:del!"},
                     "c/TRAX.bak",
                     "old log\r\n",
                     "c/A.BAK",
                     ""},
        IdentityCase{"OutputFileThroughASecondDriveLetter",
                     {{"c/A.BAT", "a"}},
                     "C=$/c;D=$/c",
                     {"D:\\*.BAT", "/c:type !", "/f:C:\\OUT.BAT"},
                     "c/OUT.BAT",
                     "type D:\\A.BAT\r\n",
                     "",
                     "OUT.BAT"},
        IdentityCase{"OutputBackupIsNoLineOfTheBatchItBacksUp",
                     {{"c/CLEAN.BAT", "del C:\\OLD.BAK\r\n"}, {"c/KEEP.BAK", "k"}},
                     "C=$/c",
                     {"C:\\*.BAK", "/c:del!", "/f:CLEAN.BAT"},
                     "c/CLEAN.BAT",
                     "del C:\\KEEP.BAK\r\n",
                     "",
                     "CLEAN"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RunFiles, RunFile_LogReachedThroughABindMountIsNotHandedToTheCommand)
{
    root.file("c/A.LOG", "a");
    root.dir("c/MNT");
    if (geteuid() != 0 || mount(at("c").c_str(), at("c/MNT").c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "no bind mounts here";
    }
    e2e::Result r = trax({"C:\\MNT\\*.LOG", "/c:del!"});
    umount(at("c/MNT").c_str());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(fs::exists(at("c/TRAX.LOG")));
    EXPECT_FALSE(fs::exists(at("c/A.LOG")));
    EXPECT_EQ(lines(r.out).find("TRAX.LOG"), std::string::npos) << lines(r.out);
}

// The built-in interpreter writes, renames and deletes none of the run's
// own files, by whatever name or drive it is reached: a batch file run for
// each file tries, the list file (held by the run) stays whole, and its
// second line is still walked.
struct InterpreterCase {
    const char* name;
    std::string line;     // of the batch file
    std::string console;  // a part of the console output
};

std::ostream& operator<<(std::ostream& os, const InterpreterCase& c) { return os << c.name; }

class InterpreterKeeps : public RunFiles, public ::testing::WithParamInterface<InterpreterCase> {};

TEST_P(InterpreterKeeps, RunFile_InterpreterRefusesToChangeIt)
{
    const InterpreterCase& t = GetParam();
    const std::string list = "C:\\W\\*.TXT\r\nC:\\V\\*.TXT\r\n";
    root.file("c/L.LST", list);
    root.file("c/W/A.TXT", "a");
    root.file("c/V/B.TXT", "b");
    root.file("c/X.BAT", "@echo off\r\n" + t.line + "\r\n");
    e2e::Result r = trax({"C:\\X", "/list:L.LST", "/c:C:\\X.BAT !"}, "",
                         "C=" + at("c") + ";D=" + at("c"));
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(lines(r.out).find(t.console), std::string::npos) << lines(r.out);
    EXPECT_EQ(root.read("c/L.LST"), list);
    EXPECT_FALSE(fs::exists(at("c/M.LST")));
    EXPECT_NE(lines(r.out).find("\\V\\*.TXT\n"), std::string::npos) << lines(r.out);
}

INSTANTIATE_TEST_SUITE_P(
    E2E, InterpreterKeeps,
    ::testing::Values(InterpreterCase{"Del", "del C:\\L.LST", "Access denied"},
                      InterpreterCase{"DelThroughAnotherDrive", "del D:\\l.lst", "Access denied"},
                      InterpreterCase{"DelByWildcard", "del D:\\*.LST", "Access denied"},
                      InterpreterCase{"Ren", "ren D:\\L.LST M.LST", "Duplicate file name or file not found"},
                      InterpreterCase{"CopyOnto", "copy %1 D:\\L.LST", "Access denied"},
                      InterpreterCase{"RedirectInto", "echo %1 >D:\\L.LST", "File creation error"},
                      InterpreterCase{"AppendInto", "echo %1 >>C:\\L.LST", "File creation error"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RunFiles, CopyOntoTheLog_LeavesTheLiveLogWhole)
{
    root.file("c/W/A.TXT", "a");
    root.file("c/W/B.TXT", "b");
    e2e::Result r = trax({"C:\\W\\*.TXT", "/c:copy ! C:\\TRAX.LOG"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(lines(r.out).find("Access denied"), std::string::npos) << lines(r.out);
    std::string log = root.read("c/TRAX.LOG");
    EXPECT_NE(log.find("copy C:\\W\\A.TXT C:\\TRAX.LOG\r\ncopy C:\\W\\B.TXT C:\\TRAX.LOG\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\r\n2 " + FILES + "\r\n"), std::string::npos) << log;
}

}  // namespace
