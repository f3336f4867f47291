// Output devices: made for a run request (or by the viewer's print path), shared by reference
// count between the sessions of one run, and released by the last of them. A device opened from
// another one without a destination of its own continues that device: it writes through the
// same driver into the same stream, takes over its page state while it runs and hands it back
// when released, so that two reports print one after the other on the same pages.
//
// Opening asks before any output file is written: the overwrite check runs before the driver
// opens the file, so an existing file is never emptied before the user said Yes.
#include "report/device/rw_device.h"

#include <cstring>

#include "report/device/rw_device_status.h"
#include "report/errors/rw_errors.h"
#include "report/services/rw_services.h"
#include "report/wizard/rw_wizard.h"
#include "vnt/sm_memory.h"

namespace {

// Builds, shares and tears down the device record behind a handle, and answers drivers' questions
// about it. Both ways of making one go through the same steps: defaults, then the description
// file, then the line buffer and destination, and the driver's open call last, when the record is
// filled in. A failure on the way goes through fail_open, which relies on the defaults having
// cleared the record first. Release runs the other way: page state handed back or progress closed,
// driver closed, record emptied, handle freed.
constexpr const char *kDefaultFont = "Courier New";
constexpr int kDefaultFontSize = 12;

bool named(const char *text) { return text && *text; }

// An empty text is stored as null, the same as none at all.
char *copy_of(const char *text) { return named(text) ? rw_strndup(text, -1) : nullptr; }

// Replaces the bytes with a copy, terminated but with the terminator left out of the length. The
// old bytes are freed first, so the source must not be the same field. When memory runs out the
// field is left empty, not half filled.
void set_bytes(RwBytes *to, const char *bytes, int length)
{
    sm_ffree(to->bytes);
    to->bytes = nullptr;
    to->length = 0;
    if (!bytes || length <= 0)
        return;
    to->bytes = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length) + 1));
    if (!to->bytes)
        return;
    std::memcpy(to->bytes, bytes, static_cast<std::size_t>(length));
    to->bytes[length] = '\0';
    to->length = length;
}

void free_bytes(RwBytes *bytes)
{
    sm_ffree(bytes->bytes);
    bytes->bytes = nullptr;
    bytes->length = 0;
}

// The page state a device opened from another takes over, and hands back when released.
void take_page_state(RwDevice *to, const RwDevice *from)
{
    to->line_extent = from->line_extent;
    to->position = from->position;
    to->eject_pending = from->eject_pending;
    to->pages = from->pages;
    to->page_begun = from->page_begun;
    // The pointer itself is copied, so both devices refer to the same progress; rw_device_release
    // closes it only for a device that does not hand it back to a parent.
    to->progress = from->progress;
}

// Looks at the device, not the request: a description file can give the device a spool of its own.
bool own_destination(const RwDevice *device) { return named(device->output) || named(device->spool); }

// Undoes a device whose opening failed; the driver gets no close call. Returns 0 so that a caller
// can return the result directly.
int fail_open(RwHandle handle, RwDevice *device)
{
    rw_device_destroy(device);
    rw_handle_free(handle);
    return 0;
}

// A text of the device, or "" for none: drivers read these without testing for null.
const char *text_of(const char *text) { return text ? text : ""; }
const char *bytes_of(const RwBytes &bytes) { return bytes.bytes ? bytes.bytes : ""; }

int query(RwDevice *device, RwHandle handle, int op) { return device->driver ? device->driver(handle, op, nullptr) : 0; }

} // namespace

RwDevice *rw_device_get(RwHandle device) { return static_cast<RwDevice *>(rw_handle_get(RW_HANDLE_DEVICE, device)); }

