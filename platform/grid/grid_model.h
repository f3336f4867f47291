// The grid control's model: rows, columns, widths and heights, hidden columns and the title row,
// fixed columns, cell attributes, selections, the current cell, the top row and the scrolled
// columns, and the layout and hit-test arithmetic on them. Portable (no window system): the
// window class in win32/ keeps one model per window and draws what it says.
//
// Numbering: row 0 is the title row, column 0 the row-label column; data rows and data columns
// count from 1. Every row and column number is a full 32-bit integer.
//
// Geometry, in client pixels: the title row sits at the top, then the data rows from the top
// row down; the fixed columns sit at the left, then the scrolled columns from the first scrolled
// column shown. A width or height of 1 or less hides its column or row: it takes no room, is
// never painted and never hit. A cell's rectangle includes its grid lines on the right and
// bottom (the last pixel column and row of the rectangle).
//
// Decided here: setting the height of row -1 sets every data row (the title row keeps its
// own, so that a hidden title row stays hidden); new columns are 64 pixels wide; a selection
// index counts from 1 and index 0 or past the end is refused; rows inserted above a selection
// or the current cell move them down, rows removed under them move them up (a selection whose
// rows all went is dropped, the current cell on a removed row goes to the first row after the
// removed ones, or the last row).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

struct GridArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A cell's attributes: flag bit 2 right-justified, 1 read-only; the other bits are kept for the
// caller. max_length 0 means no limit.
struct GridModelAttr {
    uint32_t flags = 0;
    uint16_t max_length = 0;
};

enum : uint32_t {
    GRID_ATTR_READ_ONLY = 1,
    GRID_ATTR_RIGHT = 2,
    GRID_DEFAULT_COLUMN_WIDTH = 64,
    GRID_DEFAULT_ROW_HEIGHT = 18,
};
constexpr int32_t GRID_MAX_SIZE = 32767; // widest column, tallest row: sums stay in 32 bits

struct GridModel {
    int32_t rows = 0;
    std::vector<int32_t> widths{GRID_DEFAULT_COLUMN_WIDTH}; // [0 .. columns]
    std::vector<void *> pointers{nullptr};                  // per column, owner's
    std::vector<GridModelAttr> column_attrs{GridModelAttr{}};
    std::map<std::pair<int32_t, int32_t>, GridModelAttr> cell_attrs; // (row, column) overrides
    int32_t title_height = GRID_DEFAULT_ROW_HEIGHT;
    int32_t default_height = GRID_DEFAULT_ROW_HEIGHT;
    std::map<int32_t, int32_t> row_heights; // data rows whose height is not the default
    int32_t fixed = 1;                       // columns 0 .. fixed-1 never scroll
    int32_t top_row = 1;                     // first data row shown
    int32_t left_column = 1;                 // first scrolled column shown
    int32_t current_row = 0, current_column = 0; // 0: no current cell
    std::vector<GridArea> selections;            // {left column, top row, right column, bottom row}
    int32_t client_width = 0, client_height = 0;
};

int32_t grid_columns(const GridModel &m);
// Rows and columns; false for numbers out of range.
void grid_set_rows(GridModel &m, int32_t rows);
bool grid_insert_rows(GridModel &m, int32_t after, int32_t count);
bool grid_remove_rows(GridModel &m, int32_t first, int32_t last);
bool grid_insert_columns(GridModel &m, int32_t after, int32_t count);
bool grid_remove_columns(GridModel &m, int32_t first, int32_t last);
void grid_set_fixed(GridModel &m, int32_t count);

int32_t grid_row_height(const GridModel &m, int32_t row); // as set (1: hidden)
bool grid_set_row_height(GridModel &m, int32_t row, int32_t height);
bool grid_column_hidden(const GridModel &m, int32_t column);

GridModelAttr grid_cell_attr(const GridModel &m, int32_t row, int32_t column);
// Sets the fields of `what` (1 flags, 0x400 maximum length) and, of the flags, only the bits of
// flag_mask, on every cell of the area (columns left..right, rows top..bottom).
void grid_modify_attr(GridModel &m, const GridArea &cells, const GridModelAttr &attr, uint32_t what,
                      uint32_t flag_mask);

// Layout: pixel spans of a column and a row; false when hidden or out of range. A scrolled
// column left of the first shown one, or a row above the top row, gets a span left of (or
// above) the view.
bool grid_column_span(const GridModel &m, int32_t column, int32_t &x, int32_t &width);
bool grid_row_span(const GridModel &m, int32_t row, int32_t &y, int32_t &height);
bool grid_cell_rect(const GridModel &m, int32_t row, int32_t column, GridArea &rect);
// The cell under a client point: false (and -1, -1) outside every shown cell.
bool grid_cell_at(const GridModel &m, int32_t x, int32_t y, int32_t &row, int32_t &column);

// Scrolling.
int32_t grid_visible_rows(const GridModel &m); // data rows wholly shown from the top row (>= 1 with rows)
int32_t grid_max_top_row(const GridModel &m);  // the top row that shows the last row last
int32_t grid_max_left_column(const GridModel &m);
int32_t grid_visible_columns(const GridModel &m); // scrolled columns wholly shown
bool grid_column_fully_visible(const GridModel &m, int32_t column);
void grid_scroll_to_row(GridModel &m, int32_t row);
void grid_scroll_to_column(GridModel &m, int32_t column);
void grid_show_cell(GridModel &m, int32_t row, int32_t column);

// Selections, 1-based; false for a bad index.
bool grid_change_selection(GridModel &m, const GridArea &cells, int32_t index);
bool grid_get_selection(const GridModel &m, int32_t index, GridArea &cells);
bool grid_delete_selection(GridModel &m, int32_t index);

// Keyboard navigation: the cell a key leads to from the current one (virtual-key codes of
// arrows, Tab, Home, End, Page Up, Page Down; shift and control as for Tab and Home/End), or
// false when the key moves nothing. Hidden columns and the fixed columns are skipped.
enum {
    GRID_KEY_TAB = 0x09, GRID_KEY_PRIOR = 0x21, GRID_KEY_NEXT = 0x22, GRID_KEY_END = 0x23,
    GRID_KEY_HOME = 0x24, GRID_KEY_LEFT = 0x25, GRID_KEY_UP = 0x26, GRID_KEY_RIGHT = 0x27,
    GRID_KEY_DOWN = 0x28,
};
bool grid_navigate(const GridModel &m, int key, bool shift, bool control, int32_t &row, int32_t &column);

// Moves a column's width, pointer and attributes to target (both >= fixed); the current cell
// and selections follow the column they were on.
bool grid_move_column(GridModel &m, int32_t column, int32_t target);
