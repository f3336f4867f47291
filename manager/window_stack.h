// The window stack: the current screen, the top window and the base form.
#pragma once

struct SmScreen;

// The screen that functions taking field numbers work on; null when no window is open.
extern SmScreen *sm_cur_screen;
// The window at the top of the stack (usually the current screen).
extern SmScreen *sm_top_window;
// The window opened as the base form, null when none.
extern SmScreen *sm_base_form;
