// Shift and scroll indicators: marker cells beside a shifting field (more to the left, more to
// the right) and above and below an array (more occurrences above, below), or a bar with a
// thumb instead of the markers.
//
// The layout (which cells are free to take a marker, and whether a bar is kept) is stored in
// the field's shift record and the array's scroll record when a window is opened or a record
// is rebuilt. A shift, a scroll or a change of data only asks for the markers and thumbs to be
// recomputed (widget redraw bits 0x100 and 0x20); the flush recomputes them from the layout,
// and the drawing shows what the records hold.
#pragma once

struct SmScreen;
struct SmElement;
struct SmWidget;
struct ScrollRecord;
struct DisplayLine;

// Indicator options.
enum { IND_NONE = 0, IND_SHIFT = 0x3, IND_SCROLL = 0xc, IND_BOTH = 0xf };
enum { IND_FULL = 0, IND_FLDENTRY = 256, IND_FLDLEFT = 512, IND_FLDCENTER = 768, IND_FLDRIGHT = 1024 };

// Widget redraw bits of the indicators.
enum : unsigned {
    IND_REDRAW_RIGHT_CELLS = 0x2,
    IND_REDRAW_ABOVE_BELOW = 0x4,
    IND_REDRAW_BELOW = 0x8,
    IND_REDRAW_SIDE_CELLS = 0x10,
    IND_RECOMPUTE_SCROLL = 0x20,
    IND_RECOMPUTE_SHIFT = 0x100,
};

// 128 when a cell of the window (the current window) cannot take a marker (outside the
// screen, on the border, under a label or a field), else 0.
int sm_cell_occupied(SmScreen *window, int row, int column);
int sm_cell_occupied(int row, int column);

// Layout: the free-cell bytes of every shifting field and array of the current window (not of
// a local-data-block screen nor of a window drawn without indicators), of one shifting field,
// of one array.
void sm_indicators_layout(void);
void sm_shift_layout(SmWidget *widget);
void sm_scroll_layout(SmWidget *widget);
// The layout of the current window, with every marker and thumb asked for (a window just
// opened).
int screen_indicators_setup(void);
// The layout of one field or array again, its markers and thumbs asked for (its geometry or its
// indicator settings changed).
void sm_scroll_indicator_update(SmWidget *widget);

// Markers and thumbs from the layout.
void sm_shift_indicators_update(SmWidget *widget);
void sm_shift_markers(SmElement *element);
// Asks for the scroll indicators of the element's array and its ring (the cell beside a plain
// field) to be recomputed at the next flush.
void sm_scroll_changed(SmElement *element);
void sm_scroll_indicators_redraw(SmWidget *widget);
void sm_scroll_markers(ScrollRecord *scroll);
// Recomputes and stores the bar thumb of an array; the thumb.
int sm_scroll_thumb(ScrollRecord *scroll);
// How far the first occurrence shown can move along the bar: the occurrences in use less those
// shown (a drag to the track's end reaches the occurrence its thumb shows there).
int sm_scroll_thumb_range(const ScrollRecord *scroll);

// Whether an array shows scroll markers / a field shift markers at all.
bool sm_scroll_indicators_on(const SmWidget *widget);
bool sm_shift_indicators_on(const SmWidget *widget);
// A bar beside an array (its scroll flag 0x1) instead of the markers, kept only for one
// element or a vertical array without gaps; a bar below a shifting field (shift flag 0x1), kept only for one element or a vertical array.
bool sm_scroll_bar_beside(const SmWidget *widget);
bool sm_shift_bar_below(const SmWidget *widget);
// The field border edit (FLDBORDER) of a widget: style byte, one more byte, the title; null
// when it has none.
const unsigned char *sm_field_border_of(const SmWidget *widget);
// A horizontal bar of the width at a display column: ends, track, and the thumb cell (thumb
// 0: every inner cell; below 0: none).
void sm_draw_hbar(DisplayLine &out, int lo, int hi, int column, int width, unsigned attribute, int thumb);
// Bar character n of the video file (0 left end, 1 right end, 2 track, 3 thumb of a horizontal
// bar; 4 top, 5 bottom, 6 track, 7 thumb of a vertical one).
unsigned char sm_bar_char(int which);
// Draws the markers and bars of a widget that fall on window row `row`.
void sm_draw_indicators(SmScreen *window, SmWidget *widget, int row, int lo, int hi, int emphasised,
                        DisplayLine &out);
