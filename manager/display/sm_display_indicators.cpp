// Shift and scroll indicators (see sm_display_indicators.h).
#include "manager/display/sm_display_indicators.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid.h"
#include "manager/display/sm_display_colours.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/never_shown.h"

#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_image.h"
#include "manager/term/term_attrs.h"
#include "manager/term/video_strings.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kCapMarkers = 22;
// Indexed by the constants below: position 1 is '<', 2 is '>', 5 is '^' and 6 is 'v'. Positions 0
// and 4 stand for no more data on that side and are blanks, which put_marker leaves undrawn.
constexpr const char kDefaultMarkers[] = " <>  ^v ";
constexpr int kNoSide = 0, kMoreLeft = 1, kMoreRight = 2, kNoVertical = 4, kMoreAbove = 5, kMoreBelow = 6;
// The layout's free-cell bits and the markers shown, in a shift record's element bytes and a
// scroll record's column bytes.
constexpr unsigned char kCellLeft = 0x10, kCellRight = 0x20, kMoreLeftShown = 0x1, kMoreRightShown = 0x2;
// The 0x10 and 0x20 bits are set by the layout and kept when the markers are worked out again; the
// 0x1 and 0x2 bits are rebuilt from the current offset or scroll position each time.
constexpr unsigned char kCellAbove = 0x10, kCellBelow = 0x20, kMoreAboveShown = 0x1, kMoreBelowShown = 0x2;
// A bit of the scroll store's flags. Under it sm_scroll_indicators_on refuses marker cells and
// sm_scroll_changed requests nothing, while sm_scroll_bar_beside does not look at it.
constexpr unsigned char kScrollSuppressed = 0x8;
constexpr int kCapBars = 81;
// Same order as the kBar constants: '<' and '>' end a horizontal bar, '^' and 'v' a vertical one,
// '-' and '|' are the tracks and '#' is both thumbs.
constexpr const char kDefaultBars[] = "<>-#^v|#";
constexpr int kBarLeft = 0, kBarRight = 1, kBarTrackH = 2, kBarThumbH = 3, kBarTop = 4, kBarBottom = 5,
              kBarTrack = 6, kBarThumb = 7;
constexpr unsigned char kScrollBarBeside = 0x1;
// Tested in the shift record's own flags, whereas kScrollBarBeside, with the same value, is tested
// in the scroll store's flags.
constexpr unsigned char kShiftBarBelow = 0x1;

// A zero byte from the video file means no character is given there, so the built-in one is used;
// which must stay within the default string.
unsigned char marker(int which)
{
    int c = sm_video_byte(kCapMarkers, which);
    return static_cast<unsigned char>(c ? c : kDefaultMarkers[which]);
}

