// Grid texts and drawing: row and column titles, cell texts, separators, the horizontal scroll
// bar and horizontal scrolling, keeping the cursor's cell in view, and the grid's rows in a
// character-mode display line. Everything is read through the position maps of the layout, so
// what is drawn and where a cell is found always agree.
#include "manager/grid/grid_draw.h"

#include "manager/input/input_loop.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/display/sm_display_texts.h"
#include "manager/term/term_attrs.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_edit_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Produces a grid's texts and draws its rows, and moves the horizontal offset when the user
// scrolls or the cursor leaves the view. For each inner position, column_map gives a column index
// and offset_map the character within that column; drawing and position lookups both read them.
// Whatever changes h_offset must therefore call sm_grid_build_maps afterwards, as the two
// scrolling routines do. Title routines answer their length when given no buffer, so a caller can
// measure first and fetch the text next. Cell texts come as field references that the caller
// releases.
constexpr int kEditColumnTitle = 92;
constexpr int kEditArrowHidden = 111;
constexpr int kEditArrowDirection = 112;

GridColumnMember *membership(const SmWidget *widget)
{
    // The result is null for a widget that is no grid column. Code that took its widget from a
    // grid lookup uses the record without testing it.
    return widget ? reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN)) : nullptr;
}

// A column's start is its place in the unscrolled layout. Frozen columns are drawn at that place;
// the others are moved left by h_offset, which is why position sums in this file ask this first.
bool is_frozen(const SmGrid *grid, const GridColumnMember *member) { return member->start < grid->frozen_width; }

// The column a map index names: 1 is the first column in row-title mode 2.
SmWidget *column_of_index(SmArea *area, const SmGrid *grid, int k)
{
    if (k <= 0)
        return nullptr;
    // In this mode index 1 is the title band made from column 1 and the shown columns follow it,
    // so index 3 is shown column 2; in the other modes index 3 is shown column 3.
    if (grid->row_titles == GRID_FIRST_COLUMN)
        return k == 1 ? sm_grid_column(area, 1) : sm_grid_shown_column(area, k - 1);
    return sm_grid_shown_column(area, k);
}

int first_shown_occurrence(SmArea *area)
{
    SmWidget *first = sm_grid_column(area, 1);
    // Column 1 answers for the whole grid because the columns scroll together. Without a column or
    // scroll data the first row is occurrence 1.
    return first && first->scroll ? std::max(1, first->scroll->store.first_displayed) : 1;
}

// The text of an occurrence of a column, as its field holds it.
std::string occurrence_text(SmWidget *widget, int occurrence)
{
    int field = widget_element_showing(widget, occurrence);
    if (field > 0) {
        // The element is found by its distance from the widget's first field number: with first
        // number 20, field 23 is element 3. The bounds test keeps a number from outside the widget
        // from reaching past its elements.
        SmElement *element = widget->first + (field - widget->first->field_no);
        if (element >= widget->first && element < widget->first + widget->element_count && element->data)
            return std::string(element->data, static_cast<std::size_t>(widget_length(widget)));
    }
    FieldRef ref;
    fref_init(&ref);
    std::string text;
    // An occurrence that is not on the screen is read through a field reference, with the column's
    // own screen made current meanwhile. The reference is released before the previous screen is
    // put back.
    SmScreen *previous = screen_set_current(widget->head.owner);
    if (fref_of_widget_elem(&ref, widget, occurrence, FREF_READ)) {
        char buffer[512] = "";
        fref_get_text(buffer, &ref);
        text = buffer;
    }
    fref_release(&ref, 0);
    screen_set_current(previous);
    return text;
}

// Arrow of a column title: 0 none, 1 up, 2 down.
int title_arrow(const SmWidget *widget)
{
    int length = 0;
    const unsigned char *hidden = edit_find_sub(widget->head.ext, kEditArrowHidden, -1, &length);
    // An arrow is given when the first byte of this edit is 1; a missing or empty edit or another
    // value gives none. After that, a missing direction counts as down.
    if (!hidden || length < 1 || hidden[0] != 1)
        return 0;
    const unsigned char *direction = edit_find_sub(widget->head.ext, kEditArrowDirection, -1, &length);
    return direction && length >= 1 && direction[0] == 1 ? 1 : 2;
}

} // namespace

