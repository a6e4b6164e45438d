/*
** options.h - reading the command line, and the question before deleting
** all files with the answers a run remembers.
*/
#ifndef TRAX_OPTIONS_H
#define TRAX_OPTIONS_H

#include <cstdint>

/* Asks whether all files of the walk's drives and start directory are to
** be deleted, naming each of them as the walk will resolve it, and saying
** whether the emptied directories go too (`removesDirs`); 1 for yes.  q
** aborts the run. */
int16_t askDeleteAll(int16_t removesDirs);

/* The answer an earlier question of the run before deleting all files gave for the same
** directories and the same `removesDirs`: 1 yes, 0 no, -1 none. */
int16_t rememberedAnswer(int16_t removesDirs);

/* Reads the command line into settings; returns only when it was accepted.
** argv[0] is the program's path and is not read here. */
void parseOptions(int16_t argc, char** argv);

/* Forgets the answers of the questions before deleting all files (for a
** run in process). */
void resetDeleteAnswers();

#endif
