// Fuzz target for the screen file reader and the screen source printer and builder.
//
// The input is read as a screen file, with the control-string and record-keeping hooks and the
// splitter module in place so that every record type is read. A load either fails with one of the reader's codes
// and leaves nothing behind, or gives a screen; that screen is written, read back and written
// again, and both writes must be the same bytes (the writer's form is stable). A screen without
// splitters (the source form has none) is also printed as source and built again from it, which
// must give the same bytes too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "manager/windows/splitter.h"
#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_kfile.h"

namespace {

void require_at(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "screen_file_fuzz: check at line %d failed\n", line);
        std::abort();
    }
}
#define require(condition) require_at((condition), __LINE__)

std::vector<unsigned char> write_out(SmScreen *screen)
{
    KFILE *file = kw_mem_new();
    require(file != nullptr);
    require(screen_write(screen, file, 0) == 0);
    long size = kw_size(file);
    std::vector<unsigned char> bytes(static_cast<size_t>(size > 0 ? size : 0));
    kw_seek(file, 0, 0);
    if (size > 0)
        require(kw_read(file, bytes.data(), size) == size);
    kw_close(file, 0);
    return bytes;
}

int load(const unsigned char *data, size_t size, SmScreen **out)
{
    static const unsigned char nothing[1] = {0};
    KFILE *file = kw_mem_open_buffer(size ? data : nothing, static_cast<long>(size));
    int result = screen_file_load(file, out);
    if (file)
        kw_close(file, 0);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool hooks = (screen_source_hooks_install(), sm_splitter_install(), true);
    (void)hooks;
    SmScreen *screen = nullptr;
    int result = load(data, size, &screen);
    require(result == 0 || result == -1 || result == -5 || result == -6);
    if (result != 0) {
        require(screen == nullptr);
        return 0;
    }
    std::vector<unsigned char> first = write_out(screen);
    const bool splitters = sm_splitter_list(screen, false) != nullptr;
    std::string source = screen_source_print(screen);
    screen_free(screen);
    if (!splitters) {
        SmScreen *built = nullptr;
        std::string error;
        require(screen_source_build(source, &built, &error) == 0);
        require(write_out(built) == first);
        screen_free(built);
    }
    SmScreen *again = nullptr;
    require(load(first.data(), first.size(), &again) == 0);
    std::vector<unsigned char> second = write_out(again);
    screen_free(again);
    require(first == second);
    return 0;
}
