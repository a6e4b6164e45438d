/*
** printer.cpp - choosing the printer port of /lpt.
*/
#include "actions/printer.h"

#include "messages/catalog.h"
#include "platform/platform.h"
#include "run/settings.h"
#include "run/text.h"

/* Status bits: 01h time-out, 08h I/O error, 10h selected, 20h out of paper,
** 80h not busy. */
int16_t printerIsReady(uint8_t status)
{
    return (int16_t)((status & 0x29) == 0 && (status & 0x90) == 0x90);
}

static int16_t digitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return (int16_t)(c - '0');
    }
    c = lowerChar(c);
    if (c >= 'a' && c <= 'f') {
        return (int16_t)(c - 'a' + 10);
    }
    return 99;
}

int16_t readInteger(const char* text, int32_t* value)
{
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    int16_t negative = 0;
    if (*text == '-' || *text == '+') {
        negative = (int16_t)(*text == '-');
        text++;
    }
    int16_t base = 10;
    int16_t digits = 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && digitValue(text[2]) < 16) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    int32_t n = 0;
    for (; digitValue(*text) < base; text++, digits++) {
        if (n < 0x7FFFFFF) {
            n = n * base + digitValue(*text);
        }
    }
    *value = negative ? -n : n;
    return (int16_t)(digits > 0);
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
    consolePrint("%s%d)?: ", eText(10), limit);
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

void printFile(const char* name)
{
    /* Printing comes with the host's printer ports. */
    (void)name;
}
