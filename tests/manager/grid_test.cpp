// The grid widget: a grid read from the compiled test library (tgrid), its layout and position
// maps, titles, drawing into the character display image (golden image), horizontal scrolling
// by columns and following the cursor, its settings written back with the screen, and grids
// made through the object model.
#include "tests/manager/display_support.h"

#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid_draw.h"
#include "manager/grid/grid_events.h"
#include "manager/grid/grid_mouse.h"
#include "manager/input/arrow_keys.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/sm_object_state.h"
#include "manager/mouse/mouse_internal.h"
#include "manager/mouse/mouse_state.h"
#include "manager/mouse/mouse_support.h"
#include "manager/term/sm_keys.h"
#include "manager/widgets/tab_cards.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "tests/screen/screen_test_support.h"
#include "platform/term/mouse_record.h"
#include "platform/term/term_record.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/obj_build.h"
#include "manager/display/sm_display_indicators.h"
#include "vnt/sm_array.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include "property/core/pr_shared.h"
#include "vnt/sm_install.h"
#include "screen/field/field_text.h"
#include "vnt/sm_objects.h"
#include "vnt/sm_java.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_screen_event.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using display_test::DisplayFixture;
using display_test::expect_golden;

namespace {

// Loads the screen tgrid from the compiled test library before each test and keeps two handles on
// its grid: the box on the screen and the settings record reached through it. Tests write to that
// record directly; where a changed setting feeds the layout or the position map, they call
// sm_grid_layout or sm_grid_build_maps afterwards, because a plain store recomputes nothing.
struct GridScreen : DisplayFixture {
    int library = -1;
    SmArea *area = nullptr;
    SmGrid *grid = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "tgrid"), 0);
        // The grid is found by its flag and not by its place in the list. With several flagged
        // boxes the last one would win; with none, area stays null and the assertion below ends
        // the set-up before sm_grid_of is called.
        for (SmArea *a = sm_cur_screen->areas; a; a = a->next)
            if (a->flags & AREA_GRID)
                area = a;
        ASSERT_NE(area, nullptr);
        grid = sm_grid_of(area);
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
    SmWidget *column(int n) { return sm_grid_column(area, n); }
    // Prints the position map as text, one digit for each character position inside the grid: the
    // number of the column drawn there, or 0 where no column is. Adding the number to '0' gives a
    // readable digit only up to column 9, which is enough for three columns.
    std::string map_row()
    {
        std::string shown;
        for (int p = 0; p < grid->width; p++)
            shown += static_cast<char>('0' + grid->column_map[p]);
        return shown;
    }
    // Reads back what the display image shows on one line, with both end columns included, so
    // line(5, 6, 9) gives four characters. Call sm_flush first when the screen has changed, or the
    // image still holds the former picture.
    std::string line(int row, int first, int last)
    {
        std::string shown;
        for (int c = first; c <= last; c++)
            shown += static_cast<char>(sm_display_shown_cell(row, c).ch);
        return shown;
    }
};

} // namespace

// Pins the stored settings and the geometry derived from them, which the later tests take for
// granted. The widths add up from the left: two digits and a separator for the row numbers, then
// 6, 12 and 8 characters for the columns, each with a separator after it.
TEST_F(GridScreen, StoredSettingsColumnsAndSharedCells)
{
    EXPECT_EQ(grid->onscreen_rows, 3);
    EXPECT_EQ(grid->width, 20);
    EXPECT_EQ(grid->max_occurrences, 20);
    EXPECT_EQ(grid->row_titles, 1);
    EXPECT_EQ(grid->column_titles, 3);
    EXPECT_EQ(grid->frozen_columns, 1);
    EXPECT_EQ(edit_find_raw(area->head.ext, GRID_SETTINGS_EDIT), nullptr) << "the record holds the settings";
    ASSERT_EQ(sm_grid_column_count(area), 3);
    // All three columns have the same stored position, row 4 and column 3. Where a column is
    // really drawn follows from its start in the grid and the scroll offset, so code that needs a
    // place on the screen cannot take it from the element's col.
    for (int n = 1; n <= 3; n++) {
        EXPECT_EQ(column(n)->first->row, 4) << "the first data row, under the title rule";
        EXPECT_EQ(column(n)->first->col, 3);
        EXPECT_EQ(sm_grid_column_position(column(n)), n);
    }
    EXPECT_EQ(sm_grid_sync_group(area), column(3)->scroll->sync) << "one group scrolls every column";
    // Row numbers 2 wide (maximum 20): "12 |code  |drug ..." with the code column frozen.
    EXPECT_EQ(grid->row_title_width, 2);
    // The frozen part is the row numbers with their separator (2 + 1) and the code column with its
    // own (6 + 1), which makes 10. The total adds 12 + 1 for the drug and 8 + 1 for the dose: 10 +
    // 13 + 9 = 32.
    EXPECT_EQ(grid->frozen_width, 10);
    EXPECT_EQ(grid->total_width, 32);
    // Scrolling by 32 - 20 = 12 would already show the end of the last column. The scrolling part
    // is 10 wide while the dose column with its separator takes 9, so one more step is allowed,
    // and at 13 the dose column starts exactly at the left edge of that part.
    EXPECT_EQ(grid->max_offset, 32 - 20 + (10 - 9));
    // Three positions for the row numbers and their separator, seven for the code column and the
    // first ten of the drug column. A separator is counted to the column on its left, which is why
    // the six characters of the code column take seven digits.
    EXPECT_EQ(map_row(), "00011111112222222222");
    int last_row = 0, last_column = 0;
    EXPECT_EQ(sm_grid_extent(area, &last_row, &last_column), 0);
    EXPECT_EQ(last_row, area->last_row);
    EXPECT_EQ(last_column, area->last_col);
}

TEST_F(GridScreen, TitlesAndCellsDrawIntoTheDisplay)
{
    sm_flush();
    expect_golden("tgrid");
    char buffer[64];
    // A title comes back padded to the column's full width, and the returned length is that width:
    // the four letters of "Drug" in 12 characters get four blanks on each side. A row number is
    // set to the right in its two digits.
    EXPECT_EQ(sm_grid_column_title(area, 2, buffer), 12);
    EXPECT_STREQ(buffer, "    Drug    ") << "centred, odd space to the right";
    EXPECT_EQ(sm_grid_row_title(area, 7, buffer), 2);
    EXPECT_STREQ(buffer, " 7");
}

TEST_F(GridScreen, CellTextsComeAsFieldReferencesAndTitlesAsConstants)
{
    // Row 0 stands for the column titles and column 0 for the row numbers, so 0,0 is the corner
    // and gives an empty constant. Data cells count from 1 in both directions; row 21 lies beyond
    // the 20 occurrences and column 4 beyond the three columns, and both give no reference.
    struct Case {
        int row, column;
        const char *text; // trailing blanks dropped; null: no reference
        bool title;
    };
    const Case cases[] = {
        {0, 2, "    Drug", true},  {0, 3, "  Dose", true},     {7, 0, " 7", true},
        {0, 0, "", true},          {1, 1, "A1", false},        {2, 2, "codeine", false},
        {5, 2, "morphine", false}, {3, 3, "250ug", false},     {2, 4, nullptr, false},
        {-1, 1, nullptr, false},   {21, 0, nullptr, false},    {1, -2, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        FieldRef ref;
        FieldRef *made = sm_grid_cell_text(&ref, area, c.row, c.column);
        if (!c.text) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_EQ(made, &ref);
        // The length of the reference bounds the search for a terminator, because a text that
        // fills its cell need not have one within that length. A reference without data is read as
        // an empty text.
        std::string text(ref.data ? ref.data : "", ref.data ? strnlen(ref.data, ref.length) : 0);
        // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps round to 0,
        // so the whole text is erased. That makes a blank cell compare equal to "" without a case
        // of its own.
        text.erase(text.find_last_not_of(' ') + 1);
        EXPECT_EQ(text, c.text);
        if (c.title) {
            EXPECT_EQ(fref_kind(&ref), FREF_CONSTANT);
            EXPECT_TRUE(ref.flags & FREF_OWNS_DATA) << "a copy of the title";
        } else {
            EXPECT_TRUE(fref_is_element(&ref));
            EXPECT_EQ(fref_element(&ref)->widget, sm_grid_shown_column(area, c.column));
        }
        // Every reference that was filled is released within its round, since a title's reference
        // owns a copy of its text. The rounds that expect no reference have left the loop body
        // before this point.
        fref_release(&ref, 0);
    }
    FieldRef ref;
    EXPECT_EQ(sm_grid_cell_text(&ref, nullptr, 1, 1), nullptr) << "no grid";
    EXPECT_EQ(sm_grid_cell_text(nullptr, area, 1, 1), nullptr) << "no reference to fill";
}

TEST_F(GridScreen, TheStripedCurrentRowTakesTheTextSelectionAttributes)
{
    // Occurrence 2 on display line 5: its row number at column 4, its code at column 6.
    auto drawn = [&](int line, int column) {
        // The tests change attribute bits and settings behind the screen's back, so a full redraw
        // is asked for before the flush; otherwise the attribute read here could be the one drawn
        // before the change.
        sm_cur_screen->flags |= SCR_REDRAW_ALL;
        sm_flush();
        return sm_display_shown_cell(line, column).attr;
    };
    // Both attributes are taken while striping is still off. They are the base for the comparisons
    // below: a striped place must show its plain attribute XOR 144, an unstriped one the plain
    // attribute itself.
    const unsigned plain_cell = drawn(5, 6), plain_title = drawn(5, 4);
    // Each case puts the cursor on a row and sets bits on the cells of occurrence 2, the row that
    // is looked at. The stripe is expected only when occurrence 2 is the current row and its cells
    // are not marked selected; a filled cell does not stop it.
    struct Case {
        int cursor_occ;                 // the drug cell the cursor is put on: the current row
        unsigned char filled, selected; // attribute bytes 1 and 2 of occurrence 2's elements
        bool striped;
    };
    const Case cases[] = {
        {2, 0, 0, true},
        {2, B1_FILLED, 0, true}, // a filled cell is no selected one
        {3, 0, 0, false},
        {2, 0, B2_SELECTED, false},
    };
    grid->stripe_current_row = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursor_occ * 1000 + c.filled + c.selected);
        // The element at index cursor_occ - 1 shows that occurrence because the grid has not been
        // scrolled. Moving the cursor there is enough to update current_occ, which the next
        // assertion confirms before anything is drawn.
        sm_gofield((column(2)->first + (c.cursor_occ - 1))->field_no);
        ASSERT_EQ(grid->current_occ, c.cursor_occ);
        for (int n = 1; n <= 3; n++) {
            SmElement *e = column(n)->first + 1;
            // Each bit is cleared before the case's value is put in, so nothing is left over from
            // the round before. All three columns get the same bits, as the whole row is what
            // counts as selected or filled.
            e->bits[1] = static_cast<unsigned char>((e->bits[1] & ~B1_FILLED) | c.filled);
            e->bits[2] = static_cast<unsigned char>((e->bits[2] & ~B2_SELECTED) | c.selected);
        }
        // For selected cells the attribute of the cell itself is not compared; the row number is
        // checked in every case and shows whether the row was striped.
        if (!c.selected) {
            EXPECT_EQ(drawn(5, 6), c.striped ? (plain_cell ^ 144u) : plain_cell);
        }
        EXPECT_EQ(drawn(5, 4), c.striped ? (plain_title ^ 144u) : plain_title) << "the row number goes with it";
    }
}

