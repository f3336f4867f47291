// Fuzz target for the JPEG reader of the native build and its colour reduction.
//
// The input is read as a JPEG file, or, when it starts with '@', as byte patches (offset, value
// pairs) to a sound JPEG made at start-up, so that a short run without a corpus still reaches
// the decoder's inner parts. libjpeg's errors come back as null and never end the program; a DIB
// that comes back is sound, 24 bits or 8-bit grey, and its reduction to at most 256 colours
// (with and without error spreading) is sound too.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>

#include <string>
#include <vector>

#include <jpeglib.h>

#include "mswin/core/pictures/mw_dib.h"
#include "mswin/core/pictures/mw_global.h"
#include "platform/jpegdib/jpegdib.h"
#include "tests/mswin/posix/jpeg_writer.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void check(const void *dib, unsigned bits)
{
    const size_t size = mw_global_size(mw_global_handle(dib));
    require(mw_dib_check(dib, size) == 0);
    WcBitmapInfoHeader header;
    mw_dib_read_header(dib, &header);
    require(bits == 0 ? header.bit_count == 8 || header.bit_count == 24 : header.bit_count == bits);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A progressive 24 x 16 colour JPEG.
    static const std::string sound = picture_test::jpeg_file(24, 16, 3, 75, {true});
    std::string patched;
    if (size > 0 && data[0] == '@') {
        patched = sound;
        for (size_t i = 1; i + 2 < size; i += 3)
            patched[(size_t(data[i]) << 8 | data[i + 1]) % patched.size()] = char(data[i + 2]);
        data = reinterpret_cast<const uint8_t *>(patched.data());
        size = patched.size();
    }
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!stream)
        return 0;
    void *dib = jpegdib_read_stream(stream, mw_global_alloc_locked, mw_global_free_locked);
    std::fclose(stream);
    if (!dib)
        return 0;
    check(dib, 0);
    WcBitmapInfoHeader header;
    mw_dib_read_header(dib, &header);
    // Small pictures only: the reduction of a large one says nothing more and takes long.
    if (header.bit_count == 24 && uint64_t(header.width) * uint64_t(header.height) <= 256 * 256) {
        const size_t dib_size = mw_global_size(mw_global_handle(dib));
        for (int flags : {0, JPEGDIB_DITHER}) {
            void *reduced = jpegdib_reduce(dib, dib_size, 256, flags, mw_global_alloc_locked, mw_global_free_locked);
            require(reduced != nullptr);
            check(reduced, 8);
            mw_global_free_locked(reduced);
        }
    }
    mw_global_free_locked(dib);
    return 0;
}
