// Computed and natural sizes of field widgets, units into pixels, and the rows of a multi-row
// widget's text.
#include "mswin/core/forms/wc_field_size.h"

#include <cmath>
#include <cstring>

namespace {

// Widgets of columns at the average width; a product narrower than the widest character
// leaves room for one of them.
int32_t base_width(int32_t columns, const WcFieldMetrics &m)
{
    // With 7-pixel characters and a widest of 12, one column gives 7, which is too narrow, so the
    // result is 0 + 12 = 12; two columns give 14 and stay.
    const int32_t width = columns * m.char_width;
    return width < m.widest ? (columns - 1) * m.char_width + m.widest : width;
}

// Turns a text size into a check-box or radio-button size in place, so both values must be set on
// entry. A text of 80 by 16 with an image of 13 and characters of 8 becomes 102 by 17 under the
// mir420 flag, where the products are truncated, and 102 by 20 otherwise.
void check_box_room(const WcFieldMetrics &m, uint32_t compat, int32_t *width, int32_t *height)
{
    if (compat & WC_COMPAT_MIR420_WIDGET_SIZE) {
        *width = static_cast<int32_t>((*width + m.check_width) * 1.1);
        *height = static_cast<int32_t>(*height * 1.1);
    } else {
        *width += m.check_width + m.char_width / 2 + 5;
        *height += 4;
    }
}

void list_box_size(const WcFieldShape &s, const WcFieldMetrics &m, uint32_t compat, int32_t *width,
                   int32_t *height)
{
    // Rows and columns give the inner size; borders, the 3-D edge and any scroll bar are added
    // before the compatibility corrections.
    int32_t w = base_width(s.columns, m) + 2 * m.border_x + 2 + (s.three_d ? 4 : 0);
    if (s.vertical_bar)
        w += m.vscroll_width;
    // The first matching flag wins, so corrections never add up. The last branch widens only when
    // no size flag is set at all: a flag that concerns just the height still suppresses the extra
    // 2 pixels here.
    if (compat & WC_COMPAT_QEL6_ADJ_LB_WIDTH)
        w -= 2;
    else if (compat & WC_COMPAT_QEL70_ADJ_LB_WIDTH)
        w -= 4;
    else if (!(compat & (WC_COMPAT_VNT4_BIG_LISTBOX | WC_COMPAT_MIR420_WIDGET_SIZE | WC_COMPAT_QEL70_W16_LB_HEIGHT |
                         WC_COMPAT_QEL70_W32_LB_HEIGHT)))
        w += 2;
    int32_t h = s.rows * m.text_height + 2 * m.border_y + 2 + (s.three_d ? 4 : 0);
    if (s.horizontal_bar)
        h += m.hscroll_height;
    // Mirrors the width chain: the W32 height flag wins over the W16 one, and a width-only flag
    // leaves the height as computed.
    if (compat & WC_COMPAT_QEL70_W32_LB_HEIGHT)
        h -= 4;
    else if (compat & WC_COMPAT_QEL70_W16_LB_HEIGHT)
        h -= 6;
    else if (!(compat & (WC_COMPAT_MIR420_WIDGET_SIZE | WC_COMPAT_VNT4_BIG_LISTBOX | WC_COMPAT_QEL6_ADJ_LB_WIDTH |
                         WC_COMPAT_QEL70_ADJ_LB_WIDTH)))
        h -= 2;
    *width = w;
    *height = h;
}

void text_size(const WcFieldShape &s, const WcFieldMetrics &m, uint32_t compat, bool slider, int32_t *width,
               int32_t *height)
{
    const bool mir420 = (compat & WC_COMPAT_MIR420_WIDGET_SIZE) != 0;
    // Under the mir420 flag the 3-D allowance is dropped from both directions.
    const bool three_d = s.three_d && !mir420;
    // A slider ignores the scroll-bar flags and goes by its orientation, so exactly one of the two
    // is true for it; a text may have both or neither.
    const bool vertical = slider ? !s.slider_horizontal : s.vertical_bar != 0;
    const bool horizontal = slider ? s.slider_horizontal != 0 : s.horizontal_bar != 0;
    int32_t w = base_width(s.columns, m) + m.margin_width + (three_d ? 2 : 0);
    int32_t h = s.rows * m.text_height + m.margin_height + (three_d ? 2 : 0);
    // For a bar 17 pixels wide a slider gains 17 + 8 = 25, a text only 17 - 2 = 15.
    if (vertical)
        w += m.vscroll_width + (slider ? m.vscroll_width / 2 : -2);
    // The 2 pixels a text gives up for its horizontal bar come off the width under the mir420 flag
    // and off the height otherwise.
    if (horizontal) {
        h += m.hscroll_height;
        if (slider)
            h += m.hscroll_height / 2;
        else if (mir420)
            w -= 2;
        else
            h -= 2;
    }
    *width = w;
    *height = h;
}

} // namespace

