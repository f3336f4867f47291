// Word wrap of the text control. The line table lives in the control record: entries 0 .. last
// are line starts, entry last + 1 the end of the text, and the entries behind those are spare
// room where a recomputation builds its new starts before copying them into place, so that a
// failed growth leaves the old table whole. After an edit the recomputation starts one line
// before the edited one (that line may take text back) and stops measuring as soon as a new
// line end meets an old line start shifted by the edit's net change.
#include "mswin/core/text/wc_wrap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mswin/core/text/wc_mltext_internal.h"

namespace {

int32_t read_piece(const WcMltext* m, int32_t offset, char* buffer, int32_t max)
{
    if (!m->read || max <= 0 || offset < 0)
        return 0;
    const int32_t n = m->read(m->context, offset, buffer, max);
    return std::clamp<int32_t>(n, 0, max);
}

// Room for `entries` entries, grown by five screens of lines at a time. False leaves the table
// as it was.
bool reserve_table(WcMltext* m, int32_t entries)
{
    if (entries <= m->table_capacity)
        return true;
    const int64_t wanted = int64_t(entries) + 5 * int64_t(std::max<int32_t>(1, m->visible_lines));
    if (wanted > INT32_MAX / int64_t(sizeof(int32_t)))
        return false;
    auto* grown = static_cast<int32_t*>(wc_mltext_realloc(m->table, size_t(wanted) * sizeof(int32_t)));
    if (!grown)
        return false;
    m->table = grown;
    m->table_capacity = int32_t(wanted);
    return true;
}

bool ends_with_newline(const WcMltext* m, int32_t end)
{
    char last = 0;
    return end > 0 && read_piece(m, end - 1, &last, 1) == 1 && last == '\n';
}

} // namespace

