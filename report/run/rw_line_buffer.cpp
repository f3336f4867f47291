// Line buffers: the lines of an area, or of a keep-together block, collected item by item until
// the output session knows where they go. Each line starts with a marker item, so that a flag
// the session sets on a line's first item never lands on a real one.
#include "report/run/rw_run.h"

#include <algorithm>

#include "report/geometry/rw_geometry.h"

namespace {

// Links the item in as the new tail and overwrites both of its neighbour pointers, so an item
// still chained elsewhere would break that other list. From here on the line owns it, and
// rw_buffer_free releases it.
void append(RwBufferLine *line, RwItem *item)
{
    item->next = nullptr;
    item->prev = line->last;
    if (line->last)
        line->last->next = item;
    else
        line->first = item;
    line->last = item;
}

// Returns the open line, or starts one; the height counts only in the second case. Null means an
// allocation failed.
RwBufferLine *open_line(RwLineBuffer *buffer, int height)
{
    if (buffer->current)
        return buffer->current;
    auto *line = static_cast<RwBufferLine *>(rw_alloc(sizeof(RwBufferLine)));
    if (!line)
        return nullptr;
    line->height = height;
    RwItem *marker = rw_item_new();
    if (!marker) {
        rw_free(line);
        return nullptr;
    }
    marker->flags = RW_ITEM_MARKER;
    append(line, marker);
    // The line joins the chain only once its marker exists, so a failed allocation leaves the
    // buffer as it was.
    RwBufferLine **link = &buffer->first;
    while (*link)
        link = &(*link)->next;
    *link = line;
    buffer->current = line;
    return line;
}

// The bottom of an item in hundredths of a line: its offset inside the line plus its height,
// scaled by its line unit.
int item_bottom(const RwItem *item)
{
    // With y 230, height 100 and line unit 50, the offset is 30 and the bottom is (30 + 100) * 50
    // / 100 = 65. A line unit of zero or less counts as 100.
    const int offset = item->y % 100;
    const int unit = item->line_unit > 0 ? item->line_unit : 100;
    return (offset + item->height) * unit / 100;
}

bool has_content(const RwItem *item) { return item->content && item->length > 0 && !(item->flags & RW_ITEM_MARKER); }

// Reads through content without a null test, so callers ask has_content first. The flag is tested
// before the cast because only text items carry an RwTextContent.
bool hidden_text(const RwItem *item)
{
    return (item->flags & RW_ITEM_TEXT) && (static_cast<const RwTextContent *>(item->content)->style & RW_STYLE_HIDDEN);
}

} // namespace

RwHandle rw_buffer_new() { return rw_handle_alloc(RW_HANDLE_BUFFER, sizeof(RwLineBuffer)); }

RwLineBuffer *rw_buffer_get(RwHandle buffer)
{
    return static_cast<RwLineBuffer *>(rw_handle_get(RW_HANDLE_BUFFER, buffer));
}

// On -1 the item has not been linked in and still belongs to the caller.
int rw_buffer_add_item(RwHandle handle, RwItem *item)
{
    RwLineBuffer *buffer = rw_buffer_get(handle);
    if (!buffer || !item)
        return -1;
    RwBufferLine *line = open_line(buffer, item->line_unit);
    if (!line)
        return -1;
    append(line, item);
    // The buffer's height covers only ended lines, so it is the top of the open one. An item
    // reaching below its line raises largest beyond the summed heights.
    buffer->largest = std::max(buffer->largest, buffer->height + item_bottom(item));
    // The last item added decides the height that rw_buffer_end_line falls back on when it is
    // given none.
    line->height = item->line_unit;
    return 0;
}

int rw_buffer_add_marker(RwHandle handle, int flags)
{
    RwLineBuffer *buffer = rw_buffer_get(handle);
    if (!buffer)
        return -1;
    RwBufferLine *line = open_line(buffer, 0);
    RwItem *marker = line ? rw_item_new() : nullptr;
    if (!marker)
        return -1;
    marker->flags = flags;
    append(line, marker);
    return 0;
}

// Closes the blank strip between the lowest hidden text and the highest visible item. Hidden text
// ending at 30 and visible content starting at 50 give a gap of 20: visible items move up by 20,
// and a height of 100 becomes 80 at line unit 100.
int rw_line_shrink(RwBufferLine *line, int height)
{
    int hidden_end = -1;
    int visible_start = 100;
    bool content = false;
    for (const RwItem *item = line->first; item; item = item->next) {
        if (!has_content(item))
            continue;
        content = true;
        const int offset = item->y % 100;
        if (hidden_text(item))
            hidden_end = std::max(hidden_end, std::min(offset + item->height, 100));
        else
            visible_start = std::min(visible_start, offset);
    }
    // Nothing moves without hidden text, or when it touches or overlaps visible content. If all
    // content is hidden, the loop below finds no item to move and the height stays too.
    if (!content || hidden_end < 0 || hidden_end >= visible_start)
        return height;
    const int gap = visible_start - hidden_end;
    int largest = 0;
    for (RwItem *item = line->first; item; item = item->next) {
        if (!has_content(item) || hidden_text(item))
            continue;
        item->y -= gap;
        largest = std::max(largest, gap * (item->line_unit > 0 ? item->line_unit : 100) / 100);
    }
    return std::max(height - largest, 0);
}

int rw_buffer_end_line(RwHandle handle, int value, int value2, int *height, int mark, int shrink)
{
    RwLineBuffer *buffer = rw_buffer_get(handle);
    if (!buffer)
        return -1;
    // Ending a line to which nothing was added still creates one, holding just its marker, so
    // blank lines count in the totals.
    RwBufferLine *line = open_line(buffer, height ? *height : 0);
    if (!line)
        return rw_error_worst();
    int closed = height ? *height : line->height;
    if (shrink)
        closed = rw_line_shrink(line, closed);
    if (height)
        *height = closed;
    line->value = value;
    line->value2 = value2;
    line->height = closed;
    if (mark && line->first)
        line->first->flags |= RW_ITEM_RUNNING_LINE;
    buffer->height += closed;
    buffer->largest = std::max(buffer->largest, buffer->height);
    buffer->lines++;
    // The next item or marker added will now start a new line.
    buffer->current = nullptr;
    return rw_error_worst();
}

int rw_buffer_lines(RwHandle handle)
{
    RwLineBuffer *buffer = rw_buffer_get(handle);
    return buffer ? buffer->lines : 0;
}

int rw_buffer_height(RwHandle handle)
{
    RwLineBuffer *buffer = rw_buffer_get(handle);
    return buffer ? buffer->height : 0;
}

void rw_buffer_free(RwHandle handle)
{
    RwLineBuffer *buffer = rw_buffer_get(handle);
    if (!buffer)
        return;
    for (RwBufferLine *line = buffer->first; line;) {
        // The successor is read before the release, since the line's memory is gone afterwards;
        // the items are walked the same way.
        RwBufferLine *next = line->next;
        for (RwItem *item = line->first; item;) {
            RwItem *after = item->next;
            rw_item_free(item);
            item = after;
        }
        rw_free(line);
        line = next;
    }
    rw_handle_free(handle);
}
