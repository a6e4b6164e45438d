/*
** tree.h - the lines of the directory tree of /tree.
*/
#ifndef TRAX_TREE_H
#define TRAX_TREE_H

#include <cstdint>

/* Tree mode: the line of the start directory on `drive`. */
void printTreeStart(char drive);

/* One tree line for the directory just entered: `path` as in walk.curDir,
** `count` subdirectories in its parent, `index` its place among them,
** `level` its depth below the start directory. */
void printTreeLine(const char* path, int32_t count, int32_t index, int16_t level);

/* Tree mode: the count of directories (with /l also of files and bytes)
** after the tree of `drive`; the counts start again for the next drive. */
void printDriveSummary(char drive);

/* Clears the marks kept from line to line (for a run in process). */
void resetTreeMarks();

#endif
