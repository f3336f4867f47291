// Shrink to fit: arrays keep the elements of the occurrences in use, emptied rows and columns
// go and everything after them moves up or left, kept rows stay for what occupies them, the
// screen's edges and blank columns between texts stay, synchronised arrays agree, the
// default button's field number follows the renumbering, and grids shrink to their data or go.
// With a presentation driver: what it is told, in order; group indicators come back afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display_support.h"
#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid.h"
#include "manager/windows/shrink_fit.h"
#include "manager/windows/window_viewport.h"
#include "screen/rules/rules.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_field.h"

using namespace display_test;

namespace {

// Builds small screens in memory, shrinks them and compares what is left with numbers worked out
// by hand. A test registers a screen, opens it with sm_r_form, puts data into some fields, calls
// sm_shrink_to_fit and then looks at element counts, positions and sizes. The open screen, reached
// through sm_cur_screen, is the one that shrinks. Two fixtures build on this one: the first makes
// a grid screen from source text, the second installs a control hook that logs requests in static
// members, so its listening must start after the setup.
struct Shrink : DisplayFixture {
    // A 20 x 30 screen with an array of 10 elements (rows 2-11, column 3, length 6, 3 in use)
    // and a label on row 15.
    void open_screen()
    {
        SmScreen *s = screen_new(nullptr, 20, 30);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 10), 0);
        ASSERT_NE(widget_new(s, 1, 10, 2, 3, 1, 0, 6, WT_FIELD), nullptr);
        ASSERT_NE(label_insert(s, 15, 3, "footer", 7), nullptr);
        register_screen("shrink", s);
        ASSERT_EQ(sm_r_form("shrink"), 0);
        // Only occurrences 1 to 3 get data, so elements 4 to 10 on rows 5 to 11 are what a shrink
        // can take away.
        for (int k = 1; k <= 3; k++)
            ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
    }
    // The length is compared before the bytes, so memcmp stays within the searched text and a
    // label needs no terminator. A label that is gone gives -1, which no expected row matches.
    static int label_row(const char *text)
    {
        for (SmLabel *l = sm_cur_screen->labels; l; l = l->next)
            if (l->length == static_cast<int>(std::strlen(text)) && std::memcmp(l->text, text, l->length) == 0)
                return l->row;
        return -1;
    }
};

TEST_F(Shrink, AnArrayKeepsItsUsedElementsAndTheRowsBelowMoveUp)
{
    // Elements on rows 2 to 4 stay and the seven rows 5 to 11 are emptied: 20 - 7 = 13 rows, and
    // the footer moves from 15 to 8. The kept elements still fill columns 3 to 8, so the dropped
    // ones free no column.
    open_screen();
    SmScreen *s = sm_cur_screen;
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(s->element_count, 3);
    EXPECT_EQ(s->rows, 13) << "rows 5 to 11 went";
    EXPECT_EQ(label_row("footer"), 8);
    char buffer[32] = "";
    // Field 3 is the array's third element, the last one left. The data was put in through field
    // 1, so this also shows that the remaining elements still belong to one array.
    sm_o_getfield(buffer, 3, 3);
    EXPECT_STREQ(buffer, "v3");
    EXPECT_EQ(s->cols, 30) << "no column was a candidate";
}

TEST_F(Shrink, AnOccupiedRowInsideTheUnusedPartStays)
{
    SmScreen *s = screen_new(nullptr, 20, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 10), 0);
    ASSERT_NE(widget_new(s, 1, 10, 2, 3, 1, 0, 6, WT_FIELD), nullptr);
    // This label shares row 8 with the array's seventh element but lies to the right of it. The
    // element goes while its row has to stay for the text, which splits the removable rows into 5
    // to 7 and 9 to 11.
    ASSERT_NE(label_insert(s, 8, 15, "side", 7), nullptr);
    ASSERT_NE(label_insert(s, 15, 3, "footer", 7), nullptr);
    register_screen("shrink2", s);
    ASSERT_EQ(sm_r_form("shrink2"), 0);
    for (int k = 1; k <= 3; k++)
        ASSERT_EQ(sm_o_putfield(1, k, ("v" + std::to_string(k)).c_str()), 0);
    SmScreen *open = sm_cur_screen;
    // Six rows go in two runs, so 20 - 6 = 14 remain. The label between the runs moves up by the
    // first run alone, 8 - 3 = 5, and the footer by both, 15 - 6 = 9.
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(open->element_count, 3) << "the array keeps only its used elements";
    EXPECT_EQ(label_row("side"), 5) << "rows 5, 6 and 7 went above it";
    EXPECT_EQ(label_row("footer"), 9) << "rows 9, 10 and 11 went too";
    EXPECT_EQ(open->rows, 14);
}

