/*
** command.h - the /c: command template and the command built for each file.
*/
#ifndef TRAX_COMMAND_H
#define TRAX_COMMAND_H

#include <cstdint>

#include "platform/platform.h"
#include "walk/match.h"

const int16_t TEMPLATE_PARTS = 3;
/* A part holds the whole template, a blank added and its zero. */
const int16_t TEMPLATE_PART_SIZE = TEMPLATE_MAX + 3;

/* The template split at its '!' marks. */
extern char CommandTemplate[TEMPLATE_PARTS][TEMPLATE_PART_SIZE];

/* Reads a /c: argument into CommandTemplate, whole: a template without
** '!' ends the run with 3 after the help; one longer than templateLimit(),
** or with text after its third part, ends it with 1. */
void parseTemplate(const char* arg);

/* An empty template (for a run in process). */
void resetCommandTemplate();

/* Builds the command of a matched file and runs or writes it. */
void executeCommand(const FileRecord* file);

/* Sets fileCommand, deleteCommand, deleteEvery and deleteAll from the
** template's parts. */
void detectFileCommand();

/* The most characters a /c: template may hold after its "/c:". */
int16_t templateLimit();

#endif
