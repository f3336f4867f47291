/* Library file format 6, the library format of earlier runtime versions: read, never written.
 *
 * Two layouts exist, chosen by the file's version word: the indexed layout (versions 5.x and
 * 6.01: a name pool, an index of 8-byte entries, one data area and, in 6.01, a table of kinds and
 * size high parts) and the directory layout (other 6.x and 7.x with a format word 0.x: one
 * directory record per member, followed by the member's content). Version 6.02 is refused.
 *
 * A format-6 library is always read-only. Opening one whose file could be written records the
 * recoverable warning 105 (detail 1: an older format) in the caller's error block and still
 * answers a usable library; every writing operation fails with error 102. */
#ifndef VNT_SM_LIB6_H
#define VNT_SM_LIB6_H

#include "vnt/sm_library.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Version words of the layouts */
#define LIB6_VERSION_INDEXED_30 0x0601 /* indexed layout with record 30 */
#define LIB6_VERSION_REFUSED 0x0602

/* Registers kw_lib6_open as the format-6 open routine of kw_lib_open_file; called at start-up. */
void kw_lib6_install(void);
/* Opens a format-6 library over a file whose header kw_lib_open_file has checked; the whole
 * directory is read here. Null with the error in the block on failure; the file then stays
 * the caller's. */
KLIB *kw_lib6_open(KFILE *file, LibError *error);

#ifdef __cplusplus
}
#endif

#endif
