// The character display image: pending redraws recorded as a dirty column span per display
// line, resolved before each wait by rebuilding each dirty line cell by cell from the window
// stack and sending the changed cells to the terminal through the I/O hook. With a presentation
// driver installed window lines never count as dirty (the driver draws the windows); the
// marking, the element bounds, the cursor and the line rendering stay live for its callers.
#pragma once

#include <string>

struct SmScreen;
struct SmElement;
struct SmWidget;

// One cell as drawn: character and display attribute.
struct DisplayCell {
    unsigned char ch;
    unsigned int attr;
};

// A line being rebuilt: 256 cells.
struct DisplayLine {
    DisplayCell cells[256];
};

extern "C" {

// Marking (display lines and columns; everything clips, nothing fails).
void sm_dirty_rect(int first_line, int first_col, int last_line, int last_col);
void sm_dirty_span(int line, int column, int length);
void sm_line_clean(int line);
int sm_line_is_dirty(int line);
// Repaints the whole display at the next refresh.
void sm_rescreen(void);
// The global cursor setting, and the current window's cursor-off flag.
void sm_c_on(void);
void sm_c_off(void);
// Moves the terminal cursor (display row and column).
void sm_cursor_put(int row, int column);
// Where the cursor goes while the current window's cursor row is 255 (parked outside the
// window, as during a question on the message line); a negative row forgets it.
void sm_cursor_park(int row, int column);
// Whether the global cursor setting is on, and whether a full repaint is pending.
int sm_cursor_setting(void);
int sm_full_repaint_pending(void);
// The display row of the status line.
int sm_status_line_row(void);
// Forgets where the terminal cursor is, whether it shows and its shape: the next placement
// and state update send them whatever was sent before.
void sm_cursor_forget(void);
// Rings a pending bell, places the cursor and flushes the output.
int sm_cursor_flush(void);
// Shows or hides the terminal cursor and sets its shape (insert or overwrite) as the current
// window and the insert mode ask; sends nothing when both are unchanged.
void sm_cursor_state_update(void);
// Prints the display image through the print command (SMLPRINT); 0, or -1.
int sm_local_print(void);

} // extern "C"

// Window and element marking.
void sm_win_dirty_span(SmScreen *window, int row, int column, int length);
void sm_win_mark_dirty(SmScreen *window);
void sm_elem_mark_dirty(SmElement *element);
void sm_fld_mark_dirty(SmWidget *widget);
void sm_elem_mark_redraw(SmElement *element);
// Resolves an element's pending redraw: its cells are marked (unless whole, when its window is
// drawn whole anyway), its mark cleared, and attribute overlays laid over it dropped.
void sm_elem_flush_marks(SmElement *element, int whole);
// The element carries attribute overlays (display texts of kind 3) that go when it is redrawn.
void sm_elem_mark_overlaid(SmElement *element);
// The cells an element covers, in window coordinates.
struct ElemBounds {
    int first_row, last_row, first_col, last_col;
};
ElemBounds sm_elem_bounds(const SmElement *element);
ElemBounds sm_fld_bounds(const SmWidget *widget);
// Marks a window's whole visible rectangle (with its border) for redraw on the display.
void sm_win_mark_rect(SmScreen *window);
// "The display changed": read and cleared by the refresh.
void sm_display_changed();

// Resolving the marks of the windows (whole != 0: only flags are cleared); whether anything
// was marked.
int sm_windows_flush_marks(int whole);
// Recomputes the cursor of a window from its current element.
void sm_win_cursor_update(SmScreen *window);
// Rebuilds one line (window line or the status line) and writes its dirty span.
void sm_line_refresh(int line);
// Rebuilds every dirty line from 0 to the status line (the refresh of sm_flush).
void sm_display_refresh();
// Rebuilds and writes the status line only.
void sm_display_refresh_status_line();
// Renders one display line of the stack into a line buffer without writing it (screen print,
// tests): cells 0..columns-1.
void sm_display_render(int line, DisplayLine &out);

// The image the terminal was sent: the character and attribute of a cell, and a line's
// characters as text. Lines 0 .. status line.
DisplayCell sm_display_shown_cell(int line, int column);
std::string sm_display_shown_text(int line);
// The status line index (lines above it belong to windows) and the column count.
int sm_display_status_line();
int sm_display_columns();

// Deferred window clears: a window opened over the display has its rectangle cleared on the
// terminal at the next refresh instead of drawn blank cell by cell; only the cells that show
// something are marked. A body that is not plain (BLANK, dimmed) is marked whole instead.
void sm_win_clear_defer(SmScreen *window);
// Drops a window's pending clear and marks its rectangle instead (a window taken off the stack
// before the clear was made).
void sm_win_clear_cancel(SmScreen *w);
// Forgets every pending clear (screen mode left: the return draws everything whole).
void sm_deferred_clears_drop();
// Clears the whole screen when a pending window covers every window line with a plain body.
void sm_deferred_clears_flush();
// The flush, then a rectangle clear for each pending window no window above covers; a window
// whose clear the terminal refuses is drawn whole.
void sm_deferred_clears_apply();
// Clears a rectangle of display lines and columns on the terminal in the attribute (capability
// 25, or erase-to-end-of-line for a plain rectangle reaching the right edge); 0, -1 refused.
int sm_term_clear_rect(int line, int column, int rows, int columns, unsigned attribute);
// The terminal clear: normal attribute, capability 4, the cursor home; the shown image and the
// graphics cells of the cleared lines are forgotten.
void sm_terminal_clear();
// The terminal clear unless output is suspended, then the set-up of a separate status line
// (capabilities 29 and 30).
void sm_screen_clear();
// The terminal clear unless output is suspended (no status-line set-up); every line is clean
// and the status line's shown copy blank.
void sm_screen_clear_all();
// Back to the start state (tests, a new display size).
void sm_display_image_reset();
