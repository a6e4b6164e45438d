/*
** shared.cpp - what the internal commands share: messages, switches,
** questions and file arguments read as searches.
*/
#include "platform/host/shell/commands/shared.h"

#include <errno.h>
#include <string.h>

#include <algorithm>

#include "platform/host/fs/names.h"
#include "platform/host/shell/run.h"

namespace host::commands {

bool outOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == EIO;
}

void messageWith(const char* text, const std::string& what)
{
    consolePrint("%s - %s\n", text, what.c_str());
}

bool hasWildcards(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

bool endsWithSeparator(const std::string& s)
{
    return !s.empty() && (s.back() == '\\' || s.back() == '/' || s.back() == ':');
}

bool takeSwitches(const ShellContext& ctx, std::initializer_list<const char*> allowed,
                  std::vector<std::string>* files, std::vector<std::string>* switches)
{
    for (const std::string& arg : ctx.args) {
        if (arg[0] != '/') {
            files->push_back(arg);
            continue;
        }
        std::string up = upperName(arg);
        bool known = std::any_of(allowed.begin(), allowed.end(),
                                 [&](const char* a) { return up == a; });
        if (!known) {
            messageWith("Invalid switch", arg);
            return false;
        }
        switches->push_back(up);
    }
    return true;
}

bool takeArguments(const ShellContext& ctx, std::initializer_list<const char*> allowed, size_t least,
                   size_t most, std::vector<std::string>* files, std::vector<std::string>* switches)
{
    if (!takeSwitches(ctx, allowed, files, switches)) {
        return false;
    }
    if (files->size() < least) {
        message(PARAMETER_MISSING);
        return false;
    }
    if (files->size() > most) {
        messageWith("Too many parameters", (*files)[most]);
        return false;
    }
    return true;
}

bool hasSwitch(const std::vector<std::string>& switches, const char* which)
{
    return std::find(switches.begin(), switches.end(), which) != switches.end();
}

char ask(ShellContext& ctx, const std::string& question, const char* letters)
{
    for (;;) {
        consolePrint("%s", question.c_str());
        std::string word;
        bool got = ctx.in->readAnswer(&word);
        consolePrint("\n");
        if (!got) {
            return 0;
        }
        size_t first = word.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        char c = upperName(word.substr(first, 1))[0];
        if (strchr(letters, c) != nullptr) {
            return c;
        }
    }
}

SearchResult searchOf(const std::string& arg, bool directoryMeansAll, FileSearch* out)
{
    *out = FileSearch();
    HostPath whole;
    ResolveResult r = resolveDosPath(arg.c_str(), &whole);
    if (r == RESOLVE_NO_DRIVE) {
        return SEARCH_NO_DRIVE;
    }
    if (r == RESOLVE_OK && whole.exists && whole.kind == EntryKind::Directory &&
        (directoryMeansAll || endsWithSeparator(arg) || arg.empty())) {
        out->dirPart = arg.empty() || endsWithSeparator(arg) ? arg : arg + "\\";
        out->pattern = "*.*";
        out->dir = whole;
        out->wholeDirectory = true;
        return SEARCH_OK;
    }
    std::string last;
    splitLastComponent(arg.c_str(), &out->dirPart, &last);
    out->pattern = last.empty() ? "*.*" : last;
    r = resolveDosPath(out->dirPart.c_str(), &out->dir);
    if (r == RESOLVE_NO_DRIVE) {
        return SEARCH_NO_DRIVE;
    }
    if (r != RESOLVE_OK || !out->dir.exists || out->dir.kind != EntryKind::Directory) {
        return SEARCH_NO_PATH;
    }
    return SEARCH_OK;
}

bool searchArgument(const std::string& arg, bool directoryMeansAll, FileSearch* out)
{
    SearchResult r = searchOf(arg, directoryMeansAll, out);
    if (r != SEARCH_OK) {
        message(r == SEARCH_NO_DRIVE ? INVALID_DRIVE : PATH_NOT_FOUND);
        return false;
    }
    return true;
}

std::vector<FindRecord> findAll(const std::string& pattern, uint16_t mask)
{
    std::vector<FindRecord> found;
    FindRecord rec;
    if (findFirst(pattern.c_str(), mask, &rec) == 0) {
        do {
            found.push_back(rec);
        } while (findNext(&rec) == 0);
    }
    return found;
}

bool noneFound(const std::vector<FindRecord>& found, const std::string& pattern, const char* text)
{
    if (!found.empty()) {
        return false;
    }
    if (!contestedArgument(pattern)) {
        message(text);
    }
    return true;
}

bool matchesEverything(const std::string& pattern)
{
    char fields[11];
    patternFields(pattern, fields);
    return std::all_of(fields, fields + 11, [](char c) { return c == '?'; });
}

bool heldNameMessage(const char* text, const std::string& dosPath, const std::vector<std::string>& holders)
{
    if (holders.empty()) {
        return false;
    }
    consolePrint("%s - %s (%s)\n", text, upperName(dosPath).c_str(), holdersText(holders).c_str());
    return true;
}

bool contestedArgument(const std::string& dosPath)
{
    HostPath path;
    return !hasWildcards(dosPath) && resolveDosPath(dosPath.c_str(), &path) == RESOLVE_OK && !path.exists &&
           heldNameMessage("Name claimed by more than one file", dosPath, path.holders);
}

} // namespace host::commands
