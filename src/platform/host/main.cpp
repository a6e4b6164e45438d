/*
** main.cpp - the Linux entry of trax: the host layer starts the core.
**
** A Linux user's habits, known only as the sole argument: --help and -h
** page the help, --version shows the banner and the package version.  On
** DOS these are path specs like any other, so the core never sees them.
*/
#include <cstring>

#include "messages/catalog.h"
#include "platform/host/process.h"
#include "run/run.h"

#ifndef TRAX_VERSION
#error "TRAX_VERSION is the package version; the build defines it"
#endif

static int16_t linuxEntry(int16_t argc, char** argv)
{
    if (argc == 2) {
        if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
            traxHelp(argc, argv);
        }
        if (strcmp(argv[1], "--version") == 0) {
            consolePrint("%s\ntrax %s\n", BANNER, TRAX_VERSION);
            return 0;
        }
    }
    return traxMain(argc, argv);
}

int main(int argc, char** argv)
{
    host::hostStart(argc, argv, linuxEntry);
}
