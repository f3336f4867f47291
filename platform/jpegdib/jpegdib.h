/* The JPEG picture library of the native build: the two entries the MS-Windows layer's JPEG
 * reader expects of its outside library, made here over the distribution's libjpeg.
 *
 * jpegdib_read_* decodes a JPEG file into a packed DIB: 24 bits per pixel, or 8 bits with a
 * table of greys for a greyscale picture, rows bottom-up. jpegdib_reduce makes an 8-bit DIB of
 * at most `colors` colours from a 24- or 32-bit one (flags bit 0: spread the error of each
 * pixel to its neighbours). Memory for the DIBs comes from the allocator passed in (zeroed
 * blocks); the answer is the start of the block, or null. Pictures larger than
 * JPEGDIB_MAX_BYTES are refused before the decoder allocates anything for them; libjpeg's errors
 * return to the reader and never end the program. */
#ifndef VNT_PLATFORM_JPEGDIB_H
#define VNT_PLATFORM_JPEGDIB_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#define JPEGDIB_MAX_BYTES ((uint64_t)128 * 1024 * 1024)
#define JPEGDIB_DITHER 1

typedef void *(*JpegDibAlloc)(size_t size);
typedef void (*JpegDibFree)(void *memory);

void *jpegdib_read_file(const char *file_name, JpegDibAlloc alloc, JpegDibFree release);
void *jpegdib_read_stream(FILE *stream, JpegDibAlloc alloc, JpegDibFree release);
/* dib holds size bytes. */
void *jpegdib_reduce(const void *dib, size_t size, int colors, int flags, JpegDibAlloc alloc, JpegDibFree release);

#ifdef __cplusplus
}
#endif

#endif