void rw_device_init(RwDevice *device, RwLayout *layout)
{
    // Clearing everything first leaves each owned pointer null, so rw_device_destroy can run after
    // a failure at any later step.
    std::memset(device, 0, sizeof *device);
    device->buffer_size = kRwLineBufferMin;
    device->font = rw_strndup(kDefaultFont, -1);
    device->font_size = kDefaultFontSize;
    RwLayout &own = device->slot.layout;
    // Marked as unset until a layout or a description says more. A description's font size fills
    // in column width and line height only where they are below 0: size 10 gives 10 * 12 = 120 and
    // 10 * 20 = 200.
    own.orientation = kRwUnset;
    own.column_width = kRwUnset;
    own.line_height = kRwUnset;
    if (layout) {
        own = *layout;
        // Otherwise the settings would have two owners. The caller loses them even if the opening
        // fails later, since fail_open frees them with the device.
        layout->settings = nullptr; // the device owns it now
    }
    device->escapes = rw_escape_new();
    // A device starts where an appending run stopped (0 unless one did).
    if (const auto *position = static_cast<const int *>(rw_carry_get(RW_CARRY_POSITION)))
        device->position = *position;
    // A driver is needed before any description is read: its settings entries may call
    // device->driver to make the settings record.
    device->driver = rw_drv_find(nullptr);
    // Indexes 5 and 11, the horizontal strings of the two box sets, become "-"; the verticals and
    // the corners become "|".
    for (int i = 0; i < kRwBoxStrings; i++)
        set_bytes(&device->boxes[i], (i % 6) == 5 ? "-" : "|", 1);
    // Only the value 1 stops RW_INFO_QUERY_LAYOUT from asking the driver; a description's entry
    // 232 sets it.
    device->query11_off = -1;
}

// Frees what the record owns and clears those fields. The record itself goes with its handle,
// which the caller frees afterwards.
void rw_device_destroy(RwDevice *device)
{
    if (!device)
        return;
    free_bytes(&device->init);
    free_bytes(&device->reset);
    free_bytes(&device->landscape_start);
    free_bytes(&device->portrait_start);
    for (RwBytes &box : device->boxes)
        free_bytes(&box);
    sm_ffree(device->output);
    sm_ffree(device->spool);
    sm_ffree(device->printer);
    sm_ffree(device->filter);
    sm_ffree(device->font);
    sm_ffree(device->buffer);
    sm_ffree(device->title);
    device->output = device->spool = device->printer = device->filter = device->font = device->buffer = nullptr;
    device->title = nullptr;
    rw_drv_settings_free(device->slot.layout.settings);
    device->slot.layout.settings = nullptr;
    rw_escape_free(device->escapes);
    device->escapes = 0;
}

// Returns the parent's own handle when the request names neither a description nor an output file,
// a new handle otherwise, and 0 on failure. Each successful call needs its own rw_device_release.
RwHandle rw_device_open(RwHandle parent, const RwDeviceRequest *request)
{
    RwDeviceRequest none{};
    if (!request)
        request = &none;
    RwDevice *from = rw_device_get(parent);
    // Sharing takes nothing else from the request, so a layout passed with it keeps its settings.
    if (from && !named(request->device_file) && !named(request->output)) {
        from->references++;
        return parent;
    }
    const RwHandle handle = rw_handle_alloc(RW_HANDLE_DEVICE, sizeof(RwDevice));
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 0;
    rw_device_init(device, request->layout);
    // Set before the description is read, so a driver entry in the description replaces the one
    // requested.
    device->driver = rw_drv_find(request->driver);
    device->printer = copy_of(request->printer);
    device->output = copy_of(request->output);
    // The parent's reference count is not raised for this link; release looks the handle up again
    // and copes with a parent that is gone.
    device->parent = from ? parent : 0;
    device->replace = request->append == 1 ? 0 : 1;
    device->spool = copy_of(request->spool);
    device->no_cancel = request->nocancel;
    device->references = 1;
    if (named(request->device_file) && !rw_device_read_description(request->device_file, device))
        return fail_open(handle, device);
    // A buffer size entry in the description has already made the buffer; the default size is used
    // otherwise.
    if (!device->buffer && device->buffer_size > 0) {
        device->buffer = static_cast<char *>(rw_alloc(device->buffer_size));
        if (!device->buffer)
            return fail_open(handle, device);
    }
    // Has to follow the description, which may have named a spool and so made this a device with
    // its own destination.
    if (from && !own_destination(device)) {
        // Continues the device it was opened from: same driver, same stream, same page.
        device->driver = from->driver;
        // Replaces the position set by rw_device_init, so printing goes on where the parent
        // stands.
        take_page_state(device, from);
        device->no_cancel = from->no_cancel;
    }
    if (named(device->output)) {
        RwFileFlags flags{request->overwrite, request->append, request->closepage};
        if (rw_output_file_check(device->output, &flags) != 0)
            return fail_open(handle, device);
    }
    // The driver gets the handle as well and can ask rw_device_info about the device, so the
    // parent, the driver and the destination must be set by now.
    if (device->driver(handle, RW_OP_OPEN, &device->slot) != 0)
        return fail_open(handle, device);
    return handle;
}

