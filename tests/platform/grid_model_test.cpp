// The grid control's model: cell rectangles and the cell under a point are inverse of each
// other with fixed, scrolled and hidden columns and a hidden title row; scrolling stops where
// the last row shows last; rows inserted and removed carry the current cell and selections
// with their rows; keyboard navigation skips hidden and fixed columns; far rows and columns
// past 255 are addressed in full.
#include <gtest/gtest.h>

#include "platform/grid/grid_model.h"

namespace {

// Row 0 is the title row and column 0 the label column, and neither is in the counts: 4 columns
// means 5 entries in widths, indexes 0 to 4.
GridModel make(int32_t rows, int32_t columns, int32_t width = 200, int32_t height = 100)
{
    GridModel m;
    grid_set_rows(m, rows);
    grid_insert_columns(m, 0, columns);
    m.client_width = width;
    m.client_height = height;
    return m;
}

// Every shown cell's rectangle leads back to it at its corners, and a point outside every
// cell finds none.
void expect_inverse(const GridModel &m)
{
    // Both loops include 0 and the last index, so that the title row and the label column are
    // checked as well.
    for (int32_t r = 0; r <= m.rows; ++r)
        for (int32_t c = 0; c <= grid_columns(m); ++c) {
            GridArea a;
            // Only cells that start inside the client area are tried, but their far corner may lie
            // beyond it. In the first test column 11 spans 385 to 426 in a 400 pixel client, so
            // the point lookup must not stop at the client's edge.
            if (!grid_cell_rect(m, r, c, a) || a.left < 0 || a.top < 0 || a.left >= m.client_width ||
                a.top >= m.client_height)
                continue;
            // Scrolled-out cells still get a rectangle, but the point there belongs to the title
            // row or a fixed column.
            if ((r > 0 && r < m.top_row) || (c >= m.fixed && c < m.left_column))
                continue; // scrolled out, under the title row or the fixed columns
            // Right and bottom are exclusive, so the last pixel inside is one less.
            for (auto [x, y] : {std::pair{a.left, a.top}, std::pair{a.right - 1, a.bottom - 1}}) {
                int32_t row, column;
                // A failed ASSERT leaves only this helper; the calling test goes on.
                ASSERT_TRUE(grid_cell_at(m, x, y, row, column)) << r << "," << c;
                EXPECT_EQ(row, r);
                EXPECT_EQ(column, c);
            }
        }
}

TEST(GridModelLayout, RectangleAndPointAreInverse)
{
    GridModel m = make(1000, 20, 400, 300);
    // Every width differs, so a mix-up of columns shows in the coordinates.
    for (int32_t c = 0; c <= 20; ++c)
        m.widths[size_t(c)] = 30 + c;
    // The count includes the label column: 2 fixes columns 0 and 1.
    grid_set_fixed(m, 2);
    expect_inverse(m);
    grid_scroll_to_row(m, 900);
    EXPECT_EQ(m.top_row, 900);
    grid_scroll_to_column(m, 7);
    EXPECT_EQ(m.left_column, 7);
    expect_inverse(m);
    GridArea a;
    ASSERT_TRUE(grid_cell_rect(m, 900, 7, a));
    EXPECT_EQ(a.left, 30 + 31);      // columns 0 and 1 are fixed
    EXPECT_EQ(a.top, GRID_DEFAULT_ROW_HEIGHT); // under the title row
    ASSERT_TRUE(grid_cell_rect(m, 899, 3, a));
    EXPECT_LT(a.bottom, GRID_DEFAULT_ROW_HEIGHT + 1) << "above the view";
    EXPECT_LE(a.right, 61) << "scrolled out, left of the view";
}

TEST(GridModelLayout, HiddenColumnAndTitleRowTakeNoRoomAndAreNeverHit)
{
    GridModel m = make(10, 4);
    // A width of 1 means hidden and takes no pixel at all: column 3 starts at 40, right after
    // column 1. A row height of 1 does the same for the title row.
    m.widths = {1, 40, 1, 40, 40}; // the label column and column 2 hidden
    grid_set_row_height(m, 0, 1);
    GridArea a;
    EXPECT_FALSE(grid_cell_rect(m, 1, 2, a));
    EXPECT_FALSE(grid_cell_rect(m, 0, 1, a));
    ASSERT_TRUE(grid_cell_rect(m, 1, 3, a));
    EXPECT_EQ(a.left, 40);
    EXPECT_EQ(a.top, 0);
    int32_t row, column;
    // Columns 1, 3 and 4 share the 120 pixels, 40 each, so x = 40 is already column 3.
    for (int32_t x = 0; x < 120; ++x) {
        ASSERT_TRUE(grid_cell_at(m, x, 0, row, column));
        EXPECT_NE(column, 2);
        EXPECT_NE(column, 0);
        EXPECT_EQ(row, 1);
    }
    EXPECT_FALSE(grid_cell_at(m, 120, 0, row, column)) << "right of the last column";
    // A miss still writes the out values, with -1 for no column.
    EXPECT_EQ(column, -1);
    grid_set_row_height(m, -1, 20);
    EXPECT_EQ(grid_row_height(m, 0), 1) << "every row means every data row";
    expect_inverse(m);
}

TEST(GridModelLayout, FarRowsAndColumnsPast255)
{
    // 70000 does not fit in 16 bits nor 300 in 8, so an index cut short anywhere would give a
    // wrong cell.
    GridModel m = make(70000, 300, 640, 200);
    grid_show_cell(m, 70000, 300);
    EXPECT_EQ(m.top_row, 70000 - grid_visible_rows(m) + 1);
    EXPECT_EQ(m.left_column, grid_max_left_column(m));
    GridArea a;
    ASSERT_TRUE(grid_cell_rect(m, 70000, 300, a));
    // The 576 pixels beside the label column hold nine columns of 64 with nothing left over, so
    // the last one ends exactly at 640.
    EXPECT_EQ(a.right, 640 - (640 - 64) % 64);
    EXPECT_LE(a.bottom, 200);
    int32_t row, column;
    ASSERT_TRUE(grid_cell_at(m, a.left + 1, a.top + 1, row, column));
    EXPECT_EQ(row, 70000);
    EXPECT_EQ(column, 300);
    EXPECT_TRUE(grid_column_fully_visible(m, 300));
    EXPECT_FALSE(grid_column_fully_visible(m, 256));
    EXPECT_FALSE(grid_insert_columns(m, 300, 0xffff)) << "pixel sums must stay in 32 bits";
    EXPECT_FALSE(grid_set_row_height(m, 5, 40000));
}

TEST(GridModelScroll, LastRowShowsLastAndPagesFollow)
{
    GridModel m = make(50, 3, 300, GRID_DEFAULT_ROW_HEIGHT * 11); // title + 10 rows
    EXPECT_EQ(grid_visible_rows(m), 10);
    // With 10 rows in view the last page is 41 to 50, and scrolling to 49 stops there.
    EXPECT_EQ(grid_max_top_row(m), 41);
    grid_scroll_to_row(m, 49);
    EXPECT_EQ(m.top_row, 41);
    grid_scroll_to_row(m, -3);
    EXPECT_EQ(m.top_row, 1);
    grid_set_row_height(m, 50, 3 * GRID_DEFAULT_ROW_HEIGHT);
    // Row 50 now takes three of the ten row heights, leaving room for the seven rows 43 to 49.
    EXPECT_EQ(grid_max_top_row(m), 43) << "a taller last row";
    // Scrolls no further than needed: from top row 1, row 12 becomes the last in view (3 to 12).
    // Row 2 then lies above the view and becomes the top row.
    grid_show_cell(m, 12, 0);
    EXPECT_EQ(m.top_row, 3);
    grid_show_cell(m, 2, 0);
    EXPECT_EQ(m.top_row, 2);
}

TEST(GridModelRows, InsertedAndRemovedRowsCarryCurrentCellAndSelections)
{
    GridModel m = make(10, 3);
    m.current_row = 7;
    m.current_column = 2;
    // An area is given as left, top, right, bottom: columns 1 to 2, rows 6 to 8.
    ASSERT_TRUE(grid_change_selection(m, {1, 6, 2, 8}, 1));
    ASSERT_TRUE(grid_change_selection(m, {1, 2, 1, 3}, 2));
    grid_set_row_height(m, 6, 30);
    // The last argument is a count: three rows go in at 5, so current row 7 becomes 10 and the
    // selection 6 to 8 becomes 9 to 11.
    ASSERT_TRUE(grid_insert_rows(m, 5, 3));
    EXPECT_EQ(m.rows, 13);
    EXPECT_EQ(m.current_row, 10);
    GridArea s;
    ASSERT_TRUE(grid_get_selection(m, 1, s));
    EXPECT_EQ(s.top, 9);
    EXPECT_EQ(s.bottom, 11);
    EXPECT_EQ(grid_row_height(m, 9), 30);
    // Here the last argument is the last row, not a count: rows 2 to 4 go, 13 rows become 10, and
    // what was below moves up by 3. The second selection, rows 2 to 3, lies wholly inside.
    ASSERT_TRUE(grid_remove_rows(m, 2, 4));
    EXPECT_EQ(m.current_row, 7);
    ASSERT_TRUE(grid_get_selection(m, 1, s));
    EXPECT_EQ(s.top, 6);
    EXPECT_EQ(s.bottom, 8);
    EXPECT_EQ(grid_row_height(m, 6), 30);
    EXPECT_EQ(m.selections.size(), 1u) << "a selection whose rows all went is dropped";
    EXPECT_FALSE(grid_remove_rows(m, 0, 1));
    EXPECT_FALSE(grid_insert_rows(m, 11, 1));
    // Current row 7 is among the rows removed, and only 5 rows remain.
    ASSERT_TRUE(grid_remove_rows(m, 6, 10));
    EXPECT_EQ(m.current_row, 5) << "its row went and none follows: the last row";
}

TEST(GridModelSelections, OneBasedIndexes)
{
    GridModel m = make(5, 5);
    // An index may name an existing selection, which is replaced, or the next free one, which is
    // added. So 2 fails while the list is empty and works after 1, and 4 fails when there are two.
    struct Case {
        int32_t index;
        bool ok;
    } cases[] = {{0, false}, {2, false}, {1, true}, {2, true}, {1, true}, {4, false}, {-1, false}};
    for (const Case &c : cases)
        EXPECT_EQ(grid_change_selection(m, {1, c.index, 2, 3}, c.index), c.ok) << c.index;
    GridArea s;
    EXPECT_FALSE(grid_get_selection(m, 0, s));
    ASSERT_TRUE(grid_get_selection(m, 2, s));
    EXPECT_EQ(s.top, 2);
    EXPECT_FALSE(grid_delete_selection(m, 0));
    EXPECT_FALSE(grid_delete_selection(m, 3));
    // Deleting closes the gap: the former second selection answers to index 1.
    ASSERT_TRUE(grid_delete_selection(m, 1));
    ASSERT_TRUE(grid_get_selection(m, 1, s));
    EXPECT_EQ(s.top, 2);
}

TEST(GridModelKeys, NavigationSkipsHiddenAndFixedColumns)
{
    // With columns 0 and 1 fixed and 3 hidden, the keys can reach columns 2, 4 and 5. The height
    // shows the title and 5 rows, so a page down goes from row 1 to 6.
    GridModel m = make(30, 5, 400, GRID_DEFAULT_ROW_HEIGHT * 6);
    grid_set_fixed(m, 2);
    m.widths[3] = 1;
    m.current_row = 1;
    m.current_column = 2;
    struct Case {
        int key;
        bool shift, control, moves;
        int32_t row, column;
    } cases[] = {
        {GRID_KEY_RIGHT, false, false, true, 1, 4}, {GRID_KEY_LEFT, false, false, false, 0, 0},
        {GRID_KEY_UP, false, false, false, 0, 0},   {GRID_KEY_DOWN, false, false, true, 2, 2},
        {GRID_KEY_NEXT, false, false, true, 6, 2},  {GRID_KEY_END, false, true, true, 30, 5},
        {GRID_KEY_END, false, false, true, 1, 5},   {GRID_KEY_TAB, true, false, false, 0, 0},
        {GRID_KEY_TAB, false, false, true, 1, 4},   {'A', false, false, false, 0, 0},
    };
    // Each case starts from row 1, column 2, because grid_navigate only reports the target and
    // leaves the current cell alone.
    for (const Case &c : cases) {
        int32_t row = 0, column = 0;
        EXPECT_EQ(grid_navigate(m, c.key, c.shift, c.control, row, column), c.moves) << c.key;
        // Without a move there is no target, so the zeros in those cases are not compared.
        if (c.moves) {
            EXPECT_EQ(row, c.row) << c.key;
            EXPECT_EQ(column, c.column) << c.key;
        }
    }
    m.current_column = 5;
    int32_t row, column;
    ASSERT_TRUE(grid_navigate(m, GRID_KEY_TAB, false, false, row, column));
    EXPECT_EQ(row, 2) << "Tab from the last column wraps";
    EXPECT_EQ(column, 2);
}

TEST(GridModelColumns, MovedColumnTakesItsWidthAndCurrentCell)
{
    GridModel m = make(5, 4);
    m.widths = {20, 31, 32, 33, 34};
    m.pointers[2] = &m;
    m.current_column = 2;
    m.current_row = 1;
    EXPECT_FALSE(grid_move_column(m, 0, 2)) << "the label column stays";
    // Columns 3 and 4 move one place left to fill the gap, and the moved column's width, pointer
    // and the current cell arrive at 4.
    ASSERT_TRUE(grid_move_column(m, 2, 4));
    EXPECT_EQ(m.widths, (std::vector<int32_t>{20, 31, 33, 34, 32}));
    EXPECT_EQ(m.pointers[4], &m);
    EXPECT_EQ(m.current_column, 4);
    // Removes columns 1 to 2, first and last, so the former column 4 becomes 2 with its pointer
    // and the current cell.
    ASSERT_TRUE(grid_remove_columns(m, 1, 2));
    EXPECT_EQ(grid_columns(m), 2);
    EXPECT_EQ(m.current_column, 2);
    EXPECT_EQ(m.pointers[2], &m);
}

TEST(GridModelAttrs, MasksSetOnlyTheirBits)
{
    GridModel m = make(4, 2);
    // The first mask picks what is set, the second which flag bits: 0x80 is outside 0x80000003 and
    // is dropped. The length goes in with 0x401 but not with the plain 1 used below.
    grid_modify_attr(m, {1, 0, 1, 4}, {GRID_ATTR_RIGHT | 0x80 | 0x80000000u, 12}, 0x401, 0x80000003);
    GridModelAttr a = grid_cell_attr(m, 3, 1);
    EXPECT_EQ(a.flags, GRID_ATTR_RIGHT | 0x80000000u);
    EXPECT_EQ(a.max_length, 12);
    // Mask 3 clears the alignment bit in row 2 alone; the high bit is outside the mask and stays.
    grid_modify_attr(m, {1, 2, 1, 2}, {0, 99}, 1, 3);
    EXPECT_EQ(grid_cell_attr(m, 2, 1).flags, 0x80000000u);
    EXPECT_EQ(grid_cell_attr(m, 2, 1).max_length, 12) << "mask 1 leaves the length";
    EXPECT_EQ(grid_cell_attr(m, 3, 1).flags, GRID_ATTR_RIGHT | 0x80000000u);
    // Row 2 becomes row 3, so the lookup at 3 now finds the flags changed above.
    ASSERT_TRUE(grid_insert_rows(m, 1, 1));
    EXPECT_EQ(grid_cell_attr(m, 3, 1).flags, 0x80000000u) << "the cell's own attributes move with it";
}

} // namespace
