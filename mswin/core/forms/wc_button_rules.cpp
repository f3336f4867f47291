// Owner-drawn buttons: state, edge lines and natural size.
#include "mswin/core/forms/wc_button_rules.h"

#include <algorithm>

// Tests run in order of precedence, so a disabled or tab-protected button that is also held down
// still answers WC_BUTTON_INACTIVE.
int32_t wc_button_state(int32_t disabled, int32_t protected_entry, int32_t selected, int32_t held)
{
    if (disabled || protected_entry)
        return WC_BUTTON_INACTIVE;
    return selected || held ? WC_BUTTON_PRESSED : WC_BUTTON_NORMAL;
}

int32_t wc_button_edge_lines(const WcRect *work, int32_t pressed, WcEdgeLine *lines)
{
    // The lines lie one pixel inside the work rectangle, and r and b are exclusive: a work area of
    // 0,0,20,10 gives l=1, t=1, r=19, b=9, with the outer right line in column 18.
    const int32_t l = work->left + 1, t = work->top + 1, r = work->right - 1, b = work->bottom - 1;
    // The top-left lines stop a pixel short of the far corners, which belong to the bottom-right
    // lines. Only lines of the same colour overlap, so paint order does not change the picture.
    const WcEdgeLine out[WC_BUTTON_EDGE_LINES] = {
        // outer top-left
        {{l, t, l + 1, b - 1}, pressed ? WC_3D_FRAME : WC_3D_HIGHLIGHT},
        {{l, t, r - 1, t + 1}, pressed ? WC_3D_FRAME : WC_3D_HIGHLIGHT},
        // inner top-left
        {{l + 1, t + 1, l + 2, b - 2}, pressed ? WC_3D_SHADOW : WC_3D_FACE},
        {{l + 1, t + 1, r - 2, t + 2}, pressed ? WC_3D_SHADOW : WC_3D_FACE},
        // outer bottom-right
        {{r - 1, t, r, b}, pressed ? WC_3D_HIGHLIGHT : WC_3D_FRAME},
        {{l, b - 1, r, b}, pressed ? WC_3D_HIGHLIGHT : WC_3D_FRAME},
        // inner bottom-right
        {{r - 2, t + 1, r - 1, b - 1}, pressed ? WC_3D_FACE : WC_3D_SHADOW},
        {{l + 1, b - 2, r - 1, b - 1}, pressed ? WC_3D_FACE : WC_3D_SHADOW},
    };
    // The caller's array must have room for WC_BUTTON_EDGE_LINES entries.
    std::copy(out, out + WC_BUTTON_EDGE_LINES, lines);
    return WC_BUTTON_EDGE_LINES;
}

void wc_button_size_rule(int32_t picture_width, int32_t picture_height, int32_t columns, int32_t lines,
                            int32_t char_width, int32_t char_height, int32_t caption_width, int32_t compact,
                            int32_t *width, int32_t *height)
{
    int32_t w, h;
    // One positive picture dimension is enough to ignore columns, lines and caption.
    if (picture_width > 0 || picture_height > 0) {
        w = picture_width + 4;
        h = picture_height + 4;
    } else {
        // With 10 columns of 8 pixels and a 95-pixel caption the width is 95 + 16 = 111.
        w = std::max(columns * char_width, caption_width) + 2 * char_width;
        h = std::max(lines, 1) * char_height + char_height / 2;
    }
    if (!compact) {
        w += 2;
        h += 2;
    }
    *width = w;
    *height = h;
}
