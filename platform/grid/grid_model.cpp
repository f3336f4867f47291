// The grid control's model and its layout arithmetic (see grid_model.h for the numbering and the
// decisions taken). Spans are summed from the top row and the first scrolled column, so a far
// row costs one pass over the rows with heights of their own, never over every row.
#include "platform/grid/grid_model.h"

#include <algorithm>

namespace {

// A size of 0 or 1 takes no pixels. Layout sums, spans and hit tests all go through this, while
// the stored size stays as it was set.
int32_t shown(int32_t size) { return size > 1 ? size : 0; }

// Column 0 is always fixed, and the count never passes the number of columns, because the raw
// `m.fixed` is stored without an upper limit.
int32_t fixed_count(const GridModel &m)
{
    return std::clamp<int32_t>(m.fixed, 1, grid_columns(m) + 1);
}

int32_t width_of(const GridModel &m, int32_t column) { return shown(m.widths[size_t(column)]); }

// Pixels of columns first .. last-1.
int32_t columns_width(const GridModel &m, int32_t first, int32_t last)
{
    int32_t sum = 0;
    for (int32_t c = first; c < last; ++c)
        sum += width_of(m, c);
    return sum;
}

int32_t fixed_width(const GridModel &m) { return columns_width(m, 0, fixed_count(m)); }

int32_t title_shown(const GridModel &m) { return shown(m.title_height); }

// Pixels of data rows first .. last-1.
int32_t rows_height(const GridModel &m, int32_t first, int32_t last)
{
    if (last <= first)
        return 0;
    // Every row is first counted at the default height, then each row with its own height adds its
    // difference. With a default of 20 and row 4 at 30, rows 3 to 5 give 60 + 10 = 70. The sum is
    // 64-bit because the row count times the height can pass 32 bits.
    int64_t sum = int64_t(last - first) * shown(m.default_height);
    for (auto it = m.row_heights.lower_bound(first); it != m.row_heights.end() && it->first < last; ++it)
        sum += shown(it->second) - shown(m.default_height);
    // Half the range leaves callers room to add or subtract the title height without overflow.
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN / 2, INT32_MAX / 2));
}

// Renumbers keyed rows or columns: removed keys go, later keys move.
template <typename Map, typename Key> void shift_keys(Map &map, Key key_of, int32_t from, int32_t by)
{
    // Keys inside a map cannot be changed, so the map is rebuilt. With `from` 3 and `by` -2, keys
    // 3 and 4 are dropped and 5 becomes 3; with `by` 2, key 3 becomes 5. Kept keys beyond the gap
    // all shift by the same amount, so no two collide.
    Map moved;
    for (auto &[k, v] : map) {
        auto kk = k;
        int32_t &n = key_of(kk);
        if (by < 0 && n >= from && n < from - by)
            continue; // removed
        if (n >= (by < 0 ? from - by : from))
            n += by;
        moved.emplace(kk, v);
    }
    map.swap(moved);
}

void renumber_rows(GridModel &m, int32_t from, int32_t by)
{
    shift_keys(m.row_heights, [](int32_t &k) -> int32_t & { return k; }, from, by);
    shift_keys(m.cell_attrs, [](std::pair<int32_t, int32_t> &k) -> int32_t & { return k.first; }, from, by);
}

// Only the cell attributes are keyed by column number. Widths, pointers and column attributes are
// vectors, which the callers insert into or erase from themselves.
void renumber_columns(GridModel &m, int32_t from, int32_t by)
{
    shift_keys(m.cell_attrs, [](std::pair<int32_t, int32_t> &k) -> int32_t & { return k.second; }, from, by);
}

// The current cell may stand only on a visible column outside the fixed ones.
bool enterable(const GridModel &m, int32_t column)
{
    return column >= fixed_count(m) && column <= grid_columns(m) && !grid_column_hidden(m, column);
}

// The search starts one step beyond `column`, so callers pass `first - 1` or the column count + 1
// to include an end. 0 can mean "none" because column 0 is fixed and so never enterable.
int32_t next_enterable(const GridModel &m, int32_t column, int step)
{
    for (int32_t c = column + step; c >= 0 && c <= grid_columns(m); c += step)
        if (enterable(m, c))
            return c;
    return 0;
}

