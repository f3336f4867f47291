// Drawing windows into a display line in character mode: window bodies, borders and titles,
// boxes and lines, display texts, fields with their check boxes and drop-down marks, drop
// shadows, and window emphasis (which window is shown active and how the others are dimmed).
#pragma once

#include "manager/display/sm_display_image.h"

struct SmScreen;
struct SmArea;
struct SmElement;
struct SmWidget;

// Emphasis.
int sm_win_is_emphasised(const SmScreen *window);
unsigned sm_emphasis_attr(unsigned attribute, int emphasised, int mode);
void sm_emphasis_move(SmScreen *window, SmScreen *previous);
void sm_win_emphasis_set(SmScreen *window);
void sm_win_emphasis_clear(SmScreen *window);
// A window's border attribute from its display byte and stored border attribute.
unsigned sm_border_attr(int display_byte, unsigned attribute);
// The indicator column of a plain field in a group that has one (group flag 0x4 and its edit
// 55): the distance left of the field and the column's attribute; false when there is none.
bool sm_group_indicator(const SmElement *element, int *distance, unsigned *attribute);
// Whether the window is drawn with a border in character mode.
bool sm_win_bordered(const SmScreen *window);
// The border's look changed: the current window, when bordered, is drawn whole.
void sm_border_changed();

// Cell writers clipped to first..last (display columns).
void sm_line_put_text(DisplayLine &line, int first, int last, int column, const char *text,
                      int length, unsigned attribute);
void sm_line_put_fill(DisplayLine &line, int first, int last, int column, int character,
                      int count, unsigned attribute);

// Draws window w's part of display line L over columns lo..hi.
void sm_win_render_line(SmScreen *window, int line, int lo, int hi, DisplayLine &out);
// The drop shadow of an emphasised window on display line L over lo..hi.
void sm_win_render_shadow(SmScreen *window, int line, int lo, int hi, DisplayLine &out);
// A box character of a style (0-12), and a box's drawn attribute (emphasis, style bytes).
unsigned char sm_box_char(int style, int which);
unsigned sm_box_attr(const SmArea *area, int emphasised);
// The text-selection attribute pair (TXT_SELECT_MASK, TXT_SELECT_ATTR) applied to an attribute:
// a field shown selected on entry and the current row of a grid.
unsigned sm_text_select_attr(unsigned attribute);
// A field's fill character (edit 97) for hidden text, blank by default.
int sm_field_fill_char(const SmWidget *widget);
// The four cells of a check box ("[X] ") or radio button ("(x) ") at the element's column, the
// mark blank when the occurrence is not selected, all blank when it counts as empty.
void sm_draw_check_box(SmScreen *window, const SmElement *element, int lo, int hi, unsigned attribute,
                       DisplayLine &out);
// Draws a widget's part of window row `row` over lo..hi: field border, markers and bars, then
// its elements (scales by their own rules).
void sm_draw_widget(SmScreen *window, SmWidget *widget, int row, int lo, int hi, int emphasised,
                    DisplayLine &out);
// Draws a box or line of a window on window row `row` (a grid area as its frame only).
void sm_draw_box(SmScreen *window, SmArea *area, int row, int lo, int hi, int emphasised,
                 DisplayLine &out);