// A grid is drawn either above or below the display texts, depending on whether the screen's
// current element belongs to it. The text and the code cell claim the same four positions, so the
// one drawn last is what the display shows.
TEST_F(GridScreen, AGridHoldingTheCurrentFieldIsDrawnOverTheDisplayTexts)
{
    // A display text over the code cell of occurrence 2 (display line 5, columns 6..9).
    ASSERT_NE(label_insert(sm_cur_screen, 5, 6, "NOTE", 7), nullptr);
    SmElement *current = sm_cur_screen->current_element;
    ASSERT_NE(current, nullptr);
    ASSERT_EQ(sm_widget_grid(current->widget), area);
    for (bool holds_current : {true, false}) {
        SCOPED_TRACE(holds_current);
        // The current element is swapped directly, without a cursor move, so no entry or exit
        // processing can change anything else between the two drawings. It is put back after the
        // loop, before the fixture closes the screen.
        sm_cur_screen->current_element = holds_current ? current : nullptr;
        sm_cur_screen->flags |= SCR_REDRAW_ALL;
        sm_flush();
        // The grid's cell covers the text completely: "B2" is followed by the blanks of its own
        // cell, and these hide the last two letters of "NOTE".
        EXPECT_EQ(line(5, 6, 9), holds_current ? "B2  " : "NOTE");
    }
    sm_cur_screen->current_element = current;
}

// The letters have no zero digit: 26 is Z, 27 starts again with AA, 52 is 1 * 26 + 26 and so AZ,
// and 53 is 2 * 26 + 1 and so BA. The second argument limits the length and keeps the end of the
// text: column 28 would be AB, but in one character only B remains.
TEST(GridTitles, ColumnLettersCountLikeSpreadsheetColumns)
{
    struct Case {
        int column, length;
        const char *text;
    };
    const Case cases[] = {{1, 6, "A"}, {26, 6, "Z"}, {27, 6, "AA"}, {52, 6, "AZ"}, {53, 6, "BA"}, {28, 1, "B"}};
    for (const Case &c : cases)
        EXPECT_EQ(sm_grid_letters(c.column, c.length), c.text) << c.column;
}

// A widget made from a grid column stands outside the grid, so it can no longer be placed by the
// grid's map. It has to take the place where the cells are seen: 3 + 3 = 6 for the code column and
// 3 + 10 = 13 for the drug column, instead of the stored 3 that they share.
TEST_F(GridScreen, AWidgetBuiltFromAColumnStandsWhereItsCellsAreShown)
{
    // The golden image shows the codes from column 6 and the drugs from column 13.
    const struct {
        int column, shown_at;
    } cases[] = {{1, 6}, {2, 13}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const SmElement *model = column(c.column)->first;
        SmWidget *built = sm_widget_build(model, 1, 5, 0);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(sm_widget_grid(built), nullptr) << "in no grid";
        for (int i = 0; i < built->element_count; i++) {
            EXPECT_EQ(built->first[i].row, model->row + i);
            EXPECT_EQ(built->first[i].col, c.shown_at) << "every row's cell is in the same column";
        }
        // The built record is not part of any grid, and the test releases it itself before the
        // next column is built.
        widget_free_record(built);
    }
}

// The maximum is written straight into the record, so the layout has to run before the row numbers
// get their new width. The kind of column title is looked up at each call instead: the two changes
// of column_titles below take effect without another layout.
TEST_F(GridScreen, RowNumbersWrapAndWidenWithTheMaximum)
{
    grid->max_occurrences = GRID_UNLIMITED;
    sm_grid_layout(area);
    EXPECT_EQ(grid->row_title_width, 5) << "an unlimited grid numbers its rows in five digits";
    char buffer[16];
    ASSERT_EQ(sm_grid_row_title(area, 100001, buffer), 5);
    EXPECT_STREQ(buffer, "    1") << "row numbers wrap at 100000";
    grid->column_titles = GRID_AUTO_NUMBER;
    ASSERT_EQ(sm_grid_column_title(area, 2, buffer), 12);
    // One digit in 12 characters leaves 11 blanks, five to the left and six to the right. The
    // letter C in the 8 characters of the dose column leaves seven, split into three and four.
    EXPECT_STREQ(buffer, "     2      ");
    grid->column_titles = GRID_AUTO_LETTER;
    ASSERT_EQ(sm_grid_column_title(area, 3, buffer), 8);
    EXPECT_STREQ(buffer, "   C    ");
}

// sm_grid_hscroll_column answers 1 when the offset changed and 0 when there was nothing left to
// scroll, with 1 as the direction to the right and 0 to the left. The steps build on each other:
// each one starts from the offset that the last one left.
TEST_F(GridScreen, ScrollingByColumnsAndFollowingTheCursor)
{
    EXPECT_EQ(sm_grid_hscroll_column(area, 1), 1);
    // The scroll skips the drug column as a whole, its 12 characters and the separator.
    EXPECT_EQ(grid->h_offset, 13) << "the dose column comes to the left edge of the scrolling part";
    EXPECT_EQ(grid->h_offset, grid->max_offset);
    // The dose column takes nine positions with its separator. The one left over at the right
    // shows no column, which the map marks with 0.
    EXPECT_EQ(map_row(), "00011111113333333330");
    EXPECT_EQ(sm_grid_hscroll_column(area, 1), 0) << "the last column already at the edge";
    EXPECT_EQ(sm_grid_hscroll_column(area, 0), 1);
    EXPECT_EQ(grid->h_offset, 0);
    EXPECT_EQ(sm_grid_hscroll_column(area, 0), 0) << "left from offset 0 stays";
    // The cursor in the dose column scrolls it into view; in the frozen column nothing moves.
    SmElement *dose = column(3)->first + 1;
    sm_gofield(dose->field_no);
    EXPECT_EQ(grid->h_offset, 13);
    // The dose column now starts right after the frozen part, at position 10 inside the grid. The
    // code column further down starts at position 3, behind the row numbers, whatever the offset
    // is.
    EXPECT_EQ(sm_cur_screen->cursor_col, area->first_col + 1 + 10);
    EXPECT_EQ(grid->current_occ, 2);
    sm_gofield(column(1)->first->field_no);
    EXPECT_EQ(grid->h_offset, 13);
    EXPECT_EQ(sm_cur_screen->cursor_col, area->first_col + 1 + 3);
    // Position 11 shows the second character of the dose column. The stored positions of the three
    // columns are equal, so only the map at the present offset can tell that this is a dose cell
    // and not one of the drug column.
    int field = sm_field_at_pos(sm_cur_screen, 4, area->first_col + 1 + 11);
    EXPECT_EQ(field, column(3)->first->field_no) << "a position finds the cell drawn there";
    // The cursor put into the drug column, scrolled off to the left: the grid scrolls back.
    SmElement *drug = column(2)->first + 1;
    sm_gofield(drug->field_no);
    sm_flush();
    EXPECT_EQ(grid->h_offset, 0);
    // Walking left through the drug column whose start lies under the frozen column: the grid
    // scrolls back once the cursor's character would be hidden there.
    grid->h_offset = 5;
    // The offset was written by hand, so the maps are rebuilt before the cursor is placed. With
    // offset 5 the drug column begins at 10 - 5 = 5, and its first five characters lie under the
    // frozen part.
    sm_grid_build_maps(area);
    // Offset 11 is the last of the column's 12 characters. It is drawn at 10 + 11 - 5 = 16, inside
    // the 20 positions, so going there has no need to scroll; the offset must still be above 0 or
    // the walk below would test nothing.
    ASSERT_EQ(sm_off_gofield(drug->field_no, 11), 0);
    sm_flush();
    const int scrolled = grid->h_offset;
    EXPECT_GT(scrolled, 0);
    for (int i = 0; i < 11; i++) {
        sm_key_horizontal(LARR, 0);
        sm_flush();
        // Turns the cursor's screen column into a position inside the grid. It is checked after
        // each key, not only at the end, because a scroll that came one step late would draw the
        // cursor under the frozen column and still finish at offset 0.
        const int cell_column = sm_cur_screen->cursor_col - (area->first_col + 1);
        EXPECT_GE(cell_column, grid->frozen_width) << "the cursor is never drawn under the frozen column";
    }
    EXPECT_EQ(drug->widget->cursor_offset, 0);
    EXPECT_EQ(grid->h_offset, 0);
}