// `what` selects the fields to change. Of the flags, only bits in `flag_mask` are taken from
// `attr`; the others keep their value.
void apply_attr(GridModelAttr &to, const GridModelAttr &attr, uint32_t what, uint32_t flag_mask)
{
    if (what & 1)
        to.flags = (to.flags & ~flag_mask) | (attr.flags & flag_mask);
    if (what & 0x400)
        to.max_length = attr.max_length;
}

} // namespace

// `widths` also has an entry for column 0, which is not counted, so valid column numbers run from
// 0 to this value inclusive.
int32_t grid_columns(const GridModel &m) { return int32_t(m.widths.size()) - 1; }

// Rows are added or dropped at the end: going from 10 to 7 removes rows 8 to 10. A negative count
// empties the grid.
void grid_set_rows(GridModel &m, int32_t rows)
{
    rows = std::max(rows, 0);
    if (rows > m.rows)
        grid_insert_rows(m, m.rows, rows - m.rows);
    else if (rows < m.rows)
        grid_remove_rows(m, rows + 1, m.rows);
}

// `after` 0 inserts before the first data row. The limit keeps the total at or below half the
// 32-bit range, so row arithmetic has headroom.
bool grid_insert_rows(GridModel &m, int32_t after, int32_t count)
{
    if (after < 0 || after > m.rows || count <= 0 || count > INT32_MAX / 2 - m.rows)
        return false;
    renumber_rows(m, after + 1, count);
    m.rows += count;
    if (m.current_row > after)
        m.current_row += count;
    // An area wholly below the insertion point moves, and one that spans it grows: 2 to 5 becomes
    // 2 to 8 when 3 rows go in after row 3.
    for (GridArea &s : m.selections) {
        if (s.top > after)
            s.top += count;
        if (s.bottom > after)
            s.bottom += count;
    }
    return true;
}

bool grid_remove_rows(GridModel &m, int32_t first, int32_t last)
{
    if (first < 1 || last < first || last > m.rows)
        return false;
    int32_t n = last - first + 1;
    renumber_rows(m, first, -n);
    m.rows -= n;
    // `m.rows` is already reduced here. A current row that was removed passes to the row now at
    // `first`, or to the new last row, or to 0 when no rows remain.
    if (m.current_row >= first)
        m.current_row = m.current_row > last ? m.current_row - n : std::min(first, m.rows);
    std::vector<GridArea> kept;
    for (GridArea s : m.selections) {
        // An end inside the removed range is pulled to its edge. Removing rows 3 to 5 turns area 4
        // to 8 into 3 to 5, while an area of 3 to 5 becomes 3 to 2 and is dropped as empty.
        s.top = s.top > last ? s.top - n : (s.top >= first ? first : s.top);
        s.bottom = s.bottom > last ? s.bottom - n : (s.bottom >= first ? first - 1 : s.bottom);
        if (s.top <= s.bottom)
            kept.push_back(s);
    }
    m.selections.swap(kept);
    m.top_row = std::clamp(m.top_row, 1, grid_max_top_row(m));
    return true;
}

bool grid_insert_columns(GridModel &m, int32_t after, int32_t count)
{
    int32_t columns = grid_columns(m);
    if (after < 0 || after > columns || count <= 0 || count > 0xffff - columns) // pixel sums stay in 32 bits
        return false;
    // The three per-column vectors must keep equal length and order, since one column number
    // indexes them all.
    m.widths.insert(m.widths.begin() + after + 1, size_t(count), GRID_DEFAULT_COLUMN_WIDTH);
    m.pointers.insert(m.pointers.begin() + after + 1, size_t(count), nullptr);
    m.column_attrs.insert(m.column_attrs.begin() + after + 1, size_t(count), GridModelAttr{});
    renumber_columns(m, after + 1, count);
    // The fixed block grows only when the new columns land inside it. With 3 fixed columns (0 to
    // 2), inserting after 1 adds fixed columns, while inserting after 2 adds scrolled ones.
    if (after + 1 < m.fixed)
        m.fixed += count;
    if (m.current_column > after)
        m.current_column += count;
    if (m.left_column > after + 1) // new columns right before the first shown one are shown
        m.left_column += count;
    for (GridArea &s : m.selections) {
        if (s.left > after)
            s.left += count;
        if (s.right > after)
            s.right += count;
    }
    return true;
}

