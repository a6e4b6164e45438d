/*
** main.cpp - the Linux entry of trax-cmd: the host layer starts trax's own
** command interpreter, with the same drive map as trax.
*/
#include "platform/host/process.h"
#include "platform/host/shell/batch.h"
#include "platform/host/shell/commands.h"
#include "platform/host/shell/parse.h"
#include "platform/host/shell/run.h"

int main(int argc, char** argv)
{
    host::hostStart(argc, argv, host::commandMain);
}
