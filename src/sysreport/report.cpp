/*
** report.cpp - the system report of /sys.
*/
#include "sysreport/report.h"

void systemReport()
{
    /* The report's sections come with the emulated PC of the host layer. */
}
