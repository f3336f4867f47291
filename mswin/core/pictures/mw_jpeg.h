/* The JPEG reader: JPEG pictures come from an outside library with two entries,
 * "ReadFileIntoDIB" (file name in, a packed DIB inside a moveable block out) and "ReduceDIB"
 * (a DIB, the most colours, flags; a new reduced DIB out), both null on failure. On Windows it
 * is the library "vntjpeg.dll", loaded at start-up when it is there; without it JPEG pictures
 * are not readable. The native build has the library built in (platform/jpegdib). */
#ifndef VNT_MSWIN_MW_JPEG_H
#define VNT_MSWIN_MW_JPEG_H

#include "mswin/core/pictures/mw_global.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef _WIN32
#define MW_JPEG_CALL __stdcall
#else
#define MW_JPEG_CALL
#endif

typedef void *(MW_JPEG_CALL *MwJpegReadFn)(const char *file_name);
typedef void *(MW_JPEG_CALL *MwJpegReduceFn)(void *dib, int colors, int flags);

#define MW_JPEG_LIBRARY "vntjpeg.dll"

/* Reads a JPEG file while the library is loaded: the block of its DIB, reduced to 256 colours
 * when it has more (kept as it is when the reduction fails); null otherwise. */
MwGlobal mw_jpeg_read(const char *file_name);
/* Loads the library and registers the reader (extension "jpg") once: 0, or -1 when there is
 * no library with both entries. */
int mw_jpeg_lib_load(void);
/* Takes the reader out of the table and frees the library. */
void mw_jpeg_lib_free(void);
/* Puts the two entries in place as the loaded library's (null read: none), registering the
 * reader when it is not yet in the table. mw_jpeg_lib_load uses it; so may a test. */
int mw_jpeg_use_entries(MwJpegReadFn read, MwJpegReduceFn reduce);

#ifdef __cplusplus
}
#endif

#endif
