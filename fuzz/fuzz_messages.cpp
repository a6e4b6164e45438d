// The message file: loading the catalog, every lettered section the system
// report reads, and the help pager run to its end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fake_platform.h"
#include "fuzz_machine.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "base/home.h"

namespace {

// One lettered section, read into a table of exactly its size, so that a
// write past its last entry lands outside the allocation.
struct Section {
    char letter;
    int16_t width;
    int16_t count;
};

const Section SECTIONS[] = {
    {'v', TEXT_WIDTH, 1},  {'s', TEXT_WIDTH, 16}, {'d', 16, 4},
    {'p', TEXT_WIDTH, 11}, {'x', TEXT_WIDTH, 22},
};

const Section* section;
std::vector<char>* table;

void readOne() { readSection(section->letter, table->data(), section->width, section->count, mText(M_CANNOT_READ_FILE)); }

void help() { showHelp(1); }

// Every text of the catalog is terminated within its field.
void checkTerminated(const char* field, size_t size)
{
    for (size_t i = 0; i < size; i++)
        if (field[i] == 0) return;
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fake::reset();
    fake::addDir("C:\\TOOLS");
    fake::setFile("C:\\TOOLS\\TRAX.MSG", fuzzmachine::text(data, size));
    buildMessageFileName("C:\\TOOLS\\TRAX.EXE");
    if (fake::runCore(loadMessages) != -1) __builtin_trap();  // the file is there

    for (int i = 0; i < M_TEXTS; i++) checkTerminated(catalog.mText[i], TEXT_WIDTH);
    for (int i = 0; i < E_TEXTS; i++) checkTerminated(catalog.eText[i], TEXT_WIDTH);
    checkTerminated(catalog.yesWord, sizeof catalog.yesWord);
    checkTerminated(catalog.noWord, sizeof catalog.noWord);
    checkTerminated(catalog.errorWord, sizeof catalog.errorWord);
    checkTerminated(catalog.okWord, sizeof catalog.okWord);
    if (catalog.language != LANGUAGE_GERMANY && catalog.language != LANGUAGE_ENGLISH) __builtin_trap();

    for (const Section& s : SECTIONS) {
        std::vector<char> cells(size_t(s.width) * size_t(s.count), 0);
        section = &s;
        table = &cells;
        if (fake::runCore(readOne) != -1) __builtin_trap();
        for (int16_t i = 0; i < s.count; i++) checkTerminated(&cells[size_t(i * s.width)], size_t(s.width));
    }

    fake::setKeys("");
    if (fake::runCore(help) != 1) __builtin_trap();
    return 0;
}
