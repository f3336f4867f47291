// Drawing windows into display lines in character mode (see sm_display_draw.h).
//
// Every writer clips to the span being rebuilt, so a window draws only the cells of its own
// visible rectangle that the refresh asked for. Characters of borders, boxes and marks come from
// the video file (capabilities 21, 65, 80); a video file that leaves them out gets plain ASCII
// so that a terminal without line drawing still shows the frames.
#include "manager/display/sm_display_draw.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/grid/grid_draw.h"
#include "manager/display/sm_display.h"
#include "manager/display/sm_display_colours.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/display/sm_display_texts.h"
#include "manager/term/term_attrs.h"
#include "manager/term/video_strings.h"
#include "manager/windows/window_open.h"
#include "manager/widgets/chart_render.h"
#include "manager/windows/window_stack.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/sm_screen.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_formlist.h"
#include "vnt/sm_options.h"

namespace {

constexpr int kCapBorders = 21;
constexpr int kCapBorderMask = 41;
constexpr int kCapBoxes = 65;
constexpr int kCapKeepDim = 74, kCapSetDim = 75, kCapKeepBright = 78, kCapSetBright = 79;
constexpr int kCapDropMark = 80;
constexpr int kEmphasisOption = 53;
constexpr int kBordered = 0x80;
constexpr int kEditAreaTitle = 70;
constexpr const char kAsciiBorder[] = "+-+||+-+";
constexpr const char kAsciiBoxes[] = "+++++" "+-+||+-+";
constexpr int kCapBars = 81;
constexpr const char kDefaultBars[] = "<>-#^v|#";
constexpr unsigned kTitleLeft = 0x2, kTitleRight = 0x4;
constexpr int kCapMarkers = 22;
constexpr const char kDefaultMarkers[] = " <>  ^v ";

int emphasis_option() { return sm_option(kEmphasisOption, SM_OPTION_QUERY); }

// While a character-mode menu level is open the menu's windows take the emphasis's place.
bool menu_level_open() { return sm_menu_state() != -1; }

int word_or(int cap, int index, int fallback)
{
    return sm_video_string_length(cap) >= index + 2 ? sm_video_word(cap, index) : fallback;
}

unsigned char border_char(int style, int which)
{
    int c = sm_video_byte(kCapBorders, 8 * style + which);
    return static_cast<unsigned char>(c ? c : kAsciiBorder[which]);
}

unsigned char box_char(int style, int which)
{
    int c = sm_video_byte(kCapBoxes, 13 * style + which);
    return static_cast<unsigned char>(c ? c : kAsciiBoxes[which]);
}

unsigned style_attr_bytes(int cap, int base, int style)
{
    return static_cast<unsigned>(sm_video_word(cap, base + 2 * style));
}

unsigned mode1(unsigned attr, int emphasised) { return sm_emphasis_attr(attr, emphasised, 1); }

constexpr int kCheckBoxWidth = 4; // "[X] " and "(x) " stand left of the text

// The window's title (screen edit 36), cut to what a title holds.
int window_title(const SmScreen *w, char *buffer, int size)
{
    return screen_title(const_cast<SmScreen *>(w), buffer, size);
}

void sm_border_row_draw(SmScreen *w, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const int style = w->style & 0x0f;
    const unsigned attr = sm_emphasis_attr(sm_border_attr(w->style, w->border_attr), emphasised, 5);
    const int left = w->view_first_col + w->display_col_offset;
    const int right = w->view_last_col + w->display_col_offset;
    if (row == 0 || row == w->rows - 1) {
        const int base = row == 0 ? 0 : 5;
        sm_line_put_fill(out, lo, hi, left + 1, border_char(style, base + 1), right - left - 1, attr);
        sm_line_put_fill(out, lo, hi, left, border_char(style, base), 1, attr);
        sm_line_put_fill(out, lo, hi, right, border_char(style, base + 2), 1, attr);
    } else {
        sm_line_put_fill(out, lo, hi, left, border_char(style, 3), 1, attr);
        sm_line_put_fill(out, lo, hi, right, border_char(style, 4), 1, attr);
    }
}

void sm_title_render(SmScreen *w, int lo, int hi, DisplayLine &out)
{
    char title[256];
    int n = window_title(w, title, sizeof title);
    if (n <= 0)
        return;
    const int k = 1;
    int first = w->view_first_col, last = w->view_last_col;
    int start = (first + last + k - n) / 2;
    if (start < first + k) {
        start = first + k;
        n = last - first - k;
    }
    if (n <= 0)
        return;
    const unsigned attr = sm_border_attr(w->style, w->border_attr);
    sm_line_put_text(out, lo, hi, start + w->display_col_offset, title, n, attr);
}

// A box or line in window coordinates: its characters are those of the style, its attribute
// (already through the emphasis) gains the style's attribute bytes, the title sits on the top
// row unless flag 0x8.
struct BoxFrame {
    int first_row, first_col, last_row, last_col;
    int style;
    unsigned flags;
    unsigned attr;
    const char *title;
    int title_length;
};

void draw_frame(SmScreen *w, const BoxFrame &f, int row, int lo, int hi, DisplayLine &out)
{
    if (row < f.first_row || row > f.last_row)
        return;
    const int first = f.first_col + w->display_col_offset;
    const int last = f.last_col + w->display_col_offset;
    if (last < lo || first > hi)
        return;
    const int style = f.style;
    const unsigned attr = (f.attr & ~SM_ATTR_BLANK) | style_attr_bytes(kCapBoxes, 130, style & 0x0f);
    const bool one_row = f.first_row == f.last_row;
    const bool one_col = f.first_col == f.last_col;
    if (one_row && !(f.flags & AREA_VLINE)) { // 0x8 asks for a one-row box
        sm_line_put_fill(out, lo, hi, first, box_char(style, 6), last - first + 1, attr);
        return;
    }
    if (one_col) {
        sm_line_put_fill(out, lo, hi, first, box_char(style, 8), 1, attr);
        return;
    }
    int l, m, r;
    if (row == f.first_row) {
        l = 5, m = 6, r = 7;
    } else if (row == f.last_row) {
        l = 10, m = 11, r = 12;
    } else {
        l = 8, m = -1, r = 9;
    }
    sm_line_put_fill(out, lo, hi, first, box_char(style, l), 1, attr);
    if (m >= 0)
        sm_line_put_fill(out, lo, hi, first + 1, box_char(style, m), last - first - 1, attr);
    else if (!(f.flags & AREA_UNSAVED))
        sm_line_put_fill(out, lo, hi, first + 1, ' ', last - first - 1, attr);
    sm_line_put_fill(out, lo, hi, last, box_char(style, r), 1, attr);
    if (row == f.first_row && !(f.flags & AREA_VLINE) && f.title && f.title_length > 0) {
        const int interior = last - first - 1;
        const int spare = interior - f.title_length > 0 ? interior - f.title_length : 0;
        int start = first + 1 + spare / 2;
        if (f.flags & kTitleLeft)
            start = first + 1;
        else if (f.flags & kTitleRight)
            start = first + 1 + spare;
        const int end = last - 1 < hi ? last - 1 : hi;
        sm_line_put_text(out, lo, end, start, f.title, f.title_length, attr);
    }
}

// The field border of a widget (FLDBORDER): a box one cell around its elements, in the style of
// the edit's first byte and the first element's colour, with a left-aligned title.
void draw_field_border(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    int size = 0;
    const unsigned char *edit = edit_find_sub(widget->head.ext, FLDBORDER, -1, &size);
    if (!edit || size <= 0)
        return;
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    BoxFrame frame{first->row - 1, first->col - 1, last->row + 1, last->col + widget->length, edit[0], AREA_VLINE,
                   mode1(sm_elem_effective_attr(const_cast<SmElement *>(first)) & ~SM_ATTR_UNDERLN, emphasised),
                   nullptr, 0};
    draw_frame(w, frame, row, lo, hi, out);
    if (row != frame.first_row || size <= 2)
        return;
    const char *title = reinterpret_cast<const char *>(edit + 2);
    int length = static_cast<int>(strnlen(title, static_cast<size_t>(size - 2)));
    const int left = frame.first_col + 1 + w->display_col_offset;
    const int end = frame.last_col - 1 + w->display_col_offset;
    sm_line_put_text(out, lo, end < hi ? end : hi, left, title, length,
                     (frame.attr & ~SM_ATTR_BLANK) | style_attr_bytes(kCapBoxes, 130, edit[0] & 0x0f));
}

// The value text of a scale: its trimmed text, or the minimum when it is empty.
std::string scale_text(SmElement *e)
{
    SmWidget *widget = e->widget;
    std::string text(e->data ? e->data : "", e->data ? static_cast<size_t>(widget_data_length(widget)) : 0);
    text = text.c_str();
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        char buffer[64];
        return scale_format(buffer, widget_decimals(widget), widget_min_value(widget));
    }
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// Horizontal scale: the value above, centred on the marker; the bar with the marker as thumb.
void sm_draw_hscale(SmScreen *w, SmElement *e, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const unsigned attr = mode1(sm_elem_effective_attr(e), emphasised) & ~SM_ATTR_UNDERLN;
    const int position = scale_value_pos(e);
    const int column = e->col + w->display_col_offset;
    if (row == e->row - 1) {
        const std::string text = scale_text(e);
        if (static_cast<int>(text.size()) <= w->cols)
            sm_line_put_text(out, lo, hi, column + position - static_cast<int>(text.size()) / 2, text.c_str(),
                             static_cast<int>(text.size()), attr);
    } else if (row == e->row) {
        sm_draw_hbar(out, lo, hi, column, e->widget->length, attr & ~SM_ATTR_BLANK, position);
    }
}

// Vertical scale: ends at the first and last row, the marker row with the value left of it.
void sm_draw_vscale(SmScreen *w, SmElement *e, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const int height = scale_width(e->widget);
    if (row < e->row || row >= e->row + height)
        return;
    const unsigned attr = mode1(sm_elem_effective_attr(e), emphasised) & ~(SM_ATTR_UNDERLN | SM_ATTR_BLANK);
    const int position = scale_value_pos(e);
    const int column = e->col + w->display_col_offset;
    int which = 6;
    if (row - e->row == position) {
        which = 7;
        const std::string text = scale_text(e);
        sm_line_put_text(out, lo, hi, column - static_cast<int>(text.size()), text.c_str(),
                         static_cast<int>(text.size()), attr);
    } else if (row == e->row) {
        which = 4;
    } else if (row == e->row + height - 1) {
        which = 5;
    }
    int c = sm_video_byte(kCapBars, which);
    sm_line_put_fill(out, lo, hi, column, c ? c : kDefaultBars[which], 1, attr);
}

// Scroll indicators on the border of a window whose viewport shows part of its screen
// (SB_OPTIONS: bars with a thumb, or marks at the corners). A cell changes only while it still
// holds the border character `expected` in the border attribute.
void sm_border_indicator_put(SmScreen *w, int column, int indicator, int expected, unsigned border, int emphasised,
                          int lo, int hi, DisplayLine &out)
{
    const int c = column + w->display_col_offset;
    if (c < lo || c > hi || c < 0 || c > 255)
        return;
    DisplayCell &cell = out.cells[c];
    // A border attribute of 0 left the cells their attribute (the fill writes none).
    if (cell.ch != border_char(w->style & 0x0f, expected) || (border && cell.attr != border))
        return;
    int mark = sm_video_byte(kCapMarkers, indicator);
    cell.ch = static_cast<unsigned char>(mark ? mark : kDefaultMarkers[indicator]);
    if (border)
        cell.attr = sm_emphasis_attr(sm_border_attr(w->style, w->border_attr), emphasised, 1);
}

// Thumb and end of a border bar over v + 1 cells for a viewport starting at f of total t.
void border_bar(int v, int f, int total, int &thumb, int &end)
{
    thumb = ((v - 1) * 2 * f + total) / (2 * total) + 1;
    const int u = ((v - 1) * 2 * (v + 1) + total) / (2 * total);
    end = thumb + (u >= 2 ? u - 1 : 1);
}

void draw_border_indicators(SmScreen *w, int a, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const int option = sm_option(SB_OPTIONS, SM_OPTION_QUERY);
    if (option != 1 && option != 2)
        return;
    const unsigned border = sm_emphasis_attr(sm_border_attr(w->style, w->border_attr), emphasised, 5);
    if (row == w->rows - 1) { // the horizontal indicator on the bottom border
        const int f = w->view_first_col, l = w->view_last_col, total = w->cols, v = l - f;
        if (!(f == 0 && l == total - 1)) {
            if (option == 1) {
                if (v <= 2) {
                    sm_border_indicator_put(w, f + 1, 3, 5, border, emphasised, lo, hi, out);
                } else {
                    int thumb, end;
                    border_bar(v, f, total, thumb, end);
                    end += f;
                    if (end > l - 1)
                        end = l - 1;
                    sm_border_indicator_put(w, thumb + f, 1, 6, border, emphasised, lo, hi, out);
                    sm_border_indicator_put(w, end, 2, 6, border, emphasised, lo, hi, out);
                }
            } else if (total <= 2 && f > 0 && l < total - 1) {
                sm_border_indicator_put(w, f, 3, 5, border, emphasised, lo, hi, out);
            } else {
                if (f > 0)
                    sm_border_indicator_put(w, f, 1, 5, border, emphasised, lo, hi, out);
                if (l < total - 1)
                    sm_border_indicator_put(w, l - 1, 2, 6, border, emphasised, lo, hi, out);
            }
        }
    }
    // The vertical indicator on the right border cell of this line.
    const int f = w->view_first_row, l = w->view_last_row, total = w->rows, v = l - f;
    if (f == 0 && l == total - 1)
        return;
    const int p = a - f;
    const int right = w->view_last_col;
    int indicator = -1, expected = 4;
    if (option == 1) {
        if (v <= 2) {
            if (p == 1)
                indicator = 7;
        } else {
            int thumb, end;
            border_bar(v, f, total, thumb, end);
            if (end >= v)
                end = v - 1;
            if (p == thumb)
                indicator = 5;
            else if (p == end)
                indicator = 6;
        }
    } else if (p == 0 && f > 0) {
        indicator = total <= 2 && l < total - 1 ? 7 : 5;
        expected = 2;
    } else if (p == v - 1 && l < total - 1) {
        indicator = 6;
    }
    if (indicator >= 0)
        sm_border_indicator_put(w, right, indicator, expected, border, emphasised, lo, hi, out);
}

bool area_shown(const SmScreen *w, const SmArea *a)
{
    if ((a->flags & AREA_HIDDEN) && !(w->flags & SCR_EDITING))
        return false;
    return !obj_on_hidden_card(const_cast<SmArea *>(a));
}

// A grid holding the window's current field is drawn last, with the fields.
bool grid_holds_current(const SmScreen *w, const SmArea *a)
{
    const SmElement *current = w->current_element;
    return current && current->widget && sm_widget_grid(current->widget) == a;
}

void sm_draw_areas(SmScreen *w, int phase, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    for (SmArea *a = w->areas; a; a = a->next) {
        if (!area_shown(w, a) || static_cast<int>(a->flags & AREA_UNSAVED) != phase)
            continue;
        if (!(a->flags & AREA_GRID))
            sm_draw_box(w, a, row, lo, hi, emphasised, out);
        else if (!grid_holds_current(w, a))
            sm_draw_grid(w, a, row, lo, hi, emphasised, out);
    }
}

// Display texts of a drawing phase on a window row. Phase 0, under the fields: background
// rectangles first, then the display texts over them. Phase 5, over the fields: attribute
// overlays, which change only the attribute of the cells under them, and unlisted texts.
void sm_labels_render(SmScreen *w, int phase, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    const unsigned char order[2][2] = {{SM_LABEL_BACKGROUND, SM_LABEL_TEXT}, {SM_LABEL_OVERLAY, SM_LABEL_UNLISTED}};
    for (unsigned char kind : order[phase ? 1 : 0])
        for (SmLabel *label = w->labels; label; label = label->next) {
            if (label->row < row)
                continue;
            if (label->row > row)
                break;
            if (label->kind != kind || obj_on_hidden_card(label))
                continue;
            const unsigned attr = mode1(label->attr, emphasised);
            const int column = label->col + w->display_col_offset;
            if (kind != SM_LABEL_OVERLAY) {
                sm_line_put_text(out, lo, hi, column, label->text, label->length, attr);
                continue;
            }
            for (int c = std::max(column, lo); c < column + label->length && c <= hi && c <= 255; c++)
                out.cells[c].attr = attr;
        }
}

bool widget_hidden(const SmScreen *w, const SmWidget *widget)
{
    if ((widget->ext_mask & WIDGET_HIDDEN_MASK) && !(w->flags & SCR_EDITING))
        return true;
    return obj_on_hidden_card(const_cast<SmWidget *>(widget));
}

constexpr int kCapGroupSelected = 67, kCapGroupUnselected = 68;
constexpr int kMotionEnterable = 66; // motion flags of the accelerator test: labels, any card

// The cell of a field's accelerator character (edit 56: its position in the text, leading
// blanks of a button's centred text not counted), as a column offset inside the shown text;
// -1 when the field has none or it lies outside what is shown.
int accelerator_offset(const SmElement *e, const char *data, int data_length, int shift)
{
    const SmWidget *widget = e->widget;
    const unsigned char *record = edit_find(widget->head.ext, ACCEL);
    if (!record || record[0] < 3)
        return -1;
    int position = record[2];
    if (widget->type == WT_PUSH_BUTTON || widget->type == WT_TOGGLE_BUTTON) {
        int lead = 0;
        while (lead < data_length && data[lead] == ' ')
            lead++;
        position += lead;
    }
    position -= shift;
    return position >= 0 && position < data_length ? position : -1;
}

// Whether the cursor could reach the element by motion; asked of its own window.
bool enterable_by_motion(SmScreen *w, const SmElement *e)
{
    SmScreen *was = sm_cur_screen;
    sm_cur_screen = w;
    const bool enterable = sm_fld_can_enter(e->field_no - 1, 0, kMotionEnterable) == 1;
    sm_cur_screen = was;
    return enterable;
}

// The attribute of an accelerator cell: the AC_ triple for a field the cursor can reach, the
// MB_ACCATT bits for a menu item that is not the current one.
bool accelerator_attr(SmScreen *w, const SmElement *e, unsigned &attr)
{
    if (e->bits[1] & B1_MENU) {
        if (w->current_element == e)
            return false;
        attr |= static_cast<unsigned>(sm_option(MB_ACCATT, SM_OPTION_QUERY));
        return true;
    }
    if (!enterable_by_motion(w, e))
        return false;
    attr = ((attr & static_cast<unsigned>(sm_option(AC_KEEPATTRS, SM_OPTION_QUERY))) |
            static_cast<unsigned>(sm_option(AC_SETATTRS, SM_OPTION_QUERY))) ^
           static_cast<unsigned>(sm_option(AC_SWATTRS, SM_OPTION_QUERY));
    return true;
}

// The group indicator of a plain field in a group with an indicator column: the selected or
// unselected character that many columns left of the field, in the column's own attribute.
void sm_draw_group_indicator(SmScreen *w, const SmElement *e, unsigned drawn, int lo, int hi, int emphasised,
                          DisplayLine &out)
{
    int distance = 0;
    unsigned attr = 0;
    if ((w->flags & SCR_NO_GROUP_INDICATORS) || !sm_group_indicator(e, &distance, &attr) || (drawn & SM_ATTR_BLANK))
        return;
    const int length = widget_data_length(e->widget);
    bool blank = true;
    for (int i = 0; e->data && i < length && blank; i++)
        blank = e->data[i] == ' ';
    if (blank)
        return;
    const bool selected = (e->bits[2] & B2_SELECTED) != 0;
    int c = sm_video_byte(selected ? kCapGroupSelected : kCapGroupUnselected, 0);
    if (!c)
        c = selected ? 'X' : ' ';
    sm_line_put_fill(out, lo, hi, e->col - distance + w->display_col_offset, c, 1, mode1(attr, emphasised));
}

// Whether the occurrence an element shows counts as empty (the old compatible mode's blank or
// null test), asked of the element's own window.
bool occurrence_counts_empty(SmScreen *w, const SmElement *e)
{
    SmScreen *was = sm_cur_screen;
    sm_cur_screen = w;
    const bool empty = occ_is_blank(e->field_no, 0, WT_FIELD) == 1;
    sm_cur_screen = was;
    return empty;
}

void sm_draw_element(SmScreen *w, SmElement *e, int lo, int hi, int emphasised, DisplayLine &out)
{
    SmWidget *widget = e->widget;
    int column = e->col + w->display_col_offset;
    int length = widget->length;
    const unsigned drawn = sm_elem_draw(e);
    unsigned attr = mode1(drawn, emphasised);
    if (w == sm_cur_screen && w->current_element == e && !(w->flags & SCR_EDITING) && sm_fld_select_on_entry())
        attr = sm_text_select_attr(attr);
    const char *data = e->data ? e->data : "";
    int data_length = e->data ? widget_data_length(widget) : 0;
    if (widget->type == WT_CHECK_BOX || widget->type == WT_RADIO_BUTTON) {
        sm_draw_check_box(w, e, lo, hi, attr, out);
        column += kCheckBoxWidth;
        length = std::max(0, length - kCheckBoxWidth);
    }
    int shift_offset = 0;
    if (const ShiftRecord *shift = (widget->ext_mask & 0x1)
                                       ? reinterpret_cast<const ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT))
                                       : nullptr;
        shift && shift->offset < data_length) {
        shift_offset = shift->offset;
    }
    const char *whole = data;
    const int whole_length = data_length;
    data += shift_offset; // the shown part starts at the shift
    data_length -= shift_offset;
    if (data_length > length)
        data_length = length;
    if (attr & SM_ATTR_BLANK) {
        // Hidden text: the fill character over the significant text, blanks around it.
        int start = 0, end = data_length;
        if (e->bits[2] & B2_RTJUST)
            while (start < end && data[start] == ' ')
                start++;
        else
            while (end > start && data[end - 1] == ' ')
                end--;
        unsigned plain = attr & ~SM_ATTR_BLANK;
        sm_line_put_fill(out, lo, hi, column, ' ', length, plain);
        sm_line_put_fill(out, lo, hi, column + start, sm_field_fill_char(widget), end - start, plain);
    } else {
        sm_line_put_fill(out, lo, hi, column, ' ', length, attr);
        sm_line_put_text(out, lo, hi, column, data, data_length, attr);
        if (int at = accelerator_offset(e, whole, whole_length, shift_offset); at >= 0 && at < data_length) {
            unsigned accelerator = attr;
            if (accelerator_attr(w, e, accelerator))
                sm_line_put_text(out, lo, hi, column + at, data + at, 1, accelerator);
        }
    }
    if (widget->type == WT_FIELD)
        sm_draw_group_indicator(w, e, drawn, lo, hi, emphasised, out);
    if (widget->type == WT_OPTION_MENU || widget->type == WT_COMBO_BOX) {
        int mark = sm_video_byte(kCapDropMark, 0);
        sm_line_put_fill(out, lo, hi, column + length, mark ? mark : 'v', 1, attr);
    }
}

