// Placement items of a shown screen: a screen built from the source text that tools/scrc
// compiles, presented through the recording driver, its objects collected through the screen
// walk into items from cell and from pixel geometry, with natural sizes; and the form-taking
// grid conversions.
#include "tests/present/present_support.h"

#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/layout/pi_placement_facts.h"
#include "present/layout/pi_position.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/pr_compat.h"

#include <string>

namespace {

// The expected numbers below come from this screen. Field 1 has three occurrences and takes fields
// 1 to 3, so the next array starts at field 4 and numflds is 5. The second box starts and ends on
// row 16, which makes it a horizontal line, and its pi_flags:67 entry "B" is the trimming of its
// ends.
const char kScreen[] = R"(
screen height=20 width=60 numflds=5 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=4 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=2 hidden=0
  edit name "lines"
field 4 start_row=8 start_column=4 length=6 array_size=2 row_step=0 column_step=8 attrib=0x0007 field_bits=0x00000000 widget_type=2 hidden=0
  edit name "pair"
box start_row=10 start_column=2 end_row=14 end_column=30 attrib=0x0007 flags=0x0010
box start_row=16 start_column=2 end_row=16 end_column=5 attrib=0x0007 flags=0x0000
  edit pi_flags:67 "B"
label start_row=1 start_column=4 attrib=0x0007 text="Name"
)";

// Builds the screen from its source, gives it a form with a fixed cell size and creates the
// presentation records of its fields, boxes and label. The tests then read facts from those
// records or collect items from them, so a test that needs other values changes the records before
// it collects.
class PiPlacementFacts : public PresentTest {
protected:
    SmScreen *screen = nullptr;
    PiForm *form = nullptr;

    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        std::string error;
        ASSERT_EQ(screen_source_build(kScreen, &screen, &error), 0) << error;
        form = pi_form_new(screen);
        ASSERT_NE(form, nullptr);
        // Cells of 8 by 16 are the base of all pixel values here: column 4 becomes x 32 and row 2
        // becomes y 32.
        form->cell_width = 8;
        form->cell_height = 16;
        // Only the first field of each array is named; showing field 1 also gives fields 2 and 3
        // their windows.
        for (int field : {1, 4})
            ASSERT_EQ(pi_array_show(form, field, 1), 0);
        // The box is laid out as one box, its four sides among the items: position_region off.
        ASSERT_EQ(pi_flag_set(screen->areas, 153, 1, nullptr), 0);
        for (SmArea *area = screen->areas; area; area = area->next)
            ASSERT_EQ(pi_graph_create(form, area), 0);
        ASSERT_EQ(pi_label_create(form, screen->labels), 0);
    }
    void TearDown() override
    {
        // Single tests set this handler and the option below. They are put back here, so that a
        // test which stops early does not pass them on to the next one.
        pi_record_on(PI_OP_GRAPH_BORDER, nullptr);
        pr_qel7_set(PR_QEL7_MIR420_WIDGET_SIZE, 0);
        screen_free(screen);
        PresentTest::TearDown();
    }

    // Field numbers start at 1 and the element table at 0. Only 1 to 5 are valid, as there is no
    // range check.
    SmWidget *widget(int field) { return screen->elements[field - 1]->widget; }
    SmArea *area(int n)
    {
        // Counts from 0 along the list, so 0 is the box and 1 the line. A number past the end
        // gives null.
        SmArea *found = screen->areas;
        for (int i = 0; i < n && found; i++)
            found = found->next;
        return found;
    }

    // Uses a new collector for each call, so items of an earlier walk never mix in. The grid has
    // to be filled from the form before the walk, because the items are computed with it.
    std::vector<PlacementItem> collect(PiPositionMode position, PiSizeMode size)
    {
        PiCollector collector{};
        pi_collect_grid_of(form, &collector.grid);
        collector.position_mode = position;
        collector.size_mode = size;
        EXPECT_EQ(screen_walk_objects(screen, pi_item_collect, &collector), 0);
        return collector.items;
    }

    // Puts an item into one string: kind, requested x,y, requested width x height, then the
    // natural size. Axis 0 is horizontal and axis 1 vertical.
    static std::string geometry(const PlacementItem &item)
    {
        return std::to_string(item.kind) + " " + std::to_string(item.axis[0].requested_position) + "," +
               std::to_string(item.axis[1].requested_position) + " " + std::to_string(item.axis[0].requested_size) + "x" +
               std::to_string(item.axis[1].requested_size) + " natural " + std::to_string(item.axis[0].computed_size) +
               "x" + std::to_string(item.axis[1].computed_size);
    }
};

