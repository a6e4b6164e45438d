// The scripted machine behind the seam, for the core's tests.
#include "fake_platform.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/platform.h"
#include "run/run.h"
#include "base/settings.h"

namespace {

struct Stream {
    bool open = false;
    bool writing = false;
    std::string name;
    std::string data;
    size_t pos = 0;
};

struct Machine {
    std::string drives = "C";
    char current = 'C';
    std::map<char, std::string> dirs;     // drive -> "\\WORK"
    std::set<std::string> knownDirs;      // "C:\\WORK"
    std::map<std::string, std::string> files;
    std::function<void(const std::string&)> afterCommand;
    std::set<std::string> failClose;
    std::set<std::string> failOpen;
    std::map<std::string, std::string> holders; // a name that names nobody -> who holds it
    std::string keys;
    size_t keyPos = 0;
    bool keysOnWait = false;
    std::string console;
    bool consoleTerminal = true;
    uint8_t printer[3] = {0x01, 0x01, 0x01};
    std::string programPath = "C:\\TOOLS\\TRAX.EXE";
    Stream streams[8];
    std::map<std::string, uint8_t> attrs;
    std::map<std::string, uint16_t> dates;
    std::map<std::string, uint64_t> sizes;
    int16_t commandLineMax = COMMAND_LINE_MAX;
    size_t consoleRoom = SIZE_MAX;  // console bytes that can still be written
    bool consoleLost = false;
    bool ems = false;  // an expanded-memory manager answers
    uint16_t emsTotal = 0, emsFree = 0;
    std::map<char, std::string> labels;
    std::map<char, DiskSpace> space;
    std::set<std::string> noEntry;
    std::set<std::string> held;  // the run's own files, by full name
    uint16_t equipment = 0;
    std::vector<std::string> commands;
    std::string failingCommands;  // prefix of the commands that fail; "" none
    bool lastCommandFailed = false;
    bool directDelete = false;             // deleteFoundFile deletes instead of leaving it to runCommand
    std::vector<std::string> directDeletes; // the files it was handed
    std::vector<std::vector<FindRecord>> searches;
    std::vector<std::string> environment;
    DosVersion version = {5, 0};
    std::map<uint16_t, uint16_t> parents = {{0x1000, 0x0800}, {0x0800, 0x0800}};
    uint16_t shellParagraphs = 10;
    MemoryAnswer memory = {DOS_NO_MEMORY, 0};
    std::vector<uint16_t> released;
};

Machine m;
std::jmp_buf exitPoint;
int exitCode;

std::string upper(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return s;
}

// Full upper-case DOS path of a name, against the current drive and dirs.
std::string fullPath(const std::string& name)
{
    std::string s = upper(name);
    // Printer devices are the same in every directory.
    std::string last = s.substr(s.find_last_of("\\:") == std::string::npos ? 0 : s.find_last_of("\\:") + 1);
    for (const char* device : {"PRN", "LPT1", "LPT2", "LPT3"})
        if (last == device) return std::string("DEV:") + device;
    char drive = m.current;
    if (s.size() >= 2 && s[1] == ':') {
        drive = s[0];
        s = s.substr(2);
    }
    if (s.empty() || s[0] != '\\') {
        std::string cur = m.dirs[drive];
        s = (cur == "\\" ? cur : cur + "\\") + s;
    }
    std::string out;
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= s.size()) {
        size_t end = s.find('\\', start);
        if (end == std::string::npos) end = s.size();
        std::string part = s.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    out = std::string(1, drive) + ":";
    if (parts.empty()) return out + "\\";
    for (auto& p : parts) out += "\\" + p;
    return out;
}

std::string parentOf(const std::string& full)
{
    size_t at = full.rfind('\\');
    return at <= 2 ? full.substr(0, 3) : full.substr(0, at);
}

std::string lastOf(const std::string& full) { return full.substr(full.rfind('\\') + 1); }

void write(const char* fmt, va_list ap, std::string& to) TRAX_PRINTF(1, 0);

void write(const char* fmt, va_list ap, std::string& to)
{
    char buf[4096];
    vsnprintf(buf, sizeof buf, fmt, ap);
    to += buf;
}

}  // namespace

