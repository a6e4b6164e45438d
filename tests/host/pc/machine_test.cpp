/*
** host_machine_test.cpp - running commands, the environment and the start
** of the program.
*/
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"
#include "platform/host/process.h"
#include "platform/platform.h"

using hosttest::ScopedEnv;
using hosttest::TempDir;

namespace {

/* ---------------------------------------------------------- runCommand */

class Command : public ::testing::Test {
protected:
    void SetUp() override
    {
        hosttest::makeDir(t.at("Work"));
        /* The interpreter notes its arguments and where it ran. */
        hosttest::writeFile(t.at("shell.sh"),
                            "#!/bin/sh\n"
                            "out=\"$(dirname \"$0\")/args\"\n"
                            "printf '%s|' \"$#\" \"$@\" > \"$out\"\n"
                            "pwd >> \"$out\"\n"
                            "case \"$2\" in\n"
                            "  exit*) exit ${2#exit } ;;\n"
                            "  die) kill -TERM $$ ;;\n"
                            "esac\n"
                            "exit 0\n");
        chmod(t.at("shell.sh").c_str(), 0755);
        hosttest::mapDrives("C=" + t.path());
    }
    TempDir t;
};

TEST_F(Command, RunCommand_GivesTheTextWholeToComspecInTheCurrentDirectory)
{
    ScopedEnv comspec("COMSPEC", t.at("shell.sh").c_str());
    ASSERT_EQ(changeDir("C:\\WORK"), 0);
    EXPECT_EQ(runCommand("copy a.txt b.txt; touch HACKED"), 0);
    EXPECT_EQ(hosttest::readFile(t.at("args")),
              "2|/c|copy a.txt b.txt; touch HACKED|" + t.at("Work") + "\n");
    EXPECT_FALSE(hosttest::hostExists(t.at("Work/HACKED")));
}

TEST_F(Command, RunCommand_FlushesTheConsoleFirst)
{
    ScopedEnv comspec("COMSPEC", t.at("shell.sh").c_str());
    hosttest::CaughtOutput out;
    consolePrint("C:\\WORK\\A.TXT\n");
    EXPECT_EQ(runCommand("exit 0"), 0);
    EXPECT_EQ(out.written(), "C:\\WORK\\A.TXT\n");
}

TEST_F(Command, RunCommand_GivesTheInterpretersExitStatus)
{
    ScopedEnv comspec("COMSPEC", t.at("shell.sh").c_str());
    EXPECT_EQ(runCommand("exit 7"), 7);
    EXPECT_EQ(runCommand("exit 255"), 255);
    EXPECT_EQ(runCommand("die"), 128 + SIGTERM);
}

TEST_F(Command, RunCommand_ComspecMayBeADosPath)
{
    ScopedEnv comspec("COMSPEC", "C:\\SHELL.SH");
    EXPECT_EQ(runCommand("exit 3"), 3);
}

TEST_F(Command, RunCommand_WithoutAnInterpreterFails)
{
    for (const char* value : {static_cast<const char*>(nullptr), "", "C:\\NOSUCH.COM",
                              "/nonexistent/command.com"}) {
        ScopedEnv comspec("COMSPEC", value);
        EXPECT_EQ(runCommand("exit 0"), 1) << (value ? value : "unset");
    }
}

/* ---------------------------------------------------------- environment */

TEST(Environment, EnvironmentString_WalksTheHostEnvironmentAndEndsWithNull)
{
    ScopedEnv marker("TRAX_TEST_MARKER", "here");
    int16_t found = -1;
    int16_t i = 0;
    for (; environmentString(i) != nullptr; i++) {
        if (std::string(environmentString(i)) == "TRAX_TEST_MARKER=here") {
            found = i;
        }
    }
    EXPECT_GE(found, 0);
    EXPECT_EQ(environmentString(static_cast<int16_t>(i + 1)), nullptr);
    EXPECT_EQ(environmentString(-1), nullptr);
}

/* ---------------------------------------------------------- the start */

std::vector<std::string> seenArgs;

int16_t recordArgs(int16_t argc, char** argv)
{
    seenArgs.assign(argv, argv + argc);
    if (argv[argc] != nullptr) {
        return 99;
    }
    std::string expect0 = programPath();
    if (seenArgs[0] != expect0) {
        return 98;
    }
    if (argc != 3 || seenArgs[1] != "/l" || seenArgs[2] != "gr\x81\xE1") {
        return 97;
    }
    return 300; /* ends with 300 & 0xFF */
}

void startWith(const char* drives, std::vector<std::string> args)
{
    if (drives != nullptr) {
        setenv("TRAX_DRIVES", drives, 1);
    } else {
        unsetenv("TRAX_DRIVES");
    }
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    host::hostStart(static_cast<int>(args.size()), argv.data(), recordArgs);
}

TEST(HostStartDeathTest, MalformedDriveList_OneLineOnStandardErrorAndExitCodeOne)
{
    TempDir t;
    std::string driveList = "C=" + t.path() + ";D";
    EXPECT_EXIT(startWith(driveList.c_str(), {"trax", "/l"}), testing::ExitedWithCode(1),
                "^trax: TRAX_DRIVES: entry 2 \"D\" lacks '=': expected X=DIR or X=DIR\\|LABEL\n$");
}

TEST(HostStartDeathTest, GoodStart_GivesDosArgumentsAndEndsWithTheResult)
{
    TempDir t;
    std::string driveList = "C=" + t.path();
    EXPECT_EXIT(startWith(driveList.c_str(), {"./trax", "/l", "gr\u00FC\u00DF"}),
                testing::ExitedWithCode(300 & 0xFF), "");
}

} // namespace
