// Page output of a device: the page-break step every output takes first, and the line output
// that turns one of the engine's lines into driver calls (its items aligned in their cells,
// moved by the line's justification, cut at the right margin and drawn by the header counter).
//
// Pages begin lazily: a page is begun by its first output, and an eject only marks the page;
// the next output carries it out. A device released with an eject pending never sends the end
// of that page: the driver's close finishes the last page in its own format (a text file does
// not end in a form feed).
#include "report/device/rw_device.h"

#include <algorithm>

#include "report/device/rw_device_status.h"

namespace {

constexpr int kDefaultColumnWidth = 144;

int cell_width(const RwLayout *layout) { return layout->column_width > 0 ? layout->column_width : kDefaultColumnWidth; }

bool has_content(const RwItem *item) { return item->content && (item->flags & RW_ITEM_CONTENT_KINDS); }

// The line's items drawn by the header counter; skipped is set when the whole line is one of the
// running headers the page header has just repeated.
int draw_line(RwDevice *device, RwHandle handle, RwItem *first, bool *skipped)
{
    *skipped = false;
    if (first && (first->flags & RW_ITEM_RUNNING_LINE) && device->header_counter > 1) {
        *skipped = true;
        return 0;
    }
    for (RwItem *item = first; item; item = item->next) {
        if ((item->flags & RW_ITEM_HEADER_DONE) && device->header_counter > 0)
            device->header_counter--;
        if ((item->flags & RW_ITEM_SUPPRESSED) || ((item->flags & RW_ITEM_IN_HEADER) && device->header_counter == 0))
            continue;
        if (int failed = rw_device_draw_item(handle, item))
            return failed;
    }
    return 0;
}

bool run_failed()
{
    const int worst = rw_error_worst();
    return worst >= 1 && worst <= 14;
}

} // namespace

int rw_device_page_break(RwHandle handle, RwLayout *layout)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 0;
    if (!layout)
        layout = &device->slot.layout;
    int failed = 0;
    if (device->eject_pending) {
        // An empty page still has a beginning and an end.
        if (!device->page_begun)
            failed |= device->driver(handle, RW_OP_BEGIN_PAGE, layout);
        device->eject_pending = 0;
        failed |= device->driver(handle, RW_OP_END_PAGE, layout);
        device->position = 0;
        device->page_begun = 0;
        device->pages++;
        // The progress window shows the new page at the next item.
        device->countdown = 0;
    }
    if (!device->page_begun) {
        failed |= device->driver(handle, RW_OP_BEGIN_PAGE, layout);
        device->page_begun = 1;
    }
    return failed;
}

int rw_device_eject(RwHandle handle)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 1;
    device->eject_pending = 1;
    device->line_extent = 0;
    return 0;
}

int rw_device_set_position(RwHandle handle, int extent, int position, RwLayout *layout)
{
    const int failed = rw_device_page_break(handle, layout);
    if (RwDevice *device = rw_device_get(handle)) {
        device->line_extent = extent;
        device->position = position;
    }
    return failed;
}

void rw_device_start_header(RwHandle handle)
{
    if (RwDevice *device = rw_device_get(handle))
        device->header_counter = 2;
}

RwItem *rw_device_set_font(RwHandle handle, RwItem *item)
{
    RwDevice *device = rw_device_get(handle);
    if (device && item && (item->flags & RW_ITEM_TEXT) && item->content)
        device->driver(handle, RW_OP_SET_FONT, item);
    return item;
}

int rw_device_draw_item(RwHandle handle, RwItem *item)
{
    RwDevice *device = rw_device_get(handle);
    if (!device || !item || !item->content || item->length <= 0)
        return 0;
    const int failed = device->driver(handle, RW_OP_DRAW, item);
    const long long right = static_cast<long long>(item->x + item->width) * item->column_unit / 100;
    if (right > device->line_extent)
        device->line_extent = right > 2147483647LL ? 2147483647 : static_cast<int>(right);
    return failed;
}

int rw_device_draw_decoded(RwHandle handle, RwItem *item, RwLayout *layout)
{
    const int failed = rw_device_page_break(handle, layout);
    if (failed || !item)
        return failed;
    item->column = item->x / 100;
    item->cells = item->width / 100;
    if ((item->flags & RW_ITEM_LINE) && item->cells < 1)
        item->cells = 1;
    if (!(item->flags & RW_ITEM_TEXT))
        item->length = item->cells;
    return rw_device_draw_item(handle, item);
}

