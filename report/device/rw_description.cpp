// Device description files: what a printer needs said (control sequences, page size, fonts, box
// characters), as a file of the runtime's binary record container, kind 14. The description is
// the record that follows the file header: entries one after another to the end of that record,
// each a code byte and its data (numbers 16-bit big-endian, strings a 16-bit big-endian length
// and that many bytes).
//
// The file comes from outside (a library, a folder along the search path), so every length is
// checked against the end of the description before anything is read: a string that would run
// past it, a negative length or an unknown code stops the reading with a message, and nothing
// outside the description record is ever read.
#include "report/device/rw_device.h"

#include <cstring>
#include <string>

#include "report/device/rw_device_status.h"
#include "vnt/sm_binfile.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

enum : int {
    kNoError = 0,
    kCorrupt = 8,
    kTooLong = 17,
};

long position_of(KFILE *file) { return kw_seek(file, 0, SEEK_CUR); }

char *text_of(RwBytes &bytes)
{
    // The owned bytes, terminated: taken over as a text (null for none).
    char *text = bytes.bytes;
    bytes.bytes = nullptr;
    bytes.length = 0;
    return text;
}

void replace_text(char **field, RwBytes &bytes)
{
    sm_ffree(*field);
    *field = text_of(bytes);
}

void replace_bytes(RwBytes *field, RwBytes &bytes)
{
    sm_ffree(field->bytes);
    *field = bytes;
    bytes = RwBytes{};
}

// The settings record the description's settings go into: the device's, made for its driver
// when it has none yet.
RwDriverSettings *settings_of(RwDevice *device)
{
    RwLayout &layout = device->slot.layout;
    if (!layout.settings) {
        RwSettingsRequest request{nullptr};
        device->driver(0, RW_OP_SETTINGS_NEW, &request);
        layout.settings = request.settings;
    }
    return layout.settings;
}

void set_length(RwLayout &layout, std::int32_t *field, int shift, int value, int unit)
{
    *field = value;
    layout.unit_flags = static_cast<std::int32_t>((layout.unit_flags & ~(3 << shift)) | (unit << shift));
}

void use_driver(RwDevice *device, const char *name)
{
    device->driver = rw_drv_find(name);
    RwLayout &layout = device->slot.layout;
    if (layout.settings && layout.settings->name && std::strcmp(layout.settings->name, name ? name : "") == 0)
        return;
    rw_drv_settings_free(layout.settings);
    layout.settings = rw_drv_settings_new(name);
}

void resize_buffer(RwDevice *device, int size)
{
    if (size < kRwLineBufferMin)
        size = kRwLineBufferMin;
    if (size == device->buffer_size && device->buffer)
        return;
    char *buffer = static_cast<char *>(rw_alloc(size));
    if (!buffer)
        return; // the old buffer stays, with its size
    sm_ffree(device->buffer);
    device->buffer = buffer;
    device->buffer_size = size;
}

