/*
** home.cpp - the start drive and directory, the message file's name, and
** errorExit with its clean-ups.
*/
#include "base/home.h"

#include "base/text.h"

char messageFileName[DOS_PATH_SIZE];
int16_t homeDrive;
char homeDir[DOS_PATH_SIZE];
int16_t homeRecorded;
static int16_t failureNoted;
static ExitCleanup cleanups[EXIT_CLEANUPS];
static int16_t cleanupCount;

void atErrorExit(ExitCleanup cleanup)
{
    for (int16_t i = 0; i < cleanupCount; i++) {
        if (cleanups[i] == cleanup) {
            return;
        }
    }
    if (cleanupCount < EXIT_CLEANUPS) {
        cleanups[cleanupCount++] = cleanup;
    }
}

void buildMessageFileName(const char* programPath)
{
    copyText(messageFileName, programPath, (int16_t)(sizeof messageFileName - 4));
    replaceExtension(messageFileName, (int16_t)sizeof messageFileName, "MSG");
}

void recordHome()
{
    homeDrive = currentDrive();
    currentDir(homeDir);
    homeRecorded = 1;
}

void restoreHome()
{
    if (homeRecorded) {
        setDrive(homeDrive);
        changeDir(homeDir);
    }
}

void errorExit(int16_t code)
{
    restoreHome();
    for (int16_t i = 0; i < cleanupCount; i++) {
        cleanups[i]();
    }
    endProcess(code);
}

void resetHome()
{
    homeDir[0] = 0;
    homeDrive = 0;
    homeRecorded = 0;
    failureNoted = 0;
    cleanupCount = 0;
}

void noteRunFailure()
{
    failureNoted = 1;
}

int16_t runFailed()
{
    return failureNoted;
}