void rw_line_align(RwItem *first)
{
    for (RwItem *item = first; item; item = item->next) {
        switch (item->alignment) {
        case RW_ALIGN_LEFT: item->offset = 0; break;
        case RW_ALIGN_CENTRE: item->offset = (item->width / 100 - item->length) / 2; break;
        case RW_ALIGN_FLOW_RIGHT:
        case RW_ALIGN_RIGHT:
            // The right edge rounded to whole cells.
            item->offset = (item->x + item->width + 50) / 100 - item->column - item->length;
            break;
        default: break;
        }
    }
    // Left-aligned text moves left into what the text before it left free.
    int carry = 0;
    RwItem *last = nullptr;
    for (RwItem *item = first; item; item = item->next) {
        last = item;
        switch (item->alignment) {
        case RW_ALIGN_LEFT:
            item->offset -= (carry + 50) / 100;
            carry += item->width - item->length * 100;
            break;
        case RW_ALIGN_CENTRE: carry = 0; break;
        default: carry = item->width - (item->length + item->offset) * 100; break;
        }
    }
    // Text flowing right moves right by what the text after it took.
    int back = 0;
    for (RwItem *item = last; item; item = item->prev) {
        switch (item->alignment) {
        case RW_ALIGN_FLOW_RIGHT:
            back += item->offset;
            item->offset = back;
            break;
        case RW_ALIGN_CENTRE: back = 0; break;
        default: back = item->offset; break;
        }
        if (item == first)
            break;
    }
}

void rw_line_fit(RwHandle handle, RwItem *first, int justify, int shift, const RwLayout *layout)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return;
    if (!layout)
        layout = &device->slot.layout;
    const int cw = cell_width(layout);
    const long long usable = static_cast<long long>(rw_layout_page_width(layout)) - layout->left - layout->right;
    RwItem *f = nullptr;
    RwItem *l = nullptr;
    for (RwItem *item = first; item; item = item->next) {
        if (!has_content(item))
            continue;
        if (!f)
            f = item;
        l = item;
    }
    const long long d = f ? static_cast<long long>(f->x) * cw / 100 : 0;
    const long long e = l ? static_cast<long long>(l->x + l->width) * cw / 100 : 0;
    long long g;
    switch (justify) {
    case RW_JUSTIFY_CENTRE: g = std::max((usable + shift - d - e) / 2, shift - d); break;
    case RW_JUSTIFY_LEFT: g = shift - d; break;
    case RW_JUSTIFY_RIGHT: g = std::max(usable - e, 0LL); break;
    default: g = shift; break;
    }
    if (g != 0 && f) {
        const int h = static_cast<int>(g * 100 / cw);
        for (RwItem *item = f; item; item = item->next) {
            item->x += h;
            item->column += h / 100;
        }
    }
    if (usable >= e + g || !l)
        return;
    if (!device->truncation_warned) {
        device->truncation_warned = 1;
        rw_error(RW_WARN_TRUNCATING);
    }
    const long long limit = usable * 100 / cw;
    for (RwItem *item = l; item; item = item->prev) {
        if (!has_content(item))
            continue;
        const long long overhang = static_cast<long long>(item->x) + item->width - limit;
        if (overhang <= 0)
            break;
        const long long remain = item->width / 100 - overhang / 100;
        if (remain <= 0) {
            item->length = 0;
            item->flags |= RW_ITEM_SUPPRESSED;
        } else {
            if (item->length > remain)
                item->length = static_cast<int>(remain);
            item->cells = static_cast<int>(remain);
            // What is not text keeps its extent in its width (a metafile stores nothing else).
            if (!(item->flags & RW_ITEM_TEXT))
                item->width = static_cast<int>(remain * 100);
        }
        if (item == f)
            break;
    }
}

int rw_line_draw(RwHandle handle, RwItem *first)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 0;
    bool skipped = false;
    return draw_line(device, handle, first, &skipped);
}

int rw_device_put_line(RwHandle handle, RwLine *line, RwLayout *layout)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 0;
    if (!layout)
        layout = &device->slot.layout;
    int failed = rw_device_page_break(handle, layout);
    const int usable = rw_layout_page_height(layout) - layout->top - layout->bottom;
    if (!failed && (usable <= 0 || device->position < usable)) {
        bool skipped = false;
        if (line) {
            rw_line_align(line->first);
            rw_line_fit(handle, line->first, line->justify, line->shift, layout);
            failed = draw_line(device, handle, line->first, &skipped);
        }
        if (!failed && !skipped) {
            device->position += line ? line->height : layout->line_height;
            failed = device->driver(handle, RW_OP_END_LINE, layout);
            device->line_extent = 0;
        }
    }
    if (!failed && run_failed())
        failed = 1;
    return failed;
}
