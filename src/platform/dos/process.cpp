/*
** process.cpp - the start of the program, its command line and environment,
** the end, the process and memory records, and the command interpreter.
**
** Sections
**   1. The call gate
**   2. Start: arguments and the program's path
**   3. Environment
**   4. End
**   5. Process and memory records
**   6. Command interpreter
*/
#include <cstring>

#include "platform/dos/dos.h"
#include "run/run.h"

/* ======================================================= 1. The call gate */

DosRegs dos::regs()
{
    DosRegs r;
    memset(&r, 0, sizeof r);
    r.ds = dataSegment();
    r.es = r.ds;
    return r;
}

void dos::interrupt(uint8_t vector, DosRegs* r)
{
    uint32_t entry = 0;
    farRead(&entry, 0, (uint32_t)vector * 4, 4);
    dosCall(entry, r, 1);
}

int16_t dos::dos21(DosRegs* r)
{
    interrupt(0x21, r);
    return (int16_t)((r->flags & FLAG_CARRY) != 0);
}

int16_t dos::dosWithName(uint8_t function, uint8_t al, const char* text, DosRegs* r)
{
    r->ax = (uint16_t)((function << 8) | al);
    r->dx = offsetOf(text);
    return dos21(r) ? (int16_t)(r->ax == 0 ? 0xFF : r->ax) : 0;
}

uint8_t dos::farByte(uint16_t segment, uint16_t offset)
{
    uint8_t b = 0;
    farRead(&b, segment, offset, 1);
    return b;
}

uint16_t dos::farWord(uint16_t segment, uint16_t offset)
{
    uint16_t w = 0;
    farRead(&w, segment, offset, 2);
    return w;
}

/* ========================================= 2. Start: arguments and path */

namespace {

const int16_t ARGS_MAX = COMMAND_LINE_MAX / 2 + 2;
const int16_t PROGRAM_PATH_MAX = 128;

uint16_t pspSegment;
char tail[COMMAND_LINE_MAX + 1];
char* argv[ARGS_MAX + 1];
char programPathText[PROGRAM_PATH_MAX];

/* The offset of the byte after the environment's double zero: the word
** count and the program's path follow it (DOS 3.0 and later). */
uint16_t environmentEnd(uint16_t env)
{
    uint16_t at = 0;
    while (dos::farByte(env, at) != 0) {
        while (dos::farByte(env, at) != 0) {
            at++;
        }
        at++;
    }
    return (uint16_t)(at + 1);
}

void readProgramPath()
{
    uint16_t env = dos::farWord(pspSegment, 0x2C);
    programPathText[0] = 0;
    if (env != 0) {
        uint16_t at = environmentEnd(env);
        if (dos::farWord(env, at) >= 1) {
            at = (uint16_t)(at + 2);
            int16_t n = 0;
            char c;
            while (n < PROGRAM_PATH_MAX - 1 && (c = (char)dos::farByte(env, at)) != 0) {
                programPathText[n++] = c;
                at++;
            }
            programPathText[n] = 0;
        }
    }
    if (programPathText[0] == 0) {
        /* Before DOS 3 the path is not kept: the program is taken to stand
        ** in the current directory. */
        currentDir(programPathText);
        if (programPathText[strlen(programPathText) - 1] != '\\') {
            strcat(programPathText, "\\");
        }
        strcat(programPathText, "TRAX.EXE");
    }
}

/* The command tail at PSP:80h, split at blanks (spaces and tabs). */
int16_t splitTail()
{
    uint8_t length = dos::farByte(pspSegment, 0x80);
    if (length > COMMAND_LINE_MAX) {
        length = COMMAND_LINE_MAX;
    }
    farRead(tail, pspSegment, 0x81, length);
    tail[length] = 0;
    char* cr = strchr(tail, '\r');
    if (cr != 0) {
        *cr = 0;
    }
    int16_t argc = 0;
    argv[argc++] = programPathText;
    char* p = tail;
    while (argc < ARGS_MAX) {
        while (*p == ' ' || *p == '\t') {
            p++;
        }
        if (*p == 0) {
            break;
        }
        argv[argc++] = p;
        while (*p != 0 && *p != ' ' && *p != '\t') {
            p++;
        }
        if (*p != 0) {
            *p++ = 0;
        }
    }
    argv[argc] = 0;
    return argc;
}

} // namespace

uint16_t dos::psp()
{
    return pspSegment;
}

extern "C" {
typedef void (*Initializer)();
extern Initializer __init_array_start[];
extern Initializer __init_array_end[];

TRAX_NORETURN void dosMain(uint32_t psp);
}

/* Called by start.asm with the stack, DS and the zeroed data ready. */
void dosMain(uint32_t psp)
{
    pspSegment = (uint16_t)psp;
    for (Initializer* f = __init_array_start; f < __init_array_end; f++) {
        (*f)();
    }
    readProgramPath();
    int16_t argc = splitTail();
    endProcess(traxMain(argc, argv));
}

const char* programPath()
{
    return programPathText;
}

/* On DOS every path lies on a drive the user knows. */
void userPathName(const char* path, char* buf, int16_t size)
{
    int16_t n = 0;
    while (n < size - 1 && path[n] != 0) {
        buf[n] = path[n];
        n++;
    }
    if (size > 0) {
        buf[n] = 0;
    }
}

/* ========================================================= 3. Environment */