// Looks up the extension without testing ext_mask. The drawing code may use the result directly
// because sm_shift_bar_below or sm_shift_indicators_on has already found the record.
ShiftRecord *shift_record(const SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

// The span is half open: a field at column 10 of length 5 covers columns 10 to 14. Array elements
// are listed one by one in the window, so each is tested on its own.
bool covered_by_field(SmScreen *w, int row, int column)
{
    for (int i = 0; i < w->element_count; i++) {
        const SmElement *e = w->elements[i];
        if (e && e->widget && e->row == row && column >= e->col && column < e->col + e->widget->length)
            return true;
    }
    return false;
}

bool covered_by_label(SmScreen *w, int row, int column)
{
    for (const SmLabel *label = w->labels; label; label = label->next)
        if (label->row == row && column >= label->col && column < label->col + label->length)
            return true;
    return false;
}

// Cells outside the window count as occupied, so column 0 and the last column fail here through
// their missing neighbour.
bool usable(SmScreen *w, int row, int column)
{
    return !sm_cell_occupied(w, row, column - 1) && !sm_cell_occupied(w, row, column) &&
           !sm_cell_occupied(w, row, column + 1);
}

// Whether a column of the field carries the array's markers under IND_PLACEMENT.
bool placement_allows(const SmElement *first, int offset, int width)
{
    const int placement = sm_option(IND_PLACEMENT, SM_OPTION_QUERY);
    switch (placement) {
    case IND_FULL: return true;
    // An even width takes the left of the two middle columns: width 8 gives offset 3, as does
    // width 7.
    case IND_FLDCENTER: return offset == (width - 1) / 2;
    case IND_FLDRIGHT: return offset == width - 1;
    case IND_FLDENTRY: return offset == ((first->bits[2] & B2_RTJUST) ? width - 1 : 0);
    default: return offset == 0;
    }
}

// With the application's indicator-attribute switch the markers stand on the window's own
// background in white, or in black where white would not show; else in the element's colour.
unsigned sm_indicator_attr(const SmScreen *w, const SmElement *e, int emphasised)
{
    constexpr unsigned kIndAttrSwitch = 0x40, kCyan = 3, kYellow = 6, kWhite = 7;
    // The blank and underline bits are dropped so that a marker beside a hidden or underlined
    // element does not take over either look.
    unsigned a = e->attr & ~(SM_ATTR_BLANK | SM_ATTR_UNDERLN);
    if (pr_qel5_word() & kIndAttrSwitch) {
        const unsigned background = w->default_attr & SM_ATTR_BACKGROUNDS;
        const unsigned bg = background >> 8;
        a = background | (bg == kCyan || bg == kYellow || bg == kWhite ? 0u : kWhite);
    }
    return sm_emphasis_attr(a, emphasised, 1);
}

unsigned char bar_char(int which)
{
    int c = sm_video_byte(kCapBars, which);
    return static_cast<unsigned char>(c ? c : kDefaultBars[which]);
}

unsigned bar_attr(const SmElement *e, int emphasised)
{
    // The two bits are removed after the emphasis is applied, so they are absent from the bar
    // whether the element or the emphasis would have set them.
    return sm_emphasis_attr(e->attr, emphasised, 1) & ~(SM_ATTR_BLANK | SM_ATTR_UNDERLN);
}

// The vertical bar cell of one row beside an array: ends on the first and last element's rows,
// the thumb on the row of element thumb + 2 (every inner row without a thumb), track elsewhere.
void sm_draw_vbar_cell(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    // Rows are compared directly with the elements' rows; only the column needs display_col_offset
    // added to become a position in the line buffer.
    if (row < first->row || row > last->row)
        return;
    const int thumb = widget->scroll->thumb;
    int which = kBarTrack;
    if (row == first->row)
        which = kBarTop;
    else if (row == last->row)
        which = kBarBottom;
    else if (thumb == 255 || row == first->row + thumb + 1)
        which = kBarThumb;
    sm_line_put_fill(out, lo, hi, first->col + widget->length + w->display_col_offset, bar_char(which), 1,
                     bar_attr(first, emphasised));
}

// The bar on the line below a shifting field, over its on-screen length.
void draw_shift_bar(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const SmElement *last = widget_last_element(widget);
    const ShiftRecord *shift = shift_record(widget);
    // A field that shows its full shift length has nothing to shift to, so its line below stays
    // free of a bar.
    if (row != last->row + 1 || widget->length >= shift->shift_length)
        return;
    // One is added because sm_draw_hbar counts cells from the left end, and because 0 would tell
    // it to fill the whole inside. Here 255 becomes -1, which draws bare track, unlike the
    // vertical bar where 255 fills the inside.
    sm_draw_hbar(out, lo, hi, last->col + w->display_col_offset, widget->length, bar_attr(last, emphasised),
                 shift->thumb == 255 ? -1 : shift->thumb + 1);
}

// A marker cell: the video file's character for it, nothing where that is a blank.
void put_marker(DisplayLine &out, int lo, int hi, int column, int which, unsigned attribute)
{
    const unsigned char c = marker(which);
    if (c != ' ')
        sm_line_put_fill(out, lo, hi, column, c, 1, attribute);
}

// The cells above the first and below the last element that the layout freed, with the
// markers the scroll record holds.
void sm_draw_scroll_markers(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    const bool above_row = row == first->row - 1, below_row = row == last->row + 1;
    if (!above_row && !below_row)
        return;
    const unsigned char *marks = widget->scroll->column_marks;
    const unsigned attr = sm_indicator_attr(w, first, emphasised);
    for (int offset = 0; offset < widget->length; offset++) {
        const int column = first->col + offset + w->display_col_offset;
        // A cell without the layout bit is left untouched, since other text may stand there. With
        // the bit but no more data it goes through the blank marker, which a video file may
        // replace with a visible character.
        if (above_row && (marks[offset] & kCellAbove))
            put_marker(out, lo, hi, column, (marks[offset] & kMoreAboveShown) ? kMoreAbove : kNoVertical, attr);
        if (below_row && (marks[offset] & kCellBelow))
            put_marker(out, lo, hi, column, (marks[offset] & kMoreBelowShown) ? kMoreBelow : kNoVertical, attr);
    }
}

// The cells left and right of each element on the row that the layout freed, with the markers
// the shift record holds.
void sm_draw_shift_markers(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const ShiftRecord *shift = shift_record(widget);
    for (int i = 0; i < widget->element_count; i++) {
        const SmElement *e = widget->first + i;
        const unsigned char marks = shift->indicator[i];
        // Elements of a horizontal array can share the row, so the loop goes on after a match.
        if (e->row != row || !(marks & (kCellLeft | kCellRight)))
            continue;
        const unsigned attr = sm_indicator_attr(w, e, emphasised);
        if (marks & kCellLeft)
            put_marker(out, lo, hi, e->col - 1 + w->display_col_offset, (marks & kMoreLeftShown) ? kMoreLeft : kNoSide,
                       attr);
        if (marks & kCellRight)
            put_marker(out, lo, hi, e->col + widget->length + w->display_col_offset,
                       (marks & kMoreRightShown) ? kMoreRight : kNoSide, attr);
    }
}

// A redraw bit of a widget, with the window's mark that some widget asks for one.
void request(SmWidget *widget, unsigned bits)
{
    // Bits are only added, so several requests can pile up before they are handled. The window
    // flag goes with them to show that some widget has work waiting; a widget without an owner
    // keeps its bits alone.
    widget->state = static_cast<std::uint16_t>(widget->state | bits);
    if (SmScreen *window = widget->head.owner)
        window->flags |= SCR_WIDGETS_MARKED;
}

ShiftRecord *layout_shift_record(const SmWidget *widget)
{
    // The ext_mask bit is checked before the extension chain is searched; the layout and update
    // functions treat null as a field that does not shift.
    return (widget->ext_mask & 0x1) ? shift_record(widget) : nullptr;
}

// A grid column whose grid shows a vertical bar: the bar's thumb follows the column's array.
bool grid_bar_column(const SmWidget *widget)
{
    SmArea *grid = sm_widget_grid(widget);
    return grid && sm_grid_vscroll(grid);
}

// One element, or a vertical array whose elements follow row after row in one column.
bool one_column_without_gaps(const SmWidget *widget)
{
    // A single element must be answered first, because the test below reads the second one. Only
    // the first two are compared, and the rest are taken to follow the same step.
    if (widget->element_count == 1)
        return true;
    const SmElement *second = widget->first + 1;
    return second->row == widget->first->row + 1 && second->col == widget->first->col;
}

// No window gives the same answer as a window that forbids indicators, so callers may pass an
// owner that is null.
bool window_without_indicators(const SmScreen *w) { return !w || (w->flags & (SCR_LDB | SCR_NO_GROUP_INDICATORS)); }

int shift_thumb_of(const SmWidget *widget, const ShiftRecord *shift)
{
    const int data_length = shift->shift_length;
    const int shown = widget->length;
    // Equal lengths leave no distance to shift and would make the divisor below zero.
    if (data_length == shown || shown < 2)
        return 255;
    // Scales the offset to the inner cells, rounded to nearest. With 10 cells showing 30
    // characters, offset 0 gives 10 / 20 = 0, offset 10 gives 80 / 20 = 4 and offset 20 gives 150
    // / 20 = 7. Adding one when drawing places these at cells 1, 5 and 8, between the ends at 0
    // and 9.
    return ((shown - 3) * shift->offset + (data_length - shown) / 2) / (data_length - shown);
}

} // namespace

