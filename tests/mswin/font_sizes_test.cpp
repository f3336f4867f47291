// The sizes of a face from its enumerated fonts: distinct raster sizes in order, none once a
// scalable font shows, -1 for a face without fonts.
#include <gtest/gtest.h>

#include <vector>

#include "mswin/core/paint/wc_font_sizes.h"

namespace {

struct Font {
    int raster, height, leading;
};

struct Outcome {
    int result;
    std::vector<int> sizes;
    int fonts_taken;
};

Outcome enumerate(const std::vector<Font> &fonts, int logpixels_y)
{
    WcFontSizeList list{};
    int taken = 0;
    for (const Font &f : fonts) {
        taken++;
        if (!wc_font_sizes_add(&list, f.raster, f.height, f.leading, logpixels_y))
            break;
    }
    return {wc_font_sizes_result(&list), std::vector<int>(list.sizes, list.sizes + list.count), taken};
}

TEST(FontSizes, Table)
{
    struct Case {
        std::vector<Font> fonts;
        int logpixels_y;
        Outcome expect;
    } cases[] = {
        {{}, 96, {-1, {}, 0}},
        // 13 - 3 = 10 pixels at 96 dpi: 7.5 points round to 8; 16 - 3 = 13: 9.75 to 10
        {{{1, 13, 3}, {1, 16, 3}, {1, 13, 3}}, 96, {2, {80, 100}, 3}},
        {{{1, 13, 3}, {0, 0, 0}, {1, 16, 3}}, 96, {0, {}, 2}}, // a scalable font ends it
        {{{1, 12, 2}}, 72, {1, {100}, 1}},
    };
    for (const Case &c : cases) {
        const Outcome got = enumerate(c.fonts, c.logpixels_y);
        EXPECT_EQ(got.result, c.expect.result);
        EXPECT_EQ(got.sizes, c.expect.sizes);
        EXPECT_EQ(got.fonts_taken, c.expect.fonts_taken);
    }
}

TEST(FontSizes, FullListKeepsItsBound)
{
    WcFontSizeList list{};
    for (int h = 1; h <= 3 * WC_FONT_SIZES_MAX; h++)
        EXPECT_EQ(wc_font_sizes_add(&list, 1, h, 0, 72), 1);
    EXPECT_EQ(wc_font_sizes_result(&list), WC_FONT_SIZES_MAX);
    EXPECT_EQ(list.sizes[WC_FONT_SIZES_MAX - 1], WC_FONT_SIZES_MAX * 10);
}

} // namespace
