// Placement items from widgets, labels and graphics objects in both position modes, their
// natural sizes from the recording driver's geometry model, and the unit conversions.
#include "tests/present/present_support.h"

#include "present/layout/pi_placement.h"
#include "vnt/pi_driver.h"

#include <cstring>

namespace {

using PiPlacement = PresentTest;

// Only the addresses matter: they serve as object and window handles, and the integers are never
// read. Window extents are recorded by address, so a test that sets them should use entries of its
// own. The tests fill facts by hand with these handles, build items from cells or stored pixels,
// and compare each axis with numbers worked out from a cell of 8 by 16.
int objects[16];

PiCollectGrid grid8x16()
{
    // The change mark starts at 0, so a test can see whether building an item has set it.
    return PiCollectGrid{{8, 16}, {8, 16}, 0};
}

// A horizontal line (style 1) from column 2 to 5 on line 3.
PiGraphFacts hline()
{
    PiGraphFacts g{};
    g.object = &objects[0];
    g.window = &objects[1];
    g.has_graph = true;
    g.style = 1;
    // In pixels this is x 16, a length of 4 x 8 = 32 and y 3 x 16 = 48, as both end columns count.
    g.start_column = 2;
    g.end_column = 5;
    g.start_line = g.end_line = 3;
    return g;
}

// A box of style 0 from column 1 to 10 and line 2 to 6, stored at 8,32 to 87,111.
PiGraphFacts box(int style)
{
    PiGraphFacts g{};
    g.object = &objects[2];
    g.window = &objects[3];
    g.has_graph = true;
    g.style = style;
    // Flag 1 together with style 0 is what makes a box split into four sides. Tests of other
    // combinations overwrite it.
    g.flags = 1;
    g.start_column = 1;
    g.end_column = 10;
    g.start_line = 2;
    g.end_line = 6;
    g.stored_x = g.x = 8;
    g.stored_y = g.y = 32;
    // The stored ends are the last pixels inside the box, so its width is 87 - 8 + 1 = 80 and its
    // height 111 - 32 + 1 = 80.
    g.stored_end_x = g.end_x = 87;
    g.stored_end_y = g.end_y = 111;
    return g;
}

// The driver answers a line width of `width` for every graphics object.
void border_width(int width)
{
    // The handler runs after this function has returned, so it keeps its own copy of the width.
    pi_record_on(PI_OP_GRAPH_BORDER, [width](intptr_t, void *data) {
        static_cast<PiLineWidthRecord *>(data)->width = static_cast<std::int16_t>(width);
        return 0;
    });
}

TEST_F(PiPlacement, AnchorFractionsBecomeCodes)
{
    // The fraction is cut into ranges and not rounded: below 0.5 gives 0, from 0.5 to just under 1
    // gives 1, and 1 or more gives 2. So 0.99 is still 1, and values outside 0 to 1 fall to the
    // nearest end.
    struct Case {
        double fraction;
        int code;
    } cases[] = {{0.0, 0}, {0.3, 0}, {0.49, 0}, {0.5, 1}, {0.7, 1}, {0.99, 1}, {1.0, 2}, {-1.0, 0}, {7.0, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(pi_anchor_code(c.fraction), c.code) << c.fraction;
}

TEST_F(PiPlacement, PixelSizesBecomeWholeDesignCells)
{
    // Halves round up and the result is at least 1: 100 / 8 = 12.5 becomes 13, while 3 / 8 would
    // round to 0 and becomes 1. A cell size of 0 returns the pixels unchanged, which avoids a
    // division by zero.
    struct Case {
        int pixels, cell, cells;
    } cases[] = {{100, 8, 13}, {3, 8, 1}, {4, 8, 1}, {12, 8, 2}, {0, 8, 1}, {20, 0, 20}};
    for (const Case &c : cases)
        EXPECT_EQ(pi_pixels_to_cells(c.pixels, c.cell), c.cells) << c.pixels << " at " << c.cell;

    // Labels and widgets that keep their image size take it in design cells.
    start_recording();
    PiCollector collector{grid8x16(), PiPositionMode::pixels, PiSizeMode::cells, {}};
    PiLabelFacts label{};
    label.label = &objects[0];
    label.has_label = true;
    label.keep_image_size = 1;
    label.stored_width = 100;
    label.stored_height = 3;
    // The result is the number of items added, and they go to the end of the list. The stored 100
    // by 3 pixels become 13 by 1 cells.
    ASSERT_EQ(pi_collect_label(collector, label), 1);
    EXPECT_EQ(collector.items[0].axis[0].computed_size, 13);
    EXPECT_EQ(collector.items[0].axis[1].computed_size, 1);
    // The stored size stays set but no longer counts: the label is now as wide as its length and
    // one line high.
    label.keep_image_size = 0;
    label.length = 9;
    ASSERT_EQ(pi_collect_label(collector, label), 1);
    EXPECT_EQ(collector.items[1].axis[0].computed_size, 9);
    EXPECT_EQ(collector.items[1].axis[1].computed_size, 1);
}

TEST_F(PiPlacement, PixelPointsSplitIntoCells)
{
    int x = 37, y = 50, line = -1, column = -1;
    // x and y are both input and output. 37 = 4 x 8 + 5 leaves 5 in x, and 50 = 3 x 16 + 2 leaves
    // 2 in y.
    EXPECT_EQ(pi_pixel_to_cell(8, 16, &x, &y, &line, &column), 0);
    EXPECT_EQ(column, 4);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(y, 2);
    PiCellPoint point{16, 15, 0, 0};
    pi_pixel_to_cell(8, 16, &point);
    EXPECT_EQ(point.column, 2);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.line, 0);
    EXPECT_EQ(point.y, 15);
}

TEST_F(PiPlacement, MeasuresWithoutAValueGiveTheNoneValue)
{
    // Fails without writing to pixels, so the none value in the "bad" case has to come from the
    // function under test. The two results differ by axis, which shows that the axis is passed on.
    auto convert = [](const char *text, int axis, void *, int *pixels) {
        if (std::strcmp(text, "bad") == 0)
            return -1;
        *pixels = axis == 0 ? 40 : 80;
        return 0;
    };
    // A null text must be answered before the converter runs, because the converter hands its text
    // straight to strcmp.
    EXPECT_EQ(pi_measure_pixels(nullptr, 0, convert, nullptr), PI_PIXELS_NONE);
    EXPECT_EQ(pi_measure_pixels("bad", 0, convert, nullptr), PI_PIXELS_NONE);
    EXPECT_EQ(pi_measure_pixels("5c", 0, convert, nullptr), 40);
    EXPECT_EQ(pi_measure_pixels("5c", 1, convert, nullptr), 80);
}

TEST_F(PiPlacement, TrimmedLineEndsShrinkByTheCellLessTheBorder)
{
    // With a cell of 8 and a border of 2, one end moves by (8 - 2) / 2 = 3. "1" moves the start,
    // so x is 16 + 3 and the width 32 - 3; "2" shortens the far end only; "B" does both and leaves
    // 32 - 6 = 26.
    struct Case {
        const char *trim;
        int x, width;
    } cases[] = {
        {"B", 19, 26}, // both ends to the middle of their cells: shrunk by d once
        {"1", 19, 29},
        {"2", 16, 29},
        {"N", 16, 32},
        {nullptr, 16, 32},
    };
    start_recording();
    // The width must be set before any item is built, since trimming asks the driver for it.
    border_width(2);
    for (const Case &c : cases) {
        PiGraphFacts g = hline();
        g.trim_ends = c.trim;
        PiCollectGrid grid = grid8x16();
        // Four entries are needed, because one graphics object can give up to four items.
        PlacementItem items[4];
        ASSERT_EQ(pi_item_graph_cells(g, grid, items), 1);
        EXPECT_EQ(items[0].kind, PI_ITEM_HLINE);
        EXPECT_EQ(items[0].axis[0].requested_position, c.x) << (c.trim ? c.trim : "absent");
        EXPECT_EQ(items[0].axis[0].requested_size, c.width) << (c.trim ? c.trim : "absent");
        EXPECT_EQ(items[0].axis[1].requested_position, 48); // not trimmed across the line
        EXPECT_EQ(items[0].axis[1].requested_size, 16);
    }

    // A vertical line trims along its own axis, with the cell height.
    PiGraphFacts v = hline();
    v.style = 2;
    v.start_column = v.end_column = 2;
    v.start_line = 1;
    v.end_line = 4;
    v.trim_ends = "B";
    PiCollectGrid grid = grid8x16();
    PlacementItem item[4];
    ASSERT_EQ(pi_item_graph_cells(v, grid, item), 1);
    EXPECT_EQ(item[0].axis[1].requested_position, 16 + 7);
    EXPECT_EQ(item[0].axis[1].requested_size, 64 - 14);
    EXPECT_EQ(item[0].axis[0].requested_size, 8);
}

TEST_F(PiPlacement, GraphicsStylesGiveTheirItemKinds)
{
    // Style 0 depends on its flags: 1 gives a box in four items, 0 a region in one. An unknown
    // style such as 9 gives kind -1 and no items.
    struct Case {
        int style;
        unsigned flags;
        int kind, items;
    } cases[] = {
        {1, 0, PI_ITEM_HLINE, 1}, {2, 0, PI_ITEM_VLINE, 1}, {3, 0, PI_ITEM_BOX, 1},
        {0, 1, PI_ITEM_BOX, 4},   // a plain box is drawn as four sides
        {0, 0, PI_ITEM_REGION, 1}, {4, 1, PI_ITEM_BOX, 1}, {6, 0, PI_ITEM_REGION, 1},
        {9, 1, -1, 0},
    };
    start_recording();
    for (const Case &c : cases) {
        // The kind is that of the whole object, so the split box is still PI_ITEM_BOX here; the
        // side kinds appear only in its items.
        EXPECT_EQ(pi_graph_item_kind(c.style, c.flags), c.kind) << c.style;
        PiGraphFacts g = box(c.style);
        g.flags = c.flags;
        PiCollectGrid grid = grid8x16();
        PlacementItem items[4];
        // Both geometries must give the same number of items, whichever position mode the
        // collector uses.
        EXPECT_EQ(pi_item_graph_cells(g, grid, items), c.items) << c.style;
        EXPECT_EQ(pi_item_graph_pixels(g, grid, items), c.items) << c.style;
    }
}

TEST_F(PiPlacement, APlainBoxSplitsIntoFourSides)
{
    start_recording();
    PiGraphFacts g = box(0);
    PiCollectGrid grid = grid8x16();
    PlacementItem items[4];
    ASSERT_EQ(pi_item_graph_cells(g, grid, items), 4);
    struct Side {
        int kind, x, y, width, height, anchor_x, anchor_y;
    } sides[] = {
        {PI_ITEM_SIDE_TOP, 8, 32, 80, 16, 1, 0},
        {PI_ITEM_SIDE_BOTTOM, 8, 96, 80, 16, 1, 2},
        {PI_ITEM_SIDE_LEFT, 8, 32, 8, 80, 0, 1},
        {PI_ITEM_SIDE_RIGHT, 80, 32, 8, 80, 2, 1},
    };
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(items[k].kind, sides[k].kind);
        // All four items point back to the one box, so only the kind tells the sides apart.
        EXPECT_EQ(items[k].object, g.object);
        EXPECT_EQ(items[k].axis[0].requested_position, sides[k].x) << k;
        EXPECT_EQ(items[k].axis[1].requested_position, sides[k].y) << k;
        EXPECT_EQ(items[k].axis[0].requested_size, sides[k].width) << k;
        EXPECT_EQ(items[k].axis[1].requested_size, sides[k].height) << k;
        EXPECT_EQ(items[k].axis[0].anchor, sides[k].anchor_x) << k;
        EXPECT_EQ(items[k].axis[1].anchor, sides[k].anchor_y) << k;
    }
}

TEST_F(PiPlacement, SideWidthsComeFromTheDriverOrTheBorder)
{
    // The order of the sources: the driver's four border widths, then the line width for every
    // side, then one pixel. With the widget size option set, the border widths are passed over
    // even though the driver answers.
    struct Case {
        bool geometry_refused, border_refused, widget_size_option;
        int top, bottom, left, right;
    } cases[] = {
        {false, false, false, 3, 4, 5, 6}, // the driver's four border widths
        {true, false, false, 2, 2, 2, 2},  // the line width on every side
        {false, false, true, 2, 2, 2, 2},  // plain widget sizes wanted
        {true, true, false, 1, 1, 1, 1},   // nothing known: one pixel
    };
    for (const Case &c : cases) {
        // Recording starts anew for each case and is cleaned up at its end, because an override
        // that refuses an answer would otherwise last into the next case.
        start_recording();
        if (c.border_refused)
            pi_record_override(PI_OP_GRAPH_BORDER, -1);
        else
            border_width(2);
        if (c.geometry_refused)
            pi_record_override(PI_OP_GRAPH_GEOMETRY, -1);
        else
            pi_record_on(PI_OP_GRAPH_GEOMETRY, [](intptr_t, void *data) {
                auto *g = static_cast<PiGeometryRecord *>(data);
                g->width = 80;
                g->height = 80;
                // Four different widths, so that two sides mixed up would show.
                g->margin_top = 3;
                g->margin_bottom = 4;
                g->margin_left = 5;
                g->margin_right = 6;
                return 0;
            });
        PiGraphFacts g = box(0);
        g.widget_size_option = c.widget_size_option;
        PiCollector collector{grid8x16(), PiPositionMode::pixels, PiSizeMode::pixels, {}};
        ASSERT_EQ(pi_collect_graph(collector, g), 4);
        const std::vector<PlacementItem> &s = collector.items;
        EXPECT_EQ(s[0].axis[1].requested_size, c.top);
        EXPECT_EQ(s[1].axis[1].requested_size, c.bottom);
        // The stored end is the last pixel inside the box, hence the + 1. With a width of 4 the
        // bottom side starts at 108 and covers 108 to 111.
        EXPECT_EQ(s[1].axis[1].requested_position, 111 + 1 - c.bottom);
        EXPECT_EQ(s[2].axis[0].requested_size, c.left);
        EXPECT_EQ(s[3].axis[0].requested_size, c.right);
        EXPECT_EQ(s[3].axis[0].requested_position, 87 + 1 - c.right);
        // Natural sizes: the sides' thickness across, the box's extent along.
        EXPECT_EQ(s[0].axis[1].computed_size, c.top);
        EXPECT_EQ(s[3].axis[0].computed_size, c.right);
        // The box is 80 long whether the driver answers or not, as its stored corners give the
        // same 80.
        EXPECT_EQ(s[0].axis[0].computed_size, 80);
        EXPECT_EQ(s[2].axis[1].computed_size, 80);
        clean();
    }
}

TEST_F(PiPlacement, LinesBuiltFromCellsAreThinnedToTheirBorder)
{
    start_recording();
    border_width(2);
    // Positions from cells and sizes in pixels: here collecting thins the lines.
    // pi_item_graph_cells alone leaves a line a full cell high, as the trimming test shows.
    PiCollector collector{grid8x16(), PiPositionMode::cells, PiSizeMode::pixels, {}};
    PiGraphFacts line = hline();
    ASSERT_EQ(pi_collect_graph(collector, line), 1);
    // Refers into the collector's list, which may move when items are added, so it must not be
    // used after the next collect call.
    const PlacementItem &item = collector.items[0];
    EXPECT_EQ(item.axis[1].requested_size, 2);
    EXPECT_EQ(item.axis[1].requested_position, 48 + 7); // in the middle of its cell
    EXPECT_EQ(item.axis[1].computed_size, 2);
    EXPECT_EQ(item.axis[0].computed_size, 32); // its requested length

    // A box drawn as sides: each side as thin as its border, the far ones at the far edge.
    pi_record_override(PI_OP_GRAPH_GEOMETRY, -1);
    ASSERT_EQ(pi_collect_graph(collector, box(0)), 4);
    // Starts at 1 because the line is item 0, and is taken only after the collect call, when the
    // list no longer grows.
    const PlacementItem *side = &collector.items[1];
    EXPECT_EQ(side[0].axis[1].requested_size, 2);
    EXPECT_EQ(side[0].axis[1].requested_position, 32);
    EXPECT_EQ(side[1].axis[1].requested_size, 2);
    // The far sides keep to the outer edge of their cell: the bottom one starts at 96 + 16 - 2 =
    // 110 and the right one at 80 + 8 - 2 = 86.
    EXPECT_EQ(side[1].axis[1].requested_position, 96 + 16 - 2);
    EXPECT_EQ(side[3].axis[0].requested_size, 2);
    EXPECT_EQ(side[3].axis[0].requested_position, 80 + 8 - 2);
}

// A widget of 3 elements of 10 columns stacked on lines 4 to 6 from column 2.
PiWidgetFacts widget(int presentation_kind, void *const *windows)
{
    PiWidgetFacts w{};
    w.widget = &objects[4];
    w.has_array = true;
    w.presentation_kind = presentation_kind;
    w.element_count = 3;
    w.first_line = 4;
    w.first_column = 2;
    w.first_length = 10;
    w.last_line = 6;
    w.last_column = 2;
    w.last_length = 10;
    w.bounds_first_line = 4;
    w.bounds_first_column = 1; // an element further left widens the bounds
    w.bounds_last_line = 6;
    w.bounds_last_column = 11;
    // The stored position differs from the cell position, which has y at 4 x 16 = 64 and x at 16
    // or 8, so a test can tell which geometry was used.
    w.stored_x = 24;
    w.stored_y = 40;
    w.stored_width = 80;
    w.stored_height = 16;
    w.spacing = 4;
    // Only the pointer is kept, so the caller's array must outlive these facts and hold at least
    // three entries.
    w.windows = windows;
    w.window_count = 3;
    return w;
}

TEST_F(PiPlacement, WidgetsOfKinds11And15TakeNoPart)
{
    start_recording();
    void *windows[3] = {&objects[5], &objects[6], &objects[7]};
    // These kinds are turned away in both position modes, and by both size functions when called
    // directly.
    for (int kind : {11, 15}) {
        PiCollector collector{grid8x16(), PiPositionMode::cells, PiSizeMode::pixels, {}};
        EXPECT_EQ(pi_collect_widget(collector, widget(kind, windows)), 0);
        collector.position_mode = PiPositionMode::pixels;
        EXPECT_EQ(pi_collect_widget(collector, widget(kind, windows)), 0);
        EXPECT_TRUE(collector.items.empty());
        PlacementItem item{};
        EXPECT_EQ(pi_size_widget_pixels(widget(kind, windows), &item), 0);
        EXPECT_EQ(pi_size_widget_cells(widget(kind, windows), collector.grid, &item), 0);
    }
    PiWidgetFacts without = widget(1, windows);
    // Kind 1 is accepted elsewhere, so the missing array alone keeps this widget out.
    without.has_array = false;
    PiCollector collector{grid8x16(), PiPositionMode::cells, PiSizeMode::pixels, {}};
    EXPECT_EQ(pi_collect_widget(collector, without), 0);
}

TEST_F(PiPlacement, WidgetsFromCellsCoverTheirElements)
{
    start_recording();
    void *windows[3] = {&objects[5], &objects[6], &objects[7]};
    struct Case {
        int kind, x, width;
    } cases[] = {
        {3, 16, 80}, // one window for all: from element 1 to the end of the last
        {1, 8, 88},  // separate windows: the bounds of every element
    };
    for (const Case &c : cases) {
        PiCollectGrid grid = grid8x16();
        PlacementItem item;
        ASSERT_EQ(pi_item_widget_cells(widget(c.kind, windows), grid, &item), 1);
        EXPECT_EQ(item.kind, PI_ITEM_WIDGET);
        EXPECT_EQ(item.axis[0].requested_position, c.x);
        EXPECT_EQ(item.axis[0].requested_size, c.width);
        EXPECT_EQ(item.axis[1].requested_position, 64);
        EXPECT_EQ(item.axis[1].requested_size, 48);
        // Building from cells leaves the change mark alone; a position given in pixels sets it.
        EXPECT_EQ(grid.changed, 0);
        // Natural size in cells: element 1's length; lines only when one window shows all.
        ASSERT_EQ(pi_size_widget_cells(widget(c.kind, windows), grid, &item), 1);
        EXPECT_EQ(item.axis[0].computed_size, 10);
        EXPECT_EQ(item.axis[1].computed_size, c.kind == 3 ? 3 : 1);
    }
}

TEST_F(PiPlacement, WidgetsFromPixelsStackTheirOccurrences)
{
    start_recording();
    void *windows[3] = {&objects[5], &objects[6], &objects[7]};
    pi_record_set_extent(&objects[5], 10, 1);
    pi_record_set_extent(&objects[6], 12, 1); // the widest window decides
    // The highest window is not the widest one, so width and height must each be found over all
    // windows: 12 x 8 = 96 and 2 x 16 = 32.
    pi_record_set_extent(&objects[7], 10, 2);
    // The requested size uses the stored 80 by 16, the natural size the largest window of 96 by
    // 32. Stacked, that is 3 x 16 + 2 x 4 = 56 against 3 x 36 - 4 = 104 high. Side by side it is
    // 248 against 296 wide. The spacing of 4 only stands between occurrences.
    struct Case {
        bool side_by_side, one_window;
        int width, height, natural_width, natural_height;
    } cases[] = {
        {false, false, 80, 3 * 16 + 2 * 4, 96, 3 * (32 + 4) - 4},
        {true, false, 3 * 80 + 2 * 4, 16, 3 * (96 + 4) - 4, 32},
        {false, true, 80, 16, 80, 16}, // one window: its own size only
    };
    for (const Case &c : cases) {
        PiWidgetFacts w = widget(1, windows);
        w.side_by_side = c.side_by_side;
        w.shows_every_occurrence = c.one_window;
        w.hidden_state = 2;
        w.position_given = true;
        // A fraction of 1.0 on the horizontal axis has to come out as the end anchor.
        w.anchor[0] = 1.0;
        PiCollector collector{grid8x16(), PiPositionMode::pixels, PiSizeMode::pixels, {}};
        ASSERT_EQ(pi_collect_widget(collector, w), 1);
        const PlacementItem &item = collector.items[0];
        EXPECT_EQ(item.axis[0].requested_position, 24);
        EXPECT_EQ(item.axis[1].requested_position, 40);
        EXPECT_EQ(item.axis[0].requested_size, c.width);
        EXPECT_EQ(item.axis[1].requested_size, c.height);
        EXPECT_EQ(item.axis[0].computed_size, c.natural_width);
        EXPECT_EQ(item.axis[1].computed_size, c.natural_height);
        EXPECT_EQ(item.axis[0].anchor, PI_ANCHOR_END);
        EXPECT_EQ(item.flags & PI_ITEM_FIXED, PI_ITEM_FIXED);
        EXPECT_EQ(collector.grid.changed, 1); // the layout writes the cells back
    }
}

TEST_F(PiPlacement, NaturalWidgetSizeIsTheLargestWindow)
{
    start_recording();
    void *windows[2] = {&objects[8], &objects[9]};
    pi_record_set_extent(&objects[8], 3, 1);
    pi_record_set_extent(&objects[9], 10, 2);
    int width = 0, height = 0;
    // The larger of the two windows, 10 by 2 cells, gives 80 by 32.
    EXPECT_EQ(pi_widget_natural_size(windows, 2, &width, &height), 0);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 32);
    // No windows is not an error, and the size is then one by one, never zero.
    EXPECT_EQ(pi_widget_natural_size(windows, 0, &width, &height), 0);
    EXPECT_EQ(width, 1); // both start at 1
    EXPECT_EQ(height, 1);
    // One refused answer fails the whole call. The sizes are not checked after that, so a caller
    // should not rely on them.
    pi_record_override(PI_OP_FIELD_SIZE, -1);
    EXPECT_EQ(pi_widget_natural_size(windows, 2, &width, &height), -1);
}

