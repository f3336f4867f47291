// The sizes of a face from its enumerated fonts.
#include "mswin/core/paint/wc_font_sizes.h"

namespace {

// a * b / c rounded to the nearest, halves away from zero (as the system's MulDiv).
int32_t mul_div(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

extern "C" int32_t wc_font_sizes_add(WcFontSizeList *list, int32_t raster, int32_t height,
                                     int32_t internal_leading, int32_t logpixels_y)
{
    list->seen++;
    if (!raster) {
        // A face that scales has every size: the list offers none.
        list->scalable = 1;
        list->count = 0;
        return 0;
    }
    const int32_t size = mul_div(height - internal_leading, 72, logpixels_y) * 10;
    for (int32_t i = 0; i < list->count; i++)
        if (list->sizes[i] == size)
            return 1;
    if (list->count < WC_FONT_SIZES_MAX)
        list->sizes[list->count++] = size;
    return 1;
}

extern "C" int32_t wc_font_sizes_result(const WcFontSizeList *list)
{
    if (list->seen == 0)
        return -1;
    return list->scalable ? 0 : list->count;
}
