// The JPEG reader over the JPEG library's two entries. A decoded picture of more than 256
// colours (or of more than 8 bits per pixel and no colours listed) is reduced to 256; when the
// reduction fails the picture stays as decoded. The library hands back pointers into locked
// blocks: the reader finds each block again by its pointer, checks the DIB in it, and answers
// the block unlocked.
#include "mswin/core/pictures/mw_jpeg.h"

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"
#include "mswin/core/pictures/mw_jpeg_library.h"

namespace {

MwJpegLibrary library;
bool loaded;

} // namespace

extern "C" {

MwGlobal mw_jpeg_read(const char *file_name)
{
    if (!library.read || !file_name || !*file_name)
        return nullptr;
    void *dib = library.read(file_name);
    MwGlobal block = dib ? mw_global_handle(dib) : nullptr;
    if (!block)
        return nullptr;
    if (mw_dib_check(dib, mw_global_size(block)) != 0) {
        mw_global_free_locked(dib);
        return nullptr;
    }
    WcBitmapInfoHeader header;
    mw_dib_read_header(dib, &header);
    if (library.reduce && (header.clr_used > 256 || (header.clr_used == 0 && header.bit_count > 8))) {
        void *reduced = library.reduce(dib, 256, 1);
        MwGlobal reduced_block = reduced ? mw_global_handle(reduced) : nullptr;
        if (reduced_block && mw_dib_check(reduced, mw_global_size(reduced_block)) == 0) {
            mw_global_free_locked(dib);
            dib = reduced;
            block = reduced_block;
        } else if (reduced) {
            mw_global_free_locked(reduced);
        }
    }
    mw_global_unlock(block);
    return block;
}

int mw_jpeg_use_entries(MwJpegReadFn read, MwJpegReduceFn reduce)
{
    library.read = read;
    library.reduce = read ? reduce : nullptr;
    if (!read)
        return 0;
    for (const MwImageReaderSlot *slot = mw_image_readers(); slot->reader; slot++)
        if (slot->reader == mw_jpeg_read)
            return 0;
    return mw_bitmap_add_reader(mw_jpeg_read, "jpg");
}

int mw_jpeg_lib_load(void)
{
    if (loaded)
        return 0;
    MwJpegLibrary opened{};
    if (!mw_jpeg_library_open(&opened))
        return -1;
    if (mw_jpeg_use_entries(opened.read, opened.reduce) != 0) {
        mw_jpeg_library_close(&opened);
        library = MwJpegLibrary{};
        return -1;
    }
    library.module = opened.module;
    loaded = true;
    return 0;
}

void mw_jpeg_lib_free(void)
{
    if (!loaded)
        return;
    mw_bitmap_remove_reader(mw_jpeg_read);
    mw_jpeg_library_close(&library);
    library = MwJpegLibrary{};
    loaded = false;
}

} // extern "C"
