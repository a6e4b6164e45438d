// Commands built for each matched file, run, echoed, logged or written as a
// batch file, and the directories a delete-all run empties.
#include <gtest/gtest.h>

#include "fake_platform.h"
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
    EXPECT_EQ(run({"D:\\*.TXT", tmpl + "!"}), 0);
    EXPECT_TRUE(fake::commandsRun().empty());
    EXPECT_NE(fake::output().find("Command line too long, not run: D:\\AAAAAAAA\\"), std::string::npos)
        << fake::output();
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

struct LengthCase {
    int beyond;  // characters beyond the longest command line
    bool runs;
};

class CommandLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CommandLengths, ExecuteCommand_LongestLineRunsOneMoreIsRefused)
{
    setUp();
    std::string command;
    std::string tmpl = renTemplateOfLength(fake::commandLineMax() + GetParam().beyond, &command);
    ASSERT_EQ(command.size(), size_t(fake::commandLineMax() + GetParam().beyond));
    EXPECT_EQ(run({"D:\\*.TXT", tmpl}), 0);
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
                         ::testing::Values(LengthCase{0, true}, LengthCase{1, false}));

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

TEST(Removal, DeleteAll_WithABatchFileEveryRemovalFails)
{
    setUp();
    fake::setFile("D:\\TEMP\\A\\X.TXT", "x");
    EXPECT_EQ(run({"D:\\TEMP\\*.*", "/c:del!", "/f:KILL.BAT"}, "yes\n"), 0);
    std::string log = fake::file("C:\\TRAX.LOG");
    EXPECT_NE(log.find("remove D:\\TEMP\\A  [ERR]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("remove D:\\TEMP  [ERR]\n"), std::string::npos) << log;
    EXPECT_TRUE(fake::hasFile("D:\\TEMP\\A\\X.TXT"));
}

}  // namespace
