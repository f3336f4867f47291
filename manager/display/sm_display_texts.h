// Display texts and boxes of a screen: creating, moving, resizing and freeing them while the
// screen is shown, keeping both lists in screen-position order, telling the presentation
// interface of each change and marking what it changes for redraw.
#pragma once

struct SmScreen;
struct SmLabel;
struct SmArea;

SmLabel *sm_label_new(SmScreen *screen, int row, int column, int length, unsigned attribute, const char *text);
SmLabel *sm_label_at(SmScreen *screen, int row, int column);
void sm_label_free(SmLabel *label);
// A copy of a display text (kind and edits with it) in a screen; unnamed when the screen has an
// object of its name already. Null when memory runs out.
SmLabel *sm_label_copy(SmScreen *screen, SmLabel *label);
void sm_label_move(SmLabel *label, int row, int column);
void sm_label_set_length(SmLabel *label, int length);
void sm_label_mark_dirty(SmLabel *label);
SmLabel *sm_label_by_name(const char *name, SmScreen *screen);
// Label kinds.
enum { SM_LABEL_TEXT = 0, SM_LABEL_OVERLAY = 3, SM_LABEL_BACKGROUND = 4, SM_LABEL_UNLISTED = 5 };

extern "C" {
// A background rectangle of the current screen (screen row, column, rows, columns): blanks in
// the attribute under it, and the background colour given to the display texts and fields in
// it. 0, 1 when the rectangle was cut at the screen's edge, -1 for a position outside the
// screen or no screen, 2 in the screen editor.
int sm_bkrect(int row, int column, int rows, int columns, int attribute);
// Writes over a span of one display row of the current screen: with a text, fields get it as
// their data, display texts as their characters, and new display texts in the attribute are
// made elsewhere; without one (null), fields get an attribute overlay until they are drawn
// again, display texts stay as they are, and blank display texts are made elsewhere. The span
// is cut at the screen's edges. 0, or -5 when memory runs out.
int sm_do_region(int row, int column, int length, int attribute, const char *text);
}

SmArea *sm_area_new(SmScreen *screen, int first_row, int first_col, int last_row, int last_col, unsigned attribute);
void sm_area_move(SmArea *area, int row, int column);
int sm_area_resize(SmArea *area, int rows, int columns);
void sm_area_free(SmArea *area);
// A copy of a box or area (flags and edits with it) in a screen: a layout area spans the
// screen's width; unnamed on a name clash (a layout area then titled "^ Unnamed Layout Area ^");
// a grid takes the settings of the grid copied, a tab deck its flags, neither their members.
// Null when memory runs out.
SmArea *sm_area_copy(SmScreen *screen, SmArea *area);
void sm_area_mark_dirty(SmArea *area);
// Sets a box's style code from its LB_STYLE edit (a style name of the colour map, 0 to 9; 1
// when the edit is missing, the name not listed or its number out of range), redraws it and
// tells the presentation interface.
void sm_area_style_refresh(SmArea *area);
SmArea *sm_area_at(SmScreen *screen, int bit, int row, int column);
// The first box whose name (edit 1) is the name exactly, null when none.
SmArea *sm_area_by_name(const char *name, SmScreen *screen);
