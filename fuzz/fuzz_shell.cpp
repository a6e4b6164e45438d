// How trax's own command interpreter reads a command line: redirections,
// the command's name and arguments, wildcard names and the '%' of batch
// lines.  Nothing is run.
//
// Input: the command line, then optionally a newline and a batch line
// whose %0..%9 take the arguments of the command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void checkRedirections(const std::string& line, const std::string& command, const host::Redirections& r)
{
    if (!command.empty() && isBlank(command[0])) __builtin_trap();
    if (command.size() > line.size()) __builtin_trap();
    if (r.output.empty() && r.append) __builtin_trap();
    for (const std::string* name : {&r.input, &r.output})
        if (name->find_first_of(" \t<>|") != std::string::npos) __builtin_trap();
}

void checkName(const std::string& command, const std::string& name, const std::string& tail)
{
    // Name and tail are the command without its leading blanks.
    size_t start = command.find_first_not_of(" \t");
    std::string rest = start == std::string::npos ? std::string() : command.substr(start);
    if (name + tail != rest) __builtin_trap();
}

void checkArguments(const std::vector<std::string>& args)
{
    for (const std::string& a : args) {
        if (a.empty()) __builtin_trap();
        if (a.find_first_of(" \t,;=") != std::string::npos) __builtin_trap();
        if (a.find('/', 1) != std::string::npos) __builtin_trap();
    }
}

void checkProgramArguments(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a.find('"') != std::string::npos) __builtin_trap();
}

void checkWildcardName(const std::string& made)
{
    // Two fields of 8 and 3 characters and the dot between them; blanks drop out.
    if (made.size() > 12) __builtin_trap();
    if (made.find(' ') != std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string batchLine;
    size_t newline = input.find('\n');
    if (newline != std::string::npos) {
        batchLine = input.substr(newline + 1);
        input.resize(newline);
    }

    std::string command;
    host::Redirections redirect;
    host::LineCheck check = host::takeRedirections(input, &command, &redirect);
    if (check != host::LINE_OK && check != host::LINE_PIPE && check != host::LINE_NO_TARGET) __builtin_trap();
    if (check != host::LINE_OK) command = input;
    else checkRedirections(input, command, redirect);

    std::string name, tail;
    host::splitCommandName(command, &name, &tail);
    checkName(command, name, tail);

    std::vector<std::string> args = host::splitArguments(tail);
    checkArguments(args);
    std::vector<std::string> programArgs = host::splitProgramArguments(tail);
    checkProgramArguments(programArgs);

    // COPY and REN make target names from a wildcard name: the first two
    // arguments, each way round.
    if (args.size() >= 2) {
        checkWildcardName(host::wildcardName(args[0], args[1]));
        checkWildcardName(host::wildcardName(args[1], args[0]));
    }
    checkWildcardName(host::wildcardName(name, tail));

    programArgs.insert(programArgs.begin(), name);
    std::string expanded = host::expandBatchLine(batchLine, programArgs);
    if (batchLine.find('%') == std::string::npos && expanded != batchLine) __builtin_trap();
    return 0;
}
