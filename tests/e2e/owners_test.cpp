// The real binary over names that more than one host entry could answer
// to: case twins, long names sharing an alias text, host names shaped like
// aliases, and host files named like DOS devices.  A DOS name names the
// one entry that owns it or none; a target named after its source is the
// source's host name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "harness.h"

namespace fs = std::filesystem;

namespace {

const char* const R9156 = "monthly report 9156.txt";
const char* const R5088 = "monthly report 5088.txt";

using e2e::filesIn;
using namespace e2e::texts;

class NameOwners : public e2e::TwoDrives {};

bool mentions(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The log and the /f: file beside a case twin: the name both twins claim
// belongs to neither, so trax opens neither and says which two hold it.
struct TwinCase {
    const char* what;
    const char* lower; // the user's file
    const char* upper; // the twin trax would write
    std::vector<std::string> args;
};

class RunFileTwins : public NameOwners, public ::testing::WithParamInterface<TwinCase> {};

TEST_P(RunFileTwins, OutputBesideCaseTwin_NeitherTwinIsOpenedAndBothAreNamed)
{
    const TwinCase& t = GetParam();
    c.file(t.lower, "user data\r\n");
    c.file(t.upper, "old output\r\n");
    c.file("a.log", "x");
    e2e::Result r = run(*program, t.args);
    EXPECT_NE(r.code, 0) << t.what << r.out;
    EXPECT_EQ(c.read(t.lower), "user data\r\n") << t.what;
    EXPECT_TRUE(c.has("a.log")) << t.what << ": nothing ran";
    EXPECT_TRUE(mentions(r.out, t.lower) && mentions(r.out, t.upper)) << t.what << "\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFileTwins,
                         ::testing::Values(TwinCase{"log", "trax.log", "TRAX.LOG", {"C:\\*.LOG", "/c:del!"}},
                                           TwinCase{"list", "list.txt", "LIST.TXT", {"C:\\*.XYZ", "/f:LIST.TXT"}}));

// A name given twice never reaches the case twin of the first.
TEST_F(NameOwners, NameGivenTwice_NeverReachesItsCaseTwin)
{
    c.file("W/REPORT.TXT", "upper");
    c.file("W/report.txt", "lower");
    c.file("IN.LST", "C:\\W\\REPORT.TXT\r\nC:\\W\\REPORT.TXT\r\n");
    e2e::Result r = run(*program, {"C:\\W\\NONE.TXT", "/list:IN.LST", "/c:del!"});
    EXPECT_EQ(filesIn(c.path() + "/W"), (std::set<std::string>{"REPORT.TXT", "report.txt"})) << r.out;
    EXPECT_TRUE(mentions(r.out, NAME_CLAIMED_TWICE + " (C:\\W\\REPORT.TXT: REPORT.TXT, report.txt)")) << r.out;

    c.file("TWICE.BAT", "del C:\\W\\REPORT.TXT\r\ndel C:\\W\\REPORT.TXT\r\n");
    r = run(*interpreter, {"TWICE.BAT"});
    EXPECT_EQ(filesIn(c.path() + "/W"), (std::set<std::string>{"REPORT.TXT", "report.txt"})) << r.out;
    EXPECT_TRUE(mentions(r.out, "C:\\W\\REPORT.TXT (REPORT.TXT, report.txt)")) << r.out;
    EXPECT_FALSE(mentions(r.out, "File not found")) << r.out;

    // With one of them gone, the other owns the name: the first line
    // deletes it, the second finds nothing.
    fs::remove(c.path() + "/W/REPORT.TXT");
    r = run(*interpreter, {"TWICE.BAT"});
    EXPECT_EQ(filesIn(c.path() + "/W"), (std::set<std::string>{})) << r.out;
}

// Every command of trax-cmd that meets a name two files claim says so,
// naming both, and touches neither.
class ContestedCommands : public NameOwners, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContestedCommands, ContestedName_IsReportedWithBothHostNamesAndChangesNothing)
{
    c.file("W/REPORT.TXT", "upper");
    c.file("W/report.txt", "lower");
    c.file("a.txt", "a");
    e2e::Result r = run(*interpreter, {"/c", GetParam()});
    EXPECT_TRUE(mentions(r.out, "C:\\W\\REPORT.TXT (REPORT.TXT, report.txt)")) << GetParam() << "\n" << r.out;
    EXPECT_FALSE(mentions(r.out, "File not found")) << GetParam() << "\n" << r.out;
    EXPECT_EQ(c.read("W/REPORT.TXT"), "upper") << GetParam();
    EXPECT_EQ(c.read("W/report.txt"), "lower") << GetParam();
    EXPECT_EQ(filesIn(c.path() + "/W"), (std::set<std::string>{"REPORT.TXT", "report.txt"})) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Commands, ContestedCommands,
                         ::testing::Values("del C:\\W\\REPORT.TXT", "type C:\\W\\report.txt",
                                           "copy C:\\W\\REPORT.TXT B.TXT", "copy a.txt C:\\W\\REPORT.TXT",
                                           "ren C:\\W\\REPORT.TXT B.TXT", "md C:\\W\\REPORT.TXT",
                                           "echo x > C:\\W\\REPORT.TXT", "echo x >> C:\\W\\REPORT.TXT",
                                           "type < C:\\W\\REPORT.TXT"));

// A host program never gets a contested DOS name as the literal host file
// of that spelling: the command does not run and the holders are named.
struct ProgramArgumentCase {
    const char* what;
    std::vector<std::string> files; // below C:\W
    bool viaTrax;                   // run by trax's /c: on C:\a.txt, else by trax-cmd /c
    const char* command;
    const char* holders;            // as the message names them
};

class ContestedProgramArguments : public NameOwners, public ::testing::WithParamInterface<ProgramArgumentCase> {};

TEST_P(ContestedProgramArguments, ContestedDosPath_ProgramDoesNotRunAndHoldersAreNamed)
{
    const ProgramArgumentCase& t = GetParam();
    for (const std::string& name : t.files) {
        c.file("W/" + name, "kept " + name);
    }
    c.file("a.txt", "a");
    e2e::Result r = t.viaTrax ? run(*program, {"C:\\a.txt", t.command}) : run(*interpreter, {"/c", t.command});
    EXPECT_TRUE(mentions(r.out, t.holders)) << t.what << "\n" << r.out;
    EXPECT_FALSE(mentions(r.out, "kept ")) << t.what << ": the program ran\n" << r.out;
    if (!t.viaTrax) {
        EXPECT_NE(r.code, 0) << t.what;
    }
    for (const std::string& name : t.files) {
        EXPECT_EQ(c.read("W/" + name), "kept " + name) << t.what;
    }
    EXPECT_EQ(c.read("a.txt"), "a") << t.what;
}

const char* const TWINS_HELD = "Name claimed by more than one file - C:\\W\\REPORT.TXT (REPORT.TXT, report.txt)";
const char* const ALIAS_HELD =
    "Name claimed by more than one file - C:\\W\\MONM1N~1.TXT (MONM1N~1.TXT, monthly report 5088.txt, "
    "monthly report 9156.txt)";

INSTANTIATE_TEST_SUITE_P(
    Cases, ContestedProgramArguments,
    ::testing::Values(
        ProgramArgumentCase{"cat, case twins", {"REPORT.TXT", "report.txt"}, false, "cat C:\\W\\REPORT.TXT", TWINS_HELD},
        ProgramArgumentCase{"rm, case twins", {"REPORT.TXT", "report.txt"}, false, "rm C:\\W\\REPORT.TXT", TWINS_HELD},
        ProgramArgumentCase{"rm by trax, case twins", {"REPORT.TXT", "report.txt"}, true, "/c:rm C:\\W\\REPORT.TXT !",
                            TWINS_HELD},
        ProgramArgumentCase{"cat, an 8.3 name shaped like an alias", {"MONM1N~1.TXT", R9156, R5088}, false,
                            "cat C:\\W\\MONM1N~1.TXT", ALIAS_HELD},
        ProgramArgumentCase{"rm, an 8.3 name shaped like an alias", {"MONM1N~1.TXT", R9156, R5088}, false,
                            "rm C:\\W\\MONM1N~1.TXT", ALIAS_HELD}));

TEST_F(NameOwners, ListFileWithContestedName_EndsWithBothHostNames)
{
    c.file("IN.LST", "C:\\*.XYZ\r\n");
    c.file("in.lst", "C:\\*.ABC\r\n");
    e2e::Result r = run(*program, {"C:\\*.*", "/list:IN.LST"});
    EXPECT_EQ(r.code, 10) << r.out;
    EXPECT_TRUE(mentions(r.out, NAME_CLAIMED_TWICE + " (IN.LST: IN.LST, in.lst)")) << r.out;
}

TEST_F(NameOwners, StartDirectoryContested_IsReportedWithBothHostNames)
{
    c.file("WORK/A.TXT", "a");
    c.dir("work");
    e2e::Result r = run(*program, {"C:\\WORK\\*.TXT"});
    EXPECT_TRUE(mentions(r.out, NAME_CLAIMED_TWICE + " (C:\\WORK: WORK, work)")) << r.out;
}

// A batch file written with an alias names the same file later, or none,
// whatever files come.
struct ComingCase {
    const char* what;
    std::vector<std::string> before;
    const char* comes;
};

class FilesCome : public NameOwners, public ::testing::WithParamInterface<ComingCase> {};

TEST_P(FilesCome, AliasInBatchFile_NamesTheSameFileOrNoneAfterFilesCome)
{
    const ComingCase& t = GetParam();
    for (const std::string& name : t.before) {
        c.file("W/" + name, name);
    }
    e2e::Result r = run(*program, {"C:\\W\\*.TXT", "/c:del!", "/f:CLEAN.BAT"});
    ASSERT_EQ(r.code, 0) << r.out;
    c.file(std::string("W/") + t.comes, "came later");
    r = run(*interpreter, {"CLEAN.BAT"});
    EXPECT_EQ(c.read(std::string("W/") + t.comes), "came later") << t.what << "\n" << c.read("CLEAN.BAT") << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilesCome,
    ::testing::Values(ComingCase{"a long name with the same alias text", {R9156}, R5088},
                      ComingCase{"a case twin", {"report.txt"}, "Report.txt"},
                      ComingCase{"an 8.3 name shaped like the alias", {R9156}, "MONM1N~1.TXT"},
                      ComingCase{"a case twin of twins", {"report.txt", "REPORT.TXT"}, "Report.txt"}));

// A copy named after its source is the source's host name at the target:
// never the file another alias reaches there.
struct CopyCase {
    const char* what;
    const char* command;
    const char* other;   // in D:\SAVE before, its DOS alias the same text
    const char* created; // the copy's host name
};

class CopyAfterSource : public NameOwners, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyAfterSource, CopyByAlias_NeverOverwritesAnotherFile)
{
    const CopyCase& t = GetParam();
    c.file(R9156, "9156 v1\r\n");
    d.file(std::string("SAVE/") + t.other, "unrelated\r\n");
    e2e::Result r = run(*program, {"C:\\*.TXT", t.command});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(d.read(std::string("SAVE/") + t.other), "unrelated\r\n") << t.what;
    EXPECT_EQ(d.read(std::string("SAVE/") + t.created), "9156 v1\r\n") << t.what << r.out;
    // Again: the copy of the first run is replaced, nothing else.
    c.file(R9156, "9156 v2\r\n");
    r = run(*program, {"C:\\*.TXT", t.command});
    EXPECT_EQ(d.read(std::string("SAVE/") + t.created), "9156 v2\r\n") << t.what << r.out;
    EXPECT_EQ(filesIn(d.path() + "/SAVE"), (std::set<std::string>{t.other, t.created})) << t.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyAfterSource,
    ::testing::Values(CopyCase{"\\!", "/c:copy ! D:\\SAVE\\!", R5088, R9156},
                      CopyCase{"into the directory", "/c:copy ! D:\\SAVE", R5088, R9156},
                      CopyCase{"a wildcard extension", "/c:copy ! D:\\SAVE\\*.BAK", "monthly report 5088.BAK",
                               "monthly report 9156.BAK"}));

