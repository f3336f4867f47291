/* Library file format 8, the format the runtime reads and writes: a container file of kind 6
 * whose space is divided into 16-byte aligned allocation units (the member directory, the
 * allocation table, an optional configuration-management command and one unit per member).
 * A change is written into free space first and published by one header write, so a process
 * that stops at any point leaves a readable library. */
#ifndef VNT_SM_LIB8_H
#define VNT_SM_LIB8_H

#include "vnt/sm_library.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The size of a new, empty library file. */
#define LIB8_NEW_SIZE 2806
/* The format word this runtime writes: 2.01 */
#define LIB8_FORMAT_WORD 513

/* Registers kw_lib8_open as the open routine of format 8. */
void kw_lib8_install(void);
/* Opens a format-8 library over a file; an empty file opened with KF_CREATE becomes a new one. */
KLIB *kw_lib8_open(KFILE *file, LibError *error);
/* Writes the new-library image at the start of the file and flushes; 0 or -1. */
int kw_lib8_create(KFILE *file, int external_locks);
long sm_round16(long n);

#ifdef __cplusplus
}
#endif

#endif
