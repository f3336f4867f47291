// What the grid widget asks of the screen manager, apart from windows: the creation block of a
// grid control read from a grid area's settings, the text of a cell (titles, row labels, field
// occurrences) copied into the cell text buffer, a cell's text written back to its occurrence,
// and the colours of a cell, plain or inverted. The window side is mswin/win32/wc_grid_win32.*.
#pragma once

#include <cstddef>
#include <cstdint>

struct SmArea;

// The creation block as the grid control reads it (style and frame flags, rows and columns
// shown, the presentation attribute); the window side copies it into the control's own record.
struct WcGridParams {
    uint32_t style;
    uint32_t frame;
    int32_t rows;
    int32_t columns;
    uint32_t attribute;
};

enum : uint32_t {
    WC_GRID_STYLE_BASE = 0x03070452,
    WC_GRID_STYLE_RULES = 0x20,
    WC_GRID_STYLE_ROW_NUMBERS = 0x100000,
    WC_GRID_STYLE_TITLES_1 = 0x400000,
    WC_GRID_STYLE_TITLES_2 = 0x800000,
    WC_GRID_STYLE_HSCROLL = 0x4000,
    WC_GRID_STYLE_VSCROLL = 0x8000,
    WC_GRID_FRAME_RULE = 1,
    WC_GRID_FRAME_BOX = 2,
    WC_GRID_FRAME_3D = 4,
};

// The cell text buffer: texts longer than its size less one are cut there.
enum : std::size_t { WC_GRID_TEXT_SIZE = 260 };

// Fills the block for a grid area (three_d: the layer draws in 3-D style); 0, -2 without a grid.
int wc_grid_fill_params(SmArea *area, int three_d, WcGridParams *out);

// Copies length bytes of data (fewer when a NUL comes first) into out, at most
// WC_GRID_TEXT_SIZE - 1 of them, and terminates it; cut_blanks drops trailing blanks. Answers
// out, or null when the text is empty.
const char *wc_grid_copy_text(const char *data, std::size_t length, int cut_blanks, char *out);

// The text the control shows at (row, column) of the grid: row 0 the titles, column 0 the row
// labels (trailing blanks cut), else the occurrence of the column's field as displayed. Null
// for (0, 0), a cell without text or a cell the grid has not.
const char *wc_grid_cell_text(SmArea *area, int32_t row, int32_t column, char *out);

// Stores text as the occurrence (row) of the data column's field; 0, or -1 for no such cell.
int wc_grid_put_cell_text(SmArea *area, int32_t row, int32_t column, const char *text);

// A cell's colours: the sides the field specifies (have_*), the rest from the system colours.
// Answers which solid brushes the window side creates: created_back for the background brush
// (of colour back), created_text for the text brush (of colour text); no brush for a side that
// came with the field's own brush.
struct WcGridCellColors {
    int have_text, have_back;   // in: the field gave a text or background brush of its colour
    uint32_t text, back;        // in: those colours; out: what the cell draws with
    int created_back, created_text; // out
    int swapped;                // out: the field's brushes change sides (inverted cell)
};
// Colours the window side looks up once (GetSysColor of the four system colours).
struct WcGridSysColors {
    uint32_t window, window_text, highlight, highlight_text;
};
void wc_grid_cell_colors(WcGridCellColors *colors, int inverted, const WcGridSysColors *sys);
