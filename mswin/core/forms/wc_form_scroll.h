/* Scrolling forms whose contents are larger than their window: the scroll bars for a content
 * size (a vertical bar may force a horizontal one), the step of a scroll request, and the brush
 * origin of a scrolled form. Scroll codes are those of WM_HSCROLL and WM_VSCROLL. */
#ifndef VNT_MSWIN_WC_FORM_SCROLL_H
#define VNT_MSWIN_WC_FORM_SCROLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WcScrollBar {
    int32_t shown;    /* 0: range, page and position all 0 (the bar disappears) */
    int32_t maximum;
    int32_t page;
    int32_t position;
} WcScrollBar;

/* The two bars for a content size: client size without bars, the offsets, each bar's system
 * size (the client loses it less 1), and "always" (show a needed bar even when not scrolled). */
void wc_form_scrollbar_layout(int32_t client_width, int32_t client_height, int32_t content_width,
                              int32_t content_height, int32_t offset_x, int32_t offset_y,
                              int32_t vbar_width, int32_t hbar_height, int32_t always,
                              WcScrollBar *horizontal, WcScrollBar *vertical);

#define WC_SCROLL_NONE (-1)  /* the request moves nothing */
#define WC_SCROLL_RESET (-2) /* end of scrolling: the bars are set again */

/* The new position of a bar (position, page, maximum as the bar holds them) for a scroll code:
 * a line is one grid cell, a page the client extent; clamped to 0 .. maximum - page. */
int32_t wc_form_scroll_step(int32_t code, int32_t position, int32_t page, int32_t maximum,
                            int32_t cell, int32_t client, int32_t thumb);

/* A brush origin coordinate of a scrolled form: the remainder on division by 8, with the sign
 * of the coordinate. */
int32_t wc_brush_origin_remainder(int32_t coordinate);

#ifdef __cplusplus
}
#endif

#endif
