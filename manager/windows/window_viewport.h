// Viewports: the rectangle of its screen that a window shows and where on the display it shows
// it; keeping the cursor inside it; screen and display sizes; the emergency exit sm_cancel.
#pragma once

struct SmScreen;

extern "C" {

// Sets the current window's viewport: display row and column, rows and columns shown, first
// screen row and column shown. Values are clamped to the display and the screen, never refused.
void sm_viewport(int row, int column, int rows, int columns, int row_offset, int column_offset);
// Changes the display size (1..254 each); -1 when outside.
int sm_resize(int rows, int columns);
// Gives the display the terminal's size when the device knows it and it changed (LINES or
// COLUMNS in the environment fix the size instead); 1 when the size changed, else 0.
int sm_display_follow_terminal(void);
// Ends the program after resetting the runtime, with a failure status.
void sm_cancel(int ignored);

// The screen-supply and resize hook: called with operation 6 and a SmScreenRequest before a
// screen is looked up by name (non-zero: the hook supplied it), and with operation 4 and a
// SmResizeRequest around a keyboard resize (non-zero: the hook took it). It has a slot of its
// own: the key playback hook must never be called with these arguments.
typedef struct SmScreenRequest {
    const char *name;
    int row, column;
} SmScreenRequest;
typedef struct SmResizeRequest {
    SmScreen *window;
    int *rows, *columns;
} SmResizeRequest;
typedef int (*SmScreenSupplyHook)(int operation, void *after, void *request);
SmScreenSupplyHook sm_screen_supply_hook(SmScreenSupplyHook hook);
int sm_screen_supply_call(int operation, void *after, void *request);

} // extern "C"

int sm_viewport_set(SmScreen *window, int row, int column, int rows, int columns, int row_offset,
                    int column_offset);
void sm_viewport_fit_cursor();
void sm_viewport_follow_cursor(SmScreen *window);
// Rows and columns the screen's contents need (1..254).
void sm_screen_extent(SmScreen *window, int *rows, int *columns);
// The smallest size that still holds the screen's contents, never more than its present size.
void sm_screen_min_size(SmScreen *window, int *rows, int *columns);
// Changes a screen's size; -1 for sizes outside 1..254 or no window, else bits 1 and 2 when rows
// or columns were raised to fit the contents.
int sm_screen_resize(SmScreen *window, int rows, int columns);
// What the presentation driver is told when a screen's size changed.
struct SmScreenSizeRequest {
    SmScreen *window;
    int old_rows, old_columns, rows, columns;
};
// Drops the screen's presentation position and size flags (14, 24, 13, 25), telling the
// driver of each, so that it lays the window out afresh.
void sm_screen_forget_pi_layout(SmScreen *window);
// Tells the presentation driver the screen's new size (its present rows and columns) and the
// old one; the driver's answer.
int sm_screen_size_tell(SmScreen *window, int old_rows, int old_columns);
int sm_screen_resize_hooked(int rows, int columns);
// Layers above that lay their windows out to the display's size hear of a new size after the
// display took it (a terminal resized): each listener once, in the order added; at most four.
typedef void (*SmDisplayResizeListener)(void);
void sm_display_resize_listen(SmDisplayResizeListener listener);
// Lines kept free of viewports at the top of the display (menu bar lines).
int sm_reserved_top_lines();
void sm_reserved_top_lines_set(int lines);
