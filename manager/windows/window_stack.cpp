// The window stack and window selection (see window_stack.h).
//
// The stack is a doubly linked list of SmScreen records through their below/above links;
// sm_base_form is its bottom, sm_top_window its top. A sibling group is a run of windows joined
// by SCR_SIBLING: a window with the flag belongs to the group of the window below it. Every
// move here keeps three things true: the links agree in both directions, the base form is the
// bottom and alone carries SCR_BASE_FORM, and a moved group stays joined (exactly the windows
// above its bottom carry the flag).
//
// A selection records, per level, the window numbers needed to put things back; numbers are
// never reused, so a window closed meanwhile is simply not found and the restore answers -1.
#include "manager/windows/window_stack.h"

#include <vector>

#include "manager/grid/grid_events.h"
#include "manager/menu/charmenu.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/status_line.h"
#include "manager/widgets/tab_cards.h"
#include "manager/windows/window_open.h"
#include "manager/windows/zoom.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_setup.h"

namespace {

constexpr int kLevels = 21;
constexpr int kContextExposeExit = 272;
constexpr int kContextExposeEntry = 384;

struct WindowSelectLevel {
    int selected;
    int restore_above;
    int group_above;
    int former_top;
    int rotating;
};

WindowSelectLevel levels[kLevels];
int level;
int next_number = 1;
bool quiet;

SmScreen *group_top(SmScreen *w)
{
    while (w->above && (w->above->flags & SCR_SIBLING))
        w = w->above;
    return w;
}

SmScreen *group_bottom(SmScreen *w)
{
    while ((w->flags & SCR_SIBLING) && w->below)
        w = w->below;
    return w;
}

void unlink_run(SmScreen *bottom, SmScreen *top)
{
    SmScreen *below = bottom->below;
    SmScreen *above = top->above;
    if (below)
        below->above = above;
    if (above)
        above->below = below;
    if (sm_top_window == top)
        sm_top_window = below;
    if (sm_base_form == bottom)
        sm_base_form = above;
    bottom->below = nullptr;
    top->above = nullptr;
}

// Links a run directly above anchor (null: at the very bottom).
void insert_run_above(SmScreen *anchor, SmScreen *bottom, SmScreen *top)
{
    SmScreen *above = anchor ? anchor->above : sm_base_form;
    bottom->below = anchor;
    top->above = above;
    if (anchor)
        anchor->above = bottom;
    else
        sm_base_form = bottom;
    if (above)
        above->below = top;
    else
        sm_top_window = top;
}

// The bottom window alone carries the base-form flag.
void settle_base_flag()
{
    for (SmScreen *w = sm_top_window; w; w = w->below) {
        if (w == sm_base_form)
            w->flags |= SCR_BASE_FORM;
        else
            w->flags &= ~SCR_BASE_FORM;
    }
}

std::vector<SmScreen *> stack_order()
{
    std::vector<SmScreen *> order;
    for (SmScreen *w = sm_base_form; w; w = w->above)
        order.push_back(w);
    return order;
}

// Every window from the lowest one whose place changed upwards is drawn again whole.
void mark_moved(const std::vector<SmScreen *> &before)
{
    std::vector<SmScreen *> after = stack_order();
    size_t first = 0;
    while (first < before.size() && first < after.size() && before[first] == after[first])
        first++;
    for (size_t i = first; i < after.size(); i++)
        after[i]->flags |= SCR_REDRAW_ALL;
    if (first < after.size())
        sm_display_changed();
}

SmScreen *find_number_down(int number)
{
    for (SmScreen *w = sm_top_window; w; w = w->below)
        if (w->window_id == number)
            return w;
    return nullptr;
}

constexpr int kContextSelection = 261; // K_EXPOSE | K_OTHER

} // namespace

int window_leave_field_and_group(int context)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    if (int pending = field_exit_pending(screen, nullptr)) {
        // The field rules leave the screen's current field: make the pending one current.
        const int here = screen->current_field;
        screen->current_field = pending;
        field_run_exit(context, 0);
        if (sm_cur_screen == screen)
            screen->current_field = here;
    }
    // Innermost first; the control loop enters the grid and its row again when the cursor is
    // back in them.
    if (sm_cur_screen == screen && screen->current_grid_row)
        sm_grid_row_exit(context);
    if (sm_cur_screen == screen && screen->current_group_no)
        group_run_exit(context);
    if (sm_cur_screen == screen && screen->current_grid)
        sm_grid_exit(context, 0);
    if (sm_cur_screen == screen)
        return sm_tabcard_window_exit(screen, context);
    return 0;
}