// Option menus and combo boxes get no bar even with the flag set, and neither does an array whose
// elements are not stacked row under row.
bool sm_scroll_bar_beside(const SmWidget *widget)
{
    if (!widget->scroll || !(widget->scroll->store.flags & kScrollBarBeside) || widget->type == WT_OPTION_MENU ||
        widget->type == WT_COMBO_BOX)
        return false;
    return one_column_without_gaps(widget);
}

bool sm_shift_bar_below(const SmWidget *widget)
{
    const ShiftRecord *shift = (widget->ext_mask & 0x1) ? shift_record(widget) : nullptr;
    if (!shift || !(shift->flags & kShiftBarBelow))
        return false;
    // Unlike the vertical bar this needs only a common column, so gaps between rows are allowed:
    // the single bar goes under the last element and serves them all.
    return widget->element_count == 1 || widget->first[1].col == widget->first->col;
}

const unsigned char *sm_field_border_of(const SmWidget *widget)
{
    int size = 0;
    const unsigned char *edit = edit_find_sub(widget->head.ext, FLDBORDER, -1, &size);
    // A border edit with no content counts as no border. sm_draw_indicators uses the answer to
    // leave out marker cells around a bordered field.
    return edit && size > 0 ? edit : nullptr;
}

// A thumb of 0 fills each inner cell, a negative one draws none, and any other value is the cell
// index from the left. Width 6 with thumb 2 gives "<-#-->" in the default characters.
void sm_draw_hbar(DisplayLine &out, int lo, int hi, int column, int width, unsigned attribute, int thumb)
{
    if (width <= 0)
        return;
    for (int i = 0; i < width; i++) {
        int which = kBarTrackH;
        // The ends are chosen before the thumb, so a thumb index on an end cell does not show; a
        // bar one cell wide is just the left end.
        if (i == 0)
            which = kBarLeft;
        else if (i == width - 1)
            which = kBarRight;
        else if (thumb == 0 || i == thumb)
            which = kBarThumbH;
        sm_line_put_fill(out, lo, hi, column + i, bar_char(which), 1, attribute);
    }
}

