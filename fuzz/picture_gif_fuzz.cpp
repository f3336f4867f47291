// Fuzz target for the GIF reader and its LZW decoder.
//
// The input is read as a GIF file. The reader answers a block or null, never reads outside the
// file, never writes outside the DIB's rows whatever the image data holds, and never loops; a
// block it answers holds a sound 1-, 4- or 8-bit DIB.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!stream)
        return 0;
    if (MwGlobal block = mw_gif_read_stream(stream)) {
        const void *dib = mw_global_lock(block);
        require(dib && mw_dib_check(dib, mw_global_size(block)) == 0);
        WcBitmapInfoHeader header;
        mw_dib_read_header(dib, &header);
        require(header.bit_count == 1 || header.bit_count == 4 || header.bit_count == 8);
        require(header.height > 0 && header.clr_used == (1u << header.bit_count));
        mw_global_unlock(block);
        mw_global_free(block);
    }
    std::fclose(stream);
    return 0;
}