// Stepping through occurrences goes along a grid row column by column and then down to the
// next row, forward and backward, whichever column the step leaves: the columns share their
// cells, so only their grid order tells them apart.
TEST_F(GridScreen, SteppingThroughOccurrencesWalksTheRowsColumnByColumn)
{
    // Collects the cells a walk passes, as pairs of column position and occurrence. Element
    // indexes count from 0 while field numbers count from 1, hence the subtractions. The
    // occurrence goes in and comes out through the pointer, so each step starts where the last one
    // ended, and a negative index ends the walk early.
    auto walk = [&](int direction, int steps) {
        std::vector<std::pair<int, int>> seen;
        int index = column(1)->first->field_no - 1, occurrence = 1;
        // The backward walk starts in the last cell shown, the dose column in row 3; the forward
        // walk starts in the code column in row 1. The starting cell itself is not recorded.
        if (direction < 0) {
            index = (column(3)->first + 2)->field_no - 1;
            occurrence = 3;
        }
        for (int i = 0; i < steps; i++) {
            index = sm_motion_next_field(index, &occurrence, MF_OCCURRENCES, direction);
            if (index < 0)
                break;
            seen.emplace_back(sm_grid_column_position(sm_cur_screen->elements[index]->widget), occurrence);
        }
        return seen;
    };
    using Cells = std::vector<std::pair<int, int>>;
    // From column 1 of row 1 the first step gives column 2 of the same row; after column 3 the
    // walk goes on with column 1 of row 2. The backward walk passes the same rows from the other
    // end.
    EXPECT_EQ(walk(1, 7), (Cells{{2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(walk(-1, 7), (Cells{{2, 3}, {1, 3}, {3, 2}, {2, 2}, {1, 2}, {3, 1}, {2, 1}}));
}

TEST_F(GridScreen, SettingsAndColumnsAreWrittenBackWithTheScreen)
{
    grid->stripe_current_row = 1;
    grid->max_occurrences = GRID_UNLIMITED;
    KFILE *file = kw_mem_new();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(screen_write(sm_cur_screen, file, 0), 0);
    // The write leaves the position at the end of the data; without going back to the start the
    // load would find nothing to read.
    kw_seek(file, 0, SEEK_SET);
    SmScreen *read = nullptr;
    ASSERT_EQ(screen_file_load(file, &read), 0);
    kw_close(file, 0);
    SmArea *copy = nullptr;
    for (SmArea *a = read->areas; a; a = a->next)
        if (a->flags & AREA_GRID)
            copy = a;
    ASSERT_NE(copy, nullptr);
    SmGrid *g = sm_grid_of(copy);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->stripe_current_row, 1);
    EXPECT_EQ(g->max_occurrences, GRID_UNLIMITED) << "written capped at 32767, read back unlimited";
    EXPECT_EQ(g->frozen_columns, 1);
    ASSERT_EQ(sm_grid_column_count(copy), 3);
    EXPECT_STREQ(obj_name(sm_grid_column(copy, 3)), "dose");
    // The loaded screen was not opened as a window, so the fixture's clean-up does not reach it
    // and the test frees it.
    screen_free(read);
}

namespace {

// One log for all the installed functions, so that the tests can compare the order of the calls as
// well as their arguments. Like the answers below it outlives a single test, and GridEvents::SetUp
// empties it.
std::vector<std::string> grid_calls;
// What the validation function returns: 0 lets the row pass, -1 makes it fail.
int validation_answer = 0;
// The field number that the row entry function moves the cursor to; 0 leaves the cursor alone,
// which is possible because field numbers start at 1.
int moving_to = 0;

// Writes a call as "name field occurrence flags", the form in which the tests spell out their
// expected lists. It answers 0, so a function that has to refuse returns its own answer after
// logging.
int grid_function(const char *name, int field, int occurrence, int flags)
{
    grid_calls.push_back(std::string(name) + " " + std::to_string(field) + " " + std::to_string(occurrence) + " " +
                         std::to_string(flags));
    return 0;
}
int on_entry(int f, int o, int k) { return grid_function("entry", f, o, k); }
int on_exit(int f, int o, int k) { return grid_function("exit", f, o, k); }
// What the row exit function returns: 0 lets the cursor leave the row, anything else used in the
// tests refuses it.
int row_exit_answer = 0;
int on_row_exit(int f, int o, int k)
{
    grid_function("row_exit", f, o, k);
    return row_exit_answer;
}
int on_validate(int f, int o, int k)
{
    grid_function("validate", f, o, k);
    EXPECT_EQ(sm_inquire(SC_AFLDOCC), o) << "the running grid function's arguments are inquired";
    return validation_answer;
}
// Returns 0 even when it has moved the cursor. The caller therefore cannot learn of the move from
// the answer and has to notice it by itself, which ARowEntryThatMovesTheCursorSaysSo checks.
int on_row_entry(int f, int o, int k)
{
    grid_function("row_entry", f, o, k);
    if (moving_to)
        sm_gofield(moving_to);
    return 0;
}

// Adds a function for each of the grid's five events to the loaded grid. Two steps belong
// together: the functions are installed under their names in the list for grids, and the grid's
// edits then refer to them by those names.
struct GridEvents : GridScreen {
    void SetUp() override
    {
        GridScreen::SetUp();
        static FuncEntry entries[] = {
            {"g_entry", SM_FUNC(on_entry), SM_LANG_C, 0, 0, 0},       {"g_exit", SM_FUNC(on_exit), SM_LANG_C, 0, 0, 0},
            {"g_row_entry", SM_FUNC(on_row_entry), SM_LANG_C, 0, 0, 0}, {"g_row_exit", SM_FUNC(on_row_exit), SM_LANG_C, 0, 0, 0},
            {"g_validate", SM_FUNC(on_validate), SM_LANG_C, 0, 0, 0},
        };
        int count = 5;
        sm_install(SM_LIST_GRID, entries, &count);
        edit_set_str(area, GRID_EDIT_ENTRY, "g_entry");
        edit_set_str(area, GRID_EDIT_EXIT, "g_exit");
        edit_set_str(area, GRID_EDIT_ROW_ENTRY, "g_row_entry");
        edit_set_str(area, GRID_EDIT_ROW_EXIT, "g_row_exit");
        edit_set_str(area, GRID_EDIT_VALIDATION, "g_validate");
        // The log and the answers are globals, so they are reset here; an answer of -1 left by one
        // test would otherwise make rows fail in the next.
        grid_calls.clear();
        validation_answer = 0;
        moving_to = 0;
        row_exit_answer = 0;
    }
};

} // namespace

// Runs a complete visit: into the grid, into its row, out of the row and out of the grid. The row
// calls depend on the grid having been entered, and the screen's current_grid and current_grid_row
// are checked after each step because they hold the state between the calls.
TEST_F(GridEvents, EntryRowsAndExitRunTheGridsFunctions)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *cell = column(2)->first + 1; // drug, second row
    sm_gofield(cell->field_no);
    EXPECT_EQ(sm_grid_entry(K_NORMAL), 0);
    EXPECT_EQ(screen->current_grid, area);
    EXPECT_EQ(sm_grid_row_entry(K_NORMAL), 0);
    EXPECT_EQ(screen->current_grid_row, 2);
    EXPECT_EQ(grid->current_occ, 2);
    EXPECT_EQ(sm_grid_row_exit(K_NORMAL), 0);
    EXPECT_EQ(screen->current_grid_row, 0);
    // Only now is validation made to fail, so the -1 must come from the check made while leaving
    // the grid. The result reports the failed row but does not hold back the exit function, which
    // is still called last.
    validation_answer = -1;
    EXPECT_EQ(sm_grid_exit(K_NORMAL, 1), -1) << "the row failed";
    EXPECT_EQ(screen->current_grid, nullptr) << "yet the grid is left";
    const int first = column(1)->first->field_no;
    // The functions get the first cell of the first column as their field, although the cursor is
    // in the drug column. The grid's own entry and exit come with occurrence 0 and the row's with
    // 2; the flags carry 128 for an entry and 16 for an exit.
    const std::vector<std::string> expected = {
        "entry " + std::to_string(first) + " 0 128",
        "row_entry " + std::to_string(first) + " 2 128",
        "row_exit " + std::to_string(first) + " 2 16",
        "validate " + std::to_string(first) + " 1 0",
        "exit " + std::to_string(first) + " 0 16",
    };
    EXPECT_EQ(grid_calls, expected);
}

namespace {

// Where the Java hook writes its lines; null makes it write nothing. The test points it at
// grid_calls, so hook calls and grid functions land in one list and their order relative to each
// other can be compared.
std::vector<std::string> *java_log = nullptr;

// Logs the event number, the occurrence and the flags. The answer 0 lets processing go on, so the
// grid's own functions still run after the hook.
int note_grid_java(int event, const SmJavaEvent *arguments)
{
    if (java_log)
        java_log->push_back("java " + std::to_string(event) + " " + std::to_string(arguments->occurrence) + " " +
                            std::to_string(arguments->flags));
    return 0;
}

} // namespace

TEST_F(GridEvents, AGridCrossingIsOfferedToTheJavaBridgeAroundTheFunctions)
{
    java_log = &grid_calls;
    sm_java_event_hook_set(note_grid_java);
    SmElement *cell = column(2)->first + 1;
    sm_gofield(cell->field_no);
    EXPECT_EQ(sm_grid_entry(K_NORMAL), 0);
    EXPECT_EQ(sm_grid_row_entry(K_NORMAL), 0);
    EXPECT_EQ(sm_grid_row_exit(K_NORMAL), 0);
    EXPECT_EQ(sm_grid_exit(K_NORMAL, 1), 0);
    // The hook is global and would stay in force for later tests, so it is taken out before the
    // results are compared, together with the pointer to the log.
    sm_java_event_hook_set(nullptr);
    java_log = nullptr;
    const int first = column(1)->first->field_no;
    // The calls are nested like brackets: on the way in the bridge is asked before the grid's
    // function, on the way out after it. Validation counts as a check and not as an exit, so there
    // the bridge comes first. For the grid itself the bridge is given occurrence 1 where the
    // function gets 0.
    const std::vector<std::string> expected = {
        "java 8 1 128",
        "entry " + std::to_string(first) + " 0 128",
        "java 11 2 128",
        "row_entry " + std::to_string(first) + " 2 128",
        "row_exit " + std::to_string(first) + " 2 16",
        "java 12 2 16",
        "java 10 1 0",
        "validate " + std::to_string(first) + " 1 0",
        "exit " + std::to_string(first) + " 0 16",
        "java 9 1 16",
    };
    EXPECT_EQ(grid_calls, expected);
}

// NL leaving a cell closes its row before the cursor moves: a row-exit function that refuses
// keeps the cursor in the row.
TEST_F(GridEvents, NewLineClosesTheRowBeforeMoving)
{
    // The same key is pressed twice, once with a row exit function that agrees and once with one
    // that refuses. stays says whether the cursor is then still in the cell it started from.
    struct Row {
        int answer;
        bool stays;
    } rows[] = {{0, false}, {1, true}};
    for (const Row &row : rows) {
        SmElement *cell = column(2)->first + 1;
        sm_gofield(cell->field_no);
        ASSERT_EQ(sm_grid_entry(K_NORMAL), 0);
        ASSERT_EQ(sm_grid_row_entry(K_NORMAL), 0);
        // Cleared after the entries, so the first line in the log can only come from the key. It
        // must be the row's exit: if the cursor had moved first, the refusal would come too late
        // to keep it in the row.
        grid_calls.clear();
        row_exit_answer = row.answer;
        InputKey key{NL, sm_key_option_byte(NL)};
        int result = sm_input_motion_exit(&key, false);
        ASSERT_FALSE(grid_calls.empty()) << row.answer;
        EXPECT_EQ(grid_calls.front(), "row_exit " + std::to_string(column(1)->first->field_no) + " 2 16")
            << row.answer;
        EXPECT_EQ(result == IN_DROPPED, row.stays) << row.answer;
        EXPECT_EQ(sm_cur_screen->current_element == cell, row.stays) << row.answer;
        EXPECT_EQ(sm_cur_screen->current_grid_row, row.stays ? 2 : 0) << "a refused row stays current";
        // Leaves the grid at the end of each round, so that the next one can enter it afresh, also
        // after a refused row that is still current.
        sm_grid_exit(K_NORMAL, 0);
    }
}

// A group's exit function gets the group's name and the flags, not a field and an occurrence as
// the grid functions do, so it writes its own line into the common log.
static int on_group_exit(const char *name, int flags)
{
    grid_calls.push_back(std::string("group_exit ") + name + " " + std::to_string(flags));
    return 0;
}

// A key whose group bits are both set closes the grid row before the group that the cell is in:
// the row holds the group's member.
TEST_F(GridEvents, LeavingAGroupInARowClosesTheRowFirst)
{
    FuncEntry entries[] = {{"gr_exit", SM_FUNC(on_group_exit), SM_LANG_C, 0, 0, 0}};
    int count = 1;
    sm_install(SM_LIST_GROUP, entries, &count);
    SmGroup *group = group_new(sm_cur_screen, GP_SINGLE_BIT);
    ASSERT_NE(group, nullptr);
    // The group is called "dose", yet the member added to it is the drug column. The name serves
    // to recognise the group in the exit function's log line.
    ASSERT_EQ(edit_set_str(group, NAMED, "dose"), 0);
    ASSERT_EQ(edit_set_str(group, FX_CPROG, "gr_exit"), 0);
    ASSERT_EQ(group_add_member(group, column(2)), 0);
    // Changes the group option of the TAB key for this test only. sm_keyoption returns the former
    // value while setting the new one, and the destructor puts it back, also when a failed ASSERT
    // returns from the middle of the test.
    struct GroupBits {
        int previous = sm_keyoption(TAB, KEY_GROUP, 0x0c);
        ~GroupBits() { sm_keyoption(TAB, KEY_GROUP, previous); }
    } both_bits;
    const std::string row_exit = "row_exit " + std::to_string(column(1)->first->field_no) + " 2 16";
    struct Row {
        int answer;
        bool group_left;
    } rows[] = {{0, true}, {1, false}}; // a refusing row keeps the group too
    for (const Row &row : rows) {
        SmElement *cell = column(2)->first + 1;
        sm_gofield(cell->field_no);
        // The three levels are entered from the outside in: grid, group, row. The group is made
        // current by hand before its entry runs, and the log is cleared once all three are open,
        // so it holds only what the TAB key causes.
        ASSERT_EQ(sm_grid_entry(K_NORMAL), 0);
        sm_cur_screen->current_group = group;
        ASSERT_EQ(group_run_entry(K_NORMAL), 0);
        ASSERT_EQ(sm_grid_row_entry(K_NORMAL), 0);
        grid_calls.clear();
        row_exit_answer = row.answer;
        // With a willing row the key gives 0, and the log shows the row's exit followed by the
        // group's. With a refusing row the key is dropped and the group's exit must not appear,
        // since the group would otherwise be left while the cursor stays in its member.
        EXPECT_EQ(sm_input_field_exit(TAB, K_NORMAL, 0), row.group_left ? 0 : IN_DROPPED) << row.answer;
        std::vector<std::string> expected = {row_exit};
        if (row.group_left)
            expected.push_back("group_exit dose 16");
        EXPECT_EQ(grid_calls, expected) << row.answer;
        EXPECT_EQ(sm_cur_screen->current_group_no, row.group_left ? 0 : group->number) << row.answer;
        EXPECT_EQ(sm_cur_screen->current_grid_row, row.group_left ? 0 : 2) << row.answer;
        // The answer goes back to 0 before the clean-up; a row that still refused would stay open
        // and spoil the next round. The levels are then closed from the inside out.
        row_exit_answer = 0;
        sm_grid_row_exit(K_NORMAL);
        group_run_exit(K_NORMAL);
        sm_grid_exit(K_NORMAL, 0);
    }
}

TEST_F(GridEvents, AWindowOpenedOverTheGridLeavesItsRowAndTheGridAndClosingEntersThemAgain)
{
    SmElement *cell = column(2)->first + 1;
    sm_gofield(cell->field_no);
    ASSERT_EQ(sm_grid_entry(K_NORMAL), 0);
    ASSERT_EQ(sm_grid_row_entry(K_NORMAL), 0);
    // The grid's screen is remembered because sm_cur_screen is the new window while that is open.
    // The state after both steps has to be read from the screen that holds the grid.
    SmScreen *screen = sm_cur_screen;
    plain("over", 4, 20);
    const std::string first = std::to_string(column(1)->first->field_no);
    // Each step carries its action as a function, so that the loop can clear the log directly
    // before running it. The grid and row are those expected to be current on the grid's screen
    // afterwards.
    struct Step {
        const char *what;
        std::function<int()> run;
        std::vector<std::string> calls;
        SmArea *grid;
        int row;
    } steps[] = {
        // K_EXPOSE | K_OTHER, with the exit bit
        {"a window opens", [] { return sm_r_window("over", 2, 2); },
         {"row_exit " + first + " 2 277", "exit " + first + " 0 277"}, nullptr, 0},
        // the same with the entry bit; the grid before its row
        {"the window closes", [] { return sm_close_window(); },
         {"entry " + first + " 0 389", "row_entry " + first + " 2 389"}, area, 2},
    };
    // The flags in the lists share the part 261, which tells a window change from a normal move:
    // 261 + 16 = 277 on the way out and 261 + 128 = 389 on the way back. Closing the window must
    // enter the same row 2 again without any call from the test.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        grid_calls.clear();
        ASSERT_EQ(step.run(), 0);
        EXPECT_EQ(grid_calls, step.calls);
        EXPECT_EQ(screen->current_grid, step.grid);
        EXPECT_EQ(screen->current_grid_row, step.row);
    }
}

// The cursor starts in row 1 and the entry function sends it to row 3. The answer 1 tells the
// caller that the cursor is no longer where it put it; when the function leaves the cursor alone,
// the answer is 0.
TEST_F(GridEvents, ARowEntryThatMovesTheCursorSaysSo)
{
    sm_gofield(column(1)->first->field_no);
    moving_to = (column(1)->first + 2)->field_no;
    EXPECT_EQ(sm_grid_row_entry(K_NORMAL), 1);
    moving_to = 0;
    EXPECT_EQ(sm_grid_row_entry(K_NORMAL), 0);
}

TEST_F(GridEvents, RowValidationCases)
{
    // The cell is in the last column and in row 3, so that the two kinds of check can be told
    // apart in the log: one names the first cell of the grid, the other this very cell with
    // occurrence 3.
    SmElement *cell = column(3)->first + 2;
    EXPECT_EQ(sm_grid_row_validate(cell, K_SVAL), 0);
    EXPECT_EQ(grid_calls.back(), "validate " + std::to_string(column(1)->first->field_no) + " 0 3")
        << "a screen validation checks the first cell with occurrence 0";
    EXPECT_EQ(sm_grid_row_validate(cell, K_USER), 0);
    EXPECT_EQ(grid_calls.back(), "validate " + std::to_string(cell->field_no) + " 3 4");
    // The validation function is set to fail here, so a result of 0 together with an empty log
    // shows that it was not asked. With the setting taken back, the same cell fails.
    grid->no_validation = 1;
    grid_calls.clear();
    validation_answer = -1;
    EXPECT_EQ(sm_grid_row_validate(cell, K_USER), 0);
    EXPECT_TRUE(grid_calls.empty()) << "a grid without validation calls nothing";
    EXPECT_NE(grid_column_exempt(cell), 0) << "and its cells are not validated";
    grid->no_validation = 0;
    EXPECT_EQ(sm_grid_row_validate(cell, K_USER), -1);
}

// The grid's calculation runs as the last step of row validation: a failing one fails the row.
TEST_F(GridEvents, TheRowCalculationFailsTheRowOnlyWhenItFails)
{
    // The first expression is a proper assignment. The second one has an open bracket and cannot
    // be worked out, which is the only thing that makes its row fail, since the validation
    // function answers 0 in both cases.
    struct Case {
        const char *math;
        int result;
    } cases[] = {{"dose = \"7mg\"", 0}, {"dose = (", -1}};
    SmElement *cell = column(3)->first + 1;
    for (const Case &c : cases) {
        ASSERT_EQ(edit_set_str(area, GRID_EDIT_CALCULATION, c.math), 0);
        grid_calls.clear();
        EXPECT_EQ(sm_grid_row_validate(cell, K_USER), c.result) << c.math;
        EXPECT_EQ(grid_calls.size(), 1u) << "the validation function ran first";
    }
    edit_set(area, GRID_EDIT_CALCULATION, nullptr, 0);
}

// The exit chain toward another row runs the row exit before the cursor moves: a refusal keeps
// the cursor and its row current; a target in the same row runs none.
TEST_F(GridEvents, TheExitChainClosesTheRowAndARefusalKeepsIt)
{
    // The target is given as a column and an index counted from 0, so index 2 is row 3. The cursor
    // starts in the drug column in row 2; the third case goes to the code column of that same row,
    // where the cell changes but the row does not.
    struct Case {
        const char *what;
        int target_column, target_row;
        int answer;
        bool runs, allowed;
    } cases[] = {
        {"another row", 2, 2, 0, true, true},
        {"another row that refuses", 2, 2, 1, true, false},
        {"the same row", 1, 1, 1, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmElement *cell = column(2)->first + 1;
        sm_gofield(cell->field_no);
        ASSERT_EQ(sm_grid_entry(K_NORMAL), 0);
        ASSERT_EQ(sm_grid_row_entry(K_NORMAL), 0);
        grid_calls.clear();
        row_exit_answer = c.answer;
        SmElement *target = column(c.target_column)->first + c.target_row;
        // sm_exit_chain answers 0 when the move may go ahead. It only runs the exits; the cursor
        // is still in its old cell, which is why a refusal has nothing to undo.
        EXPECT_EQ(sm_exit_chain(K_ARROW, 0, target) == 0, c.allowed);
        // rfind with position 0 can match only at the very start, so this asks whether the first
        // logged call begins with "row_exit ", whatever its arguments are.
        const bool ran = !grid_calls.empty() && grid_calls.front().rfind("row_exit ", 0) == 0;
        EXPECT_EQ(ran, c.runs);
        // The current row is given up only if the exit ran and agreed. In the other two cases, a
        // refusal and a move within the row, it stays 2.
        EXPECT_EQ(sm_cur_screen->current_grid_row, c.runs && c.allowed ? 0 : 2);
        row_exit_answer = 0;
        sm_grid_row_exit(K_NORMAL);
        sm_grid_exit(K_NORMAL, 0);
    }
}

// A page or edge key on a grid column leaves the grid row only when the scroll takes the
// cursor's occurrence out of view.
TEST_F(GridEvents, ScrollingTheCursorsRowOutOfViewLeavesTheRow)
{
    // row is the index of the cell the cursor is put on, and leaves says whether the key must end
    // the row. With three rows on the screen, a page forward takes occurrence 1 away, while a
    // single step down moves occurrence 3 to the middle row.
    struct Case {
        int row, key;
        bool leaves;
    } cases[] = {
        {0, SPGU, true},  // occurrence 1 scrolls out
        {2, DARR, false}, // occurrence 3 stays in view one row up
    };
    for (const Case &c : cases) {
        // Undoes the scroll of the round before. The cells are picked by their index on the
        // screen, and index 0 shows occurrence 1 only while the array stands at its top.
        ASSERT_EQ(sm_array_scroll(column(2)->first->field_no, 1, -1), 0);
        SmElement *cell = column(2)->first + c.row;
        ASSERT_EQ(sm_gofield(cell->field_no), 0);
        ASSERT_EQ(field_run_entry(K_NORMAL), 0);
        ASSERT_EQ(sm_grid_entry(K_NORMAL), 0);
        ASSERT_EQ(sm_grid_row_entry(K_NORMAL), 0);
        // The entries above have written to the log too. Without clearing it here, its first line
        // would be theirs and the test for "row_exit " would fail even when the key did leave the
        // row.
        grid_calls.clear();
        EXPECT_EQ(sm_array_keys(c.key), 0) << c.key;
        bool left = !grid_calls.empty() && grid_calls.front().rfind("row_exit ", 0) == 0;
        EXPECT_EQ(left, c.leaves) << c.key;
        EXPECT_EQ(sm_cur_screen->current_grid_row == 0, c.leaves) << c.key;
        field_run_exit(K_NORMAL, 0);
        sm_grid_exit(K_NORMAL, 0);
    }
}

TEST_F(GridEvents, WithoutARowEntryFunctionTheCurrentRowStays)
{
    // Without a row entry function, sm_grid_row_entry still notes the row on the screen but leaves
    // the grid's own current_occ as it is. The two values differ at the end, 3 and 1, which shows
    // that they are kept apart.
    edit_set(area, GRID_EDIT_ROW_ENTRY, nullptr, 0);
    grid->current_occ = 1;
    sm_gofield((column(2)->first + 2)->field_no);
    // Moving the cursor to row 3 has changed current_occ as well, so it is set to 1 once more. If
    // it still held 3 here, the test could not tell an untouched value from one newly set.
    grid->current_occ = 1;
    EXPECT_EQ(sm_grid_row_entry(K_NORMAL), 0);
    EXPECT_EQ(grid->current_occ, 1);
    EXPECT_EQ(sm_cur_screen->current_grid_row, 3);
}

namespace {

// A grid with the property system ready for use. The built-in properties are installed on a
// freshly reset table, and the tests then address the grid and its columns by object ids instead
// of pointers.
struct GridProps : GridScreen {
    void SetUp() override
    {
        GridScreen::SetUp();
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0);
    }
    // Properties and ids are dropped while the screen is still there, and the base fixture closes
    // it afterwards; ids given out for this screen's objects must not be found again by the next
    // test.
    void TearDown() override
    {
        pr_props_reset();
        pr_id_reset();
        GridScreen::TearDown();
    }
    int id(void *object) { return pr_obj_id(0, object); }
};

} // namespace

// Works through the settings in one sequence, and each step starts from the geometry the last one
// left. Values out of range are refused with an error, and the steps after them rely on the grid
// being unchanged by them.
TEST_F(GridProps, SettingsAreReadAndSetThroughTheGridRecord)
{
    const int g = id(area);
    EXPECT_EQ(sm_prop_get_int(g, PR_ONSCREEN_ROWS), 3);
    EXPECT_EQ(sm_prop_get_int(g, PR_LENGTH), 20);
    EXPECT_EQ(sm_prop_get_int(g, PR_ROW_TITLES), 1);
    EXPECT_EQ(sm_prop_get_int(g, PR_COLUMN_SEPARATORS), 1);
    EXPECT_EQ(sm_prop_get_int(g, PR_NUM_OCCURRENCES), 5) << "the most rows in use among the columns";
    EXPECT_EQ(sm_prop_set_int(g, PR_ROW_TITLES, 3), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(g, PR_LENGTH, 50), PR_E_RANGE) << "wider than the screen";
    EXPECT_EQ(sm_prop_set_int(g, PR_ONSCREEN_COLUMNS, 2), 0);
    // The width is measured to the last character of the second column: its separator is not
    // counted, so 22 and not 23. The box is two wider than that for its left and right border.
    EXPECT_EQ(grid->width, 2 + 1 + 6 + 1 + 12) << "row numbers and the first two columns";
    EXPECT_EQ(area->last_col, area->first_col + grid->width + 1);
    EXPECT_EQ(sm_prop_set_int(g, PR_FROZEN_COLUMNS, 0), 0);
    EXPECT_EQ(grid->frozen_width, 3) << "only the row numbers stay";
    // Zero stands for no maximum. The row numbers then need five digits, as they do when the
    // record is changed by hand and laid out again, but here setting the property runs the layout.
    EXPECT_EQ(sm_prop_set_int(g, PR_MAX_OCCURRENCES, 0), 0);
    EXPECT_EQ(grid->max_occurrences, GRID_UNLIMITED);
    EXPECT_EQ(grid->row_title_width, 5);
    EXPECT_EQ(sm_prop_set_int(g, PR_ONSCREEN_ROWS, 2), 0);
    EXPECT_EQ(column(2)->element_count, 2) << "the columns follow the grid's rows";
    // The box needs four lines besides its two data rows: the upper border, the titles, the rule
    // below them and the lower border. Without titles only the two borders remain, which gives the
    // + 2 further down.
    EXPECT_EQ(area->last_row, area->first_row + 2 + 4 - 1);
    EXPECT_EQ(sm_prop_set_int(g, PR_COLUMN_TITLES, 0), 0);
    EXPECT_EQ(column(1)->first->row, area->first_row + 1) << "without titles the rows start under the border";
    EXPECT_EQ(area->last_row, area->first_row + 2 + 2 - 1);
    EXPECT_EQ(sm_prop_set_int(g, PR_STRIPE_CURRENT_ROW, 1), 0);
    EXPECT_EQ(sm_prop_get_int(g, PR_STRIPE_CURRENT_ROW), 1);
}

// A change made on the grid's synchronised group itself reaches the grid, and the group grows
// only as far as the grid can show rows.
TEST_F(GridProps, TheGridFollowsItsGroup)
{
    SyncGroup *group = sm_grid_sync_group(area);
    ASSERT_NE(group, nullptr);
    // The group's limit must be the number of rows the grid can show at most. One row more is
    // refused, whether or not the group itself could scroll so many.
    const int most = sm_grid_max_onscreen_rows(area);
    EXPECT_EQ(sm_sync_group_min(group), most);
    EXPECT_EQ(sm_prop_set_int(id(area), PR_ONSCREEN_ROWS, most + 1), PR_E_RANGE);
    // Here the group is changed and not the grid: setting 1 is the number of rows on the screen
    // and setting 4 the circular scrolling. The grid's record, its columns and its box must all
    // have followed when the call returns.
    EXPECT_EQ(sm_sync_group_set(group, 1, 2), 0);
    EXPECT_EQ(grid->onscreen_rows, 2);
    EXPECT_EQ(column(1)->element_count, 2);
    EXPECT_EQ(area->last_row, area->first_row + 2 + 4 - 1);
    EXPECT_EQ(sm_sync_group_set(group, 4, 1), 0);
    EXPECT_EQ(grid->circular, 1);
    EXPECT_EQ(sm_prop_get_int(id(area), PR_ONSCREEN_ROWS), 2);
}

TEST_F(GridProps, ColumnsMoveJoinAndLeave)
{
    // The widgets are held by pointer because column(n) looks them up by position, and positions
    // are just what changes here. After the dose column moves to the front, the order is dose,
    // code, drug.
    SmWidget *dose = column(3), *drug = column(2);
    EXPECT_EQ(sm_prop_set_int(id(dose), PR_GRID_COLUMN, 1), 0);
    EXPECT_EQ(column(1), dose);
    EXPECT_EQ(sm_prop_get_int(id(drug), PR_GRID_COLUMN), 3) << "the others keep their order";
    EXPECT_EQ(sm_prop_set_int(id(drug), PR_GRID, 0), 0);
    EXPECT_EQ(sm_grid_column_count(area), 2);
    // A column that has left may have no scroll record at all or one without a group, and both are
    // accepted. Reading sync without the test for null would fail in the first case.
    EXPECT_EQ(drug->scroll ? drug->scroll->sync : nullptr, nullptr) << "it leaves the grid's rows too";
    EXPECT_EQ(sm_prop_set_int(id(drug), PR_GRID, id(area)), 0);
    EXPECT_EQ(sm_grid_column(area, 3), drug) << "a joining column comes last";
    EXPECT_EQ(drug->scroll->sync, sm_grid_sync_group(area));
    EXPECT_EQ(sm_prop_get_m_int(id(area), PR_MEMBER, 1), id(dose));
}

namespace {

// A grid that can be used with the mouse: events are placed in a recorder instead of coming from a
// device, and sm_getkey reads them from there. The screen is flushed at the end of the set-up, so
// the grid has been drawn before the first click.
struct GridMouse : GridScreen {
    void SetUp() override
    {
        GridScreen::SetUp();
        pr_props_reset();
        ASSERT_EQ(pr_builtin_install(), 0); // the column click reads its action as a property
        sm_keys_forget();
        term_record_install();
        // Clicks closer together than this can count as a double click. The tests put 1000 between
        // clicks that have to be taken as separate ones.
        sm_option(CLICK_TIME, 300);
        mouse_record_install();
        mouse_record_requests();
        sm_flush();
    }
    void TearDown() override
    {
        sm_mouse_forget();
        mouse_record_uninstall();
        term_record_uninstall();
        sm_keys_forget();
        pr_props_reset();
        pr_id_reset();
        GridScreen::TearDown();
    }
    // A press and release on a window cell, acted on as the input loop would.
    void click(int row, int column, unsigned time)
    {
        SmScreen *w = sm_cur_screen;
        // Button state 1 is the press and 0 the release. Each is read and acted on before the next
        // is queued, so this suits plain clicks; a drag reads the following events itself and
        // needs them all queued beforehand, as GridDrag does.
        for (int buttons : {1, 0}) {
            // Tests give places inside the window, while the recorder takes places on the display,
            // so the window's offsets are added.
            mouse_record_event(row + w->display_row_offset, column + w->display_col_offset, buttons, time++, 0);
            int key = sm_getkey();
            sm_mouse_hook(MOUSE_REQ_ACT, &key);
        }
    }
};

} // namespace

TEST_F(GridMouse, CellsAndScrollBarsAnswerWhereTheyAreDrawn)
{
    const int inner = area->first_col + 1;
    click(5, inner + 12, 100); // the drug column's second row, third character
    ASSERT_NE(sm_cur_screen->current_element, nullptr);
    EXPECT_EQ(sm_cur_screen->current_element, column(2)->first + 1);
    EXPECT_EQ(column(2)->cursor_offset, 2);
    // The horizontal bar lies on the lower border. It starts after the frozen part, so its left
    // end moves with frozen_width, while its right end is the last place before the corner.
    click(area->last_row, area->last_col - 1, 1000); // the right end of the horizontal bar
    EXPECT_EQ(grid->h_offset, 13);
    click(area->last_row, area->first_col + grid->frozen_width + 1, 2000); // its left end
    EXPECT_EQ(grid->h_offset, 0);
    click(6, area->last_col, 3000); // the vertical bar's bottom arrow
    EXPECT_EQ(column(1)->scroll->store.first_displayed, 2) << "the grid's rows scroll by one";
    EXPECT_EQ(column(3)->scroll->store.first_displayed, 2);
}

// A grid holding fewer occurrences than it has rows: its last rows show none and take no clicks.
TEST_F(GridMouse, RowsThatShowNoOccurrenceAreNeverHit)
{
    // The maximum is lowered in each column's store and in the grid's record, so that both agree
    // that there are only two occurrences. The third row is still drawn as part of the grid but
    // has nothing behind it.
    for (int n = 1; n <= 3; n++)
        column(n)->scroll->store.maximum = 2;
    grid->max_occurrences = 2;
    const int inner = area->first_col + 1;
    SmElement *before = sm_cur_screen->current_element;
    struct Case {
        int row;
        bool hit;
    };
    unsigned time = 100;
    // The empty row is clicked first, while the current element is still the one noted in before.
    // After the other order the cursor would already have moved and the comparison would be with
    // the wrong cell.
    for (const Case &c : {Case{6, false}, Case{5, true}}) { // the third row, then the second
        SCOPED_TRACE(c.row);
        click(c.row, inner + 12, time += 1000);
        int hit = MOUSE_HIT_NONE;
        // Asks directly what lies at the place, apart from what the click did. The empty row must
        // give no hit at all, and not a hit on the data of some other row.
        sm_mouse_hit(sm_cur_screen, c.row, inner + 12, &hit);
        EXPECT_EQ(hit, c.hit ? MOUSE_HIT_DATA : MOUSE_HIT_NONE);
        EXPECT_EQ(sm_cur_screen->current_element, c.hit ? column(2)->first + 1 : before);
    }
}

// A selection applied to a grid column checks the current occurrence once more for the window
// system, except when the selection came from a click (the key acted on is MOUS).
TEST_F(GridMouse, ASelectionAfterAClickLeavesTheCurrentCellUncheckedForTheWindowSystem)
{
    // Static, so that the hook below can use it: a lambda without captures can reach a static
    // variable but not an ordinary local one.
    static std::vector<int> checks;
    rules_set_field_event_hook([](int event, FieldRef *, int flags) {
        // Only event 4 is noted, and of its flags only the two bits in 0x600. The comparison
        // further down looks for 0x400 among them, so other checks of the cell do not disturb the
        // result.
        if (event == 4)
            checks.push_back(flags & 0x600);
        return 0;
    });
    pi_set_control_hook([](int, long, void *) { return 0; });
    SmElement *cell = column(2)->first;
    const int inner = area->first_col + 1;
    struct Case {
        const char *what;
        int key;
        int column; // within the cell
        bool checked_again;
    };
    const Case cases[] = {{"after a click", MOUS, 2, false}, {"after another key", 'x', 1, true}};
    unsigned time = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(cell->field_no), 0);
        // The selection is started by hand, without a press, so the recorder gets only the release
        // that ends it. The list is emptied after that event has been read, which leaves only the
        // checks made while it is acted on.
        ASSERT_EQ(sm_mouse_select(cell, 0x1 | 0x10), 0);
        SmScreen *w = sm_cur_screen;
        mouse_record_event(4 + w->display_row_offset, inner + 10 + c.column + w->display_col_offset, 0, time += 1000);
        ASSERT_EQ(sm_getkey(), MOUS);
        checks.clear();
        // The event that was read is MOUS in both cases; what differs is the key handed to the
        // hook. That key alone decides whether the cell is checked once more.
        int key = c.key;
        sm_mouse_hook(MOUSE_REQ_ACT, &key);
        EXPECT_FALSE(sm_mouse_drag_running());
        const bool again = std::find(checks.begin(), checks.end(), 0x400) != checks.end();
        EXPECT_EQ(again, c.checked_again);
    }
    // Both hooks are global, and the second one writes into this test's list, so they are removed
    // before the test ends.
    pi_set_control_hook(nullptr);
    rules_set_field_event_hook(nullptr);
}