// Writes the title of a row, padded with blanks to the row title width, and returns that width.
// The buffer must hold one byte more for the terminator. Rows beyond the last occurrence are
// accepted while they fit on the screen, so empty rows of a short grid have titles too. Row 0 is
// the blank corner beside the column titles; it gives 0 when the grid has no column titles.
int sm_grid_row_title(SmArea *area, int row, char *buffer)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || row < 0 || (row > grid->max_occurrences && row > grid->onscreen_rows))
        return -1;
    if (row == 0 && !grid->column_titles)
        return 0;
    const int length = grid->row_title_width;
    if (length == 0)
        return -1;
    if (!buffer)
        return length;
    std::memset(buffer, ' ', static_cast<std::size_t>(length));
    buffer[length] = 0;
    if (row == 0)
        return length;
    if (grid->row_titles == GRID_AUTO_NUMBER) {
        char number[32];
        std::snprintf(number, sizeof number, "%*ld", length, static_cast<long>(row % 100000));
        // The number is right-aligned and loses its leading digits when too wide: with width 3,
        // row 7 gives two blanks and 7, and row 12345 gives 345.
        std::memcpy(buffer, number + std::max(0, static_cast<int>(std::strlen(number)) - length),
                    static_cast<std::size_t>(std::min<int>(length, static_cast<int>(std::strlen(number)))));
    } else if (grid->row_titles == GRID_FIRST_COLUMN) {
        if (SmWidget *first = sm_grid_column(area, 1)) {
            std::string text = occurrence_text(first, row);
            std::memcpy(buffer, text.data(), std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
        }
    }
    return length;
}

const char *sm_grid_column_title_edit(const SmWidget *widget)
{
    return widget ? edit_text_raw(widget->head.ext, kEditColumnTitle) : nullptr;
}

// Counts in letters without a zero: 26 is Z, 27 is AA and 28 is AB. Letters are made from the
// right, so a short length keeps the last ones: 28 with length 1 gives B. A number below 1 gives
// an empty text.
std::string sm_grid_letters(int n, int length)
{
    std::string text;
    for (; n > 0 && static_cast<int>(text.size()) < length; n = (n - 1) / 26)
        text.insert(text.begin(), static_cast<char>('A' + (n - 1) % 26));
    return text;
}

// Writes the title of a shown column, centred in the column's length, and returns that length, or
// -1 when there is no such title. The buffer needs length + 1 bytes.
int sm_grid_column_title(SmArea *area, int column, char *buffer)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return -1;
    SmWidget *widget = nullptr;
    if (column == 0) {
        // Column 0 has a title of its own when titles are set per column and column 1 serves as
        // the row titles; otherwise it is the blank corner.
        if (grid->column_titles != GRID_PER_COLUMN || grid->row_titles != GRID_FIRST_COLUMN)
            return sm_grid_row_title(area, 0, buffer);
        widget = sm_grid_column(area, 1);
    } else {
        if (grid->column_titles < 1 || grid->column_titles > 3)
            return -1;
        widget = sm_grid_shown_column(area, column);
    }
    if (!widget)
        return -1;
    const int length = widget->length;
    if (!buffer)
        return length;
    std::string text;
    if (grid->column_titles == GRID_AUTO_NUMBER && column > 0) {
        text = std::to_string(column % (10 * length));
    } else if (grid->column_titles == GRID_AUTO_LETTER && column > 0) {
        text = sm_grid_letters(column, length);
    } else if (const char *title = sm_grid_column_title_edit(widget)) {
        text = title;
    }
    if (static_cast<int>(text.size()) > length)
        text.resize(static_cast<std::size_t>(length));
    std::memset(buffer, ' ', static_cast<std::size_t>(length));
    buffer[length] = 0;
    // An odd blank goes to the right: a title of 7 characters in a length of 10 starts at offset 1
    // and has two blanks after it.
    std::memcpy(buffer + (length - static_cast<int>(text.size())) / 2, text.data(), text.size());
    return length;
}