void window_enter_group_and_field(int context, bool whole)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return;
    const int number = screen->window_id;
    // Each step runs only while the ones before left the cursor where it was.
    auto stayed = [&](int result) { return result == 0 && sm_cur_screen == screen && screen->window_id == number; };
    SmArea *grid = whole ? sm_grid_of_current_field(nullptr, 0) : nullptr;
    if (whole && !stayed(sm_tabcard_window_reenter(screen, context)))
        return;
    if (grid && screen->current_grid != grid && !stayed(sm_grid_entry(context)))
        return;
    if (const GroupMember *member = widget_group_member(element->widget); member && member->group) {
        screen->current_group = member->group;
        group_run_entry(context);
        if (sm_cur_screen != screen || screen->window_id != number)
            return;
    }
    if (grid && screen->current_element &&
        screen->current_grid_row != element_shown_occurrence(screen->current_element) &&
        !stayed(sm_grid_row_entry(context)))
        return;
    if (screen->current_element)
        field_run_entry(context);
}

namespace {

// The steps of the window that loses the top.
bool run_exit_steps(SmScreen *target)
{
    SmScreen *current = sm_cur_screen;
    if (!current)
        return false;
    window_leave_field_and_group(kContextSelection);
    if (sm_cur_screen != current)
        return false;
    sm_lstore(); // the fields' values go to the local data block before another window comes up
    sm_screen_event(SM_EVENT_WINDOW, kContextExposeExit, 0, 0, current->name);
    if (sm_option(EXPHIDE_OPTION, SM_OPTION_QUERY) == 1 && target != current) {
        screen_entry_exit(kContextExposeExit);
        return true;
    }
    return false;
}

// The window back on top takes the local data block's values while it still waits for them
// (flag 0x1000000). A quiet selection (the splitter reordering its panes) stored nothing
// before, so it copies nothing in either: the fields keep what the user typed.
void copy_block_in(bool quiet_selection)
{
    if (!(sm_cur_screen->flags & SCR_IN_ENTRY_EXIT))
        return;
    if (quiet_selection)
        sm_cur_screen->flags &= ~SCR_IN_ENTRY_EXIT;
    else
        sm_allget(0);
}

void make_top_current()
{
    sm_cur_screen = sm_top_window;
    if (sm_top_window && !(sm_top_window->flags & SCR_MENU_WINDOW))
        sm_emphasis_move(sm_top_window, sm_top_window->below);
    else if (sm_top_window)
        sm_win_emphasis_set(sm_top_window);
}

// What the window that came to the top brings with it: its resize item, the menu bar of the
// topmost window that names one, its status text.
void show_top_window_state()
{
    sm_vp_resize_item_update(sm_cur_screen);
    sm_menu_bar_refresh();
    sm_statline_refresh();
}

void run_entry_steps(bool screen_processing)
{
    SmScreen *current = sm_cur_screen;
    if (!current)
        return;
    if (screen_processing)
        screen_entry_exit(kContextExposeEntry);
    else
        sm_screen_event(SM_EVENT_WINDOW, kContextExposeEntry, 0, 0, current->name);
}

int raise_window(int n)
{
    WindowSelectLevel &record = levels[level];
    record.selected = record.restore_above = record.group_above = record.former_top = 0;
    if (n < 0 || !sm_top_window)
        return -1;
    SmScreen *target = sm_base_form;
    int position = 0;
    while (position < n && target != sm_top_window) {
        target = target->above;
        position++;
    }
    if (target == sm_top_window)
        return position;
    // Selecting a window other than a zoom window closes the zoom windows first.
    if (sm_zoom_window_change(target) == 1 && target == sm_top_window)
        return window_position(target);
    const bool rotating = record.rotating != 0;
    bool screen_processing = false;
    if (!quiet)
        screen_processing = run_exit_steps(target);

    std::vector<SmScreen *> before = stack_order();
    record.selected = target->window_id;
    SmScreen *top = group_top(target);
    SmScreen *bottom = group_bottom(target);
    if (rotating)
        record.restore_above = bottom->window_id;
    else
        record.restore_above = target->above ? target->above->window_id : 0;
    record.group_above = top->above ? top->above->window_id : 0;
    record.former_top = sm_top_window->window_id;

    if (top != sm_top_window) {
        unlink_run(bottom, top);
        insert_run_above(sm_top_window, bottom, top);
    }
    if (target != top) {
        SmScreen *above = target->above;
        if (!rotating) {
            if (!(target->flags & SCR_SIBLING)) { // the group's bottom: keep the group joined
                above->flags &= ~SCR_SIBLING;
                target->flags |= SCR_SIBLING;
            }
            unlink_run(target, target);
            insert_run_above(sm_top_window, target, target);
        } else {
            SmScreen *run_bottom = group_bottom(target);
            run_bottom->flags |= SCR_SIBLING;
            above->flags &= ~SCR_SIBLING;
            unlink_run(run_bottom, target);
            insert_run_above(sm_top_window, run_bottom, target);
        }
    }
    settle_base_flag();
    make_top_current();
    sm_cur_screen->flags |= SCR_IN_ENTRY_EXIT;
    const int number = sm_cur_screen->window_id;
    if (!quiet) {
        mark_moved(before);
        show_top_window_state();
        run_entry_steps(screen_processing);
        if (sm_cur_screen && sm_cur_screen->window_id == number)
            window_enter_group_and_field(kContextSelection);
        if (sm_cur_screen)
            pi_control(PI_CTL_ACTIVATION_RESET, 0, sm_cur_screen);
    }
    if (sm_cur_screen && sm_cur_screen->window_id == number)
        copy_block_in(quiet);
    return n;
}

int restore_window()
{
    WindowSelectLevel &record = levels[level];
    if (!sm_top_window || record.restore_above == 0)
        return -1;
    SmScreen *start = sm_cur_screen;
    bool had_exposed = start && (start->flags & SCR_NEWLY_OPENED);
    bool screen_processing = false;
    // As on raising: zoom windows over the selected window close before it goes back.
    if (!quiet)
        sm_zoom_window_change(nullptr);
    if (!quiet && sm_cur_screen) {
        window_leave_field_and_group(kContextSelection);
    }
    if (!quiet && sm_cur_screen) {
        sm_lstore();
        sm_screen_event(SM_EVENT_WINDOW, kContextExposeExit, 0, 0, sm_cur_screen->name);
        if (sm_option(EXPHIDE_OPTION, SM_OPTION_QUERY) == 1) {
            screen_entry_exit(kContextExposeExit);
            screen_processing = true;
        }
    }
    SmScreen *group_above = nullptr;
    if (record.group_above) {
        group_above = find_number_down(record.group_above);
        if (!group_above)
            return -1;
    }
    // The window to restore beneath, inside the top group.
    SmScreen *found = nullptr;
    SmScreen *bottom = group_bottom(sm_top_window);
    if (sm_top_window->window_id == record.selected) {
        for (SmScreen *w = sm_top_window; w; w = w->below) {
            if (w != sm_top_window && w->window_id == record.restore_above) {
                found = w;
                break;
            }
            if (!(w->flags & SCR_SIBLING))
                break;
        }
    }
    if (!found) {
        SmScreen *former = find_number_down(record.former_top);
        if (!former || former == sm_top_window)
            return -1;
        found = record.selected == 0 ? bottom : sm_top_window;
    }
    const bool rotating = record.rotating != 0;
    const int selected = record.selected;
    record = WindowSelectLevel{0, 0, 0, 0, record.rotating};
    sm_display_changed();

    std::vector<SmScreen *> before = stack_order();
    if (!rotating) {
        SmScreen *moved = sm_top_window;
        if (moved->window_id == selected && moved != found) {
            unlink_run(moved, moved);
            if (!(found->flags & SCR_SIBLING)) {
                moved->flags &= ~SCR_SIBLING;
                found->flags |= SCR_SIBLING;
            }
            insert_run_above(found->below, moved, moved);
        }
    } else if (found != bottom) {
        SmScreen *top = sm_top_window;
        unlink_run(found, top);
        found->flags &= ~SCR_SIBLING;
        bottom->flags |= SCR_SIBLING;
        insert_run_above(bottom->below, found, top);
    }
    if (group_above) {
        SmScreen *top = sm_top_window;
        SmScreen *gbottom = group_bottom(top);
        if (group_above != top && group_above->below != top) {
            unlink_run(gbottom, top);
            insert_run_above(group_above->below, gbottom, top);
        }
    }
    settle_base_flag();
    make_top_current();
    const int number = sm_cur_screen->window_id;
    if (!quiet) {
        show_top_window_state();
        mark_moved(before);
        sm_cur_screen->flags |= SCR_IN_ENTRY_EXIT;
        run_entry_steps(screen_processing);
        if (sm_cur_screen && sm_cur_screen->window_id == number) {
            copy_block_in(false);
            if (!had_exposed)
                sm_cur_screen->flags |= SCR_NEWLY_OPENED;
        }
        pi_control(PI_CTL_ACTIVATION_RESET, 0, sm_cur_screen);
    }
    return 0;
}

} // namespace

