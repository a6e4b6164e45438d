// Commands built for each matched file, run, echoed, logged or written as a
// batch file, and the directories a delete-all run empties.
#include <gtest/gtest.h>

#include "fake_platform.h"
#include "platform/platform.h"
#include "testmsg.h"

namespace {

using testmsg::lines;

void setUp()
{
    fake::reset();
    fake::setDrives("CD");
    fake::setCurrent('C', "\\WORK");
    testmsg::install();
    fake::setFile("D:\\TEXT\\A.DOC", "a");
    fake::setFile("D:\\B.DOC", "b");
}

int run(std::vector<std::string> args, const std::string& keys = "")
{
    args.insert(args.begin(), "C:\\TOOLS\\TRAX.EXE");
    fake::setKeys(keys);
    return fake::runTrax(args);
}

struct CommandCase {
    std::string arg;
    std::vector<std::string> commands;
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, ExecuteCommand_PutsThePathWhereTheMarksStand)
{
    setUp();
    EXPECT_EQ(run({"D:\\*.DOC", GetParam().arg}), 0);
    EXPECT_EQ(fake::commandsRun(), GetParam().commands);
}

INSTANTIATE_TEST_SUITE_P(
    Command, Commands,
    ::testing::Values(
        CommandCase{"/c:echo !", {"echo D:\\B.DOC", "echo D:\\TEXT\\A.DOC"}},
        CommandCase{"/c:xcopy /s!", {"xcopy /sD:\\B.DOC", "xcopy /sD:\\TEXT\\A.DOC"}},
        CommandCase{"/c:copy ! A:\\!", {"copy D:\\B.DOC A:\\B.DOC", "copy D:\\TEXT\\A.DOC A:\\A.DOC"}},
        CommandCase{"/c:copy ! A:!", {"copy D:\\B.DOC A:D:\\B.DOC", "copy D:\\TEXT\\A.DOC A:D:\\TEXT\\A.DOC"}},
        CommandCase{"/c:!", {"D:\\B.DOC", "D:\\TEXT\\A.DOC"}},
        CommandCase{"/c:type !>PRN", {"type D:\\B.DOC>PRN", "type D:\\TEXT\\A.DOC>PRN"}},
        CommandCase{"/c:x ! y ! z !", {"x D:\\B.DOC y D:\\B.DOC z D:\\B.DOC",
                                       "x D:\\TEXT\\A.DOC y D:\\TEXT\\A.DOC z D:\\TEXT\\A.DOC"}}));

TEST(Command, ExecuteCommand_FileCommandsAreEchoedAndLogged)
{
    setUp();
    EXPECT_EQ(run({"D:\\*.DOC", "/c:ren ! X.DOC"}), 0);
    EXPECT_EQ(lines(fake::output()),
              "ren D:\\B.DOC X.DOC\nren D:\\TEXT\\A.DOC X.DOC\n\n2 E11 2 Bytes\n");
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("\n\n\nren D:\\B.DOC X.DOC\nren D:\\TEXT\\A.DOC X.DOC\n\n2 E11\n"),
              std::string::npos)
        << log;
}

TEST(Command, ExecuteCommand_OtherCommandsAreNeitherEchoedNorLogged)
{
    setUp();
    EXPECT_EQ(run({"D:\\*.DOC", "/c:echo !"}), 0);
    EXPECT_EQ(lines(fake::output()), "\n2 E11 2 Bytes\n");
    EXPECT_FALSE(fake::hasFile("C:\\TRAX.LOG"));
}

TEST(Command, ExecuteCommand_WithAnOutputFileWritesABatchFileAndRunsNothing)
{
    setUp();
    EXPECT_EQ(run({"D:\\*.DOC", "/c:del!", "/f:KILL.BAT"}), 0);
    EXPECT_TRUE(fake::commandsRun().empty());
    EXPECT_EQ(fake::file("C:\\WORK\\KILL.BAT"), "del D:\\B.DOC\ndel D:\\TEXT\\A.DOC\n");
    EXPECT_TRUE(fake::hasFile("D:\\B.DOC"));
    EXPECT_EQ(lines(fake::output()), "D:\\B.DOC\nD:\\TEXT\\A.DOC\n\n2 E11 2 Bytes\n")
        << "the listing goes to the console";
}

