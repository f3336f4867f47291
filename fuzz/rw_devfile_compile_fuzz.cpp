// Fuzz target for the compiler of report device descriptions (tools/rwdevc): their text form.
//
// The input is a description source. The compiler either refuses it with the line in error, or
// writes a description file; that file is one the runtime reads whole into a device (unless its
// version is older than the runtime takes), and it prints back to a source that compiles to the
// same bytes. Only entries written as "code N" by number (how tests write codes the compiler does
// not name) may give a file the printer does not take: they are put down as written.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "report/device/rw_device.h"
#include "report/errors/rw_errors.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_messages.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string compiled(const std::string &source, std::string &error, int *status)
{
    KFILE *out = kw_mem_new();
    require(out != nullptr);
    *status = rw_devfile_compile(source, out, error);
    std::string bytes(static_cast<std::size_t>(kw_size(out) > 0 ? kw_size(out) : 0), '\0');
    kw_seek(out, 0, SEEK_SET);
    if (!bytes.empty())
        require(kw_read(out, bytes.data(), static_cast<long>(bytes.size())) == static_cast<long>(bytes.size()));
    kw_close(out, 0);
    return bytes;
}

// A line of the source whose first word is "code".
bool names_codes(const std::string &source)
{
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        if (words >> first && first == "code")
            return true;
    }
    return false;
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
    const std::string source(reinterpret_cast<const char *>(data), size);
    std::string error;
    int status = 0;
    const std::string bytes = compiled(source, error, &status);
    require(status == 0 || status == -1);
    if (status != 0) {
        require(error.rfind("line ", 0) == 0);
        return 0;
    }
    KFILE *file = kw_mem_open_buffer(bytes.data(), static_cast<long>(bytes.size()));
    require(file != nullptr);
    BinFileHeader header{};
    require(kw_bin_read_file_header(file, &header) == 0 && header.kind == kRwDeviceFileKind);
    kw_seek(file, 0, SEEK_SET);
    RwDevice device;
    rw_device_init(&device, nullptr);
    const int read = rw_device_read_description_file(file, "fuzz", &device);
    require(read == 1 || header.version < kRwDeviceFileVersion || names_codes(source));
    rw_device_destroy(&device);
    kw_seek(file, 0, SEEK_SET);
    std::string printed;
    const int print = rw_devfile_print(file, printed, error);
    kw_close(file, 0);
    require(print == 0 || names_codes(source));
    if (print == 0) {
        int again = 0;
        require(compiled(printed, error, &again) == bytes && again == 0);
    }
    require(rw_handle_list_length(RW_HANDLE_ESCAPES) == 0);
    rw_error_reset();
    return 0;
}
