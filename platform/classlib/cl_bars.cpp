// Control-bar layout: the size-parent step of each bar and the frame's re-laying of its bars.
#include "platform/classlib/cl_bars.h"

#include <algorithm>

// Lays control bars along the edges of a frame's client rectangle. cl_reposition_bars passes the
// bars in list order to cl_bar_size_parent, which gets a wanted size from
// cl_bar_calc_dynamic_layout, cuts it to the space left and takes it off layout.rect. The order of
// the list therefore decides the result: earlier bars get the outer places and later ones share
// what remains.
uint32_t cl_bar_style_bottom(uint32_t window_style)
{
    return (window_style | CL_CBRS_ALIGN_BOTTOM) & CL_BAR_STYLE_MASK;
}

ClSize cl_bar_calc_dynamic_layout(ClBar &bar, uint32_t mode)
{
    bar.size_default.cx = bar.window_size.cx;
    // A height set through cl_bar_set_height stays in size_default.cy; without one the bar follows
    // its window.
    if (bar.height == CL_NO_HEIGHT)
        bar.size_default.cy = bar.window_size.cy;
    const bool horizontal = (mode & CL_LM_HORZ) != 0;
    if (mode & CL_LM_STRETCH)
        return horizontal ? ClSize{CL_STRETCH_SIZE, bar.size_default.cy}
                          : ClSize{bar.size_default.cx, CL_STRETCH_SIZE};
    return bar.size_default;
}

void cl_bar_set_height(ClBar &bar, uintptr_t wparam)
{
    bar.height = static_cast<uint16_t>(wparam & 0xFFFF);
    bar.size_default.cy = static_cast<int32_t>(wparam);
}

bool cl_bar_size_parent(ClBar &bar, ClSizeParent &layout, ClRect *where)
{
    const uint32_t style = bar.style;
    if (!bar.visible || !(style & CL_CBRS_ALIGN_ANY))
        return false;
    // This copy keeps the space as it was before the bar and becomes the bar's own place, while
    // layout.rect shrinks for the next one.
    ClRect rect = layout.rect;
    const ClSize avail{rect.right - rect.left, rect.bottom - rect.top};
    uint32_t mode = layout.stretch ? CL_LM_STRETCH : 0;
    mode |= (style & CL_CBRS_ORIENT_HORZ) ? CL_LM_HORZ | CL_LM_HORZDOCK : CL_LM_VERTDOCK;
    ClSize size = cl_bar_calc_dynamic_layout(bar, mode);
    // The cut also limits the stretch size to the space there is; the outer max gives 0 when
    // earlier bars have left none.
    size.cx = std::max(0, std::min(size.cx, avail.cx));
    size.cy = std::max(0, std::min(size.cy, avail.cy));
    // Bars stacked vertically add up their heights, and the widest sets the total width. With 0 to
    // 100 free, a bottom bar 20 high gets 80 to 100 and leaves 0 to 80.
    if (style & CL_CBRS_ORIENT_HORZ) {
        layout.total.cy += size.cy;
        layout.total.cx = std::max(layout.total.cx, size.cx);
        if (style & CL_CBRS_ALIGN_TOP) {
            layout.rect.top += size.cy;
        } else {
            rect.top = rect.bottom - size.cy;
            layout.rect.bottom -= size.cy;
        }
    } else {
        layout.total.cx += size.cx;
        layout.total.cy = std::max(layout.total.cy, size.cy);
        if (style & CL_CBRS_ALIGN_LEFT) {
            layout.rect.left += size.cx;
        } else {
            rect.left = rect.right - size.cx;
            layout.rect.right -= size.cx;
        }
    }
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    if (where)
        *where = rect;
    return true;
}

ClRect cl_reposition_bars(std::vector<ClBar *> const &bars, uint32_t first, uint32_t last,
                          ClRect client, bool query, bool stretch)
{
    ClSizeParent layout;
    layout.rect = client;
    layout.stretch = stretch;
    layout.place = !query;
    for (ClBar *bar : bars) {
        // The id range includes both ends, and bars outside it take no space.
        if (!bar || bar->id < first || bar->id > last)
            continue;
        ClRect where;
        // A query still takes the space off the layout for each bar but leaves placed unchanged.
        if (cl_bar_size_parent(*bar, layout, &where) && layout.place)
            bar->placed = where;
    }
    // Stretched, the result is the rectangle left over for the frame's content; otherwise it is
    // the size the bars need, from the origin.
    if (stretch)
        return layout.rect;
    return ClRect{0, 0, layout.total.cx, layout.total.cy};
}
