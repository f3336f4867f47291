// Closing windows of the window stack. The window-opening code, which owns the screens on the
// stack, registers the closer; without it no window can have been opened.
#pragma once

extern "C" {

// Closes the current window; with flag 1 also when it is the base form. 0, or -1 when nothing
// was closed.
typedef int (*SmWindowCloser)(int flag);
SmWindowCloser sm_window_closer(SmWindowCloser closer);
int sm_close_windows(int flag);

} // extern "C"
