// Closing windows (see window_close.h and window_open.h).
//
// Exit processing may do anything: close the window itself, open another one, move the cursor
// elsewhere. Closing goes on only while the window it started with is still the current one;
// otherwise the close is refused with -1 and nothing more is done to a record that may be gone.
#include "manager/windows/window_close.h"

#include "ksl/modules/ksl_module.h"
#include "manager/mouse/mouse_support.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/status_line.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/kept_screens.h"
#include "manager/windows/zoom.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_ldb.h"
#include "vnt/sm_options.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_setup.h"

namespace {

constexpr int kOther = 5;
constexpr int kExposeOther = 261;
constexpr int kExit = 16;
constexpr int kExitOther = 21;
constexpr int kExposeEntry = 384;

SmWindowCloser window_closer;
SmSplitterCloseHook splitter_hook;

bool still_current(SmScreen *window, int number)
{
    return sm_cur_screen == window && window_on_stack(number) && window->window_id == number;
}

int close_loop(bool allow_base, int normal)
{
    int result = -1;
    while (sm_top_window && (allow_base || !(sm_top_window->flags & SCR_BASE_FORM))) {
        void *partner = splitter_hook ? splitter_hook(11, sm_top_window) : nullptr;
        result = sm_close_top_window(normal);
        if (!partner || result != 0)
            return result;
    }
    return -1;
}

} // namespace

extern "C" SmWindowCloser sm_window_closer(SmWindowCloser closer)
{
    SmWindowCloser previous = window_closer;
    window_closer = closer;
    return previous;
}

extern "C" int sm_close_windows(int flag)
{
    if (window_closer)
        return window_closer(flag);
    return close_loop(flag != 0, flag ? 0 : 1);
}

extern "C" int sm_close_window(void)
{
    sm_submenu_close();
    return close_loop(sm_close_last_ok() != 0, 1);
}

extern "C" int sm_close_screen(void)
{
    sm_submenu_close();
    return close_loop(true, 1);
}

SmSplitterCloseHook sm_splitter_close_hook(SmSplitterCloseHook hook)
{
    SmSplitterCloseHook previous = splitter_hook;
    splitter_hook = hook;
    return previous;
}

int sm_close_top_window(int normal)
{
    // A window with zoom windows over it (held aside while the cursor is on it) closes them first.
    if (sm_top_window && (sm_top_window->flags & SCR_ZOOM_OWNER))
        sm_zoom_window_change(nullptr);
    SmScreen *window = sm_top_window;
    if (!window)
        return -1;
    if (window->flags & SCR_MENU_WINDOW)
        window_open_submenu_closed();
    const bool internal = (window->flags & SCR_SYSTEM_WINDOW) != 0;
    if (!internal) {
        const int number = window->window_id;
        sm_cur_screen = window;
        // A card exit that moves the cursor elsewhere refuses the close.
        if (window_leave_field_and_group(kOther) != 0 || !still_current(window, number))
            return -1;
        // The block keeps the closing window's values, unless the window coming back still
        // waits to be filled from it.
        if (!(window->below && (window->below->flags & SCR_IN_ENTRY_EXIT)))
            sm_lstore();
        if (!still_current(window, number))
            return -1;
        screen_entry_exit(normal == 1 ? kExit : kExitOther);
        if (!still_current(window, number))
            return -1;
        sm_screen_event(SM_EVENT_WINDOW, kExit, 0, 0, window->name);
        if (!still_current(window, number))
            return -1;
    }
    sm_win_emphasis_clear(window);
    // Its timers would only come due to find the window gone.
    if (!(window->flags & SCR_EDITING))
        sm_fld_timer_clear(window->window_id, 0);
    sm_screen_free();
    sm_statline_refresh();
    SmScreen *back = sm_top_window;
    if (back) {
        sm_cur_screen = back;
        sm_win_emphasis_set(back);
        if (!internal) {
            sm_screen_event(SM_EVENT_WINDOW, kExposeEntry, 0, 0, back->name);
            back->flags |= SCR_IN_ENTRY_EXIT | SCR_NEWLY_OPENED;
            if (sm_option(EXPHIDE_OPTION, SM_OPTION_QUERY) == 1)
                screen_entry_exit(kExposeEntry);
            if (sm_cur_screen == back && (back->flags & SCR_IN_ENTRY_EXIT))
                sm_allget(0);
            // The field the cursor comes back to is entered again, as it was left when the
            // closed window opened over it.
            if (sm_cur_screen == back && sm_menu_state() == -1 && !(back->flags & SCR_EDITING))
                window_enter_group_and_field(kExposeOther, true);
        }
        sm_display_changed();
        // A submenu back on top after its count was lost (a closed run of menus reopened
        // from a script) counts the submenus on top again.
        if ((back->flags & SCR_MENU_WINDOW) && sm_submenu_count() == 0)
            window_open_submenus_recount();
    }
    return 0;
}

void sm_screen_free()
{
    SmScreen *window = sm_top_window;
    if (!window)
        return;
    // A zoom window shares its owner's stores: they are handed back before it is freed.
    if (window->flags & SCR_ZOOM_WINDOW)
        sm_zoom_window_freed(window);
    if (!pi_control_installed())
        sm_win_mark_rect(window);
    sm_display_changed();
    sm_mouse_window_freed(window);
    if (window->manager_words[1]) {
        SmScreen *was = sm_cur_screen;
        sm_cur_screen = window;
        ksl_screen_module(nullptr, 0); // the screen's module goes with it; entry loads it again
        sm_cur_screen = was;
    }
    // A memory-resident screen keeps its record for the next opening: only unlinked.
    if (svscreen_keep_current()) {
        pi_control(PI_CTL_SCREEN_CLOSED, 1, window);
        window_pop(window);
        sm_vp_resize_item_update(sm_top_window);
        return;
    }
    pi_control(PI_CTL_SCREEN_CLOSED, 0, window);
    window_pop(window);
    screen_free(window);
    sm_vp_resize_item_update(sm_top_window);
    // Windows below were covered: the marks above repaint them from the image.
}
