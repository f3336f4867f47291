/* The application palette's entry allocator: colours that screens ask for become palette
 * entries, counted by reference, and are freed again for reuse. The palette itself (its nearest
 * entry, resizing and storing an entry) lies behind functions the caller supplies. */
#ifndef VNT_MSWIN_WC_PALETTE_ALLOC_H
#define VNT_MSWIN_WC_PALETTE_ALLOC_H

#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_PALETTEINDEX(i) ((WcColorRef)(0x01000000u | (uint16_t)(i)))
#define WC_IS_PALETTEINDEX(c) (((c) & 0xFFFF0000u) == 0x01000000u)

typedef struct WcPaletteOps {
    /* the index of the entry nearest to an RGB colour */
    int32_t (*nearest_index)(void* context, WcColorRef color);
    /* grow the palette to this many entries: 1 done, 0 not */
    int32_t (*resize)(void* context, int32_t entries);
    /* store one entry: 1 done, 0 not */
    int32_t (*set_entry)(void* context, int32_t index, WcColorRef color);
    void* context;
} WcPaletteOps;

typedef struct WcPaletteAlloc WcPaletteAlloc;

/* A palette of `used` entries (the static colours, at most maximum) that may grow to maximum;
 * entries below reserved are never counted or reused; colour_bits is the significant bits of a
 * primary. Null when out of memory. */
WcPaletteAlloc* wc_palette_alloc_create(const WcPaletteOps* ops, const WcColorRef* entries,
                                        int32_t used, int32_t maximum, int32_t reserved,
                                        int32_t colour_bits);
void wc_palette_alloc_destroy(WcPaletteAlloc* palette);

/* The palette-index colour that shows a colour, added when needed (claimed, not referenced). */
WcColorRef wc_palette_alloc_add(WcPaletteAlloc* palette, uint8_t red, uint8_t green, uint8_t blue);
/* The colour for a triple with one reference taken (and one of its contrasting shade). */
WcColorRef wc_palette_alloc_get(WcPaletteAlloc* palette, uint8_t red, uint8_t green, uint8_t blue,
                                int32_t shade);
/* The palette-index colour of an entry's contrasting shade, PALETTEINDEX(0) when none matches. */
WcColorRef wc_palette_alloc_shade(WcPaletteAlloc* palette, WcColorRef color);
void wc_palette_alloc_ref(WcPaletteAlloc* palette, WcColorRef color, int32_t shade);
void wc_palette_alloc_release(WcPaletteAlloc* palette, WcColorRef color, int32_t shade);
/* The RGB colour a palette-index colour shows (black for a freed entry); others unchanged. */
WcColorRef wc_palette_alloc_map(const WcPaletteAlloc* palette, WcColorRef color);

/* For checks: the count of an entry (0 free, -1 claimed, above 0 references) and the last
 * entry in use. */
int32_t wc_palette_alloc_count(const WcPaletteAlloc* palette, int32_t index);
int32_t wc_palette_alloc_last(const WcPaletteAlloc* palette);

#ifdef __cplusplus
}
#endif

#endif