namespace {

// Events on window cells, played in one go: the first is read and acted on as the input loop
// would; a drag reads the rest itself.
struct GridDrag : GridMouse {
    unsigned time = 100;
    // Only queues an event. The clock moves on by 10 each time, far less than the double click
    // time, so a test that needs two separate presses has to push time forward itself.
    void event(int row, int column, int buttons)
    {
        SmScreen *w = sm_cur_screen;
        mouse_record_event(row + w->display_row_offset, column + w->display_col_offset, buttons, time += 10);
    }
    // Reads the first queued event and hands it on; if that starts a drag, the drag takes the rest
    // from the queue. The whole movement up to the release must therefore be queued before this is
    // called.
    int act()
    {
        int key = sm_getkey();
        EXPECT_EQ(key, MOUS);
        return sm_mouse_hook(MOUSE_REQ_ACT, &key);
    }
    GridColumnMember *member(SmWidget *widget)
    {
        return reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
    }
    // While a column is dragged, its edges are marked by display texts of a single '*'. This lists
    // the places of those now on the screen, in the order of the screen's list; an empty result
    // after a drag shows that they were removed.
    std::vector<std::pair<int, int>> markers()
    {
        std::vector<std::pair<int, int>> at;
        for (SmLabel *l = sm_cur_screen->labels; l; l = l->next)
            if (l->length == 1 && l->text[0] == '*')
                at.emplace_back(l->row, l->col);
        return at;
    }
};

std::vector<std::pair<int, int>> markers_at_release;
// Passed to a column drag as the function to call at the release. It copies the places of the
// markers at that moment, because they are gone by the time the drag returns.
int note_markers(int, SmScreen *screen)
{
    markers_at_release.clear();
    for (SmLabel *l = screen->labels; l; l = l->next)
        if (l->length == 1 && l->text[0] == '*')
            markers_at_release.emplace_back(l->row, l->col);
    return 0;
}

std::vector<std::string> clicks;
// A click action receives the whole call as one text, name and argument included, and the test
// compares that text.
int note_click(const char *text)
{
    clicks.push_back(text);
    return 0;
}

} // namespace