namespace fake {

void reset()
{
    m = Machine();
    m.dirs['C'] = "\\";
    m.knownDirs.insert("C:\\");
    resetRunState();
}

void afterCommand(std::function<void(const std::string&)> hook) { m.afterCommand = std::move(hook); }

void setDrives(const std::string& letters)
{
    m.drives = letters;
    for (char d : letters) {
        m.dirs[d] = "\\";
        m.knownDirs.insert(std::string(1, d) + ":\\");
    }
}

void setCurrent(char drive, const std::string& dir)
{
    m.current = drive;
    addDir(std::string(1, drive) + ":" + dir);
    m.dirs[drive] = dir;
}

void addDir(const std::string& path)
{
    for (std::string d = fullPath(path); d.size() > 3; d = parentOf(d)) m.knownDirs.insert(d);
}
std::string currentOf(char drive) { return std::string(1, drive) + ":" + m.dirs[drive]; }
char current() { return m.current; }
void setFile(const std::string& path, const std::string& content)
{
    std::string full = fullPath(path);
    m.files[full] = content;
    addDir(parentOf(full));
}
bool hasFile(const std::string& path) { return m.files.count(fullPath(path)) != 0; }
std::string file(const std::string& path) { return m.files[fullPath(path)]; }
void failCloseOf(const std::string& path) { m.failClose.insert(fullPath(path)); }
void setAttr(const std::string& path, uint8_t attr) { m.attrs[fullPath(path)] = attr; }
void setDate(const std::string& path, uint16_t date) { m.dates[fullPath(path)] = date; }
void setSize(const std::string& path, uint64_t size) { m.sizes[fullPath(path)] = size; }
void setLabel(char drive, const std::string& label) { m.labels[drive] = label; }
void setDiskSpace(char drive, uint16_t totalClusters, uint16_t freeClusters,
                  uint16_t sectorsPerCluster, uint16_t bytesPerSector)
{
    m.space[drive] = DiskSpace{totalClusters, freeClusters, sectorsPerCluster, bytesPerSector};
}
void setEquipment(uint16_t word) { m.equipment = word; }
void failChangeDirInto(const std::string& path) { m.noEntry.insert(fullPath(path)); }
std::vector<std::string> commandsRun() { return m.commands; }
int commandLineMax() { return m.commandLineMax; }
void failOpenOf(const std::string& path) { m.failOpen.insert(fullPath(path)); }
void holdName(const std::string& path, const std::string& holders)
{
    m.holders[fullPath(path)] = holders;
    m.failOpen.insert(fullPath(path));
}
void setKeys(const std::string& keys) { m.keys = keys; m.keyPos = 0; }
void setEnvironment(const std::vector<std::string>& strings) { m.environment = strings; }
void setDosVersion(uint8_t major, uint8_t minor) { m.version = DosVersion{major, minor}; }
void setParent(uint16_t psp, uint16_t parent) { m.parents[psp] = parent; }
void setShellEnvironmentParagraphs(uint16_t paragraphs) { m.shellParagraphs = paragraphs; }
void setMemoryAnswer(uint16_t error, uint16_t value) { m.memory = MemoryAnswer{error, value}; }
void keysOnlyWhenWaited(bool on) { m.keysOnWait = on; }
std::string keysLeft() { return m.keys.substr(m.keyPos); }
void setPrinterStatus(int port, uint8_t status) { m.printer[port] = status; }
void setProgramPath(const std::string& path) { m.programPath = path; }
void setCommandLineMax(int16_t max) { m.commandLineMax = max; }
void failCommandsStartingWith(const std::string& prefix) { m.failingCommands = prefix; }
void deleteFoundDirectly(bool on) { m.directDelete = on; }
std::vector<std::string> directDeletes() { return m.directDeletes; }
void loseConsoleAfter(size_t bytes) { m.consoleRoom = bytes; }
void setEms(uint16_t totalPages, uint16_t freePages)
{
    m.ems = true;
    m.emsTotal = totalPages;
    m.emsFree = freePages;
}
std::string output() { return m.console; }
void setConsoleTerminal(bool terminal) { m.consoleTerminal = terminal; }

int runCore(void (*fn)())
{
    if (setjmp(exitPoint) != 0) {
        return exitCode;
    }
    fn();
    return -1;
}

static std::vector<std::string> traxArgs;

int runTrax(const std::vector<std::string>& args)
{
    traxArgs = args;
    m.console.clear();
    static std::vector<char*> argv;
    argv.clear();
    for (auto& a : traxArgs) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (setjmp(exitPoint) != 0) {
        return exitCode;
    }
    return traxMain(int16_t(traxArgs.size()), argv.data());
}

}  // namespace fake

