/*
** settings.cpp - the run-wide switches and their start values.
*/
#include "base/settings.h"

#include <cstring>

Settings settings;

void resetSettings()
{
    memset(&settings, 0, sizeof settings);
    settings.maxDepth = -1;
}
