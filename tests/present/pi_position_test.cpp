// The position algorithm driven directly with item arrays: scaling from the designed grid to
// the shown one, pushes of grown items, gap closing after shrunk ones, snapping and alignment,
// and generated layouts that must come out apart, the same on every run, and free of overflow.
#include "present/layout/pi_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <array>
#include <random>
#include <vector>

namespace {

// One object of a test layout, in the units of the designed grid, with its natural size in
// new pixels.
struct ItemShape {
    std::int16_t kind;
    int x, y, width, height;
    int natural_width, natural_height;
    int anchor_x = 0, anchor_y = 0;
    bool fixed = false;
    int same_object_as = -1; // the sides of one box share their object
};

struct Placed {
    int x, y, width, height;
};

struct Layout {
    int old_cell = 8, new_cell = 8;
    int spacing_x = 0, spacing_y = 0;
    int margin = 0;
    bool resolve = true;
    int available = 2000;
    std::vector<ItemShape> shapes;

    PositionParams params{};
    std::vector<PlacementItem> items;
    int tags[512] = {};

    int run()
    {
        items.clear();
        for (std::size_t k = 0; k < shapes.size(); k++) {
            const ItemShape &s = shapes[k];
            PlacementItem item{};
            item.kind = s.kind;
            item.index = static_cast<std::int16_t>(k);
            item.flags = s.fixed ? PI_ITEM_FIXED : 0;
            item.object = &tags[s.same_object_as >= 0 ? s.same_object_as : static_cast<int>(k)];
            item.axis[0] = PlacementAxis{static_cast<std::int16_t>(s.x), 0, static_cast<std::int16_t>(s.anchor_x),
                                         static_cast<std::int16_t>(s.width), s.natural_width};
            item.axis[1] = PlacementAxis{static_cast<std::int16_t>(s.y), 0, static_cast<std::int16_t>(s.anchor_y),
                                         static_cast<std::int16_t>(s.height), s.natural_height};
            items.push_back(item);
        }
        params = PositionParams{};
        for (int i = 0; i < 2; i++) {
            params.old_cell[i] = static_cast<std::uint16_t>(old_cell);
            params.new_cell[i] = static_cast<std::uint16_t>(new_cell);
            params.region_margin[i] = static_cast<std::int16_t>(margin);
            params.available[i] = static_cast<std::int16_t>(available);
            params.resolve[i] = resolve ? 1 : 0;
        }
        params.min_spacing[0] = static_cast<std::int16_t>(spacing_x);
        params.min_spacing[1] = static_cast<std::int16_t>(spacing_y);
        params.item_count = static_cast<std::int16_t>(items.size());
        params.items = items.data();
        return pi_position_run(&params);
    }

