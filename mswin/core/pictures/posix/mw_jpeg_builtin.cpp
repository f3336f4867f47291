// The native build's JPEG library: the decoder and quantizer of platform/jpegdib, handing their
// DIBs over in locked moveable blocks as the outside library does on Windows.
#include "mswin/core/pictures/mw_dib.h"
#include "mswin/core/pictures/mw_global.h"
#include "mswin/core/pictures/mw_jpeg_library.h"
#include "platform/jpegdib/jpegdib.h"

static_assert(JPEGDIB_MAX_BYTES == MW_DIB_MAX_BYTES, "one picture limit");

namespace {

void *MW_JPEG_CALL read_file_into_dib(const char *file_name)
{
    return jpegdib_read_file(file_name, mw_global_alloc_locked, mw_global_free_locked);
}

void *MW_JPEG_CALL reduce_dib(void *dib, int colors, int flags)
{
    return jpegdib_reduce(dib, mw_global_size(mw_global_handle(dib)), colors, flags, mw_global_alloc_locked,
                          mw_global_free_locked);
}

} // namespace

bool mw_jpeg_library_open(MwJpegLibrary *library)
{
    library->read = read_file_into_dib;
    library->reduce = reduce_dib;
    library->module = nullptr;
    return true;
}

void mw_jpeg_library_close(MwJpegLibrary *) {}