TEST_F(PiPlacementFacts, TheFactsAreThoseOfThePresentationRecords)
{
    std::vector<void *> windows;
    PiWidgetFacts facts;
    pi_widget_facts(widget(1), &facts, &windows);
    ASSERT_TRUE(facts.has_array);
    EXPECT_EQ(facts.presentation_kind, PI_KIND_SINGLE_LINE_TEXT);
    EXPECT_EQ(facts.element_count, 3);
    EXPECT_FALSE(facts.side_by_side);
    EXPECT_FALSE(facts.shows_every_occurrence);
    // The last line and column are inclusive: 2 + 3 - 1 = 4 for the rows and 4 + 10 - 1 = 13 for
    // the columns.
    EXPECT_EQ(facts.bounds_last_line, 4);
    EXPECT_EQ(facts.bounds_last_column, 13);
    ASSERT_EQ(facts.window_count, 3);
    EXPECT_EQ(facts.windows[2], &pi_widget_array(widget(1))->objects[2]);

    pi_widget_facts(widget(4), &facts, &windows);
    // Field 4 has a row step of 0 and a column step of 8, so its occurrences stand next to each
    // other. Field 1 steps by rows.
    EXPECT_TRUE(facts.side_by_side);
    EXPECT_EQ(facts.keep_image_size, 0);
    ASSERT_EQ(pi_flag_set(widget(4), 159, 1, nullptr), 0);
    // Facts are a copy taken at the time of the call, so a changed flag shows only after they are
    // taken again.
    pi_widget_facts(widget(4), &facts, &windows);
    EXPECT_EQ(facts.keep_image_size, 1);

    PiGraphFacts line;
    pi_graph_facts(area(1), &line);
    ASSERT_TRUE(line.has_graph);
    EXPECT_EQ(line.window, pi_graph_of(area(1)));
    EXPECT_EQ(line.style, PI_GRAPH_HLINE);
    EXPECT_STREQ(line.trim_ends, "B");
    EXPECT_EQ(line.start_column, 2);
    EXPECT_EQ(line.end_column, 5);
    EXPECT_FALSE(line.widget_size_option);
    pr_qel7_set(PR_QEL7_MIR420_WIDGET_SIZE, 1);
    pi_graph_facts(area(1), &line);
    EXPECT_TRUE(line.widget_size_option);

    PiLabelFacts label;
    pi_label_facts(screen->labels, &label);
    ASSERT_TRUE(label.has_label);
    EXPECT_EQ(label.window, pi_label_of(screen->labels));
    EXPECT_EQ(label.line, 1);
    EXPECT_EQ(label.column, 4);
    EXPECT_EQ(label.length, 4);

    // Without their presentation records objects have no facts to lay out.
    pi_array_hide(widget(4), 1);
    pi_widget_facts(widget(4), &facts, &windows);
    EXPECT_FALSE(facts.has_array);
    EXPECT_EQ(facts.window_count, 0);
    pi_label_destroy(screen->labels, 1);
    // The same variable is filled again while has_label is still true from above, so the call
    // itself must clear it.
    pi_label_facts(screen->labels, &label);
    EXPECT_FALSE(label.has_label);
}