// A tab card whose deck is hidden shows no tab (outside the screen editor).
bool card_of_hidden_deck(const SmScreen *w, const SmWidget *widget)
{
    if (widget->type != WT_TAB_CARD || (w->flags & SCR_EDITING))
        return false;
    const auto *card = reinterpret_cast<const TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
    const SmArea *deck = card && card->deck ? card->deck->area : nullptr;
    return deck && (deck->flags & AREA_HIDDEN);
}

bool widget_drawn(const SmScreen *w, const SmWidget *widget)
{
    return widget->type != WT_NO_POSITION && !widget_hidden(w, widget) && !card_of_hidden_deck(w, widget);
}

// Whether window row `row` and the span lo..hi can hold anything of the widget: its rows with
// one above and one below (a border, markers, a bar, a scale's value), its columns with one
// left and one right, and a group indicator further left. A vertical scale is asked as it
// draws.
bool widget_in_reach(const SmScreen *w, const SmWidget *widget, int row, int lo, int hi)
{
    if (widget->type == WT_VERTICAL_SCALE || widget->type == WT_HORIZONTAL_SCALE)
        return true; // the scale's own rules place its value text
    const SmElement *first = widget->first;
    const SmElement *last = widget_last_element(widget);
    if (row < first->row - 1 || row > last->row + 1)
        return false;
    int left = first->col, right = last->col;
    for (int i = 0; i < widget->element_count; i++) {
        left = std::min<int>(left, widget->first[i].col);
        right = std::max<int>(right, widget->first[i].col);
    }
    left -= 1;
    right += widget->length;
    int distance = 0;
    unsigned indicator = 0;
    if (sm_group_indicator(first, &distance, &indicator))
        left = std::min(left, first->col - distance);
    return left + w->display_col_offset <= hi && right + w->display_col_offset >= lo;
}

