// Fuzz target for the chart library's chart file reader.
//
// The input is written to a file and opened as a saved chart. Opening answers 0 or -1 and never
// crashes; a refused file leaves the model as it was; an accepted one saves and opens again to
// the same model, which draws as text without fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/chartlib/chartlib_model.h"
#include "vnt/sm_os.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A new private temporary file name (the file exists, empty); removed again when the run ends.
struct Scratch {
    char name[512] = {};
    explicit Scratch(const char *suffix) { require(sm_tmpnam_suffix(name, sizeof name, suffix) != nullptr); }
    ~Scratch() { std::remove(name); }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 100000)
        return 0;
    const Scratch input(".in"), again(".out");
    std::FILE *file = std::fopen(input.name, "wb");
    require(file != nullptr);
    require(std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
    ChartModel model;
    model.title = "before";
    int result = chartlib_open(model, input.name);
    require(result == 0 || result == -1);
    if (result != 0) {
        require(model.title == "before");
        return 0;
    }
    std::string drawn = chartlib_text(model, 40, 8);
    require(chartlib_save(model, again.name) == 0);
    ChartModel reread;
    require(chartlib_open(reread, again.name) == 0);
    require(chartlib_text(reread, 40, 8) == drawn);
    return 0;
}
