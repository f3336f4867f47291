/* Icon files (.ico): the directory header (type word 1), the first directory entry, and the
 * image it locates, a DIB header whose height counts the colour and the mask image together,
 * the colour table, the colour rows, then the mask rows (1 bit per pixel), rows padded to 32
 * bits. The parser checks that everything it points to lies inside the image, so the glue can
 * hand the bits to CreateIcon as they are. */
#ifndef VNT_MSWIN_WC_ICON_H
#define VNT_MSWIN_WC_ICON_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WC_ICON_MAX_SIDE 256
#define WC_ICON_MAX_IMAGE (4u * 1024 * 1024)

typedef struct WcIconImage {
    void *data;            /* the image bytes when wc_icon_read_file read them (owned), else null */
    int width;
    int height;            /* of the colour image: half the header's */
    int planes;
    int bit_count;         /* 1, 4, 8, 24 or 32 */
    int color_count;
    const unsigned char *colors;     /* color_count entries of blue, green, red, 0 */
    const unsigned char *color_bits; /* height rows, bottom-up */
    size_t color_row_bytes;
    const unsigned char *mask_bits;  /* height rows of 1 bit per pixel */
    size_t mask_row_bytes;
} WcIconImage;

/* Parses an icon image of size bytes (the pointers point into it): 0, or -1 when it is no
 * sound icon image. */
int wc_icon_parse_image(const void *image, size_t size, WcIconImage *icon);
/* The same from the bytes of a whole .ico file: directory, first entry, its image. */
int wc_icon_parse_file(const void *file, size_t size, WcIconImage *icon);
/* Finds the icon file for a name (the extension ".ico" tried too, library members as well) and
 * reads its first image: 0, or -1 when there is none or it is unsound. Free with
 * wc_icon_image_free. */
int wc_icon_read_file(const char *name, WcIconImage *icon);
void wc_icon_image_free(WcIconImage *icon);

#ifdef __cplusplus
}
#endif

#endif
