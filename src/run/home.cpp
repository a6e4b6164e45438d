/*
** home.cpp - the start drive and directory, the message file's name, and
** errorExit.
*/
#include "run/home.h"

#include "actions/streams.h"
#include "run/text.h"

char messageFileName[DOS_PATH_SIZE];
int16_t homeDrive;
char homeDir[DOS_PATH_SIZE];
int16_t homeRecorded;
static int16_t failureNoted;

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
    closeAllStreams();
    endProcess(code);
}

void resetHome()
{
    homeDir[0] = 0;
    homeDrive = 0;
    homeRecorded = 0;
    failureNoted = 0;
}

void noteRunFailure()
{
    failureNoted = 1;
}

int16_t runFailed()
{
    return failureNoted;
}
