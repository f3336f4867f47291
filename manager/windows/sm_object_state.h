// States a screen keeps about its objects while it is shown: the default and cancel push
// buttons, the selected (disabled) state of occurrences of selectable widgets, the hidden state
// of widgets and boxes, the size-to-contents setting; and widgets built from a template element.
// Each change is redrawn in character mode and told to the presentation interface.
#pragma once

struct SmScreen;
struct SmWidget;
struct SmElement;
struct SmArea;

// The default (cancel) push button: field number and occurrence, mirrored in the screen's edit
// 13 (21). Set: 1 for a field number outside the element table, a negative code when the edit
// cannot be stored (the button is then cleared), else 0. The old and the new button are drawn
// again.
int sm_default_button_set(SmScreen *screen, int field_no, int occurrence);
int sm_cancel_button_set(SmScreen *screen, int field_no, int occurrence);
void sm_default_button_clear(SmScreen *screen);
void sm_cancel_button_clear(SmScreen *screen);
// 1 when the element shows the default (cancel) button's occurrence, else 0.
int sm_is_default_button(SmScreen *screen, const SmElement *element);
int sm_is_cancel_button(SmScreen *screen, const SmElement *element);

// The selected state of an occurrence of a selectable widget (dynamic label, push button,
// toggle, radio button, check box) is its tab-protection bit: a selected occurrence is shown
// and treated as disabled. Select: flag 1 sets, 0 clears; 0, or -1 for another widget type or
// a bad field. Is-selected: 1, 0, -1 for another widget type; 0 without a screen or for a
// field number out of range.
int sm_fld_select_occ(SmScreen *screen, int field_no, int occurrence, int flag);
int sm_fld_is_selected(SmScreen *screen, int field_no, int occurrence);
// Whether widgets of the type have a selected state.
bool sm_widget_selectable(int type);

// Hidden state: request 0 shows, 1 hides, 2 hides in the second form, any other value only
// asks. Answers the state before the call: 0 shown, 1 hidden, 2 the second form. A change is
// drawn (a tab card lays its deck out again, a grid column its grid) and told to the
// presentation interface, except in the screen editor.
int sm_widget_hidden(SmWidget *widget, int request);
int sm_area_hidden(SmArea *area, int request);
// sm_widget_hidden on a field of the current screen; -1 for a field number out of range.
int sm_fld_hidden(int field_no, int request);

// 1 when the object is a selectable widget, a display text or a grid, and its size-to-contents
// edit (102) begins with "1"; else 0.
int sm_obj_size_to_contents(void *object);
// 1 when presentation flag 157 or 158 of the object is set, else 0 (also for null).
int sm_obj_has_pi_flag_157_158(void *object);

// A new widget of the template's widget type, length and element count, not yet in any element
// table (field numbers 0): element i at the template element's row + i x row_step and column + i
// x col_step (a grid column's elements at the column where the template's cells are shown), with a blank data buffer of the template's data length and the template's
// attributes and bits; an empty edit list of edit_size + 8 bytes when edit_size is not 0; copies
// of the template's shift record and list-box marker. Null when memory runs out (nothing is
// left behind).
SmWidget *sm_widget_build(const SmElement *model, int row_step, int col_step, int edit_size);