    // Where the k-th item ended up (the run reorders the items).
    Placed at(std::size_t k) const
    {
        for (const PlacementItem &item : items)
            if (item.index == static_cast<std::int16_t>(k))
                return Placed{item.axis[0].computed_position, item.axis[1].computed_position,
                              item.axis[0].computed_size, item.axis[1].computed_size};
        ADD_FAILURE() << "item " << k << " lost";
        return Placed{};
    }
};

TEST(PiPosition, CommonUnitsComeFromTheCellSizes)
{
    EXPECT_EQ(pi_gcd(8, 10), 2);
    EXPECT_EQ(pi_lcm(8, 10), 40);
    EXPECT_EQ(pi_lcm(6, 4), 12);
    EXPECT_EQ(pi_lcm(8, 8), 8);
    EXPECT_EQ(pi_lcm(11, 10), 110);
}

TEST(PiPosition, WorkedCasesScaleTheDesignedGridOntoTheShownOne)
{
    struct Case {
        int old_cell, new_cell;
        int x, width, natural_width, anchor;
        int want_x, want_width;
    } cases[] = {
        {8, 8, 16, 16, 16, 0, 16, 16},  // equal cells: nothing moves
        {8, 10, 16, 16, 20, 0, 20, 20}, // two cells stay two cells
        {6, 4, 12, 12, 10, 1, 7, 10},   // centred on the designed centre
        {8, 1, 16, 16, 2, 0, 2, 2},     // results in cells
    };
    for (const Case &c : cases) {
        Layout layout;
        layout.old_cell = c.old_cell;
        layout.new_cell = c.new_cell;
        layout.shapes = {{PI_ITEM_WIDGET, c.x, 0, c.width, c.old_cell, c.natural_width, c.new_cell, c.anchor, 0}};
        ASSERT_EQ(layout.run(), 0);
        Placed p = layout.at(0);
        EXPECT_EQ(p.x, c.want_x) << c.old_cell << "->" << c.new_cell;
        EXPECT_EQ(p.width, c.want_width) << c.old_cell << "->" << c.new_cell;
        EXPECT_EQ(layout.items[0].axis[0].requested_position, c.x); // requested geometry comes back
        EXPECT_EQ(layout.items[0].axis[0].requested_size, c.width);
    }
}

TEST(PiPosition, ADamagedCellSizeOfZeroCountsAsOne)
{
    Layout layout;
    layout.old_cell = 0;
    layout.new_cell = 0;
    layout.shapes = {{PI_ITEM_WIDGET, 16, 32, 16, 16, 16, 16}};
    ASSERT_EQ(layout.run(), 0);
    EXPECT_EQ(layout.at(0).x, 16);
    EXPECT_EQ(layout.at(0).y, 32);
}

TEST(PiPosition, AGrownWidgetPushesItsNeighbourByTheGrowthBeyondTheKeptSpacing)
{
    struct Case {
        int neighbour_x, spacing, want_neighbour_x;
    } cases[] = {
        {40, 8, 44},  // designed a cell apart, the spacing a cell: pushed by the whole growth
        {48, 16, 52}, // two cells apart, spacing two cells: the whole growth
        {48, 8, 48},  // two cells apart, spacing one: the growth fits in the room beyond it
        {48, 12, 48}, // spacing 12 leaves exactly the 4 pixels the growth takes
        {48, 14, 50}, // spacing 14: the growth beyond what the room keeps
    };
    for (const Case &c : cases) {
        Layout layout;
        layout.spacing_x = c.spacing;
        layout.shapes = {
            {PI_ITEM_WIDGET, 0, 0, 32, 16, 36, 16},
            {PI_ITEM_WIDGET, c.neighbour_x, 0, 16, 16, 16, 16},
            {PI_ITEM_WIDGET, c.neighbour_x + 32, 0, 16, 16, 16, 16}, // further right on the row
            {PI_ITEM_WIDGET, c.neighbour_x, 32, 16, 16, 16, 16},     // on another row
        };
        ASSERT_EQ(layout.run(), 0);
        int moved = c.want_neighbour_x - c.neighbour_x;
        EXPECT_EQ(layout.at(0).x, 0);
        EXPECT_EQ(layout.at(0).width, 36);
        EXPECT_EQ(layout.at(1).x, c.want_neighbour_x) << c.neighbour_x << " spacing " << c.spacing;
        EXPECT_EQ(layout.at(2).x, c.neighbour_x + 32 + moved) << "everything right of it moves too";
        EXPECT_EQ(layout.at(3).x, c.neighbour_x + moved) << "the zone moves every row";
        EXPECT_EQ(layout.params.shift[0], moved);
    }
}

TEST(PiPosition, StackedHorizontalLinesKeepNoSpacingBetweenThem)
{
    struct Case {
        std::int16_t kind;
        int want_second_y;
    } cases[] = {
        {PI_ITEM_HLINE, 24}, // pushed only off the first line's grown thickness
        {PI_ITEM_LABEL, 28}, // other items keep the designed distance up to the spacing
    };
    for (const Case &c : cases) {
        Layout layout;
        layout.spacing_y = 8;
        layout.shapes = {
            {c.kind, 0, 16, 64, 2, 64, 8},
            {c.kind, 0, 22, 64, 2, 64, 2},
        };
        ASSERT_EQ(layout.run(), 0);
        EXPECT_EQ(layout.at(0).y, 16);
        EXPECT_EQ(layout.at(1).y, c.want_second_y) << c.kind;
    }
}

TEST(PiPosition, AFixedItemMovesOnlyInsideADisplacedZone)
{
    Layout layout;
    layout.spacing_x = 8;
    layout.shapes = {
        {PI_ITEM_WIDGET, 16, 0, 32, 16, 36, 16},
        {PI_ITEM_WIDGET, 50, 0, 16, 16, 16, 16, 0, 0, true},   // grown into: not pushed
        {PI_ITEM_WIDGET, 0, 0, 8, 16, 8, 16, 0, 0, true},      // before the zone
        {PI_ITEM_WIDGET, 100, 16, 16, 16, 16, 16, 0, 0, true}, // beyond it
    };
    ASSERT_EQ(layout.run(), 0);
    EXPECT_EQ(layout.at(1).x, 50);
    EXPECT_EQ(layout.at(3).x, 100);
    EXPECT_EQ(layout.params.shift[0], 0);

    // A movable neighbour is pushed, and the zone of the push carries the fixed item beyond it.
    layout.shapes[1] = {PI_ITEM_WIDGET, 56, 0, 16, 16, 16, 16};
    ASSERT_EQ(layout.run(), 0);
    EXPECT_EQ(layout.at(1).x, 60);
    EXPECT_EQ(layout.at(2).x, 0);
    EXPECT_EQ(layout.at(3).x, 104);
}

TEST(PiPosition, WithoutGrowthOverlappingItemsStayAndWithoutResolveShrunkItemsLeaveTheirGaps)
{
    Layout layout;
    layout.resolve = false;
    layout.shapes = {
        {PI_ITEM_WIDGET, 0, 0, 32, 16, 32, 16},
        {PI_ITEM_WIDGET, 16, 8, 32, 16, 32, 16}, // designed overlapping
        {PI_ITEM_WIDGET, 100, 0, 32, 16, 8, 16}, // shrunk
        {PI_ITEM_WIDGET, 140, 0, 16, 16, 16, 16},
    };
    ASSERT_EQ(layout.run(), 0);
    EXPECT_EQ(layout.at(1).x, 16);
    EXPECT_EQ(layout.at(1).y, 8);
    EXPECT_EQ(layout.at(2).width, 8);
    EXPECT_EQ(layout.at(3).x, 140);
    EXPECT_EQ(layout.params.shift[0], 0);
    EXPECT_EQ(layout.params.shift[1], 0);
}

TEST(PiPosition, GapsShrunkItemsLeaveCloseDownToTheDesignedDistance)
{
    struct Case {
        bool resolve;
        bool fail_gaps;
        int want_x;
    } cases[] = {
        {true, false, 24},  // the 16 pixels the first item lost
        {false, false, 40}, // gap closing off on the axis
        {true, true, 40},   // no gap records: the axis keeps its gaps
    };
    for (const Case &c : cases) {
        Layout layout;
        layout.resolve = c.resolve;
        layout.spacing_x = 8;
        layout.shapes = {
            {PI_ITEM_WIDGET, 0, 0, 32, 16, 16, 16},
            {PI_ITEM_WIDGET, 40, 0, 16, 16, 16, 16},
        };
        pi_position_fail_gaps(c.fail_gaps);
        ASSERT_EQ(layout.run(), 0);
        pi_position_fail_gaps(false);
        EXPECT_EQ(layout.at(1).x, c.want_x) << c.resolve << c.fail_gaps;
        EXPECT_EQ(layout.params.shift[0], c.want_x - 40);
    }
}

TEST(PiPosition, AGapClosesOnlyAsFarAsTheItemsItWouldSqueezeAllow)
{
    struct Case {
        int blocker_width, want_x;
    } cases[] = {
        {0, 32},  // nothing in the way: the neighbour follows the 32 pixels lost
        {56, 64}, // a widget on the next line designed at the spacing from it: it stays
        {48, 56}, // 16 from it: it comes as close as the spacing
        {40, 48}, // 24 from it: 16 closer
    };
    for (const Case &c : cases) {
        Layout layout;
        layout.spacing_x = 8;
        layout.shapes = {
            {PI_ITEM_WIDGET, 0, 0, 48, 16, 16, 16}, // loses 32
            {PI_ITEM_WIDGET, 64, 0, 16, 16, 16, 16},
        };
        if (c.blocker_width)
            layout.shapes.push_back({PI_ITEM_WIDGET, 0, 16, c.blocker_width, 16, c.blocker_width, 16});
        // The neighbour reaches down into the blocker's line.
        layout.shapes[1].height = 32;
        layout.shapes[1].natural_height = 32;
        ASSERT_EQ(layout.run(), 0);
        EXPECT_EQ(layout.at(1).x, c.want_x) << "blocker " << c.blocker_width;
    }
}

TEST(PiPosition, FormWideProductsDoNotOverflow)
{
    // A 254-column form at a stored cell of 11 shown at 10 is 55,880 common units wide. A
    // widget across the whole form shrinks to one pixel; closing its gap pulls the widget at
    // the far end of the next line back to its neighbour at the start, and the allowance for it
    // multiplies two form-wide distances (3.1e9).
    Layout layout;
    layout.old_cell = 11;
    layout.new_cell = 10;
    layout.available = 254 * 11;
    layout.shapes = {
        {PI_ITEM_WIDGET, 0, 0, 254 * 11, 11, 1, 10},
        {PI_ITEM_WIDGET, 0, 11, 11, 11, 1, 10},
        {PI_ITEM_WIDGET, 253 * 11, 11, 11, 11, 1, 10},
    };
    ASSERT_EQ(layout.run(), 0);
    EXPECT_EQ(layout.at(0).x, 0);
    EXPECT_EQ(layout.at(1).x, 0);
    EXPECT_EQ(layout.at(2).x, 1);
    // 55,857 common units for the long gap and 198 for the far widget's own; 22 to a pixel.
    EXPECT_EQ(layout.params.shift[0], -2547);
}

TEST(PiPosition, AStartExactlyHalfwaySnapsDown)
{
    struct Case {
        int natural_width, want_x;
    } cases[] = {
        {17, 15}, // anchor point 24 minus 8.5
        {15, 16}, // 24 minus 7.5
        {16, 16},
    };
    for (const Case &c : cases) {
        Layout layout;
        layout.shapes = {{PI_ITEM_WIDGET, 16, 0, 16, 16, c.natural_width, 16, 1, 0}};
        ASSERT_EQ(layout.run(), 0);
        EXPECT_EQ(layout.at(0).x, c.want_x) << c.natural_width;
    }
}

TEST(PiPosition, DriftLeftIsUndoneOnlyToTheRegionMargin)
{
    struct Case {
        int margin, want_x;
    } cases[] = {{0, 0}, {4, 4}, {8, 8}, {40, 16}};
    for (const Case &c : cases) {
        Layout layout;
        layout.margin = c.margin;
        // Centred at 24 and three times as wide: its start drifts 16 pixels left, to 0.
        layout.shapes = {{PI_ITEM_WIDGET, 16, 0, 16, 16, 48, 16, 1, 0}};
        ASSERT_EQ(layout.run(), 0);
        EXPECT_EQ(layout.at(0).x, c.want_x) << "margin " << c.margin;
    }
}

TEST(PiPosition, EndRoomIsTheLeastRoomAfterAnItem)
{
    Layout layout;
    layout.available = 200;
    layout.shapes = {
        {PI_ITEM_WIDGET, 0, 0, 100, 16, 100, 16},
        {PI_ITEM_WIDGET, 0, 32, 150, 16, 150, 16},
    };
    ASSERT_EQ(layout.run(), 0);
    EXPECT_EQ(layout.params.end_room[0], 50);
    EXPECT_EQ(layout.params.end_room[1], 200 - 48);

    Layout empty;
    ASSERT_EQ(empty.run(), 0);
    EXPECT_EQ(empty.params.end_room[0], 0);
}

TEST(PiPosition, ABoxDrawnAsSidesIsRejoinedAfterItsSidesMove)
{
    // A widget left of the box grows and pushes the box; the sides along each axis then reach
    // from one crossing side to the other, whatever their own natural length.
    Layout layout;
    layout.spacing_x = 8;
    layout.shapes = {
        {PI_ITEM_WIDGET, 0, 16, 32, 16, 40, 16},
        {PI_ITEM_SIDE_TOP, 40, 0, 64, 1, 30, 1, 1, 0, false, 1},
        {PI_ITEM_SIDE_BOTTOM, 40, 47, 64, 1, 30, 1, 1, 2, false, 1},
        {PI_ITEM_SIDE_LEFT, 40, 0, 1, 48, 1, 20, 0, 1, false, 1},
        {PI_ITEM_SIDE_RIGHT, 103, 0, 1, 48, 1, 20, 2, 1, false, 1},
    };
    ASSERT_EQ(layout.run(), 0);
    Placed top = layout.at(1), bottom = layout.at(2), left = layout.at(3), right = layout.at(4);
    EXPECT_EQ(left.x, 48);
    EXPECT_EQ(right.x, 111);
    EXPECT_EQ(top.x, 48);
    EXPECT_EQ(top.width, 64);
    EXPECT_EQ(bottom.x, 48);
    EXPECT_EQ(bottom.width, 64);
    EXPECT_EQ(top.y, 0);
    EXPECT_EQ(bottom.y, 47);
    EXPECT_EQ(left.y, 0);
    EXPECT_EQ(left.height, 48);
    EXPECT_EQ(right.height, 48);
}

std::string describe(const Layout &layout, std::size_t k)
{
    const ItemShape &s = layout.shapes[k];
    Placed p = layout.at(k);
    char text[200];
    std::snprintf(text, sizeof text, "designed %d,%d %dx%d natural %dx%d anchors %d,%d -> %d,%d %dx%d", s.x, s.y,
                  s.width, s.height, s.natural_width, s.natural_height, s.anchor_x, s.anchor_y, p.x, p.y, p.width,
                  p.height);
    return text;
}

TEST(PiPosition, GeneratedLayoutsComeOutApartAndTheSameEveryRun)
{
    std::mt19937 random(51);
    for (int round = 0; round < 400; round++) {
        Layout layout;
        layout.old_cell = 1 + static_cast<int>(random() % 32);
        layout.new_cell = 1 + static_cast<int>(random() % 32);
        layout.spacing_x = static_cast<int>(random() % 3) * layout.old_cell;
        layout.spacing_y = static_cast<int>(random() % 2) * layout.old_cell;
        layout.margin = static_cast<int>(random() % 3) * layout.old_cell;
        layout.resolve = random() % 4 != 0;
        // Up to 60 widgets and labels on a 254-column form, placed where they meet no other,
        // with natural sizes from a third of the designed one to twice it and any anchors.
        int cw = layout.old_cell, ch = layout.old_cell;
        int wanted = 1 + static_cast<int>(random() % 60);
        std::vector<std::array<int, 4>> taken; // cells: column, line, columns, lines
        for (int tries = 0; tries < 400 && static_cast<int>(layout.shapes.size()) < wanted; tries++) {
            int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 3);
            int x = static_cast<int>(random() % static_cast<unsigned>(254 - w));
            int y = static_cast<int>(random() % 40);
            bool clash = false;
            for (const auto &t : taken)
                clash = clash || (x < t[0] + t[2] && t[0] < x + w && y < t[1] + t[3] && t[1] < y + h);
            if (clash)
                continue;
            taken.push_back({x, y, w, h});
            std::int16_t kind = random() % 3 == 0 ? PI_ITEM_LABEL : PI_ITEM_WIDGET;
            ItemShape s{kind, x * cw, y * ch, w * cw, h * ch, 0, 0};
            s.natural_width = std::max(1, w * layout.new_cell * (33 + static_cast<int>(random() % 168)) / 100);
            s.natural_height = std::max(1, h * layout.new_cell * (50 + static_cast<int>(random() % 100)) / 100);
            s.anchor_x = static_cast<int>(random() % 3);
            s.anchor_y = static_cast<int>(random() % 3);
            layout.shapes.push_back(s);
        }
        if (layout.shapes.empty())
            continue;
        ASSERT_EQ(layout.run(), 0);
        std::vector<PlacementItem> first = layout.items;
        ASSERT_EQ(layout.run(), 0);
        for (std::size_t k = 0; k < first.size(); k++) {
            EXPECT_EQ(first[k].object, layout.items[k].object);
            EXPECT_EQ(first[k].axis[0].computed_position, layout.items[k].axis[0].computed_position);
            EXPECT_EQ(first[k].axis[1].computed_position, layout.items[k].axis[1].computed_position);
        }
        for (std::size_t a = 0; a < layout.shapes.size(); a++) {
            Placed pa = layout.at(a);
            for (std::size_t b = a + 1; b < layout.shapes.size(); b++) {
                Placed pb = layout.at(b);
                bool overlap = pa.x < pb.x + pb.width && pb.x < pa.x + pa.width && pa.y < pb.y + pb.height &&
                               pb.y < pa.y + pa.height;
                EXPECT_FALSE(overlap) << "round " << round << " items " << a << " and " << b << " cells "
                                      << layout.old_cell << "->" << layout.new_cell << " spacing " << layout.spacing_x
                                      << "," << layout.spacing_y << " margin " << layout.margin << " resolve "
                                      << layout.resolve << "\n" << describe(layout, a) << "\n" << describe(layout, b);
            }
        }
        if (HasFailure())
            return;
    }
}

} // namespace
