// Clipboard and drag-and-drop texts: line ends, the rows of a copied selection, the "Link"
// block and the drag rules. Pure byte work; the OLE side lives in mswin/win32.
#include "mswin/core/exchange/mw_clip_text.h"

#include <cstdint>
#include <cstring>

// Converts texts between the program's LF line ends and the clipboard's CR LF, joins selected
// rows, and builds and checks the "Link" block of three names. Two drag rules decide when a drag
// has begun and which effect a drop has. Nothing is allocated or kept between calls: callers
// supply the buffers, sized through the capacity method or by a first call with a null output
// where the method allows it.
size_t mw_clip_text_from_clipboard(const char *text, size_t size, char *out)
{
    // out needs size + 1 bytes, as the result is never longer than the input.
    size_t written = 0;
    bool held_cr = false;
    for (size_t i = 0; text && i < size && text[i]; i++) {
        const char c = text[i];
        if (held_cr) {
            // CR LF becomes LF; a CR followed by anything else stays.
            if (c != '\n')
                out[written++] = '\r';
            held_cr = false;
        }
        // A CR waits until the next character is known. In CR CR LF the first is written when the
        // second arrives, and the second merges with the LF, which leaves CR LF.
        if (c == '\r')
            held_cr = true;
        else
            out[written++] = c;
    }
    // A CR at the very end is dropped.
    out[written] = '\0';
    return written;
}

// Returns the bytes needed with the NUL; a null out only measures.
size_t mw_clip_text_to_clipboard(const char *text, size_t length, char *out)
{
    // The count starts at 1 for the NUL, so the next write position is always needed - 1.
    size_t needed = 1;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\n') {
            if (out) {
                out[needed - 1] = '\r';
                out[needed] = '\n';
            }
            needed += 2;
        } else {
            if (out)
                out[needed - 1] = text[i];
            needed++;
        }
    }
    if (out)
        out[needed - 1] = '\0';
    return needed;
}

// Allows each row its full length plus CR LF, and one NUL for all: rows 2 to 4 of length 10 need 3
// * 12 + 1 = 37 bytes. 0 means refused, also for more than INT32_MAX bytes; the sum is done in 64
// bits so that it cannot wrap first.
size_t mw_clip_rows_capacity(const MwClipRows *rows)
{
    if (!rows || rows->last_row < rows->first_row || rows->field_length < 0)
        return 0;
    const uint64_t count = static_cast<uint64_t>(rows->last_row - rows->first_row) + 1;
    const uint64_t bytes = count * (static_cast<uint64_t>(rows->field_length) + 2) + 1;
    return bytes > INT32_MAX ? 0 : static_cast<size_t>(bytes);
}

// The first row starts at first_column and later rows at 0. Text beyond the capacity is cut, and
// the result stays NUL-terminated.
size_t mw_clip_rows_copy(const MwClipRows *rows, char *out, size_t capacity)
{
    if (!out || capacity == 0)
        return 0;
    size_t written = 0;
    out[0] = '\0';
    if (!rows)
        return 0;
    for (int32_t row = rows->first_row; row <= rows->last_row; row++) {
        const bool last = row == rows->last_row;
        const int32_t start = row == rows->first_row ? rows->first_column : 0;
        int64_t count;
        if (last) {
            // last_column is exclusive while a line end is inclusive: last column 5 and line end 4
            // both give five characters from column 0.
            count = static_cast<int64_t>(rows->last_column) - start;
            // A selection that ends at the start of its last row adds nothing for it, but the line
            // end after the row before stays.
            if (count <= 0)
                break;
        } else {
            const int32_t end = rows->line_end ? rows->line_end(rows->context, row)
                                               : rows->field_length - 1;
            count = static_cast<int64_t>(end) + 1 - start;
        }
        const char *text = rows->row_text ? rows->row_text(rows->context, row) : nullptr;
        const size_t available = text ? std::strlen(text) : 0;
        // Only the characters the row has: a count past its text would read beyond it.
        if (start < 0 || static_cast<size_t>(start) >= available)
            count = 0;
        else if (count > static_cast<int64_t>(available - start))
            count = static_cast<int64_t>(available - start);
        // One trailing space goes from every row but the last, so "ab" with two spaces keeps one.
        if (!last && count > 0 && text[start + count - 1] == ' ')
            count--;
        if (count > 0) {
            const size_t room = capacity - 1 - written;
            const size_t n = static_cast<size_t>(count) < room ? static_cast<size_t>(count) : room;
            std::memcpy(out + written, text + start, n);
            written += n;
        }
        // CR LF is written whole or not at all, with a byte left for the NUL: capacity 10 takes it
        // after 7 characters but not after 8.
        if (!last && rows->array_mode && written + 2 < capacity) {
            out[written++] = '\r';
            out[written++] = '\n';
        }
    }
    out[written] = '\0';
    return written;
}