// Dispatches on the kind to the helpers above. The compat bits are the WC_COMPAT_ ones that
// wc_field_compat produces, not the raw QEL-7 word.
int32_t wc_field_compute_size(const WcFieldShape *shape, const WcFieldMetrics *metrics, uint32_t compat,
                              int32_t *width, int32_t *height)
{
    // Null arguments give the same answer 1 as the kinds sized elsewhere, and the outputs are not
    // written.
    if (!shape || !metrics || !width || !height)
        return 1;
    const WcFieldShape &s = *shape;
    const WcFieldMetrics &m = *metrics;
    switch (s.kind) {
    case 1: case 2: case 7: {
        int32_t w = base_width(s.columns, m), h = s.rows * m.line_height;
        // The text can only widen the widget; a shorter text leaves the width its columns ask for.
        if (s.text_width > w)
            w = s.text_width;
        if (s.kind != 2)
            check_box_room(m, compat, &w, &h);
        *width = w;
        *height = h;
        return 0;
    }
    case 6: case 10: case 12:
        return 1;
    case 3:
        list_box_size(s, m, compat, width, height);
        return 0;
    // Only the width is computed here. *height keeps the caller's value although the answer is 0,
    // so it must hold something meaningful beforehand.
    case 5: case 14:
        *width = base_width(s.columns, m) + m.vscroll_width + m.margin_width + (s.kind == 14 ? m.char_width : 0);
        return 0;
    case 8: {
        // Works on a copy because the defaults for missing rows and columns must not reach the
        // caller's shape.
        WcFieldShape slider = s;
        if (slider.rows == 0)
            slider.rows = 1;
        if (slider.columns == 0)
            slider.columns = slider.data_length;
        text_size(slider, m, compat, true, width, height);
        return 0;
    }
    case 4: case 9:
        text_size(s, m, compat, false, width, height);
        return 0;
    // The height is fixed at three lines plus 2; the shape's rows play no part.
    case 20:
        *width = base_width(s.columns, m) + 2;
        *height = 3 * m.line_height + 2;
        return 0;
    default:
        *width = base_width(s.columns, m);
        *height = s.rows * m.line_height;
        return 0;
    }
}

// Works out both dimensions first and decides at the end which are wanted. Kinds without a case of
// their own take the text extent unchanged.
void wc_field_natural_size(int32_t kind, int32_t text_width, int32_t text_height, const WcFieldMetrics *metrics,
                           uint32_t compat, int32_t *width, int32_t *height)
{
    if (!metrics || !width || !height)
        return;
    const WcFieldMetrics &m = *metrics;
    int32_t w = text_width, h = text_height;
    switch (kind) {
    case 1: case 7:
        // One line of the font replaces the measured text height before the room for the image is
        // added.
        w = text_width;
        h = m.line_height;
        check_box_room(m, compat, &w, &h);
        break;
    case 2:
        h = m.line_height;
        break;
    case 6: case 10: case 12:
        w = text_width + 2 * m.char_width;
        h = text_height + m.line_height / 2;
        break;
    case 14:
        w = text_width + m.margin_width + m.vscroll_width;
        break;
    default:
        break;
    }
    // Each dimension is tested alone: a caller passing 120 by 0 keeps the 120 and gets only the
    // height. Both must therefore be initialised, with 0 meaning to be filled in.
    if (*width == 0)
        *width = w;
    if (*height == 0)
        *height = h;
}

int32_t wc_units_to_pixels(float value, int32_t unit, int32_t cell_pixels, int32_t dots_per_inch, int32_t *pixels)
{
    double factor = 0;
    switch (unit) {
    case WC_UNIT_CELLS: factor = cell_pixels; break;
    case WC_UNIT_INCHES: factor = dots_per_inch; break;
    // An inch has 25.4 millimetres, so 10 mm at 96 dots per inch is 37.8, rounded to 38.
    case WC_UNIT_MILLIMETRES: factor = dots_per_inch / 25.4; break;
    default: return -2;
    }
    // The unit is checked before this, so a null pixels can be passed just to test whether a unit
    // is known.
    if (pixels)
        *pixels = static_cast<int32_t>(std::round(static_cast<double>(value) * factor));
    return 0;
}

