// The /c: command template: reading it, then a walk that builds the
// command of every matched file.  A template is taken whole or refused; no
// command the walk runs may be longer than the command interpreter takes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/command.h"
#include "fake_platform.h"
#include "fuzz_machine.h"
#include "base/settings.h"

namespace {

std::vector<char> templateArg;

void parse() { parseTemplate(templateArg.data()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = fuzzmachine::text(data, size);
    fuzzmachine::setUp();
    templateArg = fuzzmachine::exactCopy("/c:" + input);
    int code = fake::runCore(parse);
    // Read whole (-1), or refused: no "!" (3), too long or text after the
    // third "!" (1).  Never cut into a shorter command.
    if (code != -1 && code != 3 && code != 1) __builtin_trap();
    for (const auto& part : CommandTemplate)
        if (std::string(part, sizeof part).find('\0') == std::string::npos) __builtin_trap();
    if (code != -1) return 0;

    // The argument as the command line gives it: up to its first NUL.
    std::string arg = "/c:" + std::string(input.c_str());
    // Every file of C: and D:; a delete of all of them is confirmed.
    fuzzmachine::setUp();
    fake::setKeys("Yes\n");
    fuzzmachine::runChecked({"C:\\*.*", "/d:CD", arg});
    fuzzmachine::checkCommandLengths();
    // A few files, their commands written to a batch file.
    fuzzmachine::setUp();
    fuzzmachine::runChecked({"C:\\TEXT\\*.DOC", arg, "/f:OUT.BAT"});
    fuzzmachine::checkCommandLengths();
    return 0;
}