// One entry's data into the device; false when the entry is unknown or its data is damaged (the
// reader's error then says which).
bool read_entry(RwBinReader *reader, int code, RwDevice *device)
{
    RwLayout &layout = device->slot.layout;
    RwBytes bytes{};
    // A string entry: read, and applied only when it was read whole.
    auto string_entry = [&]() {
        rw_bin_get_string(reader, &bytes);
        return reader->error == kNoError;
    };
    auto number_entry = [&](int *value) {
        *value = rw_bin_get_short(reader);
        return reader->error == kNoError;
    };
    int number = 0;
    switch (code) {
    case 1: if (string_entry()) replace_bytes(&device->init, bytes); break;
    case 2: if (string_entry()) replace_bytes(&device->reset, bytes); break;
    case 3: if (string_entry()) replace_text(&device->spool, bytes); break;
    case 4:
        if (number_entry(&number))
            set_length(layout, &layout.paper_height, RW_UNITS_HEIGHT, number * 1000, RW_UNIT_CELLS);
        break;
    case 5:
        if (number_entry(&number))
            set_length(layout, &layout.paper_width, RW_UNITS_WIDTH, number * 1000, RW_UNIT_CELLS);
        break;
    case 6:
        if (number_entry(&number))
            rw_drv_settings_set(settings_of(device), RW_TEXT_FEED_LINES, number);
        break;
    case 7:
        if (number_entry(&number))
            set_length(layout, &layout.left, RW_UNITS_LEFT, number * 1000, RW_UNIT_CELLS);
        break;
    case 8:
    case 9:
        if (number_entry(&number))
            rw_drv_settings_set(settings_of(device), RW_TEXT_FIXED_LENGTH, code == 8 ? 1 : 0);
        break;
    case 10: if (string_entry()) replace_text(&device->filter, bytes); break;
    case 11: if (number_entry(&number)) resize_buffer(device, number); break;
    case 20: if (string_entry()) replace_text(&device->font, bytes); break;
    case 21:
        if (string_entry()) {
            char *name = text_of(bytes);
            use_driver(device, name);
            sm_ffree(name);
        }
        break;
    case 22: if (number_entry(&number)) layout.column_width = number; break;
    case 23: if (number_entry(&number)) layout.line_height = number; break;
    case 24:
        if (number_entry(&number)) {
            device->font_size = number;
            if (layout.column_width < 0)
                layout.column_width = number * 12;
            if (layout.line_height < 0)
                layout.line_height = number * 20;
        }
        break;
    case 25: if (string_entry()) replace_text(&device->printer, bytes); break;
    case 26:
    case 27:
        if (number_entry(&number))
            layout.orientation = code == 26 ? 1 : 0;
        break;
    case 100: case 101: case 102: case 103: case 104: case 105:
    case 230:
    case 231:
        rw_escape_read(device->escapes, code, reader);
        break;
    case 106: if (string_entry()) replace_bytes(&device->landscape_start, bytes); break;
    case 107: if (string_entry()) replace_bytes(&device->portrait_start, bytes); break;
    case 232: if (number_entry(&number)) device->query11_off = 1; break;
    default:
        if (code >= 200 && code <= 211) {
            if (string_entry())
                replace_bytes(&device->boxes[code - 200], bytes);
            break;
        }
        reader->error = kCorrupt;
        return false;
    }
    sm_ffree(bytes.bytes);
    return reader->error == kNoError;
}

int read_entries(RwBinReader *reader, const char *name, RwDevice *device)
{
    for (int code = rw_bin_next_code(reader); code >= 0; code = rw_bin_next_code(reader))
        if (!read_entry(reader, code, device))
            break;
    if (kw_error(reader->file) && reader->error == kNoError)
        reader->error = kCorrupt;
    switch (reader->error) {
    case kNoError: return 1;
    case kTooLong: rw_error_file(RW_ERR_CAPABILITY, name); return 0;
    default: rw_error_file(RW_ERR_CORRUPT, name); return 0;
    }
}

int report_open_failure(int status, const char *name)
{
    switch (status) {
    case -2: rw_error_file(RW_ERR_WRONG_VERSION, name); break;
    case -3: rw_error_file(RW_ERR_CORRUPT, name); break;
    default: rw_error_file(RW_ERR_OPEN_BINARY, name); break;
    }
    return 0;
}

} // namespace

int rw_bin_start(RwBinReader *reader, KFILE *file, const char *name)
{
    *reader = RwBinReader{file, 0, kNoError, name, 0};
    BinFileHeader header;
    if (!file || kw_bin_read_file_header(file, &header) != 0)
        return -1;
    reader->version = header.version;
    const long size = kw_size(file);
    BinRecordHeader record;
    if (kw_bin_read_header(file, &record) != 0 || kw_error(file))
        return -3;
    if (record.type == KW_REC_END) {
        reader->end = record.start; // an empty description
    } else {
        const long header_size = record.short_form ? KW_SHORT_HEADER : KW_LONG_HEADER;
        // The description ends with its record and never past the file.
        if (record.length < header_size || size < 0 || record.length > size - record.start)
            return -3;
        reader->end = record.start + record.length;
    }
    return header.version < kRwDeviceFileVersion ? -2 : 0;
}

