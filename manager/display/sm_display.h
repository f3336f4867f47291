// manager/display/ owns what the user sees in character mode: the display state, the character
// image and its refresh, drawing windows into it, colours and the colour map, fonts, the shift
// and scroll indicators, display texts and boxes, the cursor-position display, region writes,
// leaving and returning to screen mode, and character output to the terminal.
//
// Display state of the screen manager, in its least form: the display size, whether the display
// is up (set by start-up, cleared by shut-down and sm_leave), whether display updates are
// suppressed, the cursor-position display switch, the bell, the busy-cursor state and the flush.
// The character display image and the terminal layer come later and grow from here; until
// then a flush pushes the message line, the only part of the display image that exists.
#pragma once

extern "C" {

// Rows and columns of the display (defaults 24 by 80). The column count is kept within 1-255,
// the widest line the message line holds.
int sm_display_rows(void);
int sm_display_cols(void);
void sm_display_set_size(int rows, int columns);
// The largest display the terminal or window can take (at least the current size).
int sm_display_max_rows(void);
int sm_display_max_cols(void);
void sm_display_set_max_size(int rows, int columns);

// The display-active flag (the global parameter I_BSNESS): set from the end of the screen
// manager's start-up to the start of its shut-down. Returns the previous value.
int sm_display_active(void);
int sm_display_set_active(int on);

// Display updates suppressed (the global parameter I_NODISP). Returns the previous value.
int sm_display_suppressed(void);
int sm_display_suppress(int on);

// The cursor-position display of sm_c_vis: while on, the message line is 7 columns shorter.
int sm_cursor_display_on(void);
int sm_cursor_display_set(int on);
// Turns the cursor-position display on (1) or off (0); 0.
int sm_c_vis(int on);

// Brings the display up to date and places the cursor; with a presentation driver the answer
// of its synchronisation, else the output's flush. sm_m_flush brings only the status line up
// to date and rings a bell asked for with sm_bell_request.
int sm_flush(void);
// sm_flush without the presentation interface's synchronisation: what the wait for a key does.
int sm_display_update(void);
void sm_m_flush(void);
// Rings the bell now, or at the next sm_m_flush.
void sm_bel(void);
void sm_bell_request(void);
int sm_bell_pending(void);
// 1 when a bell was asked for and not yet rung, which the caller now rings itself; 0.
int sm_bell_take(void);
// Bells rung since start-up (the terminal layer will make them audible).
long sm_bell_count(void);

// Busy-cursor states: -1 same, 0 default, 1 busy, 2 temporarily busy, 3, 4 automatic busy.
// Stores the state (not -1 or 2), tells the presentation layer (request 4352, 2 for state 4)
// and returns the previous stored state.
int sm_delay_cursor(int state);
int sm_delay_cursor_state(void);

} // extern "C"
