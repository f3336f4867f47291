// Zoom: a window named "Zoom Form" over a field that shows only part of its data (an array
// showing fewer occurrences than it holds, a field narrower than its data, or several
// synchronised arrays side by side) shows it larger: every occurrence, the full width, or
// both, up to the size of the display. The zoom window edits the same data as the window below
// it (its owner): the zoom's arrays share the owner's scrolling stores, so every change made
// in the zoom is in the owner's arrays when the zoom closes.
#pragma once

#include "vnt/sm_mouse.h"

struct SmScreen;
struct SmWidget;

// Window flags of zooming.
enum : unsigned {
    SCR_ZOOM_WINDOW = 0x8,  // a zoom window
    SCR_ZOOM_OWNER = 0x20,  // zoom windows are open over this window
};

// Zoom modes (bits).
enum : int { ZOOM_WIDEN = 0x1, ZOOM_SCROLL = 0x8, ZOOM_PARALLEL = 0x10 };

// sm_zoom (field n at occurrence k; 1 opened, 0 not zoomable, -1 with quiet message 32776 for
// invalid arguments) and sm_zoom_close_all (every zoom window closed, the owner's arrays given
// back their occurrence count) are declared in vnt/sm_mouse.h.

// Closes the newest zoom window only; 0 when there was none.
int sm_zoom_close_top(void);
// EXIT, XMIT or CLWIN in a zoom window: close it and put the cursor on the owner's
// corresponding field, occurrence and shift offset; 1 when it acted, 0 without zoom windows.
int sm_zoom_leave(void);
// Before the exit processing of a field runs in a zoom window: the levels are synced, the zoom
// windows held aside (off the stack, kept) and the owner made current and top on the
// corresponding field, occurrence and shift offset; 1 when it did.
int sm_zoom_step_out(void);
// After exit processing: when the owner's current field is shown by the zoom held aside, the
// zoom windows come back with the cursor on it; otherwise they close. 1 when it acted.
int sm_zoom_unwind(void);
// For a zoom window: the first window below the chain, with the occurrence and shift offset
// of its current field; any other window is returned as given.
SmScreen *sm_zoom_skip(SmScreen *window, int *occurrence, int *shift);
// For a zoom window: the window below the zoom windows, with a field number of the zoom
// window made the number of the field it shows there (0 when it shows none) and an occurrence
// kept as it is (the zoom's arrays share their owners' stores); any other screen as given.
SmScreen *sm_zoom_base_screen(SmScreen *screen, int *field, int *occurrence);
// For a widget of a zoom window: the owner's widget it shows; any other widget as given.
SmWidget *sm_zoom_owner_widget(SmWidget *widget);
// For an owner's widget while a zoom is open over it: the zoom window's widget showing it, or
// null.
SmWidget *sm_zoom_view_widget(SmWidget *widget);
// A zoom window is freed by someone else (a close of the top window): its data goes back to
// the owner and its records leave the shared store first.
void sm_zoom_window_freed(SmScreen *window);
// Another window is opened, selected or closed while zoom windows are open: they close first
// (the window being selected, when given, may be one of them; nothing happens then, nor while
// the zoom itself opens or closes its windows). 1 when the zoom closed.
int sm_zoom_window_change(SmScreen *target);
// The mode zooming an element of the current screen would use (0: nothing to zoom).
int sm_zoom_mode_of(int field_no);
