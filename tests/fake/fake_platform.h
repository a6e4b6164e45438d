// A scripted machine for testing the core in process: drives and
// directories held in memory, files as strings, keys from a script, the
// console captured, and endProcess returning to the test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake {

// Empties everything: drive C: only, current, at C:\ ; no files, no keys.
void reset();

// Drives that exist, as letters ("CDE").  Each starts at its root.
void setDrives(const std::string& letters);
void setCurrent(char drive, const std::string& dir);  // dir like "\\WORK"
void addDir(const std::string& path);                 // "C:\\WORK"
std::string currentOf(char drive);                    // "C:\\WORK"
char current();

// Files by full DOS path ("C:\\TRAX.MSG"), any case.
void setFile(const std::string& path, const std::string& content = "");
bool hasFile(const std::string& path);
std::string file(const std::string& path);
void failCloseOf(const std::string& path);  // closing it reports lost data
void failOpenOf(const std::string& path);   // it cannot be opened
void holdName(const std::string& path, const std::string& holders); // two host entries claim it: it names neither

// Entry details for the directory search; files default to archive,
// 1 January 1995, their content's size.
void setAttr(const std::string& path, uint8_t attr);
void setDate(const std::string& path, uint16_t dosDate);
void setSize(const std::string& path, uint64_t size);
void setLabel(char drive, const std::string& label);
// Free space of a drive as DOS reports it; without it the query fails.
void setDiskSpace(char drive, uint16_t totalClusters, uint16_t freeClusters,
                  uint16_t sectorsPerCluster, uint16_t bytesPerSector);
void setEquipment(uint16_t word);
void failChangeDirInto(const std::string& path);  // the directory cannot be entered
std::vector<std::string> commandsRun();
// Commands whose text begins with `prefix` (upper case) fail for a reason
// outside the DOS rules: nothing is done, commandFailed says so.
void failCommandsStartingWith(const std::string& prefix);
// deleteFoundFile deletes the file itself (as the host does) instead of
// leaving the line to runCommand; the files it was handed, as full paths.
void deleteFoundDirectly(bool on);
std::vector<std::string> directDeletes();
// Runs after each command the interpreter runs, with its line: a command
// that changes other files (what a search already found stays as found).
void afterCommand(std::function<void(const std::string&)> hook);
// The longest command line this machine's interpreter takes.
int commandLineMax();

// Keys and typed words, one byte a key; at the end keys give a blank and
// words give nothing.
void setKeys(const std::string& keys);
std::string keysLeft();
// Keys that reach only a read that waits: the walk's poll sees none, as
// when the user types at a pause.
void keysOnlyWhenWaited(bool on);

void setPrinterStatus(int port, uint8_t status);
void setEnvironment(const std::vector<std::string>& strings);
void setDosVersion(uint8_t major, uint8_t minor);
// Process records: the parent of each segment (the current one is 1000h),
// and the paragraphs of the primary shell's environment block.
void setParent(uint16_t psp, uint16_t parent);
void setShellEnvironmentParagraphs(uint16_t paragraphs);
void setMemoryAnswer(uint16_t error, uint16_t value);
void setProgramPath(const std::string& path);
// The longest command line the interpreter takes (127 unless set).
void setCommandLineMax(int16_t max);
// Console output past this many bytes is lost, and consoleLost says so.
void loseConsoleAfter(size_t bytes);
// An expanded-memory manager with these page counts (none unless set).
void setEms(uint16_t totalPages, uint16_t freePages);

// The console so far (runTrax starts it anew).
std::string output();
// Whether the console is a terminal (it is unless a test says other);
// into a file or a pipe the walk draws no spinner.
void setConsoleTerminal(bool terminal);

// Runs traxMain with these arguments (argument 0 is the program path);
// the result is the exit code, whether traxMain returned or ended the run.
int runTrax(const std::vector<std::string>& args);

// Runs any core call the same way; -1 when it returned normally.
int runCore(void (*fn)());

}  // namespace fake
