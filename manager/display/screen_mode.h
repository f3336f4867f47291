// Leaving and returning to screen mode on a character terminal: sm_leave hands the terminal
// back (before an operating-system command runs in it), sm_return takes it again. With a
// presentation interface both only record the state, since the window system keeps the
// windows.
#pragma once

#include "vnt/sm_keys.h" // sm_leave; sm_return answers the mouse layer's answer to being
                          // switched on again, -1 without one, 0 with a presentation interface

extern "C" {

// 1 while the screen manager owns the terminal (set when the display starts).
int sm_screen_mode(void);
void sm_screen_mode_set(int on);

} // extern "C"
