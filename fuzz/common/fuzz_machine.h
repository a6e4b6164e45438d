// What the core harnesses share: a small fixed machine to walk over, the
// splitting of an input into arguments, exact-size copies of inputs (so
// that AddressSanitizer sees a read past the end), and the checks that end
// a run the fuzzer is to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzmachine {

// The program the fake machine runs; its message file lies beside it.
extern const char* const PROGRAM;

// Resets the fake machine and the core's run state, then sets up drives C:,
// D: and E: with a few directories and files, C:\WORK current, the tests'
// message file beside the program, a list file C:\WORK\L.LST, printers
// LPT1 and LPT3 ready, and an environment for the system report.  The
// message file is loaded, so that core calls made directly find their texts.
void setUp();

// The input as text.
std::string text(const uint8_t* data, size_t size);

// Splits at NUL bytes and newlines into at most `limit` pieces; an empty
// piece after the last separator is dropped.
std::vector<std::string> split(const std::string& input, size_t limit);

// Cuts the input at the first `mark`: what follows it goes to `tail`.
void cutAt(std::string* input, char mark, std::string* tail);

// A zero-terminated heap copy of exactly text.size() + 1 bytes.
std::vector<char> exactCopy(const std::string& text);

// Runs traxMain with PROGRAM and `args`; ends the process through a trap
// when the exit code is not one the program documents or when the start
// drive and directory (C:\WORK, while it exists) were not put back.
int runChecked(const std::vector<std::string>& args);

// Traps when a command the fake ran is longer than the command interpreter
// takes (127 characters).
void checkCommandLengths();

}  // namespace fuzzmachine