int sm_cell_occupied(SmScreen *w, int row, int column)
{
    // Anything outside the window, or no window at all, counts as occupied, so a caller may probe
    // one cell past an edge without checking first.
    if (!w || column < 0 || column >= w->cols || row < 0 || row >= w->rows)
        return 128;
    // With this style bit the outermost rows and columns are reserved, so a field next to them
    // gets no marker cell there.
    if ((w->style & 0x80) && (column == 0 || column == w->cols - 1 || row == 0 || row == w->rows - 1))
        return 128;
    if (covered_by_label(w, row, column) || covered_by_field(w, row, column))
        return 128;
    return 0;
}

int sm_cell_occupied(int row, int column) { return sm_cell_occupied(sm_cur_screen, row, column); }

bool sm_scroll_indicators_on(const SmWidget *widget)
{
    return widget->scroll && !(widget->scroll->store.flags & kScrollSuppressed) &&
           (sm_option(IND_OPTIONS, SM_OPTION_QUERY) & IND_SCROLL) != 0 && widget->type != WT_OPTION_MENU &&
           widget->type != WT_COMBO_BOX;
}

bool sm_shift_indicators_on(const SmWidget *widget)
{
    const ShiftRecord *shift = layout_shift_record(widget);
    // A zero increment means the field does not shift, whatever record it carries.
    return shift && shift->increment != 0 && (sm_option(IND_OPTIONS, SM_OPTION_QUERY) & IND_SHIFT) != 0;
}

void sm_shift_layout(SmWidget *widget)
{
    ShiftRecord *shift = widget ? layout_shift_record(widget) : nullptr;
    if (!shift)
        return;
    // This wipes the shown markers along with the free-cell bits, so a caller must have the
    // markers worked out again afterwards; sm_scroll_indicator_update requests that right after
    // the layout.
    std::memset(shift->indicator, 0, static_cast<std::size_t>(widget->element_count));
    if (shift->increment == 0)
        return;
    if (sm_shift_bar_below(widget)) {
        // The thumb has no position until sm_shift_indicators_update computes it. The indicator
        // bytes stay zero, so no side markers can appear while the bar is in use.
        shift->thumb = 255;
        request(widget, IND_REDRAW_BELOW);
        return;
    }
    // A bar asked for on a horizontal array is not kept: marker cells take its place.
    if (!sm_shift_indicators_on(widget))
        return;
    SmScreen *w = widget->head.owner;
    for (int i = 0; i < widget->element_count; i++) {
        const SmElement *e = widget->first + i;
        // Only the cell itself has to be free. The neighbour test of usable() would fail here each
        // time, as the field itself is the neighbour.
        if (!sm_cell_occupied(w, e->row, e->col - 1))
            shift->indicator[i] |= kCellLeft;
        if (!sm_cell_occupied(w, e->row, e->col + widget->length))
            shift->indicator[i] |= kCellRight;
    }
}