FieldRef *sm_grid_cell_text(FieldRef *ref, SmArea *area, int row, int column)
{
    if (!ref)
        return nullptr;
    // The reference is initialised without releasing what it held, so a caller that uses it again
    // must release it first. Any failure below answers null.
    fref_init(ref);
    if (!sm_grid_of(area) || row < 0 || column < 0)
        return nullptr;
    if (row > 0 && column > 0) {
        SmWidget *widget = sm_grid_shown_column(area, column);
        if (!widget)
            return nullptr;
        // The reference holds the data characters alone; the cell shows them under the mask.
        SmScreen *previous = screen_set_current(widget->head.owner);
        FieldRef *made = fref_of_widget_elem(ref, widget, row, FREF_READ);
        screen_set_current(previous);
        if (!made || fref_apply_mask(ref) < 0) {
            fref_release(ref, 0);
            return nullptr;
        }
        return ref;
    }
    // A title: a constant reference owning a copy of the text.
    const int length = row == 0 ? sm_grid_column_title(area, column, nullptr) : sm_grid_row_title(area, row, nullptr);
    if (length < 0)
        return nullptr;
    auto *text = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length) + 1));
    if (!text)
        return nullptr;
    text[0] = 0;
    if (length > 0 && (row == 0 ? sm_grid_column_title(area, column, text) : sm_grid_row_title(area, row, text)) < 0) {
        sm_ffree(text);
        return nullptr;
    }
    ref->kind = FREF_CONSTANT;
    ref->occurrence = 1;
    ref->screen = area->head.owner;
    ref->data = text;
    // The reference keeps its length in one byte, so a longer title is cut to 255 here, although
    // the whole text was allocated.
    ref->length = static_cast<unsigned char>(std::min(length, 255));
    ref->flags |= FREF_OWNS_DATA;
    return ref;
}

// Turns a body row and an inner position, both given in place, into an occurrence and a shown
// column. Rows count from 1: row 2 of a grid scrolled to occurrence 11 becomes 12. The row is
// converted even when the position then proves to be outside the grid and the answer is -1.
int sm_grid_pos_to_column(SmArea *area, int *row, int *position, int *offset)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return -1;
    if (row)
        *row += first_shown_occurrence(area) - 1;
    if (position) {
        int p = *position;
        if (p < 0 || p >= grid->width || !grid->column_map) {
            *position = 0;
            if (offset)
                *offset = 0;
            return -1;
        }
        int k = grid->column_map[p];
        if (offset)
            *offset = grid->offset_map[p];
        *position = grid->row_titles == GRID_FIRST_COLUMN ? k - 1 : k;
    }
    return 0;
}

// Gives the screen row and the columns to highlight for an element. A plain field yields its own
// length, and a grid that stripes its current row yields the full width of the area, borders
// included. Without an element the outputs stay untouched.
int sm_grid_cell_highlight_span(const SmElement *element, int *row, int *first, int *last)
{
    if (!element || !element->widget)
        return -1;
    *row = element->row;
    SmArea *area = sm_widget_grid(element->widget);
    SmGrid *grid = sm_grid_of(area);
    if (!grid) {
        *first = element->col;
        *last = element->col + element->widget->length - 1;
        return 0;
    }
    if (grid->stripe_current_row) {
        *first = area->first_col;
        *last = area->last_col;
        return 0;
    }
    GridColumnMember *member = membership(element->widget);
    // These are inner positions, and element->col is the screen column of position 0. A scrolled
    // column starting at 20 with width 8 covers 5 to 12 under an offset of 15; the clamping then
    // cuts off what lies outside the grid.
    int start = member->start - (is_frozen(grid, member) ? 0 : grid->h_offset);
    int end = start + member->width - 1;
    start = std::clamp(start, 0, std::max(0, grid->width - 1));
    end = std::clamp(end, 0, std::max(0, grid->width - 1));
    *first = start + element->col;
    *last = end + element->col;
    return 0;
}

// Turns a screen column into an offset inside the element's column, pulling a point outside the
// grid back to it. A point left of the cells gives the first character in view: a column beginning
// 3 positions off the left edge gives 3.
int sm_grid_cell_offset(const SmElement *element, int screen_column)
{
    SmGrid *grid = sm_grid_of(sm_widget_grid(element ? element->widget : nullptr));
    if (!grid)
        return element ? screen_column - element->col : 0;
    GridColumnMember *member = membership(element->widget);
    int c = member->start - (is_frozen(grid, member) ? 0 : grid->h_offset);
    if (screen_column < element->col)
        return c < 0 ? -c : 0;
    // The nearest limit wins. With c = 5, column width 8 and grid width 10, a point 20 positions
    // in gives min(12, 9, 20) - 5 = 4, the last character still in the grid.
    return std::min({c + member->width - 1, grid->width - 1, screen_column - element->col}) - c;
}

