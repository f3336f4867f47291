// The class library's bar layout, docking and static splitter arithmetic.
#include <gtest/gtest.h>

#include "platform/classlib/cl_bars.h"
#include "platform/classlib/cl_dock.h"
#include "platform/classlib/cl_splitter.h"

namespace {

ClBar bottom_bar(uint32_t id, int32_t height)
{
    ClBar bar;
    bar.id = id;
    bar.style = cl_bar_style_bottom(0x50000000u); // a shown child window
    bar.window_size = {0, height};
    return bar;
}

TEST(ClassLibBars, TwoBarsStackedAtTheBottomLeaveTheRectangleAbove)
{
    ClBar status = bottom_bar(0xE8FE, 20);
    ClBar tools = bottom_bar(0xE81B, 26);
    ClBar outside = bottom_bar(0x0001, 50); // not a bar id: left alone
    ClBar hidden = bottom_bar(0xE820, 30);
    hidden.visible = false;
    std::vector<ClBar *> bars{&status, &outside, &hidden, &tools};
    const ClRect client{0, 0, 640, 480};
    // Default mode places both; query mode gives the rest to the caller.
    EXPECT_EQ(cl_reposition_bars(bars, CL_AFX_IDW_CONTROLBAR_FIRST, CL_AFX_IDW_CONTROLBAR_LAST,
                                 client, false, true),
              (ClRect{0, 0, 640, 434}));
    EXPECT_EQ(status.placed, (ClRect{0, 460, 640, 480}));
    EXPECT_EQ(tools.placed, (ClRect{0, 434, 640, 460}));
    EXPECT_EQ(outside.placed, ClRect{});
    EXPECT_EQ(hidden.placed, ClRect{});
    status.placed = {};
    EXPECT_EQ(cl_reposition_bars(bars, 0xE800, 0xE8FF, client, true, true), (ClRect{0, 0, 640, 434}));
    EXPECT_EQ(status.placed, ClRect{}); // a query moves nothing
    // Without stretching the bars' total size comes back.
    EXPECT_EQ(cl_reposition_bars(bars, 0xE800, 0xE8FF, client, true, false), (ClRect{0, 0, 0, 46}));
}

TEST(ClassLibBars, ExplicitHeightHoldsWhateverTheWindowHeightAndSidesAlign)
{
    ClBar status = bottom_bar(0xE8FE, 18);
    EXPECT_EQ(status.style & CL_CBRS_ALIGN_BOTTOM, CL_CBRS_ALIGN_BOTTOM);
    EXPECT_EQ(status.style & 0x40000000u, 0u); // masked out of the bar style
    cl_bar_set_height(status, 22);
    status.window_size = {300, 40};
    std::vector<ClBar *> bars{&status};
    EXPECT_EQ(cl_reposition_bars(bars, 0xE800, 0xE8FF, {0, 0, 300, 200}, false, true),
              (ClRect{0, 0, 300, 178}));
    EXPECT_EQ(status.placed, (ClRect{0, 178, 300, 200}));

    ClBar left, top;
    left.id = 0xE81C;
    left.style = CL_CBRS_ALIGN_LEFT;
    left.window_size = {30, 0};
    top.id = 0xE81B;
    top.style = CL_CBRS_ALIGN_TOP;
    top.window_size = {0, 500}; // taller than the frame: clamped
    std::vector<ClBar *> sides{&left, &top};
    EXPECT_EQ(cl_reposition_bars(sides, 0xE800, 0xE8FF, {0, 0, 300, 200}, false, true),
              (ClRect{30, 200, 300, 200}));
    EXPECT_EQ(left.placed, (ClRect{0, 0, 30, 200}));
    EXPECT_EQ(top.placed, (ClRect{30, 0, 300, 200}));
}

TEST(ClassLibSplitter, PaneIdsByRowAndColumnAndBack)
{
    ClSplitter s;
    ASSERT_EQ(cl_splitter_create_static(s, 2, 3), 0);
    const uint32_t want[2][3] = {{0xE900, 0xE901, 0xE902}, {0xE910, 0xE911, 0xE912}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(cl_splitter_pane_id(r, c), want[r][c]);
            int row = -1, col = -1;
            ASSERT_TRUE(cl_splitter_pane_cell(want[r][c], &row, &col));
            EXPECT_EQ(row, r);
            EXPECT_EQ(col, c);
        }
    int row, col;
    EXPECT_FALSE(cl_splitter_pane_cell(0xE8FF, &row, &col));
    EXPECT_FALSE(cl_splitter_pane_cell(0xEA00, &row, &col));
    EXPECT_EQ(cl_splitter_pane_id(0, 16), 0u);
}

TEST(ClassLibSplitter, SeventeenColumnsOrRowsRefusedNothingMade)
{
    ClSplitter s;
    EXPECT_EQ(cl_splitter_create_static(s, 1, 17), -1);
    EXPECT_EQ(cl_splitter_create_static(s, 17, 1), -1);
    EXPECT_EQ(cl_splitter_create_static(s, 0, 1), -1);
    EXPECT_EQ(s.cols, 0);
    EXPECT_TRUE(s.col_info.empty());
    EXPECT_EQ(cl_splitter_create_static(s, 16, 16), 0);
}

TEST(ClassLibSplitter, SizesCellsAndHits)
{
    ClSplitter s;
    ASSERT_EQ(cl_splitter_create_static(s, 2, 3), 0);
    s.gap = 6;
    cl_splitter_set_info(s, 0, 0, 100, 10);
    cl_splitter_set_info(s, 0, 1, 5, 10); // below its minimum: hidden
    cl_splitter_set_info(s, 1, 0, 50, 0);
    EXPECT_EQ(cl_splitter_set_info(s, 0, 3, 1, 1), -1);
    cl_splitter_recalc(s, 300, 200);
    int32_t current = -1, min = -1;
    ASSERT_EQ(cl_splitter_get_info(s, 0, 0, &current, &min), 0);
    EXPECT_EQ(current, 100);
    EXPECT_EQ(min, 10);
    cl_splitter_get_info(s, 0, 1, &current, nullptr);
    EXPECT_EQ(current, 0);
    cl_splitter_get_info(s, 0, 2, &current, nullptr);
    EXPECT_EQ(current, 300 - 100 - 6 - 0 - 6); // the last takes the rest
    int32_t rect[4];
    cl_splitter_cell_rect(s, 1, 2, rect);
    EXPECT_EQ(rect[0], 112);
    EXPECT_EQ(rect[1], 56);
    EXPECT_EQ(rect[2], 300);
    EXPECT_EQ(rect[3], 200);
    EXPECT_EQ(cl_splitter_index_at(s, 0, 50), 0);
    EXPECT_EQ(cl_splitter_index_at(s, 0, 103), -1); // on the bar
    EXPECT_EQ(cl_splitter_index_at(s, 0, 150), 2);
    EXPECT_EQ(cl_splitter_index_at(s, 1, 60), 1);
    EXPECT_EQ(cl_splitter_get_info(s, 1, 2, &current, &min), -1);
}

TEST(ClassLibSplitter, StoredGridUnits)
{
    EXPECT_EQ(cl_splitter_units_to_pixels("2.50", 16), 40);
    EXPECT_EQ(cl_splitter_pixels_to_units(48, 16), "3.00");
    EXPECT_EQ(cl_splitter_units_to_pixels("junk", 16), 0);
    EXPECT_EQ(cl_splitter_units_to_pixels("-3", 16), 0);
    EXPECT_EQ(cl_splitter_units_to_pixels("2", 0), 0);
    EXPECT_EQ(cl_splitter_pixels_to_units(48, 0), "0.00");
}

} // namespace

