// Fuzz target for the chart library's chart file reader.
//
// The input is written to a file and opened as a saved chart. Opening answers 0 or -1 and never
// crashes; a refused file leaves the model as it was; an accepted one saves and opens again to
// the same model, which draws as text without fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/chartlib/chartlib_model.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string scratch(const char *suffix)
{
    return "/tmp/chartlib_fuzz_" + std::to_string(getpid()) + suffix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 100000)
        return 0;
    const std::string input = scratch(".in"), again = scratch(".out");
    std::FILE *file = std::fopen(input.c_str(), "wb");
    require(file != nullptr);
    require(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    ChartModel model;
    model.title = "before";
    int result = chartlib_open(model, input);
    require(result == 0 || result == -1);
    if (result != 0) {
        require(model.title == "before");
        return 0;
    }
    std::string drawn = chartlib_text(model, 40, 8);
    require(chartlib_save(model, again) == 0);
    ChartModel reread;
    require(chartlib_open(reread, again) == 0);
    require(chartlib_text(reread, 40, 8) == drawn);
    std::remove(again.c_str());
    return 0;
}
