// Decisions of boxes, lines and labels (see wc_graph_rules.h).
#include "mswin/core/forms/wc_graph_rules.h"

namespace {

// Border styles that take a 3-D look; the others are drawn flat even on a 3-D form.
bool three_d_capable(int32_t border_style)
{
    switch (border_style) {
    case WC_BORDER_DEFAULT: case WC_BORDER_ETCHED_IN: case WC_BORDER_ETCHED_OUT:
    case WC_BORDER_RAISED: case WC_BORDER_SUNKEN:
        return true;
    default:
        return false;
    }
}

bool is_line(int32_t style) { return style == WC_GRAPH_HLINE || style == WC_GRAPH_VLINE; }

} // namespace

extern "C" {

int32_t wc_graph_is_3d(int32_t border_style, int32_t form_3d)
{
    return form_3d && three_d_capable(border_style) ? 1 : 0;
}

int32_t wc_graph_pen_style(int32_t border_style, int32_t drawn_3d, int32_t field_frame)
{
    switch (border_style) {
    case WC_BORDER_DEFAULT: case WC_BORDER_ETCHED_IN: case WC_BORDER_ETCHED_OUT:
    case WC_BORDER_RAISED: case WC_BORDER_SUNKEN:
        // A 3-D object gets no pen outline of its own, while a field frame keeps a solid one.
        return drawn_3d && !field_frame ? WC_PS_NULL : WC_PS_SOLID;
    // Styles 23 and 24 have no named constant and share the dashed pen.
    case WC_BORDER_DASH: case WC_BORDER_DOUBLE_DASH: case 23: case 24:
        return WC_PS_DASH;
    case WC_BORDER_DOT:
        return WC_PS_DOT;
    case WC_BORDER_DASHDOT:
        return WC_PS_DASHDOT;
    case WC_BORDER_DASHDOTDOT:
        return WC_PS_DASHDOTDOT;
    // The single, in, out and double borders arrive here, as does an unknown style.
    default:
        return WC_PS_SOLID;
    }
}

int32_t wc_graph_raster_op(int32_t has_pen_colour, int32_t has_fill)
{
    return has_pen_colour || has_fill ? WC_R2_COPYPEN : WC_R2_NOTMERGEPEN;
}

// The rectangle is moved from form to window coordinates, then grown by what the style draws
// outside it, and last by the 3-D edge. The growths add up: a horizontal line with top and bottom
// at 50, drawn in 3-D and unscrolled, gives 48 to 52.
WcRect wc_graph_invalid_rect(const WcGraphShape *shape, int32_t scroll_x, int32_t scroll_y)
{
    WcRect r{0, 0, 0, 0};
    if (!shape)
        return r;
    r = shape->rect;
    r.left -= scroll_x;
    r.right -= scroll_x;
    r.top -= scroll_y;
    r.bottom -= scroll_y;
    switch (shape->style) {
    case WC_GRAPH_FIELD_FRAME: {
        const int32_t inset = shape->frame_inset < 1 ? 1 : shape->frame_inset;
        r.left -= inset;
        r.top -= inset;
        r.right += inset;
        r.bottom += inset;
        break;
    }
    // After wc_graph_normalize_line a line has no thickness, so without this growth its rectangle
    // would be empty and nothing would be repainted.
    case WC_GRAPH_HLINE:
        r.top -= 1;
        r.bottom += 1;
        break;
    case WC_GRAPH_VLINE:
        r.left -= 1;
        r.right += 1;
        break;
    case WC_GRAPH_BOX: case WC_GRAPH_LAYOUT:
        // The title stands half a line above the top border.
        if (shape->has_title)
            r.top -= shape->line_height / 2;
        break;
    default:
        break;
    }
    if (shape->drawn_3d) {
        r.left -= 1;
        r.top -= 1;
        r.right += 1;
        r.bottom += 1;
    }
    return r;
}

// The line collapses onto its top or left edge; the other styles keep their rectangle.
void wc_graph_normalize_line(int32_t style, WcRect *rect)
{
    if (!rect)
        return;
    if (style == WC_GRAPH_HLINE)
        rect->bottom = rect->top;
    else if (style == WC_GRAPH_VLINE)
        rect->right = rect->left;
}

int32_t wc_graph_line_border_width(int32_t style, int32_t drawn_3d)
{
    if (!is_line(style))
        return 0;
    return drawn_3d ? 2 : 1;
}

WcMargins wc_graph_margins(int32_t style, int32_t has_title, int32_t line_height, int32_t drawn_3d)
{
    WcMargins m{0, 0, 0, 0};
    if (style != WC_GRAPH_BOX && style != WC_GRAPH_LAYOUT && style != WC_GRAPH_GRID)
        return m;
    m = WcMargins{1, 1, 1, 1};
    // The title height replaces the 1 on top instead of adding to it. A titled 3-D box with line
    // height 16 thus gets 17 on top and 2 on the other sides; a layout area ignores its title
    // here.
    if (has_title && (style == WC_GRAPH_BOX || style == WC_GRAPH_GRID))
        m.top = line_height;
    if (drawn_3d) {
        m.left++;
        m.top++;
        m.right++;
        m.bottom++;
    }
    return m;
}

int32_t wc_graph_title_offset(int32_t has_title, int32_t line_height) { return has_title ? line_height / 2 : 0; }

int32_t wc_graph_title_format(int32_t justification, int32_t escaped)
{
    const int32_t align = justification == 1 ? WC_DT_LEFT : justification == 2 ? WC_DT_RIGHT : WC_DT_CENTER;
    // The escaped argument must be what wc_graph_title_prepare answered for the same text.
    // Otherwise doubled ampersands show up as two, or a plain "&" is swallowed as a prefix.
    return align | WC_DT_SINGLELINE | (escaped ? 0 : WC_DT_NOPREFIX);
}

// The mnemonic position is a byte index into the unescaped title. "A&B" with position 2 becomes
// "A&&&B": the "&" is doubled, then B gets its marker. A null title leaves an empty string in out.
int32_t wc_graph_title_prepare(const char *title, int32_t mnemonic_position, char *out, size_t size)
{
    if (!out || size == 0)
        return 0;
    out[0] = '\0';
    if (!title)
        return 0;
    size_t used = 0;
    const bool escape = mnemonic_position >= 0;
    for (int32_t i = 0; title[i] != '\0'; ++i) {
        const bool marked = escape && (title[i] == '&' || i == mnemonic_position);
        // The marker and its character are counted together, and the test below keeps one byte for
        // the terminator. With size 4 the example above is cut to "A&&".
        const size_t need = marked ? 2 : 1;
        // A marker never stands without the character it belongs to.
        if (used + need >= size)
            break;
        if (marked)
            out[used++] = '&';
        out[used++] = title[i];
    }
    out[used] = '\0';
    // The answer depends on the position alone, so it is 1 even when the position lies past the
    // end of the title or the marked character was cut off.
    return escape ? 1 : 0;
}

} // extern "C"