bool grid_remove_columns(GridModel &m, int32_t first, int32_t last)
{
    if (first < 1 || last < first || last > grid_columns(m))
        return false;
    int32_t n = last - first + 1;
    m.widths.erase(m.widths.begin() + first, m.widths.begin() + last + 1);
    m.pointers.erase(m.pointers.begin() + first, m.pointers.begin() + last + 1);
    m.column_attrs.erase(m.column_attrs.begin() + first, m.column_attrs.begin() + last + 1);
    renumber_columns(m, first, -n);
    // Only the removed columns that were fixed are subtracted. With 4 fixed, removing 2 to 6 takes
    // min(4, 7) - 2 = 2 away and leaves 2.
    if (m.fixed > first)
        m.fixed -= std::min(m.fixed, last + 1) - first;
    auto follow = [&](int32_t c) { return c > last ? c - n : (c >= first ? first : c); };
    // A removed current column passes to the nearest enterable one to the right. The search reads
    // widths and the fixed count in the new numbering, so both must be updated before it.
    m.current_column = m.current_column >= first && m.current_column <= last
                           ? next_enterable(m, first - 1, 1)
                           : follow(m.current_column);
    // Column 0 means there is no current cell, so the row is cleared with it.
    if (m.current_column == 0)
        m.current_row = 0;
    m.left_column = follow(m.left_column);
    std::vector<GridArea> kept;
    for (GridArea s : m.selections) {
        s.left = follow(s.left);
        // The right end falls back to `first - 1`, unlike the left end, so an area lying wholly in
        // the removed range comes out empty and is dropped.
        s.right = s.right > last ? s.right - n : (s.right >= first ? first - 1 : s.right);
        if (s.left <= s.right)
            kept.push_back(s);
    }
    m.selections.swap(kept);
    m.left_column = std::clamp(m.left_column, fixed_count(m), std::max(fixed_count(m), grid_max_left_column(m)));
    return true;
}

// The count is stored as given above 1, and `fixed_count` limits it on each use. The first
// scrolled column is pushed right if the fixed block now covers it.
void grid_set_fixed(GridModel &m, int32_t count)
{
    m.fixed = std::max(count, 1);
    m.left_column = std::max(m.left_column, fixed_count(m));
}

// Gives the stored height, so a hidden row may report 1; layout code passes it through `shown`.
// Row 0 is the title, and rows out of range give 0.
int32_t grid_row_height(const GridModel &m, int32_t row)
{
    if (row == 0)
        return m.title_height;
    if (row < 0 || row > m.rows)
        return 0;
    auto it = m.row_heights.find(row);
    return it != m.row_heights.end() ? it->second : m.default_height;
}

bool grid_set_row_height(GridModel &m, int32_t row, int32_t height)
{
    if (height < 0 || height > GRID_MAX_SIZE || row < -1 || row > m.rows)
        return false;
    // Row -1 sets the default and discards every individual height, so all data rows take the new
    // one.
    if (row == -1) {
        m.row_heights.clear();
        m.default_height = height;
    } else if (row == 0) {
        m.title_height = height;
    } else if (height == m.default_height) {
        // A height equal to the default needs no entry. This keeps the map small, and
        // `rows_height` walks it.
        m.row_heights.erase(row);
    } else {
        m.row_heights[row] = height;
    }
    return true;
}

// Numbers out of range count as hidden, so callers can use this as a bounds check before indexing
// `widths`.
bool grid_column_hidden(const GridModel &m, int32_t column)
{
    return column < 0 || column > grid_columns(m) || m.widths[size_t(column)] <= 1;
}

// A cell's own entry replaces the column's attributes entirely; the two are not merged.
GridModelAttr grid_cell_attr(const GridModel &m, int32_t row, int32_t column)
{
    if (column < 0 || column > grid_columns(m))
        return {};
    auto it = m.cell_attrs.find({row, column});
    return it != m.cell_attrs.end() ? it->second : m.column_attrs[size_t(column)];
}

