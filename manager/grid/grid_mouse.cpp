// The character-mode mouse over a grid: presses on its vertical and horizontal scroll bars and
// drags of their thumbs, columns moved by their titles and sized by the separator after them,
// and the column click (sort or a function) shared with the presentation layer's header clicks.
#include "manager/grid/grid_mouse.h"

#include "foundation/hooks/find_function.h"
#include "ksl/calls/ksl_call.h"
#include "ksl/calls/ksl_engine.h"
#include "ksl/calls/ksl_invoke.h"
#include "property/core/pr_request.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_prop.h"
#include "manager/grid/grid_draw.h"
#include "manager/mouse/mouse_internal.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/windows/window_stack.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_texts.h"
#include "property/fset/fset_layout.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_lifecycle.h"
#include "vnt/sm_motion.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_ids.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_array.h"
#include "vnt/sm_install.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr unsigned kMarkerAttribute = 135;

int first_occurrence(SmWidget *column) { return column && column->scroll ? column->scroll->store.first_displayed : 1; }

} // namespace

int sm_grid_mouse_vscroll(SmArea *area, int row, int column)
{
    (void)column;
    SmGrid *grid = sm_grid_of(area);
    SmWidget *first = sm_grid_column(area, 1);
    if (!grid || !first || !first->scroll)
        return 0;
    const int top = sm_grid_first_data_row(area), bottom = top + grid->onscreen_rows - 1;
    const int track = grid->onscreen_rows - 3;
    const int field = first->first->field_no;
    const int before = first_occurrence(first);
    int delta = 0;
    if (row == top)
        delta = -1;
    else if (row == bottom)
        delta = 1;
    else if (track > 0) {
        int thumb = sm_scroll_thumb(first->scroll);
        int thumb_row = thumb == 255 ? -1 : top + thumb + 1;
        if (row < thumb_row)
            delta = -track;
        else if (row > thumb_row)
            delta = track;
        else
            // On the thumb: the rows follow the pointer along the bar until the button is up.
            sm_mouse_track([&](const MouseEventView &now) {
                if (now.window != area->head.owner || now.window_column != area->last_col)
                    return;
                const int v = std::clamp(now.window_row - top - 1, 0, track);
                const int range = sm_scroll_thumb_range(first->scroll);
                const int wanted = (v * range + track / 2) / track + 1;
                if (wanted != first_occurrence(first) && sm_rscroll(field, wanted - first_occurrence(first)) != 0)
                    sm_area_mark_dirty(area);
            });
    }
    if (delta)
        sm_rscroll(field, delta);
    return first_occurrence(first) != before ? 1 : 0;
}

int sm_grid_mouse_hscroll(SmArea *area, int row, int column)
{
    (void)row;
    SmGrid *grid = sm_grid_of(area);
    if (!grid)
        return 0;
    int bar_row = 0, first = 0, length = 0, thumb = 0;
    sm_grid_hscroll_geometry(area, &bar_row, &first, &length, &thumb);
    if (length < 2 || ((length < 4 || thumb == 0) && grid->h_offset == 0 && column != first + length - 1))
        return 0;
    if (column <= first) {
        sm_grid_hscroll_column(area, 0);
    } else if (column >= first + length - 1) {
        sm_grid_hscroll_column(area, 1);
    } else if (thumb > 0 && column != first + thumb) {
        sm_grid_hscroll_column(area, column > first + thumb ? 1 : 0);
    } else if (thumb > 0) {
        // The thumb dragged: the offset follows its place on the track, the cursor's cell is
        // not brought back into view while it moves (a positive thumb).
        grid->thumb = thumb;
        sm_mouse_track([&](const MouseEventView &now) {
            if (now.window != area->head.owner || now.window_row != bar_row)
                return;
            const int position = std::clamp(now.window_column - first, 1, length - 2);
            const int offset = position >= length - 2 ? grid->max_offset
                                                      : (position - 1) * grid->max_offset / std::max(1, length - 2);
            grid->thumb = position;
            if (offset != grid->h_offset) {
                grid->h_offset = offset;
                sm_grid_build_maps(area);
                sm_grid_mark_scroll_dirty(area);
            }
            sm_area_mark_dirty(area);
        });
        grid->thumb = -std::abs(grid->thumb);
        if (SmScreen *screen = area->head.owner)
            screen->flags |= SCR_RECOMPUTE_CURSOR;
    }
    return 1;
}

