// Scrolling forms: which scroll bars a content size gets (a vertical bar forcing a horizontal
// one), the steps of scroll requests clamped to the content, and brush origin remainders.
#include <gtest/gtest.h>

#include "mswin/core/forms/wc_form_scroll.h"

namespace {

TEST(FormScroll, BarsForAContentSize)
{
    WcScrollBar h{}, v{};
    // 10 pixels wider, not scrolled: a bar only when "always".
    wc_form_scrollbar_layout(300, 200, 310, 100, 0, 0, 17, 17, 0, &h, &v);
    EXPECT_EQ(h.shown, 0);
    EXPECT_EQ(v.shown, 0);
    wc_form_scrollbar_layout(300, 200, 310, 100, 0, 0, 17, 17, 1, &h, &v);
    EXPECT_EQ(h.shown, 1);
    EXPECT_EQ(h.maximum, 10 + 300 - 1);
    EXPECT_EQ(h.page, 300);
    EXPECT_EQ(v.shown, 0);
    // Taller only, but the vertical bar takes the width the content needs: both bars.
    wc_form_scrollbar_layout(300, 200, 295, 400, 0, 0, 17, 17, 1, &h, &v);
    EXPECT_EQ(v.shown, 1);
    EXPECT_EQ(h.shown, 1) << "the vertical bar forces a horizontal one";
    EXPECT_EQ(h.page, 300 - 16);
    EXPECT_EQ(v.page, 200 - 16);
    EXPECT_EQ(v.maximum, (400 - (200 - 16)) + (200 - 16) - 1);
    // Scrolled: the bar stays even without "always", at the offset.
    wc_form_scrollbar_layout(300, 200, 100, 100, 0, 40, 17, 17, 0, &h, &v);
    EXPECT_EQ(v.shown, 1);
    EXPECT_EQ(v.position, 40);
}

TEST(FormScroll, StepsAreClampedToTheContent)
{
    // Content two cells (of 16) taller than the window: page 100, maximum 131, and the largest
    // position maximum - page.
    EXPECT_EQ(wc_form_scroll_step(1, 0, 100, 131, 16, 100, 0), 16);
    EXPECT_EQ(wc_form_scroll_step(1, 16, 100, 131, 16, 100, 0), 31);
    EXPECT_EQ(wc_form_scroll_step(1, 31, 100, 131, 16, 100, 0), WC_SCROLL_NONE) << "a third line-down";
    EXPECT_EQ(wc_form_scroll_step(2, 0, 100, 131, 16, 100, 0), WC_SCROLL_NONE) << "page-up at 0";
    EXPECT_EQ(wc_form_scroll_step(3, 0, 100, 131, 16, 100, 0), 31);
    EXPECT_EQ(wc_form_scroll_step(5, 0, 100, 131, 16, 100, 20), 20);
    EXPECT_EQ(wc_form_scroll_step(8, 0, 100, 131, 16, 100, 0), WC_SCROLL_RESET);
    EXPECT_EQ(wc_form_scroll_step(6, 10, 100, 131, 16, 100, 0), WC_SCROLL_NONE);
}

TEST(FormScroll, BrushOriginKeepsTheSign)
{
    EXPECT_EQ(wc_brush_origin_remainder(-13), -5);
    EXPECT_EQ(wc_brush_origin_remainder(13), 5);
    EXPECT_EQ(wc_brush_origin_remainder(0), 0);
}

} // namespace
