// The scripted machine behind the seam, for the core's tests.
#include "fake_platform.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/platform.h"
#include "run/run.h"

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
    std::set<std::string> failClose;
    std::set<std::string> failOpen;
    std::string keys;
    size_t keyPos = 0;
    std::string console;
    uint8_t printer[3] = {0x01, 0x01, 0x01};
    std::string programPath = "C:\\TOOLS\\TRAX.EXE";
    Stream streams[8];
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

void addDir(const std::string& path) { m.knownDirs.insert(upper(path)); }
std::string currentOf(char drive) { return std::string(1, drive) + ":" + m.dirs[drive]; }
char current() { return m.current; }
void setFile(const std::string& path, const std::string& content) { m.files[fullPath(path)] = content; }
bool hasFile(const std::string& path) { return m.files.count(fullPath(path)) != 0; }
std::string file(const std::string& path) { return m.files[fullPath(path)]; }
void failCloseOf(const std::string& path) { m.failClose.insert(fullPath(path)); }
void failOpenOf(const std::string& path) { m.failOpen.insert(fullPath(path)); }
void setKeys(const std::string& keys) { m.keys = keys; m.keyPos = 0; }
std::string keysLeft() { return m.keys.substr(m.keyPos); }
void setPrinterStatus(int port, uint8_t status) { m.printer[port] = status; }
void setProgramPath(const std::string& path) { m.programPath = path; }
std::string output() { return m.console; }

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

int16_t findFirst(const char*, uint16_t, FindRecord*) { return 18; }
int16_t findNext(FindRecord*) { return 18; }

int16_t changeDir(const char* path)
{
    std::string full = fullPath(path);
    if (m.knownDirs.count(full) == 0) return 3;
    m.dirs[full[0]] = full.substr(2);
    return 0;
}

void currentDir(char* buf)
{
    std::snprintf(buf, 260, "%c:%s", m.current, m.dirs[m.current].c_str());
}

int16_t currentDrive() { return int16_t(m.current - 'A' + 1); }

int16_t setDrive(int16_t drive)
{
    char letter = char('A' + drive - 1);
    if (drive < 1 || drive > 26 || m.drives.find(letter) == std::string::npos) return -1;
    m.current = letter;
    return 0;
}

int16_t diskFree(int16_t, DiskSpace*) { return -1; }

int16_t getAttributes(const char* path, uint8_t* attr)
{
    if (!m.files.count(fullPath(path))) return 2;
    *attr = ATTR_ARCHIVE;
    return 0;
}

int16_t setAttributes(const char* path, uint8_t) { return m.files.count(fullPath(path)) ? 0 : 2; }
int16_t exists(const char* path) { return m.files.count(fullPath(path)) ? 0 : 2; }

int16_t renameFile(const char* from, const char* to)
{
    std::string f = fullPath(from), t = fullPath(to);
    if (!m.files.count(f) || m.files.count(t)) return 5;
    m.files[t] = m.files[f];
    m.files.erase(f);
    return 0;
}

int16_t deleteFile(const char* path) { return m.files.erase(fullPath(path)) ? 0 : 2; }
int16_t removeDir(const char*) { return 5; }
int16_t runCommand(const char*) { return 0; }

void today(DosDate* out) { *out = DosDate{5, 3, 1996, 2}; }
void timeNow(DosTime* out) { *out = DosTime{14, 7, 9, 0}; }

int16_t keyPressed() { return m.keyPos < m.keys.size(); }

int16_t readKey()
{
    if (m.keyPos >= m.keys.size()) return ' ';
    return int16_t((unsigned char)m.keys[m.keyPos++]);
}

int16_t readWord(char* buf, int16_t size)
{
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (m.keyPos < m.keys.size() && space(m.keys[m.keyPos])) m.keyPos++;
    int16_t n = 0;
    while (m.keyPos < m.keys.size() && !space(m.keys[m.keyPos])) {
        char c = m.keys[m.keyPos++];
        if (n < size - 1) buf[n++] = c;
    }
    buf[n] = 0;
    return n > 0;
}

void consolePrint(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    write(fmt, ap, m.console);
    va_end(ap);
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
        buf[n++] = c;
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

int16_t streamClose(TextStream* ts)
{
    Stream& s = *reinterpret_cast<Stream*>(ts);
    s.open = false;
    if (s.writing) m.files[s.name] = s.data;
    return m.failClose.count(s.name) ? -1 : 0;
}

uint16_t equipmentList() { return 0; }
uint16_t baseMemory() { return 640; }
uint8_t printerStatus(int16_t port) { return m.printer[port]; }
void dosVersion(DosVersion* out) { *out = DosVersion{5, 0}; }
const char* programPath() { return m.programPath.c_str(); }
const char* environmentString(int16_t) { return nullptr; }

void endProcess(int16_t code)
{
    exitCode = code;
    std::longjmp(exitPoint, 1);
}
