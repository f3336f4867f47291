/* The GIF reader's decoder (GIF87a and GIF89a, the first image only): LZW codes read from the
 * data sub-blocks, expanded, and written as pixels into the rows of a packed DIB, in interlace
 * order when the image is interlaced. */
#ifndef VNT_MSWIN_MW_GIF_H
#define VNT_MSWIN_MW_GIF_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MwGifDecoder {
    /* input */
    FILE *stream;
    int block_left;        /* bytes left in the current data sub-block */
    uint32_t bit_buffer;   /* bits read but not yet used, least significant first */
    int bits_held;
    /* output: rows of a bottom-up DIB */
    unsigned char *rows;
    size_t stride;
    int width;
    int height;
    int bits_per_pixel;    /* 1, 4 or 8 */
    int interlaced;
    int pass;              /* interlace pass 0 to 3 */
    int row;               /* the row being filled, counted from the top */
    int x;
    int rows_done;         /* the last row is full: further pixels are dropped */
} MwGifDecoder;

/* Prepares a decoder over stream (at the minimum code size byte) and the DIB rows. */
void mw_gif_decoder_init(MwGifDecoder *decoder, FILE *stream, unsigned char *rows, int width, int height,
                         int bits_per_pixel, int interlaced);
/* The next code of width bits, or -1 at the end of the data or the file. */
int mw_gif_next_code(MwGifDecoder *decoder, int width);
/* Writes count pixels in order. */
void mw_gif_put_pixels(MwGifDecoder *decoder, const unsigned char *pixels, int count);
/* Decodes the image data: 0, also when the data ends early or turns corrupt (the rows so far
 * stay); -1 for a code size outside 2 to 9 or no memory. */
int mw_gif_decode_image(MwGifDecoder *decoder);

#ifdef __cplusplus
}
#endif

#endif
