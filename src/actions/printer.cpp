/*
** printer.cpp - choosing the printer port of /lpt.
*/
#include "actions/printer.h"

#include "actions/streams.h"
#include "messages/catalog.h"
#include "messages/console.h"
#include "messages/input.h"
#include "base/home.h"
#include "walk/walk.h"
#include "platform/platform.h"
#include "base/settings.h"
#include "base/text.h"

/* Status bits: 01h time-out, 08h I/O error, 10h selected, 20h out of paper,
** 80h not busy. */
int16_t printerIsReady(uint8_t status)
{
    return (int16_t)((status & 0x29) == 0 && (status & 0x90) == 0x90);
}

void choosePrinter(int16_t first, int16_t limit, int16_t ask)
{
    int16_t ready = 0;
    for (int16_t port = first; port < limit; port++) {
        ready = printerIsReady(printerStatus(port));
        if (ask) {
            consolePrint("LPT%d ok ?:  %s\n", port + 1,
                         ready ? catalog.yesWord : catalog.noWord);
        }
    }
    if (!ask) {
        settings.printerReady = ready;
        settings.printerPort = limit;
        return;
    }
    consolePrint("%s%d)?: ", eText(E_PRINTER_PORT), limit);
    char reply[TEXT_WIDTH];
    int32_t n = 0;
    if (!readWord(reply, (int16_t)sizeof reply) || !readInteger(reply, &n)) {
        settings.printerPort = limit;
        settings.printerReady = 0;
        return;
    }
    settings.printerPort = (int16_t)n;
    settings.printerReady = (int16_t)(n >= 1 && n <= PRINTER_PORTS &&
                                      printerIsReady(printerStatus((int16_t)(n - 1))));
}

void readPrinterSwitch(const char* arg)
{
    settings.printerWanted = 1;
    settings.longList = 1;
    if (arg[4] == 'x') {
        choosePrinter(0, PRINTER_PORTS, 1);
        return;
    }
    int32_t n = readDecimal(arg + 4, -1);
    if (n >= 1 && n <= PRINTER_PORTS) {
        choosePrinter((int16_t)(n - 1), (int16_t)n, 0);
    } else {
        settings.printerReady = 0;
        settings.printerPort = (int16_t)n;
    }
}

/* A printed page holds this many lines of the file under its head. */
static const int16_t PRINTED_PAGE_LINES = 58;

/* A file is read at most this many characters at a time. */
static const int16_t PRINT_READ_MAX = 126;

static void writePageHead(TextStream* printer, int16_t page, const char* path)
{
    writeStampLine(printer);
    if (settings.commentGiven) {
        streamPrint(printer, "%s\n", settings.commentText);
    }
    streamPrint(printer, "%s: %d - %s %s\n\n", eText(E_PAGE), page, eText(E_FILE), path);
    streamPrint(printer, "-----------------------------------------------------------------------------\n");
}

static void printLines(TextStream* file, TextStream* printer, const char* path)
{
    int16_t page = 1;
    int16_t lines = 0;
    writePageHead(printer, page, path);
    char line[PRINT_READ_MAX + 1];
    while (streamReadLine(file, line, (int16_t)sizeof line)) {
        streamPrint(printer, "%s", line);
        if (++lines == PRINTED_PAGE_LINES) {
            streamPrint(printer, "\f");
            writePageHead(printer, ++page, path);
            lines = 0;
        }
    }
}

/* The path is kept whole: a cut one would name another file or none. */
void printFile(const char* name)
{
    char path[DOS_PATH_SIZE];
    joinPath(path, (int16_t)sizeof path, walk.curDir, name);
    consolePrint("\n%s %s %s ", eText(E_FILE), path, eText(E_PRINT_QUESTION));
    if (!askYesNo()) {
        consolePrint("\n");
        return;
    }
    char device[8];
    formatText(device, (int16_t)sizeof device, "LPT%d", settings.printerPort);
    streams.printer = streamOpen(device, "wt");
    if (streams.printer == 0) {
        consolePrint("SYS0007: %s (LPT%d)\n\a", mText(M_PRINTER_NOT_READY), settings.printerPort);
        errorExit(7);
    }
    TextStream* file = streamOpen(path, "rt");
    if (file == 0) {
        consolePrint("SYS0006: %s (%s)\n\a", mText(M_CANNOT_OPEN_FILE), path);
        errorExit(6);
    }
    consolePrint("%s  %s ...", eText(E_PRINTING), path);
    printLines(file, streams.printer, path);
    streamClose(file);
    streamPrint(streams.printer, "<EOF>");
    streamPrint(streams.printer, "\f\n");
    /* A printout that did not reach the printer (a full disk, a failing
    ** print queue) is the printer's failure, never [ok]. */
    int16_t lost = streamClose(streams.printer);
    streams.printer = 0;
    if (lost != 0) {
        consolePrint("\nSYS0007: %s (LPT%d)\n\a", mText(M_PRINTER_NOT_READY), settings.printerPort);
        errorExit(7);
    }
    consolePrint("[ok]\n");
}
