// The BMP reader: a 14-byte file header ("BM", the file's size), then the packed DIB, read
// whole into one moveable block. The header's size decides the block, so it is checked before
// anything is allocated, and the DIB is checked before the block is handed on: a short file, a
// size below the two headers or a DIB whose table or rows lie outside the block is refused.
#include <cstdio>
#include <cstring>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"
#include "vnt/sm_os.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kMaxChunk = 64000;

} // namespace

extern "C" {

MwGlobal mw_bitmap_read_bmp_stream(FILE *stream)
{
    unsigned char header[kFileHeaderSize];
    if (!stream || std::fread(header, 1, sizeof header, stream) != sizeof header || header[0] != 'B' ||
        header[1] != 'M')
        return nullptr;
    const uint64_t file_size = uint64_t(header[2]) | uint64_t(header[3]) << 8 | uint64_t(header[4]) << 16 |
                               uint64_t(header[5]) << 24;
    if (file_size < kFileHeaderSize + MW_DIB_HEADER_SIZE || file_size - kFileHeaderSize > MW_DIB_MAX_BYTES)
        return nullptr;
    const size_t size = size_t(file_size - kFileHeaderSize);
    MwGlobal block = mw_global_alloc(size, 0);
    auto *dib = static_cast<unsigned char *>(mw_global_lock(block));
    if (!dib) {
        mw_global_free(block);
        return nullptr;
    }
    // Equal chunks, as large as the older reader's buffer allowed.
    const size_t chunk = size / (size / kMaxChunk + 1);
    size_t done = 0;
    while (done < size) {
        const size_t want = size - done < chunk ? size - done : chunk;
        const size_t got = std::fread(dib + done, 1, want, stream);
        done += got;
        if (got < want)
            break;
    }
    const bool sound = done == size && mw_dib_check(dib, size) == 0;
    mw_global_unlock(block);
    if (!sound) {
        mw_global_free(block);
        return nullptr;
    }
    return block;
}

MwGlobal mw_bitmap_read_bmp(const char *file_name) { return mw_bitmap_read_with(file_name, mw_bitmap_read_bmp_stream); }

} // extern "C"