TEST_F(PiPlacementFacts, TheScreenWalkCollectsItemsFromCellGeometry)
{
    // Trimming depends on the line width. With 2, each end of the line in a cell 8 wide moves in
    // by (8 - 2) / 2 = 3.
    pi_record_on(PI_OP_GRAPH_BORDER, [](intptr_t, void *data) {
        static_cast<PiLineWidthRecord *>(data)->width = 2;
        return 0;
    });
    const std::vector<PlacementItem> items = collect(PiPositionMode::cells, PiSizeMode::cells);
    std::vector<std::string> shown;
    for (const PlacementItem &item : items)
        shown.push_back(geometry(item));
    // The box covers columns 2 to 30 and rows 10 to 14, so 29 x 8 = 232 wide and 5 x 16 = 80 high.
    // Its bottom side starts at 14 x 16 = 224 and its right side at 30 x 8 = 240.
    const std::vector<std::string> expected = {
        "2 32,16 32x16 natural 4x1",      // the display text: texts come first in the walk
        "1 32,32 80x48 natural 10x1",     // three lines of one field, each its own window
        "1 32,128 112x16 natural 6x1",    // two side by side: columns 4 to 17
        "259 16,160 232x16 natural 29x1", // the box as four sides
        "515 16,224 232x16 natural 29x1",
        "260 16,160 8x80 natural 1x5",
        "516 240,160 8x80 natural 1x5",
        "3 19,256 26x16 natural 4x1",     // trimmed at both ends: 16 + 3, 32 - 6
    };
    // Compares the order too, which the item indexes below and in the next test rely on.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(items[1].object, widget(1));
    EXPECT_EQ(items[7].object, area(1));
}

TEST_F(PiPlacementFacts, NaturalSizesInPixelsComeFromTheDriver)
{
    // Extents are given in cells. Twelve is more than the field's length of 10, so a width of 96
    // can only come from the driver.
    for (int i = 0; i < 3; i++)
        pi_record_set_extent(&pi_widget_array(widget(1))->objects[i], 12, 1);
    pi_record_set_extent(&pi_widget_array(widget(4))->objects[1], 7, 2);
    const std::vector<PlacementItem> items = collect(PiPositionMode::cells, PiSizeMode::pixels);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].axis[0].computed_size, 4 * 8); // the display text "Name": four cells
    EXPECT_EQ(items[1].axis[0].computed_size, 12 * 8);
    EXPECT_EQ(items[1].axis[1].computed_size, 3 * 16); // three rows, no spacing
    // Side by side: two columns of the largest window, with the spacing between them.
    const int spacing = pi_widget_array(widget(4))->spacing;
    // The last column has no spacing after it, hence the one taken off at the end: 2 x 56 plus a
    // single spacing.
    EXPECT_EQ(items[2].axis[0].computed_size, 2 * (7 * 8 + spacing) - spacing);
    EXPECT_EQ(items[2].axis[1].computed_size, 2 * 16) << "one row, as high as the highest window";
}

TEST_F(PiPlacementFacts, ItemsFromPixelGeometryUseTheStoredPositions)
{
    PiArray *array = pi_widget_array(widget(1));
    // These values differ from the cell geometry, which would place the widget at 32,32 with a
    // width of 80, so the result shows which source was used.
    array->x_override = 40;
    array->y_override = 30;
    array->width_override = 90;
    array->height_override = 20;
    array->spacing = 2;
    array->flags |= PI_ARRAY_POSITION_GIVEN;
    PiCollector collector{};
    pi_collect_grid_of(form, &collector.grid);
    collector.position_mode = PiPositionMode::pixels;
    collector.size_mode = PiSizeMode::cells;
    // Called without the walk, so this widget is the only item in the collector.
    EXPECT_EQ(pi_item_collect(SM_OBJ_WIDGET, widget(1), &collector), 0);
    ASSERT_EQ(collector.items.size(), 1u);
    EXPECT_EQ(geometry(collector.items[0]), "1 40,30 90x64 natural 10x1"); // 3 x 20 + 2 x 2
    EXPECT_EQ(collector.grid.changed, 1) << "a position given in grid units is written back";
    // Other objects, and none, build nothing.
    EXPECT_EQ(pi_item_collect(SM_OBJ_SCREEN, screen, &collector), 0);
    EXPECT_EQ(pi_item_collect(SM_OBJ_WIDGET, nullptr, &collector), 0);
    EXPECT_EQ(pi_item_collect(SM_OBJ_WIDGET, widget(1), nullptr), 0);
    EXPECT_EQ(collector.items.size(), 1u);
}

