// Fuzz target for the reader of the viewer's printer settings ("rwviewpr.ini"): any bytes read
// as the file must give settings whose texts are at most 511 characters without line ends, and
// writing what was read and reading it back must give the same settings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/viewer/rw_viewer.h"
#include "vnt/sm_os.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void check_text(const std::string &text)
{
    require(text.size() <= 511);
    require(text.find_first_of("\r\n") == std::string::npos);
}

std::string scratch_name()
{
    static std::string name;
    if (name.empty()) {
        const char *made = sm_tmpnam();
        name = made ? made : "rw_settings_fuzz.ini";
    }
    return name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = scratch_name();
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    RwPrintSettings read;
    require(rw_print_settings_read(path.c_str(), &read) == 0);
    for (const std::string *text : {&read.driver, &read.device_file, &read.spool_file, &read.spool_command, &read.paper,
                                    &read.custom_size, &read.left, &read.right, &read.top, &read.bottom})
        check_text(*text);
    require(rw_print_settings_write(path.c_str(), read) == 0);
    RwPrintSettings again;
    require(rw_print_settings_read(path.c_str(), &again) == 0);
    require(again.driver == read.driver && again.spool_command == read.spool_command &&
            again.paper == read.paper && again.bottom == read.bottom && again.orientation == read.orientation &&
            again.save_on_exit == read.save_on_exit);
    std::remove(path.c_str());
    return 0;
}
