// The whole run from its command line over a small fixed machine.
//
// Input: the arguments, separated by NUL bytes or newlines (at most 12),
// then optionally a byte 01h and the keys the user types (answers to the
// questions, keys at pauses, Esc during the walk).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input = fuzzmachine::text(data, size);
    std::string keys;
    fuzzmachine::cutAt(&input, '\x01', &keys);
    fuzzmachine::setUp();
    fake::setKeys(keys);
    fuzzmachine::runChecked(fuzzmachine::split(input, 12));
    fuzzmachine::checkCommandLengths();
    return 0;
}
