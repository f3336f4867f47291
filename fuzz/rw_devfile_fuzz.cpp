// Fuzz target for the report writer's device description reader.
//
// The input is read as a description file into a new device record. Reading answers 1 or 0 and
// never reads outside the input or the description record; whatever it answers, the record
// holds what a device may hold (a line buffer of at least 256 bytes, strings as long as their
// lengths say) and frees cleanly. A description read whole prints back as source.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/device/rw_device.h"
#include "report/errors/rw_errors.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void require_bytes(const RwBytes &bytes)
{
    require(bytes.length >= 0);
    require(bytes.bytes ? std::memchr(bytes.bytes, 0, static_cast<std::size_t>(bytes.length) + 1) != nullptr
                        : bytes.length == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sm_set_msg_hook([](const char *, int) { return 1; });
    rw_drv_register_all();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KFILE *file = kw_mem_open_buffer(data, static_cast<long>(size));
    if (!file)
        return 0;
    RwDevice device;
    rw_device_init(&device, nullptr);
    const int status = rw_device_read_description_file(file, "fuzz", &device);
    require(status == 0 || status == 1);
    require(device.buffer_size >= kRwLineBufferMin);
    for (const RwBytes *bytes : {&device.init, &device.reset, &device.landscape_start, &device.portrait_start})
        require_bytes(*bytes);
    for (const RwBytes &box : device.boxes)
        require_bytes(box);
    if (status == 1) {
        kw_seek(file, 0, SEEK_SET);
        std::string text;
        std::string error;
        require(rw_devfile_print(file, text, error) == 0);
    }
    kw_close(file, 0);
    rw_device_destroy(&device);
    require(rw_handle_list_length(RW_HANDLE_ESCAPES) == 0);
    rw_error_reset();
    return 0;
}