void sm_draw_fields(SmScreen *w, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    SmWidget *current = w->current_element ? w->current_element->widget : nullptr;
    for (int i = 0; i < w->element_count; i++) {
        SmElement *e = w->elements[i];
        if (!e || !e->widget || !element_is_first(e) || e->widget == current)
            continue;
        if (!widget_drawn(w, e->widget) || sm_widget_grid(e->widget))
            continue; // grid cells are drawn with their grid
        sm_draw_widget(w, e->widget, row, lo, hi, emphasised, out);
    }
    // The current field goes last, over what its neighbours' borders and markers reach.
    if (!current || !widget_drawn(w, current))
        return;
    if (SmArea *grid = sm_widget_grid(current)) {
        if (area_shown(w, grid))
            sm_draw_grid(w, grid, row, lo, hi, emphasised, out);
    } else
        sm_draw_widget(w, current, row, lo, hi, emphasised, out);
}

} // namespace

int sm_win_is_emphasised(const SmScreen *w)
{
    if (!w || emphasis_option() == 0 || menu_level_open())
        return 0;
    if (w->flags & SCR_ACTIVE)
        return 1;
    if (!w->above)
        return 1;
    const SmScreen *above = w->above;
    return !above->above && (above->flags & SCR_MENU_WINDOW) && (above->flags & SCR_ACTIVE) ? 1 : 0;
}

