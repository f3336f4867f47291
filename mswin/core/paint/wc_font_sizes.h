/* The sizes of a face for the screen manager's font lists, from the fonts the display
 * enumerates: the distinct point sizes of a raster face, none for a scalable one. */
#ifndef VNT_MSWIN_WC_FONT_SIZES_H
#define VNT_MSWIN_WC_FONT_SIZES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define WC_FONT_SIZES_MAX 64

typedef struct WcFontSizeList {
    int32_t seen;     /* fonts enumerated */
    int32_t scalable; /* a scalable font ended the enumeration */
    int32_t count;
    int32_t sizes[WC_FONT_SIZES_MAX]; /* tenths of a point, in enumeration order */
} WcFontSizeList;

/* One font of the face: a raster font adds its size (cell height less internal leading, in
 * points at the display's resolution, times 10) unless it is there already; any other font
 * drops the sizes. Answers 1 to go on, 0 to end the enumeration. */
int32_t wc_font_sizes_add(WcFontSizeList *list, int32_t raster, int32_t height, int32_t internal_leading,
                          int32_t logpixels_y);

/* -1 when the face had no font, 0 for a scalable face, else the number of sizes. */
int32_t wc_font_sizes_result(const WcFontSizeList *list);

#ifdef __cplusplus
}
#endif

#endif
