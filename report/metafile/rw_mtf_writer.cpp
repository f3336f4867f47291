// The "rwmetafile" driver: records a report's pages in a page metafile, to be viewed, kept or
// played again to any other driver. Each page record carries the offset of the next page record,
// patched when the page ends, so that a reader finds every page without reading every record;
// the last page keeps 0. A device opened from a device that writes a metafile continues its file:
// same stream, same page chain, same pictures.
//
// Without an output file the driver writes a temporary file for the viewer to follow while the
// report runs (mode 1): the file is flushed to disk after every page, the viewer hears of every
// item, page and the end, and the viewer owns the file from then on (it deletes it when its view
// closes). A file the viewer could not take goes with the device.
#include "report/metafile/rw_metafile.h"

#include <cstdio>
#include <string>

#include "report/device/rw_device.h"
#include "report/device/rw_device_status.h"
#include "report/viewer/rw_viewer.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kQuarterInch = 250; // thousandths of an inch

RwmWriter *state_of(RwHandle device)
{
    RwmWriter *state = nullptr;
    rw_device_info(device, RW_INFO_STATE, &state);
    return state;
}

// The writer holding the file: a continued device's own, else the one it continues.
RwmWriter *file_of(RwmWriter *state)
{
    while (state && state->owner)
        state = state->owner;
    return state;
}

void free_writer(RwmWriter *writer)
{
    for (int i = 0; i < writer->image_count; i++)
        sm_ffree(writer->images[i].name);
    sm_ffree(writer->images);
    sm_ffree(writer->temp_name);
    sm_ffree(writer);
}

void default_margins(RwLayout *layout)
{
    std::int32_t *margins[] = {&layout->left, &layout->right, &layout->top, &layout->bottom};
    const int shifts[] = {RW_UNITS_LEFT, RW_UNITS_RIGHT, RW_UNITS_TOP, RW_UNITS_BOTTOM};
    for (int i = 0; i < 4; i++) {
        if (*margins[i] != kRwUnset)
            continue;
        *margins[i] = kQuarterInch;
        layout->unit_flags = (layout->unit_flags & ~(3 << shifts[i])) | (RW_UNIT_INCHES << shifts[i]);
    }
}

int open_driver(RwHandle device, RwDriverSlot *slot)
{
    const char *output = nullptr;
    rw_device_info(device, RW_INFO_OUTPUT, &output);
    RwmWriter *parent = nullptr;
    rw_device_info(device, RW_INFO_PARENT_STATE, &parent);
    auto *writer = static_cast<RwmWriter *>(rw_alloc(sizeof(RwmWriter)));
    if (!writer)
        return 1;
    const bool named = output && *output;
    if (!named && parent) {
        RwmWriter *file = file_of(parent);
        if (!file->stream) {
            sm_ffree(writer);
            rw_error(RW_ERR_METAFILE_OUTPUT);
            return 1;
        }
        writer->owner = file;
        writer->stream = file->stream;
        writer->mode = file->mode;
    } else {
        if (!named) {
            char name[1024];
            if (sm_tmpnam_suffix(name, sizeof name, ".rwm"))
                writer->temp_name = rw_strndup(name, -1);
            writer->mode = 1;
        }
        const char *path = named ? output : writer->temp_name;
        writer->stream = path ? kw_disk_open(path, KF_WRITE | KF_CREATE) : nullptr;
        if (writer->stream && kw_write(writer->stream, kRwmMagic, 4) != 4) {
            kw_close(writer->stream, 0);
            writer->stream = nullptr;
        }
        if (!writer->stream || kw_error(writer->stream)) {
            if (writer->stream)
                kw_close(writer->stream, 0);
            if (writer->temp_name)
                std::remove(writer->temp_name);
            if (named)
                rw_error_file(RW_ERR_CREATE_FILE, output);
            free_writer(writer);
            return 1;
        }
        if (writer->mode == 1) {
            kw_disk_commit(writer->stream);
            if (rw_view_open(writer->temp_name, 1, nullptr) == 0)
                writer->viewed = 1;
        }
    }
    slot->state = writer;
    default_margins(&slot->layout);
    return 0;
}

int close_driver(RwDriverSlot *slot)
{
    auto *writer = static_cast<RwmWriter *>(slot->state);
    if (!writer)
        return 0;
    slot->state = nullptr;
    if (writer->owner) {
        // The file goes on with the device this one continued; its page chain is already there.
        sm_ffree(writer);
        return 0;
    }
    int failed = 0;
    if (writer->paged)
        failed = rw_mtf_write_empty(writer, RWM_END_PAGE);
    if (kw_flush(writer->stream) != 0 || kw_error(writer->stream))
        failed = 1;
    kw_close(writer->stream, 0);
    if (writer->mode == 1 && writer->viewed)
        rw_view_progress(3);
    else if (writer->mode == 1 && writer->temp_name)
        std::remove(writer->temp_name);
    free_writer(writer);
    return failed;
}

int begin_page(RwHandle device, RwmWriter *writer, const RwLayout *layout)
{
    if (!writer->titled) {
        const char *title = nullptr;
        rw_device_info(device, RW_INFO_TITLE, &title);
        if (rw_mtf_write_header(writer, title))
            return 1;
        writer->titled = 1;
    }
    if (rw_mtf_write_page(writer, layout))
        return 1;
    writer->paged = 1;
    return rw_mtf_write_webdata(writer, layout->webdata);
}

int end_page(RwmWriter *writer)
{
    if (rw_mtf_write_empty(writer, RWM_END_PAGE) || rw_mtf_patch_next(writer))
        return 1;
    if (writer->mode == 1) {
        kw_disk_commit(writer->stream);
        if (writer->viewed)
            return rw_view_progress(2);
    }
    return 0;
}

int draw_item(RwHandle device, RwmWriter *writer, const RwItem *item)
{
    int position = 0;
    rw_device_info(device, RW_INFO_POSITION, &position);
    if (rw_mtf_write_item(writer, item, position) || rw_mtf_write_webdata(writer, item->webdata))
        return 1;
    if (writer->mode == 0)
        return rw_device_progress(device, "Metafile");
    return writer->viewed ? rw_view_progress(1) : 0;
}

} // namespace

int rw_drv_metafile(RwHandle device, int op, void *record)
{
    if (op == RW_OP_OPEN)
        return record ? open_driver(device, static_cast<RwDriverSlot *>(record)) : 1;
    if (op == RW_OP_CLOSE)
        return record ? close_driver(static_cast<RwDriverSlot *>(record)) : 0;
    if (op < RW_OP_END_LINE || op > RW_OP_DRAW)
        return 0;
    RwmWriter *writer = file_of(state_of(device));
    if (!writer || !writer->stream || !record)
        return 1;
    switch (op) {
    case RW_OP_END_LINE: return rw_mtf_write_empty(writer, RWM_END_LINE);
    case RW_OP_END_PAGE: return end_page(writer);
    case RW_OP_BEGIN_PAGE: return begin_page(device, writer, static_cast<const RwLayout *>(record));
    default: return draw_item(device, writer, static_cast<const RwItem *>(record));
    }
}
