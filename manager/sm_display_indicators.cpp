// Shift and scroll indicators (see sm_display_indicators.h).
#include "manager/sm_display_indicators.h"

#include "manager/sm_display_draw.h"
#include "manager/sm_display_image.h"
#include "manager/term_attrs.h"
#include "manager/video_strings.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_options.h"

namespace {

// Draws the marks that show a field or array holds more data than is visible, one window row at a
// time into a display line. For each direction sm_draw_indicators picks a bar if the widget has
// one, otherwise small markers if the options allow them. Markers go only into cells that
// sm_cell_occupied reports free, whereas bars are drawn without that test. Positions are worked
// out in window columns and shifted by display_col_offset when written. The drawing helpers rely
// on the tests made there for the scroll or shift record to exist.
constexpr int kCapMarkers = 22;
// Indexed by the kMore constants: 1 is '<', 2 is '>', 5 is '^' and 6 is 'v'. The blanks keep these
// positions in step with the video entry.
constexpr const char kDefaultMarkers[] = " <>  ^v ";
constexpr int kMoreLeft = 1, kMoreRight = 2, kMoreAbove = 5, kMoreBelow = 6;
constexpr int kCapBars = 81;
// Indexed by the kBar constants, the horizontal bar in 0 to 3 and the vertical one in 4 to 7.
// Order and length must match them.
constexpr const char kDefaultBars[] = "<>-#^v|#";
constexpr int kBarLeft = 0, kBarRight = 1, kBarTrackH = 2, kBarThumbH = 3, kBarTop = 4, kBarBottom = 5,
              kBarTrack = 6, kBarThumb = 7;
constexpr unsigned char kScrollBarBeside = 0x1;
constexpr unsigned char kShiftBarBelow = 0x1;

unsigned char marker(int which)
{
    // A zero byte from the video table selects the built-in character for that position.
    int c = sm_video_byte(kCapMarkers, which);
    return static_cast<unsigned char>(c ? c : kDefaultMarkers[which]);
}

// Null when the widget has no such record. draw_shift_bar, sm_draw_shift_markers and
// sm_shift_thumb use the result unchecked, so a shift record must exist before they are called.
ShiftRecord *shift_record(const SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

bool covered_by_field(SmScreen *w, int row, int column)
{
    for (int i = 0; i < w->element_count; i++) {
        const SmElement *e = w->elements[i];
        // The end is exclusive: a field at column 5 with length 3 covers 5, 6 and 7.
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

bool usable(SmScreen *w, int row, int column)
{
    // The neighbours must be free too, so that a marker does not touch other text. As cells
    // outside the window count as occupied, the first and last columns are ruled out.
    return !sm_cell_occupied(w, row, column - 1) && !sm_cell_occupied(w, row, column) &&
           !sm_cell_occupied(w, row, column + 1);
}

// Whether a column of the field carries the array's markers under IND_PLACEMENT.
bool placement_allows(const SmElement *first, int offset, int width)
{
    const int placement = sm_option(IND_PLACEMENT, SM_OPTION_QUERY);
    switch (placement) {
    case IND_FULL: return true;
    // An even width rounds to the left: width 4 gives offset 1, width 5 gives offset 2.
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
    unsigned a = e->attr & ~(SM_ATTR_BLANK | SM_ATTR_UNDERLN);
    if (pr_qel5_word() & kIndAttrSwitch) {
        const unsigned background = w->default_attr & SM_ATTR_BACKGROUNDS;
        const unsigned bg = background >> 8;
        // Background 1 gets foreground 7, background 3 gets foreground 0.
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
    // Blank and underline are removed after the emphasis, so they are gone even if the emphasis
    // brought them in.
    return sm_emphasis_attr(e->attr, emphasised, 1) & ~(SM_ATTR_BLANK | SM_ATTR_UNDERLN);
}

// The vertical bar cell of one row beside an array: ends on the first and last element's rows,
// the thumb on the row of element thumb + 2 (every inner row without a thumb), track elsewhere.
void sm_draw_vbar_cell(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    if (row < first->row || row > last->row)
        return;
    // The end rows are tested before the thumb, so the arrows stay in place whatever its position.
    // Thumb 0 stands for the first inner row, hence the + 1 below.
    const int thumb = sm_scroll_thumb(widget);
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
    if (row != last->row + 1 || widget->length >= shift_record(widget)->shift_length)
        return;
    const int thumb = sm_shift_thumb(widget);
    // sm_draw_hbar counts cells from the left end, so the thumb moves up by one; its 0 means a bar
    // filled with thumb, and -1 a bare track.
    sm_draw_hbar(out, lo, hi, last->col + w->display_col_offset, widget->length, bar_attr(last, emphasised),
                 thumb == 255 ? -1 : thumb + 1);
}

void sm_draw_scroll_markers(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    const ScrollStoreRecord &store = widget->scroll->store;
    const bool above_row = row == first->row - 1, below_row = row == last->row + 1;
    if (!above_row && !below_row)
        return;
    // With flag 0x20 and every possible occurrence in use, there is more in both directions, so
    // both markers show even at the first or last occurrence. A maximum of 1 has nowhere to go.
    const bool full_circle = (store.flags & 0x20) && store.last_used >= store.maximum && store.maximum != 1;
    // Occurrences count from 1. Five elements from occurrence 3 show 3 to 7, so the lower marker
    // needs last_used to be at least 3 + 5 = 8.
    const bool more = above_row ? (store.first_displayed != 1 || full_circle)
                                : (store.last_used >= store.first_displayed + widget->element_count || full_circle);
    if (!more)
        return;
    const unsigned attr = sm_indicator_attr(w, first, emphasised);
    const int width = widget->length;
    for (int offset = 0; offset < width; offset++) {
        const int column = first->col + offset;
        // Except under IND_FULL one offset qualifies, and if its cell is not usable the row gets
        // no marker; no other column is tried.
        if (!placement_allows(first, offset, width) || !usable(w, row, column))
            continue;
        sm_line_put_fill(out, lo, hi, column + w->display_col_offset, marker(above_row ? kMoreAbove : kMoreBelow), 1,
                         attr);
    }
}

void sm_draw_shift_markers(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const ShiftRecord *shift = shift_record(widget);
    const int data_length = shift->shift_length;
    const int shown = widget->length;
    if (shown >= data_length)
        return;
    for (int i = 0; i < widget->element_count; i++) {
        const SmElement *e = widget->first + i;
        if (e->row != row || (e->attr & SM_ATTR_BLANK) || !e->data)
            continue;
        const bool right_justified = (e->bits[2] & B2_RTJUST) != 0;
        int left = shift->offset;
        if (right_justified) {
            // Leading blanks that are shifted out of view do not count as hidden data in a
            // right-justified field. With offset 4 and two leading blanks, left is 2; if all four
            // are blank it is 0 and no marker appears.
            for (int k = 0; k < shift->offset && left > 0 && e->data[k] == ' '; k++)
                left--;
        }
        int right = data_length - shown - shift->offset;
        if (!right_justified) {
            int end = data_length;
            while (end > 0 && e->data[end - 1] == ' ')
                end--;
            // Trailing blanks do not count in a left-justified field. With 8 columns shown and
            // offset 0, a text of 12 gives 4 and a marker, a text of 5 gives -3 and none.
            right = end - shown - shift->offset;
        }
        const unsigned attr = sm_indicator_attr(w, e, emphasised);
        // Just the marker's own cell has to be free here, without the neighbours that usable()
        // asks for.
        if (left > 0 && !sm_cell_occupied(w, row, e->col - 1))
            sm_line_put_fill(out, lo, hi, e->col - 1 + w->display_col_offset, marker(kMoreLeft), 1, attr);
        if (right > 0 && !sm_cell_occupied(w, row, e->col + shown))
            sm_line_put_fill(out, lo, hi, e->col + shown + w->display_col_offset, marker(kMoreRight), 1, attr);
    }
}

} // namespace

bool sm_scroll_bar_beside(const SmWidget *widget)
{
    if (!widget->scroll || !(widget->scroll->store.flags & kScrollBarBeside) || widget->type == WT_OPTION_MENU ||
        widget->type == WT_COMBO_BOX)
        return false;
    if (widget->element_count == 1)
        return true;
    const SmElement *second = widget->first + 1;
    // A bar needs an array running straight down without gaps. The second element's position
    // stands for the whole array.
    return second->row == widget->first->row + 1 && second->col == widget->first->col;
}

bool sm_shift_bar_below(const SmWidget *widget)
{
    const ShiftRecord *shift = (widget->ext_mask & 0x1) ? shift_record(widget) : nullptr;
    if (!shift || !(shift->flags & kShiftBarBelow))
        return false;
    // The elements must share a column but need not be on adjacent rows, since the bar is drawn
    // once, below the last one.
    return widget->element_count == 1 || widget->first[1].col == widget->first->col;
}

const unsigned char *sm_field_border_of(const SmWidget *widget)
{
    int size = 0;
    const unsigned char *edit = edit_find_sub(widget->head.ext, FLDBORDER, -1, &size);
    return edit && size > 0 ? edit : nullptr;
}

int sm_scroll_thumb(const SmWidget *widget)
{
    const ScrollStoreRecord &store = widget->scroll->store;
    const int elements = widget->element_count;
    const int in_use = store.last_used;
    // 255 stands for no position, which sm_draw_vbar_cell shows as thumb on every inner row.
    // Returning here when everything fits also keeps the divisor below above zero.
    if (elements <= 3 || in_use == elements || in_use < elements)
        return 255;
    // Scales the scroll position to 0 .. elements - 3, rounding to nearest. With 10 elements and
    // 30 in use, occurrence 1 gives 10 / 20 = 0 and occurrence 21 gives 150 / 20 = 7, the last
    // inner row.
    return ((elements - 3) * (store.first_displayed - 1) + (in_use - elements) / 2) / (in_use - elements);
}

int sm_shift_thumb(const SmWidget *widget)
{
    const ShiftRecord *shift = shift_record(widget);
    const int data_length = shift->shift_length;
    const int shown = widget->length;
    if (data_length <= shown || shown < 2)
        return 255;
    // The same scaling across the columns: 10 shown of 30 gives 80 / 20 = 4 at offset 10, and 7 at
    // the full offset of 20.
    return ((shown - 3) * shift->offset + (data_length - shown) / 2) / (data_length - shown);
}

void sm_draw_hbar(DisplayLine &out, int lo, int hi, int column, int width, unsigned attribute, int thumb)
{
    if (width <= 0)
        return;
    for (int i = 0; i < width; i++) {
        int which = kBarTrackH;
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
    // Outside counts as occupied, so callers can probe column - 1 or a row above the field without
    // checking bounds first.
    if (column < 0 || column >= w->cols || row < 0 || row >= w->rows)
        return 128;
    // With style bit 0x80 the outermost rows and columns of the window are reserved.
    if ((w->style & 0x80) && (column == 0 || column == w->cols - 1 || row == 0 || row == w->rows - 1))
        return 128;
    if (covered_by_label(w, row, column) || covered_by_field(w, row, column))
        return 128;
    return 0;
}

bool sm_scroll_indicators_on(const SmWidget *widget)
{
    // Store flag 0x8 turns the markers off for one widget, the IND_OPTIONS bit for all of them.
    // Neither affects a scroll bar.
    return widget->scroll && !(widget->scroll->store.flags & 0x8) &&
           (sm_option(IND_OPTIONS, SM_OPTION_QUERY) & IND_SCROLL) != 0 && widget->type != WT_OPTION_MENU &&
           widget->type != WT_COMBO_BOX;
}

bool sm_shift_indicators_on(const SmWidget *widget)
{
    return (widget->ext_mask & 0x1) && shift_record(widget) && (sm_option(IND_OPTIONS, SM_OPTION_QUERY) & IND_SHIFT) != 0;
}

void sm_draw_indicators(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    // This screen flag suppresses bars as well as markers.
    if (w->flags & SCR_NO_GROUP_INDICATORS)
        return;
    // Markers give way to a field border and to a bar in the other direction, so a widget with a
    // bar gets no markers at all; a border does not suppress the bars. Rows just above and below
    // the field must be passed in too, since scroll markers and the shift bar lie there.
    if (sm_scroll_bar_beside(widget))
        sm_draw_vbar_cell(w, widget, row, lo, hi, emphasised, out);
    else if (sm_scroll_indicators_on(widget) && !sm_field_border_of(widget) &&
             !sm_shift_bar_below(widget))
        sm_draw_scroll_markers(w, widget, row, lo, hi, emphasised, out);
    if (sm_shift_bar_below(widget))
        draw_shift_bar(w, widget, row, lo, hi, emphasised, out);
    else if (sm_shift_indicators_on(widget) && !sm_field_border_of(widget) && !sm_scroll_bar_beside(widget))
        sm_draw_shift_markers(w, widget, row, lo, hi, emphasised, out);
}

unsigned char sm_bar_char(int which) { return bar_char(which); }