void grid_modify_attr(GridModel &m, const GridArea &cells, const GridModelAttr &attr, uint32_t what,
                      uint32_t flag_mask)
{
    int32_t left = std::max(cells.left, 0), right = std::min(cells.right, grid_columns(m));
    int32_t top = std::max(cells.top, 0), bottom = std::min(cells.bottom, m.rows);
    // Row 0 must be included for whole columns: an area from row 1 to the last row is treated cell
    // by cell.
    bool whole_columns = cells.top <= 0 && cells.bottom >= m.rows;
    for (int32_t c = left; c <= right; ++c) {
        if (whole_columns) {
            apply_attr(m.column_attrs[size_t(c)], attr, what, flag_mask);
            // Cells with their own entry no longer read the column's attributes, so the change is
            // applied to them too.
            for (auto &[key, value] : m.cell_attrs)
                if (key.second == c)
                    apply_attr(value, attr, what, flag_mask);
            continue;
        }
        for (int32_t r = top; r <= bottom; ++r) {
            // Starting from the effective attributes keeps inherited fields that `what` does not
            // select when the cell gets its own entry.
            GridModelAttr a = grid_cell_attr(m, r, c);
            apply_attr(a, attr, what, flag_mask);
            m.cell_attrs[{r, c}] = a;
        }
    }
}

// Columns scrolled off to the left still get a position, left of the fixed block's edge and
// possibly negative. With a fixed width of 30, a 50-pixel column just before `left_column` starts
// at -20.
bool grid_column_span(const GridModel &m, int32_t column, int32_t &x, int32_t &width)
{
    if (grid_column_hidden(m, column))
        return false;
    int32_t fixed = fixed_count(m);
    if (column < fixed)
        x = columns_width(m, 0, column);
    else if (column >= m.left_column)
        x = fixed_width(m) + columns_width(m, m.left_column, column);
    else
        x = fixed_width(m) - columns_width(m, column, m.left_column);
    width = width_of(m, column);
    return true;
}

// Works as for columns, with the title as the fixed part: rows above `top_row` get positions above
// the title's lower edge.
bool grid_row_span(const GridModel &m, int32_t row, int32_t &y, int32_t &height)
{
    if (row < 0 || row > m.rows)
        return false;
    height = shown(grid_row_height(m, row));
    if (height == 0)
        return false;
    if (row == 0)
        y = 0;
    else if (row >= m.top_row)
        y = title_shown(m) + rows_height(m, m.top_row, row);
    else
        y = title_shown(m) - rows_height(m, row, m.top_row);
    return true;
}

bool grid_cell_rect(const GridModel &m, int32_t row, int32_t column, GridArea &rect)
{
    int32_t x, w, y, h;
    if (!grid_column_span(m, column, x, w) || !grid_row_span(m, row, y, h))
        return false;
    // The rectangle holds pixels, with right and bottom just outside the cell. It is not clipped
    // to the client area.
    rect = {x, y, x + w, y + h};
    return true;
}

// Both outputs stay -1 unless a row and a column are both found, so a point beyond the last row or
// column changes neither further.
bool grid_cell_at(const GridModel &m, int32_t x, int32_t y, int32_t &row, int32_t &column)
{
    row = column = -1;
    if (x < 0 || y < 0)
        return false;
    int32_t r = -1, c = -1;
    if (y < title_shown(m)) {
        r = 0;
    } else {
        // The walk starts at the first shown row. With title and rows of 20 and `top_row` 7, y =
        // 45 passes row 7 (20 to 39) and hits row 8. Hidden rows add nothing and can never match.
        int32_t edge = title_shown(m);
        for (int32_t i = m.top_row; i <= m.rows; ++i) {
            if (y < edge + shown(grid_row_height(m, i))) {
                r = i;
                break;
            }
            edge += shown(grid_row_height(m, i));
        }
    }
    // Points over the fixed block search only fixed columns, so columns scrolled beneath it are
    // never hit.
    bool in_fixed = x < fixed_width(m);
    int32_t edge = in_fixed ? 0 : fixed_width(m);
    for (int32_t i = in_fixed ? 0 : m.left_column, end = in_fixed ? fixed_count(m) - 1 : grid_columns(m);
         i <= end; ++i) {
        if (x < edge + width_of(m, i)) {
            c = i;
            break;
        }
        edge += width_of(m, i);
    }
    if (r < 0 || c < 0)
        return false;
    row = r;
    column = c;
    return true;
}

