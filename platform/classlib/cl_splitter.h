// The static splitter's arithmetic: pane ids by row and column, the rows' and columns' sizes
// and the cells they make, and the stored sizes in grid units.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t CL_SPLITTER_PANE_FIRST = 0xE900;
// Pane ids leave room for 16 rows and 16 columns.
constexpr int CL_SPLITTER_MAX = 16;

// The pane id of a cell; 0 outside the 16 x 16 the ids allow.
uint32_t cl_splitter_pane_id(int row, int col);
// The cell of a pane id; false when the id is no pane's.
bool cl_splitter_pane_cell(uint32_t id, int *row, int *col);

struct ClSplitInfo {
    int32_t ideal = 0; // wanted size in pixels
    int32_t min = 0;   // below it the row or column is hidden
    int32_t current = 0;
};

struct ClSplitter {
    int rows = 0, cols = 0;
    int32_t border = 2;   // the pane edge drawn around each pane
    int32_t gap = 7;      // the splitter bar between two panes
    std::vector<ClSplitInfo> row_info, col_info;
};

// Makes the rows and columns of a static splitter: -1 (nothing made) beyond 16 or below 1.
int cl_splitter_create_static(ClSplitter &s, int rows, int cols);
// Sets or reads a row's or column's ideal and minimum size; -1 out of range.
int cl_splitter_set_info(ClSplitter &s, int axis, int index, int32_t ideal, int32_t min);
int cl_splitter_get_info(ClSplitter const &s, int axis, int index, int32_t *current, int32_t *min);
// Divides `size` pixels among one axis: every row or column but the last gets its ideal
// (hidden below its minimum), the last the rest; the current sizes are set.
void cl_splitter_recalc(ClSplitter &s, int32_t width, int32_t height);
// The rectangle (left, top, right, bottom) of a cell after the layout.
void cl_splitter_cell_rect(ClSplitter const &s, int row, int col, int32_t rect[4]);
// The row or column under a point (-1 on a splitter bar or outside).
int cl_splitter_index_at(ClSplitter const &s, int axis, int32_t pos);

// Stored sizes are grid units ("%.2f" of pixels over the cell size): reading and writing them.
int32_t cl_splitter_units_to_pixels(const char *text, int32_t cell);
std::string cl_splitter_pixels_to_units(int32_t pixels, int32_t cell);
