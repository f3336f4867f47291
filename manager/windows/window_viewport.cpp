// Viewports, screen and display size, the emergency exit (see window_viewport.h).
//
// A viewport is stored in screen coordinates (first and last visible row and column) plus the
// display position of the screen's row and column 0, so display row = screen row + row offset.
// In character mode a bordered window draws its border on the viewport's edge cells.
#include "manager/windows/window_viewport.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "manager/input/motion.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "manager/term/video_key_setup.h"
#include "manager/windows/window_stack.h"
#include "ksl/calls/ksl_call.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/pi_flags.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_errout.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_startup.h"

namespace {

constexpr int kPiLimit = 254;
constexpr int kMaxScreen = 254;
constexpr int kEditResizeFunction = 8;
constexpr int kMessageCancelled = 32770;
constexpr int kCancelStatus = 1;

int reserved_top;
SmScreenSupplyHook supply_hook;
SmDisplayResizeListener resize_listeners[4];

int clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

bool character_mode() { return !pi_control_installed(); }

// Keeps the cursor row or column inside [first, last] of the viewport; edges count as inside
// only where the viewport reaches the screen's edge.
bool inside(int cursor, int first, int last, int screen_last)
{
    if (cursor < first || cursor > last)
        return false;
    if (cursor == first && first != 0)
        return false;
    if (cursor == last && last != screen_last)
        return false;
    return true;
}

} // namespace

extern "C" {

void sm_viewport(int row, int column, int rows, int columns, int row_offset, int column_offset)
{
    sm_viewport_set(sm_cur_screen, row, column, rows, columns, row_offset, column_offset);
}

int sm_resize(int rows, int columns)
{
    if (rows < 1 || rows > kMaxScreen || columns < 1 || columns > kMaxScreen)
        return -1;
    // The rows given are the terminal's: the status line takes its lines from them.
    const int old_usable = sm_display_rows();
    const int usable = sm_video_usable_lines(rows);
    sm_display_set_size(usable, columns);
    const int status_position = sm_option(SMSGPOS, SM_OPTION_QUERY);
    if (status_position == old_usable + 1 || status_position > usable + 1)
        sm_option(SMSGPOS, usable + 1);
    for (SmScreen *w = sm_base_form; w; w = w->above) {
        if (w->view_first_row == 255)
            continue;
        sm_viewport_set(w, w->view_first_row + w->display_row_offset, w->view_first_col + w->display_col_offset,
                        w->view_last_row - w->view_first_row + 1, w->view_last_col - w->view_first_col + 1,
                        w->view_first_row, w->view_first_col);
    }
    // A character-mode menu bar spans the display: it is made again for the new width.
    if (SmMenuDriver driver = sm_menu_driver())
        driver(3, 0, nullptr);
    sm_rescreen();
    for (SmDisplayResizeListener listener : resize_listeners)
        if (listener)
            listener();
    return 0;
}

int sm_display_follow_terminal(void)
{
    // A window system lays its windows out itself; a size fixed in the environment stays.
    if (pi_control_installed() || !pi_io_installed())
        return 0;
    for (const char *fixed : {"LINES", "COLUMNS"})
        if (const char *value = std::getenv(fixed); value && *value)
            return 0;
    PiWindowSize size{0, 0};
    if (pi_io(PI_IO_WINDOW_SIZE, 0, &size, 0) <= 0 || size.rows < 2 || size.columns < 2)
        return 0;
    const int rows = std::min(size.rows, kMaxScreen);
    const int columns = std::min(size.columns, kMaxScreen);
    const int old_rows = sm_display_rows(), old_columns = sm_display_cols();
    if (sm_video_usable_lines(rows) == old_rows && columns == old_columns)
        return 0;
    if (sm_resize(rows, columns) != 0)
        return 0;
    // A larger display shows again what a smaller one cut off: viewports that show less than
    // their screen, or that were scrolled to follow the cursor, grow back as far as the display
    // allows from the screen's top left corner (the cursor is followed again before the next key).
    if (sm_display_rows() > old_rows || sm_display_cols() > old_columns) {
        for (SmScreen *w = sm_base_form; w; w = w->above) {
            if (w->view_first_row == 255)
                continue;
            const int shown_rows = w->view_last_row - w->view_first_row + 1;
            const int shown_columns = w->view_last_col - w->view_first_col + 1;
            if (w->view_first_row == 0 && w->view_first_col == 0 && shown_rows >= w->rows && shown_columns >= w->cols)
                continue;
            sm_viewport_set(w, w->view_first_row + w->display_row_offset, w->view_first_col + w->display_col_offset,
                            w->rows, w->cols, 0, 0);
        }
        sm_rescreen();
    }
    return 1;
}

void sm_cancel(int ignored)
{
    (void)ignored;
    sm_reset_runtime();
    sm_err_print(nullptr, 0);
    sm_err_print(sm_msg_get(kMessageCancelled), 1);
    // A cancelled run is a failed run: callers and scripts must see it in the exit status.
    std::exit(kCancelStatus);
}

SmScreenSupplyHook sm_screen_supply_hook(SmScreenSupplyHook hook)
{
    SmScreenSupplyHook previous = supply_hook;
    supply_hook = hook;
    return previous;
}

int sm_screen_supply_call(int operation, void *after, void *request)
{
    return supply_hook ? supply_hook(operation, after, request) : 0;
}

} // extern "C"

