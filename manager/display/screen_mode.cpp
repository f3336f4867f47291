// Leaving and returning to screen mode (see screen_mode.h).
//
// Leaving puts the terminal in a known state before the device stops: cleared, cursor home,
// normal attributes; a program started afterwards finds a plain terminal. Leaving twice does
// nothing the second time, so the terminal is restored once and stays as it was handed back.
#include "manager/display/screen_mode.h"

#include "foundation/hooks/hooks_internal.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_image.h"
#include "manager/display/sm_display_output.h"
#include "manager/term/term_attrs.h"
#include "manager/windows/window_stack.h"
#include "screen/ldb/ldb.h"
#include "screen/objects/sm_screen.h"
#include "manager/term/term_charset.h"
#include "foundation/hooks/pi_hooks.h"

namespace {

constexpr int kNormalAttribute = 7;
constexpr int kMouseDisable = 2;
constexpr int kMouseEnable = 3;

int screen_mode = 0;

// The mouse layer's answer, or -1 without one.
int tell_mouse(int request)
{
    SmMouseNotify notify = sm_install_mouse_notify(nullptr);
    sm_install_mouse_notify(notify);
    return notify ? notify(request, nullptr) : -1;
}

} // namespace

extern "C" {

int sm_screen_mode(void) { return screen_mode; }
void sm_screen_mode_set(int on)
{
    screen_mode = on ? 1 : 0;
    if (on)
        sm_output_suspend(false); // the display starts: output is live
}

void sm_leave(void)
{
    // A window system keeps its windows; a screen of the local data block opening hidden has
    // nothing on the terminal to hand back.
    if (pi_control_installed() || ldb_loading()) {
        screen_mode = 0;
        return;
    }
    if (!screen_mode)
        return;
    tell_mouse(kMouseDisable);
    sm_terminal_clear();
    sm_term_set_attr(kNormalAttribute);
    sm_term_charset_base();
    pi_io(PI_IO_TERMINAL, PI_TERM_BEFORE_LEAVE, nullptr);
    pi_io(PI_IO_TERMINAL, PI_TERM_LEAVE, nullptr);
    pi_io(PI_IO_FLUSH, 0, nullptr);
    pi_io(PI_IO_END, 0, nullptr);
    screen_mode = 0;
    // Nothing is drawn over what runs meanwhile: the return repaints everything.
    sm_output_suspend(true);
    for (int line = 0; line <= sm_display_status_line(); line++)
        sm_line_clean(line);
    sm_deferred_clears_drop();
}

int sm_return(void)
{
    if (pi_control_installed() || ldb_loading()) {
        screen_mode = 1;
        return 0;
    }
    pi_io(PI_IO_INIT, 0, nullptr);
    pi_io(PI_IO_TERMINAL, PI_TERM_ENTER, nullptr);
    sm_output_suspend(false);
    // The terminal was used by someone else: nothing cached about it holds any more.
    sm_term_attr_forget();
    sm_term_charset_forget();
    sm_cursor_forget();
    screen_mode = 1;
    // A full repaint before the next wait: every window is drawn again when the display is
    // next brought up to date. Until then what the terminal shows stays (a command's output).
    for (SmScreen *window = sm_cur_screen; window; window = window->below)
        window->flags |= SCR_REDRAW_ALL;
    pi_io(PI_IO_FLUSH, 0, nullptr);
    return tell_mouse(kMouseEnable);
}

} // extern "C"
