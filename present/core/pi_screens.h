// The presentation layer's view of the screen manager's window stack and current screen, and
// the pseudo-selection stack sm_fake_wselect, which makes a screen current for a moment
// without any redisplay.
#pragma once

#include <cstdint>

struct SmScreen;
struct SmElement;

SmScreen *pi_window_stack_top();
SmScreen *pi_screen_next(SmScreen *screen);         // the next screen below it on the stack
int pi_screen_on_stack(SmScreen *screen);
SmScreen *pi_current_screen();
SmScreen *pi_screen_next_in_list(SmScreen *screen); // the form list starts at the base form
std::int32_t pi_screen_window_id(SmScreen *screen);

// Modes of pi_find_screen
enum PiFindMode : int {
    PI_FIND_WIDGET_OWNER = 4,
    PI_FIND_LABEL_OWNER = 11,
    PI_FIND_AREA_OWNER = 12,
    PI_FIND_NTH_FORM = 18,
    PI_FIND_BY_NAME = 19,
    PI_FIND_BY_WINDOW_ID = 20,
};
SmScreen *pi_find_screen(int mode, intptr_t argument);
int pi_screens_stacked_together(SmScreen *a, SmScreen *b);
void pi_screen_set_stacked(SmScreen *screen, int clear);
void pi_screen_set_dialog(SmScreen *screen, int on);
int pi_screen_is_dialog(SmScreen *screen);
int pi_screen_select(SmScreen *screen);
int pi_screen_cur_field(SmScreen *screen);
// The occurrence the screen's current element shows (0 without one).
int pi_screen_cur_occurrence(SmScreen *screen);
const char *pi_screen_name(SmScreen *screen);
SmElement *pi_screen_field(SmScreen *screen, int field);
int pi_screen_in_editor(SmScreen *screen);
int pi_screen_is_hidden(SmScreen *screen);
// The screen's edit record of a key (pointing at its length byte), or null.
const unsigned char *pi_screen_edit(SmScreen *screen, int key);
// The data of the screen's help edit (71) after its two header bytes, or null.
const unsigned char *pi_screen_help_edit(SmScreen *screen);
// 3-D look: no edit 91 or value 0 is the default; value 1 switches it on.
int pi_screen_3d_default(SmScreen *screen);
int pi_screen_3d_on(SmScreen *screen);
// 1 when the screen's extension chain holds a record of that type (31: a splitter cell).
int pi_screen_has_ext(SmScreen *screen, int type);
// Screen flag bits read by the form-style and activation code.
int pi_screen_flag_8(SmScreen *screen);
int pi_screen_flag_10000(SmScreen *screen);
int pi_screen_flag_40000(SmScreen *screen);
int pi_screen_flag_10000000(SmScreen *screen);
// Bits of the screen's display byte: 7 a bordered window, 4 a system-menu box.
int pi_screen_display_bit7_clear(SmScreen *screen);
int pi_screen_display_bit4_clear(SmScreen *screen);
// The viewport's first and last line (column) of the screen.
void pi_screen_set_line_offsets(SmScreen *screen, int first, int last);
void pi_screen_set_column_offsets(SmScreen *screen, int first, int last);
// Has the screen manager resize the screen to lines by columns with the screen current for the
// call; the resize's answer (-1 without a screen).
int pi_screen_call_current(SmScreen *screen, int lines, int columns);
void pi_screen_set_origin(SmScreen *screen, int column, int line);
void pi_screen_move_origin(SmScreen *screen, int column_delta, int line_delta);

// A window value of the screen as the window layer counts it: viewport offsets from 0, the
// viewport's end lowered with them. -1 for a code sm_win_inquire does not know.
int pi_win_inquire(SmScreen *screen, int code);
int pi_win_inquire_positive(SmScreen *screen, int code); // 1 when the value is positive

extern "C" {
// The screen's window value of an SC_ geometry code; -1 for other codes and no screen.
int sm_win_inquire(SmScreen *screen, int code);
// With a screen: push the current screen and make the given one current; with null: pop.
void sm_fake_wselect(SmScreen *screen);
}
// The depth of the pseudo-selection stack (0 outside a bracket).
int pi_fake_wselect_depth();
// With a screen: the screen made current (sm_fake_wselect) and a fresh script frame over the
// screen's own module made current, so that values on its edits name its script's variables;
// with null: both undone. Brackets nest.
void pi_screen_push_for_decode(SmScreen *screen);