namespace {

// The markers of a column drag: display texts "*" that are not saved with the screen.
struct Markers {
    std::vector<SmLabel *> labels;
    void add(SmScreen *screen, int row, int column)
    {
        if (SmLabel *label = sm_label_new(screen, row, column, 1, kMarkerAttribute, "*")) {
            label->flags = 1;
            labels.push_back(label);
        }
    }
    void shift(int by)
    {
        for (SmLabel *label : labels)
            sm_label_move(label, label->row, label->col + by);
    }
    ~Markers()
    {
        for (SmLabel *label : labels)
            sm_label_free(label);
    }
};

GridColumnMember *membership(const SmWidget *widget)
{
    return widget ? reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN)) : nullptr;
}

// The inner position where a column's cells start as shown (scrolled for scrolling columns).
int shown_start(const SmGrid *grid, const GridColumnMember *member)
{
    return member->start < grid->frozen_width ? member->start : member->start - grid->h_offset;
}

// The shown columns whose cells lie right of the frozen part.
int scrolling_columns(SmArea *area, const SmGrid *grid)
{
    int count = 0;
    for (int n = 1; SmWidget *widget = sm_grid_shown_column(area, n); n++)
        if (membership(widget)->start >= grid->frozen_width)
            count++;
    return count;
}

} // namespace

int sm_grid_mouse_drag_column(SmArea *area, SmWidget *column, int move, int (*callback)(int, SmScreen *))
{
    SmGrid *grid = sm_grid_of(area);
    GridColumnMember *member = membership(column);
    SmScreen *screen = area ? area->head.owner : nullptr;
    if (!grid || !member || member->grid != area || !screen)
        return 0;
    const int inner = area->first_col + 1;
    const int top = area->first_row + 1, bottom = area->last_row - 1;
    const int cell_start = inner + shown_start(grid, member);
    const MouseEventView pressed = sm_mouse_event();
    // Where the pointer may go: a resize keeps at least one character, a move stays right of
    // the part that never scrolls.
    const int lowest = move ? inner + (screen->flags & SCR_EDITING ? grid->row_title_width : grid->frozen_width)
                            : cell_start + 1;
    const int highest = screen->cols - 1;
    const bool refused = move && (member->start < grid->frozen_width || sm_grid_visible_columns(area) < 2 ||
                                  grid->width <= grid->frozen_width || scrolling_columns(area, grid) < 2);
    Markers markers;
    if (!move) {
        markers.add(screen, top, cell_start + member->width);
        markers.add(screen, bottom, cell_start + member->width);
    }
    int x = std::clamp(pressed.window_column, lowest, highest);
    const int start_x = x;
    bool moved = false;
    sm_mouse_track([&](const MouseEventView &now) {
        if (now.window != screen || now.window_row < top || now.window_row > bottom)
            return;
        const int to = std::clamp(now.window_column, lowest, highest);
        if (to == x)
            return;
        if (!moved && move && !refused)
            for (int row : {top, bottom})
                for (int edge : {cell_start - 1, cell_start + member->width})
                    markers.add(screen, row, edge);
        moved = true;
        if (!refused)
            markers.shift(to - x);
        x = to;
    });
    if (refused && moved)
        return 0;
    if (!moved) {
        if (move)
            sm_grid_column_click(column->first->field_no);
        return 0;
    }
    if (move) {
        // The column goes where the column under the drop point stands: after it when it came
        // from the left, before it otherwise; with no column there, to the end.
        int p = x - inner, target = 0;
        if (p >= 0 && p < grid->width && grid->column_map && grid->column_map[p] > 0) {
            int k = grid->column_map[p] - (grid->row_titles == GRID_FIRST_COLUMN ? 1 : 0);
            SmWidget *under = sm_grid_shown_column(area, k);
            if (under == column)
                return 0;
            target = under ? sm_grid_column_position(under) : 0;
        }
        if (callback)
            callback(move, screen);
        if (sm_grid_attach_column(area, column, target) != 0)
            return 0;
        screen_refresh_tables(screen);
    } else {
        const int displacement = x - start_x;
        const int old_length = column->length;
        const int length = std::clamp(old_length + displacement, 1, 255);
        if (length == old_length)
            return 0;
        if (callback)
            callback(move, screen);
        // The cursor's character in this column, as an offset into the data.
        SmElement *current = screen->current_element;
        const bool cursor_here = current && current->widget == column;
        auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(column->head.ext, EXT_SHIFT));
        const int character = cursor_here ? column->cursor_offset + (shift ? shift->offset : 0) : 0;
        // A narrowed column keeps its data: it shifts within its old length.
        if (length < old_length && !shift && fset_attach_shift(column, old_length, 1) != 0)
            return 0;
        if (fset_length(column, length, 1) != 0)
            return 0;
        grid->thumb = 0; // the bar's thumb follows the new layout's offset
        sm_grid_layout(area);
        if (cursor_here && column->cursor_offset >= length && screen == sm_cur_screen)
            sm_off_gofield(current->field_no, character);
    }
    sm_area_mark_dirty(area);
    sm_win_mark_rect(screen);
    return 1;
}

