/*
** report.h - the system report of /sys.
*/
#ifndef TRAX_REPORT_H
#define TRAX_REPORT_H

#include <cstdint>

/* Shows the system report on the console, behind pause prompts. */
void systemReport();

/* The line with the size of the master environment. */
void masterEnvironmentBytes();

/* The process record of the primary command interpreter: the first one up
** the parent chain whose parent is itself; 0 when the chain ends nowhere. */
uint16_t primaryShell();

/* The machine settings: drive, disk, memory and the equipment word. */
void machineSettingsReport();

/* Free conventional memory in bytes, as DOS's allocator tells it. */
uint32_t freeConventionalBytes();

/* The expanded-memory manager's status, memory, version and page frame. */
void expandedMemoryReport();

/* Puts the remembered EMS page total back to unknown (for a run in process). */
void resetExpandedMemory();

/* The extended-memory driver put through its paces. */
void extendedMemoryTest();

#endif