unsigned sm_emphasis_attr(unsigned a, int emphasised, int mode)
{
    const int option = emphasis_option();
    if (!(mode & option) || menu_level_open())
        return a & 0xffff;
    if (!emphasised && (mode & option & ~0x4))
        return ((a & word_or(kCapKeepDim, 0, 0x2068)) | word_or(kCapSetDim, 0, 0x1080)) & 0xffff;
    if (emphasised && (mode & option & 0x4))
        return ((a & word_or(kCapKeepBright, 0, 0xEFEE)) | word_or(kCapSetBright, 0, 0x0084)) & 0xffff;
    return a & 0xffff;
}

static void emphasis_changed(SmScreen *w)
{
    if (menu_level_open())
        return; // only the flag changes while a menu level is open
    const int option = emphasis_option();
    if (w->current_element)
        sm_elem_mark_redraw(w->current_element);
    if (option & 0x4)
        w->flags |= SCR_REDRAW_ALL;
    if ((option & ~0x4) == 1) {
        for (SmScreen *below = w->below; below; below = below->below)
            below->flags |= SCR_REDRAW_ALL;
    } else if (option != 0) {
        sm_win_mark_rect(w); // the shadow cells go with it
    }
}

void sm_win_emphasis_set(SmScreen *w)
{
    if (!w)
        return;
    w->flags |= SCR_ACTIVE;
    emphasis_changed(w);
}