void wc_split_rows(const char *text, int32_t text_length, int32_t row_length, int32_t rows,
                   int32_t right_justified, char *out)
{
    if (!out || row_length < 0)
        return;
    if (rows < 1)
        rows = 1;
    for (int32_t row = 0; row < rows; row++) {
        // Output pieces are one byte further apart than source rows, for the terminator: with a
        // row_length of 4 they start at 0, 5 and 10 while the text is read from 0, 4 and 8.
        char *piece = out + static_cast<size_t>(row) * (row_length + 1);
        const int32_t from = row * row_length;
        // A null text or a row beyond its end gets length 0 and becomes an empty string, so text
        // is never read past text_length.
        int32_t length = text && from < text_length ? text_length - from : 0;
        if (length > row_length)
            length = row_length;
        const char *start = length > 0 ? text + from : "";
        // Only one side is trimmed: "  42" right-justified becomes "42", while "42  " would keep
        // its blanks there. A row of blanks ends up empty either way.
        if (right_justified) {
            while (length > 0 && *start == ' ') {
                start++;
                length--;
            }
        } else {
            while (length > 0 && start[length - 1] == ' ')
                length--;
        }
        std::memcpy(piece, start, static_cast<size_t>(length));
        piece[length] = '\0';
    }
}

uint32_t wc_field_compat(uint32_t qel7_word)
{
    struct Bit {
        uint32_t qel7, compat;
    };
    // The two words number their bits differently, so each flag is mapped by itself: 0x800040
    // becomes 0x01 | 0x20 = 0x21. Bits outside the table are dropped.
    static const Bit bits[] = {
        {WC_QEL7_MIR420_WIDGET_SIZE, WC_COMPAT_MIR420_WIDGET_SIZE},
        {WC_QEL7_VNT4_BIG_LISTBOX, WC_COMPAT_VNT4_BIG_LISTBOX},
        {WC_QEL7_QEL70_W32_LB_HEIGHT, WC_COMPAT_QEL70_W32_LB_HEIGHT},
        {WC_QEL7_QEL70_W16_LB_HEIGHT, WC_COMPAT_QEL70_W16_LB_HEIGHT},
        {WC_QEL7_QEL70_ADJ_LB_WIDTH, WC_COMPAT_QEL70_ADJ_LB_WIDTH},
        {WC_QEL7_QEL6_ADJ_LB_WIDTH, WC_COMPAT_QEL6_ADJ_LB_WIDTH},
    };
    uint32_t compat = 0;
    for (const Bit &bit : bits)
        if (qel7_word & bit.qel7)
            compat |= bit.compat;
    return compat;
}

int32_t wc_widget_create_adjust(int32_t array_kind, uint32_t compat, int32_t *width, int32_t *height,
                                int32_t *border)
{
    auto grow = [&](int32_t by) {
        *width += by;
        *height += by;
    };
    switch (array_kind) {
    case 3: {
        const uint32_t list_heights = WC_COMPAT_QEL70_W32_LB_HEIGHT | WC_COMPAT_QEL70_W16_LB_HEIGHT;
        // The list-height bits are part of this mask as well, so with one of them the window grows
        // by 4 and then shrinks by 2, a net gain of 2.
        if (compat & (WC_COMPAT_MIR420_WIDGET_SIZE | WC_COMPAT_VNT4_BIG_LISTBOX | list_heights |
                      WC_COMPAT_QEL70_ADJ_LB_WIDTH | WC_COMPAT_QEL6_ADJ_LB_WIDTH))
            grow(4);
        if (compat & list_heights) {
            grow(-2);
            *border = 0;
        }
        return 1;
    }
    case 4:
    case 9:
    case 20:
        // Only the growth depends on the flag; the border goes for these kinds in every case.
        if (compat & WC_COMPAT_MIR420_WIDGET_SIZE)
            grow(2);
        *border = 0;
        return 1;
    default:
        return 0;
    }
}

// The two directions undo each other: 24 becomes 22 for the window and reads back as 24. Calling
// it twice the same way would shift the height by 4.
int32_t wc_combo_height_adjust(int32_t kind, uint32_t compat, int32_t to_window, int32_t height)
{
    if ((kind != 5 && kind != 14) || !(compat & WC_COMPAT_MIR420_WIDGET_SIZE))
        return height;
    return to_window ? height - 2 : height + 2;
}
