// Edits and mouse selection of the text control. The owner has already changed the field when
// an edit arrives: without word wrap the fixed-width line buffer is edited in place (the text
// after the selection flows by the length difference, like the character grid) and only the
// lines that moved in are fetched; with word wrap the line table is recomputed around the edit.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/text/wc_mltext_internal.h"
#include "mswin/core/text/wc_wrap.h"

namespace {


// Anchor and caret messages take an absolute offset in word wrap.
void anchor_at(WcMltext* m, int32_t line, int32_t column)
{
    if (mltext_wraps(m))
        wc_mltext_set_anchor(m, wc_mltext_offset_of(m, line, column), 0);
    else
        wc_mltext_set_anchor(m, column, line);
}

void caret_at(WcMltext* m, int32_t line, int32_t column)
{
    if (mltext_wraps(m))
        wc_mltext_set_caret(m, wc_mltext_offset_of(m, line, column), 0);
    else
        wc_mltext_set_caret(m, column, line);
}

void invalidate_rows(WcMltext* m, int32_t from_row, int32_t to_row)
{
    from_row = std::max<int32_t>(0, from_row);
    to_row = std::min(to_row, m->visible_lines);
    if (from_row >= to_row || !m->host.invalidate)
        return;
    const WcRect rect{m->text.left, m->text.top + from_row * m->line_height, m->text.right,
                      m->text.top + to_row * m->line_height};
    m->host.invalidate(m->host.context, &rect);
}

// In-place edit of the fixed-width buffer: answers the net change in characters.
int32_t edit_buffer(WcMltext* m, int32_t l0, int32_t c0, int32_t l1, int32_t c1, const char* text, int32_t length)
{
    const int32_t cpl = m->chars_per_line;
    const int32_t room = m->visible_lines * cpl;
    // Positions are relative to the view, so a selection reaching beyond it is cut to 0 or room.
    // With 10 characters per line, 3 visible lines and first_line 5, a selection from (5,8) to
    // (6,2) gives start 8 and end 12.
    const int64_t start = std::clamp<int64_t>(int64_t(l0 - m->first_line) * cpl + c0, 0, room);
    const int64_t end = std::clamp<int64_t>(int64_t(l1 - m->first_line) * cpl + c1, start, room);
    std::vector<char> edited;
    edited.reserve(size_t(room) + size_t(length));
    edited.insert(edited.end(), m->buffer, m->buffer + start);
    edited.insert(edited.end(), text, text + length);
    edited.insert(edited.end(), m->buffer + end, m->buffer + room);
    // Text pushed past the last visible row is dropped; a shorter result is filled up with blanks.
    // Putting 1 character in place of those 4 keeps 27, adds 3 blanks and answers -3.
    const size_t kept = std::min(edited.size(), size_t(room));
    std::memcpy(m->buffer, edited.data(), kept);
    std::memset(m->buffer + kept, ' ', size_t(room) - kept);
    return length - int32_t(end - start);
}

} // namespace