TEST_F(Shrink, AWidgetWithoutDataGoesAndTheDefaultButtonFollows)
{
    SmScreen *s = screen_new(nullptr, 10, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 3), 0);
    ASSERT_NE(widget_new(s, 1, 1, 2, 3, 0, 0, 6, WT_FIELD), nullptr); // stays empty
    ASSERT_NE(widget_new(s, 2, 1, 4, 3, 0, 0, 6, WT_FIELD), nullptr);
    ASSERT_NE(widget_new(s, 3, 1, 6, 3, 0, 0, 6, WT_PUSH_BUTTON), nullptr);
    register_screen("buttons", s);
    ASSERT_EQ(sm_r_form("buttons"), 0);
    SmScreen *open = sm_cur_screen;
    // The default button is set on the open screen by field number. Dropping field 1 makes fields
    // 2 and 3 into 1 and 2, so a number left at 3 would point past the last field.
    open->default_button_field = 3;
    open->default_button_occ = 1;
    ASSERT_EQ(sm_putfield(2, "data"), 0);
    ASSERT_EQ(sm_putfield(3, "OK"), 0);
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(open->element_count, 2);
    EXPECT_EQ(open->default_button_field, 2) << "renumbered";
    // Rows 3 and 5 are blank too but held no removed element, so they stay. Just row 2 goes, and
    // the field from row 4 lands on row 3.
    EXPECT_EQ(open->elements[0]->row, 3) << "row 2 went with the empty field";
    char buffer[16] = "";
    // The value was put into field 2 and is read back as field 1, so contents travel with their
    // widget through the renumbering.
    sm_getfield(buffer, 1);
    EXPECT_STREQ(buffer, "data");
}

TEST_F(Shrink, TheEdgesOfTheScreenStay)
{
    SmScreen *s = screen_new(nullptr, 6, 12);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 6), 0);
    // Six elements of twelve columns cover the 6 x 12 screen, which makes each row and column a
    // candidate once the array is gone. The inner rows 1 to 4 and columns 1 to 10 go, leaving a 2
    // x 2 screen rather than one without cells.
    ASSERT_NE(widget_new(s, 1, 6, 0, 0, 1, 0, 12, WT_FIELD), nullptr); // every cell, all empty
    register_screen("edges", s);
    ASSERT_EQ(sm_r_form("edges"), 0);
    SmScreen *open = sm_cur_screen;
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(open->element_count, 0);
    EXPECT_EQ(open->rows, 2) << "rows 0 and 5 stay";
    EXPECT_EQ(open->cols, 2) << "columns 0 and 11 stay";
}

// A 16 x 50 screen: a grid of two columns (6 and 8 wide) showing 6 rows in a box 30 wide on
// rows 2-9, columns 2-33; "side" right of it on row 3, "footer" below it on row 12.
std::string grid_screen(bool with_data)
{
    // These value lines go in right behind the field line they belong to, two occurrences out of a
    // possible ten. Without data the same layout is built with no value lines at all.
    std::string data = with_data ? "  value 1 \"A1\"\n  value 2 \"B2\"\n" : "";
    std::string text_data = with_data ? "  value 1 \"first\"\n  value 2 \"second\"\n" : "";
    return R"(
screen height=16 width=50 numflds=12 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=3 start_column=3 length=6 array_size=6 fields=1,3,5,7,9,11 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "code"
)" + data + R"(field 2 start_row=3 start_column=3 length=8 array_size=6 fields=2,4,6,8,10,12 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "text"
)" + text_data + R"(sync_group members=1,2
  edit name "rows"
box start_row=2 start_column=2 end_row=9 end_column=33 attrib=0x0007 flags=0x0040
  data "\x00\x02\x00\x00\x00\x01"
  edit grid_layout raw "\x06\x1e\x00\x00\x0a\x01\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
label start_row=3 start_column=40 attrib=0x0007 text="side"
label start_row=12 start_column=3 attrib=0x0007 text="footer"
)";
}