TEST_F(GridDrag, TheVerticalThumbDragsTheRowsAlong)
{
    ASSERT_EQ(sm_grid_resize(area, 6, grid->width), 0);
    // The library screen has five rows in use; filling 6 to 12 makes twelve. With six rows shown,
    // the last full page starts at 12 - 6 + 1 = 7, the value expected after the drag.
    for (int k = 6; k <= 12; k++)
        ASSERT_EQ(sm_o_putfield(column(1)->first->field_no, k, "X"), 0);
    const int top = sm_grid_first_data_row(area);
    // Of the six lines of the bar, the first and the last are its arrows. That leaves a track of
    // four lines, top + 1 to top + 4.
    event(top + 1, area->last_col, 1); // the thumb, on the track's first row
    event(top + 2, area->last_col, 1);
    event(top + 4, area->last_col, 1); // the track's last row
    event(top + 4, area->last_col, 0);
    EXPECT_EQ(act(), MOUSE_ACT_HANDLED);
    EXPECT_EQ(column(1)->scroll->store.first_displayed, 7) << "12 rows in use, 6 shown: the last of them";
    EXPECT_EQ(column(3)->scroll->store.first_displayed, 7) << "every column follows";
    EXPECT_EQ(mouse_record_pending(), 0) << "the drag read its events up to the release";
}

