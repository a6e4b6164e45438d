/*
** report.h - the system report of /sys.
*/
#ifndef TRAX_REPORT_H
#define TRAX_REPORT_H

/* Shows the system report on the console, behind pause prompts. */
void systemReport();

#endif