void sm_win_emphasis_clear(SmScreen *w)
{
    if (!w)
        return;
    w->flags &= ~SCR_ACTIVE;
    emphasis_changed(w);
}

void sm_emphasis_move(SmScreen *w, SmScreen *previous)
{
    sm_win_emphasis_set(w);
    if (w && !(w->flags & SCR_MENU_WINDOW) && previous && previous != w)
        sm_win_emphasis_clear(previous);
}

unsigned sm_border_attr(int display_byte, unsigned a)
{
    const int style = display_byte & 0x0f;
    // A video file that does not restrict border attributes allows every bit.
    const unsigned mask = sm_video_string_length(kCapBorderMask) >= 2
                              ? static_cast<unsigned>(sm_video_word(kCapBorderMask, 0)) | SM_ATTR_FIXED_WORD
                              : 0xffffu;
    return (a | style_attr_bytes(kCapBorders, 80, style)) & mask;
}

bool sm_group_indicator(const SmElement *e, int *distance, unsigned *attribute)
{
    const SmWidget *widget = e ? e->widget : nullptr;
    if (!widget || widget->type != WT_FIELD)
        return false;
    const GroupMember *member = widget_group_member(widget);
    const SmGroup *group = member ? member->group : nullptr;
    if (!group || !(group->flags & GP_BOX_BIT))
        return false;
    const unsigned char *record = edit_find(group->head.ext, CKBOX);
    if (!record || record[0] < 3 || record[2] == 0)
        return false;
    *distance = record[2];
    *attribute = record[0] >= 5 ? static_cast<unsigned>((record[3] << 8) | record[4]) : e->attr;
    return true;
}