// ------------------------------------------------------------- the seam

namespace {

// One field of an 8.3 name against its pattern field, DOS style.
bool fieldMatches(const std::string& pat, const std::string& name, size_t width)
{
    std::string p = pat, n = name;
    size_t star = p.find('*');
    if (star != std::string::npos) p = p.substr(0, star) + std::string(width - std::min(width, star), '?');
    p.resize(width, ' ');
    n.resize(width, ' ');
    for (size_t i = 0; i < width; i++)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

bool dosMatches(const std::string& pattern, const std::string& name)
{
    if (name == "." || name == "..") return pattern == "*.*" || pattern == "*" || pattern == name;
    auto split = [](const std::string& s, std::string& base, std::string& ext) {
        size_t dot = s.find('.');
        base = dot == std::string::npos ? s : s.substr(0, dot);
        ext = dot == std::string::npos ? "" : s.substr(dot + 1);
    };
    std::string pb, pe, nb, ne;
    split(pattern, pb, pe);
    split(name, nb, ne);
    return fieldMatches(pb, nb, 8) && fieldMatches(pe, ne, 3);
}

FindRecord recordOf(const std::string& name, uint8_t attr, uint16_t date, uint64_t size)
{
    FindRecord r{};
    r.attribute = attr;
    r.date = date;
    r.size = size;
    std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
    return r;
}

int16_t nextOf(FindRecord* rec)
{
    uint16_t slot, pos;
    std::memcpy(&slot, rec->search, 2);
    std::memcpy(&pos, rec->search + 2, 2);
    auto& list = m.searches[slot];
    if (pos >= list.size()) return DOS_NO_MORE_FILES;
    uint8_t state[24];
    std::memcpy(state, rec->search, sizeof state);
    *rec = list[pos];
    std::memcpy(rec->search, state, sizeof state);
    pos++;
    std::memcpy(rec->search + 2, &pos, 2);
    return 0;
}

}  // namespace

int16_t findFirst(const char* pattern, uint16_t, FindRecord* rec)
{
    std::string full = fullPath(pattern);
    std::string dir = parentOf(full), pat = lastOf(full);
    std::vector<FindRecord> list;
    if (dir.size() > 3) {
        list.push_back(recordOf(".", ATTR_DIRECTORY, 0x1E21, 0));
        list.push_back(recordOf("..", ATTR_DIRECTORY, 0x1E21, 0));
    } else if (m.labels.count(dir[0])) {
        list.push_back(recordOf(m.labels[dir[0]], ATTR_VOLUME, 0x1E21, 0));
    }
    std::vector<FindRecord> named;
    for (auto& d : m.knownDirs)
        if (d.size() > 3 && parentOf(d) == dir && dosMatches(pat, lastOf(d)))
            named.push_back(recordOf(lastOf(d), ATTR_DIRECTORY, 0x1E21, 0));
    for (auto& [f, content] : m.files) {
        if (parentOf(f) != dir || !dosMatches(pat, lastOf(f))) continue;
        uint8_t attr = m.attrs.count(f) ? m.attrs[f] : ATTR_ARCHIVE;
        uint16_t date = m.dates.count(f) ? m.dates[f] : 0x1E21;
        uint64_t size = m.sizes.count(f) ? m.sizes[f] : uint64_t(content.size());
        named.push_back(recordOf(lastOf(f), attr, date, size));
    }
    std::sort(named.begin(), named.end(),
              [](const FindRecord& a, const FindRecord& b) { return std::strcmp(a.name, b.name) < 0; });
    list.insert(list.end(), named.begin(), named.end());
    uint16_t slot = uint16_t(m.searches.size()), pos = 0;
    m.searches.push_back(list);
    std::memcpy(rec->search, &slot, 2);
    std::memcpy(rec->search + 2, &pos, 2);
    return nextOf(rec);
}

int16_t findNext(FindRecord* rec) { return nextOf(rec); }

int16_t lookAgain(FindRecord* rec)
{
    std::string full = fullPath(rec->name);
    auto it = m.files.find(full);
    if (it == m.files.end()) return DOS_FILE_NOT_FOUND;
    rec->attribute = m.attrs.count(full) ? m.attrs[full] : ATTR_ARCHIVE;
    rec->date = m.dates.count(full) ? m.dates[full] : 0x1E21;
    rec->size = m.sizes.count(full) ? m.sizes[full] : uint64_t(it->second.size());
    return 0;
}

int32_t findSubdirs(const char* pattern, int32_t first, char (*names)[13], int16_t room, char* label)

{
    if (label != nullptr) {
        label[0] = 0;
    }
    FindRecord entry;
    if (findFirst(pattern, FIND_ALL, &entry) != 0) {
        return -1;
    }
    int32_t count = 0;
    do {
        if (entry.attribute & ATTR_DIRECTORY) {
            if (strcmp(entry.name, ".") == 0 || strcmp(entry.name, "..") == 0) {
                continue;
            }
            int32_t slot = count - first;
            if (slot >= 0 && slot < room) {
                memcpy(names[slot], entry.name, 13);
            }
            count++;
        } else if ((entry.attribute & ATTR_VOLUME) && label != nullptr) {
            memcpy(label, entry.name, 13);
        }
    } while (findNext(&entry) == 0);
    return count;
}

void volumeLabel(int16_t drive, char* label)
{
    char root[] = "A:\\*.*";
    root[0] = char('A' + drive - 1);
    findSubdirs(root, 0, nullptr, 0, label);
}

int16_t changeDir(const char* path)
{
    std::string full = fullPath(path);
    if (m.knownDirs.count(full) == 0 || m.noEntry.count(full)) return DOS_PATH_NOT_FOUND;
    m.dirs[full[0]] = full.substr(2);
    return 0;
}

void currentDir(char* buf)
{
    std::snprintf(buf, DOS_PATH_SIZE, "%c:%s", m.current, m.dirs[m.current].c_str());
}

int16_t currentDrive() { return int16_t(m.current - 'A' + 1); }

int16_t setDrive(int16_t drive)
{
    char letter = char('A' + drive - 1);
    if (drive < 1 || drive > 26 || m.drives.find(letter) == std::string::npos) return DOS_INVALID_DRIVE;
    m.current = letter;
    return 0;
}

int16_t diskFree(int16_t drive, DiskSpace* out)
{
    char letter = drive == 0 ? m.current : char('A' + drive - 1);
    if (!m.space.count(letter)) return DOS_INVALID_DRIVE;
    *out = m.space[letter];
    return 0;
}

int16_t getAttributes(const char* path, uint8_t* attr)
{
    std::string full = fullPath(path);
    if (!m.files.count(full)) return DOS_FILE_NOT_FOUND;
    *attr = m.attrs.count(full) ? m.attrs[full] : ATTR_ARCHIVE;
    return 0;
}

int16_t setAttributes(const char* path, uint8_t) { return m.files.count(fullPath(path)) ? 0 : DOS_FILE_NOT_FOUND; }
int16_t exists(const char* path)
{
    std::string full = fullPath(path);
    return m.files.count(full) || m.knownDirs.count(full) ? 0 : DOS_FILE_NOT_FOUND;
}

int16_t nameHolders(const char* path, char* buf, int16_t size)
{
    auto it = m.holders.find(fullPath(path));
    if (it == m.holders.end()) {
        buf[0] = 0;
        return 0;
    }
    snprintf(buf, static_cast<size_t>(size), "%s", it->second.c_str());
    return 1;
}

int16_t renameFile(const char* from, const char* to)
{
    std::string f = fullPath(from), t = fullPath(to);
    if (!m.files.count(f) || m.files.count(t)) return DOS_ACCESS_DENIED;
    m.files[t] = m.files[f];
    m.files.erase(f);
    return 0;
}

int16_t deleteFile(const char* path) { return m.files.erase(fullPath(path)) ? 0 : DOS_FILE_NOT_FOUND; }
// The fake knows files by their full names alone: one name, one file.
int16_t sameFile(const char* a, const char* b)
{
    std::string fa = fullPath(a), fb = fullPath(b);
    return m.files.count(fa) && fa == fb ? 1 : 0;
}
int16_t fileLinks(const char* path) { return m.files.count(fullPath(path)) ? 1 : 0; }
int16_t discardFile(const char* path)
{
    std::string full = fullPath(path);
    if (!m.files.count(full)) return DOS_FILE_NOT_FOUND;
    if (m.held.count(full)) return DOS_ACCESS_DENIED;
    m.files.erase(full);
    return 0;
}
int16_t holdRunFile(const char* path, TextStream*)
{
    m.held.insert(fullPath(path));
    return 0;
}
int16_t runFileNamed(const char* path) { return m.held.count(fullPath(path)) ? 1 : 0; }
void releaseRunFiles() { m.held.clear(); }

int16_t removeDir(const char* path)
{
    std::string full = fullPath(path);
    if (full.size() <= 3 || !m.knownDirs.count(full)) return DOS_PATH_NOT_FOUND;
    for (auto& [drive, dir] : m.dirs)
        if (std::string(1, drive) + ":" + dir == full) return DOS_CURRENT_DIRECTORY;
    for (auto& d : m.knownDirs)
        if (d.size() > 3 && parentOf(d) == full) return DOS_ACCESS_DENIED;
    for (auto& [f, content] : m.files)
        if (parentOf(f) == full) return DOS_ACCESS_DENIED;
    m.knownDirs.erase(full);
    return 0;
}
int16_t commandLineMax() { return m.commandLineMax; }

// Records every command; "del X" also deletes X unless it is read-only.
int16_t runCommand(const char* command)
{
    m.commands.push_back(command);
    std::string c = upper(command);
    m.lastCommandFailed = !m.failingCommands.empty() && c.rfind(m.failingCommands, 0) == 0;
    if (m.lastCommandFailed) {
        return 0;
    }
    if (c.rfind("DEL ", 0) == 0) {
        std::string target = fullPath(c.substr(4));
        if (!(m.attrs.count(target) && (m.attrs[target] & ATTR_READONLY))) m.files.erase(target);
    }
    if (m.afterCommand) m.afterCommand(command);
    return 0;
}

// As runCommand's "del X", by the file's own entry: a read-only one is
// access denied, a hidden or system one not found.
int16_t deleteFoundFile(const FindRecord* rec)
{
    if (!m.directDelete) return -1;
    std::string target = fullPath(rec->name);
    m.directDeletes.push_back(target);
    m.lastCommandFailed = !m.failingCommands.empty() && ("DEL " + target).rfind(m.failingCommands, 0) == 0;
    if (m.lastCommandFailed) return 0;
    uint8_t attr = m.attrs.count(target) ? m.attrs[target] : ATTR_ARCHIVE;
    if (m.files.count(target) == 0 || (attr & (ATTR_HIDDEN | ATTR_SYSTEM)) != 0) {
        consolePrint("File not found\n");
    } else if ((attr & ATTR_READONLY) != 0) {
        consolePrint("Access denied\n");
    } else {
        m.files.erase(target);
    }
    return 0;
}

int16_t commandFailed() { return m.lastCommandFailed; }

void today(DosDate* out) { *out = DosDate{5, 3, 1996, 2}; }
void timeNow(DosTime* out) { *out = DosTime{14, 7, 9, 0}; }

int16_t keyPressed() { return !m.keysOnWait && m.keyPos < m.keys.size(); }

int16_t readKey()
{
    if (m.keyPos >= m.keys.size()) return ' ';
    return int16_t((unsigned char)m.keys[m.keyPos++]);
}

void lineInputStart() {}

int16_t lineInputPeek()
{
    return m.keyPos < m.keys.size() ? int16_t(static_cast<unsigned char>(m.keys[m.keyPos])) : -1;
}

void lineInputTake()
{
    if (m.keyPos < m.keys.size()) m.keyPos++;
}

void lineInputEnter() {}

void consolePrint(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text;
    write(fmt, ap, text);
    va_end(ap);
    if (m.consoleLost) return;
    if (text.size() > m.consoleRoom) {
        m.consoleLost = true;
        return;
    }
    m.consoleRoom -= text.size();
    m.console += text;
}

int16_t consoleLost(int16_t) { return m.consoleLost; }
int16_t consoleIsTerminal() { return m.consoleTerminal ? 1 : 0; }

void userPathName(const char* path, char* buf, int16_t size)
{
    if (size > 0) {
        snprintf(buf, size_t(size), "%s", path);
    }
}

int16_t formatText(char* buf, int16_t size, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, size_t(size), fmt, ap);
    va_end(ap);
    return int16_t(n < 0 ? 0 : (n >= size ? size - 1 : n));
}

