// Fuzz target for the screen file reader.
//
// The input is read as a screen file. A load either fails with one of the reader's codes and
// leaves nothing behind, or gives a screen; that screen is written, read back and written
// again, and both writes must be the same bytes (the writer's form is stable).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "screen/objects/obj_model.h"
#include "screen/screenfile/screen_file.h"
#include "vnt/sm_kfile.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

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
    SmScreen *screen = nullptr;
    int result = load(data, size, &screen);
    require(result == 0 || result == -1 || result == -5 || result == -6);
    if (result != 0) {
        require(screen == nullptr);
        return 0;
    }
    std::vector<unsigned char> first = write_out(screen);
    screen_free(screen);
    SmScreen *again = nullptr;
    require(load(first.data(), first.size(), &again) == 0);
    std::vector<unsigned char> second = write_out(again);
    screen_free(again);
    require(first == second);
    return 0;
}