namespace {

TEST(ClassLibDocking, BarsFillARowThenWrapAndRowsAddUp)
{
    std::vector<ClDockItem> items(3);
    items[0].size = {100, 26};
    items[1].size = {80, 30};
    items[2].size = {90, 26};
    // Horizontal dock 200 wide: two bars on the first row (30 thick), the third wraps.
    EXPECT_EQ(cl_dock_layout(items, true, 200), 56);
    EXPECT_EQ(items[0].placed, (ClRect{0, 0, 100, 26}));
    EXPECT_EQ(items[1].placed, (ClRect{100, 0, 180, 30}));
    EXPECT_EQ(items[2].placed, (ClRect{0, 30, 90, 56}));
    // A bar asking for a row of its own; a vertical dock stacks along its height.
    items[1].new_row = true;
    EXPECT_EQ(cl_dock_layout(items, false, 1000), 100 + 90); // the row is as thick as its thickest bar
    EXPECT_EQ(items[1].placed, (ClRect{100, 0, 180, 30}));
    EXPECT_EQ(items[2].placed, (ClRect{100, 30, 190, 56}));
    // A bar longer than the dock stays on its row; no bars, no thickness.
    std::vector<ClDockItem> wide(1);
    wide[0].size = {500, 20};
    EXPECT_EQ(cl_dock_layout(wide, true, 100), 20);
    std::vector<ClDockItem> none;
    EXPECT_EQ(cl_dock_layout(none, true, 100), 0);
}

TEST(ClassLibDocking, DropSiteIsTheNearestAllowedEdgeWithinReach)
{
    const ClRect client{0, 0, 400, 300};
    struct Case {
        int32_t x, y;
        uint32_t allowed, site;
    } const cases[] = {
        {200, 5, CL_CBRS_ALIGN_ANY, CL_CBRS_ALIGN_TOP},
        {200, 298, CL_CBRS_ALIGN_ANY, CL_CBRS_ALIGN_BOTTOM},
        {3, 150, CL_CBRS_ALIGN_ANY, CL_CBRS_ALIGN_LEFT},
        {399, 150, CL_CBRS_ALIGN_ANY, CL_CBRS_ALIGN_RIGHT},
        {200, 150, CL_CBRS_ALIGN_ANY, 0},               // the middle: float
        {200, 5, CL_CBRS_ALIGN_BOTTOM, 0},              // top not allowed
        {2, 4, CL_CBRS_ALIGN_ANY, CL_CBRS_ALIGN_LEFT},  // the nearer edge of a corner
        {900, 5, CL_CBRS_ALIGN_ANY, 0},                 // far outside
    };
    for (const Case &c : cases)
        EXPECT_EQ(cl_dock_drop_site(client, c.x, c.y, 16, c.allowed), c.site) << c.x << "," << c.y;
}

} // namespace