TEST(Command, ExecuteCommand_TooLongALineIsShownAndNotRun)
{
    setUp();
    std::string deep = "D:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                       std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\F.TXT";
    fake::setFile(deep, "x");
    std::string tmpl = "/c:copy ! " + std::string(40, 'x') + "!";
    EXPECT_EQ(run({"D:\\*.TXT", tmpl + "!"}), 9) << "a command asked for was not done";
    EXPECT_TRUE(fake::commandsRun().empty());
    EXPECT_NE(fake::output().find("Command line too long, not run: D:\\AAAAAAAA\\"), std::string::npos)
        << fake::output();
    EXPECT_NE(lines(fake::output()).find("\n0 E11 0 Bytes\n"), std::string::npos)
        << "a file whose command was not run is not counted: " << fake::output();
}

// A file and a template whose command, "ren P xx..x P" with P the file's
// path, is exactly `length` characters long: each directory of eight
// letters adds 18, the x's make up the rest.
std::string renTemplateOfLength(int length, std::string* command)
{
    std::string path = "D:\\";
    for (int n = (length - 21) / 18; n > 0; n--) path += std::string(8, char('A' + n)) + "\\";
    path += "F.TXT";
    std::string pad(size_t(length - 5 - 2 * int(path.size())), 'x');
    fake::setFile(path, "x");
    *command = "ren " + path + " " + pad + path;
    return "/c:ren ! " + pad + "!";
}

struct BoundaryCase {
    int beyond;  // characters beyond the longest command line
    bool runs;
};

class CommandLengths : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(CommandLengths, ExecuteCommand_LongestLineRunsOneMoreIsRefused)
{
    setUp();
    std::string command;
    std::string tmpl = renTemplateOfLength(fake::commandLineMax() + GetParam().beyond, &command);
    ASSERT_EQ(command.size(), size_t(fake::commandLineMax() + GetParam().beyond));
    EXPECT_EQ(run({"D:\\*.TXT", tmpl}), GetParam().runs ? 0 : 9);
    std::string log = fake::file("C:\\TRAX.LOG");
    if (GetParam().runs) {
        EXPECT_EQ(fake::commandsRun(), std::vector<std::string>{command});
        EXPECT_NE(log.find("\n" + command + "\n"), std::string::npos) << log;
        EXPECT_NE(fake::output().find(command + "\n"), std::string::npos) << "echoed";
    } else {
        EXPECT_TRUE(fake::commandsRun().empty());
        EXPECT_EQ(log.find("\nren "), std::string::npos) << log;
        EXPECT_EQ(fake::output().find("ren "), std::string::npos) << "not echoed";
        EXPECT_NE(fake::output().find("Command line too long, not run: D:\\"), std::string::npos)
            << fake::output();
    }
}

INSTANTIATE_TEST_SUITE_P(Command, CommandLengths,
                         ::testing::Values(BoundaryCase{0, true}, BoundaryCase{1, false}));

// The longest command is the interpreter's (the platform says), within what
// the core builds: two full paths and the template's parts.
struct LengthCase {
    int16_t max;
    std::string tmpl;
    bool runs;
};

class Lengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Lengths, ExecuteCommand_TheInterpretersLimitDecides)
{
    setUp();
    std::string dir = "D:";
    for (int i = 0; i < 25; i++) dir += "\\DIRECTRY";  // a path of 233 characters
    fake::setFile(dir + "\\F.TXT", "x");
    fake::setCommandLineMax(GetParam().max);
    EXPECT_EQ(run({"D:\\*.TXT", GetParam().tmpl}), GetParam().runs ? 0 : 9);
    EXPECT_EQ(fake::commandsRun().size(), GetParam().runs ? 1u : 0u) << fake::output();
    EXPECT_EQ(fake::output().find("Command line too long") == std::string::npos, GetParam().runs)
        << fake::output();
}

INSTANTIATE_TEST_SUITE_P(
    Command, Lengths,
    ::testing::Values(LengthCase{127, "/c:del!", false},        // COMMAND.COM's tail
                      LengthCase{1023, "/c:del!", true},        // 237 characters
                      LengthCase{1023, "/c:copy ! !.BAK", true}, // two paths
                      LengthCase{1023, "/c:x ! ! !", true},     // three paths: 713 characters
                      LengthCase{1023, "/c:x ! " + std::string(330, 'y') + " ! !", false}));

