// The open screens as the model knows them: the window stack's ends (the base form, the top
// window) and the current screen, found by position, name or window number, and the window
// group given to each window opened. What the screen manager does with the stack (pushing and
// popping, selection, drawing) is in manager/windows/window_stack.h.
#pragma once

struct SmScreen;

// The screen that functions taking field numbers work on; null when no window is open.
extern SmScreen *sm_cur_screen;
// The window at the top of the stack (usually the current screen).
extern SmScreen *sm_top_window;
// The window opened as the base form, null when none.
extern SmScreen *sm_base_form;

// Position of a window counted from the base form; the window count when it is not on the stack.
int window_position(const SmScreen *window);
// The open window of that name nearest the top, or null.
SmScreen *window_find_open(const char *name);
// Whether a window with that number is on the stack.
bool window_on_stack(int number);
// Whether a window with that id is on the stack from the current window downwards.
bool screen_stack_has_id(int window_id);
// The runtime's current window-group value, copied into each window opened.
int sm_window_group();
void sm_window_group_set(int group);