int rw_bin_open(RwBinReader *reader, const char *name)
{
    *reader = RwBinReader{nullptr, 0, kNoError, name, 0};
    if (!name || !*name)
        return -1;
    KFILE *file = kw_open_by_kind(name, kRwDeviceFileKind, 0);
    if (!file) {
        const std::string with_extension = std::string(name) + ".bin";
        file = kw_open_by_kind(with_extension.c_str(), kRwDeviceFileKind, 0);
    }
    if (!file)
        return -1;
    const int status = rw_bin_start(reader, file, name);
    if (status != 0)
        rw_bin_close(reader);
    return status;
}

void rw_bin_close(RwBinReader *reader)
{
    if (reader->file)
        kw_close(reader->file, 0);
    reader->file = nullptr;
}

int rw_bin_next_code(RwBinReader *reader)
{
    if (!reader->file || reader->error != kNoError)
        return -1;
    const long at = position_of(reader->file);
    if (at < 0 || at >= reader->end)
        return -1;
    return kw_getc(reader->file);
}

int rw_bin_get_short(RwBinReader *reader)
{
    if (!reader->file || reader->error != kNoError)
        return 0;
    const long at = position_of(reader->file);
    unsigned char bytes[2];
    if (at < 0 || reader->end - at < 2 || kw_read(reader->file, bytes, 2) != 2) {
        reader->error = kCorrupt;
        return 0;
    }
    return (bytes[0] << 8) | bytes[1];
}

int rw_bin_get_string(RwBinReader *reader, RwBytes *out)
{
    *out = RwBytes{};
    if (!reader->file || reader->error != kNoError)
        return 0;
    const int raw = rw_bin_get_short(reader);
    if (reader->error != kNoError)
        return 0;
    const int length = static_cast<std::int16_t>(raw);
    if (length < 0) {
        reader->error = kTooLong;
        return 0;
    }
    if (length == 0)
        return 0;
    const long at = position_of(reader->file);
    if (at < 0 || reader->end - at < length) {
        reader->error = kCorrupt;
        return 0;
    }
    char *bytes = static_cast<char *>(sm_fmalloc(static_cast<std::size_t>(length) + 1));
    if (!bytes) {
        kw_seek(reader->file, length, SEEK_CUR);
        return 0;
    }
    if (kw_read(reader->file, bytes, length) != length) {
        sm_ffree(bytes);
        reader->error = kCorrupt;
        return 0;
    }
    bytes[length] = '\0';
    out->bytes = bytes;
    out->length = length;
    return 1;
}

int rw_bin_error(const RwBinReader *reader) { return reader->error; }

int rw_escape_read(RwHandle table, int code, RwBinReader *reader)
{
    RwBytes bytes{};
    RwBytes sequence{};
    int length = 0;
    rw_bin_get_string(reader, &bytes);
    if (code >= 100 && code <= 105 && reader->error == kNoError) {
        rw_escape_set(table, code - 100, bytes.bytes, bytes.length);
        length = bytes.length;
    } else if ((code == 230 || code == 231) && reader->error == kNoError) {
        rw_bin_get_string(reader, &sequence);
        if (reader->error == kNoError && bytes.bytes)
            rw_escape_set_font(table, bytes.bytes, code == 231, sequence.bytes, sequence.length);
        length = sequence.length;
    }
    sm_ffree(bytes.bytes);
    sm_ffree(sequence.bytes);
    return length;
}

int rw_device_read_description(const char *name, RwDevice *device)
{
    RwBinReader reader;
    const int status = rw_bin_open(&reader, name);
    if (status != 0)
        return report_open_failure(status, name);
    const int result = read_entries(&reader, name, device);
    rw_bin_close(&reader);
    return result;
}

int rw_device_read_description_file(KFILE *file, const char *name, RwDevice *device)
{
    RwBinReader reader;
    const int status = rw_bin_start(&reader, file, name);
    if (status != 0)
        return report_open_failure(status, name);
    return read_entries(&reader, name, device);
}