// Makes a device with no parent and one reference. Unlike rw_device_open it runs no overwrite
// check, and its layout's settings pass to the device in the same way.
RwHandle rw_device_create(const char *driver, const char *output, const char *spool, int spool_flag,
                          RwLayout *layout, void *attachment, const char *device_file)
{
    const RwHandle handle = rw_handle_alloc(RW_HANDLE_DEVICE, sizeof(RwDevice));
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 0;
    rw_device_init(device, layout);
    if (named(device_file) && !rw_device_read_description(device_file, device))
        return fail_open(handle, device);
    // A description's buffer size made the line buffer already.
    if (!device->buffer)
        device->buffer = static_cast<char *>(rw_alloc(device->buffer_size));
    if (!device->buffer)
        return fail_open(handle, device);
    // Without the flag the output file is the destination and a spool named by the description is
    // dropped. With it the spool argument wins, an empty one leaves the description's spool in
    // place, and the output argument is not used.
    if (!spool_flag) {
        sm_ffree(device->spool);
        device->spool = nullptr;
        device->output = copy_of(output);
    } else if (named(spool)) {
        sm_ffree(device->spool);
        device->spool = copy_of(spool);
    }
    device->replace = 1;
    device->references = 1;
    device->slot.attachment = attachment;
    // Looked up after the description is read, so the argument decides over a driver entry there.
    device->driver = rw_drv_find(driver);
    if (device->driver(handle, RW_OP_OPEN, &device->slot) != 0)
        return fail_open(handle, device);
    return handle;
}

// Returns the handle to go on with: the same one while others still hold the device, the parent's
// once it is gone, or 0 when there is none.
RwHandle rw_device_release(RwHandle handle)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return 0;
    if (--device->references > 0)
        return handle;
    RwDevice *parent = rw_device_get(device->parent);
    // A device that wrote to its own destination leaves its parent's page state alone and closes
    // its own progress.
    if (!parent || own_destination(device)) {
        if (device->progress) {
            rw_report_push(device->progress);
            device->progress = nullptr;
            rw_report_screen_close(RW_OPEN_NO_TM_EVENTS);
        }
    } else {
        // Handed back before the driver closes, so the parent gets the state as it stood at the
        // end of printing.
        take_page_state(parent, device);
    }
    device->driver(handle, RW_OP_CLOSE, &device->slot);
    // Kept in a local because the record cannot be read once the handle is freed.
    const RwHandle parent_handle = parent ? device->parent : 0;
    rw_device_destroy(device);
    rw_handle_free(handle);
    return parent_handle;
}

void rw_device_set_title(RwHandle handle, const char *text)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return;
    // Copied before the old title is freed: the text may be the title itself, as RW_INFO_TITLE
    // hands it out, and a failed copy leaves the old title in place.
    char *copy = rw_strndup(text ? text : "", -1);
    if (!copy)
        return;
    sm_ffree(device->title);
    device->title = copy;
}

// Gives an index into the first box set: 0 to 3 for the corners, 4 for vertical, 5 for horizontal.
// The same piece of the second set is six further on. A kind without a box string gives -1, which
// must not be used as an index.
int rw_box_index(int kind)
{
    switch (kind) {
    case 6: return 0;
    case 7: return 1;
    case 8: return 2;
    case 9: return 3;
    case 4:
    case 10:
    case 11: return 4;
    case 3: return 5;
    default: return -1;
    }
}

