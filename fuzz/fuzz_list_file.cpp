// The list file of /list:: one walk per line, once listing the files and
// once writing a command per file into a batch file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fake_platform.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string list = fuzzmachine::text(data, size);

    fuzzmachine::setUp();
    fake::setFile("C:\\WORK\\L.LST", list);
    fuzzmachine::runChecked({"C:\\*.*", "/list:L.LST"});

    fuzzmachine::setUp();
    fake::setFile("C:\\WORK\\L.LST", list);
    fuzzmachine::runChecked({"C:\\*.*", "/list:L.LST", "/c:echo !", "/f:OUT.BAT"});
    fuzzmachine::checkCommandLengths();
    return 0;
}
