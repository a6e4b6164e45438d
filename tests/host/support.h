/*
** support.h - helpers of the host layer's tests: temporary trees, file
** contents, pipes, and drive maps over them.
*/
#ifndef TRAX_TESTS_HOST_SUPPORT_H
#define TRAX_TESTS_HOST_SUPPORT_H

#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tempdir.h"

#include "platform/host/console/cp437.h"
#include "platform/host/console/keyboard.h"
#include "platform/host/console/output.h"
#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/levels.h"
#include "platform/host/pc/printers.h"
#include "platform/host/pc/profile.h"

namespace hosttest {

/* A temporary host directory, removed with all it holds. */
class TempDir : public testdir::TempDir {
public:
    TempDir() : testdir::TempDir("host") {}
};

inline void writeFile(const std::string& path, const std::string& bytes)
{
    host::noteOutsideChange(); /* as a program outside trax would */
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

inline std::string readFile(const std::string& path)
{
    std::string bytes;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return "<missing>";
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        bytes.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return bytes;
}

inline void makeDir(const std::string& path)
{
    host::noteOutsideChange();
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
}

inline bool hostExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

/* Maps the drives or fails the test. */
inline void mapDrives(const std::string& driveList)
{
    char err[256];
    ASSERT_EQ(host::configureDrives(driveList.c_str(), err, sizeof err), 0) << err;
}

/* Runs with the host's current directory somewhere else, put back after. */
class HostCwd {
public:
    explicit HostCwd(const std::string& dir)
    {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf) != nullptr) {
            saved_ = buf;
        }
        EXPECT_EQ(chdir(dir.c_str()), 0) << dir;
    }
    ~HostCwd()
    {
        if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
            ADD_FAILURE() << "cannot return to " << saved_;
        }
    }
    HostCwd(const HostCwd&) = delete;
    HostCwd& operator=(const HostCwd&) = delete;

private:
    std::string saved_;
};

/* An environment variable set (or unset, with a null value) for a scope. */
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        had_ = old != nullptr;
        if (had_) {
            old_ = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (had_) {
            setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

/* Standard input for the layer's keyboard: a pipe holding `bytes`, its
** writing end closed (so the bytes are all there is) unless `keepOpen`. */
class FedInput {
public:
    explicit FedInput(const std::string& bytes, bool keepOpen = false)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        readEnd_ = fds[0];
        writeEnd_ = fds[1];
        if (!bytes.empty() &&
            write(writeEnd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            ADD_FAILURE() << "short write";
        }
        if (!keepOpen) {
            close(writeEnd_);
            writeEnd_ = -1;
        }
        host::setConsoleInput(readEnd_);
    }
    ~FedInput()
    {
        host::setConsoleInput(0);
        close(readEnd_);
        if (writeEnd_ >= 0) {
            close(writeEnd_);
        }
    }
    FedInput(const FedInput&) = delete;
    FedInput& operator=(const FedInput&) = delete;

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

/* Console output caught in a pipe; text() flushes and reads what came. */
class CaughtOutput {
public:
    CaughtOutput()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            ADD_FAILURE() << "pipe failed";
            return;
        }
        readEnd_ = fds[0];
        writeEnd_ = fds[1];
        fcntl(readEnd_, F_SETFL, O_NONBLOCK);
        host::setConsoleOutput(writeEnd_);
    }
    ~CaughtOutput()
    {
        host::setConsoleOutput(1);
        host::setConsoleEncoding(host::ENCODING_FROM_LOCALE);
        close(readEnd_);
        close(writeEnd_);
    }
    CaughtOutput(const CaughtOutput&) = delete;
    CaughtOutput& operator=(const CaughtOutput&) = delete;

    std::string text()
    {
        host::consoleFlush();
        return written();
    }

    /* What reached the pipe so far, without flushing the console. */
    std::string written()
    {
        std::string bytes;
        char buf[4096];
        ssize_t n;
        while ((n = read(readEnd_, buf, sizeof buf)) > 0) {
            bytes.append(buf, static_cast<size_t>(n));
        }
        return bytes;
    }

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

/* A test of the emulated PC: drive C: on a temporary directory, the machine
** the host gives until a profile is loaded, and both put back afterwards. */
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mapDrives("C=" + t.path());
        char err[256];
        host::configureMachine(nullptr, err, sizeof err); /* whatever TRAX_MACHINE says */
    }
    void TearDown() override
    {
        char err[256];
        host::configureMachine(nullptr, err, sizeof err);
        host::setPrinterDeviceDir("/dev");
    }

    /* Loads a profile from a file of this text, failing the test on an error. */
    void loadProfile(const std::string& text)
    {
        char err[512] = "";
        writeFile(t.at("machine.ini"), text);
        ASSERT_EQ(host::configureMachine(t.at("machine.ini").c_str(), err, sizeof err), 0) << err;
    }

    TempDir t;
};

} // namespace hosttest

#endif
