// Playing a metafile: a page's records decoded one by one and handed to a callback (the viewer
// draws them), or played to an output device, so that a stored report prints or converts
// through any driver. Played to a device, the records are put back into the device's page flow:
// an end of line moves the device down by a line, or to where the next item was written when
// the line between was blank or higher, and every page is ejected after its last record; the
// driver then writes what it would have written had the report run on it directly.
#include "report/metafile/rw_metafile.h"

#include <algorithm>
#include <cctype>

#include "report/device/rw_device.h"
#include "report/errors/rw_errors.h"

namespace {

bool item_record(int type) { return type == RWM_TEXT || type == RWM_LINE || type == RWM_IMAGE || type == RWM_FILE; }

struct DeviceContext {
    RwHandle device;
    RwLayout layout;
    int failed;
    bool line_ended;
    bool first_item;
    bool blank;
};

bool white_text(const RwItem &item)
{
    const auto *text = static_cast<const RwTextContent *>(item.content);
    if (!text || !text->text)
        return true;
    for (int i = 0; i < item.length; i++)
        if (!std::isspace(static_cast<unsigned char>(text->text[i])))
            return false;
    return true;
}

// An item read back lies on the page's grid: units it lacks are the page's, its recorded place
// is kept within the page's 16-bit count of lines, and one lying beyond the 16-bit count of cells
// across is not drawn (a damaged record cannot make a driver fill millions of cells).
bool keep_item_sane(RwmItem *decoded, const RwLayout &layout)
{
    RwItem &item = decoded->item;
    if (item.column_unit <= 0)
        item.column_unit = layout.column_width;
    if (item.line_unit <= 0)
        item.line_unit = layout.line_height;
    const long down = static_cast<long>(kMaxCells) * layout.line_height;
    decoded->position = static_cast<std::int32_t>(std::clamp<long>(decoded->position, 0, down));
    return item.x >= 0 && item.x / 100 <= kMaxCells && item.width >= 0 && item.width / 100 <= kMaxCells;
}

int device_position(RwHandle handle)
{
    const RwDevice *device = rw_device_get(handle);
    return device ? device->position : 0;
}

// The line the last end of line closed is finished: the device moves down and the driver ends
// the line, unless the page is full.
int finish_line(DeviceContext *play, int type, void *block)
{
    // Positions of a damaged file may lie anywhere in an int: steps and the new position are
    // worked out wide and kept within a quarter of the range.
    constexpr long long kFar = 1LL << 29;
    long long step = play->layout.line_height;
    if (item_record(type) && block) {
        const long long distance =
            std::clamp(static_cast<long long>(static_cast<RwmItem *>(block)->position) - device_position(play->device),
                       -kFar, kFar);
        if (play->blank || distance >= play->layout.line_height)
            step = distance;
    }
    const int old = device_position(play->device);
    int failed = rw_device_page_break(play->device, &play->layout);
    RwDevice *device = rw_device_get(play->device);
    if (device) {
        device->position = static_cast<int>(std::clamp(old + step, -kFar, kFar));
        // As the device's line output does: a line that started inside the page is ended, one
        // that started below it was never printed.
        const int usable = rw_layout_page_height(&play->layout) - play->layout.top - play->layout.bottom;
        if (!(usable > 0 && old >= usable)) {
            failed |= device->driver(play->device, RW_OP_END_LINE, &play->layout);
            device->line_extent = 0;
        }
    }
    play->line_ended = false;
    if (type != RWM_END_LINE)
        play->blank = true;
    return failed;
}

int play_to_device(int type, void *block, void *context)
{
    auto *play = static_cast<DeviceContext *>(context);
    int failed = 0;
    if (play->line_ended)
        failed |= finish_line(play, type, block);
    switch (type) {
    case RWM_PAGE:
        play->first_item = true;
        [[fallthrough]];
    case RWM_END_PAGE:
        failed |= rw_device_set_position(play->device, 0, 0, &play->layout);
        play->line_ended = false;
        play->blank = true;
        break;
    case RWM_END_LINE: play->line_ended = true; break;
    default:
        if (item_record(type) && block) {
            auto *decoded = static_cast<RwmItem *>(block);
            RwItem *item = &decoded->item;
            if (!keep_item_sane(decoded, play->layout))
                break;
            rw_device_set_font(play->device, item);
            play->blank = (item->flags & RW_ITEM_TEXT) ? play->blank && white_text(*item) : false;
            if (play->first_item) {
                if (RwDevice *device = rw_device_get(play->device))
                    device->position = decoded->position;
                play->first_item = false;
            }
            failed |= rw_device_draw_decoded(play->device, item, &play->layout);
        }
        break;
    }
    if (failed)
        play->failed = 1;
    return failed;
}

} // namespace

int rw_mtf_play_page(RwmView *view, RwmPlayFn callback, void *context)
{
    if (!view || !view->stream || view->current < 1 || view->current > view->count)
        return 1;
    KFILE *file = view->stream;
    kw_clear_error(file);
    if (kw_seek(file, view->pages[view->current - 1].offset, SEEK_SET) < 0)
        return 1;
    RwmReader reader{file, view->size, 0, 0, nullptr, 0, 0};
    int type = rw_mtf_read_record(&reader);
    if (type != RWM_PAGE || reader.length < kRwmPageSize) {
        rw_mtf_reader_clear(&reader);
        return 1;
    }
    bool ended = false;
    while (type != 0) {
        void *block = rw_mtf_decode(type, &reader);
        const int stop = callback(type, block, context);
        rw_mtf_free_decoded(type, block);
        if (type == RWM_END_PAGE) {
            ended = true;
            break;
        }
        if (stop)
            break;
        type = rw_mtf_read_record(&reader);
    }
    const bool damaged = reader.error != 0 || kw_error(file) != 0;
    rw_mtf_reader_clear(&reader);
    // Stopped by the callback is no failure; a page that ran out before its end is.
    return damaged || (type == 0 && !ended) ? 1 : 0;
}

int rw_mtf_play_on(RwmView *view, RwmPlayFn callback, void *context)
{
    if (!view || !view->stream)
        return -1;
    RwmReader reader{view->stream, view->size, 0, 0, nullptr, 0, 0};
    for (int type = rw_mtf_read_record(&reader); type != 0; type = rw_mtf_read_record(&reader)) {
        if (type == RWM_END_PAGE)
            continue;
        void *block = rw_mtf_decode(type, &reader);
        const int stop = callback(type, block, context);
        rw_mtf_free_decoded(type, block);
        if (stop)
            break;
    }
    rw_mtf_reader_clear(&reader);
    return kw_error(view->stream);
}

int rw_mtf_play_to_device(RwHandle device, RwmView *view, int first, int last)
{
    if (!view || !rw_device_get(device))
        return 1;
    if (first < 1)
        first = 1;
    if (last <= 0 || last > view->count)
        last = view->count;
    rw_device_set_title(device, view->title ? view->title : "");
    int failed = 0;
    for (int page = first; page <= last && !failed; page++) {
        rw_mtf_goto_page(view, 0, page);
        DeviceContext play{device, view->pages[page - 1].layout, 0, false, false, false};
        // The page's web data stays the index's: the copy only lends it to the drivers.
        failed = rw_mtf_play_page(view, play_to_device, &play) || play.failed;
        if (!failed)
            failed = rw_device_eject(device);
    }
    if (failed)
        rw_error_clear_worst();
    return failed;
}
