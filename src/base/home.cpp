/*
** home.cpp - the start drive and directory, the message file's name, and
** errorExit with its clean-ups.
*/
#include "base/home.h"

#include "base/text.h"

Home home;

void atErrorExit(ExitCleanup cleanup)
{
    for (int16_t i = 0; i < home.cleanupCount; i++) {
        if (home.cleanups[i] == cleanup) {
            return;
        }
    }
    if (home.cleanupCount < EXIT_CLEANUPS) {
        home.cleanups[home.cleanupCount++] = cleanup;
    }
}

void buildMessageFileName(const char* programPath)
{
    copyText(home.messageFile, programPath, (int16_t)(sizeof home.messageFile - 4));
    replaceExtension(home.messageFile, (int16_t)sizeof home.messageFile, "MSG");
}

void recordHome()
{
    home.drive = currentDrive();
    currentDir(home.dir);
    home.recorded = 1;
}

void restoreHome()
{
    if (home.recorded) {
        setDrive(home.drive);
        changeDir(home.dir);
    }
}

void errorExit(int16_t code)
{
    restoreHome();
    for (int16_t i = 0; i < home.cleanupCount; i++) {
        home.cleanups[i]();
    }
    endProcess(code);
}

void resetHome()
{
    home.dir[0] = 0;
    home.drive = 0;
    home.recorded = 0;
    home.failureNoted = 0;
    home.cleanupCount = 0;
}

void noteRunFailure()
{
    home.failureNoted = 1;
}

int16_t runFailed()
{
    return home.failureNoted;
}