// Unlike sm_grid_cell_offset this does not pull the point to the column: it answers -1 unless the
// map puts one of this column's characters there.
int sm_grid_cell_offset_at(const SmElement *element, int screen_column)
{
    SmArea *area = sm_widget_grid(element ? element->widget : nullptr);
    SmGrid *grid = sm_grid_of(area);
    if (!grid || !grid->column_map)
        return -1;
    int p = screen_column - element->col;
    if (p < 0 || p >= grid->width)
        return -1;
    int k = grid->column_map[p];
    // The title band shows column 1, yet it counts as that column's cells just while the screen is
    // being edited.
    if (k == 1 && grid->row_titles == GRID_FIRST_COLUMN && !(area->head.owner->flags & SCR_EDITING))
        return -1;
    // An offset equal to the column's length is the separator after it, not a character.
    if (column_of_index(area, grid, k) != element->widget || grid->offset_map[p] >= element->widget->length)
        return -1;
    return grid->offset_map[p];
}

// Adds up the widths of the shown columns and their separators until the room beside the row
// titles is full. With a room of 20 and three columns of 8, it counts 8 + 1, 8 + 1 and then the 2
// that are left, and adds no separator at the edge.
int sm_grid_used_width(SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return 0;
    int room = grid->width - (grid->row_title_width ? grid->row_title_width + 1 : 0);
    if (room <= 0)
        return 0;
    int used = 0;
    int n = sm_grid_visible_columns(area);
    for (int i = 1; i <= n && used < room; i++) {
        int w = sm_grid_shown_column(area, i)->length;
        used += std::min(w, room - used);
        if (used < room)
            used++; // the separator
    }
    return used;
}

int sm_grid_hscroll_geometry(SmArea *area, int *row, int *column, int *length, int *thumb)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return -1;
    *row = area->last_row;
    *column = area->first_col + grid->frozen_width + 1;
    *length = grid->scroll_width;
    // A stored thumb takes precedence over the offset, and its sign is dropped here. Otherwise the
    // place is in proportion: length 12, offset 20 of 40 gives 10 * 20 / 40 + 1 = 6. It stays
    // within 1 to length - 2, and 0 means no thumb.
    if (grid->thumb)
        *thumb = std::abs(grid->thumb);
    else if (*length > 3 && grid->max_offset > 0 && grid->total_width >= grid->width)
        *thumb = grid->h_offset == 0 ? 1 : std::min(*length - 2, (*length - 2) * grid->h_offset / grid->max_offset + 1);
    else
        *thumb = 0;
    return 0;
}

void sm_grid_mark_scroll_dirty(SmArea *area)
{
    SmGrid *grid = sm_grid_of(area);
    SmScreen *screen = area ? area->head.owner : nullptr;
    if (!grid || !screen)
        return;
    // Frozen columns do not move, so the redraw begins after them. The bottom border row is
    // included when it carries the scroll bar.
    int first = area->first_col + grid->frozen_width + 1;
    int last_row = grid->hor_scroll_bar ? area->last_row : area->last_row - 1;
    for (int r = area->first_row + 1; r <= last_row; r++)
        sm_win_dirty_span(screen, r, first, area->last_col - first + 1);
    screen->flags |= SCR_RECOMPUTE_CURSOR;
}

// Marks the whole grid area, not just the rows of this column; a widget outside a grid is ignored.
void sm_grid_mark_rows_dirty(SmWidget *column)
{
    if (SmArea *area = sm_widget_grid(column))
        sm_area_mark_dirty(area);
}