// The run's own files - log, output file, list file - are never handed to a
// command, whatever the pattern; the log stays whole.
struct OwnFileCase {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
    std::vector<std::string> commands;  // run, or written to the batch file
};

class OwnFiles : public ::testing::TestWithParam<OwnFileCase> {};

TEST_P(OwnFiles, ExecuteCommand_NeverNamesTheRunsOwnFiles)
{
    const OwnFileCase& c = GetParam();
    fake::reset();
    fake::setDrives("C");
    fake::setCurrent('C', "\\WORK");
    testmsg::install();
    fake::setFile("C:\\A.LOG", "a");
    fake::setFile("C:\\L.LST", "C:\\*.*\n");
    fake::setFile("C:\\WORK\\W.TXT", "w");
    fake::setKeys(c.keys);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "C:\\TOOLS\\TRAX.EXE");
    EXPECT_EQ(fake::runTrax(args), 0) << fake::output();
    std::vector<std::string> done = fake::commandsRun();
    if (fake::hasFile("C:\\WORK\\K.BAT")) {
        std::string batch = fake::file("C:\\WORK\\K.BAT");
        done.clear();
        for (size_t at = 0, end; (end = batch.find('\n', at)) != std::string::npos; at = end + 1) {
            done.push_back(batch.substr(at, end - at));
        }
    }
    EXPECT_EQ(done, c.commands);
    if (fake::hasFile("C:\\TRAX.LOG")) {
        std::string log = fake::file("C:\\TRAX.LOG");
        EXPECT_NE(log.find(" E11\n"), std::string::npos) << "the log keeps its trailer: " << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Command, OwnFiles,
    ::testing::Values(
        OwnFileCase{"DeleteAllOverTheLogsRoot", {"C:\\*.*", "/c:del!"}, "yes\n",
                    {"del C:\\A.LOG", "del C:\\L.LST", "del C:\\TOOLS\\TRAX.MSG", "del C:\\WORK\\W.TXT"}},
        OwnFileCase{"ThePatternOfTheLog", {"C:\\*.LOG", "/c:del!"}, "", {"del C:\\A.LOG"}},
        OwnFileCase{"TheListFile", {"C:\\*.TMP", "/list:..\\L.LST", "/c:del!"}, "yes\n",
                    {"del C:\\A.LOG", "del C:\\TOOLS\\TRAX.MSG", "del C:\\WORK\\W.TXT"}},
        OwnFileCase{"TheBatchFileBeingWritten", {"C:\\*.*", "/f:K.BAT", "/c:del!"}, "yes\n",
                    {"del C:\\A.LOG", "del C:\\L.LST", "del C:\\TOOLS\\TRAX.MSG", "del C:\\WORK\\W.TXT"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A list line that would delete every file asks first, naming its
// directory; no skips that line and touches nothing, yes walks it.
struct ListAskCase {
    std::string keys;
    std::vector<std::string> commands;
    bool removed;  // the emptied directory of the line is removed
};

class ListAsks : public ::testing::TestWithParam<ListAskCase> {};

TEST_P(ListAsks, ListFile_ADeleteAllLineIsAskedFor)
{
    setUp();
    fake::setFile("C:\\L.LST", "D:\\TEXT\\*.*\nD:\\B.*\n");
    EXPECT_EQ(run({"D:\\*.TMP", "/list:C:\\L.LST", "/c:del!"}, GetParam().keys), 0);
    EXPECT_NE(fake::output().find("E05 D:\\TEXT E06\a"), std::string::npos) << fake::output();
    EXPECT_EQ(testmsg::count(fake::output(), "E05"), 1) << "the B.* line is not asked for";
    EXPECT_EQ(fake::commandsRun(), GetParam().commands);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_EQ(log.find("remove D:\\TEXT  [OK]\n") != std::string::npos, GetParam().removed) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Command, ListAsks,
    ::testing::Values(ListAskCase{"no\n", {"del D:\\B.DOC"}, false},
                      ListAskCase{"yes\n", {"del D:\\TEXT\\A.DOC", "del D:\\B.DOC"}, true},
                      ListAskCase{"", {"del D:\\B.DOC"}, false}));

// Console output that cannot be written stops the run before the next
// command, as an abort does: the log keeps every command run and its
// trailer, and the run ends with 255.
TEST(Command, ExecuteCommand_LostConsoleStopsTheRunBeforeTheNextCommand)
{
    setUp();
    fake::loseConsoleAfter(std::string("del D:\\B.DOC\n").size());
    EXPECT_EQ(run({"D:\\*.DOC", "/c:del!"}), 255);
    EXPECT_EQ(fake::commandsRun(), std::vector<std::string>{"del D:\\B.DOC"});
    EXPECT_TRUE(fake::hasFile("D:\\TEXT\\A.DOC"));
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("\n\n\ndel D:\\B.DOC\n\n1 E11\n"), std::string::npos) << log;
}

// The interpreter reports a command that failed outside the DOS rules: its
// log line carries the error word, the run goes on and ends with 9; a
// command that is no file command is not logged but fails the run the same.
struct FailedCase {
    std::string arg;
    std::string failing;  // the commands that fail begin with this
    std::string logged;   // the log's command lines
};

class FailedCommand : public ::testing::TestWithParam<FailedCase> {};

TEST_P(FailedCommand, ExecuteCommand_FailureIsLoggedWithTheErrorWordAndEndsWith9)
{
    setUp();
    fake::failCommandsStartingWith(GetParam().failing);
    EXPECT_EQ(run({"D:\\*.DOC", GetParam().arg}), 9);
    EXPECT_EQ(fake::commandsRun().size(), 2u) << "the run goes on";
    std::string log = fake::hasFile("C:\\TRAX.LOG") ? fake::file("C:\\TRAX.LOG") : "";
    EXPECT_NE(log.find(GetParam().logged), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Command, FailedCommand,
    ::testing::Values(
        FailedCase{"/c:del!", "DEL D:\\B", "\n\n\ndel D:\\B.DOC  [ERR]\ndel D:\\TEXT\\A.DOC\n\n2 E11\n"},
        FailedCase{"/c:copy ! A:\\!", "COPY",
                   "\ncopy D:\\B.DOC A:\\B.DOC  [ERR]\ncopy D:\\TEXT\\A.DOC A:\\A.DOC  [ERR]\n\n2 E11\n"},
        FailedCase{"/c:echo !", "ECHO D:\\TEXT", ""}));

// An abort wins over a failure: 5.
TEST(Command, ExecuteCommand_AbortAfterAFailureEndsWith5)
{
    setUp();
    fake::failCommandsStartingWith("DEL");
    EXPECT_EQ(run({"D:\\*.DOC", "/c:del!"}, "\x1b"), 5);
}

TEST(Removal, DeleteAll_MissingStartDirectoryRemovesNothing)
{
    setUp();
    EXPECT_EQ(run({"D:\\NONE\\*.*", "/c:del!"}, "yes\n"), 0);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_EQ(log.find("remove"), std::string::npos) << log;
    EXPECT_EQ(fake::output().find("remove"), std::string::npos) << fake::output();
}

TEST(Removal, DeleteAll_RemovesEmptiedDirectoriesDeepestFirstAndTheStart)
{
    setUp();
    fake::setFile("D:\\TEMP\\A\\B\\X.TXT", "x");
    fake::setFile("D:\\TEMP\\A\\Y.TXT", "y");
    fake::setFile("D:\\TEMP\\Z.TXT", "z");
    EXPECT_EQ(run({"D:\\TEMP\\*.*", "/c:del!"}, "yes\n"), 0);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("remove D:\\TEMP\\A\\B  [OK]\nremove D:\\TEMP\\A  [OK]\nremove D:\\TEMP  [OK]\n"),
              std::string::npos)
        << log;
    EXPECT_NE(lines(fake::output()).find("remove D:\\TEMP\\A\\B\nremove D:\\TEMP\\A\n"),
              std::string::npos);
    EXPECT_FALSE(fake::hasFile("D:\\TEMP\\Z.TXT"));
    EXPECT_EQ(fake::currentOf('D'), "D:\\");
}

TEST(Removal, DeleteAll_DirectoryThatStaysIsLoggedAsErrorAndTheWalkEnds)
{
    setUp();
    fake::setFile("D:\\TEMP\\A\\KEEP.TXT", "k");
    fake::setAttr("D:\\TEMP\\A\\KEEP.TXT", 0x21);
    fake::setFile("D:\\TEMP\\B\\GO.TXT", "g");
    EXPECT_EQ(run({"D:\\TEMP\\*.*", "/c:del!"}, "yes\n"), 0);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("remove D:\\TEMP\\A  [ERR]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("remove D:\\TEMP\\B  [OK]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("remove D:\\TEMP  [ERR]\n"), std::string::npos) << log;
    EXPECT_TRUE(fake::hasFile("D:\\TEMP\\A\\KEEP.TXT"));
    EXPECT_EQ(testmsg::count(fake::output(), "del D:\\TEMP\\A\\KEEP.TXT"), 1) << "A is walked once";
}

TEST(Removal, DeleteAll_RootIsNeverRemoved)
{
    setUp();
    EXPECT_EQ(run({"D:\\*.*", "/c:del!"}, "yes\n"), 0);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("remove D:\\  [ERR]\n"), std::string::npos) << log;
    EXPECT_EQ(lines(fake::output()).find("remove D:\\\n"), std::string::npos);
}

// A run that writes its commands into a batch file changes nothing itself:
// no directory is removed, not even an empty one, and no removal is shown
// or logged.
TEST(Removal, DeleteAll_WithABatchFileNoDirectoryIsRemoved)
{
    setUp();
    fake::setFile("D:\\TEMP\\A\\X.TXT", "x");
    fake::addDir("D:\\TEMP\\E");
    EXPECT_EQ(run({"D:\\TEMP\\*.*", "/c:del!", "/f:KILL.BAT"}, "yes\n"), 0);
    EXPECT_EQ(fake::file("C:\\WORK\\KILL.BAT"), "del D:\\TEMP\\A\\X.TXT\n");
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_EQ(log.find("remove "), std::string::npos) << log;
    EXPECT_EQ(lines(fake::output()).find("remove "), std::string::npos) << lines(fake::output());
    EXPECT_TRUE(fake::hasFile("D:\\TEMP\\A\\X.TXT"));
    FindRecord rec;
    EXPECT_EQ(findFirst("D:\\TEMP\\E", FIND_ALL, &rec), 0) << "the empty directory stays";
}


// ------------------------------------------ a file changed by an earlier command

// The command of A.DOC changes B.DOC after the directory's search found it
// (the fake's search keeps what it found, as a batch of looks would): B's
// turn is decided by a look at B as the command left it.
struct ChangedCase {
    const char* name;
    std::string filter;
    void (*change)();
    std::vector<std::string> commands;
    const char* count;
};

std::ostream& operator<<(std::ostream& os, const ChangedCase& c) { return os << c.name; }

class ChangedByAnEarlierCommand : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(ChangedByAnEarlierCommand, MatchFiles_DecidesByALookTakenAtTheFilesTurn)
{
    const ChangedCase& t = GetParam();
    setUp();
    const uint16_t christmas93 = (13 << 9) | (12 << 5) | 24;
    for (const char* name : {"D:\\X\\A.DOC", "D:\\X\\B.DOC", "D:\\X\\C.DOC"}) {
        fake::setFile(name, "x");
        fake::setDate(name, christmas93);
    }
    fake::setAttr("D:\\X\\A.DOC", ATTR_READONLY | ATTR_ARCHIVE);
    fake::setAttr("D:\\X\\C.DOC", ATTR_READONLY | ATTR_ARCHIVE);
    fake::afterCommand([&t](const std::string& line) {
        if (line.find("A.DOC") != std::string::npos) t.change();
    });
    EXPECT_EQ(run({"D:\\X\\*.DOC", t.filter, "/c:echo !"}), 0);
    EXPECT_EQ(fake::commandsRun(), t.commands);
    EXPECT_NE(lines(fake::output()).find(t.count), std::string::npos) << lines(fake::output());
}

INSTANTIATE_TEST_SUITE_P(
    Command, ChangedByAnEarlierCommand,
    ::testing::Values(
        ChangedCase{"DateNoLongerMatches", "/t:12-24-93",
                    [] { fake::setDate("D:\\X\\B.DOC", (16 << 9) | (3 << 5) | 5); },
                    {"echo D:\\X\\A.DOC", "echo D:\\X\\C.DOC"}, "\n2 E11 2 Bytes\n"},
        ChangedCase{"MadeReadOnly", "/a:r",
                    [] { fake::setAttr("D:\\X\\B.DOC", ATTR_READONLY | ATTR_ARCHIVE); },
                    {"echo D:\\X\\A.DOC", "echo D:\\X\\B.DOC", "echo D:\\X\\C.DOC"}, "\n3 E11 3 Bytes\n"},
        ChangedCase{"ReadOnlyCleared", "/a:r", [] { fake::setAttr("D:\\X\\C.DOC", ATTR_ARCHIVE); },
                    {"echo D:\\X\\A.DOC"}, "\n1 E11 1 Bytes\n"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

// ------------------------------------------------- DEL by the platform itself

// A template that is one DEL of the file, in any spelling the interpreter
// runs as DEL, goes to the platform's own delete of the entry the search
// handed out; anything more (a redirection, a switch, text after the mark,
// another command word) is a line for the interpreter.  Either way the
// line is echoed and logged alike.
struct DeletePathCase {
    const char* arg;
    bool direct;
};

class DeletePaths : public ::testing::TestWithParam<DeletePathCase> {};

TEST_P(DeletePaths, ExecuteCommand_OnlyOneDelOfTheFileIsDeletedByThePlatform)
{
    setUp();
    fake::deleteFoundDirectly(true);
    EXPECT_EQ(run({"D:\\*.DOC", GetParam().arg}), 0);
    std::vector<std::string> both = {"D:\\B.DOC", "D:\\TEXT\\A.DOC"};
    EXPECT_EQ(fake::directDeletes(), GetParam().direct ? both : std::vector<std::string>());
    EXPECT_EQ(fake::commandsRun().size(), GetParam().direct ? 0u : 2u);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(lines(fake::output()).find("D:\\B.DOC"), std::string::npos);
    EXPECT_NE(log.find("D:\\TEXT\\A.DOC"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Command, DeletePaths,
    ::testing::Values(DeletePathCase{"/c:del!", true}, DeletePathCase{"/c:del !", true},
                      DeletePathCase{"/c:ERASE !", true}, DeletePathCase{"/c:@del!", true},
                      DeletePathCase{"/c:@ \tDeL\t!", true}, DeletePathCase{"/c:  erase  !", true},
                      DeletePathCase{"/c:del!>NUL", false}, DeletePathCase{"/c:del /p!", false},
                      DeletePathCase{"/c:delete !", false}, DeletePathCase{"/c:del ! x", false},
                      DeletePathCase{"/c: @del!", false}, DeletePathCase{"/c:@@del!", false},
                      DeletePathCase{"/c:>NUL del!", false}, DeletePathCase{"/c:copy ! A:\\", false},
                      // Built as " delD:\\B.DOC": no DEL for the interpreter either.
                      DeletePathCase{"/c: del!", false}, DeletePathCase{"/c:@ del!", false}));

// The platform's delete keeps what DOS rules keep and says so as the
// interpreter does; a failure outside the rules is logged with the error
// word and ends the run with 9.
TEST(Command, ExecuteCommand_PlatformDeleteKeepsReadOnlyFilesAndReportsFailures)
{
    setUp();
    fake::deleteFoundDirectly(true);
    fake::setAttr("D:\\B.DOC", ATTR_READONLY | ATTR_ARCHIVE);
    fake::failCommandsStartingWith("DEL D:\\TEXT");
    EXPECT_EQ(run({"D:\\*.DOC", "/c:del!"}), 9);
    EXPECT_EQ(lines(fake::output()),
              "del D:\\B.DOC\nAccess denied\ndel D:\\TEXT\\A.DOC\n\n2 E11 2 Bytes\n");
    EXPECT_TRUE(fake::hasFile("D:\\B.DOC"));
    EXPECT_TRUE(fake::hasFile("D:\\TEXT\\A.DOC"));
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("\ndel D:\\B.DOC\ndel D:\\TEXT\\A.DOC  [E"), std::string::npos) << log;
}
