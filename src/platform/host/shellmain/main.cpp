/*
** main.cpp - the Linux entry of trax-cmd: the host layer starts trax's own
** command interpreter, with the same drive map as trax.
*/
#include "platform/host/hostprocess.h"
#include "platform/host/hostshell.h"

int main(int argc, char** argv)
{
    host::hostStart(argc, argv, host::commandMain);
}
