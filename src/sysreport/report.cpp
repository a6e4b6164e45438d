/*
** report.cpp - the frame of the system report: DOS version, the
** environment and its sizes, then the machine settings, expanded memory and
** the extended-memory test, each behind a pause prompt.
*/
#include "sysreport/report.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "base/settings.h"

/* The environment listing pauses after this many screen lines. */
static const int16_t ENV_PAGE_LINES = 18;

/* An environment string longer than this wraps on an 80-column screen. */
static const int16_t ENV_LINE_WIDTH = 77;

/* The parent chain is followed at most this far: a chain that loops or
** runs into nothing must not hang the report. */
static const int16_t SHELL_SEARCH_LIMIT = 64;

uint16_t primaryShell()
{
    uint16_t q = processParent(currentProcess());
    for (int16_t i = 0; i < SHELL_SEARCH_LIMIT && q != 0; i++) {
        uint16_t parent = processParent(q);
        if (parent == q) {
            return q;
        }
        q = parent;
    }
    return 0;
}

void masterEnvironmentBytes()
{
    static char vText[V_TEXTS][TEXT_WIDTH];
    readSection('v', &vText[0][0], TEXT_WIDTH, V_TEXTS, mText(M_CANNOT_READ_FILE));
    uint16_t shell = primaryShell();
    if (shell == 0) {
        consolePrint("\n  %s  %4s Bytes\n", vText[V_MASTER_ENVIRONMENT], "?");
        return;
    }
    /* A block of up to FFFFh paragraphs: its bytes take 32 bits.  A block
    ** of the largest size may stand for more than it can say: "+". */
    uint16_t paragraphs = memoryBlockParagraphs(processEnvironment(shell));
    uint32_t bytes = (uint32_t)paragraphs * 16u;
    consolePrint("\n  %s  %4lu%s Bytes\n", vText[V_MASTER_ENVIRONMENT], (unsigned long)bytes,
                 paragraphs == 0xFFFFu ? "+" : "");
}

/* Lists the environment; gives the bytes its strings take in a DOS
** environment block, the closing terminator included. */
static uint32_t listEnvironment()
{
    uint32_t usedBytes = 0;
    int16_t envLineCount = 0;
    const char* s;
    for (int16_t i = 0; (s = environmentString(i)) != 0; i++) {
        consolePrint("  %s\n", s);
        size_t length = strlen(s);
        usedBytes += (uint32_t)length + 1;
        if (length > (size_t)ENV_LINE_WIDTH) {
            envLineCount++;
        }
        envLineCount++;
        if (envLineCount >= ENV_PAGE_LINES) {
            pausePrompt(5, 0);
            envLineCount = 0;
        }
    }
    return usedBytes + 1;
}

void systemReport()
{
    if (settings.driveInfo || (settings.diskMode && !settings.treeMode)) {
        consolePrint("\n");
    }
    consolePrint("\n%s\n\n", eText(E_SYSTEM_REPORT));
    DosVersion version;
    dosVersion(&version);
    consolePrint("  %s  %d.%d\n", eText(E_DOS_VERSION), version.major, version.minor);
    consolePrint("  %s  %s\n\n", eText(E_MODE), eText(E_MODE_DOS));
    consolePrint("Environment\n\n");
    uint32_t usedBytes = listEnvironment();
    masterEnvironmentBytes();
    consolePrint("  %s  %4lu Bytes\n\n", eText(E_ENVIRONMENT), (unsigned long)usedBytes);
    pausePrompt(5, 0);
    machineSettingsReport();
    pausePrompt(5, 0);
    expandedMemoryReport();
    pausePrompt(5, 0);
    extendedMemoryTest();
}