void sm_display_resize_listen(SmDisplayResizeListener listener)
{
    for (SmDisplayResizeListener &slot : resize_listeners) {
        if (slot == listener)
            return;
        if (!slot) {
            slot = listener;
            return;
        }
    }
}

int sm_reserved_top_lines() { return reserved_top; }
void sm_reserved_top_lines_set(int lines) { reserved_top = lines < 0 ? 0 : lines; }

namespace {

// What the presentation interface is told of a viewport: the window and a first and last row
// and column (the old ones for a placement, the wanted ones for a scroll request).
struct ViewportRequest {
    SmScreen *window;
    int first_row, first_col, last_row, last_col;
};

} // namespace

int sm_viewport_set(SmScreen *w, int row, int column, int rows, int columns, int row_offset, int column_offset)
{
    if (!w)
        return 0;
    const bool pi = !character_mode();
    const int usable_lines = pi ? kPiLimit : sm_display_rows();
    const int usable_columns = pi ? kPiLimit : sm_display_cols();
    const int b = sm_win_bordered(w) ? 1 : 0;

    if (rows <= 0)
        rows = w->rows;
    if (rows < 3)
        rows = 3;
    rows = std::min(rows, usable_lines - reserved_top);
    rows = std::min(rows, static_cast<int>(w->rows));
    if (rows < 1)
        rows = 1;
    row = std::min(row, usable_lines - rows);
    row = std::max(row, reserved_top);
    row = std::max(row, 0);
    row_offset = clamp(row_offset - b, 0, w->rows - rows);

    if (columns <= 0)
        columns = w->cols;
    if (columns < 6)
        columns = 6;
    columns = std::min(columns, usable_columns);
    columns = std::min(columns, static_cast<int>(w->cols));
    if (columns < 1)
        columns = 1;
    column = clamp(column, 0, std::max(usable_columns - columns, 0));
    column_offset = clamp(column_offset - b, 0, w->cols - columns);

    const int first_row = row_offset, last_row = row_offset + rows - 1;
    const int first_col = column_offset, last_col = column_offset + columns - 1;
    const int display_row = row - row_offset, display_col = column - column_offset;
    if (w->view_first_row == first_row && w->view_last_row == last_row && w->view_first_col == first_col &&
        w->view_last_col == last_col && w->display_row_offset == display_row && w->display_col_offset == display_col)
        return 0;
    int old[4] = {w->view_first_row, w->view_first_col, w->view_last_row, w->view_last_col};
    if (!pi && w->view_first_row != 255)
        sm_win_mark_rect(w);
    w->view_first_row = static_cast<unsigned char>(first_row);
    w->view_last_row = static_cast<unsigned char>(last_row);
    w->view_first_col = static_cast<unsigned char>(first_col);
    w->view_last_col = static_cast<unsigned char>(last_col);
    w->display_row_offset = static_cast<short>(display_row);
    w->display_col_offset = static_cast<short>(display_col);
    sm_display_changed();
    if (!pi) {
        sm_win_mark_rect(w);
    } else {
        ViewportRequest request{w, old[0], old[1], old[2], old[3]};
        pi_control(PI_CTL_FORM_PLACEMENT, 0, &request);
    }
    if (w == sm_cur_screen)
        sm_viewport_fit_cursor();
    return 0;
}

