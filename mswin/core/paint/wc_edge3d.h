/* The one-pixel 3-D frames of the MS-Windows layer without a window system: which lines a
 * raised, sunken or etched frame draws around a rectangle and in which of the four 3-D colours,
 * and the check-box metrics. The Win32 glue paints the lines and owns the colours and brushes. */
#ifndef VNT_MSWIN_WC_EDGE3D_H
#define VNT_MSWIN_WC_EDGE3D_H

#include <stdint.h>

#include "mswin/core/driver/wc_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The four 3-D colours, by index. */
#define WC_3D_HIGHLIGHT 0 /* COLOR_BTNHIGHLIGHT */
#define WC_3D_FACE 1      /* COLOR_BTNFACE */
#define WC_3D_SHADOW 2    /* COLOR_BTNSHADOW */
#define WC_3D_FRAME 3     /* COLOR_WINDOWFRAME */
#define WC_3D_COLORS 4

/* Sides of a frame: 1 top and bottom, 2 left and right. */
#define WC_3D_SIDES_TOP_BOTTOM 1
#define WC_3D_SIDES_LEFT_RIGHT 2
#define WC_3D_SIDES_ALL 3

/* One line of a frame: a one-pixel rectangle filled in one of the 3-D colours. */
typedef struct WcEdgeLine {
    WcRect rect;
    int32_t color;
} WcEdgeLine;

/* The longest frame (etched, all sides) has eight lines. */
#define WC_3D_MAX_LINES 8

/* The lines of a rectangle: top and left in the first colour, right and bottom in the second,
 * as the sides ask. Answers how many were written to lines (at most 4). */
int32_t wc_3d_lines(const WcRect *rect, int32_t first, int32_t second, int32_t sides, WcEdgeLine *lines);
/* Frames around a rectangle; each answers the number of lines (at most WC_3D_MAX_LINES). */
int32_t wc_3d_raised_lines(const WcRect *rect, WcEdgeLine *lines);
int32_t wc_3d_sunken_lines(const WcRect *rect, WcEdgeLine *lines);
int32_t wc_3d_etched_lines(const WcRect *rect, int32_t sides, WcEdgeLine *lines);

/* The check-box metrics the widgets lay out with. */
typedef struct WcCheckmarkMetrics {
    int32_t margin_x;  /* twice the multi-line text margin */
    int32_t margin_y;
    int32_t box_width; /* one check-box image */
} WcCheckmarkMetrics;

/* The multi-line text margin in pixels. */
#define WC_MLTEXT_MARGIN 4

/* Fills the metrics from the width of the system's check-box bitmap (four images side by side). */
void wc_checkmark_metrics_from(WcCheckmarkMetrics *metrics, int32_t checkboxes_bitmap_width);

#ifdef __cplusplus
}
#endif

#endif
