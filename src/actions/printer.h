/*
** printer.h - choosing the printer port of /lpt.
*/
#ifndef TRAX_PRINTER_H
#define TRAX_PRINTER_H

#include <cstdint>

const int16_t PRINTER_PORTS = 3;

/* 1 when a BIOS printer status byte means ready. */
int16_t printerIsReady(uint8_t status);

/* Tests the ports from `first` to `limit` - 1 (0 = LPT1) and sets
** printerReady and printerPort; with `ask` the user chooses the port. */
void choosePrinter(int16_t first, int16_t limit, int16_t ask);

/* The /lpt switch: /lptx asks, /lptN takes port N. */
void readPrinterSwitch(const char* arg);

/* Prints file `name` of walk.curDir on the chosen printer, after asking. */
void printFile(const char* name);

#endif
