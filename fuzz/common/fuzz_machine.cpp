#include "fuzz_machine.h"

#include <algorithm>

#include "fake_platform.h"
#include "messages/catalog.h"
#include "platform/platform.h"
#include "base/home.h"
#include "testmsg.h"

namespace fuzzmachine {

const char* const PROGRAM = "C:\\TOOLS\\TRAX.EXE";

void setUp()
{
    fake::reset();
    fake::setDrives("CDE");
    fake::setCurrent('C', "\\WORK");
    testmsg::install();

    fake::setFile("C:\\WORK\\NOTES.TXT", "first line\r\nsecond line\r\n");
    fake::setFile("C:\\WORK\\L.LST", "C:\\TEXT\\*.BAK\r\n\r\nD:\\DATA\\LE[AB]*.DOC\r\n*.TXT\r\n");
    fake::setFile("C:\\TEXT\\LETTER.DOC", "Dear Sir,\n");
    fake::setFile("C:\\TEXT\\LEA.DOC", "a");
    fake::setFile("C:\\TEXT\\LEB.DOC", "bb");
    fake::setFile("C:\\TEXT\\OLD.BAK", "old");
    fake::setDate("C:\\TEXT\\OLD.BAK", 0x1A8F);  // 15-04-93
    fake::setFile("C:\\TEXT\\BIG.DAT");
    fake::setSize("C:\\TEXT\\BIG.DAT", 3000000000u);
    fake::setFile("C:\\TEXT\\ARCHIVE\\NOTE.BAK", "kept");
    fake::setAttr("C:\\TEXT\\ARCHIVE\\NOTE.BAK", 0x21);  // read-only
    fake::setFile("C:\\TEXT\\ARCHIVE\\HIDDEN.SYS", "h");
    fake::setAttr("C:\\TEXT\\ARCHIVE\\HIDDEN.SYS", 0x26);
    fake::setFile("C:\\TEMP\\A.TMP", "tmp");
    fake::setFile("C:\\TEMP\\SUB\\B.TMP", "tmp");
    fake::addDir("C:\\TEMP\\EMPTY");
    // Deep enough that a command with three paths cannot fit.
    fake::setFile("C:\\DEEP\\LONGNAME1\\LONGNAME2\\LONGNAME3\\LONGNAME4\\LONGNAME5\\FILE.TXT", "deep");

    fake::setFile("D:\\README", "read me");
    fake::setFile("D:\\DATA\\LEA.DOC", "1");
    fake::setFile("D:\\DATA\\REPORT.DOC", "report");
    fake::setFile("D:\\DATA\\X.BAK", "x");
    fake::addDir("D:\\DATA\\EMPTY");
    fake::addDir("D:\\LOCKED\\INNER");
    fake::failChangeDirInto("D:\\LOCKED");

    fake::setLabel('E', "ARCHIVE");
    fake::setFile("E:\\X.BAK", "e");
    // Disk images: together more bytes than a signed 32-bit count holds.
    fake::setFile("E:\\IMAGES\\DISK1.IMG");
    fake::setSize("E:\\IMAGES\\DISK1.IMG", 1500000000u);
    fake::setFile("E:\\IMAGES\\DISK2.IMG");
    fake::setSize("E:\\IMAGES\\DISK2.IMG", 1500000000u);

    fake::setPrinterStatus(0, 0x90);
    fake::setPrinterStatus(1, 0x01);
    fake::setPrinterStatus(2, 0x90);
    fake::setEquipment(0x4061);
    fake::setEnvironment({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\TOOLS", "PROMPT=$P$G"});

    // Core calls made directly find their texts as in a run.
    buildMessageFileName(PROGRAM);
    if (fake::runCore(loadMessages) != -1) __builtin_trap();
}

std::string text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> split(const std::string& input, size_t limit)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : input) {
        if (c != 0 && c != '\n') {
            piece += c;
            continue;
        }
        pieces.push_back(piece);
        piece.clear();
        if (pieces.size() == limit) return pieces;
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

void cutAt(std::string* input, char mark, std::string* tail)
{
    size_t at = input->find(mark);
    if (at == std::string::npos) {
        tail->clear();
        return;
    }
    *tail = input->substr(at + 1);
    input->resize(at);
}

std::vector<char> exactCopy(const std::string& text)
{
    std::vector<char> copy(text.size() + 1, 0);
    std::copy(text.begin(), text.end(), copy.begin());
    return copy;
}

static bool documentedExit(int code)
{
    for (int known : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255})
        if (code == known) return true;
    return false;
}

int runChecked(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), PROGRAM);
    int code = fake::runTrax(argv);
    if (!documentedExit(code)) __builtin_trap();
    // The start drive is current again, and so is the start directory
    // unless a delete of all files took it away.
    if (fake::current() != 'C') __builtin_trap();
    FindRecord home;
    if (findFirst("C:\\WORK", FIND_ALL, &home) == 0 && fake::currentOf('C') != "C:\\WORK") __builtin_trap();
    return code;
}

void checkCommandLengths()
{
    for (const std::string& command : fake::commandsRun())
        if (command.size() > 127) __builtin_trap();
}

}  // namespace fuzzmachine
