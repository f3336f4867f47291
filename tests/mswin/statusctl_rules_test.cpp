// The status control's attribute ranges, repaint offsets, pane slices, mouse offsets and frame
// width.
#include <gtest/gtest.h>

#include <vector>

#include "mswin/core/frame/wc_statusctl_rules.h"

namespace {

// Tests the attribute range list, the text offsets and the pane geometry of the status control.
// The list lives in a global block that the fixture creates with one default range at offset 0.
// Adding takes the address of the block handle, while removing and reading take the handle itself,
// so the tests go on with the fixture's member after each add. The start offset is a separate
// argument of the add call, which is why the helper that builds ranges leaves it at 0.
WcStatusRange range(uint16_t mode, WcColorRef text)
{
    WcStatusRange r{};
    r.background_mode = mode;
    r.text_color = text;
    return r;
}

std::vector<uint16_t> starts(MwGlobal block)
{
    std::vector<uint16_t> out;
    WcStatusRange r{};
    // Reading by rising index until the call fails lists the ranges without relying on the
    // separate count.
    for (int32_t i = 0; wc_status_range_at(block, i, &r); i++)
        out.push_back(r.start);
    return out;
}

// Each test gets a fresh block. The default range stays in a member because removal needs it again
// when nothing else would be left, and teardown frees whichever handle the last add left behind.
class StatusRanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        fallback = range(WC_STATUS_TRANSPARENT, 0x111111);
        block = wc_status_ranges_create(&fallback);
        ASSERT_NE(block, nullptr);
    }
    void TearDown() override { mw_global_free(block); }
    WcStatusRange fallback{};
    MwGlobal block = nullptr;
};

TEST_F(StatusRanges, AddInTheMiddleDropsLaterRanges)
{
    const WcStatusRange red = range(WC_STATUS_OPAQUE, 0x0000ff);
    for (uint32_t start : {10u, 20u, 30u, 40u})
        ASSERT_EQ(wc_status_ranges_add(&block, &red, start), 0);
    EXPECT_EQ(starts(block), (std::vector<uint16_t>{0, 10, 20, 30, 40}));
    // 25 falls between 20 and 30, so 30 and 40 go and the new range becomes the last one.
    ASSERT_EQ(wc_status_ranges_add(&block, &red, 25), 0);
    EXPECT_EQ(starts(block), (std::vector<uint16_t>{0, 10, 20, 25}));
    // At an existing start: that one is replaced.
    const WcStatusRange blue = range(WC_STATUS_TRANSPARENT, 0xff0000);
    ASSERT_EQ(wc_status_ranges_add(&block, &blue, 10), 0);
    EXPECT_EQ(starts(block), (std::vector<uint16_t>{0, 10}));
    WcStatusRange got{};
    // The starts alone can't tell old from new at offset 10; the colour shows that the blue range
    // took the place of the red one.
    ASSERT_TRUE(wc_status_range_at(block, 1, &got));
    EXPECT_EQ(got.text_color, 0xff0000u);
}

TEST_F(StatusRanges, RemoveTheOnlyRangeRestoresTheDefaultAtZero)
{
    const WcStatusRange red = range(WC_STATUS_OPAQUE, 0x0000ff);
    ASSERT_EQ(wc_status_ranges_add(&block, &red, 0), 0); // replaces the default
    EXPECT_EQ(wc_status_ranges_count(block), 1);
    // The result is the start of the first range removed, here 0. The list never stays empty: the
    // default comes back at 0.
    EXPECT_EQ(wc_status_ranges_remove(block, 0, &fallback), 0);
    WcStatusRange got{};
    ASSERT_TRUE(wc_status_range_at(block, 0, &got));
    EXPECT_EQ(got.start, 0);
    EXPECT_EQ(got.text_color, 0x111111u);
    // Removing from an offset: the range at or after it and all later ones.
    for (uint32_t start : {5u, 9u, 14u})
        ASSERT_EQ(wc_status_ranges_add(&block, &red, start), 0);
    // The first start not below 7 is 9, so 9 and 14 go and 9 is returned. With no range at or
    // after the offset the result is -1.
    EXPECT_EQ(wc_status_ranges_remove(block, 7, &fallback), 9);
    EXPECT_EQ(starts(block), (std::vector<uint16_t>{0, 5}));
    EXPECT_EQ(wc_status_ranges_remove(block, 100, &fallback), -1);
}