// Counts rows that fit completely, leaving out hidden ones. The result is at least 1 when there
// are rows, so paging always has a step.
int32_t grid_visible_rows(const GridModel &m)
{
    if (m.rows == 0)
        return 0;
    int32_t room = m.client_height - title_shown(m), count = 0, used = 0;
    for (int32_t r = m.top_row; r <= m.rows; ++r) {
        int32_t h = shown(grid_row_height(m, r));
        if (used + h > room)
            break;
        used += h;
        count += h ? 1 : 0;
    }
    return std::max(count, 1);
}

// Adds rows from the bottom up until the next would not fit. With 80 pixels of room and ten rows
// of 20, rows 10 to 7 fit and the result is 7. A last row taller than the room is still returned,
// and an empty grid gives 1.
int32_t grid_max_top_row(const GridModel &m)
{
    int32_t room = m.client_height - title_shown(m), used = 0, top = m.rows;
    for (int32_t r = m.rows; r >= 1; --r) {
        used += shown(grid_row_height(m, r));
        if (used > room)
            break;
        top = r;
    }
    return std::max(top, 1);
}

// The same walk from the last column. The result is never below `fixed_count`, which keeps it
// valid as the upper bound of a clamp.
int32_t grid_max_left_column(const GridModel &m)
{
    int32_t room = m.client_width - fixed_width(m), used = 0, left = grid_columns(m);
    for (int32_t c = grid_columns(m); c >= fixed_count(m); --c) {
        used += width_of(m, c);
        if (used > room)
            break;
        left = c;
    }
    return std::max(left, fixed_count(m));
}

// Unlike the row count, this can be 0, when the first scrolled column does not fit.
int32_t grid_visible_columns(const GridModel &m)
{
    int32_t count = 0, x = fixed_width(m);
    for (int32_t c = m.left_column; c <= grid_columns(m); ++c) {
        x += width_of(m, c);
        if (x > m.client_width)
            break;
        count += width_of(m, c) ? 1 : 0;
    }
    return count;
}

// A scrolled column must also clear the fixed block on its left; a fixed one only has to fit the
// client width.
bool grid_column_fully_visible(const GridModel &m, int32_t column)
{
    int32_t x, w;
    if (!grid_column_span(m, column, x, w))
        return false;
    int32_t from = column < fixed_count(m) ? 0 : fixed_width(m);
    return x >= from && x + w <= m.client_width;
}

void grid_scroll_to_row(GridModel &m, int32_t row)
{
    m.top_row = std::clamp(row, 1, grid_max_top_row(m));
}

void grid_scroll_to_column(GridModel &m, int32_t column)
{
    m.left_column = std::clamp(column, fixed_count(m), grid_max_left_column(m));
}

// Scrolls as little as possible. A row or column out of range, or a fixed column, leaves its own
// direction alone while the other is still handled.
void grid_show_cell(GridModel &m, int32_t row, int32_t column)
{
    if (row >= 1 && row <= m.rows) {
        if (row < m.top_row) {
            m.top_row = row;
        } else {
            // Going up from the target, rows are added while they fit, and the walk stops at the
            // present top. With room for 4 equal rows and top 3, showing row 9 gives top 6, while
            // row 5 walks back to 3 and nothing moves.
            int32_t room = m.client_height - title_shown(m), used = shown(grid_row_height(m, row)), top = row;
            while (top > m.top_row && used + shown(grid_row_height(m, top - 1)) <= room)
                used += shown(grid_row_height(m, --top));
            m.top_row = top;
        }
    }
    if (column >= fixed_count(m) && column <= grid_columns(m)) {
        if (column < m.left_column) {
            m.left_column = column;
        } else {
            int32_t room = m.client_width - fixed_width(m), used = width_of(m, column), left = column;
            while (left > m.left_column && used + width_of(m, left - 1) <= room)
                used += width_of(m, --left);
            m.left_column = left;
        }
    }
}

// Selection numbers start at 1, and the number just past the last one appends.
bool grid_change_selection(GridModel &m, const GridArea &cells, int32_t index)
{
    if (index < 1 || size_t(index) > m.selections.size() + 1)
        return false;
    if (size_t(index) == m.selections.size() + 1)
        m.selections.push_back(cells);
    else
        m.selections[size_t(index - 1)] = cells;
    return true;
}

