// The text control's record: creation, layout, the offset and line arithmetic, the selection
// and the text the window answers for. Scrolling and invalidation are in wc_mltext_scroll.cpp,
// edits and the mouse in wc_mltext_edit.cpp, word wrap in wc_wrap.cpp.
#include "mswin/core/text/wc_mltext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "mswin/core/text/wc_mltext_internal.h"
#include "mswin/core/text/wc_wrap.h"

namespace {

// Allocations still allowed to succeed: a negative count means no limit, zero means that each
// further request fails.
int32_t allocations_left = -1;

int32_t bar_mode(const WcMltext* m, int32_t shift) { return (m->flags >> shift) & 3; }

} // namespace

extern "C" {

// Makes allocations fail on demand: after 2, two calls to wc_mltext_alloc or wc_mltext_realloc
// succeed and the third returns null. A negative value lifts the limit again.
void wc_mltext_fail_allocations(int32_t after) { allocations_left = after; }

void* wc_mltext_alloc(size_t size)
{
    // Zero is not counted down further, so failure persists until the limit is set anew.
    if (allocations_left == 0)
        return nullptr;
    if (allocations_left > 0)
        allocations_left--;
    // A request for zero bytes becomes one byte, so a null result means failure and nothing else.
    // The zero fill matters: wc_mltext_create sets only some fields and relies on the rest being
    // zero or null.
    return std::calloc(1, size ? size : 1);
}

void* wc_mltext_realloc(void* block, size_t size)
{
    // On failure the old block is left untouched and still belongs to the caller.
    if (allocations_left == 0)
        return nullptr;
    if (allocations_left > 0)
        allocations_left--;
    return std::realloc(block, size ? size : 1);
}

// Builds a record without buffer or line table; wc_mltext_layout must run before there are rows to
// show. Both create and host may be null.
WcMltext* wc_mltext_create(const WcMltextCreate* create, const WcMltextHost* host, int32_t style_flags,
                           int32_t wwtab)
{
    auto* m = static_cast<WcMltext*>(wc_mltext_alloc(sizeof(WcMltext)));
    if (!m)
        return nullptr;
    if (host)
        m->host = *host;
    m->v_divisor = 1;
    m->wwtab = wwtab > 0 ? wwtab : 0;
    // Only these two bits are taken from the style; the other flags come from the options below.
    m->flags = style_flags & (WC_MLF_MULTILINE | WC_MLF_RIGHT);
    if (create) {
        m->last_line = std::max<int32_t>(0, create->initial_last_line);
        m->fetch = create->fetch;
        m->filter = create->filter;
        m->read = create->read;
        m->context = create->context;
        // At least 1, because offsets are divided by this width to find their line.
        m->chars_per_line = std::max<int32_t>(1, create->chars_per_line);
        const int32_t options = create->options;
        // Each scroll bar mode is a two-bit field that sits at one shift in the options and at
        // another in the flags.
        m->flags |= ((options >> WC_MLOPT_HBAR_SHIFT) & 3) << WC_MLF_HBAR_SHIFT;
        m->flags |= ((options >> WC_MLOPT_VBAR_SHIFT) & 3) << WC_MLF_VBAR_SHIFT;
        if (options & WC_MLOPT_WORDWRAP)
            m->flags |= WC_MLF_WORDWRAP;
        if (options & WC_MLOPT_CELL_EDIT)
            m->flags |= WC_MLF_CELL_EDIT;
    } else {
        m->chars_per_line = 1;
    }
    m->visible_lines = 1;
    return m;
}

void wc_mltext_free(WcMltext* m)
{
    if (!m)
        return;
    std::free(m->buffer);
    std::free(m->table);
    std::free(m);
}

// Cell editing uses the whole client area, less 2 on the right when right-aligned. Otherwise the
// margin comes off each side: a client of 0, 0, 100, 20 gives 2, 2, 98, 18.
WcRect wc_mltext_text_rect(const WcMltext* m, WcRect client)
{
    if (m->flags & WC_MLF_CELL_EDIT) {
        if (m->flags & WC_MLF_RIGHT)
            client.right -= 2;
        return client;
    }
    const int32_t inset = wc_mltext_margin(m);
    return WcRect{client.left + inset, client.top + inset, client.right - inset, client.bottom - inset};
}

int32_t wc_mltext_margin(const WcMltext* m) { return (m->flags & WC_MLF_CELL_EDIT) ? 0 : 2; }

// Answers 1 when the width changed. The buffer keeps the size of its last layout, so a layout has
// to follow before rows are addressed with a larger width. With word wrap the width is derived by
// the layout and cannot be set here.
int32_t wc_mltext_set_chars_per_line(WcMltext* m, int32_t chars)
{
    if (mltext_wraps(m) || chars < 1 || chars == m->chars_per_line)
        return 0;
    m->chars_per_line = chars;
    return 1;
}

void wc_mltext_set_vscroll_bar(WcMltext* m)
{
    const int32_t mode = bar_mode(m, WC_MLF_VBAR_SHIFT);
    if (!mode || !m->host.scroll_bar)
        return;
    m->v_divisor = (m->last_line >> 16) + 1;
    const int32_t page = std::max<int32_t>(1, m->visible_lines / m->v_divisor);
    m->host.scroll_bar(m->host.context, 1, mode, m->last_line / m->v_divisor, page);
}

// Fits the control to a client area and font, then resets scrolling, caret and selection. Answers
// -1 when the buffer cannot be had.
int32_t wc_mltext_layout(WcMltext* m, WcRect client, const WcMltextFont* font)
{
    // A client without width keeps the earlier layout and still counts as success.
    if (client.right <= client.left)
        return 0;
    m->text = wc_mltext_text_rect(m, client);
    m->line_height = std::max<int32_t>(1, font->tm_height);
    m->widest = std::max<int32_t>(1, font->widest);
    const int32_t text_width = std::max<int32_t>(0, m->text.right - m->text.left);
    if (mltext_wraps(m)) {
        m->tab_width = m->wwtab * std::max<int32_t>(1, font->blank_width - font->overhang);
        const int32_t narrow = std::max<int32_t>(1, font->l_width - font->overhang);
        // Sized by the narrow letter, so that a row has room for a line made of narrow characters.
        // Width 300, letter width 4, overhang 1 and wwtab 4 give 300 / 3 + 4 = 104.
        m->chars_per_line = std::max<int32_t>(1, text_width / narrow + m->wwtab);
    } else {
        m->tab_width = 0;
    }
    if (m->flags & WC_MLF_MULTILINE) {
        m->visible_lines = std::max<int32_t>(1, (m->text.bottom - m->text.top) / m->line_height);
        // The bottom moves to a whole number of rows: height 100 with lines of 16 gives 6 rows and
        // a text height of 96.
        m->text.bottom = m->text.top + m->visible_lines * m->line_height;
    } else {
        m->visible_lines = 1;
    }
    std::free(m->buffer);
    m->buffer = nullptr;
    // One row more than is visible, plus one byte: 6 rows of 80 need 7 * 80 + 1 = 561. The product
    // is formed in 64 bits because it can exceed the 32-bit buffer_size.
    const int64_t size = int64_t(m->visible_lines + 1) * m->chars_per_line + 1;
    m->buffer = size < INT32_MAX ? static_cast<char*>(wc_mltext_alloc(size_t(size))) : nullptr;
    // The old buffer is already gone, so the pointer stays null; the functions that use rows test
    // for that.
    if (!m->buffer) {
        m->buffer_size = 0;
        return -1;
    }
    m->buffer_size = int32_t(size);
    m->first_line = m->pending_first = 0;
    m->h_offset = m->pending_h_offset = 0;
    m->caret_x = m->caret_y = 0;
    m->anchor_line = m->anchor_col = m->caret_line = m->caret_col = 0;

    if (const int32_t mode = bar_mode(m, WC_MLF_HBAR_SHIFT); mode && m->host.scroll_bar)
        m->host.scroll_bar(m->host.context, 0, mode, m->chars_per_line * m->widest, text_width);
    if (bar_mode(m, WC_MLF_VBAR_SHIFT)) {
        wc_mltext_set_vscroll_bar(m);
        wc_mltext_line_scroll(m, 0);
    }
    if (mltext_wraps(m)) {
        wc_wrap_reset(m);
    } else {
        wc_mltext_fetch_visible(m, 0, m->visible_lines);
    }
    return 0;
}

// Refills the rows from from_row up to but not including to_row, clamped to the visible ones.
void wc_mltext_fetch_visible(WcMltext* m, int32_t from_row, int32_t to_row)
{
    if (!m->buffer)
        return;
    const int32_t cpl = m->chars_per_line;
    from_row = std::max<int32_t>(0, from_row);
    to_row = std::min(to_row, m->visible_lines);
    for (int32_t row = from_row; row < to_row; row++) {
        char* line = m->buffer + int64_t(row) * cpl;
        // Blanks first, so rows past the last line, or those a fetch fills only partly, hold no
        // old text.
        std::memset(line, ' ', size_t(cpl));
        const int32_t index = m->first_line + row;
        if (mltext_wraps(m)) {
            wc_wrap_fetch_line(m, index, line, cpl);
        } else if (index <= m->last_line && m->fetch) {
            m->fetch(m->context, index, line, cpl);
        }
    }
}

int32_t wc_mltext_end_offset(const WcMltext* m)
{
    // In word wrap the table holds the start of each line and one further entry, the end of the
    // text.
    if (mltext_wraps(m))
        return m->table ? m->table[m->last_line + 1] : 0;
    return (m->last_line + 1) * m->chars_per_line;
}

int32_t wc_mltext_line_length(const WcMltext* m, int32_t line)
{
    if (line < 0 || line > m->last_line)
        return 0;
    if (mltext_wraps(m))
        return m->table ? m->table[line + 1] - m->table[line] : 0;
    return m->chars_per_line;
}

// The result points into the row buffer and has no terminating NUL; use the length. A later fetch
// or layout changes or frees what it points to.
const char* wc_mltext_visible_line(const WcMltext* m, int32_t line, int32_t* length)
{
    const int32_t row = line - m->first_line;
    if (!m->buffer || row < 0 || row >= m->visible_lines || line > m->last_line) {
        if (length)
            *length = 0;
        return nullptr;
    }
    const char* text = m->buffer + int64_t(row) * m->chars_per_line;
    const int32_t n = std::min(wc_mltext_line_length(m, line), m->chars_per_line);
    if (length)
        *length = n;
    return text;
}

int32_t wc_mltext_offset_of(const WcMltext* m, int32_t line, int32_t column)
{
    // Line last_line + 1 is accepted because its table entry is the end of the text. For other
    // lines outside the text the column alone is returned.
    if (mltext_wraps(m))
        return (m->table && line >= 0 && line <= m->last_line + 1) ? m->table[line] + column : column;
    return line * m->chars_per_line + column;
}

void wc_mltext_position_of(const WcMltext* m, int32_t offset, int32_t* line, int32_t* column)
{
    if (mltext_wraps(m)) {
        int32_t l = 0;
        if (m->table && offset > 0) {
            // The last line whose start is at or before the offset.
            const int32_t* begin = m->table;
            const int32_t* end = m->table + m->last_line + 1;
            l = int32_t(std::upper_bound(begin, end, offset) - begin) - 1;
            l = std::clamp<int32_t>(l, 0, m->last_line);
        }
        *line = l;
        *column = offset - (m->table ? m->table[l] : 0);
        return;
    }
    *line = offset / m->chars_per_line;
    *column = offset % m->chars_per_line;
}

int32_t wc_mltext_line_index(const WcMltext* m, int32_t line)
{
    // A negative line asks for the caret's line.
    if (line < 0)
        line = m->caret_line;
    if (line > m->last_line)
        return -1;
    return wc_mltext_offset_of(m, line, 0);
}

int32_t wc_mltext_line_from_char(const WcMltext* m, int32_t offset)
{
    int32_t line = 0, column = 0;
    if (offset < 0)
        return m->caret_line;
    wc_mltext_position_of(m, std::min(offset, wc_mltext_end_offset(m)), &line, &column);
    // At fixed width the end offset divides to one line too many: 3 lines of 80 end at 240, and
    // 240 / 80 is 3, brought back to 2.
    return std::min(line, m->last_line);
}

int32_t wc_mltext_line_length_at(const WcMltext* m, int32_t offset)
{
    if (!mltext_wraps(m))
        return m->chars_per_line;
    return wc_mltext_line_length(m, wc_mltext_line_from_char(m, offset));
}

namespace {

// A position from a message: in word wrap the column is an absolute offset. A line outside
// the text, or an offset past its end, is the end of the text.
void settle_position(const WcMltext* m, int32_t column, int32_t line, int32_t* out_line, int32_t* out_col)
{
    if (mltext_wraps(m)) {
        const int32_t end = wc_mltext_end_offset(m);
        if (column < 0 || column > end)
            column = end;
        // The line argument plays no part in word wrap.
        wc_mltext_position_of(m, column, out_line, out_col);
        return;
    }
    if (line < 0 || line > m->last_line) {
        *out_line = m->last_line;
        *out_col = m->chars_per_line;
        return;
    }
    *out_line = line;
    *out_col = std::clamp<int32_t>(column, 0, m->chars_per_line);
}

} // namespace

void wc_mltext_set_anchor(WcMltext* m, int32_t column, int32_t line)
{
    // The old selection is invalidated before the anchor moves, while its ends are still known.
    // wc_mltext_set_caret invalidates after its move, so calling anchor then caret covers both the
    // old and the new selection.
    wc_mltext_invalidate_range(m, m->anchor_line, m->anchor_col, m->caret_line, m->caret_col);
    settle_position(m, column, line, &m->anchor_line, &m->anchor_col);
}

void wc_mltext_set_caret(WcMltext* m, int32_t column, int32_t line)
{
    settle_position(m, column, line, &m->caret_line, &m->caret_col);
    wc_mltext_invalidate_range(m, m->anchor_line, m->anchor_col, m->caret_line, m->caret_col);
}

void wc_mltext_set_sel(WcMltext* m, int32_t start, int32_t end)
{
    // -1, or any offset past the end, selects to the end of the text (select all sends -1).
    const int32_t text_end = wc_mltext_end_offset(m);
    auto clamp = [&](int32_t offset) { return (offset < 0 || offset > text_end) ? text_end : offset; };
    start = clamp(start);
    end = clamp(end);
    if (mltext_wraps(m)) {
        wc_mltext_set_anchor(m, start, 0);
        wc_mltext_set_caret(m, end, 0);
        return;
    }
    int32_t line = 0, column = 0;
    // An offset at the end goes to the column after the last character of the last line; dividing
    // it would name the line below.
    auto place = [&](int32_t offset, void (*set)(WcMltext*, int32_t, int32_t)) {
        if (offset >= text_end) {
            set(m, m->chars_per_line, m->last_line);
        } else {
            wc_mltext_position_of(m, offset, &line, &column);
            set(m, column, line);
        }
    };
    place(start, wc_mltext_set_anchor);
    place(end, wc_mltext_set_caret);
}

void wc_mltext_get_sel(const WcMltext* m, int32_t* start, int32_t* end)
{
    // The caret may lie before the anchor, so the two offsets are put in order for the caller.
    const int32_t a = wc_mltext_offset_of(m, m->anchor_line, m->anchor_col);
    const int32_t c = wc_mltext_offset_of(m, m->caret_line, m->caret_col);
    *start = std::min(a, c);
    *end = std::max(a, c);
}

void wc_mltext_set_text(WcMltext* m, const char* text)
{
    if (mltext_wraps(m)) {
        // Word wrap does not use the text argument here.
        wc_wrap_reset(m);
    } else if (m->buffer) {
        const int32_t cpl = m->chars_per_line;
        const int32_t room = m->visible_lines * cpl;
        const int32_t length = text ? int32_t(strnlen(text, size_t(INT32_MAX))) : 0;
        std::memset(m->buffer, ' ', size_t(m->buffer_size - 1));
        // The text runs on from row to row without separators, and only what fits the visible rows
        // is copied.
        std::memcpy(m->buffer, text ? text : "", size_t(std::min(length, room)));
        m->last_line = (m->flags & WC_MLF_MULTILINE) ? length / cpl : 0;
    }
    // The selection collapses onto the anchor.
    m->caret_line = m->anchor_line;
    m->caret_col = m->anchor_col;
    wc_mltext_set_vscroll_bar(m);
    m->pending_first = 0;
    m->pending_h_offset = 0;
    wc_mltext_apply_scroll(m);
    if (m->host.invalidate)
        m->host.invalidate(m->host.context, nullptr);
}

// Copies the lines one after another, adding no line breaks, and answers the count including the
// NUL. Size 100 at fixed width 80 takes 80 and then 19 characters, and returns 100.
int32_t wc_mltext_get_text(WcMltext* m, char* out, int32_t size)
{
    if (size <= 0 || !out)
        return -1;
    int32_t written = 0;
    // Without this row the copy still works for visible lines and stops at the first line outside
    // them.
    char* scratch = static_cast<char*>(wc_mltext_alloc(size_t(m->chars_per_line) + 1));
    for (int32_t line = 0; line <= m->last_line && written < size - 1; line++) {
        const char* text = nullptr;
        int32_t length = 0;
        const int32_t row = line - m->first_line;
        // Visible lines come from the buffer, the others from the callbacks.
        if (m->buffer && row >= 0 && row < m->visible_lines) {
            text = m->buffer + int64_t(row) * m->chars_per_line;
            length = std::min(wc_mltext_line_length(m, line), m->chars_per_line);
        } else if (scratch) {
            std::memset(scratch, ' ', size_t(m->chars_per_line));
            if (mltext_wraps(m)) {
                length = std::min(wc_mltext_line_length(m, line), m->chars_per_line);
                if (m->read && m->table)
                    m->read(m->context, m->table[line], scratch, length);
            } else {
                length = m->chars_per_line;
                if (m->fetch)
                    m->fetch(m->context, line, scratch, length);
            }
            text = scratch;
        }
        if (!text)
            break;
        const int32_t n = std::min(length, size - 1 - written);
        std::memcpy(out + written, text, size_t(n));
        written += n;
    }
    std::free(scratch);
    out[written] = '\0';
    return written + 1;
}

int32_t wc_mltext_text_length(const WcMltext* m)
{
    if (mltext_wraps(m))
        return wc_mltext_end_offset(m);
    // Counts two more per line than wc_mltext_get_text copies: 3 lines of 80 give 246 against 240.
    // The word wrap count above has no room for the NUL.
    return (m->chars_per_line + 2) * (m->last_line + 1);
}

} // extern "C"