// Adds a screen built from source text and lookups by area and by label column. It inherits
// label_row, so one test can follow a label in both directions.
struct ShrinkGrid : Shrink {
    SmScreen *open_grid(bool with_data)
    {
        SmScreen *built = nullptr;
        std::string error;
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns a pointer. A failed build is reported with the parser's error
        // text.
        EXPECT_EQ(screen_source_build(grid_screen(with_data), &built, &error), 0) << error;
        register_screen(with_data ? "grid_data" : "grid_empty", built);
        EXPECT_EQ(sm_r_form(with_data ? "grid_data" : "grid_empty"), 0);
        return sm_cur_screen;
    }
    // Returns nullptr when no area carries the grid flag, which is how the test without data sees
    // that the grid went.
    static SmArea *grid_area(SmScreen *s)
    {
        for (SmArea *a = s->areas; a; a = a->next)
            if (a->flags & AREA_GRID)
                return a;
        return nullptr;
    }
    static int label_column(const char *text)
    {
        for (SmLabel *l = sm_cur_screen->labels; l; l = l->next)
            if (l->length == static_cast<int>(std::strlen(text)) && std::memcmp(l->text, text, l->length) == 0)
                return l->col;
        return -1;
    }
};

// The box has a border line on each side of the grid. Two data rows put its last row at 2 + 2 + 1
// = 5 instead of 9, and a width of 15 puts its last column at 2 + 15 + 1 = 18 instead of 33. The
// screen loses the same 4 rows and 15 columns, from 16 x 50 to 12 x 35, and the labels below and
// to the right move by those amounts.
TEST_F(ShrinkGrid, AGridWithDataKeepsItsRowsInUseAndTheWidthItsColumnsNeed)
{
    SmScreen *s = open_grid(true);
    SmArea *area = grid_area(s);
    ASSERT_NE(area, nullptr);
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    SmGrid *grid = sm_grid_of(area);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->onscreen_rows, 2);
    EXPECT_EQ(grid->width, 6 + 1 + 8) << "both columns and the separator between them";
    EXPECT_EQ(area->last_row, 5);
    EXPECT_EQ(area->last_col, 18);
    EXPECT_EQ(sm_grid_column(area, 2)->element_count, 2);
    EXPECT_EQ(s->rows, 12) << "the four rows the grid gave up went";
    EXPECT_EQ(s->cols, 35) << "and the fifteen columns";
    EXPECT_EQ(label_row("footer"), 8);
    EXPECT_EQ(label_column("side"), 25);
    char buffer[16] = "";
    // The field number is taken from the column because dropping four elements in each column
    // renumbers the fields. Grid columns count from 1 here, so 2 is the "text" column.
    sm_o_getfield(buffer, sm_grid_column(area, 2)->first->field_no, 2);
    EXPECT_STREQ(buffer, "second");
}

TEST_F(ShrinkGrid, AGridWithoutDataGoesWithItsColumns)
{
    SmScreen *s = open_grid(false);
    // Seven rows go (2 and 4 to 9), 16 - 7 = 9, and 26 columns (2 and 9 to 33), 50 - 26 = 24. The
    // footer moves from row 12 to 5; "side" has just row 2 removed above it and moves from 3 to 2,
    // and from column 40 to 14.
    ASSERT_EQ(sm_shrink_to_fit(), 0);
    EXPECT_EQ(grid_area(s), nullptr);
    EXPECT_EQ(s->areas, nullptr);
    EXPECT_EQ(s->element_count, 0);
    // Rows 2 and 4-9 went ("side" keeps row 3); columns 2 and 9-33 went ("footer" keeps 3-8).
    EXPECT_EQ(s->rows, 9);
    EXPECT_EQ(s->cols, 24);
    EXPECT_EQ(label_row("footer"), 5);
    EXPECT_EQ(label_row("side"), 2);
    EXPECT_EQ(label_column("side"), 14);
}