bool sm_win_bordered(const SmScreen *w)
{
    return (w->style & kBordered) && !pi_control_installed();
}

void sm_line_put_text(DisplayLine &line, int first, int last, int column, const char *text, int length,
                      unsigned attribute)
{
    for (int i = 0; i < length; i++) {
        int c = column + i;
        if (c < first || c > last || c < 0 || c > 255)
            continue;
        line.cells[c] = DisplayCell{static_cast<unsigned char>(text[i] ? text[i] : ' '), attribute};
    }
}

void sm_line_put_fill(DisplayLine &line, int first, int last, int column, int character, int count,
                      unsigned attribute)
{
    for (int i = 0; i < count; i++) {
        int c = column + i;
        if (c < first || c > last || c < 0 || c > 255)
            continue;
        line.cells[c].ch = static_cast<unsigned char>(character);
        if (attribute)
            line.cells[c].attr = attribute;
    }
}

unsigned char sm_box_char(int style, int which) { return box_char(style, which); }

unsigned sm_box_attr(const SmArea *a, int emphasised)
{
    return (mode1(a->attr, emphasised) & ~SM_ATTR_BLANK) | style_attr_bytes(kCapBoxes, 130, a->style & 0x0f);
}

void sm_draw_box(SmScreen *w, SmArea *a, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    int size = 0;
    const unsigned char *title = edit_find_sub(a->head.ext, kEditAreaTitle, -1, &size);
    while (title && size > 0 && title[size - 1] == 0)
        size--;
    BoxFrame frame{a->first_row, a->first_col, a->last_row, a->last_col, a->style, a->flags,
                   mode1(a->attr, emphasised), reinterpret_cast<const char *>(title), title ? size : 0};
    draw_frame(w, frame, row, lo, hi, out);
    // A chart shows itself drawn as text inside its frame.
    if ((a->flags & AREA_CHART) && row > a->first_row && row < a->last_row) {
        const std::vector<std::string> &lines =
            sm_chart_text_lines(a, a->last_col - a->first_col - 1, a->last_row - a->first_row - 1);
        auto at = static_cast<std::size_t>(row - a->first_row - 1);
        if (at < lines.size())
            sm_line_put_text(out, lo, hi, a->first_col + w->display_col_offset + 1, lines[at].c_str(),
                             static_cast<int>(lines[at].size()), mode1(a->attr, emphasised));
    }
}

