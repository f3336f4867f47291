/* Rules of owner-drawn buttons without a window system: the drawing state, the eight one-pixel
 * lines of the 3-D edge in each state, and the natural size of a button. The Win32 glue paints
 * the lines in the colours it resolves. */
#ifndef VNT_MSWIN_WC_BUTTON_RULES_H
#define VNT_MSWIN_WC_BUTTON_RULES_H

#include <stdint.h>

#include "mswin/core/paint/wc_edge3d.h"

#ifdef __cplusplus
extern "C" {
#endif

#define WC_BUTTON_NORMAL 0
#define WC_BUTTON_PRESSED 1
#define WC_BUTTON_INACTIVE 2

/* Inactive when disabled or tab-protected, else pressed when selected or held down. */
int32_t wc_button_state(int32_t disabled, int32_t protected_entry, int32_t selected, int32_t held);

/* The 3-D edge inside the work rectangle (its one-pixel border): outer and inner lines of the
 * top-left and bottom-right, colours by WC_3D_* index; answers the 8 lines written. */
#define WC_BUTTON_EDGE_LINES 8
int32_t wc_button_edge_lines(const WcRect *work, int32_t pressed, WcEdgeLine *lines);

/* The natural size of a button: with a picture (picture_width > 0) the largest picture plus 4;
 * else columns x character width and lines (at least 1) x character height, widened to the
 * caption, plus two characters and half a line. Both then grow by 2 unless compact (3-D style
 * and not the screen's current field). */
void wc_button_size_rule(int32_t picture_width, int32_t picture_height, int32_t columns, int32_t lines,
                            int32_t char_width, int32_t char_height, int32_t caption_width, int32_t compact,
                            int32_t *width, int32_t *height);

#ifdef __cplusplus
}
#endif

#endif