extern "C" {

int32_t wc_mltext_extent2(const WcMltext* m, const char* text, int32_t count)
{
    if (count <= 0)
        return 0;
    if (!m->host.measure)
        return count;
    return m->host.measure(m->host.context, text, count, m->tab_width);
}

int32_t wc_wrap_line_length(const WcMltext* m, const char* text, int32_t available, int32_t width)
{
    if (!text || available <= 0)
        return 0;
    const int32_t per_line = std::max<int32_t>(1, m->chars_per_line);
    auto fits = [&](int32_t n) { return wc_mltext_extent2(m, text, n) <= width; };
    const void* newline = std::memchr(text, '\n', size_t(available));
    int32_t n = newline ? int32_t(static_cast<const char*>(newline) - text) + 1 : available;
    int32_t run = 0;
    for (;;) {
        if (fits(n))
            return std::max<int32_t>(1, std::min(n + run, per_line));
        // Back over the word that does not fit, then over the blanks before it.
        int32_t i = n - 1;
        while (i >= 0 && !mltext_is_blank(text[i]))
            i--;
        if (i < 0)
            break;
        int32_t j = i;
        while (j >= 0 && mltext_is_blank(text[j]))
            j--;
        if (j < 0)
            break;
        run = i - j;
        n = j + 1;
    }
    // One word longer than the line: cut at the last character that fits.
    while (n > 0 && (n > per_line || !fits(n)))
        n--;
    return std::max<int32_t>(1, n);
}

int32_t wc_wrap_compute_lines(WcMltext* m, int32_t line, const int32_t* inserted)
{
    if (!m->table) {
        if (!reserve_table(m, 2))
            return 0;
        m->table[0] = m->table[1] = 0;
        m->last_line = 0;
    }
    const int32_t old_last = m->last_line;
    const int32_t start_line = std::clamp<int32_t>(line - 1, 0, old_last);
    const int32_t base = old_last + 2; // first spare entry
    const int32_t per_line = std::max<int32_t>(1, m->chars_per_line);
    const int32_t width = mltext_text_width(m);

    bool edit = inserted != nullptr;
    int32_t edit_old_end = 0, inserted_end = 0, delta = 0;
    if (edit) {
        const int32_t a = wc_mltext_offset_of(m, m->anchor_line, m->anchor_col);
        const int32_t c = wc_mltext_offset_of(m, m->caret_line, m->caret_col);
        const int32_t start = std::min(a, c);
        edit_old_end = std::max(a, c);
        inserted_end = start + *inserted;
        delta = *inserted - (edit_old_end - start);
    }

    std::vector<char> piece(size_t(per_line) + 1);
    int32_t cur = m->table[start_line];
    int32_t count = 0;    // new entries in the spare room
    int32_t measured = 0; // of which measured (not copied from the old table)
    int32_t scan = start_line + 1;
    bool stopped = false;
    for (;;) {
        const int32_t n = read_piece(m, cur, piece.data(), per_line + 1);
        if (n <= 0)
            break;
        if (!reserve_table(m, base + count + 2)) {
            stopped = true;
            break;
        }
        m->table[base + count++] = cur;
        measured++;
        cur += wc_wrap_line_length(m, piece.data(), n, width);
        if (!edit || cur < inserted_end)
            continue;
        // Past the inserted text: an old start behind the edit, shifted, that this line end
        // meets makes the rest of the old table valid again.
        while (scan <= old_last && (m->table[scan] < edit_old_end || m->table[scan] + delta < cur))
            scan++;
        if (scan <= old_last && m->table[scan] + delta == cur) {
            int32_t copy_last = old_last;
            // The old empty line after a final newline is counted again below.
            if (m->table[old_last] == m->table[old_last + 1])
                copy_last--;
            if (!reserve_table(m, base + count + (copy_last - scan + 1) + 2)) {
                stopped = true;
                break;
            }
            for (int32_t k = scan; k <= copy_last; k++)
                m->table[base + count++] = m->table[k] + delta;
            cur = m->table[old_last + 1] + delta;
            break;
        }
    }
    if (!stopped && (ends_with_newline(m, cur) || start_line + count == 0) && reserve_table(m, base + count + 2))
        m->table[base + count++] = cur;

    // Which starts changed, before the new ones replace the old.
    int32_t last_changed = line;
    for (int32_t i = 0; i < measured; i++) {
        const int32_t index = start_line + i;
        if (index > old_last || m->table[index] != m->table[base + i])
            last_changed = std::max(last_changed, index);
    }
    std::memmove(m->table + start_line, m->table + base, size_t(count) * sizeof(int32_t));
    const int32_t lines = start_line + count;
    for (int32_t k = lines; k <= std::max(lines, old_last + 1); k++)
        m->table[k] = cur;
    m->last_line = std::max<int32_t>(0, lines - 1);
    if (m->last_line != old_last)
        last_changed = std::max({last_changed, old_last, m->last_line});
    return std::min(last_changed, std::max(old_last, m->last_line));
}

void wc_wrap_reset(WcMltext* m)
{
    std::free(m->table);
    m->table = nullptr;
    m->table_capacity = 0;
    m->last_line = 0;
    if (mltext_text_width(m) <= 0)
        return;
    wc_wrap_compute_lines(m, 0, nullptr);
    wc_mltext_fetch_visible(m, 0, m->visible_lines);
}

void wc_wrap_after_edit(WcMltext* m, int32_t inserted)
{
    const int32_t start_line = std::min(m->anchor_line, m->caret_line);
    const int32_t old_last = m->last_line;
    const int32_t old_start = m->table ? m->table[std::min(start_line, old_last)] : 0;
    const int32_t repaint = wc_wrap_compute_lines(m, start_line, &inserted);
    if (!m->table)
        return; // no memory for a table: nothing is shown until the next layout
    // The line before the edit may have taken text back: repaint from it when its end moved.
    int32_t from = start_line;
    if (start_line > 0 && m->table[start_line] != old_start)
        from = start_line - 1;
    const int32_t first_row = std::max(from, m->first_line) - m->first_line;
    const int32_t last_row = std::min(repaint, m->first_line + m->visible_lines - 1) - m->first_line;
    if (last_row < first_row)
        return;
    wc_mltext_fetch_visible(m, first_row, last_row + 1);
    if (m->host.invalidate) {
        const WcRect rect{m->text.left, m->text.top + first_row * m->line_height, m->text.right,
                          m->text.top + (last_row + 1) * m->line_height};
        m->host.invalidate(m->host.context, &rect);
    }
}

int32_t wc_wrap_fetch_line(const WcMltext* m, int32_t line, char* buffer, int32_t width)
{
    if (width <= 0)
        return 0;
    std::memset(buffer, ' ', size_t(width));
    if (!m->table || line < 0 || line > m->last_line)
        return 0;
    const int32_t length = std::min(m->table[line + 1] - m->table[line], width);
    int32_t n = read_piece(m, m->table[line], buffer, length);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\0'))
        buffer[--n] = ' ';
    return n;
}

int32_t wc_wrap_line_bounds(const WcMltext* m, int32_t exclude_blank, int32_t offset, int32_t* start,
                            int32_t* end)
{
    if (!mltext_wraps(m) || !m->table)
        return -2;
    const int32_t line = wc_mltext_line_from_char(m, offset);
    int32_t s = m->table[line];
    int32_t e = m->table[line + 1];
    char last = 0;
    if (exclude_blank && e > s && read_piece(m, e - 1, &last, 1) == 1 && (last == ' ' || last == '\n'))
        e--;
    *start = s;
    *end = e;
    return 0;
}

int32_t wc_wrap_offset_by_lines(const WcMltext* m, int32_t from_first_visible, int32_t lines, int32_t offset,
                                int32_t* out)
{
    if (!mltext_wraps(m) || !m->table)
        return -2;
    int32_t source = 0, column = 0;
    if (from_first_visible) {
        source = std::min(m->first_line, m->last_line);
    } else {
        source = wc_mltext_line_from_char(m, std::max<int32_t>(0, offset));
        column = std::max<int32_t>(0, offset - m->table[source]);
    }
    const int32_t per_line = std::max<int32_t>(1, m->chars_per_line);
    std::vector<char> text(size_t(per_line) + 1);
    auto read_line = [&](int32_t line) {
        const int32_t length = std::min(m->table[line + 1] - m->table[line], per_line);
        return read_piece(m, m->table[line], text.data(), length);
    };
    int32_t length = read_line(source);
    const int32_t x = wc_mltext_extent2(m, text.data(), std::min(column, length));
    const int32_t target = std::clamp<int32_t>(source + lines, 0, m->last_line);
    length = read_line(target);
    int32_t index = wc_mltext_char_at_x(m, text.data(), length, x);
    index = std::clamp<int32_t>(index, 0, std::max<int32_t>(0, length - 1));
    *out = m->table[target] + index;
    return 0;
}

int32_t wc_wrap_lines_into_view(int32_t line, int32_t first, int32_t visible)
{
    const int32_t last = first + std::max<int32_t>(1, visible) - 1;
    if (line < first)
        return first - line;
    if (line > last)
        return last - line;
    return 0;
}

} // extern "C"
