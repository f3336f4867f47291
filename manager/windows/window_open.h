// Opening screens as windows and closing them: by name (sm_r_window and its family), from a
// memory image, from an open file or from a library (sm_l_window and its family); as a form,
// which first closes every open window, or as a window over the current one. Closing runs the
// closing window's exit processing, frees it, and re-enters the window that comes back to the
// top.
#pragma once

#include <cstdio>

#include "manager/windows/window_setup.h"
#include "vnt/sm_kfile.h"

extern "C" {

// Open results: 0; -1 refused or a memory image that cannot be opened; -2 not found; -3 the
// window could not be set up or its file failed after the window opened; -5 memory ran out
// while setting up a form; -6 not a screen file.
int sm_r_window(const char *name, int row, int column);
int sm_r_form(const char *name);
int sm_r_at_cur(const char *name);
int sm_d_window(const void *image, int row, int column);
int sm_d_at_cur(const void *image);
int sm_window_from_file(KFILE *file, int row, int column, const char *name);
// Library screens: -2 no such library or member, -6 the member cannot be opened or read.
int sm_l_window(int library, const char *name, int row, int column);
int sm_l_at_cur(int library, const char *name);
int sm_l_form(int library, const char *name);

// Closing: sm_close_window closes open submenus, then the top window (the base form only when
// sm_close_last_ok allows it); sm_close_screen closes it in any case. 0, or -1 when nothing
// was closed or the close was refused.
int sm_close_window(void);
int sm_close_screen(void);
int sm_submenu_close(void);

} // extern "C"

// The opening step at a screen's header: as a window over the current one at (row, column)
// when a window is open and row >= 0, else as a form (placed at row and column when both are
// >= 0), the record reused as it is when reuse is set. 0 or an open result (-3 window, -5 form).
int screen_header_open(SmScreen *screen, int row, int column, bool reuse);
// The menus a screen just opened names: its menu script (edit 18) loaded for the screen and its
// menu bar (edit 25, from format 1537 on) installed; failures only show messages 32829 and 32830.
// Nothing for an internal window, in the screen editor, or without a menu manager.
int screen_menu_setup(SmScreen *screen, int format);
// Closes the top window; normal is 0 when closing to open a form. 0, or -1 when refused.
int sm_close_top_window(int normal);
// Unlinks and frees the current window.
void sm_screen_free();
// Opens a kept screen record (its widgets, data and tables reused) as a window over the current
// one (row 0 or more) or as the base form; the caller finishes the opening. 0 or an open result;
// the record is freed when it cannot be opened, unless a window still shows it.
int sm_window_open_kept(SmScreen *screen, int row, int column);
// The display position where a window opened at the cursor goes.
void sm_cursor_open_position(int *row, int *column);
// While set, the openings report no failure of their own (not found, damaged, out of memory);
// answers the previous setting.
bool window_open_failures_quiet(bool quiet);
// The name of the screen being opened (null when none).
const char *sm_opening_name();
// The submenu count and state value.
int sm_submenu_count();
// A submenu window was opened (the count grows by one).
void window_open_submenu_opened();
// A submenu window closes: the count drops by one and the state value becomes 1.
void window_open_submenu_closed();
// The count becomes the run of submenu windows from the top down.
void window_open_submenus_recount();
// Reports a failure to load a screen on the quiet message line (the screen's name, and the
// library that holds a damaged one, after the message) and answers the code: -1 damage, -2 not
// found, -4 a form error, -7 a file version, -6 damage answered as -5, anything else memory.
int screen_open_message(int code);
