// Static splitter arithmetic: ids, row and column sizes, cells and stored units.
#include "platform/classlib/cl_splitter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Maps splitter cells to pane ids and back, and divides pixels among columns and rows.
// cl_splitter_create_static has to size the two info vectors first; cl_splitter_set_info then
// stores ideals and minimums, and cl_splitter_recalc turns them into current sizes. The cell
// rectangle and the hit test add up those current sizes and the gaps, so they reflect the last
// recalc, not the last set. The remaining two functions convert between pixels and stored grid
// units.
uint32_t cl_splitter_pane_id(int row, int col)
{
    if (row < 0 || col < 0 || row >= CL_SPLITTER_MAX || col >= CL_SPLITTER_MAX)
        return 0;
    return CL_SPLITTER_PANE_FIRST + static_cast<uint32_t>(row * 16 + col);
}

// Undoes the row * 16 + col packing: 0xE923 is 35 past the first id, so row 2, column 3. The test
// covers all 256 ids, whatever number of rows and columns a splitter really has.
bool cl_splitter_pane_cell(uint32_t id, int *row, int *col)
{
    if (id < CL_SPLITTER_PANE_FIRST || id >= CL_SPLITTER_PANE_FIRST + 256)
        return false;
    const uint32_t n = id - CL_SPLITTER_PANE_FIRST;
    *row = static_cast<int>(n / 16);
    *col = static_cast<int>(n % 16);
    return true;
}

int cl_splitter_create_static(ClSplitter &s, int rows, int cols)
{
    // More rows or columns than the ids allow would give two panes one id.
    if (rows < 1 || cols < 1 || rows > CL_SPLITTER_MAX || cols > CL_SPLITTER_MAX)
        return -1;
    s.rows = rows;
    s.cols = cols;
    s.row_info.assign(static_cast<size_t>(rows), ClSplitInfo{});
    s.col_info.assign(static_cast<size_t>(cols), ClSplitInfo{});
    return 0;
}

namespace {

std::vector<ClSplitInfo> *axis_info(ClSplitter &s, int axis)
{
    return axis == 0 ? &s.col_info : &s.row_info;
}

// With size 300, gap 7 and ideals 100 and 50 (minimum 60) before a last column, the sizes become
// 100, 0 and 186: a hidden column still costs its gap.
void layout_axis(std::vector<ClSplitInfo> &info, int32_t size, int32_t gap)
{
    int32_t left = size;
    for (size_t i = 0; i < info.size(); ++i) {
        ClSplitInfo &one = info[i];
        if (i + 1 == info.size()) {
            one.current = left > 0 ? left : 0;
            break;
        }
        int32_t want = one.ideal < one.min ? 0 : one.ideal;
        // An ideal larger than what is left is cut to it; the gap can then push `left` below zero,
        // which later entries turn into size 0.
        if (want > left)
            want = left > 0 ? left : 0;
        one.current = want;
        left -= want + gap;
    }
}

} // namespace

int cl_splitter_set_info(ClSplitter &s, int axis, int index, int32_t ideal, int32_t min)
{
    auto *info = axis_info(s, axis);
    if (index < 0 || static_cast<size_t>(index) >= info->size())
        return -1;
    (*info)[static_cast<size_t>(index)].ideal = ideal;
    (*info)[static_cast<size_t>(index)].min = min;
    return 0;
}

int cl_splitter_get_info(ClSplitter const &s, int axis, int index, int32_t *current, int32_t *min)
{
    auto const &info = axis == 0 ? s.col_info : s.row_info;
    if (index < 0 || static_cast<size_t>(index) >= info.size())
        return -1;
    if (current)
        *current = info[static_cast<size_t>(index)].current;
    if (min)
        *min = info[static_cast<size_t>(index)].min;
    return 0;
}

void cl_splitter_recalc(ClSplitter &s, int32_t width, int32_t height)
{
    layout_axis(s.col_info, width, s.gap);
    layout_axis(s.row_info, height, s.gap);
}

void cl_splitter_cell_rect(ClSplitter const &s, int row, int col, int32_t rect[4])
{
    int32_t x = 0, y = 0;
    for (int c = 0; c < col && c < s.cols; ++c)
        x += s.col_info[static_cast<size_t>(c)].current + s.gap;
    for (int r = 0; r < row && r < s.rows; ++r)
        y += s.row_info[static_cast<size_t>(r)].current + s.gap;
    rect[0] = x;
    rect[1] = y;
    rect[2] = x + (col < s.cols ? s.col_info[static_cast<size_t>(col)].current : 0);
    rect[3] = y + (row < s.rows ? s.row_info[static_cast<size_t>(row)].current : 0);
}

// Spans are half-open, so a hidden entry of size 0 matches no position, and positions inside a gap
// fall through to -1.
int cl_splitter_index_at(ClSplitter const &s, int axis, int32_t pos)
{
    auto const &info = axis == 0 ? s.col_info : s.row_info;
    int32_t start = 0;
    for (size_t i = 0; i < info.size(); ++i) {
        const int32_t end = start + info[i].current;
        if (pos >= start && pos < end)
            return static_cast<int>(i);
        start = end + s.gap;
    }
    return -1;
}

int32_t cl_splitter_units_to_pixels(const char *text, int32_t cell)
{
    if (!text || !*text || cell <= 0)
        return 0;
    char *end = nullptr;
    const double units = std::strtod(text, &end);
    // Text without a leading number, infinities, NaN, negatives and values above a million all
    // give 0; characters after the number are ignored.
    if (end == text || !std::isfinite(units) || units < 0 || units > 1e6)
        return 0;
    return static_cast<int32_t>(std::lround(units * cell));
}

std::string cl_splitter_pixels_to_units(int32_t pixels, int32_t cell)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f",
                  cell > 0 ? static_cast<double>(pixels) / cell : 0.0);
    return buffer;
}
