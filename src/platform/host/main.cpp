/*
** main.cpp - the Linux entry of trax: the host layer starts the core.
*/
#include "platform/host/hostprocess.h"
#include "run/run.h"

int main(int argc, char** argv)
{
    host::hostStart(argc, argv, traxMain);
}