// Answers in two ways: lengths, flags and driver queries are the return value, while texts,
// pointers and the put_int numbers go through out with -1 returned. So -1 does not mean failure;
// an unknown handle or code gives it too and leaves out untouched. Pointers still belong to the
// device and last no longer than the field they come from.
int rw_device_info(RwHandle handle, int code, void *out)
{
    RwDevice *device = rw_device_get(handle);
    if (!device)
        return -1;
    auto put_int = [out](int value) {
        if (out)
            *static_cast<int *>(out) = value;
        return -1;
    };
    auto put = [out](const void *value) {
        if (out)
            *static_cast<const void **>(out) = value;
        return -1;
    };
    if (code >= RW_INFO_BOX && code < RW_INFO_BOX + kRwBoxStrings)
        return put(bytes_of(device->boxes[code - RW_INFO_BOX]));
    // The strings may contain zero bytes, so a driver needs this length and cannot rely on the
    // terminator.
    if (code >= RW_INFO_BOX_LENGTH && code < RW_INFO_BOX_LENGTH + kRwBoxStrings)
        return device->boxes[code - RW_INFO_BOX_LENGTH].length;
    switch (code) {
    // With an eject pending the answer is 0, while the stored position stays as it is.
    case RW_INFO_POSITION: return put_int(device->eject_pending ? 0 : device->position);
    case RW_INFO_LINE_EXTENT: return put_int(device->line_extent);
    // The device's own layout, not a copy: a change made through the pointer changes the device.
    case RW_INFO_LAYOUT: return put(&device->slot.layout);
    case RW_INFO_BUFFER_SIZE: return device->buffer_size;
    case RW_INFO_REPLACE: return device->replace;
    case RW_INFO_INIT_LENGTH: return device->init.length;
    case RW_INFO_RESET_LENGTH: return device->reset.length;
    case RW_INFO_ORIENTATION: return device->slot.layout.orientation;
    case RW_INFO_LANDSCAPE_LENGTH: return device->landscape_start.length;
    case RW_INFO_PORTRAIT_LENGTH: return device->portrait_start.length;
    case RW_INFO_ATTACHMENT: return put(device->slot.attachment);
    case RW_INFO_TITLE: return put(text_of(device->title));
    case RW_INFO_INIT: return put(bytes_of(device->init));
    case RW_INFO_RESET: return put(bytes_of(device->reset));
    // Spool, output, buffer, filter and printer come back as null when there is none, unlike the
    // title, the font and the control strings, which come back as "".
    case RW_INFO_SPOOL: return put(device->spool);
    case RW_INFO_OUTPUT: return put(device->output);
    case RW_INFO_BUFFER: return put(device->buffer);
    case RW_INFO_FILTER: return put(device->filter);
    case RW_INFO_STATE: return put(device->slot.state);
    case RW_INFO_PARENT_STATE: {
        // Only a driver's own kind of state: a device continues another through the same
        // driver, and no driver can read another's.
        const RwDevice *parent = rw_device_get(device->parent);
        return put(parent && parent->driver == device->driver ? parent->slot.state : nullptr);
    }
    case RW_INFO_FONT: return put(text_of(device->font));
    case RW_INFO_PRINTER: return put(device->printer);
    case RW_INFO_LANDSCAPE_START: return put(bytes_of(device->landscape_start));
    case RW_INFO_PORTRAIT_START: return put(bytes_of(device->portrait_start));
    // Gives 1 only while nobody shares the device and it has an output file or a spool of its own.
    case RW_INFO_SOLE_DESTINATION: return device->references == 1 && own_destination(device) ? 1 : 0;
    case RW_INFO_ESCAPES:
        if (out)
            *static_cast<RwHandle *>(out) = device->escapes;
        return -1;
    case RW_INFO_QUERY_LAYOUT: return device->query11_off == 1 ? 0 : query(device, handle, RW_OP_QUERY_LAYOUT);
    case RW_INFO_QUERY_4096: return query(device, handle, RW_OP_QUERY_READ_4096);
    case RW_INFO_QUERY_8192: return query(device, handle, RW_OP_QUERY_READ_8192);
    default: return -1;
    }
}