TEST_F(PiPlacement, AnUnknownNaturalSizeLeavesTheItemOneByOne)
{
    start_recording();
    // A refused size does not stop the label from being collected. Its position and requested size
    // come from its cells, 3 x 8 = 24 and 5 x 8 = 40 across, and only the natural size stays at
    // one by one.
    pi_record_override(PI_OP_LABEL_SIZE, -1);
    PiLabelFacts label{};
    label.label = &objects[10];
    label.window = &objects[11];
    label.has_label = true;
    label.line = 2;
    label.column = 3;
    label.length = 5;
    PiCollector collector{grid8x16(), PiPositionMode::cells, PiSizeMode::pixels, {}};
    ASSERT_EQ(pi_collect_label(collector, label), 1);
    const PlacementItem &item = collector.items[0];
    EXPECT_EQ(item.kind, PI_ITEM_LABEL);
    EXPECT_EQ(item.axis[0].requested_position, 24);
    EXPECT_EQ(item.axis[1].requested_position, 32);
    EXPECT_EQ(item.axis[0].requested_size, 40);
    EXPECT_EQ(item.axis[1].requested_size, 16);
    EXPECT_EQ(item.axis[0].computed_size, 1);
    EXPECT_EQ(item.axis[1].computed_size, 1);

    // With the driver answering, the label's window size.
    pi_record_clear_overrides();
    pi_record_set_extent(&objects[11], 6, 1);
    ASSERT_EQ(pi_collect_label(collector, label), 1);
    EXPECT_EQ(collector.items[1].axis[0].computed_size, 48);
    EXPECT_EQ(collector.items[1].axis[1].computed_size, 16);
}