struct TextStream {};

TextStream* streamOpen(const char* name, const char* mode)
{
    std::string full = fullPath(name);
    if (m.failOpen.count(full)) return nullptr;
    for (int i = 0; i < 8; i++) {
        Stream& s = m.streams[i];
        if (s.open) continue;
        if (mode[0] == 'r' && !m.files.count(full)) return nullptr;
        s = Stream();
        s.open = true;
        s.name = full;
        s.writing = mode[0] != 'r';
        if (mode[0] == 'w') m.files[full] = "";
        s.data = m.files[full];
        return reinterpret_cast<TextStream*>(&m.streams[i]);
    }
    return nullptr;
}

int16_t streamReadLine(TextStream* ts, char* buf, int16_t size)
{
    Stream& s = *reinterpret_cast<Stream*>(ts);
    if (s.pos >= s.data.size()) return 0;
    int16_t n = 0;
    while (n < size - 1 && s.pos < s.data.size()) {
        char c = s.data[s.pos++];
        buf[n++] = c == 0 ? char(0xFF) : c;  // as the platforms read a NUL
        if (c == '\n') break;
    }
    buf[n] = 0;
    return 1;
}

void streamPrint(TextStream* ts, const char* fmt, ...)
{
    Stream& s = *reinterpret_cast<Stream*>(ts);
    va_list ap;
    va_start(ap, fmt);
    write(fmt, ap, s.data);
    va_end(ap);
}

