// Closing windows of the window stack: the closing window's exit processing, unlinking and
// freeing it, and re-entering the window that comes back to the top (see window_open.h for
// sm_close_window and sm_close_screen). A closer registered with sm_window_closer replaces the
// built-in close loop (a host that keeps windows of its own).
#pragma once

extern "C" {

// Closes the current window; with flag 1 also when it is the base form. 0, or -1 when nothing
// was closed.
typedef int (*SmWindowCloser)(int flag);
SmWindowCloser sm_window_closer(SmWindowCloser closer);
// Flag 1: close the top window even when it is the base form, with the exit context of a
// window closed to open a form; flag 0: as sm_close_window without the submenu step.
int sm_close_windows(int flag);

} // extern "C"

// The splitter's part in closing: asked with operation 11 before each close; a non-null answer
// means the next window closes with this one (the panes of a splitter).
typedef void *(*SmSplitterCloseHook)(int operation, void *window);
SmSplitterCloseHook sm_splitter_close_hook(SmSplitterCloseHook hook);
