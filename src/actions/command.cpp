/*
** command.cpp - the /c: command template.
**
** "!" marks where the path of each matched file goes.  The template is cut
** into at most three parts at its marks; a part without a blank gets one,
** so that "del!" runs "del C:\X.TXT".
*/
#include "actions/command.h"

#include <cstring>

#include "messages/catalog.h"
#include "messages/console.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "run/text.h"
#include "walk/pathspec.h"

char CommandTemplate[TEMPLATE_PARTS][TEMPLATE_PART_SIZE];

/* Template characters are read up to this index of the argument. */
static const int16_t TEMPLATE_SCAN_END = 60;

static void appendChar(char* part, char c)
{
    size_t n = strlen(part);
    if (n < (size_t)TEMPLATE_PART_SIZE - 1) {
        part[n] = c;
        part[n + 1] = 0;
    }
}

void parseTemplate(const char* arg)
{
    settings.outputMode = settings.outputMode == 1 ? 3 : 2;
    if (!holdsChar(arg + 3, '!')) {
        consolePrint("%s\n\a", mText(3));
        showHelp(3);
    }
    int16_t length = (int16_t)strlen(arg);
    int16_t part = 0;
    int16_t i = 3;
    while (i < length && i < TEMPLATE_SCAN_END && part < TEMPLATE_PARTS) {
        appendChar(CommandTemplate[part], arg[i]);
        if (part == 0 && CommandTemplate[0][0] == '!') {
            CommandTemplate[0][0] = 0;
            part = 1;
        }
        if (arg[i + 1] == '!') {
            settings.commandPartCount++;
            if (!holdsChar(CommandTemplate[part], ' ')) {
                appendChar(CommandTemplate[part], ' ');
            }
            part++;
            i = (int16_t)(i + 2);
        } else {
            i++;
        }
    }
    detectFileCommand();
}

void detectFileCommand()
{
    for (int16_t p = 0; p < TEMPLATE_PARTS && !settings.fileCommand; p++) {
        const char* text = CommandTemplate[p];
        while (*text == ' ') {
            text++;
        }
        if (startsWithNoCase(text, "del")) {
            settings.fileCommand = 1;
            if (strncmp(filePattern, "*.*", 3) == 0) {
                settings.deleteAll = 1;
            }
        } else if (startsWithNoCase(text, "copy") || startsWithNoCase(text, "ren")) {
            settings.fileCommand = 1;
        }
    }
}

void executeCommand()
{
    /* Commands run through the host's command interpreter. */
}