// Scrolls by one column and returns 1 if the view moved, else 0. Columns are compared in
// unscrolled positions: with 6 frozen positions, columns starting at 6, 15 and 24 and offset 9,
// the view begins at 15, so a step right goes to offset 18 and a step left to offset 0.
int sm_grid_hscroll_column(SmArea *area, int right)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return 0;
    const int left_edge = grid->frozen_width;
    const int view = left_edge + grid->h_offset;
    int target = -1;
    int n = sm_grid_visible_columns(area);
    for (int i = 1; i <= n; i++) {
        GridColumnMember *member = membership(sm_grid_shown_column(area, i));
        if (right) {
            if (member->start > view) {
                target = member->start;
                break;
            }
        } else if (member->start >= left_edge && member->start < view) {
            // There is no break here: columns run in ascending order, so the last match is the
            // nearest start left of the view.
            target = member->start;
        }
    }
    if (!right && target < 0)
        target = left_edge;
    // When no column starts further right, the step goes to the end of the scroll range.
    int offset = target < 0 ? grid->max_offset : target - left_edge;
    if (right && offset <= grid->h_offset)
        offset = grid->max_offset;
    offset = std::clamp(offset, 0, grid->max_offset);
    if (offset == grid->h_offset)
        return 0;
    grid->h_offset = offset;
    // The stored thumb must be cleared before the geometry call, or that call would return the old
    // place instead of one worked out from the new offset.
    grid->thumb = 0;
    sm_grid_mark_scroll_dirty(area);
    sm_grid_build_maps(area);
    int row = 0, column = 0, length = 0, thumb = 0;
    sm_grid_hscroll_geometry(area, &row, &column, &length, &thumb);
    if (SmScreen *screen = area->head.owner)
        screen->flags |= SCR_RECOMPUTE_CURSOR;
    // Kept negative so that drawing has the place while sm_grid_follow_cursor, which stops on a
    // positive thumb, goes on working.
    grid->thumb = -thumb;
    return 1;
}

void sm_grid_follow_cursor(const SmElement *element)
{
    SmArea *area = sm_widget_grid(element ? element->widget : nullptr);
    SmGrid *grid = sm_grid_of(area);
    if (!grid || grid->thumb > 0)
        return;
    // The current occurrence is updated before the tests below, since a cursor move that needs no
    // scrolling still changes the current row.
    sm_grid_current_occ_from_element(element);
    SmWidget *widget = element->widget;
    GridColumnMember *member = membership(widget);
    const int cursor = std::max<int>(0, widget->cursor_offset);
    const bool frozen = is_frozen(grid, member);
    const int shown_start = member->start - (frozen ? 0 : grid->h_offset);
    const int c = shown_start + cursor;
    const bool visible = c >= 0 && c < grid->width && (frozen || c >= grid->frozen_width);
    const bool editing = area->head.owner && (area->head.owner->flags & SCR_EDITING);
    // Once a field has been followed, moving within its visible part does not scroll again, even
    // if the column is partly cut off.
    if (visible && element->field_no == grid->last_followed_field)
        return;
    const bool whole = frozen || (shown_start >= grid->frozen_width && shown_start + member->width <= grid->width);
    if (visible && whole) {
        if (!editing)
            grid->last_followed_field = element->field_no;
        return;
    }
    pi_control(PI_CTL_CARET_EVENT, 0, nullptr);
    grid->thumb = 0;
    if (!frozen) {
        const int p = member->start - grid->frozen_width;
        int offset = grid->h_offset;
        if (p < offset) {
            offset = p;
        } else if (p > offset) {
            // Starts from the offset that puts the column at the left edge, then looks for the
            // leftmost column start that still leaves the whole column in view. With a scroll
            // width of 20, columns of width 8 at 0, 9, 18 and 27 and the cursor in the last, 35 -
            // 18 = 17 fits, so the offset is 18. A column wider than the view keeps its own start.
            offset = p;
            int n = sm_grid_visible_columns(area);
            for (int i = 1; i <= n; i++) {
                GridColumnMember *other = membership(sm_grid_shown_column(area, i));
                if (is_frozen(grid, other) || other->start > member->start)
                    continue;
                int relative = other->start - grid->frozen_width;
                if (p + member->width - relative <= grid->scroll_width) {
                    offset = relative;
                    break;
                }
            }
        }
        // In a column too wide for the view the cursor may still be out of sight; this offset puts
        // it on the last inner position.
        if (p + cursor >= offset + grid->scroll_width)
            offset = p + cursor + grid->frozen_width - grid->width + 1;
        // The upper bound gives way to the offset just found, so keeping the cursor in view may
        // take the grid beyond max_offset.
        grid->h_offset = std::clamp(offset, 0, std::max(grid->max_offset, offset));
    }
    sm_grid_mark_scroll_dirty(area);
    sm_grid_build_maps(area);
    if (!editing)
        grid->last_followed_field = element->field_no;
}

