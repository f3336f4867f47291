// What the files of the mouse support share: the state of the last event as the
// classification worked it out, the button changes, help mode, and the drag selection.
#pragma once

#include "manager/mouse/mouse_support.h"

#include <functional>

struct SmScreen;
struct SmElement;

// The last event: window and element under the pointer, hit type, display and window-relative
// cells, device position and divisors.
struct MouseEventView {
    SmScreen *window;
    SmElement *element;
    int hit;
    int row, column;
    int window_row, window_column;
    int x, y;
    int row_units, column_units;
};
MouseEventView sm_mouse_event();
// Decodes the driver's current event (request 12) into the state: the cell (the device row
// mapped to a screen row), the buttons pressed and released by it, the modifiers and the time.
// Whether anything changed.
bool sm_mouse_state_update();
// Works out the element and hit type again (after the window under the pointer changed).
void sm_mouse_refresh_hit();

// Buttons 1-3 (index 0-2): down now, pressed by this event, released by this event.
struct SmMouseButtons {
    bool down[3], pressed[3], released[3];
    int shift, ctrl;
};
SmMouseButtons sm_mouse_button_state();

// Help mode.
bool sm_mouse_help_mode();
bool sm_mouse_help_waiting_release();
void sm_mouse_help_leave();

// Acting on a key in the field input loop (request 15): *key may be replaced.
int sm_mouse_act(int *key);

// The drag selection of a list.
bool sm_mouse_drag_running();
void sm_mouse_drag_forget();

// While button 1 stays down, every further mouse event is handed to follow (drags of bars,
// thumbs and grid columns); another key ends the tracking and is read again.
void sm_mouse_track(const std::function<void(const MouseEventView &)> &follow);

// A click on an element of the current window (sm_mouse_click): 0, 1 or 2 (with *key set).
int sm_mouse_click(SmElement *element, int *key);

// Where a double click hands an element's control string; without one it goes to the field
// input loop as a pressed button's does (the control-string hook binds it to QCTL).
typedef void (*SmMouseCtrlHandover)(const char *control_string);
SmMouseCtrlHandover sm_mouse_ctrl_handover(SmMouseCtrlHandover handover);