TEST_F(GridDrag, TheVerticalThumbDraggedToTheEndReachesWhatTheThumbShowsThere)
{
    struct Case {
        const char *what;
        int blanked_from; // rows from here to 12 emptied before the drag; 13: none
    };
    // In the second case rows 9 to 12 are emptied, so only eight count as in use, although twelve
    // are still held. Both cases must end at 7: the thumb's end of the track stands for the rows
    // held, not for those in use.
    const Case cases[] = {{"every row in use", 13}, {"empty rows at the end", 9}};
    ASSERT_EQ(sm_grid_resize(area, 6, grid->width), 0);
    const int field = column(1)->first->field_no;
    const int top = sm_grid_first_data_row(area);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Scrolls back to the first row, because the last round ended at row 7 and the thumb has
        // to be on the track's first line when it is pressed. All twelve rows are then written
        // again, which also undoes any emptying.
        ASSERT_GT(sm_ascroll(field, 1), 0);
        for (int k = 1; k <= 12; k++)
            ASSERT_EQ(sm_o_putfield(field, k, k < c.blanked_from ? "X" : ""), 0);
        EXPECT_EQ(sm_num_occurs(field), c.blanked_from - 1);
        time += 1000; // not a double click on the last case's press
        event(top + 1, area->last_col, 1); // the thumb, on the track's first row
        event(top + 4, area->last_col, 1); // the track's last row
        event(top + 4, area->last_col, 0);
        EXPECT_EQ(act(), MOUSE_ACT_HANDLED);
        EXPECT_EQ(column(1)->scroll->store.first_displayed, 7) << "12 rows held, 6 shown: the last of them";
        EXPECT_EQ(sm_scroll_thumb(column(1)->scroll), 3) << "the thumb on the track's last row";
    }
}

TEST_F(GridDrag, TheHorizontalThumbSetsTheOffsetWhereItIsDropped)
{
    int bar_row = 0, first = 0, length = 0, thumb = 0;
    // The bar has 10 places. Places 0 and 9 are its arrows and the track runs from 1 to 8, with
    // the thumb at 1 for an unscrolled grid.
    sm_grid_hscroll_geometry(area, &bar_row, &first, &length, &thumb);
    ASSERT_EQ(length, 10);
    ASSERT_EQ(thumb, 1);
    event(bar_row, first + 1, 1);
    event(bar_row, first + 4, 1);
    event(bar_row, first + 8, 1); // the track's last position: the largest offset
    event(bar_row, first + 8, 0);
    act();
    // The last place of the track gives the largest offset itself. By proportion alone it would be
    // (8 - 1) * 13 / 8 = 11, and the grid could not be scrolled to its end with the thumb.
    EXPECT_EQ(grid->h_offset, grid->max_offset);
    EXPECT_EQ(grid->thumb, -8) << "remembered where it was dropped";
    event(bar_row, first + 8, 1);
    event(bar_row, first + 4, 1);
    event(bar_row, first + 4, 0);
    act();
    // Place 4 gives 3 * 13 / 8 = 39 / 8, cut to 4. The drug column is then shown from its fifth
    // character on: nine positions with the separator, and the tenth is the first of the dose
    // column, which is the 3 that ends the map.
    EXPECT_EQ(grid->h_offset, (4 - 1) * 13 / 8) << "in proportion between the ends";
    EXPECT_EQ(map_row(), "00011111112222222223");
}

TEST_F(GridDrag, TheSeparatorAfterAColumnSizesIt)
{
    grid->column_move_resize = 1;
    grid->frozen_columns = 0; // the code column scrolls now: its right edge may move
    sm_grid_layout(area);
    const int inner = area->first_col + 1;
    const int row = sm_grid_first_data_row(area);
    grid->thumb = -5; // remembered from an earlier scroll
    // The code column starts at 3 and is 6 wide, so its separator is at position 9. Pulled to
    // position 12, three to the right, it makes the column 6 + 3 = 9 wide, and the next one starts
    // behind the separator at 13.
    event(row, inner + 9, 1); // the separator after "code"
    event(row + 1, inner + 11, 1);
    event(row + 1, inner + 12, 1);
    event(row + 1, inner + 12, 0);
    act();
    EXPECT_EQ(column(1)->length, 9);
    EXPECT_EQ(member(column(2))->start, 3 + 9 + 1) << "the next column moved right";
    EXPECT_TRUE(markers().empty()) << "the markers went at the release";
    EXPECT_EQ(grid->thumb, 0) << "the bar's thumb is placed from the new layout";
    sm_flush();
    expect_golden("tgrid_sized");
    // Narrower than its data: held at one character, the column keeps its text and shifts.
    event(row, inner + 12, 1);
    // The separator now stands at 12 and is pulled 12 to the left, which would give the width 9 -
    // 12 = -3. The width is held at 1, and a shift record lets the cell keep texts longer than
    // itself, so "B2" can still be read in full.
    event(row, inner, 1);
    event(row, inner, 0);
    act();
    EXPECT_EQ(column(1)->length, 1);
    EXPECT_NE(ext_find(column(1)->head.ext, EXT_SHIFT), nullptr);
    char text[32] = "";
    sm_o_getfield(text, column(1)->first->field_no, 2);
    EXPECT_STREQ(text, "B2");
}

