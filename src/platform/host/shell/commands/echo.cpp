/*
** echo.cpp - ECHO, which shows text or sets the command echo, and REM.
*/
#include <string>

#include "platform/host/fs/drives.h"
#include "platform/host/shell/commands/shared.h"
#include "platform/host/shell/run.h"

namespace host::commands {

int echoCommand(ShellContext& ctx)
{
    const std::string& tail = ctx.tail;
    size_t text = tail.find_first_not_of(" \t");
    if (text == std::string::npos) {
        ctx.out->print("ECHO is %s\n", ctx.state->echoOn ? "on" : "off");
        return 0;
    }
    if (text > 0) {
        /* After a blank: the text, unless it is ON or OFF. */
        std::string word = upperName(tail.substr(text));
        word.erase(word.find_last_not_of(" \t") + 1);
        if (word == "ON" || word == "OFF") {
            ctx.state->echoOn = word == "ON";
            return 0;
        }
        ctx.out->print("%s\n", tail.c_str() + text);
        return 0;
    }
    /* "ECHO." and the like: everything after the character, even nothing. */
    ctx.out->print("%s\n", tail.c_str() + 1);
    return 0;
}

int remarkCommand(ShellContext&) { return 0; }

} // namespace host::commands