void sm_scroll_layout(SmWidget *widget)
{
    ScrollRecord *scroll = widget ? widget->scroll : nullptr;
    SmScreen *w = widget ? widget->head.owner : nullptr;
    if (!scroll || (w && (w->flags & SCR_LDB)))
        return;
    // Both the free-cell bits and the shown bits go, which removes markers left from an earlier
    // position or from a time when the array had no bar.
    std::memset(scroll->column_marks, 0, sizeof scroll->column_marks);
    scroll->thumb = 0;
    if ((scroll->store.flags & kScrollBarBeside) || grid_bar_column(widget)) {
        scroll->thumb = 255;
        // A bar array leaves here with empty column marks, so sm_scroll_markers has no cells to
        // fill. A bar asked for on any other arrangement falls through and gets marker cells
        // instead.
        if (one_column_without_gaps(widget)) {
            request(widget, IND_RECOMPUTE_SCROLL);
            return;
        }
    }
    if (!sm_scroll_indicators_on(widget))
        return;
    // A marker cell needs free neighbours too, so that it never touches other text.
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    for (int offset = 0; offset < widget->length; offset++) {
        const int column = first->col + offset;
        // Each column of the array is recorded, whatever IND_PLACEMENT says. The placement is
        // applied later in sm_scroll_markers, so changing that option needs new markers but no new
        // layout.
        if (usable(w, first->row - 1, column))
            scroll->column_marks[offset] |= kCellAbove;
        if (usable(w, last->row + 1, column))
            scroll->column_marks[offset] |= kCellBelow;
    }
}

void sm_indicators_layout(void)
{
    SmScreen *w = sm_cur_screen;
    if (window_without_indicators(w))
        return;
    for (int i = 0; i < w->element_count; i++) {
        SmElement *e = w->elements[i];
        // An array appears once per element in the window's list; taking only the first element
        // lays out each widget once.
        if (!element_is_first(e))
            continue;
        if (layout_shift_record(e->widget))
            sm_shift_layout(e->widget);
        if (e->widget->scroll)
            sm_scroll_layout(e->widget);
    }
}

void sm_scroll_indicator_update(SmWidget *widget)
{
    if (!widget || window_without_indicators(widget->head.owner))
        return;
    sm_shift_layout(widget);
    sm_scroll_layout(widget);
    // The request follows the layout because the layout has just cleared the shown markers. The
    // scroll side goes through sm_scroll_changed, which also reaches the other arrays of the ring.
    if (layout_shift_record(widget))
        request(widget, IND_RECOMPUTE_SHIFT);
    if (widget->scroll)
        sm_scroll_changed(widget->first);
}

int screen_indicators_setup(void)
{
    SmScreen *w = sm_cur_screen;
    if (window_without_indicators(w))
        return 0;
    // The whole window is laid out before the first recompute is requested, so the requests refer
    // to finished layouts.
    sm_indicators_layout();
    for (int i = 0; i < w->element_count; i++) {
        SmElement *e = w->elements[i];
        if (!element_is_first(e))
            continue;
        if (layout_shift_record(e->widget))
            request(e->widget, IND_RECOMPUTE_SHIFT);
        if (e->widget->scroll)
            sm_scroll_changed(e);
    }
    return 0;
}

