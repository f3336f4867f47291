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
// A bar beside an array (its scroll flag 0x1) instead of the markers, kept only for one element
// or a vertical array without gaps; a bar below a shifting field (shift flag 0x1), kept only for
// one element or a vertical array.
bool sm_scroll_bar_beside(const SmWidget *widget);
bool sm_shift_bar_below(const SmWidget *widget);
// The field border edit (FLDBORDER) of a widget: style byte, one more byte, the title; null
// when it has none.
const unsigned char *sm_field_border_of(const SmWidget *widget);
// Thumb positions of the bars (255: none).
int sm_scroll_thumb(const SmWidget *widget);
int sm_shift_thumb(const SmWidget *widget);
// A horizontal bar of the width at a display column: ends, track, and the thumb cell (thumb
// 0: every inner cell; below 0: none).
void sm_draw_hbar(DisplayLine &out, int lo, int hi, int column, int width, unsigned attribute, int thumb);
// Bar character n of the video file (0 left end, 1 right end, 2 track, 3 thumb of a horizontal
// bar; 4 top, 5 bottom, 6 track, 7 thumb of a vertical one).
unsigned char sm_bar_char(int which);
// Draws the markers of a widget that fall on window row `row`.
void sm_draw_indicators(SmScreen *window, SmWidget *widget, int row, int lo, int hi, int emphasised,
                        DisplayLine &out);
