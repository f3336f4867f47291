// What the display and the input code ask of a grid: row and column titles, cell texts, the
// span to highlight for a cell, separators, the horizontal scroll bar, horizontal scrolling by
// whole columns, keeping the cursor's cell in view, and drawing a grid into a display line in
// character mode.
#pragma once

#include "manager/grid/grid.h"

#include <string>

struct DisplayLine;
struct FieldRef;

// Title and click constants.
enum : int {
    GRID_TITLES_NONE = 0,
    GRID_AUTO_NUMBER = 1,
    GRID_AUTO_LETTER = 2,
    GRID_PER_COLUMN = 3,
    GRID_FIRST_COLUMN = 2,
};

// sm_grid_row_title (vnt/sm_grid.h): row 0 is the corner; without a buffer only the length is
// answered; the buffer takes the length plus a terminator.
// Text of column n's title (0: the corner); its length or -1.
int sm_grid_column_title(SmArea *area, int column, char *buffer);
const char *sm_grid_column_title_edit(const SmWidget *widget);
// Column n as letters (A..Z, AA, AB, ...), at most length of them (the rightmost).
std::string sm_grid_letters(int n, int length);
// Fills a field reference with a cell (row: occurrence, column: shown column, both non-zero;
// the column's field at that occurrence, its text under the field's edit mask), a row title
// (column 0) or a column title (row 0; both titles a constant reference owning a copy of the
// text). Null when there is no such cell or title; release the reference after use.
FieldRef *sm_grid_cell_text(FieldRef *ref, SmArea *area, int row, int column);
// Inner display row to occurrence, inner position to shown-column number and offset.
int sm_grid_pos_to_column(SmArea *area, int *row, int *position, int *offset);
int sm_grid_cell_highlight_span(const SmElement *element, int *row, int *first, int *last);
int sm_grid_cell_offset(const SmElement *element, int screen_column);
int sm_grid_cell_offset_at(const SmElement *element, int screen_column);
int sm_grid_used_width(SmArea *area);
int sm_grid_hscroll_geometry(SmArea *area, int *row, int *column, int *length, int *thumb);
// Scrolls one column left or right; 1 when the offset changed.
int sm_grid_hscroll_column(SmArea *area, int right);
void sm_grid_mark_scroll_dirty(SmArea *area);
void sm_grid_mark_rows_dirty(SmWidget *column);
void sm_grid_follow_cursor(const SmElement *element);
// A column's own edit record of a key, else its grid's (data pointer, *length its length).
const unsigned char *sm_grid_edit_find(const SmElement *element, int key, int *length);
// Separators of the line being drawn between display columns from and to.
void sm_grid_draw_separators(SmScreen *window, SmArea *area, int from, int to, int character,
                             unsigned attribute, DisplayLine &out);
// Draws window row `row` of a grid (its box is drawn already) over display columns lo..hi.
void sm_draw_grid(SmScreen *window, SmArea *area, int row, int lo, int hi, int emphasised,
                  DisplayLine &out);