// The requests about layout that a presentation driver hears, with the row of the object
// (widget, label or area) at the time it heard it; the screen size request is kept whole.
struct Told {
    int request;
    long argument;
    // Compared as an address and not followed after the call, since a widget that was reported may
    // already be freed when the lists are compared.
    const void *data;
    int row;
    bool operator==(const Told &) const = default;
};

// The log is static because the hook is a plain function without an object to reach. It therefore
// outlives a test, and listen() has to empty it before the hook is set.
struct ShrinkDriver : Shrink {
    static inline std::vector<Told> told;
    static inline SmScreenSizeRequest size{};
    static int record(int request, long argument, void *data)
    {
        int row = -1;
        switch (request) {
        case 3329:
        case 3843:
            // Request 3843 comes for widgets and for areas with nothing in the arguments to tell
            // them apart, so the pointer is matched against the screen's first area. This holds as
            // long as the screens used with this hook have at most one area.
            row = request == 3843 && sm_cur_screen && sm_cur_screen->areas == data
                      ? static_cast<SmArea *>(data)->first_row
                      : static_cast<SmWidget *>(data)->first->row;
            break;
        case 3589:
            row = static_cast<SmLabel *>(data)->row;
            break;
        case 782:
            break;
        case 773:
            size = *static_cast<SmScreenSizeRequest *>(data);
            break;
        default:
            // Requests that have nothing to do with the layout are answered with 0 and left out,
            // so the expected lists can be compared whole.
            return 0;
        }
        // The address of the size request is not known to the test, so nullptr stands in for it
        // and its contents are checked through the copy in size. The answer 41 is a marker that
        // can be recognised when sm_shrink_to_fit hands it back.
        told.push_back({request, argument, request == 773 ? nullptr : data, row});
        return request == 773 ? 41 : 0;
    }
    void listen()
    {
        told.clear();
        size = {};
        pi_set_control_hook(record);
    }
};

TEST_F(ShrinkDriver, TheDriverHearsOfShrunkWidgetsMovingTextsAndTheNewSize)
{
    open_screen();
    SmScreen *s = sm_cur_screen;
    SmWidget *array = s->elements[0]->widget;
    SmLabel *footer = s->labels;
    // Listening starts once the screen is open and filled, so requests made by opening and by
    // putting data do not enter the log. The pointers above are taken beforehand for the same
    // reason: they must name the objects as they were.
    listen();
    EXPECT_EQ(sm_shrink_to_fit(), 41) << "the driver's answer to the new size";
    const std::vector<Told> expected = {
        {3329, 1, array, 2},   // before its element count changes
        {3589, 0, footer, 15}, // before it moves up
        {782, 14, s, -1},      {782, 24, s, -1}, {782, 13, s, -1}, {782, 25, s, -1},
        {773, 0, nullptr, -1},
    };
    EXPECT_EQ(told, expected);
    EXPECT_EQ(size.window, s);
    EXPECT_EQ(size.old_rows, 20);
    EXPECT_EQ(size.old_columns, 30);
    EXPECT_EQ(size.rows, 13);
    EXPECT_EQ(size.columns, 30);
    EXPECT_EQ(label_row("footer"), 8);
}

TEST_F(ShrinkDriver, WidgetsAndBoxesOnRowsMovingUpAreTold)
{
    SmScreen *s = screen_new(nullptr, 10, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 3), 0);
    ASSERT_NE(widget_new(s, 1, 1, 2, 3, 0, 0, 6, WT_FIELD), nullptr); // stays empty: row 2 goes
    ASSERT_NE(widget_new(s, 2, 1, 4, 3, 0, 0, 6, WT_FIELD), nullptr);
    ASSERT_NE(area_insert(s, 6, 3, 7, 12, 0), nullptr);
    register_screen("moving", s);
    ASSERT_EQ(sm_r_form("moving"), 0);
    SmScreen *open = sm_cur_screen;
    ASSERT_EQ(sm_putfield(2, "data"), 0);
    SmWidget *kept = open->elements[1]->widget;
    SmArea *box = open->areas;
    listen();
    sm_shrink_to_fit();
    std::vector<Told> moves;
    for (const Told &t : told)
        if (t.request == 3843)
            moves.push_back(t);
    const std::vector<Told> expected = {
        {3843, 0, kept, 4}, // told at its old row
        {3843, 0, box, 6},  // its first row
        {3843, 0, box, 6},  // and its last row
    };
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(kept->first->row, 3);
    EXPECT_EQ(box->first_row, 5);
}