void sm_shift_markers(SmElement *e)
{
    SmWidget *widget = e ? e->widget : nullptr;
    ShiftRecord *shift = widget ? layout_shift_record(widget) : nullptr;
    if (!shift || shift->increment == 0 || sm_option(IND_OPTIONS, SM_OPTION_QUERY) == 0 ||
        window_without_indicators(widget->head.owner))
        return;
    // The indicator bytes run parallel to the widget's elements, so e must point into that same
    // array.
    const int index = static_cast<int>(e - widget->first);
    // Keeps the layout's bits and drops the old markers, which are then set again only where text
    // is still hidden.
    unsigned char marks = shift->indicator[index] & (kCellLeft | kCellRight);
    const bool hidden = (sm_elem_draw(e) & SM_ATTR_BLANK) != 0;
    const bool right_justified = (e->bits[2] & B2_RTJUST) != 0;
    const int data_length = shift->shift_length;
    if ((marks & kCellLeft) && e->data) {
        // A right-justified text hidden at the left that is all blanks is no more text.
        int n = shift->offset;
        // Leading blanks hidden at the left do not count. For "  ABCDEF" at offset 2 both hidden
        // characters are blanks, n falls to 0 and no marker shows; at offset 3 the 'A' is hidden
        // too, n stops at 1 and the marker appears.
        for (int k = 0; right_justified && n > 0 && k < data_length && e->data[k] == ' '; k++)
            n--;
        if (!hidden && n > 0)
            marks |= kMoreLeftShown;
    }
    if ((marks & kCellRight) && e->data) {
        int end = data_length;
        // Trailing blanks of a left-justified text do not count as more. "HELLO" in a length of
        // 10, shown 4 wide, ends at 5: offset 0 leaves n = 1 and a marker, offset 1 leaves 0 and
        // none. Right-justified text is measured to its full length.
        if (!right_justified)
            while (end > 0 && e->data[end - 1] == ' ')
                end--;
        const int n = end - widget->length - shift->offset;
        if (!hidden && n > 0)
            marks |= kMoreRightShown;
    }
    shift->indicator[index] = marks;
    request(widget, IND_REDRAW_SIDE_CELLS);
}

void sm_shift_indicators_update(SmWidget *widget)
{
    ShiftRecord *shift = widget ? layout_shift_record(widget) : nullptr;
    if (!shift || shift->increment == 0 || widget_never_shown(widget))
        return;
    if (widget->length >= shift->shift_length)
        return;
    const bool bar = sm_shift_bar_below(widget);
    for (int i = 0; i < widget->element_count; i++) {
        // Bar and side markers exclude each other, but the elements themselves are marked for
        // redraw in both cases.
        if (!bar)
            sm_shift_markers(widget->first + i);
        sm_elem_mark_redraw(widget->first + i);
    }
    if (bar) {
        // All elements shift by the one offset in the record, so a single thumb is computed after
        // the loop.
        shift->thumb = static_cast<unsigned char>(shift_thumb_of(widget, shift));
        request(widget, IND_REDRAW_BELOW);
    }
}

void sm_scroll_changed(SmElement *e)
{
    SmWidget *widget = e ? e->widget : nullptr;
    if (!widget || widget_never_shown(widget))
        return;
    if (!widget->scroll) {
        request(widget, IND_REDRAW_RIGHT_CELLS);
        return;
    }
    // Only the record of the element passed in is tested; the flags of the other ring members are
    // not looked at here.
    if (widget->scroll->store.flags & kScrollSuppressed)
        return;
    // Arrays that scroll together each draw their own indicators, so each ring member with a
    // widget is told to recompute. The work itself is done later by sm_scroll_indicators_redraw.
    for (ScrollRecord *member : scroll_ring_members(widget->scroll))
        if (member->widget)
            request(member->widget, IND_RECOMPUTE_SCROLL);
}

void sm_scroll_markers(ScrollRecord *scroll)
{
    SmWidget *widget = scroll ? scroll->widget : nullptr;
    if (!widget)
        return;
    const ScrollStoreRecord &store = scroll->store;
    // first_displayed counts from 1. With 5 elements and 20 occurrences, position 15 still has one
    // below (20 >= 20), while position 16 shows the last (20 >= 21 fails).
    bool above = store.first_displayed != 1;
    bool below = store.count >= store.first_displayed + widget->element_count;
    // A full circular array goes on round either way.
    if ((store.flags & SCROLL_CIRCULAR) && store.count == store.maximum && store.maximum != 1)
        above = below = true;
    for (int offset = 0; offset < widget->length; offset++) {
        // Starting from the layout bits alone clears old markers, also in columns the placement
        // excludes. Those columns keep their free-cell bits and are drawn as having nothing more.
        unsigned char marks = scroll->column_marks[offset] & (kCellAbove | kCellBelow);
        if (placement_allows(widget->first, offset, widget->length)) {
            if ((marks & kCellAbove) && above)
                marks |= kMoreAboveShown;
            if ((marks & kCellBelow) && below)
                marks |= kMoreBelowShown;
        }
        scroll->column_marks[offset] = marks;
    }
    request(widget, IND_REDRAW_ABOVE_BELOW);
}