const unsigned char *sm_grid_edit_find(const SmElement *element, int key, int *length)
{
    if (!element || !element->widget)
        return nullptr;
    // The column's own edit wins; the grid area's edit is the fallback, and a widget outside a
    // grid has none.
    if (const unsigned char *own = edit_find_sub(element->widget->head.ext, key, -1, length))
        return own;
    SmArea *area = sm_widget_grid(element->widget);
    return area ? edit_find_sub(area->head.ext, key, -1, length) : nullptr;
}

void sm_grid_draw_separators(SmScreen *window, SmArea *area, int from, int to, int character, unsigned attribute,
                             DisplayLine &out)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || !grid->column_map)
        return;
    const int origin = area->first_col + 1 + window->display_col_offset;
    for (int p = 0; p < grid->width; p++) {
        int k = grid->column_map[p];
        bool separator = false;
        if (k == 0)
            separator = grid->row_titles == GRID_AUTO_NUMBER && p == grid->row_title_width;
        else if (SmWidget *widget = column_of_index(area, grid, k))
            separator = grid->offset_map[p] == (k == 1 && grid->row_titles == GRID_FIRST_COLUMN
                                                    ? grid->row_title_width
                                                    : membership(widget)->width);
        if (separator && origin + p >= from && origin + p <= to)
            sm_line_put_fill(out, from, to, origin + p, character, 1, attribute);
    }
}

namespace {

// The striped current row of a grid: its current occurrence, when not selected, takes the
// text-selection attributes.
bool striped(SmArea *area, const SmGrid *grid, int occurrence, const SmElement *element)
{
    return grid->stripe_current_row && sm_grid_shown_column(area, 1) && occurrence == grid->current_occ &&
           !(element && (element->bits[2] & B2_SELECTED));
}

// The attribute of a body cell: the cell's drawn attribute, the select-on-entry pair for the
// current field, the striped current row, then the emphasis.
unsigned cell_attr(SmScreen *w, SmArea *area, const SmGrid *grid, SmElement *element, int occurrence, int emphasised)
{
    unsigned a = sm_elem_draw(element);
    if (w == sm_cur_screen && w->current_element == element && !(w->flags & SCR_EDITING) && sm_fld_select_on_entry())
        a = sm_text_select_attr(a);
    if (striped(area, grid, occurrence, element))
        a = sm_text_select_attr(a);
    return sm_emphasis_attr(a, emphasised, 1);
}

// One body cell character of a column at an offset inside it: the cell text from the column's
// shift on; hidden text shows the fill character over its significant part.
unsigned char cell_char(const FieldRef &ref, const SmWidget *widget, int offset, unsigned &attr)
{
    int shift = 0;
    if (const auto *record = reinterpret_cast<const ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT)))
        shift = record->offset;
    const int length = ref.data ? ref.length : 0;
    const int position = shift + offset;
    unsigned char ch = position < length ? static_cast<unsigned char>(ref.data[position]) : ' ';
    if (attr & SM_ATTR_BLANK) {
        // Trailing blanks are not filled: abc followed by two blanks shows three fill characters,
        // while a blank between characters is filled. The blank bit is then taken out of the
        // caller's attribute so that the fill characters can be seen.
        int significant = length;
        while (significant > 0 && ref.data[significant - 1] == ' ')
            significant--;
        ch = static_cast<unsigned char>(position < significant ? sm_field_fill_char(widget) : ' ');
        attr &= ~SM_ATTR_BLANK;
    }
    return ch ? ch : ' ';
}