namespace {

/* An environment string is handed out in this buffer, cut to its size. */
const int16_t ENV_TEXT_MAX = 512;
char envText[ENV_TEXT_MAX];

} // namespace

const char* environmentString(int16_t index)
{
    if (index < 0) {
        return 0;
    }
    uint16_t env = dos::farWord(pspSegment, 0x2C);
    if (env == 0) {
        return 0;
    }
    uint16_t at = 0;
    for (int16_t i = 0; i < index; i++) {
        if (dos::farByte(env, at) == 0) {
            return 0;
        }
        while (dos::farByte(env, at) != 0) {
            at++;
        }
        at++;
    }
    int16_t n = 0;
    char c;
    while ((c = (char)dos::farByte(env, at)) != 0) {
        if (n < ENV_TEXT_MAX - 1) {
            envText[n++] = c;
        }
        at++;
    }
    envText[n] = 0;
    return n == 0 ? 0 : envText;
}

int16_t dos::environmentValue(const char* name, char* buf, int16_t size)
{
    size_t length = strlen(name);
    const char* s;
    for (int16_t i = 0; (s = environmentString(i)) != 0; i++) {
        if (strncmp(s, name, length) == 0 && s[length] == '=') {
            const char* value = s + length + 1;
            int16_t n = 0;
            while (value[n] != 0 && n < size - 1) {
                buf[n] = value[n];
                n++;
            }
            buf[n] = 0;
            return 1;
        }
    }
    buf[0] = 0;
    return 0;
}

/* ================================================================= 4. End */

void endProcess(int16_t code)
{
    dos::consoleFlush();
    for (;;) {
        DosRegs r = dos::regs();
        r.ax = (uint16_t)(0x4C00 | (uint8_t)code);
        dos::dos21(&r);
    }
}

/* ============================================ 5. Process and memory records */

uint16_t currentProcess()
{
    DosRegs r = dos::regs();
    r.ax = 0x6200;
    dos::dos21(&r);
    return r.bx;
}

uint16_t processParent(uint16_t psp)
{
    return dos::farWord(psp, 0x16);
}

uint16_t processEnvironment(uint16_t psp)
{
    return dos::farWord(psp, 0x2C);
}

uint16_t memoryBlockParagraphs(uint16_t segment)
{
    return dos::farWord((uint16_t)(segment - 1), 3);
}

int16_t selectDriveAndCount(int16_t drive)
{
    DosRegs r = dos::regs();
    r.ax = 0x0E00;
    r.dx = (uint16_t)(uint8_t)(drive - 1);
    dos::dos21(&r);
    return (int16_t)(r.ax & 0xFF);
}

uint16_t ownBlockEnd()
{
    return dos::farWord(pspSegment, 0x02);
}

void largestFreeBlock(MemoryAnswer* out)
{
    DosRegs r = dos::regs();
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    if (dos::dos21(&r)) {
        out->error = r.ax;
        out->value = r.bx;
    } else {
        out->error = 0;
        out->value = r.ax;
    }
}

void releaseBlock(uint16_t segment)
{
    DosRegs r = dos::regs();
    r.ax = 0x4900;
    r.es = segment;
    dos::dos21(&r);
}

/* ================================================== 6. Command interpreter */

namespace {

/* EXEC's parameter block: the environment to copy (0: this program's), the
** command tail and the two FCBs, each a far pointer. */
struct ExecBlock {
    uint16_t environment;
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
} __attribute__((packed));

/* An unopened FCB: current drive, blank name. */
uint8_t blankFcb[37];

/* " /C " goes before the command in the tail. */
const char* const TAIL_SWITCH = " /C ";

} // namespace

int16_t commandLineMax()
{
    return COMMAND_LINE_MAX;
}

/* COMMAND.COM tells no more than its messages. */
int16_t commandFailed()
{
    return 0;
}

/* COMMAND.COM runs every DEL: its messages and its rules are the ones the
** user knows, so the line goes to it. */
int16_t deleteFoundFile(const FindRecord*)
{
    return -1;
}

int16_t runCommand(const char* command)
{
    char interpreter[PROGRAM_PATH_MAX];
    if (!dos::environmentValue("COMSPEC", interpreter, (int16_t)sizeof interpreter)) {
        strcpy(interpreter, "\\COMMAND.COM");
    }
    /* The tail: its length, the text, and CR, all in 128 bytes. */
    size_t length = strlen(TAIL_SWITCH) + strlen(command);
    if (length > 126) {
        return -1;
    }
    char execTail[128];
    execTail[0] = (char)length;
    strcpy(execTail + 1, TAIL_SWITCH);
    strcat(execTail + 1, command);
    execTail[1 + length] = '\r';

    memset(blankFcb, 0, sizeof blankFcb);
    memset(blankFcb + 1, ' ', 11);
    uint16_t ds = dataSegment();
    ExecBlock block = {0,
                       dos::offsetOf(execTail), ds,
                       dos::offsetOf(blankFcb), ds,
                       dos::offsetOf(blankFcb), ds};
    dos::consoleFlush();
    DosRegs r = dos::regs();
    r.ax = 0x4B00;
    r.dx = dos::offsetOf(interpreter);
    r.bx = dos::offsetOf(&block);
    if (dos::dos21(&r)) {
        return -1;
    }
    r = dos::regs();
    r.ax = 0x4D00;
    dos::dos21(&r);
    return (int16_t)(r.ax & 0xFF);
}
