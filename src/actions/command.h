/*
** command.h - the /c: command template and the command built for each file.
*/
#ifndef TRAX_COMMAND_H
#define TRAX_COMMAND_H

#include <cstdint>

const int16_t TEMPLATE_PARTS = 3;
const int16_t TEMPLATE_PART_SIZE = 60;

/* The template split at its '!' marks. */
extern char CommandTemplate[TEMPLATE_PARTS][TEMPLATE_PART_SIZE];

/* Reads a /c: argument into CommandTemplate; a template without '!' ends
** the run with 3 after the help. */
void parseTemplate(const char* arg);

/* An empty template (for a run in process). */
void resetCommandTemplate();

/* Builds the command of the current file and runs or writes it. */
void executeCommand();

/* Sets fileCommand and deleteAll from the template's parts. */
void detectFileCommand();

#endif