// Returns a pointer into the argument, behind its last slash or backslash: C:\scr\main.scr gives
// main.scr, extension included.
const char *mw_clip_base_name(const char *screen_name)
{
    if (!screen_name)
        return "";
    const char *base = screen_name;
    for (const char *at = screen_name; *at; at++)
        if (*at == '\\' || *at == '/')
            base = at + 1;
    return base;
}

// Three NUL-terminated names and a closing NUL; "App", "main" and "F1" take 4 + 5 + 3 + 1 = 13
// bytes. A null name counts as empty.
size_t mw_link_block_build(const char *service, const char *screen_name, const char *item, char *out)
{
    const char *parts[3] = {service ? service : "", mw_clip_base_name(screen_name), item ? item : ""};
    size_t size = 0;
    for (const char *part : parts) {
        const size_t n = std::strlen(part) + 1;
        if (out)
            std::memcpy(out + size, part, n);
        size += n;
    }
    if (out)
        out[size] = '\0';
    return size + 1;
}

// 1 when none of the listed characters occurs, which includes an empty name.
int mw_link_name_safe(const char *name)
{
    if (!name)
        return 0;
    return std::strpbrk(name, "\r\n[]=|!") == nullptr;
}

namespace {

// The next NUL-terminated name of the block at *offset, copied into out (limit bytes with its
// NUL); false when it is not ended within the block or does not fit.
bool link_next_name(const char *block, size_t size, size_t *offset, char *out, size_t limit)
{
    if (*offset >= size)
        return false;
    // The search is bounded by the bytes left, so a block without a closing NUL is not read past
    // its end.
    const void *nul = std::memchr(block + *offset, '\0', size - *offset);
    if (!nul)
        return false;
    const size_t length = static_cast<const char *>(nul) - (block + *offset);
    if (length >= limit)
        return false;
    std::memcpy(out, block + *offset, length + 1);
    *offset += length + 1;
    return true;
}

} // namespace

// 0, or -15 for every refusal, when names may already be partly filled.
int mw_link_block_parse(const void *block, size_t size, MwLinkNames *names)
{
    if (!block || !names)
        return -15;
    const char *bytes = static_cast<const char *>(block);
    size_t offset = 0;
    if (!link_next_name(bytes, size, &offset, names->application, MW_LINK_APP_MAX) ||
        !link_next_name(bytes, size, &offset, names->topic, MW_LINK_TOPIC_MAX) ||
        !link_next_name(bytes, size, &offset, names->item, MW_LINK_ITEM_MAX))
        return -15;
    // The topic may be empty, but the application and the item may not.
    if (!*names->application || !*names->item)
        return -15;
    if (!mw_link_name_safe(names->application) || !mw_link_name_safe(names->topic) ||
        !mw_link_name_safe(names->item))
        return -15;
    return 0;
}

// One axis is enough, and the distance must exceed the threshold: with 10, a move of 10 stays and
// 11 counts. The 64-bit differences cannot overflow.
int mw_drag_moved_away(int32_t start_x, int32_t start_y, int32_t x, int32_t y, int32_t threshold)
{
    const int64_t dx = static_cast<int64_t>(x) - start_x;
    const int64_t dy = static_cast<int64_t>(y) - start_y;
    return (dx < 0 ? -dx : dx) > threshold || (dy < 0 ? -dy : dy) > threshold;
}

// A move is the usual result where it is offered; the Control key, or an offer without move, makes
// it a copy.
uint32_t mw_drop_effect(int has_data, int target_protected, uint32_t key_state, uint32_t offered)
{
    if (!has_data || !(offered & (MW_DROPEFFECT_COPY | MW_DROPEFFECT_MOVE)) || target_protected)
        return MW_DROPEFFECT_NONE;
    if ((key_state & MW_MK_CONTROL) || !(offered & MW_DROPEFFECT_MOVE))
        return MW_DROPEFFECT_COPY;
    return MW_DROPEFFECT_MOVE;
}
