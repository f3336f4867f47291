// Fitting a requested form size into the display (scroll-bar room, the 16-bit comparison that
// lets -1 clip nothing) and the 3-D look a form takes.
#include <gtest/gtest.h>

#include "mswin/core/forms/wc_form_rec.h"

namespace {

struct Fit {
    int32_t width, height;   // request
    int32_t display_w, display_h;
    int32_t stored_w, stored_h;
    int32_t scroll_x, scroll_y;
    int32_t want_w, want_h;  // outer size
};

TEST(FormFit, RequestBecomesOuterSizeWithRoomForNeededBars)
{
    // Frame 8 x 30, vertical bar 17 wide, horizontal bar 15 high.
    const Fit cases[] = {
        {300, 200, 1024, 768, 300, 200, 0, 0, 308, 230},    // contents fit: no bars
        {300, 200, 1024, 768, 300, 400, 0, 0, 324, 230},    // taller contents: bar width less 1
        {300, 200, 1024, 768, 500, 200, 0, 0, 308, 244},    // wider contents: bar height less 1
        {300, 200, 1024, 768, 300, 200, 0, 12, 324, 230},   // scrolled down: the vertical bar stays
        {300, 200, 1024, 768, 300, 200, 9, 0, 308, 244},
        {2000, 1500, 1024, 768, 2000, 1500, 0, 0, 1024, 768}, // clipped to the display
        {1010, 200, 1024, 768, 1010, 900, 0, 0, 1024, 230},   // the bar's room is clipped again
        {2000, 1500, -1, -1, 0, 0, 0, 0, 2008, 1530},        // -1, -1: nothing clips
    };
    for (const Fit &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " stored " << c.stored_w << "x"
                                        << c.stored_h);
        int32_t width = c.width, height = c.height;
        wc_form_fit_size(&width, &height, 8, 30, c.display_w, c.display_h, c.stored_w, c.stored_h, c.scroll_x,
                         c.scroll_y, 17, 15);
        EXPECT_EQ(width, c.want_w);
        EXPECT_EQ(height, c.want_h);
    }
    wc_form_fit_size(nullptr, nullptr, 8, 30, 1024, 768, 0, 0, 0, 0, 17, 15); // ignored
}

TEST(FormFit, ThreeDLookFromTheScreenOrTheGlobalSetting)
{
    EXPECT_EQ(wc_form_3d_look(1, 1, 0), 1); // the screen leaves it: the global setting
    EXPECT_EQ(wc_form_3d_look(0, 1, 1), 0);
    EXPECT_EQ(wc_form_3d_look(1, 0, 0), 0); // the screen's own
    EXPECT_EQ(wc_form_3d_look(0, 0, 1), 1);
}

} // namespace
