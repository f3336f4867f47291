// Setting a loaded screen up as a new window and finishing its opening: the pending requests
// that callers make before an opening (sibling window, placement), the window's place on the
// stack, entry and exit processing (script text, entry and exit functions), and the window
// title.
#pragma once

#include "screen/objects/sm_screen.h"

extern "C" {

// Marks the current window as a sibling of the window below it (0 clears the mark). The base
// form and a dialog not opened for editing are never marked.
void sm_sibling(int flag);
// The next window opened becomes a sibling window.
void sm_setsibling(void);

} // extern "C"

// The pending window-open block; one per program, made on first use.
struct WindowOpenBlock {
    int sibling;
    int into_pane; // the window opens into a splitter pane
    unsigned char placement_valid;
    unsigned char placement[6]; // row, column, rows, columns, row offset, column offset
    unsigned char spare;
    int defer_finish;
};

// Marks the next window opened as one shown in a splitter pane.
void open_params_set_pane();
// Sets or clears the defer-finish request: the loader then leaves the finishing of the next
// opening (start-up and screen_open_finish) to its caller. Answers whether it was set before.
bool open_params_defer_finish(bool on);
// Whether the defer-finish request is set.
bool open_params_finish_deferred();
// Clears the sibling and pane requests and answers the block (null when none was ever made).
WindowOpenBlock *open_params_take();
WindowOpenBlock *open_params_block();
void open_params_set(int row, int column, int rows, int columns, int row_offset, int column_offset);
void open_params_clear();
// A copy of the block to restore after a nested opening; null when memory runs out.
WindowOpenBlock *open_params_save();
void open_params_restore(WindowOpenBlock *copy);

// Sets a screen record up as a new window on top of the stack at (row, column), taking its
// size, attributes and stored flags from the template (the same record for a screen just read).
// 0, or -1 when memory runs out.
int screen_setup_window(const SmScreen *templ, SmScreen *screen, int row, int column, bool reuse);
// Finishes the opening of the current screen: the presentation interface and the splitter hook
// are told, default and cancel buttons are taken, the status line refreshed, the control-string
// hook given the screen, entry processing runs, the cursor is placed. 0 when entry processing
// closed the window; with the splitter hook its answer (or the pending status), else 1.
int screen_open_finish(int flag);
// The screen manager's pending status value (0 when none); replaced when value is 0 or more.
int sm_pending_status(int value);
// Entry processing when the flags contain 0x80, exit processing otherwise (0x100: no script).
void screen_entry_exit(int flags);
// The window title (edit 36), at most size - 1 characters; its length.
int screen_title(SmScreen *screen, char *buffer, int size);
// The internal-open flag: windows opened meanwhile are system windows without exit processing.
bool window_internal_open(bool on);
bool window_internal_open_active();