extern "C" {

int sm_wselect_level_step(int step)
{
    if (step > 0)
        level = level == kLevels - 1 ? 0 : level + 1;
    else if (step < 0)
        level = level == 0 ? kLevels - 1 : level - 1;
    return level;
}

int sm_wselect(int n)
{
    sm_wselect_level_step(1);
    levels[level].rotating = 0;
    return raise_window(n);
}

int sm_n_wselect(const char *name)
{
    SmScreen *window = window_find_open(name);
    return sm_wselect(window ? window_position(window) : -1);
}

int sm_wselect_ptr(SmScreen *window) { return sm_wselect(window_position(window)); }

int sm_wselect_raise(int n)
{
    levels[level].rotating = 0;
    return raise_window(n);
}

int sm_wdeselect_restore(void) { return restore_window(); }

int sm_wdeselect(void)
{
    int result = restore_window();
    sm_wselect_level_step(-1);
    return result;
}

int sm_wrotate(int n)
{
    if (!sm_top_window)
        return -1;
    int group = 1;
    for (SmScreen *w = sm_top_window; w && (w->flags & SCR_SIBLING) && w->below; w = w->below)
        group++;
    n %= group;
    if (n < 0)
        n += group;
    if (n == 0)
        return group - 1;
    sm_wselect_level_step(1);
    levels[level].rotating = 1;
    raise_window(window_position(sm_top_window) - n);
    levels[level].rotating = 0;
    sm_wselect_level_step(-1);
    return group - 1;
}

int sm_wcount(void)
{
    if (!sm_base_form)
        return -1;
    int count = 0;
    for (SmScreen *w = sm_base_form->above; w; w = w->above)
        count++;
    return count;
}

} // extern "C"

