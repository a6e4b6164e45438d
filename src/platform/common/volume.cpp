/*
** volume.cpp - the volume label of a drive, as the search of its root
** meets it (the label entry of a labelled drive's root, attribute 08h):
** the same on every platform that answers that search.
*/
#include "platform/platform.h"

void volumeLabel(int16_t drive, char* label)
{
    char root[] = "A:\\*.*";
    root[0] = static_cast<char>('A' + drive - 1);
    findSubdirs(root, 0, nullptr, 0, label);
}
