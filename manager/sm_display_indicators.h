// Shift and scroll indicators in character mode: marker cells beside a shifting field (more to
// the left, more to the right) and above and below an array (more occurrences above, below).
// They are worked out when a line is drawn, from the field's shift record and the array's
// scroll record, so a scroll or shift only has to mark the field's bounds for redraw.
#pragma once

struct SmScreen;
struct SmElement;
struct SmWidget;
struct DisplayLine;

// Indicator options.
enum { IND_NONE = 0, IND_SHIFT = 0x3, IND_SCROLL = 0xc, IND_BOTH = 0xf };
enum { IND_FULL = 0, IND_FLDENTRY = 256, IND_FLDLEFT = 512, IND_FLDCENTER = 768, IND_FLDRIGHT = 1024 };

// 128 when a cell of the window cannot take a marker (outside the screen, on the border, under
// a label or a field), else 0.
int sm_cell_occupied(SmScreen *window, int row, int column);
// Whether an array shows scroll markers / a field shift markers at all.
bool sm_scroll_indicators_on(const SmWidget *widget);
bool sm_shift_indicators_on(const SmWidget *widget);
// Draws the markers of a widget that fall on window row `row`.
void sm_draw_indicators(SmScreen *window, SmWidget *widget, int row, int lo, int hi, int emphasised,
                        DisplayLine &out);
