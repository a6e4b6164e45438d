/*
** parse.cpp - reading a command line: redirections, the command's
** name and arguments, wildcard names, and the '%' of batch lines.
*/
#include <stdlib.h>
#include <string.h>

#include "platform/host/fs/drives.h"
#include "platform/host/fs/files.h"
#include "platform/host/fs/names.h"
#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"

namespace host {

static bool isBlank(char c) { return c == ' ' || c == '\t'; }

LineCheck takeRedirections(const std::string& line, std::string* command, Redirections* redirect)
{
    *redirect = Redirections();
    std::string rest;
    bool quoted = false;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        }
        if (quoted || (c != '<' && c != '>' && c != '|')) {
            rest += c;
            i++;
            continue;
        }
        if (c == '|') {
            return LINE_PIPE;
        }
        bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
        i += append ? 2 : 1;
        while (i < line.size() && isBlank(line[i])) {
            i++;
        }
        std::string name;
        while (i < line.size() && !isBlank(line[i]) && strchr("<>|", line[i]) == nullptr) {
            name += line[i++];
        }
        if (name.empty()) {
            return LINE_NO_TARGET;
        }
        if (c == '<') {
            redirect->input = name;
        } else {
            redirect->output = name;
            redirect->append = append;
        }
    }
    size_t start = 0;
    while (start < rest.size() && isBlank(rest[start])) {
        start++;
    }
    *command = rest.substr(start);
    return LINE_OK;
}

void splitCommandName(const std::string& command, std::string* name, std::string* tail)
{
    size_t start = 0;
    while (start < command.size() && isBlank(command[start])) {
        start++;
    }
    size_t end = start;
    while (end < command.size() && !isBlank(command[end]) &&
           strchr("/,;=+\"", command[end]) == nullptr) {
        end++;
    }
    std::string word = command.substr(start, end - start);
    size_t cut = word.find_first_of(".\\");
    if (cut != std::string::npos && cut > 0 && findInternalCommand(word.substr(0, cut)) != nullptr) {
        *name = word.substr(0, cut);
        *tail = command.substr(start + cut);
        return;
    }
    *name = word;
    *tail = command.substr(end);
}

std::vector<std::string> splitArguments(const std::string& tail)
{
    std::vector<std::string> args;
    std::string current;
    auto flush = [&]() {
        if (!current.empty()) {
            args.push_back(current);
            current.clear();
        }
    };
    for (char c : tail) {
        if (isBlank(c) || c == ',' || c == ';' || c == '=') {
            flush();
        } else if (c == '/') {
            flush();
            current.push_back('/'); /* flush left it empty */
        } else {
            current += c;
        }
    }
    flush();
    return args;
}

std::vector<std::string> splitProgramArguments(const std::string& tail)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : tail) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && isBlank(c)) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) {
        args.push_back(current);
    }
    return args;
}

std::string wildcardName(const std::string& pattern, const std::string& name)
{
    char want[11];
    char have[11];
    patternFields(pattern, want);
    if (!nameFields(upperName(name), have)) {
        memset(have, ' ', sizeof have);
    }
    std::string base;
    std::string ext;
    for (int i = 0; i < 11; i++) {
        char c = want[i] == '?' ? have[i] : want[i];
        if (c != ' ') {
            (i < 8 ? base : ext) += c;
        }
    }
    return ext.empty() ? base : base + "." + ext;
}

/* The value of environment variable `name`, tried as written and in upper
** case; null when it is not set. */
static const char* environmentValue(const std::string& name)
{
    const char* value = getenv(name.c_str());
    return value != nullptr ? value : getenv(upperName(name).c_str());
}

std::string expandBatchLine(const std::string& line, const std::vector<std::string>& args)
{
    std::string out;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        char next = i + 1 < line.size() ? line[i + 1] : 0;
        if (c != '%') {
            out += c;
            i++;
        } else if (next == '%') {
            out += '%';
            i += 2;
        } else if (next >= '0' && next <= '9') {
            size_t n = static_cast<size_t>(next - '0');
            if (n < args.size()) {
                out += args[n];
            }
            i += 2;
        } else {
            size_t close = line.find('%', i + 1);
            std::string name =
                close == std::string::npos ? std::string() : line.substr(i + 1, close - i - 1);
            const char* value = nullptr;
            if (!name.empty() && name.find_first_of(" \t") == std::string::npos) {
                value = environmentValue(name);
            }
            if (value != nullptr) {
                out += value;
                i = close + 1;
            } else {
                out += '%';
                i++;
            }
        }
    }
    return out;
}

} // namespace host