void sm_vp_resize_item_update(const SmScreen *window)
{
    if (!window || sm_menu_state() != -1 || !sm_menu_hook_installed())
        return;
    const bool resizable = !(window->flags & SCR_NOT_RESIZEABLE) || (window->flags & SCR_EDITING);
    // A bookkeeping change: a missing system menu is no error the application should see.
    const int kept = sm_menu_bar_error();
    sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_viewport_menu", "sm_vp_resize", MNI_ACTIVE, resizable ? 1 : 0,
                       nullptr);
    sm_menu_last_result_set(kept);
}

static SmScreen *held_menu_screen = nullptr;

SmScreen *sm_held_menu_screen() { return held_menu_screen; }

void sm_held_menu_screen_set(SmScreen *window) { held_menu_screen = window; }

static bool window_holds(const SmScreen *w, int row, int column)
{
    if (w->view_first_row == 255)
        return false;
    int r = row - w->display_row_offset;
    int c = column - w->display_col_offset;
    return r >= w->view_first_row && r <= w->view_last_row && c >= w->view_first_col && c <= w->view_last_col;
}

SmScreen *sm_window_at(int row, int column)
{
    for (SmScreen *w = sm_top_window; w; w = w->below)
        if (window_holds(w, row, column))
            return w;
    if (held_menu_screen && window_holds(held_menu_screen, row, column))
        return held_menu_screen;
    return nullptr;
}

void window_push(SmScreen *window)
{
    window->window_id = next_number++;
    window->below = sm_top_window;
    window->above = nullptr;
    if (sm_top_window)
        sm_top_window->above = window;
    else
        sm_base_form = window;
    sm_top_window = window;
    sm_cur_screen = window;
    settle_base_flag();
    sm_menu_bar_refresh(); // the screen bar follows the top window
}

void window_pop(SmScreen *window)
{
    if (!window)
        return;
    unlink_run(window, window);
    sm_cur_screen = sm_top_window;
    settle_base_flag();
    sm_menu_bar_refresh();
}

bool window_select_quiet(bool on)
{
    bool previous = quiet;
    quiet = on;
    return previous;
}

void window_stack_reset()
{
    sm_cur_screen = sm_top_window = sm_base_form = nullptr;
    // The menu driver owns the held bar: it frees it and forgets it.
    sm_charmenu_drop_held_bar();
    held_menu_screen = nullptr;
    for (auto &record : levels)
        record = WindowSelectLevel{};
    level = 0;
    quiet = false;
}
