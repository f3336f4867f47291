// The lines of the 3-D frames and the check-box metrics.
#include "mswin/core/paint/wc_edge3d.h"

namespace {

WcRect inflated(const WcRect &r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return WcRect{r.left - left, r.top - top, r.right + right, r.bottom + bottom};
}

} // namespace

extern "C" int32_t wc_3d_lines(const WcRect *rect, int32_t first, int32_t second, int32_t sides,
                               WcEdgeLine *lines)
{
    const WcRect &r = *rect;
    int32_t n = 0;
    // Top and left first, so that the corners they share with the other two go to the second
    // colour where both are drawn.
    if (sides & WC_3D_SIDES_TOP_BOTTOM)
        lines[n++] = WcEdgeLine{{r.left, r.top, r.right, r.top + 1}, first};
    if (sides & WC_3D_SIDES_LEFT_RIGHT)
        lines[n++] = WcEdgeLine{{r.left, r.top, r.left + 1, r.bottom}, first};
    if (sides & WC_3D_SIDES_LEFT_RIGHT)
        lines[n++] = WcEdgeLine{{r.right - 1, r.top, r.right, r.bottom}, second};
    if (sides & WC_3D_SIDES_TOP_BOTTOM)
        lines[n++] = WcEdgeLine{{r.left, r.bottom - 1, r.right, r.bottom}, second};
    return n;
}

extern "C" int32_t wc_3d_raised_lines(const WcRect *rect, WcEdgeLine *lines)
{
    const WcRect outer = inflated(*rect, 1, 1, 1, 1);
    return wc_3d_lines(&outer, WC_3D_HIGHLIGHT, WC_3D_SHADOW, WC_3D_SIDES_ALL, lines);
}

extern "C" int32_t wc_3d_sunken_lines(const WcRect *rect, WcEdgeLine *lines)
{
    const WcRect outer = inflated(*rect, 1, 1, 1, 1);
    return wc_3d_lines(&outer, WC_3D_SHADOW, WC_3D_HIGHLIGHT, WC_3D_SIDES_ALL, lines);
}

extern "C" int32_t wc_3d_etched_lines(const WcRect *rect, int32_t sides, WcEdgeLine *lines)
{
    // A groove: the shadow one pixel up and left, the highlight one pixel down and right.
    const WcRect dark = inflated(*rect, 1, 1, 0, 0);
    const WcRect light = inflated(*rect, 0, 0, 1, 1);
    int32_t n = wc_3d_lines(&dark, WC_3D_SHADOW, WC_3D_SHADOW, sides, lines);
    n += wc_3d_lines(&light, WC_3D_HIGHLIGHT, WC_3D_HIGHLIGHT, sides, lines + n);
    return n;
}

extern "C" void wc_checkmark_metrics_from(WcCheckmarkMetrics *metrics, int32_t checkboxes_bitmap_width)
{
    metrics->margin_x = 2 * WC_MLTEXT_MARGIN;
    metrics->margin_y = 2 * WC_MLTEXT_MARGIN;
    metrics->box_width = checkboxes_bitmap_width / 4;
}