TEST_F(PiPlacementFacts, CollectedItemsRunThroughThePositionAlgorithm)
{
    std::vector<PlacementItem> items = collect(PiPositionMode::cells, PiSizeMode::cells);
    PositionParams params{};
    // Going from cells of 8 by 16 to cells of 1 by 1 turns pixels into grid units: x 32 becomes 32
    // / 8 = 4, the field's start column.
    params.old_cell[0] = 8;
    params.old_cell[1] = 16;
    params.new_cell[0] = 1;
    params.new_cell[1] = 1;
    params.item_count = static_cast<std::int16_t>(items.size());
    // The algorithm writes its positions into this vector, so it must not be resized while params
    // points at its data.
    params.items = items.data();
    ASSERT_EQ(pi_position_run(&params), 0);
    for (const PlacementItem &item : items)
        if (item.object == widget(1)) {
            EXPECT_EQ(item.axis[0].computed_position, 4);
            EXPECT_GE(item.axis[1].computed_position, 2); // below the display text over it
        }
}

TEST_F(PiPlacementFacts, TheFormsCellSplitsPixelPointsAndConvertsMeasures)
{
    struct Case {
        int x, y;
        // The line comes from y and the column from x: 17 = 2 x 8 + 1 and 33 = 2 x 16 + 1. Pixel
        // 7,15 is the last one of the first cell and 8,16 the first of the next.
        int line, column, x_in, y_in;
    } cases[] = {{0, 0, 0, 0, 0, 0}, {17, 33, 2, 2, 1, 1}, {7, 15, 0, 0, 7, 15}, {8, 16, 1, 1, 0, 0}};
    for (const Case &c : cases) {
        // Line and column start at -1, so a call that left them alone would fail even where 0 is
        // expected.
        PiCellPoint point{c.x, c.y, -1, -1};
        EXPECT_EQ(pi_pixel_to_cell(form, &point), 0);
        EXPECT_EQ(point.line, c.line);
        EXPECT_EQ(point.column, c.column);
        EXPECT_EQ(point.x, c.x_in);
        EXPECT_EQ(point.y, c.y_in);
    }
    // A measure in "g" depends on the axis, as 3 cells are 24 pixels across but 48 down. Pixels
    // are taken as they are, and an absent text gives the none value.
    struct Measure {
        const char *text;
        int axis;
        std::int32_t pixels;
    } measures[] = {
        {"3g", 0, 24}, {"3g", 1, 48}, {"20p", 0, 20}, {"1in", 0, 96},
        {nullptr, 0, PI_PIXELS_NONE},
    };
    for (const Measure &m : measures) {
        SCOPED_TRACE(m.text ? m.text : "(null)");
        EXPECT_EQ(pi_measure_pixels(form, m.text, m.axis), m.pixels);
    }
}

TEST_F(PiPlacementFacts, TheStaticReferenceIsOverwrittenByTheNextCall)
{
    PiObjSizeRef *first = pi_obj_ref_static(2, widget(1));
    EXPECT_EQ(first->kind, 2);
    EXPECT_EQ(first->spare, 0);
    EXPECT_EQ(first->object, widget(1));
    PiObjSizeRef *second = pi_obj_ref_static(4, area(0));
    // Both calls return the same record, so the first pointer now shows the second object. A
    // caller has to copy what it needs before the next call.
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->kind, 4);
    EXPECT_EQ(first->object, area(0));
}

} // namespace