namespace {

// A press inside the columns of a grid whose columns move and resize: on the separator after a
// scrolling column it resizes that column (on any row), on a title it moves the column.
void press_on_columns(SmArea *area, SmGrid *grid, int row, int column)
{
    const int p = column - area->first_col - 1;
    if (!grid->column_map || p < 0 || p >= grid->width)
        return;
    const int k = grid->column_map[p];
    if (k == 0 || (grid->row_titles == GRID_FIRST_COLUMN && k == 1))
        return;
    SmWidget *widget = sm_grid_shown_column(area, grid->row_titles == GRID_FIRST_COLUMN ? k - 1 : k);
    GridColumnMember *member = membership(widget);
    if (!member)
        return;
    if (member->start >= grid->frozen_width && grid->offset_map[p] == member->width)
        sm_grid_mouse_drag_column(area, widget, 0, nullptr);
    else if (grid->column_titles &&
             (row == area->first_row + 1 || (grid->row_separators && row == area->first_row + 2)))
        sm_grid_mouse_drag_column(area, widget, 1, nullptr);
}

} // namespace

int sm_grid_mouse_click(void)
{
    if (pi_control_installed())
        return 1;
    MouseEventView event = sm_mouse_event();
    SmScreen *screen = sm_cur_screen;
    if (!screen || event.window != screen)
        return 1;
    const int row = event.window_row, column = event.window_column;
    for (SmArea *area = screen->areas; area; area = area->next) {
        if (!(area->flags & AREA_GRID) || !sm_grid_of(area) || obj_on_hidden_card(area))
            continue;
        if (row < area->first_row || row > area->last_row || column < area->first_col || column > area->last_col)
            continue;
        if (!sm_mouse_button_state().pressed[0])
            return 0;
        SmGrid *grid = sm_grid_of(area);
        if (column == area->last_col && grid->vert_scroll_bar) {
            SmElement *current = screen->current_element;
            if (sm_grid_mouse_vscroll(area, row, column) && current &&
                sm_widget_grid(current->widget) == area)
                sm_grid_set_current_occ(area, current->widget, element_shown_occurrence(current));
        } else if (row == area->last_row && grid->hor_scroll_bar) {
            sm_grid_mouse_hscroll(area, row, column);
        } else if (row > area->first_row && row < area->last_row && grid->column_move_resize) {
            press_on_columns(area, grid, row, column);
        }
        return 0;
    }
    return 1;
}

int sm_grid_column_click(int field_no)
{
    SmScreen *screen = sm_cur_screen;
    SmWidget *widget = screen ? screen_widget_of_field(screen, field_no) : nullptr;
    if (!widget)
        return 0;
    const int id = pr_obj_id(0, widget);
    const int action = pr_get_int(0, id, 0, PR_COLUMN_CLICK_ACTION, 0);
    if (action < 0) {
        if (int message = pr_error_msg_no(action))
            sm_fquiet_err(message, nullptr);
        return 0;
    }
    std::string name;
    if (action == PV_SORT) {
        name = "sm_obj_sort_auto";
    } else if (action == PV_CUSTOM) {
        const char *function = pr_get_str(0, id, 0, PR_COLUMN_CLICK_FUNC, 0);
        if (!function) {
            if (int message = pr_error_msg_no(PR_E_ERROR))
                sm_fquiet_err(message, nullptr);
            return 0;
        }
        name = function;
    }
    if (name.empty())
        return 0;
    // A control function: a native one when installed, else a KSL procedure of that name.
    KslResult answer;
    ksl_call_by_name((name + "(" + std::to_string(id) + ")").c_str(), &answer);
    return 0;
}