extern "C" {

void wc_mltext_replace_sel(WcMltext* m, const char* text, int32_t length)
{
    if (!text || length < 0)
        length = 0;
    int32_t l0 = m->anchor_line, c0 = m->anchor_col, l1 = m->caret_line, c1 = m->caret_col;
    if (l1 < l0 || (l1 == l0 && c1 < c0)) {
        std::swap(l0, l1);
        std::swap(c0, c1);
    }
    if (mltext_wraps(m)) {
        // The start is saved as an offset because rewrapping can put it on another line. Anchor
        // and caret must keep the old selection until wc_wrap_after_edit returns: the table code
        // derives the net change from them.
        const int32_t start = wc_mltext_offset_of(m, l0, c0);
        wc_mltext_invalidate_range(m, l0, c0, l1, std::max(c1, wc_mltext_line_length(m, l1)));
        wc_wrap_after_edit(m, length);
        int32_t line = 0, column = 0;
        wc_mltext_position_of(m, start, &line, &column);
        m->anchor_line = m->caret_line = line;
        m->anchor_col = m->caret_col = column;
        wc_mltext_set_vscroll_bar(m);
        wc_mltext_scroll_caret(m);
        return;
    }
    const int32_t bottom = m->first_line + m->visible_lines; // first line below the view
    if (m->buffer && l1 >= m->first_line && l0 < bottom) {
        const int32_t net = edit_buffer(m, l0, c0, l1, c1, text ? text : "", length);
        // The division drops partial lines: at 10 characters per line a net of 25 adds two lines,
        // and -3 removes none.
        m->last_line = std::max<int32_t>(0, m->last_line + net / m->chars_per_line);
        // Fetching starts at the row where the blank fill begins: with room 30 and net -3 that is
        // row 27 / 10 = 2.
        if (net < 0) {
            // Lines that moved in at the bottom come from the owner.
            const int32_t room = m->visible_lines * m->chars_per_line;
            wc_mltext_fetch_visible(m, (room + net) / m->chars_per_line, m->visible_lines);
        }
        // A net change shifts all text behind the selection, so the rows below its first one are
        // repainted; the first row is left to the range invalidated next.
        if (net != 0)
            invalidate_rows(m, std::max(l0, m->first_line) - m->first_line + 1, m->visible_lines);
    }
    // A right-aligned line is anchored at its end, so a change moves the text before the selection
    // too and repainting starts at column 0.
    if (m->flags & WC_MLF_RIGHT)
        wc_mltext_invalidate_range(m, l0, 0, l1, c1);
    else
        wc_mltext_invalidate_range(m, l0, c0, l1, wc_mltext_line_length(m, l1));
    m->anchor_line = m->caret_line = l0;
    m->anchor_col = m->caret_col = c0;
    wc_mltext_set_vscroll_bar(m);
}

void wc_mltext_lines_changed(WcMltext* m, int32_t line, int32_t count)
{
    if (mltext_wraps(m)) {
        // Wrapped lines have no fixed relation to the owner's line count, so the whole table is
        // rebuilt and line and count are not used.
        wc_wrap_reset(m);
        if (m->host.invalidate)
            m->host.invalidate(m->host.context, &m->text);
        wc_mltext_set_vscroll_bar(m);
        return;
    }
    const int32_t first = m->first_line;
    const int32_t bottom = first + m->visible_lines;
    m->last_line = std::max<int32_t>(0, m->last_line + count);
    if (line >= first && line < bottom) {
        wc_mltext_fetch_visible(m, line - first, m->visible_lines);
        invalidate_rows(m, line - first, m->visible_lines);
    } else if (line < first) {
        if (line - count - 1 < first) {
            // Wholly above the view: the same lines stay in view under new numbers.
            m->first_line = m->pending_first = std::max<int32_t>(0, first + count);
            if (m->host.notify)
                m->host.notify(m->host.context, WC_MLN_VSCROLLED);
        } else {
            wc_mltext_fetch_visible(m, 0, m->visible_lines);
            invalidate_rows(m, 0, m->visible_lines);
        }
    }
    // A deletion can leave the view starting past the last full screen; it is then scrolled back.
    if (m->first_line > wc_mltext_max_first(m)) {
        m->pending_first = wc_mltext_max_first(m);
        wc_mltext_apply_scroll(m);
    }
    wc_mltext_set_vscroll_bar(m);
    if (count != 0 && ((m->flags >> WC_MLF_VBAR_SHIFT) & 3) && m->host.scroll_pos)
        m->host.scroll_pos(m->host.context, 1, m->first_line / std::max<int32_t>(1, m->v_divisor));
}

int32_t wc_mltext_visible_columns(WcMltext* m, int32_t line)
{
    line = std::clamp<int32_t>(line, m->first_line, m->first_line + m->visible_lines - 1);
    int32_t length = 0;
    const char* text = wc_mltext_visible_line(m, line, &length);
    const int32_t origin = wc_mltext_column_x(m, line, 0);
    // Subtracting the origin turns the window edges into distances along the line: scrolled 20
    // pixels in a left-aligned control, the left edge is at 20.
    int32_t first = text ? wc_mltext_char_at_x(m, text, length, m->text.left - origin) : 0;
    int32_t last = text ? wc_mltext_char_at_x(m, text, length, m->text.right - origin) : 0;
    if (last >= m->chars_per_line)
        last = m->chars_per_line - 1;
    first = std::clamp<int32_t>(first, 0, 0xFFFF);
    last = std::clamp<int32_t>(last, 0, 0x7FFF);
    // The first column goes in the low word, the last in the high word: 3 and 40 give 2621443. The
    // 0x7FFF limit keeps the result from overflowing into a negative number.
    return first + last * 65536;
}

int32_t wc_mltext_mouse(WcMltext* m, int32_t kind, int32_t x, int32_t y)
{
    bool auto_scroll = false;
    int32_t line = 0;
    if (y < m->text.top) {
        if (m->pending_first > 0) {
            m->pending_first--;
            auto_scroll = true;
        }
        line = m->pending_first;
    } else if (y >= m->text.bottom) {
        if (m->pending_first + m->visible_lines - 1 < m->last_line) {
            m->pending_first++;
            auto_scroll = true;
        }
        line = m->pending_first + m->visible_lines - 1;
    } else {
        line = m->pending_first + (y - m->text.top) / std::max<int32_t>(1, m->line_height);
    }
    line = std::clamp<int32_t>(line, 0, m->last_line);
    // The scroll must be applied before the text is looked up, since the buffer holds just the
    // visible lines.
    if (m->pending_first != m->first_line)
        wc_mltext_apply_scroll(m);

    int32_t length = 0;
    const char* text = wc_mltext_visible_line(m, line, &length);
    int32_t at_x = x;
    int32_t sideways = 0;
    if (!mltext_wraps(m) && x < m->text.left) {
        at_x = m->text.left;
        sideways = -1;
    } else if (!mltext_wraps(m) && x >= m->text.right) {
        at_x = m->text.right;
        sideways = 1;
    }
    int32_t column = text ? wc_mltext_char_at_x(m, text, length, at_x - wc_mltext_column_x(m, line, 0)) : 0;
    column = std::clamp<int32_t>(column, 0, length);
    // Beside the text the caret goes one column further out per message (from the caret when
    // it already stands at that edge), so that holding the button scrolls one character a time.
    if (sideways < 0) {
        // The caret may stand one column inside the edge and still count as at it. With the edge
        // at column 10 and the caret at 10, the target is 9; at column 0 nothing moves and no
        // repeat is requested.
        int32_t target = column - 1;
        if (line == m->caret_line && m->caret_col <= column + 1)
            target = m->caret_col - 1;
        if (target >= 0) {
            column = target;
            auto_scroll = true;
        }
    } else if (sideways > 0) {
        int32_t target = column + 1;
        if (line == m->caret_line && m->caret_col >= column - 1)
            target = m->caret_col + 1;
        if (target <= length - 1) {
            column = target;
            auto_scroll = true;
        }
    }

    bool filtered = false;
    if (!mltext_wraps(m) && m->filter) {
        const int32_t wanted_line = line, wanted_column = column;
        m->filter(m->context, &line, &column);
        filtered = line != wanted_line || column != wanted_column;
        // The owner's callback may write any position, so it is limited again; column may equal
        // chars_per_line, just behind the last character.
        line = std::clamp<int32_t>(line, 0, m->last_line);
        column = std::clamp<int32_t>(column, 0, m->chars_per_line);
    }

    switch (kind) {
    case WC_MLMOUSE_PRESS:
        anchor_at(m, line, column);
        caret_at(m, line, column);
        break;
    case WC_MLMOUSE_MOVE:
    case WC_MLMOUSE_UP:
        // An unchanged position is ignored, so repeated messages cost no repaint. The old range is
        // invalidated first, while the caret still marks its end.
        if (line != m->caret_line || column != m->caret_col) {
            wc_mltext_invalidate_range(m, m->anchor_line, m->anchor_col, m->caret_line, m->caret_col);
            caret_at(m, line, column);
        }
        break;
    case WC_MLMOUSE_DOUBLE: {
        // After filtering, text may belong to a different line than the position, so no word is
        // searched.
        if (filtered || !text) {
            anchor_at(m, line, column);
            caret_at(m, line, column);
            break;
        }
        // In "ab cde f", column 4 grows to 3..6, the word "cde". Column 2, the blank behind "ab",
        // selects 0..2, and a blank preceded by a blank selects nothing.
        int32_t start = std::min(column, length);
        while (start > 0 && !mltext_is_blank(text[start - 1]))
            start--;
        int32_t end = std::min(column, length);
        while (end < length && !mltext_is_blank(text[end]))
            end++;
        anchor_at(m, line, start);
        caret_at(m, line, end);
        break;
    }
    default:
        break;
    }
    // This also does the sideways scrolling: the column chosen beyond the edge is brought into
    // view here.
    wc_mltext_scroll_caret(m);
    return auto_scroll ? 1 : 0;
}

} // extern "C"