TEST_F(PiPlacement, GraphicsNaturalSizesInCells)
{
    start_recording();
    PiCollector collector{grid8x16(), PiPositionMode::cells, PiSizeMode::cells, {}};
    ASSERT_EQ(pi_collect_graph(collector, box(3)), 1);
    EXPECT_EQ(collector.items[0].axis[0].computed_size, 10); // 80 pixels of 8
    EXPECT_EQ(collector.items[0].axis[1].computed_size, 5);  // 80 pixels of 16
    PiGraphFacts grid_area = box(4);
    // A grid counts its own columns and lines, so the natural size is 4 by 7 and not the 10 by 5
    // its pixels would give.
    grid_area.grid = true;
    grid_area.grid_lines = 7;
    grid_area.grid_columns = 4;
    ASSERT_EQ(pi_collect_graph(collector, grid_area), 1);
    EXPECT_EQ(collector.items[1].axis[0].computed_size, 4);
    EXPECT_EQ(collector.items[1].axis[1].computed_size, 7);
    ASSERT_EQ(pi_collect_graph(collector, box(0)), 4);
    // The first two items are the box and the grid, so the sides start at 2 in the order top,
    // bottom, left, right. Each is one cell thick and as long as the box: 10 columns or 5 lines.
    const PlacementItem *side = &collector.items[2];
    EXPECT_EQ(side[0].axis[0].computed_size, 10);
    EXPECT_EQ(side[0].axis[1].computed_size, 1);
    EXPECT_EQ(side[2].axis[0].computed_size, 1);
    EXPECT_EQ(side[2].axis[1].computed_size, 5);
}

} // namespace