int sm_scroll_thumb_range(const ScrollRecord *scroll)
{
    const SmWidget *widget = scroll ? scroll->widget : nullptr;
    if (!widget)
        return 0;
    // The store never holds fewer occurrences than the array shows.
    return std::max(0, scroll->store.count - widget->element_count);
}

int sm_scroll_thumb(ScrollRecord *scroll)
{
    SmWidget *widget = scroll ? scroll->widget : nullptr;
    if (!widget)
        return 255;
    request(widget, IND_REDRAW_RIGHT_CELLS);
    scroll->thumb = 255;
    const int elements = widget->element_count;
    const int range = sm_scroll_thumb_range(scroll);
    // With three elements or fewer there is at most one inner row, so no position can be shown.
    // Otherwise the result is rounded into 0 to elements - 3: for 5 elements and 20 occurrences,
    // position 1 gives 7 / 15 = 0, position 8 gives 21 / 15 = 1 and position 16 gives 37 / 15 = 2.
    if (elements > 3 && range > 0)
        scroll->thumb = static_cast<unsigned char>(
            ((elements - 3) * (scroll->store.first_displayed - 1) + range / 2) / range);
    return scroll->thumb;
}

void sm_scroll_indicators_redraw(SmWidget *widget)
{
    if (!widget)
        return;
    if (!widget->scroll || window_without_indicators(widget->head.owner)) {
        request(widget, IND_REDRAW_RIGHT_CELLS);
        return;
    }
    for (ScrollRecord *member : scroll_ring_members(widget->scroll)) {
        SmWidget *shown = member->widget;
        if (!shown)
            continue;
        // The request is cleared before the hidden test, so a blanked array does not stay pending
        // on every pass.
        shown->state = static_cast<std::uint16_t>(shown->state & ~IND_RECOMPUTE_SCROLL);
        if (sm_elem_draw(shown->first) & SM_ATTR_BLANK)
            continue;
        // A grid column's thumb is computed even when the array has no bar flag of its own,
        // because the grid's vertical bar follows it.
        if (sm_scroll_bar_beside(shown) || grid_bar_column(shown)) {
            sm_scroll_thumb(member);
        } else {
            request(shown, IND_REDRAW_RIGHT_CELLS);
            // An array with markers has no thumb; the right-hand cells are still requested for
            // redraw along with the markers.
            member->thumb = 0;
            if (sm_option(IND_OPTIONS, SM_OPTION_QUERY) & IND_SCROLL)
                sm_scroll_markers(member);
        }
    }
}

void sm_draw_indicators(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    if (w->flags & SCR_NO_GROUP_INDICATORS)
        return;
    // A bar is drawn even on a bordered field, but marker cells give way to a border. They also
    // give way to a bar of the other direction, so a field with a shift bar below has no scroll
    // markers, and one with a scroll bar beside it has no side markers.
    if (sm_scroll_bar_beside(widget))
        sm_draw_vbar_cell(w, widget, row, lo, hi, emphasised, out);
    else if (sm_scroll_indicators_on(widget) && !sm_field_border_of(widget) && !sm_shift_bar_below(widget))
        sm_draw_scroll_markers(w, widget, row, lo, hi, emphasised, out);
    if (sm_shift_bar_below(widget))
        draw_shift_bar(w, widget, row, lo, hi, emphasised, out);
    else if (sm_shift_indicators_on(widget) && !sm_field_border_of(widget) && !sm_scroll_bar_beside(widget))
        sm_draw_shift_markers(w, widget, row, lo, hi, emphasised, out);
}

// Gives callers outside this unit the same characters, with the same fallback, as the bars drawn
// here; which takes the kBar positions 0 to 7.
unsigned char sm_bar_char(int which) { return bar_char(which); }