void sm_viewport_fit_cursor()
{
    SmScreen *w = sm_cur_screen;
    if (!w || w->view_first_row == 255)
        return;
    w->flags |= SCR_RECOMPUTE_CURSOR;
    sm_win_cursor_update(w);
    if (inside(w->cursor_row, w->view_first_row, w->view_last_row, w->rows - 1) &&
        inside(w->cursor_col, w->view_first_col, w->view_last_col, w->cols - 1))
        return;
    // From a field, the cursor goes to the first field inside the viewport that it may enter,
    // looking round the table once from the field it is on.
    if (SmElement *from = w->current_element; from && w->element_count > 0) {
        const int start = from->field_no >= 1 ? from->field_no - 1 : 0;
        for (int k = 0; k < w->element_count; k++) {
            const int index = (start + k) % w->element_count;
            SmElement *e = w->elements[index];
            if (!e || !e->widget || e->row < w->view_first_row || e->row > w->view_last_row)
                continue;
            // A grid column covers the cells it shows in the grid, not its own place.
            int first = e->col, last = e->col + e->widget->length - 1;
            if (auto *cell = reinterpret_cast<GridColumnMember *>(ext_find(e->widget->head.ext, EXT_GRID_COLUMN));
                cell && cell->last_cell_col >= cell->first_cell_col) {
                first = cell->first_cell_col;
                last = cell->last_cell_col;
            }
            if (last < w->view_first_col || first > w->view_last_col)
                continue;
            if (sm_fld_can_enter(index, 0, 0) != 1)
                continue;
            sm_gofield(e->field_no);
            break;
        }
        if (sm_cur_screen != w)
            return;
        w->flags |= SCR_RECOMPUTE_CURSOR;
        sm_win_cursor_update(w);
    }
    const int b = sm_win_bordered(w) ? 1 : 0;
    int row = w->cursor_row, col = w->cursor_col;
    if (row <= w->view_first_row && w->view_first_row != 0)
        row = w->view_first_row + b;
    if (row >= w->view_last_row && w->view_last_row != w->rows - 1)
        row = w->view_last_row - b;
    if (col <= w->view_first_col && w->view_first_col != 0)
        col = w->view_first_col + b;
    if (col >= w->view_last_col && w->view_last_col != w->cols - 1)
        col = w->view_last_col - b;
    if (row != w->cursor_row || col != w->cursor_col)
        sm_cursor_to_pos(row, col);
}

namespace {

// The shift of one axis that brings the cursor into view.
int follow_shift(int first, int count, int cursor)
{
    if (cursor < first)
        return (cursor - first) - count * 89 / 144;
    if (cursor >= first + count)
        return (cursor - first) - count * 55 / 144;
    return 0;
}

} // namespace

