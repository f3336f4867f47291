// The caret's rules (see wc_caret_rules.h).
#include "mswin/core/input/wc_caret_rules.h"

extern "C" {

// Decides from flag bits, sizes and colour values passed in, with no state kept between calls; a
// shown caret is refused only in insert mode with neither change bit set.
int32_t wc_caret_wanted(int32_t flags)
{
    if (!(flags & WC_CARET_SHOWN))
        return 0;
    return (flags & (WC_CARET_INSERT_CHANGE | WC_CARET_SHOW_CHANGE)) || !(flags & WC_CARET_INSERT) ? 1 : 0;
}

int32_t wc_caret_width(int32_t flags, int32_t has_selection, int32_t border_width, int32_t char_width)
{
    if ((flags & WC_CARET_INSERT) || has_selection || char_width <= 0)
        return border_width;
    return char_width;
}

int32_t wc_caret_inverted(int32_t hue, int32_t lightness)
{
    if (lightness < 90)
        return 1;
    return lightness < 128 && (hue < 30 || hue > 210) ? 1 : 0;
}

int32_t wc_caret_inversion_weak(uint32_t rgb)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t channel = static_cast<int32_t>((rgb >> shift) & 0xFF);
        // Channel 0x60 gives 255 - 192 = 63 and counts as weak; 0x5F gives 65 and does not.
        const int32_t change = 255 - 2 * channel; // what inverting does to it
        if (change >= 64 || change <= -64)
            return 0;
    }
    return 1;
}

} // extern "C"
