// Scrolling of the text control and the pixels it repaints. A scroll first only moves the
// pending first line (or pending horizontal offset); applying it shifts the line buffer, asks
// the window to move its pixels, fetches the lines that came into view and tells the parent.
// Selection pieces are invalidated half the widest character beyond their ends on each side,
// which covers the overhang of italic glyphs.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mswin/core/paint/wc_draw.h"
#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/text/wc_mltext_internal.h"

namespace {


void invalidate_rect(WcMltext* m, const WcRect* rect)
{
    if (m->host.invalidate)
        m->host.invalidate(m->host.context, rect);
}

int32_t clamp_first(const WcMltext* m, int32_t line) { return std::clamp<int32_t>(line, 0, wc_mltext_max_first(m)); }

// The limit assumes a full line of widest characters, not the real text: 80 characters of 8 pixels
// in a width of 500 allow 140.
int32_t max_h_offset(const WcMltext* m)
{
    return std::max<int32_t>(0, m->chars_per_line * m->widest - mltext_text_width(m));
}

// Carries the control through the untyped context of the text search, so that the search measures
// with the same font and tab stops as wc_mltext_extent2.
struct MeasureContext {
    const WcMltext* m;
};

int32_t measure_adapter(void* context, const char* text, int32_t count)
{
    return wc_mltext_extent2(static_cast<MeasureContext*>(context)->m, text, count);
}

} // namespace