void sm_viewport_follow_cursor(SmScreen *w)
{
    if (!w || w->view_first_row == 255)
        return;
    w->flags |= SCR_RECOMPUTE_CURSOR;
    sm_win_cursor_update(w);
    if (w->cursor_row >= w->rows || w->cursor_col >= w->cols)
        return;
    const bool bordered = character_mode() && sm_win_bordered(w);
    auto axis = [&](int first, int last, int total, int cursor) {
        const int count = last - first + 1;
        int shift = follow_shift(first, count, cursor);
        if (shift != 0 && bordered) {
            if (last + shift == cursor && last + shift < total - 1)
                shift++;
            else if (first + shift == cursor && cursor != 0)
                shift--;
        }
        int new_first = clamp(first + shift, 0, total - count);
        return new_first - first;
    };
    int row_shift = axis(w->view_first_row, w->view_last_row, w->rows, w->cursor_row);
    int col_shift = axis(w->view_first_col, w->view_last_col, w->cols, w->cursor_col);
    if (SmElement *e = w->current_element) {
        const int width = e->widget ? e->widget->length : 1;
        const int visible = w->view_last_col - w->view_first_col + 1 - (bordered ? 2 : 0);
        const int first = w->view_first_col + col_shift + (bordered ? 1 : 0);
        const int last = w->view_last_col + col_shift - (bordered ? 1 : 0);
        if (width <= visible) {
            if (e->col < first)
                col_shift -= first - e->col;
            else if (e->col + width - 1 > last)
                col_shift += e->col + width - 1 - last;
            col_shift = clamp(w->view_first_col + col_shift, 0, w->cols - (w->view_last_col - w->view_first_col + 1)) -
                        w->view_first_col;
        }
    }
    if (!character_mode()) {
        // The presentation interface scrolls the form itself: it is told what should show.
        ViewportRequest request{w, w->view_first_row + row_shift, w->view_first_col + col_shift,
                                  w->view_last_row + row_shift, w->view_last_col + col_shift};
        pi_control(PI_CTL_SCROLL_REQUEST, 0, &request);
        return;
    }
    if (row_shift == 0 && col_shift == 0)
        return;
    const int b = bordered ? 1 : 0;
    sm_viewport_set(w, w->view_first_row + w->display_row_offset, w->view_first_col + w->display_col_offset,
                    w->view_last_row - w->view_first_row + 1, w->view_last_col - w->view_first_col + 1,
                    w->view_first_row + row_shift + b, w->view_first_col + col_shift + b);
}

void sm_screen_extent(SmScreen *w, int *rows, int *columns)
{
    int last_row = 0, last_col = 0;
    for (int i = 0; i < w->element_count; i++) {
        if (SmElement *e = w->elements[i]; e && e->widget) {
            ElemBounds bounds = sm_elem_bounds(e);
            last_row = std::max(last_row, bounds.last_row);
            last_col = std::max(last_col, bounds.last_col);
        }
    }
    for (SmLabel *label = w->labels; label; label = label->next) {
        if (label->kind == SM_LABEL_UNLISTED)
            continue;
        last_row = std::max(last_row, static_cast<int>(label->row));
        last_col = std::max(last_col, label->col + label->length - 1);
    }
    for (SmArea *a = w->areas; a; a = a->next) {
        last_row = std::max(last_row, static_cast<int>(a->last_row));
        if (!(a->flags & AREA_LAYOUT))
            last_col = std::max(last_col, static_cast<int>(a->last_col));
    }
    int b = (w->style & 0x80) ? 1 : 0;
    *rows = clamp(last_row + 1 + b, 1, kMaxScreen);
    *columns = clamp(last_col + 1 + b, 1, kMaxScreen);
}

void sm_screen_min_size(SmScreen *w, int *rows, int *columns)
{
    sm_screen_extent(w, rows, columns);
    // Contents that already overrun the screen (a border round a full screen) never make a
    // shrinking screen grow.
    *rows = std::min(*rows, static_cast<int>(w->rows));
    *columns = std::min(*columns, static_cast<int>(w->cols));
}

