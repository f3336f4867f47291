// Scroll bars, scroll steps and brush origins of scrolled forms.
#include "mswin/core/forms/wc_form_scroll.h"

#include <algorithm>

namespace {

// WM_HSCROLL/WM_VSCROLL codes (SB_...).
enum : int32_t {
    kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3,
    kThumbPosition = 4, kThumbTrack = 5, kEndScroll = 8,
};

// Zeroing the bar first means a bar with no range, or one not to be shown, reads as absent. The
// maximum spans the whole content: range 50 over a client of 100 gives maximum 149 and page 100.
void set_bar(WcScrollBar *bar, int32_t range, int32_t client, int32_t offset, bool show)
{
    if (!bar)
        return;
    *bar = WcScrollBar{0, 0, 0, 0};
    if (range > 0 && show)
        *bar = WcScrollBar{1, range + client - 1, client, offset};
}

} // namespace

void wc_form_scrollbar_layout(int32_t client_width, int32_t client_height, int32_t content_width,
                              int32_t content_height, int32_t offset_x, int32_t offset_y,
                              int32_t vbar_width, int32_t hbar_height, int32_t always,
                              WcScrollBar *horizontal, WcScrollBar *vertical)
{
    // Each bar takes room from the other direction, so the order matters. With 17-pixel bars,
    // client 100 x 100 and content 100 x 150, the vertical bar leaves width 84, which forces a
    // horizontal bar of range 16. Height then drops to 84 and the vertical range grows from 50 to
    // 66.
    int32_t width = client_width, height = client_height;
    int32_t h_range = 0, v_range = 0;
    bool h_needed = false;
    if (width < content_width || offset_x > 0) {
        // An offset beyond what the content needs widens the range, so the current position still
        // lies inside it.
        h_range = std::max(content_width - width, offset_x);
        height -= hbar_height - 1;
        h_needed = true;
    }
    if (height < content_height || offset_y > 0) {
        v_range = std::max(content_height - height, offset_y);
        width -= vbar_width - 1;
        if (width < content_width || offset_x > 0) {
            h_range = std::max(content_width - width, offset_x);
            if (!h_needed) {
                // The vertical bar made room for a horizontal one too.
                height -= hbar_height - 1;
                v_range = std::max(content_height - height, offset_y);
            }
        }
    }
    // Room was taken above for each needed bar, even one that stays hidden here because "always"
    // is 0 and its offset is 0.
    set_bar(horizontal, h_range, width, offset_x, always || offset_x > 0);
    set_bar(vertical, v_range, height, offset_y, always || offset_y > 0);
}

int32_t wc_form_scroll_step(int32_t code, int32_t position, int32_t page, int32_t maximum,
                            int32_t cell, int32_t client, int32_t thumb)
{
    // A page larger than the maximum would make the upper bound negative, and std::clamp requires
    // the lower bound not to exceed the upper.
    const int32_t largest = std::max(0, maximum - page);
    int32_t step = 0;
    switch (code) {
    case kLineUp: step = -cell; break;
    case kLineDown: step = cell; break;
    case kPageUp: step = -client; break;
    case kPageDown: step = client; break;
    case kThumbPosition:
    // Expressed as a difference so that the thumb passes through the same clamp as the other
    // steps.
    case kThumbTrack: step = thumb - position; break;
    case kEndScroll: return WC_SCROLL_RESET;
    default: return WC_SCROLL_NONE;
    }
    const int32_t target = std::clamp(position + step, int32_t{0}, largest);
    return target == position ? WC_SCROLL_NONE : target;
}

// The % operator truncates towards zero, so -13 gives -5, not 3.
int32_t wc_brush_origin_remainder(int32_t coordinate) { return coordinate % 8; }
