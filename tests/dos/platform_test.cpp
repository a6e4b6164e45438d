/*
** platform_test.cpp - PLATEST.EXE: the DOS platform's own operations, run in
** DOSBox by harness.py.  It is linked with the DOS platform alone, not the
** core: this file stands in for traxMain.
**
** The harness starts it in C:\ of a drive holding SUB\DEEP\D.TXT and
** SUB\E.TXT, with the arguments "A  BB   C" and the standard input
** "x  yes \r\nno".  Each check prints one line, "ok" or "FAIL" and what it
** got; the last line counts the failures, which are also the exit code.
*/
#include <cstring>

#include "messages/input.h"
#include "platform/dos/dos.h"
#include "platform/platform.h"
#include "run/run.h"

namespace {

int16_t failures;

void report(int16_t ok, const char* what, const char* got)
{
    if (ok) {
        consolePrint("ok   %s\n", what);
    } else {
        failures++;
        consolePrint("FAIL %s: got \"%s\"\n", what, got);
    }
}

void expectText(const char* what, const char* got, const char* expected)
{
    report((int16_t)(strcmp(got, expected) == 0), what, got);
}

void expectNumber(const char* what, int32_t got, int32_t expected)
{
    char text[16];
    formatText(text, (int16_t)sizeof text, "%ld", (long)got);
    report((int16_t)(got == expected), what, text);
}

/* ============================================================ formatting */

/* Each row: the text expected, then the format and its arguments. */
#define FORMAT(expected, ...)                                   \
    do {                                                        \
        char out[64];                                           \
        formatText(out, (int16_t)sizeof out, __VA_ARGS__);      \
        expectText("format " #__VA_ARGS__, out, expected);      \
    } while (0)

void formats()
{
    FORMAT("abc", "%s", "abc");
    FORMAT("A", "%c", 'A');
    FORMAT("-7", "%d", -7);
    FORMAT("0", "%d", 0);
    FORMAT("-12", "%i", -12);
    FORMAT("65535", "%u", 65535u);
    FORMAT("-2147483648", "%ld", -2147483647L - 1);
    FORMAT("4294967295", "%lu", 4294967295UL);
    FORMAT("   42", "%5d", 42);
    FORMAT("  -42", "%5d", -42);
    FORMAT("  3", "%3d", 3);
    FORMAT("  12", "%4d", 12);
    FORMAT("05", "%02d", 5);
    FORMAT("123", "%02d", 123);
    FORMAT("07", "%02u", 7u);
    FORMAT("1088", "%4u", 1088u);
    FORMAT("   ?", "%4s", "?");
    FORMAT("12-24-93", "%8s", "12-24-93");
    FORMAT("   1-2-3", "%8s", "1-2-3");
    FORMAT("         ?", "%10s", "?");
    FORMAT("F3.TXT      ", "%-12s", "F3.TXT");
    FORMAT("WORKDSK    ", "%-11s", "WORKDSK");
    FORMAT("       4", "%8lu", 4UL);
    FORMAT("4294967295", "%8lu", 4294967295UL);
    FORMAT("14841624325", "%llu", 14841624325ULL);
    FORMAT("18446744073709551615", "%llu", 18446744073709551615ULL);
    FORMAT("    8589934592", "%14llu", 8589934592ULL);
    FORMAT("      4096", "%10llu", 4096ULL);
    FORMAT("-4294967296", "%lld", -4294967296LL);
    FORMAT("100000000", "%llX", 0x100000000ULL);
    FORMAT("7 70000 F", "%lu %llu %s", 7UL, 70000ULL, "F");
    FORMAT("          0", "%11ld", 0L);
    FORMAT("         -5", "%11ld", -5L);
    FORMAT("    255968", "%10ld", 255968L);
    FORMAT("16384", "%5ld", 16384L);
    FORMAT("   64", "%5ld", 64L);
    FORMAT("15156", "%4ld", 15156L);
    FORMAT(" 5", "%2ld", 5L);
    FORMAT("ab", "%x", 0xABu);
    FORMAT("  1f", "%4x", 0x1Fu);
    FORMAT("a0", "%2x", 0xA0u);
    FORMAT(" 5", "%2x", 5u);
    FORMAT(" 300", "%4X", 0x300u);
    FORMAT("E0000000", "%lX", 0xE0000000UL);
    FORMAT("100%", "%d%%", 100);
    FORMAT("3    |", "%-5d|", 3);
    FORMAT("-0042", "%05d", -42);
    FORMAT("007", "%.3d", 7);
    FORMAT("ab", "%.2s", "abc");
    FORMAT("   7", "%*d", 4, 7);
    FORMAT("M01 (Pos.2: /lx)", "%s (Pos.%d: %s)", "M01", 2, "/lx");
    FORMAT("C:\\S\\F0.TXT", "%c:%s\\%s", 'C', "\\S", "F0.TXT");

    char cut[5];
    int16_t n = formatText(cut, (int16_t)sizeof cut, "%s", "abcdef");
    expectText("format cut to the buffer", cut, "abcd");
    expectNumber("format gives the length written", n, 4);
}

/* =============================================== start, drives, searching */

void startAndEnvironment(int16_t argc, char** argv)
{
    expectNumber("arguments split at blanks", argc, 4);
    if (argc == 4) {
        expectText("argument 1", argv[1], "A");
        expectText("argument 2", argv[2], "BB");
        expectText("argument 3", argv[3], "C");
    }
    expectText("program path", programPath(), "Y:\\PLATEST.EXE");
    int16_t pathFound = 0;
    const char* s;
    for (int16_t i = 0; (s = environmentString(i)) != 0; i++) {
        if (strncmp(s, "PATH=", 5) == 0) {
            pathFound = 1;
        }
    }
    report(pathFound, "environment holds PATH", "");
    expectNumber("PSP begins with INT 20h", dos::farWord(currentProcess(), 0), 0x20CD);
    expectNumber("PSP word 2 is the shrunk block's end",
                 ownBlockEnd(), currentProcess() + memoryBlockParagraphs(currentProcess()));
    DosVersion v;
    dosVersion(&v);
    expectNumber("DOS version", v.major * 100 + v.minor, 500);
}

void drivesAndDirectories()
{
    char dir[260];
    expectNumber("current drive", currentDrive(), 3);
    expectNumber("change to C:\\SUB\\DEEP", changeDir("C:\\SUB\\DEEP"), 0);
    currentDir(dir);
    expectText("current directory", dir, "C:\\SUB\\DEEP");
    changeDir("..");
    currentDir(dir);
    expectText("current directory after ..", dir, "C:\\SUB");
    report((int16_t)(changeDir("NONE") != 0), "a missing directory is refused", "");
    changeDir("\\");
    currentDir(dir);
    expectText("current directory of a root", dir, "C:\\");
    expectNumber("no drive Q:", setDrive(17), DOS_INVALID_DRIVE);
    expectNumber("still on C:", currentDrive(), 3);
    expectNumber("to Y:", setDrive(25), 0);
    expectNumber("on Y:", currentDrive(), 25);
    setDrive(3);
    DiskSpace space;
    report((int16_t)(diskFree(0, &space) == 0 && space.bytesPerSector == 512), "free space of C:", "");
    expectNumber("free space of no drive", diskFree(17, &space), DOS_INVALID_DRIVE);
}

/* Two searches at once: each keeps its state in its own record. */
void searches()
{
    FindRecord outer;
    FindRecord inner;
    char names[64] = "";
    if (findFirst("C:\\SUB\\*.*", FIND_ALL, &outer) == 0) {
        do {
            strcat(names, outer.name);
            strcat(names, outer.attribute & ATTR_DIRECTORY ? "/ " : " ");
            if (strcmp(outer.name, "DEEP") == 0 && findFirst("C:\\SUB\\DEEP\\*.TXT", 0, &inner) == 0) {
                strcat(names, "[");
                strcat(names, inner.name);
                strcat(names, "] ");
                expectNumber("size of D.TXT", (int32_t)inner.size, 4);
            }
        } while (findNext(&outer) == 0);
    }
    expectText("nested searches", names, "./ ../ DEEP/ [D.TXT] E.TXT ");
    FindRecord none;
    report((int16_t)(findFirst("C:\\SUB\\*.XYZ", FIND_ALL, &none) != 0), "a search without a match", "");
}

/* A second look at a file a search found sees it as it is now, and the
** search goes on where it was. */
void looksAgain()
{
    changeDir("C:\\SUB");
    TextStream* s = streamOpen("LATER.TXT", "wt");
    streamPrint(s, "12345");
    streamClose(s);
    FindRecord rec;
    char names[40] = "";
    if (findFirst("*.TXT", FIND_ALL, &rec) == 0) {
        do {
            strcat(names, rec.name);
            strcat(names, " ");
            if (strcmp(rec.name, "LATER.TXT") == 0) {
                expectNumber("its size as found", (int32_t)rec.size, 5);
                s = streamOpen("LATER.TXT", "at");
                streamPrint(s, "67890");
                streamClose(s);
                expectNumber("a second look at it", lookAgain(&rec), 0);
                expectNumber("its size now", (int32_t)rec.size, 10);
                deleteFile("LATER.TXT");
                expectNumber("a second look at a file deleted since", lookAgain(&rec), 2);
            }
        } while (findNext(&rec) == 0);
    }
    report((int16_t)(strstr(names, "E.TXT ") != 0 && strstr(names, "LATER.TXT ") != 0), "the search went on",
           names);
    changeDir("\\");
}

/* ============================================================== streams */

void streams()
{
    TextStream* s = streamOpen("C:\\LINES.TXT", "wt");
    report((int16_t)(s != 0), "create a text file", "");
    streamPrint(s, "a\nb\rc\n%s", "d\x1Azz");
    expectNumber("close it", streamClose(s), 0);
    uint8_t attr = 0;
    expectNumber("it exists", exists("C:\\LINES.TXT"), 0);
    getAttributes("C:\\LINES.TXT", &attr);
    report((int16_t)((attr & ATTR_DIRECTORY) == 0), "it is a file", "");

    s = streamOpen("C:\\LINES.TXT", "rt");
    char line[16];
    char all[64] = "";
    while (streamReadLine(s, line, (int16_t)sizeof line)) {
        strcat(all, "<");
        strcat(all, line);
        strcat(all, ">");
    }
    streamClose(s);
    expectText("lines read back: CR LF, a lone CR, Ctrl-Z", all, "<a\n><b\rc\n><d>");

    s = streamOpen("C:\\LINES.TXT", "rt");
    char part[3];
    streamReadLine(s, part, (int16_t)sizeof part);
    expectText("a line cut to the buffer", part, "a\n");
    streamClose(s);

    expectNumber("rename", renameFile("C:\\LINES.TXT", "C:\\MOVED.TXT"), 0);
    report((int16_t)(renameFile("C:\\SUB\\E.TXT", "C:\\MOVED.TXT") != 0), "rename onto a file is refused", "");
    expectNumber("delete", deleteFile("C:\\MOVED.TXT"), 0);
    report((int16_t)(exists("C:\\MOVED.TXT") != 0), "it is gone", "");
    report((int16_t)(streamOpen("C:\\NODIR\\X.TXT", "wt") == 0), "a file in a missing directory", "");
    TextStream* nul = streamOpen("NUL", "wt");
    streamPrint(nul, "nothing\n");
    expectNumber("the NUL device", streamClose(nul), 0);
}

/* ===================================================== keys and words */

void input()
{
    expectNumber("a key is waiting", keyPressed(), 1);
    expectNumber("the key", readKey(), 'x');
    char word[8];
    expectNumber("a word", readWord(word, (int16_t)sizeof word), 1);
    expectText("the word", word, "yes");
    readWord(word, (int16_t)sizeof word);
    expectText("the word of the next line", word, "no");
    expectNumber("no more words", readWord(word, (int16_t)sizeof word), 0);
    expectNumber("no key is waiting", keyPressed(), 0);
    expectNumber("a blank at the end of input", readKey(), ' ');
}

/* ======================================================== EMS and XMS */

void expandedMemory()
{
    uint16_t handle = 0;
    expectNumber("open EMMXXXX0", openDevice("EMMXXXX0", &handle), 0);
    uint16_t info = 0;
    deviceInfo(handle, &info);
    closeHandle(handle);
    report((int16_t)((info & 0x80) != 0), "EMMXXXX0 is a device", "");

    CpuRegs r = {};
    r.ax = 0x4100;
    emsCall(&r);
    uint16_t frame = r.bx;
    expectNumber("page frame", frame, 0xE000);
    r = CpuRegs{};
    r.ax = 0x4300;
    r.bx = 1;
    emsCall(&r);
    uint16_t pages = r.dx;
    expectNumber("allocate a page", r.ax >> 8, 0);
    r = CpuRegs{};
    r.ax = 0x4400;
    r.bx = 0;
    r.dx = pages;
    emsCall(&r);
    expectNumber("map it", r.ax >> 8, 0);
    farWrite(frame, 0x10, "EMS!", 4);
    char back[5] = "";
    farRead(back, frame, 0x10, 4);
    expectText("read back through the frame", back, "EMS!");
    r = CpuRegs{};
    r.ax = 0x4500;
    r.dx = pages;
    emsCall(&r);
    expectNumber("free it", r.ax >> 8, 0);
}

uint16_t pattern[1024];
uint16_t copy[1024];
uint8_t move[16];

void putMove(int16_t at, uint32_t v, int16_t bytes)
{
    for (int16_t i = 0; i < bytes; i++) {
        move[at + i] = (uint8_t)(v >> (8 * i));
    }
}

void extendedMemory()
{
    CpuRegs r = {};
    r.ax = 0x4300;
    multiplexInterrupt(&r);
    expectNumber("XMS driver", r.ax & 0xFF, 0x80);
    r = CpuRegs{};
    r.ax = 0x4310;
    multiplexInterrupt(&r);
    uint32_t entry = ((uint32_t)r.es << 16) | r.bx;

    r = CpuRegs{};
    r.ax = 0x0900;
    r.dx = 2;
    callXmsEntry(entry, &r);
    uint16_t handle = r.dx;
    expectNumber("allocate 2 KB", r.ax, 1);
    for (int16_t k = 0; k < 1024; k++) {
        pattern[k] = (uint16_t)(k * 7 + 1);
    }
    putMove(0, 2048, 4);
    putMove(4, 0, 2);
    putMove(6, farAddress(pattern, sizeof pattern), 4);
    putMove(10, handle, 2);
    putMove(12, 0, 4);
    uint32_t record = farAddress(move, sizeof move);
    r = CpuRegs{};
    r.ax = 0x0B00;
    r.ds = (uint16_t)(record >> 16);
    r.si = (uint16_t)record;
    callXmsEntry(entry, &r);
    expectNumber("move into the block", r.ax, 1);

    putMove(4, handle, 2);
    putMove(6, 0, 4);
    putMove(10, 0, 2);
    putMove(12, farAddress(copy, sizeof copy), 4);
    r = CpuRegs{};
    r.ax = 0x0B00;
    r.ds = (uint16_t)(record >> 16);
    r.si = (uint16_t)record;
    callXmsEntry(entry, &r);
    expectNumber("move out of the block", r.ax, 1);
    report((int16_t)(memcmp(pattern, copy, sizeof copy) == 0), "the words came back", "");

    r = CpuRegs{};
    r.ax = 0x0A00;
    r.dx = handle;
    callXmsEntry(entry, &r);
    expectNumber("free the block", r.ax, 1);
}

/* ============================================================== console */

/* The harness sends standard output into a file: IOCTL 4400h on handle 1
** finds no device there, so the walk draws no spinner.  Every DOS path is
** shown to the user as it is. */
void consoleKind()
{
    expectNumber("standard output into a file is no terminal", consoleIsTerminal(), 0);
    char shown[16];
    userPathName("C:\\TRAX.MSG", shown, (int16_t)sizeof shown);
    expectText("a DOS path is shown as it is", shown, "C:\\TRAX.MSG");
    userPathName("C:\\SUB\\TRAX.MSG", shown, 8);
    expectText("cut to the buffer", shown, "C:\\SUB\\");
}

} // namespace

int16_t traxMain(int16_t argc, char** argv)
{
    formats();
    startAndEnvironment(argc, argv);
    drivesAndDirectories();
    searches();
    looksAgain();
    streams();
    input();
    expandedMemory();
    extendedMemory();
    consoleKind();
    consolePrint("platform test: %d failed\n", failures);
    return failures;
}