namespace {

// The screen takes the size: raised to what its contents need when it shrinks (bit 1 rows, bit
// 2 columns); layout areas span the new width; the old and the new rectangle are drawn.
int sm_screen_size_apply(SmScreen *w, int rows, int columns)
{
    int result = 0;
    if (rows < w->rows || columns < w->cols) {
        int least_rows = 0, least_columns = 0;
        sm_screen_min_size(w, &least_rows, &least_columns);
        if (rows < least_rows)
            rows = least_rows, result |= 1;
        if (columns < least_columns)
            columns = least_columns, result |= 2;
    }
    if (rows == w->rows && columns == w->cols)
        return result;
    for (SmArea *a = w->areas; a; a = a->next)
        if (a->flags & AREA_LAYOUT) {
            a->first_col = 0;
            a->last_col = static_cast<unsigned char>(columns - 1);
        }
    int old_rows = w->rows, old_columns = w->cols;
    if (character_mode() && w->view_first_row != 255)
        sm_win_mark_rect(w);
    w->rows = static_cast<unsigned char>(rows);
    w->cols = static_cast<unsigned char>(columns);
    if (character_mode()) {
        sm_win_mark_rect(w);
        sm_display_changed();
    } else {
        sm_screen_size_tell(w, old_rows, old_columns);
    }
    return result;
}

// The screen's resize function (its edit 8), null when it has none or is being designed.
const char *resize_function(const SmScreen *w)
{
    if (w->flags & SCR_EDITING)
        return nullptr;
    const char *name = edit_text_raw(w->head.ext, kEditResizeFunction);
    return name && *name ? name : nullptr;
}

} // namespace

void sm_screen_forget_pi_layout(SmScreen *w)
{
    for (int flag : {14, 24, 13, 25}) {
        pi_flag_set(w, flag, 0, nullptr);
        pi_control(PI_CTL_PROP_CHANGED, flag, w);
    }
}

int sm_screen_size_tell(SmScreen *w, int old_rows, int old_columns)
{
    SmScreenSizeRequest request{w, old_rows, old_columns, w->rows, w->cols};
    return pi_control(PI_CTL_FORM_VIEWPORT_CHANGED, 0, &request);
}

int sm_screen_resize(SmScreen *w, int rows, int columns)
{
    if (!w || rows < 1 || rows > kMaxScreen || columns < 1 || columns > kMaxScreen)
        return -1;
    const char *function = resize_function(w);
    if (rows == w->rows && columns == w->cols && (character_mode() || !function))
        return 0;
    int result = 0;
    if (function) {
        // The function sees the screen at the larger of both sizes, so that what it moves
        // still fits, and is told the old and the new size.
        const std::string call = std::string(function) + " " + std::to_string(w->rows) + " " + std::to_string(w->cols) +
                                 " " + std::to_string(rows) + " " + std::to_string(columns);
        result |= sm_screen_size_apply(w, std::max(rows, static_cast<int>(w->rows)), std::max(columns, static_cast<int>(w->cols)));
        if (!character_mode())
            sm_screen_forget_pi_layout(w);
        SmScreen *previous = screen_set_current(w);
        auto on_stack = [](const SmScreen *s) { return s && window_position(s) < sm_wcount(); };
        const bool previous_shown = on_stack(previous), shown = on_stack(w);
        KslResult answer;
        ksl_call_by_name(call.c_str(), &answer);
        // A window the function closed is not made current again, nor resized.
        if (!previous_shown || on_stack(previous))
            screen_set_current(previous);
        if (shown && !on_stack(w))
            return -1;
    }
    result |= sm_screen_size_apply(w, rows, columns);
    if (w->view_first_row != 255)
        sm_viewport_set(w, w->view_first_row + w->display_row_offset, w->view_first_col + w->display_col_offset,
                        rows, columns, w->view_first_row, w->view_first_col);
    return result;
}

int sm_screen_resize_hooked(int rows, int columns)
{
    SmScreen *w = sm_cur_screen;
    if (!w)
        return -1;
    if (character_mode() && rows == w->rows && columns == w->cols)
        return 0;
    SmResizeRequest request{w, &rows, &columns};
    if (sm_screen_supply_call(4, nullptr, &request) != 0)
        return 4;
    int result = sm_screen_resize(w, rows, columns);
    sm_screen_supply_call(4, reinterpret_cast<void *>(1), &request);
    return result;
}
