// The JPEG reader on Windows without "vntjpeg.dll": the library does not load, no reader joins
// the table, and a JPEG name is read only when its file holds a BMP or GIF picture.
#include <gtest/gtest.h>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_jpeg.h"
#include "tests/foundation/test_support.h"
#include "tests/mswin/picture_support.h"

namespace {

TEST(JpegLibrary, WithoutTheLibraryThereIsNoJpegReader)
{
    EXPECT_EQ(mw_jpeg_lib_load(), -1);
    for (const MwImageReaderSlot *slot = mw_image_readers(); slot->reader; slot++)
        EXPECT_NE(slot->reader, mw_jpeg_read);
    test_support::TempDir dir;
    test_support::write_file(dir.file("photo.jpg"), std::string("\xFF\xD8\xFF\xE0", 4));
    EXPECT_EQ(mw_jpeg_read(dir.file("photo.jpg").c_str()), nullptr);
    EXPECT_EQ(mw_bitmap_read_file(dir.file("photo").c_str()), nullptr);
    mw_jpeg_lib_free();
}

} // namespace