// A widget without data is freed like any deleted widget: the driver lets go of it (request
// 3329 with 0) while the widget still exists; a widget that only loses elements is rebuilt (1).
TEST_F(ShrinkDriver, TheDriverLetsGoOfAWidgetThatGoes)
{
    SmScreen *s = screen_new(nullptr, 14, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 11), 0);
    ASSERT_NE(widget_new(s, 1, 1, 1, 3, 0, 0, 6, WT_FIELD), nullptr);  // stays empty
    ASSERT_NE(widget_new(s, 2, 10, 2, 3, 1, 0, 6, WT_FIELD), nullptr); // 2 of 10 in use
    register_screen("leaving", s);
    ASSERT_EQ(sm_r_form("leaving"), 0);
    SmScreen *open = sm_cur_screen;
    SmWidget *empty = open->elements[0]->widget;
    SmWidget *array = open->elements[1]->widget;
    ASSERT_EQ(sm_o_putfield(2, 1, "one"), 0);
    ASSERT_EQ(sm_o_putfield(2, 2, "two"), 0);
    listen();
    // The array is reported first, for the elements it loses, and the empty widget second, when it
    // is deleted. Both rows in the log are the old ones, so neither object had moved when the
    // driver heard of it.
    sm_shrink_to_fit();
    std::vector<Told> widgets;
    for (const Told &t : told)
        if (t.request == 3329)
            widgets.push_back(t);
    const std::vector<Told> expected = {
        {3329, 1, array, 2}, // its element count changes
        {3329, 0, empty, 1}, // it goes
    };
    EXPECT_EQ(widgets, expected);
    EXPECT_EQ(open->element_count, 2);
    char buffer[16] = "";
    // Before the shrink field 2 was the array's first element; with the empty field gone it is the
    // second. Occurrence 2 is "two" by either count.
    sm_o_getfield(buffer, 2, 2);
    EXPECT_STREQ(buffer, "two");
}

TEST_F(Shrink, SuppressedGroupIndicatorsComeBackAfterwards)
{
    SmScreen *s = screen_new(nullptr, 10, 30);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 3), 0);
    ASSERT_NE(widget_new(s, 1, 3, 2, 5, 1, 0, 6, WT_FIELD), nullptr);
    SmGroup *boxed = group_new(s, GP_BOX_BIT);
    ASSERT_NE(boxed, nullptr);
    ASSERT_EQ(group_add_member(boxed, s->elements[0]->widget), 0);
    const unsigned char indicator[] = {2, 0, 7};
    ASSERT_EQ(edit_set(boxed, CKBOX, indicator, 3), 0);
    // Edit 1 is the name, and sm_select finds the group by it further down.
    ASSERT_EQ(edit_set_str(boxed, 1, "picks"), 0);
    register_screen("indicators", s);
    ASSERT_EQ(sm_r_form("indicators"), 0);
    SmScreen *open = sm_cur_screen;
    ASSERT_EQ(sm_o_putfield(1, 1, "one"), 0);
    ASSERT_EQ(sm_o_putfield(1, 2, "two"), 0);
    ASSERT_EQ(sm_select("picks", 2), 0);
    // Set directly on the open screen after the selection, so the flush that follows draws the
    // selected item without its indicator.
    open->flags |= SCR_NO_GROUP_INDICATORS;
    sm_flush();
    EXPECT_NE(sm_display_shown_cell(3, 3).ch, 'X') << "indicators are suppressed";
    EXPECT_EQ(sm_shrink_to_fit(), 0);
    // The flag itself has to be cleared, so later drawing shows indicators as well. Item 2 stays
    // on row 3, since the third, empty element below it is the one that goes, and the same cell
    // can be checked again.
    EXPECT_EQ(open->flags & SCR_NO_GROUP_INDICATORS, 0u);
    sm_flush();
    EXPECT_EQ(sm_display_shown_cell(3, 3).ch, 'X') << "the selected item's indicator is drawn";
    EXPECT_EQ(open->element_count, 2);
}

} // namespace
