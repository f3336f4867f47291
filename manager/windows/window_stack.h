// manager/windows/ owns the open screens as windows: the window stack and selection, opening
// and closing (with the screens kept in memory between openings), viewports and the display size,
// the window sizer, zoom, shrink to fit, and the states a shown screen keeps about its objects.
//
// The window stack: every open screen is a window on one stack, from the base form at the
// bottom to the current window at the top. This module keeps the links, the window numbers and
// the sibling groups, and brings lower windows up and back again (sm_wselect, sm_wdeselect,
// sm_wrotate). Opening and closing push and pop the stack (window_open, window_close).
// The stack's ends, the current screen and the lookups on them are the screen model's
// (screen/objects/open_screens.h).
#pragma once

#include "screen/objects/open_screens.h"

struct SmScreen;

extern "C" {

// Brings window n (counted from the base form, 0) with its sibling group to the top on a new
// selection level; the position, or -1 when n is negative or no window is open. Selecting the
// top window, or a position beyond it, changes nothing and answers the top's position.
int sm_wselect(int n);
int sm_n_wselect(const char *name);
int sm_wselect_ptr(SmScreen *window);
// Puts the window of the current selection level back and steps the level down; 0 or -1.
int sm_wdeselect(void);
// Rotates the top sibling group by n; the group's size less one, -1 when no window is open.
int sm_wrotate(int n);
// sm_wselect and sm_wdeselect at the current selection level, without stepping it (the
// window sizer walks a sibling group on a level of its own).
int sm_wselect_raise(int n);
int sm_wdeselect_restore(void);
// Windows above the base form; -1 when no window is open.
int sm_wcount(void);
// Moves the selection level (positive up, negative down, 0 only reads); the new level 0..20.
int sm_wselect_level_step(int step);

} // extern "C"

// The character-mode menu bar's window while it is off the stack: drawn beneath the base form
// on the lines kept for the bar, and found there by the mouse. Null when there is none.
SmScreen *sm_held_menu_screen();
void sm_held_menu_screen_set(SmScreen *window);
// The topmost window whose viewport covers the display position (the held menu bar last), or
// null.
SmScreen *sm_window_at(int row, int column);
// Links a window on top of the stack with the next window number and makes it current; a
// window pushed on an empty stack becomes the base form.
void window_push(SmScreen *window);
// Unlinks the top window; the window below becomes top and current.
void window_pop(SmScreen *window);
// The quiet selection flag of the splitter: selection skips exit, entry and repainting.
bool window_select_quiet(bool on);
// Forgets the whole stack's state (tests, shut-down); the windows are not freed.
void window_stack_reset();
// The exit processing of the field, grid row, group, grid and tab card the cursor is in, for a
// window that loses the top or closes, and the entry processing of its group and field when it
// comes back (whole: also its tab card, grid and grid row, for a window back after the one over
// it closed). Leaving answers -1 when the tab decks refuse it (a card exit moved the cursor).
int window_leave_field_and_group(int context);
void window_enter_group_and_field(int context, bool whole = false);
// Offers the system menu's viewport resize item ("sm_vp_resize") only for a window that may be
// resized from the keyboard; nothing while a character-mode menu is being driven.
void sm_vp_resize_item_update(const SmScreen *window);