TEST_F(NameOwners, CopyIntoDirectory_KeepsHostNamesNoDosNameCouldHold)
{
    c.file("IN/say \"hi\" *now*.txt", "quoted\r\n");
    c.file("IN/a b.txt", "blank\r\n");
    d.dir("SAVE");
    e2e::Result r = run(*program, {"C:\\IN\\*.*", "/c:copy ! D:\\SAVE"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(d.read("SAVE/say \"hi\" *now*.txt"), "quoted\r\n") << r.out;
    EXPECT_EQ(d.read("SAVE/a b.txt"), "blank\r\n") << r.out;
}

TEST_F(NameOwners, RenWildcard_BuildsTheNewNameFromTheHostName)
{
    c.file(R9156, "9156");
    c.file("monthly report 5088.old", "other");
    e2e::Result r = run(*interpreter, {"/c", "ren *.TXT *.OLD"});
    EXPECT_EQ(filesIn(c.path()), (std::set<std::string>{"monthly report 9156.OLD", "monthly report 5088.old"}))
        << r.out;
    EXPECT_EQ(c.read("monthly report 9156.OLD"), "9156") << r.out;
    EXPECT_EQ(c.read("monthly report 5088.old"), "other");
}

// A DOS device name, with any extension, in any directory, never reaches
// the host file of that name: such files are reached by their aliases only.
struct DeviceCase {
    const char* host;  // a host file
    const char* typed; // its name as a DOS device
};

class DeviceLookups : public NameOwners, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceLookups, DeviceName_NeverReachesTheHostFile)
{
    const DeviceCase& t = GetParam();
    const std::string host = std::string("W/") + t.host;
    c.file(host, "keep\r\n");
    c.file("a.txt", "a\r\n");
    const std::string path = std::string("C:\\W\\") + t.typed;
    c.file("IN.LST", path + "\r\n");
    std::vector<std::vector<std::string>> traxRuns = {
        {path, "/c:del!"},
        {"C:\\NONE.TXT", "/list:IN.LST", "/c:del!"},
    };
    for (const auto& args : traxRuns) {
        e2e::Result r = run(*program, args);
        EXPECT_EQ(c.read(host), "keep\r\n") << t.typed << " " << args[0] << r.out;
    }
    for (const std::string& command : {"del " + path, "copy a.txt " + path, "ren " + path + " X.TXT"}) {
        e2e::Result r = run(*interpreter, {"/c", command});
        EXPECT_EQ(c.read(host), "keep\r\n") << command << r.out;
    }
    EXPECT_EQ(filesIn(c.path() + "/W"), (std::set<std::string>{t.host})) << t.typed;
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceLookups,
                         ::testing::Values(DeviceCase{"nul", "NUL"}, DeviceCase{"aux", "AUX"},
                                           DeviceCase{"Com1.log", "COM1.LOG"}, DeviceCase{"com9", "COM9"},
                                           DeviceCase{"lpt4.txt", "LPT4.TXT"}, DeviceCase{"lpt9.doc", "LPT9.DOC"},
                                           DeviceCase{"clock$", "CLOCK$"}, DeviceCase{"con.txt", "CON.TXT"},
                                           DeviceCase{"aux.tar.gz", "AUX.TAR.GZ"}));

} // namespace