bool grid_get_selection(const GridModel &m, int32_t index, GridArea &cells)
{
    if (index < 1 || size_t(index) > m.selections.size())
        return false;
    cells = m.selections[size_t(index - 1)];
    return true;
}

// Later selections move down by one number, so a loop deleting several must run from the highest.
bool grid_delete_selection(GridModel &m, int32_t index)
{
    if (index < 1 || size_t(index) > m.selections.size())
        return false;
    m.selections.erase(m.selections.begin() + (index - 1));
    return true;
}

// Works out the target only and leaves the current cell to the caller. False means the key moves
// nowhere, and `row` and `column` are then untouched.
bool grid_navigate(const GridModel &m, int key, bool shift, bool control, int32_t &row, int32_t &column)
{
    int32_t first = next_enterable(m, 0, 1), last = next_enterable(m, grid_columns(m) + 1, -1);
    if (m.rows == 0 || first == 0)
        return false;
    int32_t r = m.current_row, c = m.current_column;
    // Without a valid current cell any key leads to the first enterable column, whatever the key
    // is. The clamp relies on the earlier check that rows exist.
    if (r < 1 || !enterable(m, c)) {
        row = std::clamp(r, 1, m.rows);
        column = first;
        return true;
    }
    int32_t page = grid_visible_rows(m);
    switch (key) {
    case GRID_KEY_LEFT: c = next_enterable(m, c, -1); break;
    case GRID_KEY_RIGHT: c = next_enterable(m, c, 1); break;
    // 0 marks a step off the edge and is rejected after the switch, whereas the page keys stop at
    // the first or last row.
    case GRID_KEY_UP: r = r > 1 ? r - 1 : 0; break;
    case GRID_KEY_DOWN: r = r < m.rows ? r + 1 : 0; break;
    case GRID_KEY_PRIOR: r = std::max(1, r - page); break;
    case GRID_KEY_NEXT: r = std::min(m.rows, r + page); break;
    case GRID_KEY_HOME: c = first; r = control ? 1 : r; break;
    case GRID_KEY_END: c = last; r = control ? m.rows : r; break;
    case GRID_KEY_TAB:
        c = next_enterable(m, c, shift ? -1 : 1);
        // Tab wraps to the first column of the next row, or with shift to the last column of the
        // previous one. It fails past either end of the grid.
        if (c == 0) {
            r += shift ? -1 : 1;
            c = shift ? last : first;
            if (r < 1 || r > m.rows)
                return false;
        }
        break;
    default: return false;
    }
    if (r == 0 || c == 0 || (r == m.current_row && c == m.current_column))
        return false;
    row = r;
    column = c;
    return true;
}

// Fixed columns can neither move nor be displaced.
bool grid_move_column(GridModel &m, int32_t column, int32_t target)
{
    int32_t fixed = fixed_count(m), columns = grid_columns(m);
    if (column < fixed || target < fixed || column > columns || target > columns || column == target)
        return false;
    // The item is inserted after its old place is erased, so `target` is its final number in
    // either direction.
    auto rotate = [&](auto &v) {
        auto item = v[size_t(column)];
        v.erase(v.begin() + column);
        v.insert(v.begin() + target, item);
    };
    rotate(m.widths);
    rotate(m.pointers);
    rotate(m.column_attrs);
    // Gives the new number of each old column. Moving 2 to 5 makes 3, 4, 5 into 2, 3, 4; moving 5
    // to 2 makes 2, 3, 4 into 3, 4, 5. No two columns share a result, so the rebuilt map loses no
    // entry.
    auto follow = [&](int32_t x) {
        if (x == column)
            return target;
        if (column < target && x > column && x <= target)
            return x - 1;
        if (target < column && x >= target && x < column)
            return x + 1;
        return x;
    };
    std::map<std::pair<int32_t, int32_t>, GridModelAttr> moved;
    for (auto &[key, value] : m.cell_attrs)
        moved[{key.first, follow(key.second)}] = value;
    m.cell_attrs.swap(moved);
    m.current_column = follow(m.current_column);
    for (GridArea &s : m.selections) {
        s.left = follow(s.left);
        s.right = follow(s.right);
        // The two ends follow their columns separately and can cross: moving 2 to 5 turns area 2
        // to 3 into 5 and 2, which is stored as 2 to 5.
        if (s.left > s.right)
            std::swap(s.left, s.right);
    }
    return true;
}
