// Drawing windows into a display line in character mode: window bodies, borders and titles,
// boxes and lines, display texts, fields with their check boxes and drop-down marks, drop
// shadows, and window emphasis (which window is shown active and how the others are dimmed).
#pragma once

#include "manager/sm_display_image.h"

struct SmScreen;
struct SmArea;
struct SmElement;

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
// Draws a box or line of a window on window row `row` (a grid with its cells).
void sm_draw_box(SmScreen *window, SmArea *area, int row, int lo, int hi, int emphasised,
                 DisplayLine &out);
