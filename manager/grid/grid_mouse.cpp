// The character-mode mouse over a grid: presses on its vertical and horizontal scroll bars and
// on its column titles, and the column click (sort or a function) shared with the presentation
// layer's header clicks.
#include "manager/grid/grid_mouse.h"

#include "ksl/ksl_find_function.h"
#include "ksl/ksl_invoke.h"
#include "manager/grid/grid_draw.h"
#include "manager/mouse_internal.h"
#include "manager/sm_display_indicators.h"
#include "manager/window_stack.h"
#include "present/pi_hooks.h"
#include "property/core/obj_ids.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_array.h"
#include "vnt/sm_install.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kEditClickAction = 113;
constexpr int kEditClickFunction = 110;
constexpr int kClickSort = 1, kClickCustom = 2; // stored bytes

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
    const int before = first_occurrence(first);
    int delta = 0;
    if (row == top)
        delta = -1;
    else if (row == bottom)
        delta = 1;
    else if (track > 0) {
        int thumb = sm_scroll_thumb(first);
        int thumb_row = thumb == 255 ? -1 : top + thumb + 1;
        if (row < thumb_row)
            delta = -track;
        else if (row > thumb_row)
            delta = track;
    }
    if (delta)
        sm_rscroll(first->first->field_no, delta);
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
    if (column <= first)
        sm_grid_hscroll_column(area, 0);
    else if (column >= first + length - 1)
        sm_grid_hscroll_column(area, 1);
    else if (thumb > 0 && column != first + thumb)
        sm_grid_hscroll_column(area, column > first + thumb ? 1 : 0);
    return 1;
}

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
        } else if (row != area->first_row && grid->column_move_resize && grid->column_titles &&
                   (row == area->first_row + 1 || (grid->row_separators && row == area->first_row + 2))) {
            // A press on a column's title without moving it is the column's click.
            int position = column - area->first_col - 1, offset = 0, occurrence = 0;
            sm_grid_pos_to_column(area, &occurrence, &position, &offset);
            if (position > 0)
                if (SmWidget *widget = sm_grid_shown_column(area, position))
                    sm_grid_column_click(widget->first->field_no);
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
    int length = 0;
    const unsigned char *action = edit_find_sub(widget->head.ext, kEditClickAction, -1, &length);
    if (!action || length < 1)
        return 0;
    const char *name = nullptr;
    if (action[0] == kClickSort)
        name = "sm_obj_sort_auto";
    else if (action[0] == kClickCustom)
        name = edit_text_raw(widget->head.ext, kEditClickFunction);
    if (!name || !*name)
        return 0;
    char text[128];
    std::snprintf(text, sizeof text, "%.90s(%d)", name, pr_obj_id(0, widget));
    if (FuncEntry *entry = sm_find_function(SM_LIST_CONTROL, text))
        invoke_installed_fn(SM_LIST_CONTROL, entry, 0, text);
    return 0;
}