void sm_win_render_line(SmScreen *w, int line, int lo, int hi, DisplayLine &out)
{
    const int e = lo > w->view_first_col + w->display_col_offset ? lo : w->view_first_col + w->display_col_offset;
    const int h = hi < w->view_last_col + w->display_col_offset ? hi : w->view_last_col + w->display_col_offset;
    const int a = line - w->display_row_offset;
    if (a < w->view_first_row || a > w->view_last_row || e > h)
        return;
    const int emphasised = sm_win_is_emphasised(w);
    sm_line_put_fill(out, e, h, e, ' ', h - e + 1, mode1(w->default_attr, emphasised));
    int from = e, to = h;
    if (sm_win_bordered(w)) {
        sm_win_cursor_update(w);
        int row = a;
        if (a != w->cursor_row || w->flags & SCR_HIDDEN) {
            if (a == w->view_first_row)
                row = 0;
            else if (a == w->view_last_row)
                row = w->rows - 1;
        }
        sm_border_row_draw(w, row, e, h, emphasised, out);
        if (row == 0 && !(w->flags & SCR_MENU_WINDOW) && !(w->flags & SCR_NO_TITLE_BAR))
            sm_title_render(w, e, h, out);
        draw_border_indicators(w, a, row, e, h, emphasised, out);
        if (row != a || row == 0 || row == w->rows - 1)
            return; // the border takes this line
        if (from == w->view_first_col + w->display_col_offset)
            from++;
        if (to == w->view_last_col + w->display_col_offset)
            to--;
    }
    sm_draw_areas(w, 0, a, from, to, emphasised, out);
    sm_labels_render(w, 0, a, from, to, emphasised, out);
    sm_draw_fields(w, a, from, to, emphasised, out);
    sm_labels_render(w, 5, a, from, to, emphasised, out);
    sm_draw_areas(w, 1, a, from, to, emphasised, out);
}

