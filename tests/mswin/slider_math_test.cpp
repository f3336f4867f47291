// The slider's arithmetic: bounds, bar ranges and steps, scaling, the shown text, typed values
// and the value box width.
#include <gtest/gtest.h>

#include <string>

#include "mswin/core/forms/wc_slider_math.h"

namespace {

// Exercises the slider arithmetic by direct calls, without a window. Range tests fill a
// WcSliderRange with the setup call first, because the value and position lookups take that filled
// range. Bounds go in as unscaled floats, while values and positions come back as integers scaled
// by the number of decimals. The formatter writes into a caller's buffer, so a small helper wraps
// it to give strings that compare by content.
std::string shown(int32_t scaled, int32_t decimals, char point = '.')
{
    char text[32];
    wc_slider_format(scaled, decimals, point, text, sizeof text);
    return text;
}

TEST(SliderMath, WideRangeStepsAndSnapsToTheBounds)
{
    WcSliderRange r{};
    ASSERT_EQ(wc_slider_range_setup(0, 100000, 0, 1, &r), 0);
    // A span of 100000 at 4 per position needs 25000 positions, and a tic falls on every tenth of
    // them.
    EXPECT_EQ(r.step, 4);
    EXPECT_EQ(r.bar_min, 0);
    EXPECT_EQ(r.bar_max, 25000);
    EXPECT_EQ(r.position, 0);
    EXPECT_EQ(r.tic_frequency, 2500);
    EXPECT_EQ(wc_slider_value_at(&r, 0, 0, 0, 100000, 0), 0);
    EXPECT_EQ(wc_slider_value_at(&r, 25000, 0, 0, 100000, 0), 100000);
    EXPECT_EQ(wc_slider_value_at(&r, 100, 0, 0, 100000, 0), 400);
    // Position 100 stands for 400 and 101 for 404, so 401 has no position of its own and goes to
    // 100.
    EXPECT_EQ(wc_slider_position_of(&r, 401, 0), 100);
}

TEST(SliderMath, VerticalBarHasItsMaximumAtTheTop)
{
    WcSliderRange r{};
    ASSERT_EQ(wc_slider_range_setup(-5, 10, 1, 0, &r), 0);
    // One decimal scales -5..10 to -50..100. The negative step turns the bar over: position -100
    // times -1 is the value 100.
    EXPECT_EQ(r.step, -1);
    EXPECT_EQ(r.bar_min, -100);
    EXPECT_EQ(r.bar_max, 50);
    EXPECT_EQ(r.position, 50);
    EXPECT_EQ(wc_slider_value_at(&r, -100, 0, -5, 10, 1), 100); // top: the maximum
    EXPECT_EQ(wc_slider_value_at(&r, 50, 0, -5, 10, 1), -50);   // bottom: the minimum
    EXPECT_EQ(wc_slider_value_at(&r, -20, 0, -5, 10, 1), 20);
}

TEST(SliderMath, RefusedRanges)
{
    // The sevens make a write by a refused call visible.
    WcSliderRange r{7, 7, 7, 7, 7};
    // With two decimals 1e9 becomes 1e11, far above 2147483647.
    EXPECT_EQ(wc_slider_range_setup(1e9f, 1e9f + 1000, 2, 1, &r), -1); // beyond 32 bits scaled
    EXPECT_EQ(wc_slider_range_setup(-1e9f, 0, 2, 1, &r), -1);
    EXPECT_EQ(wc_slider_range_setup(50, 10, 0, 1, &r), -1);
    EXPECT_EQ(r.step, 7) << "untouched";
}

TEST(SliderMath, BoundsAreNormalisedOneWay)
{
    struct Case {
        float min, max, want_min, want_max;
    } cases[] = {{0, 0, 0, 100}, {50, 10, 10, 50}, {3, 3, 0, 100}, {-2, 8, -2, 8}};
    for (const Case &c : cases) {
        // The call rewrites both bounds through its pointers; copies keep the inputs for the
        // failure message.
        float lo = c.min, hi = c.max;
        wc_slider_normalise_bounds(&lo, &hi);
        EXPECT_EQ(lo, c.want_min) << c.min << ".." << c.max;
        EXPECT_EQ(hi, c.want_max) << c.min << ".." << c.max;
    }
}

TEST(SliderMath, ScalingRoundsHalfAwayFromZero)
{
    EXPECT_EQ(wc_slider_scaled(0.125, 2), 13);
    EXPECT_EQ(wc_slider_scaled(-0.125, 2), -13);
    EXPECT_EQ(wc_slider_scaled(1.5, 0), 2);
    EXPECT_EQ(wc_slider_scaled(-1.5, 0), -2);
    // 123.45 has no exact binary form, yet must not end up as 12344.
    EXPECT_EQ(wc_slider_scaled(123.45, 2), 12345);
}

TEST(SliderMath, ShownTextPutsTheDecimalCharacterWithoutALeadingZero)
{
    struct Case {
        int32_t scaled, decimals;
        const char *text;
    } cases[] = {{5, 2, ".05"}, {-5, 2, "-.05"}, {12345, 2, "123.45"}, {45, 2, ".45"},
                 {0, 0, "0"}, {-700, 0, "-700"}, {0, 2, ".00"}, {100, 2, "1.00"}};
    for (const Case &c : cases)
        EXPECT_EQ(shown(c.scaled, c.decimals), c.text) << c.scaled;
    EXPECT_EQ(shown(12345, 2, ','), "123,45");
}

TEST(SliderMath, TypedValuesStayWithinTheBounds)
{
    // Starts at -1, so a call that stores neither 0 nor 1 is noticed.
    int32_t blank = -1;
    EXPECT_EQ(wc_slider_typed_value("   ", '.', 10, 50, &blank), 10);
    EXPECT_EQ(blank, 1);
    EXPECT_EQ(wc_slider_typed_value("99", '.', 10, 50, &blank), 50);
    EXPECT_EQ(blank, 0);
    EXPECT_EQ(wc_slider_typed_value("-3", '.', 10, 50, &blank), 10);
    EXPECT_DOUBLE_EQ(wc_slider_typed_value("12,5", ',', 10, 50, &blank), 12.5);
}

TEST(SliderMath, EditWidthOfTheLongerBound)
{
    EXPECT_EQ(wc_slider_edit_width(0, 100000, 0), 6);
    EXPECT_EQ(wc_slider_edit_width(-5, 10, 2), 5);  // "-5.00"
    EXPECT_EQ(wc_slider_edit_width(0, 1, 0), 1);
}

} // namespace
