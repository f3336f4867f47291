// Display state of the screen manager (least form, see sm_display.h).
#include "manager/display/sm_display.h"

#include "manager/menu/charmenu.h"
#include "manager/display/sm_display_image.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/term_charset.h"
#include "manager/term/video_strings.h"
#include "foundation/hooks/pi_hooks.h"
#include "vnt/pi_io.h"
#include "vnt/sm_menu.h"

namespace {

constexpr int kDefaultRows = 24;
constexpr int kDefaultColumns = 80;
constexpr int kMaxColumns = 255;

int display_rows = kDefaultRows;
int display_columns = kDefaultColumns;
int display_max_rows = kDefaultRows;
int display_max_columns = kDefaultColumns;
int display_active;
int display_suppressed;
int cursor_display;
bool bell_pending;
long bells_rung;
int delay_state;
int auto_busy_saved_status;

int clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

extern "C" {

int sm_display_rows(void) { return display_rows; }
int sm_display_cols(void) { return display_columns; }

void sm_display_set_size(int rows, int columns)
{
    display_rows = clamp(rows, 1, kMaxColumns);
    display_columns = clamp(columns, 1, kMaxColumns);
}

int sm_display_max_rows(void) { return display_max_rows > display_rows ? display_max_rows : display_rows; }
int sm_display_max_cols(void)
{
    return display_max_columns > display_columns ? display_max_columns : display_columns;
}

void sm_display_set_max_size(int rows, int columns)
{
    display_max_rows = clamp(rows, 1, kMaxColumns);
    display_max_columns = clamp(columns, 1, kMaxColumns);
}

int sm_display_active(void) { return display_active; }

int sm_display_set_active(int on)
{
    int previous = display_active;
    display_active = on ? 1 : 0;
    return previous;
}

int sm_display_suppressed(void) { return display_suppressed; }

int sm_display_suppress(int on)
{
    int previous = display_suppressed;
    display_suppressed = on; // scripts may store any value and read it back
    return previous;
}

int sm_cursor_display_on(void) { return cursor_display; }

int sm_cursor_display_set(int on)
{
    int previous = cursor_display;
    cursor_display = on ? 1 : 0;
    return previous;
}

// Suppressed updates stay in the images until the suppression ends.
int sm_display_update(void)
{
    if (display_suppressed)
        return 0;
    // The menu manager may redraw a changed bar, and a character-mode bar that changed is put
    // back in view, before the lines are built.
    sm_menu_flush();
    sm_charmenu_show_bar();
    sm_msgline_show();
    // Only a terminal device gets the rebuilt lines; without one the image still follows.
    sm_display_refresh();
    if (pi_io_installed() || pi_control_installed())
        return sm_cursor_flush();
    return 0;
}

int sm_flush(void)
{
    int result = sm_display_update();
    // The presentation interface hands its queued changes to the window system now (before a
    // wait for input it does so itself).
    if (pi_control_installed() && !display_suppressed)
        return pi_control(PI_CTL_SYNC, 0, nullptr);
    return result;
}

void sm_m_flush(void)
{
    sm_msgline_show();
    sm_display_refresh_status_line();
    if (bell_pending) {
        bell_pending = false;
        sm_bel();
    }
    pi_io(PI_IO_FLUSH, 0, nullptr);
}

// The terminal rings its bell in the base character set; a presentation driver turns the
// capability into its own bell.
void sm_bel(void)
{
    bells_rung++;
    if (!pi_io_installed() || sm_video_string_length(PI_VCAP_BELL) == 0)
        return;
    sm_term_charset_base();
    pi_io(PI_IO_TERMINAL, PI_VCAP_BELL, nullptr);
}
void sm_bell_request(void) { bell_pending = true; }
int sm_bell_pending(void) { return bell_pending ? 1 : 0; }
int sm_bell_take(void)
{
    const bool was = bell_pending;
    bell_pending = false;
    return was ? 1 : 0;
}
long sm_bell_count(void) { return bells_rung; }

int sm_delay_cursor(int state)
{
    int previous = delay_state;
    if (state != -1 && state != 2)
        delay_state = state;
    if (state == -1 || state == 3)
        return previous;
    const bool character_mode = !pi_control_installed();
    if (state == 0 || state == 1) {
        sm_busy_flag_set(state);
        if (sm_auto_busy_set(0)) {
            sm_setstatus(auto_busy_saved_status);
            auto_busy_saved_status = 0;
        }
    } else if (state == 2 && character_mode) {
        sm_busy_flag_set(1);
        sm_statline_refresh();
        sm_m_flush();
    } else if (state == 4) {
        // The status the program had comes back when the busy state ends.
        if (!sm_auto_busy_set(1))
            auto_busy_saved_status = sm_status_flag() != 0;
        if (character_mode)
            sm_setstatus(1);
        else
            sm_status_flag_set(-1);
    }
    pi_control(PI_CTL_WAIT_CURSOR, state == 4 ? 2 : state, nullptr);
    return previous;
}

int sm_delay_cursor_state(void) { return delay_state; }

} // extern "C"