void sm_win_render_shadow(SmScreen *w, int line, int lo, int hi, DisplayLine &out)
{
    if (emphasis_option() != 2 || !sm_win_is_emphasised(w) || w->view_first_row == 255)
        return;
    const int top = w->view_first_row + w->display_row_offset;
    const int bottom = w->view_last_row + w->display_row_offset;
    const int left = w->view_first_col + w->display_col_offset;
    const int right = w->view_last_col + w->display_col_offset;
    const int width = sm_display_cols();
    auto shade = [&](int column) {
        if (column < lo || column > hi || column >= width || column < 0)
            return;
        out.cells[column].attr = sm_emphasis_attr(out.cells[column].attr, 0, 2);
    };
    if (line > top && line <= bottom) {
        shade(right + 1);
        shade(right + 2);
    } else if (line == bottom + 1) {
        for (int c = left + 2; c <= right + 2; c++)
            shade(c);
    }
}

unsigned sm_text_select_attr(unsigned a)
{
    return (a & ~static_cast<unsigned>(sm_option(TXT_SELECT_MASK, SM_OPTION_QUERY))) ^
           static_cast<unsigned>(sm_option(TXT_SELECT_ATTR, SM_OPTION_QUERY));
}

int sm_field_fill_char(const SmWidget *widget)
{
    constexpr int kEditFillChar = 97;
    int size = 0;
    const unsigned char *fill = edit_find_sub(widget->head.ext, kEditFillChar, -1, &size);
    return fill && size > 0 && fill[0] ? fill[0] : ' ';
}

void sm_draw_check_box(SmScreen *w, const SmElement *e, int lo, int hi, unsigned attribute, DisplayLine &out)
{
    const bool radio = e->widget->type == WT_RADIO_BUTTON;
    const bool selected = (e->bits[2] & B2_SELECTED) != 0;
    char box[kCheckBoxWidth] = {radio ? '(' : '[', selected ? (radio ? 'x' : 'X') : ' ', radio ? ')' : ']', ' '};
    if (!(w->flags & SCR_EDITING) && occurrence_counts_empty(w, e))
        std::memset(box, ' ', sizeof box);
    sm_line_put_text(out, lo, hi, e->col + w->display_col_offset, box, kCheckBoxWidth, attribute & ~SM_ATTR_UNDERLN);
}

void sm_draw_widget(SmScreen *w, SmWidget *widget, int row, int lo, int hi, int emphasised, DisplayLine &out)
{
    if (!widget || !widget->first || !widget_in_reach(w, widget, row, lo, hi))
        return;
    draw_field_border(w, widget, row, lo, hi, emphasised, out);
    sm_draw_indicators(w, widget, row, lo, hi, emphasised, out);
    for (int i = 0; i < widget->element_count; i++) {
        SmElement *e = widget->first + i;
        switch (widget->type) {
        case WT_HORIZONTAL_SCALE: sm_draw_hscale(w, e, row, lo, hi, emphasised, out); break;
        case WT_VERTICAL_SCALE: sm_draw_vscale(w, e, row, lo, hi, emphasised, out); break;
        case WT_TAB_CARD: {
            // A card's tab is drawn only while the deck shows it.
            const auto *card = reinterpret_cast<const TabCard *>(ext_find(widget->head.ext, EXT_TAB_CARD));
            if (card && card->tab_position > 0 && e->row == row)
                sm_draw_element(w, e, lo, hi, emphasised, out);
            break;
        }
        default:
            if (e->row == row)
                sm_draw_element(w, e, lo, hi, emphasised, out);
        }
    }
}

void sm_border_changed()
{
    if (sm_cur_screen && sm_win_bordered(sm_cur_screen))
        sm_cur_screen->flags |= SCR_REDRAW_ALL;
}