// The cell reference of a column on one body row, made once per column as the row is walked.
struct RowCells {
    SmArea *area;
    int occurrence;
    int column = -1; // the shown column the reference holds, -1 none
    bool valid = false;
    FieldRef ref{};
    RowCells(SmArea *a, int occ) : area(a), occurrence(occ) { fref_init(&ref); }
    ~RowCells() { fref_release(&ref, 0); }
    // A copy would release the same reference a second time in its destructor.
    RowCells(const RowCells &) = delete;
    RowCells &operator=(const RowCells &) = delete;
    const FieldRef *at(int shown_column)
    {
        // The old text is released before sm_grid_cell_text initialises the reference anew. The
        // column is noted even if the read fails, so a failed cell is not tried again for each of
        // its characters.
        if (shown_column != column) {
            fref_release(&ref, 0);
            column = shown_column;
            valid = sm_grid_cell_text(&ref, area, occurrence, shown_column) != nullptr;
        }
        return valid ? &ref : nullptr;
    }
};

} // namespace

// Draws one screen row of the grid into a display line, clipped to display columns lo to hi. The
// box goes first and the later parts are put over it. Border rows and the rule under the titles
// return early; a title or body row adds its piece of the vertical bar and is then filled position
// by position from the maps.
void sm_draw_grid(SmScreen *w, SmArea *area, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    SmGrid *grid = sm_grid_of(area);
    if (!grid || row < area->first_row || row > area->last_row)
        return;
    const int left = area->first_col + w->display_col_offset;
    const int right = area->last_col + w->display_col_offset;
    if (right < lo || left > hi)
        return;
    sm_draw_box(w, area, row, lo, hi, emphasised, out);
    const unsigned grid_attr = sm_box_attr(area, emphasised);
    // The blank bit is removed so that titles and separators stay visible when the area's
    // attribute hides text; the scroll bars drop the underline as well.
    const unsigned plain = sm_emphasis_attr(area->attr, emphasised, 1) & ~SM_ATTR_BLANK;
    const unsigned bar_attr = plain & ~SM_ATTR_UNDERLN;
    const bool rules = grid->column_separators != 0;
    const int style = area->style;
    const int separator = rules ? sm_box_char(style, 9) : ' ';
    const unsigned separator_attr = rules ? grid_attr : plain;
    if (row == area->first_row) {
        if (rules)
            sm_grid_draw_separators(w, area, lo, hi, sm_box_char(style, 0), grid_attr, out);
        return;
    }
    if (row == area->last_row) {
        if (rules)
            sm_grid_draw_separators(w, area, lo, hi, sm_box_char(style, 4), grid_attr, out);
        int bar_row = 0, column = 0, length = 0, thumb = 0;
        if (grid->hor_scroll_bar && sm_grid_shown_column(area, 1) &&
            sm_grid_hscroll_geometry(area, &bar_row, &column, &length, &thumb) == 0 && length > 1)
            sm_draw_hbar(out, lo, hi, column + w->display_col_offset, length, bar_attr, thumb > 0 ? thumb : -1);
        return;
    }
    const bool titles = grid->column_titles != 0;
    if (titles && grid->row_separators && row == area->first_row + 2) {
        sm_line_put_fill(out, lo, hi, left, sm_box_char(style, 1), 1, grid_attr);
        sm_line_put_fill(out, lo, hi, left + 1, sm_box_char(style, 6), right - left - 1, grid_attr);
        sm_line_put_fill(out, lo, hi, right, sm_box_char(style, 3), 1, grid_attr);
        if (rules)
            sm_grid_draw_separators(w, area, lo, hi, sm_box_char(style, 2), grid_attr, out);
        return;
    }
    int index = row - area->first_row - 1; // 0: title row when the grid has titles
    // With titles and row separators and the area starting at row 4, row 5 is the title row, row 6
    // the rule and row 7 body row 0. Without titles row 5 is body row 0. The title row itself gets
    // a negative body.
    int body = titles ? index - 1 - (grid->row_separators ? 1 : 0) : index;
    if (grid->vert_scroll_bar && body >= 0 && body < grid->onscreen_rows) {
        // The bar of the grid's rows, in the right border.
        if (SmWidget *first = sm_grid_shown_column(area, 1)) {
            int thumb = first->scroll ? first->scroll->thumb : 255;
            // The first and last body rows carry the bar's end characters, so thumb 0 marks the
            // second body row; 255 gives all the rows between the ends the same character.
            int which = body == 0 ? 4 : body == grid->onscreen_rows - 1 ? 5 : (thumb == 255 || body == thumb + 1) ? 7 : 6;
            sm_line_put_fill(out, lo, hi, right, sm_bar_char(which), 1, bar_attr);
        }
    }
    const int first_inner = std::max(lo, left + 1), last_inner = std::min(hi, right - 1);
    if (first_inner > last_inner || !grid->column_map)
        return;
    const int origin = left + 1;
    const bool title_row = titles && index == 0;
    const int occurrence = body + first_shown_occurrence(area);
    const bool first_column_titles = grid->row_titles == GRID_FIRST_COLUMN;
    RowCells cells(area, occurrence);
    // The row title stands in the area's attribute, striped with the row it names.
    unsigned title_attr = plain;
    char row_title[512] = "";
    int row_title_length = 0;
    if (!title_row && body >= 0) {
        SmWidget *first = sm_grid_column(area, 1);
        const SmElement *element = first && body < first->element_count ? first->first + body : nullptr;
        if (striped(area, grid, occurrence, element))
            title_attr = sm_emphasis_attr(sm_text_select_attr(area->attr), emphasised, 1) & ~SM_ATTR_BLANK;
        const int length = sm_grid_row_title(area, occurrence, nullptr);
        // A title that would not fit the buffer with its terminator is left out, and its cells are
        // drawn blank.
        if (length > 0 && length < static_cast<int>(sizeof row_title))
            row_title_length = std::max(0, sm_grid_row_title(area, occurrence, row_title));
    }
    for (int p = 0; p < grid->width; p++) {
        const int at = origin + p;
        if (at < first_inner || at > last_inner)
            continue;
        const int k = grid->column_map[p];
        const int offset = grid->offset_map[p];
        unsigned char ch = ' ';
        const bool numbers = grid->row_titles == GRID_AUTO_NUMBER && p <= grid->row_title_width;
        // Index 0 means no column is here: the position belongs to the row numbers, to the
        // separator after them, or to the empty space beyond the last column.
        if (k == 0) {
            if (numbers && p == grid->row_title_width)
                sm_line_put_fill(out, lo, hi, at, separator, 1, separator_attr);
            else if (numbers && !title_row && body >= 0 && p < row_title_length)
                sm_line_put_fill(out, lo, hi, at, row_title[p] ? row_title[p] : ' ', 1, title_attr);
            else
                sm_line_put_fill(out, lo, hi, at, ' ', 1, numbers && !title_row ? title_attr : plain);
            continue;
        }
        SmWidget *widget = column_of_index(area, grid, k);
        if (!widget)
            continue;
        const bool band = k == 1 && first_column_titles;
        const int width = band ? grid->row_title_width : membership(widget)->width;
        if (offset >= width) {
            sm_line_put_fill(out, lo, hi, at, separator, 1, separator_attr);
            continue;
        }
        if (title_row) {
            // The title row: each column's title, with its sort arrow in the last cell.
            char title[512];
            int shown = band ? sm_grid_column_title(area, 0, title)
                             : sm_grid_column_title(area, k - (first_column_titles ? 1 : 0), title);
            if (shown > offset)
                ch = static_cast<unsigned char>(title[offset]);
            // The arrow replaces the title character in the column's last cell, so a title as long
            // as the column loses its end.
            if (offset == width - 1)
                if (int arrow = title_arrow(widget))
                    ch = sm_bar_char(arrow == 1 ? 4 : 5);
            sm_line_put_fill(out, lo, hi, at, ch ? ch : ' ', 1, plain);
            continue;
        }
        if (band) {
            if (body >= 0 && offset < row_title_length && row_title[offset])
                ch = static_cast<unsigned char>(row_title[offset]);
            sm_line_put_fill(out, lo, hi, at, ch, 1, title_attr);
            continue;
        }
        // Rows beyond the column's elements keep what the box drawing put there.
        if (body < 0 || body >= widget->element_count)
            continue;
        const FieldRef *ref = cells.at(k - (first_column_titles ? 1 : 0));
        SmElement *element = ref ? fref_element(ref) : nullptr;
        // Without a readable cell, or an element in its reference, the element on this body row
        // supplies the attribute; an unreadable cell is drawn blank.
        if (!element)
            element = widget->first + body;
        unsigned attr = cell_attr(w, area, grid, element, occurrence, emphasised);
        ch = ref ? cell_char(*ref, widget, offset, attr) : ' ';
        sm_line_put_fill(out, lo, hi, at, ch, 1, attr);
    }
}
