/*
** walk.cpp - the depth-first walk of every selected drive.
*/
#include "walk/walk.h"

char curDir[PATH_MAX_DOS];

int16_t fileCount;
int32_t totalBytes;
int16_t lineCount;
int16_t treeFiles;
int16_t dirFiles;
int32_t dirBytes;

void walkDrives()
{
    /* The tree walk comes with the directory search of the host layer. */
}
