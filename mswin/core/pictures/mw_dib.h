/* Packed device-independent bitmaps (DIBs): the form every loaded picture takes in memory. A
 * packed DIB is a 40-byte (or longer) info header, the colour table (entries of blue, green,
 * red and 0), then the pixel rows, each padded to 4 bytes; a positive height stores the rows
 * bottom-up. Everything read from outside goes through mw_dib_check before anything reads its
 * rows. */
#ifndef VNT_MSWIN_MW_DIB_H
#define VNT_MSWIN_MW_DIB_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MW_DIB_HEADER_SIZE 40
#define MW_BI_RGB 0
#define MW_BI_RLE8 1
#define MW_BI_RLE4 2
#define MW_BI_BITFIELDS 3

/* The largest picture taken into memory, and the largest side: larger ones are refused before
 * anything is allocated. */
#define MW_DIB_MAX_BYTES ((uint64_t)128 * 1024 * 1024)
#define MW_DIB_MAX_SIDE 65535

/* The info header's fields (stored little-endian in that order). */
typedef struct WcBitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bit_count;
    uint32_t compression;
    uint32_t size_image;
    int32_t x_pels_per_meter;
    int32_t y_pels_per_meter;
    uint32_t clr_used;
    uint32_t clr_important;
} WcBitmapInfoHeader;

void mw_dib_read_header(const void *dib, WcBitmapInfoHeader *header);
void mw_dib_write_header(void *dib, const WcBitmapInfoHeader *header);

/* biClrUsed when not 0, else 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0. */
uint32_t mw_dib_color_count(const WcBitmapInfoHeader *header);
/* Bytes of one pixel row: (bits x width + 31) / 32 x 4, in 64 bits. */
uint64_t mw_dib_row_stride(uint64_t width, unsigned bit_count);
/* Offset of the pixel rows: header, three masks for BI_BITFIELDS behind a 40-byte header, the
 * colour table. */
uint64_t mw_dib_bits_offset(const WcBitmapInfoHeader *header);

/* 0 when a packed DIB of size bytes is sound: header at least 40 bytes and inside the block,
 * width 1 to MW_DIB_MAX_SIDE, height non-zero and at most that, one plane, a known bit count
 * and compression, a colour table of at most 256 entries, and header, table and rows inside
 * the block (compressed rows: biSizeImage bytes). -1 otherwise. */
int mw_dib_check(const void *dib, size_t size);

/* The bytes a DIB of that shape needs (header, colours entries, rows), or 0 when it is over
 * the limit or a side is 0 or over MW_DIB_MAX_SIDE. */
uint64_t mw_dib_packed_size(uint64_t width, uint64_t height, unsigned bit_count, unsigned colors);

#ifdef __cplusplus
}
#endif

#endif