extern "C" {

// The first line of the last full screen: last_line 20 with 5 visible lines gives 16, and 0 when
// everything fits.
int32_t wc_mltext_max_first(const WcMltext* m) { return std::max<int32_t>(0, m->last_line - m->visible_lines + 1); }

int32_t wc_mltext_char_at_x(const WcMltext* m, const char* text, int32_t count, int32_t x)
{
    MeasureContext context{m};
    return wc_text_char_at_x(measure_adapter, &context, x, text, count);
}

int32_t wc_mltext_column_x(WcMltext* m, int32_t line, int32_t column)
{
    int32_t length = 0;
    const char* text = wc_mltext_visible_line(m, line, &length);
    const int32_t at = text ? wc_mltext_extent2(m, text, std::clamp<int32_t>(column, 0, length)) : 0;
    if (mltext_right(m)) {
        const int32_t all = text ? wc_mltext_extent2(m, text, length) : 0;
        return m->text.right + m->h_offset - (all - at);
    }
    return m->text.left - m->h_offset + at;
}

void wc_mltext_invalidate_span(WcMltext* m, int32_t line, int32_t c0, int32_t c1)
{
    if (c0 > c1)
        std::swap(c0, c1);
    const int32_t row = line - m->first_line;
    if (c0 == c1 || row < 0 || row >= m->visible_lines)
        return;
    WcRect rect{m->text.left, m->text.top + row * m->line_height, m->text.right,
                m->text.top + (row + 1) * m->line_height};
    // A span covering the whole line keeps the full row, including the area beside the text. Just
    // a partial span is narrowed to its characters.
    if (c0 > 0 || c1 < wc_mltext_line_length(m, line)) {
        int32_t x0 = wc_mltext_column_x(m, line, c0);
        int32_t x1 = wc_mltext_column_x(m, line, c1);
        if (x0 > x1)
            std::swap(x0, x1);
        // Rounded up, so a widest character of 9 pixels gives 5 on each side.
        const int32_t half = (m->widest + 1) / 2;
        rect.left = std::max(rect.left, x0 - half);
        rect.right = std::min(rect.right, x1 + half);
        if (rect.left >= rect.right)
            return;
    }
    invalidate_rect(m, &rect);
}

void wc_mltext_invalidate_range(WcMltext* m, int32_t l0, int32_t c0, int32_t l1, int32_t c1)
{
    if (l1 < l0 || (l1 == l0 && c1 < c0)) {
        std::swap(l0, l1);
        std::swap(c0, c1);
    }
    if (l0 == l1) {
        wc_mltext_invalidate_span(m, l0, c0, c1);
        return;
    }
    wc_mltext_invalidate_span(m, l0, c0, std::max(c0, wc_mltext_line_length(m, l0)));
    // The loop is confined to the view, so a selection of thousands of lines costs no more than a
    // screen.
    const int32_t from = std::max(l0 + 1, m->first_line);
    const int32_t to = std::min(l1 - 1, m->first_line + m->visible_lines - 1);
    // At least one column is passed, because an empty line would otherwise give an empty span and
    // be skipped instead of repainted.
    for (int32_t line = from; line <= to; line++)
        wc_mltext_invalidate_span(m, line, 0, std::max<int32_t>(1, wc_mltext_line_length(m, line)));
    wc_mltext_invalidate_span(m, l1, 0, c1);
}

void wc_mltext_line_scroll(WcMltext* m, int32_t lines)
{
    // Adding to the pending line rather than first_line lets several requests accumulate before
    // one is applied.
    m->pending_first = clamp_first(m, m->pending_first + lines);
}

void wc_mltext_apply_scroll(WcMltext* m)
{
    const int32_t old_first = m->first_line;
    const int32_t old_h = m->h_offset;
    const int32_t diff = m->pending_first - m->first_line;
    if (diff != 0) {
        const int32_t visible = m->visible_lines;
        const int32_t cpl = m->chars_per_line;
        // first_line must change before any fetch, since rows are counted from it.
        m->first_line = m->pending_first;
        // A move of a full screen or more leaves no line to reuse, so everything is fetched.
        if (!m->buffer || diff >= visible || -diff >= visible) {
            wc_mltext_fetch_visible(m, 0, visible);
            invalidate_rect(m, &m->text);
        } else {
            // With 5 visible lines and a move of 2 down, 3 rows shift to the top and rows 3 and 4
            // are fetched. Source and destination overlap, hence memmove.
            const size_t kept = size_t(visible - std::abs(diff)) * size_t(cpl);
            if (diff > 0) {
                std::memmove(m->buffer, m->buffer + size_t(diff) * cpl, kept);
                wc_mltext_fetch_visible(m, visible - diff, visible);
            } else {
                std::memmove(m->buffer + size_t(-diff) * cpl, m->buffer, kept);
                wc_mltext_fetch_visible(m, 0, -diff);
            }
            if (m->host.scroll)
                m->host.scroll(m->host.context, -diff * m->line_height, &m->text);
        }
    }
    if (m->pending_h_offset != m->h_offset) {
        m->h_offset = m->pending_h_offset;
        invalidate_rect(m, nullptr);
    }
    // The parent is told after both positions and the buffer are final, so a handler that reads
    // the control sees the finished scroll.
    if (m->first_line != old_first) {
        if (m->host.notify)
            m->host.notify(m->host.context, WC_MLN_VSCROLLED);
        if (((m->flags >> WC_MLF_VBAR_SHIFT) & 3) && m->host.scroll_pos)
            m->host.scroll_pos(m->host.context, 1, m->first_line / std::max<int32_t>(1, m->v_divisor));
    }
    if (m->h_offset != old_h) {
        if (m->host.notify)
            m->host.notify(m->host.context, WC_MLN_HSCROLLED);
        // Right-aligned offsets are reported negated; wc_mltext_hscroll negates thumb positions
        // back.
        if (((m->flags >> WC_MLF_HBAR_SHIFT) & 3) && m->host.scroll_pos)
            m->host.scroll_pos(m->host.context, 0, mltext_right(m) ? -m->h_offset : m->h_offset);
    }
}

void wc_mltext_scroll_caret(WcMltext* m)
{
    if (m->caret_line < m->pending_first)
        m->pending_first = m->caret_line;
    else if (m->caret_line >= m->pending_first + m->visible_lines)
        m->pending_first = m->caret_line - m->visible_lines + 1;
    m->pending_first = std::max<int32_t>(0, m->pending_first);
    if (m->pending_first != m->first_line)
        wc_mltext_apply_scroll(m);

    int32_t length = 0;
    const char* text = wc_mltext_visible_line(m, m->caret_line, &length);
    const int32_t column = std::clamp<int32_t>(m->caret_col, 0, length);
    const int32_t at = text ? wc_mltext_extent2(m, text, column) : 0;
    // Width of the character behind the caret, kept free at either edge. It stays 0 at column 0
    // and at the line's end, so the caret may touch the edge there.
    int32_t w = 0;
    if (text && !mltext_wraps(m) && column >= 1 && column < length)
        w = wc_mltext_extent2(m, text, column + 1) - at;
    if (!mltext_wraps(m)) {
        const int32_t width = mltext_text_width(m);
        int32_t h = m->h_offset;
        if (mltext_right(m)) {
            const int32_t to_end = (text ? wc_mltext_extent2(m, text, length) : 0) - at;
            const int32_t x = m->text.right + h - to_end;
            if (x > m->text.right - w)
                h = to_end - w;
            else if (x < m->text.left + w)
                h = to_end + w - width;
        } else {
            const int32_t x = m->text.left - h + at;
            // With w 8 and a text width of 200, a caret at 300 and h 0 lies beyond 192, so h
            // becomes 108 and the caret lands at 192. The right-aligned branch does the same,
            // measured from the line's end.
            if (x < m->text.left + w)
                h = at - w;
            else if (x > m->text.right - w)
                h = at - (width - w);
        }
        // The present offset is admitted even above the computed maximum, so moving the caret does
        // not by itself pull the view back.
        m->pending_h_offset = std::clamp<int32_t>(h, 0, std::max(max_h_offset(m), m->h_offset));
        if (m->pending_h_offset != m->h_offset)
            wc_mltext_apply_scroll(m);
    }
    // Computed after both scrolls, as it depends on h_offset and first_line. The position is
    // stored without focus too; just the host call waits for it.
    m->caret_x = wc_mltext_column_x(m, m->caret_line, column);
    m->caret_y = m->text.top + (m->caret_line - m->first_line) * m->line_height;
    if ((m->flags & WC_MLF_FOCUSED) && m->host.caret)
        m->host.caret(m->host.context, m->caret_x, m->caret_y);
}

void wc_mltext_vscroll(WcMltext* m, int32_t code, int32_t position)
{
    int32_t target = m->first_line;
    switch (code) {
    case WC_SB_LINEUP: target -= 1; break;
    case WC_SB_LINEDOWN: target += 1; break;
    // A page is one line less than the view, so one line of context remains.
    case WC_SB_PAGEUP: target -= m->visible_lines - 1; break;
    case WC_SB_PAGEDOWN: target += m->visible_lines - 1; break;
    case WC_SB_TOP: target = 0; break;
    case WC_SB_BOTTOM: target = m->last_line - m->visible_lines + 1; break;
    case WC_SB_THUMBPOSITION:
    case WC_SB_THUMBTRACK: target = position * std::max<int32_t>(1, m->v_divisor); break;
    default: return;
    }
    m->pending_first = clamp_first(m, target);
    wc_mltext_apply_scroll(m);
}

void wc_mltext_wheel(WcMltext* m, int32_t delta)
{
    const int32_t notches = delta / 120; // a partial notch does nothing
    // Small views move less per notch. With 20 visible lines a delta of 240 goes up 6 lines, from
    // 50 to 44.
    const int32_t per_notch = m->visible_lines >= 4 ? 3 : m->visible_lines == 3 ? 2 : 1;
    m->pending_first = clamp_first(m, m->first_line - notches * per_notch);
    wc_mltext_apply_scroll(m);
}

void wc_mltext_hscroll(WcMltext* m, int32_t code, int32_t position)
{
    if (mltext_wraps(m))
        return;
    // In a right-aligned control the offset grows towards the start of the line, so every
    // direction is reversed.
    const bool mirrored = mltext_right(m);
    const int32_t step = m->widest;
    const int32_t page = std::max<int32_t>(0, mltext_text_width(m) - m->widest);
    int32_t h = m->h_offset;
    switch (code) {
    case WC_SB_LINEUP: h += mirrored ? step : -step; break;
    case WC_SB_LINEDOWN: h += mirrored ? -step : step; break;
    case WC_SB_PAGEUP: h += mirrored ? page : -page; break;
    case WC_SB_PAGEDOWN: h += mirrored ? -page : page; break;
    case WC_SB_TOP: h = mirrored ? max_h_offset(m) : 0; break;
    case WC_SB_BOTTOM: h = mirrored ? 0 : max_h_offset(m); break;
    case WC_SB_THUMBPOSITION:
    case WC_SB_THUMBTRACK: h = mirrored ? -position : position; break;
    default: return;
    }
    m->pending_h_offset = std::clamp<int32_t>(h, 0, max_h_offset(m));
    wc_mltext_apply_scroll(m);
}

int32_t wc_mltext_point_to_offset(WcMltext* m, int32_t x, int32_t y)
{
    const int32_t bottom = std::min(m->last_line, m->first_line + m->visible_lines - 1);
    const int32_t row = (y - m->text.top) / std::max<int32_t>(1, m->line_height);
    // A point above or below the text takes the nearest visible line; unlike mouse selection,
    // nothing scrolls. The test for y above the top is needed because division rounds towards
    // zero.
    const int32_t line = std::clamp<int32_t>(m->first_line + (y < m->text.top ? -1 : row), m->first_line,
                                             std::max(m->first_line, bottom));
    int32_t length = 0;
    const char* text = wc_mltext_visible_line(m, line, &length);
    const int32_t origin = wc_mltext_column_x(m, line, 0);
    const int32_t column = text ? wc_mltext_char_at_x(m, text, length, x - origin) : 0;
    return wc_mltext_offset_of(m, line, column);
}

} // extern "C"