TEST_F(StatusRanges, RefusedAddsLeaveTheListAsItWas)
{
    const WcStatusRange red = range(WC_STATUS_OPAQUE, 0x0000ff);
    ASSERT_EQ(wc_status_ranges_add(&block, &red, 8), 0);
    const WcStatusRange mode3 = range(3, 0x00ff00);
    EXPECT_EQ(wc_status_ranges_add(&block, &mode3, 4), -1);
    EXPECT_EQ(wc_status_ranges_add(&block, &red, 65536), -1);
    EXPECT_EQ(wc_status_ranges_add(&block, &red, 0x10004), -1); // not taken as start 4
    EXPECT_EQ(starts(block), (std::vector<uint16_t>{0, 8}));
    // 65535 is the largest start that the 16-bit field holds.
    EXPECT_EQ(wc_status_ranges_add(&block, &red, 65535), 0);
    EXPECT_EQ(starts(block), (std::vector<uint16_t>{0, 8, 65535}));
}

TEST(StatusText, RepaintFromTheFirstDifference)
{
    EXPECT_EQ(wc_status_first_difference("Ready", "Ready"), -1);
    EXPECT_EQ(wc_status_first_difference("Ready", "Reads"), 4);
    // When one text begins with the other, the difference lies at the shorter one's length,
    // whichever comes first.
    EXPECT_EQ(wc_status_first_difference("Ready", "Ready now"), 5);
    EXPECT_EQ(wc_status_first_difference("Ready now", "Ready"), 5);
    // Null counts as an empty text.
    EXPECT_EQ(wc_status_first_difference(nullptr, ""), -1);
    EXPECT_EQ(wc_status_first_difference(nullptr, "x"), 0);
}

TEST(StatusText, PaneSlicesAndMouseOffsets)
{
    int32_t first = -1;
    // The first two arguments are the last character of the previous pane and of this one. A slice
    // begins one past the former: after 9 it runs from 10 through 19, ten characters.
    EXPECT_EQ(wc_status_pane_slice(-1, 9, 30, &first), 10);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(wc_status_pane_slice(9, 19, 30, &first), 10);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(wc_status_pane_slice(19, 40, 25, &first), 5); // capped at the last character
    EXPECT_EQ(wc_status_pane_slice(29, 40, 25, &first), 0);
    // Past the text: the pane's last character; left of it or empty: its first.
    EXPECT_EQ(wc_status_mouse_offset(12, 5, 20), 24);
    // Inside the text the offset is added to the pane's first character, 20 + 2. Offset 12 in a
    // pane of 5 characters stops at 20 + 4.
    EXPECT_EQ(wc_status_mouse_offset(2, 5, 20), 22);
    EXPECT_EQ(wc_status_mouse_offset(-3, 5, 20), 20);
    EXPECT_EQ(wc_status_mouse_offset(4, 0, 20), 20);
}

TEST(StatusFrame, WidthShrinksToHalfTheSmallerSide)
{
    // Half of the 8-pixel side caps the width at 4. With 30 pixels the cap is 15 and the 6 stays.
    EXPECT_EQ(wc_status_frame_width(6, 6, 400, 8), 4);
    EXPECT_EQ(wc_status_frame_width(6, 4, 400, 30), 6);
    EXPECT_EQ(wc_status_frame_width(2, 2, 400, 30), 2);
    // An edge of -1 takes the last pane to the client's right side, less the border: 300 - 2. Its
    // left is the previous edge plus the gap, 160 + 2.
    const int32_t edges[] = {100, 160, -1};
    const WcRect client{0, 0, 300, 20};
    const WcRect first = wc_status_pane_rect(&client, 2, edges, 3, 0, 2);
    EXPECT_EQ(first.left, 2);
    EXPECT_EQ(first.right, 100);
    EXPECT_EQ(first.top, 2);
    EXPECT_EQ(first.bottom, 18);
    const WcRect last = wc_status_pane_rect(&client, 2, edges, 3, 2, 2);
    EXPECT_EQ(last.left, 162);
    EXPECT_EQ(last.right, 298);
}

} // namespace