int16_t streamFlush(TextStream* ts)
{
    Stream& s = *reinterpret_cast<Stream*>(ts);
    if (s.writing) m.files[s.name] = s.data;
    return 0;
}

int16_t streamClose(TextStream* ts)
{
    Stream& s = *reinterpret_cast<Stream*>(ts);
    s.open = false;
    if (s.writing) m.files[s.name] = s.data;
    return m.failClose.count(s.name) ? -1 : 0;
}

uint16_t equipmentList() { return m.equipment; }
uint16_t baseMemory() { return 640; }
uint8_t printerStatus(int16_t port) { return m.printer[port]; }
void dosVersion(DosVersion* out) { *out = m.version; }
const char* programPath() { return m.programPath.c_str(); }
const char* environmentString(int16_t index)
{
    return size_t(index) < m.environment.size() ? m.environment[size_t(index)].c_str() : nullptr;
}

// A small DOS: this program at 1000h up to A000h, its parent the shell at
// 0800h, whose environment lies at 0900h; no EMS manager, no XMS driver.
uint16_t currentProcess() { return 0x1000; }
uint16_t processParent(uint16_t psp) { return m.parents.count(psp) ? m.parents[psp] : 0; }
uint16_t processEnvironment(uint16_t psp) { return psp == 0x0800 ? 0x0900 : 0x2000; }
uint16_t memoryBlockParagraphs(uint16_t segment) { return segment == 0x0900 ? m.shellParagraphs : 0; }
int16_t selectDriveAndCount(int16_t) { return 26; }
uint16_t ownBlockEnd() { return 0xA000; }
void largestFreeBlock(MemoryAnswer* out) { *out = m.memory; }
void releaseBlock(uint16_t segment) { m.released.push_back(segment); }
// An EMS 4.0 manager with its page frame at E000h when setEms was called.
void emsCall(CpuRegs* regs)
{
    uint16_t function = uint16_t(regs->ax >> 8);
    regs->carry = 0;
    regs->ax = m.ems ? 0 : 0x8400;
    if (!m.ems) return;
    if (function == 0x41) regs->bx = 0xE000;
    if (function == 0x42) {
        regs->bx = m.emsFree;
        regs->dx = m.emsTotal;
    }
    if (function == 0x46) regs->ax = 0x0040;
}
int16_t openDevice(const char* name, uint16_t* handle)
{
    if (!m.ems || std::strcmp(name, "EMMXXXX0") != 0) return DOS_FILE_NOT_FOUND;
    *handle = 5;
    return 0;
}
int16_t deviceInfo(uint16_t, uint16_t* info)
{
    if (!m.ems) return DOS_INVALID_HANDLE;
    *info = 0x80;
    return 0;
}
void closeHandle(uint16_t) {}
void multiplexInterrupt(CpuRegs* regs) { regs->ax = 0; }
void callXmsEntry(uint32_t, CpuRegs* regs) { regs->ax = 0; regs->bx = 0x80; }
uint32_t farAddress(const void*, uint16_t) { return 0; }

void endProcess(int16_t code)
{
    exitCode = code;
    std::longjmp(exitPoint, 1);
}
