// Fuzz target for the BMP reader.
//
// The input is read as a BMP file. The reader answers a block or null and never reads outside
// the file or writes outside its block; a block it answers holds a DIB that passes the DIB
// check, and every pixel row of it can be read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Touches every byte of the block, so that the sanitizer sees a block shorter than it claims.
void walk(MwGlobal block)
{
    const auto *dib = static_cast<const unsigned char *>(mw_global_lock(block));
    require(dib != nullptr);
    const size_t size = mw_global_size(block);
    require(mw_dib_check(dib, size) == 0);
    unsigned sum = 0;
    for (size_t i = 0; i < size; i++)
        sum += dib[i];
    (void)sum;
    mw_global_unlock(block);
    mw_global_free(block);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!stream)
        return 0;
    if (MwGlobal block = mw_bitmap_read_bmp_stream(stream))
        walk(block);
    std::fclose(stream);
    return 0;
}
