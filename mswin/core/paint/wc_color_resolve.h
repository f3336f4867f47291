/* Colour texts into colour values, and the brush pairs widgets paint with. The window system's
 * answers (system colours, the application palette, the nearest display colour) and the records
 * a background is inherited from are reached through functions the caller supplies; the brushes
 * come from the shared GDI cache. */
#ifndef VNT_MSWIN_WC_COLOR_RESOLVE_H
#define VNT_MSWIN_WC_COLOR_RESOLVE_H

#include <stdint.h>

#include "mswin/core/paint/mw_gdi_cache.h"
#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Colour flags of a presentation object's colour record */
#define WC_COLOR_FG_SYSTEM 0x01u  /* the foreground text is a system colour name */
#define WC_COLOR_BG_SYSTEM 0x02u  /* the background text is a system colour name */
#define WC_COLOR_BG_FORM 0x10u    /* the background is the form's */
#define WC_COLOR_BG_GRAPH 0x20u   /* the background is the enclosing graphics object's */

#define WC_COLOR_WINDOW 5 /* system colour index of window backgrounds */
#define WC_BS_SOLID 0

typedef struct WcColorSource {
    /* the system colour of an index (0-20) */
    WcColorRef (*sys_color)(void *context, int32_t index);
    /* the colour of a triple with one palette reference taken (and one of its shade); null:
     * the plain RGB colour */
    WcColorRef (*triple_color)(void *context, uint8_t red, uint8_t green, uint8_t blue, int32_t shade);
    /* 1 and the colour when a graphics object's record holds a background of its own */
    int32_t (*graph_background)(void *context, void *graph, WcColorRef *color);
    /* the record of the grid enclosing a graphics object, null at the outside */
    void *(*graph_outer)(void *context, void *graph);
    /* the form record a graphics object's record names */
    void *(*graph_form)(void *context, void *graph);
    /* 1 and the exact colour of the form's background brush pair, 0 when it has none */
    int32_t (*form_background)(void *context, void *form, WcColorRef *color);
    /* the application palette: in use, references (the logged release), nearest display colour */
    int32_t palette_in_use;
    void (*palette_ref)(void *context, WcColorRef color, int32_t shade);
    void (*palette_release)(void *context, WcColorRef color, int32_t shade);
    WcColorRef (*nearest_color)(void *context, WcColorRef color);
    void *context;
} WcColorSource;

/* Resolves a colour text: the foreground by flag 0x01, a background by 0x02 as a system colour
 * name, else as a triple (through the palette, shade flag passed on). A background with flag
 * 0x10 or 0x20 and an inheritance record is the form's or the enclosing graphics objects'
 * background, else the system window colour, and always resolves. 1 and *color, or 0. */
int32_t wc_color_resolve(const WcColorSource *source, const char *text, uint32_t flags,
                         void *inherit, int32_t shade, int32_t foreground, WcColorRef *color);

/* The two brushes a colour is painted with: exact, and as the display shows it. A handle of 0:
 * the item holds no brush. */
typedef struct WcBrushPair {
    WcLogBrush exact;
    WcLogBrush display;
    uintptr_t exact_brush;
    uintptr_t display_brush;
} WcBrushPair;

/* Fills the pair for a colour, taking its palette reference (and its shade's) when the palette
 * is in use; without it the display item is the nearest display colour. */
void wc_color_brush_pair_create(const WcColorSource *source, WcColorRef color, WcBrushPair *pair,
                                int32_t shade);
/* Gives back every brush the pair holds, and its palette reference; the handles become 0. */
void wc_color_brush_pair_release(const WcColorSource *source, int32_t shade, WcBrushPair *pair);
/* Resolves the text and, when it resolves, fills the pair; otherwise the pair stays. 1 or 0. */
int32_t wc_color_brush_pair_for_spec(const WcColorSource *source, const char *text, int32_t shade,
                                     uint32_t flags, int32_t foreground, WcBrushPair *pair,
                                     void *inherit);

#ifdef __cplusplus
}
#endif

#endif