TEST_F(GridDrag, ATitleDragMovesTheColumnAndAStillPressIsItsClick)
{
    grid->column_move_resize = 1;
    const int inner = area->first_col + 1;
    const int title = area->first_row + 1;
    SmWidget *code = column(1), *drug = column(2), *dose = column(3);
    // The drug title dragged past the last shown column: the drug column goes to the end.
    event(title, inner + 12, 1);
    event(title, inner + 16, 1);
    event(title + 2, inner + 20, 1); // on the rule under the titles: still inside
    event(title + 2, inner + 20, 0);
    int key = sm_getkey();
    ASSERT_EQ(key, MOUS);
    // Called directly and not through the mouse hook, so that a function can be passed that looks
    // at the markers at the moment of release. The press has been read before; the drag takes the
    // other three events from the queue.
    EXPECT_EQ(sm_grid_mouse_drag_column(area, drug, 1, note_markers), 1);
    const int bottom = area->last_row - 1;
    // The drug column lies between the separators at positions 9 and 22. The pointer went from 12
    // to 20, so both edges are expected 8 further right, once on the title line and once on the
    // last data row.
    const std::vector<std::pair<int, int>> edges = {
        {title, inner + 9 + 8}, {title, inner + 22 + 8}, {bottom, inner + 9 + 8}, {bottom, inner + 22 + 8}};
    EXPECT_EQ(markers_at_release, edges) << "both edges, top and bottom, moved with the pointer";
    EXPECT_TRUE(markers().empty());
    EXPECT_EQ(column(1), code);
    EXPECT_EQ(column(2), dose);
    EXPECT_EQ(column(3), drug);
    // The frozen code column does not move; a press without movement runs the click action.
    event(title, inner + 4, 1);
    event(title, inner + 14, 1);
    event(title, inner + 14, 0);
    act();
    EXPECT_EQ(column(1), code);
    FuncEntry entry{"note_click", SM_FUNC(note_click), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
    const unsigned char custom = 2;
    // The first edit switches the column's click to a custom action and the second names the
    // function that it calls. The function itself must be in the control list, where it was
    // installed just above.
    edit_set(dose, 113, &custom, 1);
    edit_set_str(dose, 110, "note_click");
    clicks.clear();
    // Press and release are on the same place, so nothing is dragged and it counts as a click.
    // Position 12 belongs to the dose column now, since that has become the second one; the call
    // text carries its object id.
    event(title, inner + 12, 1);
    event(title, inner + 12, 0);
    act();
    EXPECT_EQ(clicks, std::vector<std::string>{"note_click(" + std::to_string(pr_obj_id(0, dose)) + ")"});
    EXPECT_EQ(column(2), dose);
}

namespace {

// A comparison that answers -1 stops the sort, whatever the values are.
int refuse_compare(const char *) { return -1; }

// Reads a text by occurrence and not by what is on the screen, so rows scrolled out of view can be
// checked too. The buffer starts empty, so a read that puts nothing there gives an empty text.
std::string cell(SmWidget *widget, int occurrence)
{
    char buffer[64] = "";
    SmScreen *screen = widget->head.owner;
    screen_getfield_by_number(buffer, screen, widget->first->field_no, occurrence);
    return buffer;
}

} // namespace

TEST_F(GridProps, SortingMovesWholeRows)
{
    SmWidget *code = column(1), *drug = column(2), *dose = column(3);
    // A second argument of 0 sorts downward and 1 upward. The row of the largest drug name comes
    // first, and the cells of the other columns must have moved to the same occurrence with it.
    EXPECT_EQ(sm_obj_sort(id(drug), 0), 0);
    EXPECT_EQ(cell(drug, 1), "morphine");
    EXPECT_EQ(cell(code, 1), "E5") << "the row travels together";
    EXPECT_EQ(cell(dose, 5), "100mg");
    // The dose column's arrow points up: its click sorts descending and turns the arrow down.
    EXPECT_EQ(sm_obj_sort_auto(id(dose)), 0);
    EXPECT_EQ(cell(dose, 1), "5mg");
    EXPECT_EQ(sm_prop_get_int(id(dose), PR_COLUMN_ARROW_DIRECTION), 0);
    EXPECT_EQ(sm_prop_get_int(id(drug), PR_COLUMN_ARROW_HIDDEN), 1);
    EXPECT_EQ(sm_obj_sort_auto(id(dose)), 0);
    EXPECT_EQ(cell(dose, 1), "100mg") << "then ascending";
    EXPECT_EQ(sm_prop_get_int(id(dose), PR_COLUMN_ARROW_DIRECTION), 1);
}

TEST_F(GridProps, ACustomComparisonThatStopsChangesNothing)
{
    FuncEntry entry{"refuse_compare", SM_FUNC(refuse_compare), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
    SmWidget *drug = column(2);
    ASSERT_EQ(sm_prop_set_int(id(drug), PR_SORT_ORDER, PV_CUSTOM), 0);
    ASSERT_EQ(sm_prop_set_str(id(drug), PR_SORT_ORDER_FUNC, "refuse_compare"), 0);
    // The refusal comes back as an error of its own, and the rows must be as they were, with
    // "aspirin" still first. Nothing may be written before the comparisons are finished.
    EXPECT_EQ(sm_obj_sort(id(drug), 0), PR_E_SORT_FUNC);
    EXPECT_EQ(cell(drug, 1), "aspirin");
    ASSERT_EQ(sm_prop_set_int(id(drug), PR_SORT_ORDER, PV_NUMERIC), 0);
    EXPECT_EQ(sm_obj_sort(id(drug), 1), PR_E_DATA_FORMAT) << "numbers need an amount format";
}

namespace {

std::vector<std::string> compare_calls;
// Reads the two quoted values back from the call text and compares them as texts.
int quoted_compare(const char *call)
{
    compare_calls.push_back(call);
    std::vector<std::string> values;
    // Each round starts at an opening quote. The inner loop runs to the closing one and takes the
    // character after a backslash as it is, so \" puts a quote into the value instead of ending
    // it. The search then goes on behind the closing quote.
    for (const char *at = std::strchr(call, '"'); at && values.size() < 2; at = std::strchr(at + 1, '"')) {
        std::string value;
        for (++at; *at && *at != '"'; ++at) {
            if (*at == '\\' && at[1])
                ++at;
            value += *at;
        }
        values.push_back(value);
    }
    if (values.size() != 2)
        return 0;
    const int order = values[0].compare(values[1]);
    // The three results are -2, 0 and 1.
    return order < 0 ? -2 : order > 0; // -1 would ask the sort to stop
}

} // namespace

// A custom comparison gets its values quoted and escaped; each row's per-occurrence settings
// travel with it, also in the other columns.
TEST_F(GridProps, ACustomSortSeesEscapedValuesAndRowsKeepTheirSettings)
{
    FuncEntry entry{"quoted_compare", SM_FUNC(quoted_compare), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
    SmWidget *code = column(1), *drug = column(2);
    // The text holds the two characters that could upset a call built from it, a quote and a
    // colon. It is also the smallest value, because '"' sorts before the letters, so its row must
    // come out first.
    ASSERT_EQ(sm_i_putfield("drug", 3, "a\"b:c"), 0);
    ASSERT_EQ(sm_i_putfield("code", 3, "E3"), 0);
    // Protection is set for one occurrence of the code column, while the drug column is sorted. It
    // has to be found at occurrence 1 afterwards and no longer at 3, so it was moved and not
    // copied.
    ASSERT_EQ(sm_prop_set_x_int(id(code), 3, PR_INPUT_PROTECTION, 1), 0);
    ASSERT_EQ(sm_prop_set_int(id(drug), PR_SORT_ORDER, PV_CUSTOM), 0);
    ASSERT_EQ(sm_prop_set_str(id(drug), PR_SORT_ORDER_FUNC, "quoted_compare"), 0);
    compare_calls.clear();
    EXPECT_EQ(sm_obj_sort(id(drug), 1), 0);
    ASSERT_EQ(cell(drug, 1), "a\"b:c") << "the smallest first";
    EXPECT_EQ(cell(code, 1), "E3");
    EXPECT_EQ(sm_prop_get_x_int(id(code), 1, PR_INPUT_PROTECTION), 1) << "protection travels with its row";
    EXPECT_EQ(sm_prop_get_x_int(id(code), 3, PR_INPUT_PROTECTION), 0);
    const bool escaped = std::any_of(compare_calls.begin(), compare_calls.end(), [](const std::string &call) {
        return call.find("\"a\\\"b:c\"") != std::string::npos; // the colon's escape keeps it from expansion
    });
    EXPECT_TRUE(escaped) << ::testing::PrintToString(compare_calls);
    EXPECT_EQ(compare_calls.front().rfind("quoted_compare(\"", 0), 0u);
}

namespace {

// The place in the list of answers. The test sets it before each sort, so each round starts at
// another answer.
int contradictions = 0;
// Answers by a counter, not by the values: no order satisfies it (-1 would stop the sort).
int contradict_compare(const char *)
{
    // Smaller, larger and equal follow each other without regard to the rows, and -1 is left out,
    // as it would end the sort early. A sort that trusts the answers to stop it at the ends could
    // run past the array.
    static const int answers[] = {-2, 1, -2, -2, 1, 0, 1, -2, 1, 1, -2};
    return answers[contradictions++ % 11];
}

} // namespace

TEST_F(GridProps, AContradictoryComparisonKeepsEveryRowInsideTheArray)
{
    FuncEntry entry{"contradict_compare", SM_FUNC(contradict_compare), SM_LANG_C, 0, 0, 0};
    int count = 1;
    sm_install(SM_LIST_CONTROL, &entry, &count);
    SmWidget *code = column(1), *drug = column(2);
    std::vector<std::string> before;
    // All 20 occurrences are filled, so there is no spare row that a step too far could fall into
    // unnoticed. "d7" and "c7" carry the same number, which is how a torn row would show.
    for (int occurrence = 1; occurrence <= 20; occurrence++) {
        std::string text = "d" + std::to_string(occurrence);
        ASSERT_EQ(sm_i_putfield("drug", occurrence, text.c_str()), 0);
        ASSERT_EQ(sm_i_putfield("code", occurrence, ("c" + std::to_string(occurrence)).c_str()), 0);
        before.push_back(text);
    }
    ASSERT_EQ(sm_prop_set_int(id(drug), PR_SORT_ORDER, PV_CUSTOM), 0);
    ASSERT_EQ(sm_prop_set_str(id(drug), PR_SORT_ORDER_FUNC, "contradict_compare"), 0);
    for (int round = 0; round < 6; round++) {
        // Six rounds with six starting points and both directions give the sort different
        // contradictions to work with. The rows are not put back in between; each round continues
        // with the order left by the last one.
        contradictions = round;
        EXPECT_EQ(sm_obj_sort(id(drug), round % 2), 0);
        std::vector<std::string> after;
        for (int occurrence = 1; occurrence <= 20; occurrence++) {
            after.push_back(cell(drug, occurrence));
            // Drops the first letter of the drug text and puts a c before the rest: for "d12" in
            // the drug column the code must be "c12".
            EXPECT_EQ(cell(code, occurrence), "c" + after.back().substr(1)) << "rows stay whole";
        }
        // The order of the rows means nothing here, so both lists are sorted before they are
        // compared. Equal lists prove that no row was lost and none appears twice.
        std::sort(after.begin(), after.end());
        std::vector<std::string> expected = before;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected) << "every row kept, none doubled";
    }
}

TEST_F(GridScreen, TheQueriesOtherPartsAskByTheirNames)
{
    EXPECT_EQ(sm_grid_column_at(area, 1), sm_grid_shown_column(area, 1));
    EXPECT_EQ(sm_grid_column_at(area, 2), column(2));
    EXPECT_EQ(sm_grid_column_at(area, 9), nullptr);
    EXPECT_EQ(sm_grid_column_index(column(2)), 2);
    EXPECT_EQ(sm_grid_column_index(column(3)), sm_grid_column_visible_index(column(3)));
    EXPECT_EQ(sm_grid_has_border(area), 1);
    EXPECT_EQ(sm_grid_has_border(nullptr), 0);
    EXPECT_EQ(sm_grid_title_rule(area), grid->column_titles && grid->row_separators ? 1 : 0);
    // Counts the characters of the columns alone, without the row numbers and the separators: 26,
    // against the 32 of total_width.
    EXPECT_EQ(sm_grid_shown_chars(area), 6 + 12 + 8);
    EXPECT_EQ(sm_grid_current_column(nullptr), nullptr);
    ASSERT_EQ(sm_gofield(column(2)->first->field_no), 0);
    EXPECT_EQ(sm_grid_current_column(area), column(2));
    SyncGroup *own = sm_grid_sync_group(area);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(sm_grid_sync_compatible(area, own), 1);
    EXPECT_EQ(sm_grid_sync_ok(area, own), 1);
    // A new group that has nothing to do with the grid. The grid accepts its own group but refuses
    // this one, because its columns cannot scroll with two groups at once.
    SyncGroup *other = sm_sync_group_new(sm_cur_screen, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(sm_grid_sync_ok(area, other), 0) << "the grid is in another group";
}

TEST_F(GridProps, MovingResizingAndProtectingTheGrid)
{
    const int g = id(area);
    const int height = area->last_row - area->first_row;
    EXPECT_EQ(sm_prop_set_int(g, PR_START_ROW, area->first_row + 1 + 2), 0);
    EXPECT_EQ(area->last_row - area->first_row, height) << "a grid moves whole";
    EXPECT_EQ(column(2)->first->row, sm_grid_first_data_row(area)) << "and its columns with it";
    // The box has last_row - first_row + 1 lines now, so this asks for one more, which becomes a
    // fourth data row. Of the 30 columns the two borders take 2, which leaves 28 for the grid.
    EXPECT_EQ(sm_area_resize(area, area->last_row - area->first_row + 2, 30), 0);
    EXPECT_EQ(grid->onscreen_rows, 4);
    EXPECT_EQ(grid->width, 28);
    EXPECT_EQ(column(1)->element_count, 4);
    // Focus protection keeps the cursor out of every column.
    EXPECT_EQ(sm_fld_can_enter(column(2)->first->field_no - 1, 0, 0), 1);
    EXPECT_EQ(sm_prop_set_int(g, PR_FOCUS_PROTECTION, 1), 0);
    // The field itself was not touched; its grid's protection alone turns the answer from 1 to -1.
    EXPECT_EQ(sm_fld_can_enter(column(2)->first->field_no - 1, 0, 0), -1);
    // Rows inserted above the current row move it down with its data.
    grid->current_occ = 3;
    // Two rows are inserted at the top, through one column only. The current row was 3, and its
    // data is now in row 5, so current_occ must have gone up by the same two.
    EXPECT_EQ(sm_o_ioccur(column(1)->first->field_no, 1, 2), 2);
    EXPECT_EQ(grid->current_occ, 5);
}

namespace {

std::vector<std::string> sort_events;
// Logs the operation and its three numbers, and for the call before a write also the text that
// will go to occurrence 1. That one is read from the end of the list: in a downward sort the
// largest text is the last of the order and is written first.
int note_sort_event(int operation, int a, int b, int c, void *data)
{
    if (operation != SM_EVENT_SORT_WRITING && operation != SM_EVENT_SORT_WRITTEN)
        return 0; // the texts saved as they are written are reported too
    std::string line = std::to_string(operation) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
                       std::to_string(c);
    if (operation == SM_EVENT_SORT_WRITING) {
        auto *event = static_cast<SmSortEvent *>(data);
        line += std::string(" ") + reinterpret_cast<const char *>(event->order[c - 1]); // to occurrence 1
    }
    sort_events.push_back(line);
    // An arbitrary answer to the call before the write. It has to turn up in the first number of
    // the call after the write, which shows that the two belong to the same array.
    return operation == SM_EVENT_SORT_WRITING ? 7 : 0;
}

} // namespace

TEST_F(GridProps, ARowKeepsItsMarksAndTheSortIsReportedAroundEachWrite)
{
    SmWidget *code = column(1), *drug = column(2), *dose = column(3);
    // Both marks are cleared in every cell first, so the two that are set next are the only ones.
    // Any other mark found after the sort would have been made by the sort itself.
    for (SmWidget *w : {code, drug, dose})
        for (int k = 1; k <= 5; k++)
            for (int bit : {SM_NBIT_MDT, SM_NBIT_VALIDED})
                sm_o_bitop(w->first->field_no, k, BIT_CLR, bit);
    sm_o_bitop(code->first->field_no, 5, BIT_SET, SM_NBIT_VALIDED); // the morphine row was validated
    sm_o_bitop(drug->first->field_no, 5, BIT_SET, SM_NBIT_MDT);    // and its drug typed
    sort_events.clear();
    sm_screen_event_hook = note_sort_event;
    EXPECT_EQ(sm_obj_sort(id(drug), 0), 0);
    // Removed before the checks. The hook is global, and the calls that follow should not add to
    // its log.
    sm_screen_event_hook = nullptr;
    ASSERT_EQ(cell(code, 1), "E5");
    EXPECT_EQ(sm_o_bitop(code->first->field_no, 1, BIT_TST, SM_NBIT_VALIDED), 1);
    EXPECT_EQ(sm_o_bitop(drug->first->field_no, 1, BIT_TST, SM_NBIT_MDT), 1);
    for (SmWidget *w : {code, drug, dose})
        for (int k = 2; k <= 5; k++) {
            EXPECT_EQ(sm_o_bitop(w->first->field_no, k, BIT_TST, SM_NBIT_MDT), 0) << "a row moved is no edit";
            EXPECT_EQ(sm_o_bitop(w->first->field_no, k, BIT_TST, SM_NBIT_VALIDED), 0);
        }
    // Records of 16 bytes (the drug's 12 characters, a terminator and the marks, rounded up to
    // a multiple of 4), descending, 5 rows; the answer to 14 comes back with 15.
    // The sorted array first, then the others of its ring.
    const std::vector<std::string> expected = {"14 16 0 5 morphine", "15 7 0 0", "14 16 0 5 5mg",
                                               "15 7 0 0",           "14 16 0 5 E5",  "15 7 0 0"};
    EXPECT_EQ(sort_events, expected);
}

namespace {

// A deck of two cards, the first one up; a grid of two columns lies on the second card.
const char kGridOnCard[] = R"(
screen height=14 width=50 numflds=6 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=2 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_a"
  edit card_number raw "\x00\x00"
field 2 start_row=2 start_column=8 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=15 hidden=0
  edit name "card_b"
  edit card_number raw "\x00\x00"
field 3 start_row=5 start_column=4 length=6 array_size=2 fields=3,5 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "g_code"
field 4 start_row=5 start_column=4 length=8 array_size=2 fields=4,6 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
  edit name "g_text"
sync_group members=3,4
  edit name "g_rows"
box start_row=2 start_column=1 end_row=10 end_column=40 attrib=0x0007 flags=0x0100
  data "\x00\x02\x00\x00\x00\x01"
  edit topmost_card raw "\x00\x00"
box start_row=4 start_column=3 end_row=7 end_column=20 attrib=0x0007 flags=0x0040
  card 2
  data "\x00\x02\x00\x02\x00\x03"
  edit grid_layout raw "\x02\x10\x00\x00\x0a\x01\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
)";

// Needs no library screen: the test builds its own from the source text above.
struct GridOnCard : DisplayFixture {};

} // namespace

TEST_F(GridOnCard, ItsColumnsLieOnTheCardOfTheirGrid)
{
    SmScreen *built = nullptr;
    std::string error;
    ASSERT_EQ(screen_source_build(kGridOnCard, &built, &error), 0) << error;
    // The built screen is registered under a name, so that it can be opened by that name like any
    // other form.
    register_screen("gridcard", built);
    ASSERT_EQ(sm_r_form("gridcard"), 0);
    SmScreen *s = sm_cur_screen;
    SmArea *area = nullptr;
    for (SmArea *a = s->areas; a; a = a->next)
        if (a->flags & AREA_GRID)
            area = a;
    ASSERT_NE(area, nullptr);
    // Element 1 is field 2, the tab of the second card, on which the source puts the grid. The
    // columns carry no card in the source; they must have got theirs from the grid.
    SmWidget *card_b = s->elements[1]->widget;
    auto *card = reinterpret_cast<TabCard *>(ext_find(card_b->head.ext, EXT_TAB_CARD));
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(obj_card(area), card);
    ASSERT_EQ(sm_grid_column_count(area), 2);
    SmWidget *code = sm_grid_column(area, 1), *text = sm_grid_column(area, 2);
    EXPECT_EQ(obj_card(code), card);
    EXPECT_EQ(obj_card(text), card);
    EXPECT_TRUE(obj_on_hidden_card(code)) << "the first card is up";
    // The first card is the one shown, so a cell on the second is hidden and the cursor may not go
    // there. Selecting the other card makes the same cell enterable, without any change to the
    // field.
    EXPECT_NE(sm_fld_can_enter(code->first->field_no - 1, 0, 0), 1);
    EXPECT_EQ(sm_tabcard_select(card_b), 0);
    EXPECT_FALSE(obj_on_hidden_card(code));
    EXPECT_EQ(sm_fld_can_enter(code->first->field_no - 1, 0, 0), 1);
    // A column that goes to a grid lying on no card leaves the card with it.
    SmArea *loose = sm_area_new(s, 11, 3, 13, 20, 7);
    ASSERT_NE(loose, nullptr);
    // Attaching the column to another grid takes it out of its present one. The new box lies on no
    // card, so the column must lose its card; going back to the first grid gives it the card
    // again.
    ASSERT_EQ(sm_grid_attach_column(loose, text, 0), 0);
    EXPECT_EQ(obj_card(text), nullptr);
    ASSERT_EQ(sm_grid_attach_column(area, text, 0), 0);
    EXPECT_EQ(obj_card(text), card);
}

TEST_F(GridProps, ARightJustifiedColumnShowsItsCellsAgainstTheirRightEdge)
{
    // The code column (six wide, frozen; rows 4-6, columns 6-11 of the display) made
    // right-justified: its texts move to the right of their cells, and a text put in later too.
    ASSERT_EQ(sm_prop_set_int(id(column(1)), PR_JUSTIFICATION, PV_RIGHT), 0);
    ASSERT_EQ(sm_o_putfield(column(1)->first->field_no, 2, "Z9"), 0);
    sm_flush();
    EXPECT_EQ(line(4, 6, 11), "    A1");
    EXPECT_EQ(line(5, 6, 11), "    Z9");
    EXPECT_EQ(line(6, 6, 11), "    C3");
    // Scrolled down a row, the rows shown are right-justified as well.
    sm_gofield((column(1)->first + 2)->field_no);
    ASSERT_EQ(sm_o_gofield(column(1)->first->field_no, 4), 0);
    sm_flush();
    EXPECT_EQ(line(6, 6, 11), "    D4");
    // The drug column stays left-justified.
    EXPECT_EQ(line(6, 13, 19), "insulin");
}

namespace {

// Gives the bytes a screen has as a compiled file, so that two screens can be compared completely.
// The screen stays with the caller.
std::vector<unsigned char> written_screen(SmScreen *screen)
{
    KFILE *file = kw_mem_new();
    EXPECT_EQ(screen_write(screen, file, 0), 0);
    // A negative size would become a huge number in the conversion to size_t, so it is raised to
    // 0; the result is then an empty list.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max(0L, kw_size(file))));
    kw_seek(file, 0, SEEK_SET);
    if (!bytes.empty()) {
        EXPECT_EQ(kw_read(file, bytes.data(), static_cast<long>(bytes.size())), static_cast<long>(bytes.size()));
    }
    kw_close(file, 0);
    return bytes;
}

// The other direction: loads a screen from such bytes and returns the loader's result, 0 for
// success. The file in memory is closed at once, while the screen lives on and has to be freed by
// the caller.
int loaded_screen(const std::vector<unsigned char> &bytes, SmScreen **out)
{
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    const int result = screen_file_load(file, out);
    kw_close(file, 0);
    return result;
}

} // namespace

// A grid whose stored settings (254 rows at most, a page step of 1) are not those of the group
// its three columns share (5 and 2). A group of the columns alone is the grid's: it keeps its
// name and members and takes the grid's settings. A group shared with an array outside the
// grid keeps that array; the columns scroll in a group of their own, which every later load
// keeps as it was saved (it was made anew, and the one before left empty, at every load).
TEST(GridGroups, AGridKeepsTheGroupItsColumnsShare)
{
    // Writes the source for one column. Each column has three elements, so the field numbers go 1,
    // 4, 7, and all of them start at the same place, as columns of one grid do.
    auto column = [](int field, const char *name) {
        return "field " + std::to_string(field) +
               " start_row=3 start_column=3 length=6 array_size=3 widget_type=2 max_occurrences=5 scroll_increment=2"
               " scroll_flags=0x00\n  edit name \"" + name + "\"\n  value 4 \"D4\"\n  value 5 \"E5\"\n";
    };
    const std::string grid =
        "box start_row=1 start_column=2 end_row=5 end_column=23 flags=0x0040\n"
        "  data \"\\x00\\x03\\x00\\x00\\x00\\x03\\x00\\x06\"\n"
        "  edit grid_layout raw \"\\x03\\x14\\x01\\x00\\xfe\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x01\\x00\\x01\\x03"
        "\\x00\\x01\\x00\\x00\\x00\\x00\\x00\\x00\"\n";
    const std::string columns = column(1, "code") + column(4, "drug") + column(7, "dose");
    const std::string outside = "field 10 start_row=8 start_column=30 length=6 array_size=3 max_occurrences=5"
                                " scroll_increment=2 scroll_flags=0x00\n";
    // groups is the expected state after loading, each group as its name and the first fields of
    // its members. In the second case the old group keeps only field 10, and the three columns are
    // found in a new group, sync1.
    struct Case {
        const char *what;
        std::string source;
        const char *groups;
    } cases[] = {
        {"the columns alone", "screen height=12 width=40 numflds=9\n" + columns + "sync_group members=1,4,7\n  edit name \"rows\"\n" + grid,
         "rows:1,4,7"},
        {"with an array outside", "screen height=12 width=40 numflds=12\n" + columns + outside +
                                      "sync_group members=1,4,7,10\n  edit name \"rows\"\n" + grid,
         "rows:10 sync1:1,4,7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmScreen *built = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(c.source, &built, &error), 0) << error;
        // The built screen is turned into bytes and loaded again, because the settling of grid and
        // groups that is tested happens in the loader.
        const std::vector<unsigned char> compiled = written_screen(built);
        screen_free(built);
        // The grid takes its columns as the screen loads.
        SmScreen *screen = nullptr;
        ASSERT_EQ(loaded_screen(compiled, &screen), 0);
        EXPECT_EQ(sync_groups_of(screen), c.groups);
        SmArea *area = screen->areas;
        while (area && !(area->flags & AREA_GRID))
            area = area->next;
        ASSERT_NE(area, nullptr);
        ASSERT_NE(sm_grid_of(area), nullptr);
        // Element 0 is the first cell of the code column, so this is the group that the columns
        // scroll in, under either name. It must carry the grid's values, not the 5 and 2 of the
        // columns' own source.
        const SyncGroup *rows = screen->elements[0]->widget->scroll->sync;
        EXPECT_EQ(rows->sync_words[1], sm_grid_of(area)->max_occurrences) << "the grid's settings";
        EXPECT_EQ(rows->sync_words[2], 1);
        // Taken after the first load, when the groups have been settled. From here on nothing may
        // change any more: loading these bytes and writing them again must give the same bytes and
        // the same source text.
        const std::vector<unsigned char> first = written_screen(screen);
        const std::string printed = screen_source_print(screen);
        screen_free(screen);
        SmScreen *again = nullptr;
        ASSERT_EQ(loaded_screen(first, &again), 0);
        EXPECT_EQ(sync_groups_of(again), c.groups);
        EXPECT_TRUE(written_screen(again) == first);
        EXPECT_EQ(screen_source_print(again), printed);
        screen_free(again);
        // What it prints builds the same file, and the compiler's check (scrc --check) finds the
        // file printing as its source.
        SmScreen *rebuilt = nullptr;
        ASSERT_EQ(screen_source_build(printed, &rebuilt, &error), 0) << error;
        EXPECT_TRUE(written_screen(rebuilt) == first);
        screen_free(rebuilt);
        KFILE *file = kw_mem_open_buffer(first.data(), static_cast<long>(first.size()));
        std::string message;
        EXPECT_EQ(screen_source_check(printed, file, &message), 0) << message;
        kw_close(file, 0);
    }
}
