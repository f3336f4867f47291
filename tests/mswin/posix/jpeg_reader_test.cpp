// The JPEG reader with the native build's JPEG library: files written here with libjpeg come
// back as bottom-up DIBs (greyscale as 8 bits with a grey table), a 24-bit picture is reduced
// to at most 256 colours and stays as it is when the reduction fails, and damaged or oversized
// files give null without ending the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_jpeg.h"
#include "platform/jpegdib/jpegdib.h"
#include "tests/foundation/test_support.h"
#include "tests/mswin/picture_support.h"
#include "tests/mswin/posix/jpeg_writer.h"

namespace {

using namespace picture_test;

void *read_entry(const char *name) { return jpegdib_read_file(name, mw_global_alloc_locked, mw_global_free_locked); }
int allocations;
void *counting_alloc(size_t size)
{
    allocations++;
    return mw_global_alloc_locked(size);
}
int reductions;
void *failing_reduce(void *, int, int)
{
    reductions++;
    return nullptr;
}

class JpegReader : public PictureFiles {
protected:
    void SetUp() override { ASSERT_EQ(mw_jpeg_lib_load(), 0); }
    void TearDown() override { mw_jpeg_lib_free(); }
};

TEST_F(JpegReader, AColourPictureIsReducedToAtMost256Colours)
{
    Locked read(mw_jpeg_read(write("photo.jpg", jpeg_file(120, 80, 3))));
    ASSERT_TRUE(read);
    const WcBitmapInfoHeader h = header_of(read.dib());
    EXPECT_EQ(h.bit_count, 8);
    EXPECT_EQ(h.width, 120);
    EXPECT_EQ(h.height, 80); // bottom-up
    EXPECT_GT(h.clr_used, 16u);
    EXPECT_LE(h.clr_used, 256u);
    std::set<uint32_t> used;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 120; x++)
            used.insert(pixel(read.dib(), x, y));
    EXPECT_LT(*used.rbegin(), h.clr_used);
    // The top-left corner is dark red-less, the bottom-right bright: close to the original.
    const uint32_t top_left = table_entry(read.dib(), int(pixel(read.dib(), 0, 0)));
    const uint32_t bottom_right = table_entry(read.dib(), int(pixel(read.dib(), 119, 79)));
    EXPECT_LT(top_left >> 16, 0x30u);
    EXPECT_GT(bottom_right >> 16, 0xD0u);
    EXPECT_GT((bottom_right >> 8) & 0xFF, 0xD0u);
}

TEST_F(JpegReader, APictureStaysAsDecodedWhenTheReductionFails)
{
    mw_jpeg_use_entries(read_entry, failing_reduce);
    reductions = 0;
    Locked read(mw_jpeg_read(write("photo.jpg", jpeg_file(30, 20, 3))));
    ASSERT_TRUE(read);
    EXPECT_EQ(reductions, 1);
    const WcBitmapInfoHeader h = header_of(read.dib());
    EXPECT_EQ(h.bit_count, 24);
    EXPECT_EQ(h.clr_used, 0u);
    EXPECT_GT(pixel(read.dib(), 29, 19) >> 16, 0xD0u);
}

TEST_F(JpegReader, GreyPicturesAreEightBitsWithAGreyTable)
{
    Locked read(mw_jpeg_read(write("grey.jpg", jpeg_file(64, 8, 1))));
    ASSERT_TRUE(read);
    const WcBitmapInfoHeader h = header_of(read.dib());
    EXPECT_EQ(h.bit_count, 8);
    EXPECT_EQ(h.clr_used, 256u);
    EXPECT_EQ(table_entry(read.dib(), 200), 0xC8C8C8u);
    EXPECT_LT(pixel(read.dib(), 0, 0), 10u);
    EXPECT_GT(pixel(read.dib(), 63, 7), 240u);
}

TEST_F(JpegReader, TheReaderJoinsTheTableOnceAndLoadsByName)
{
    EXPECT_EQ(mw_jpeg_lib_load(), 0);
    int jpeg_slots = 0;
    for (const MwImageReaderSlot *slot = mw_image_readers(); slot->reader; slot++)
        jpeg_slots += slot->reader == mw_jpeg_read;
    EXPECT_EQ(jpeg_slots, 1);
    write("photo.jpg", jpeg_file(10, 10, 3));
    WcBitmap *bitmap = mw_bitmap_load(dir.file("photo").c_str(), MW_BITMAP_PLAIN);
    ASSERT_NE(bitmap, nullptr);
    int width = 0, height = 0;
    wc_bitmap_get_size(bitmap, &width, &height);
    EXPECT_EQ(width, 10);
    mw_bitmap_release(bitmap);

    // Without the library JPEG files are not read.
    mw_jpeg_lib_free();
    EXPECT_EQ(mw_bitmap_read_file(dir.file("photo.jpg").c_str()), nullptr);
}

TEST_F(JpegReader, DamagedAndOversizedFilesGiveNull)
{
    const std::string good = jpeg_file(16, 16, 3);
    // The frame header (SOF0): height at +5, width at +7 from its marker.
    const size_t frame = good.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    std::string huge = good;
    // 12288 by 12288: within what libjpeg takes, over the picture limit.
    huge[frame + 5] = huge[frame + 7] = char(0x30);
    huge[frame + 6] = huge[frame + 8] = char(0x00);
    std::string zero = good;
    zero[frame + 7] = zero[frame + 8] = 0;
    for (const std::string &bytes : {std::string(), good.substr(0, 2), good.substr(0, 20), good.substr(0, frame + 4),
                                     huge, zero, std::string("GIF89a")}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(mw_jpeg_read(write("bad.jpg", bytes)), nullptr);
    }
    // The oversized picture is refused before its DIB is asked for.
    allocations = 0;
    EXPECT_EQ(jpegdib_read_file(write("huge.jpg", huge), counting_alloc, mw_global_free_locked), nullptr);
    EXPECT_EQ(allocations, 0);
    void *decoded = jpegdib_read_file(write("good.jpg", good), counting_alloc, mw_global_free_locked);
    EXPECT_NE(decoded, nullptr);
    EXPECT_EQ(allocations, 1);
    mw_global_free_locked(decoded);

    // A file cut in its data keeps what was decoded.
    const std::string large = jpeg_file(200, 200, 3);
    Locked cut(mw_jpeg_read(write("cut.jpg", large.substr(0, large.size() - 200))));
    ASSERT_TRUE(cut);
    EXPECT_EQ(header_of(cut.dib()).width, 200);
}

TEST(JpegReduce, FewColoursAreKeptExactlyAndOthersRefused)
{
    const std::vector<std::vector<uint32_t>> rows = {{0x102030, 0x405060, 0x708090}, {0x102030, 0xFFFFFF, 0x000000}};
    const std::string packed = dib(3, 2, 24, {}, rows);
    auto *reduced = static_cast<unsigned char *>(jpegdib_reduce(packed.data(), packed.size(), 256, JPEGDIB_DITHER,
                                                                mw_global_alloc_locked, mw_global_free_locked));
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(header_of(reduced).clr_used, 5u);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(table_entry(reduced, int(pixel(reduced, x, y))), rows[size_t(y)][size_t(x)]);
    mw_global_free_locked(reduced);

    // Two colours asked: two table entries, each pixel the nearer one.
    reduced = static_cast<unsigned char *>(jpegdib_reduce(packed.data(), packed.size(), 2, 0, mw_global_alloc_locked, mw_global_free_locked));
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(header_of(reduced).clr_used, 2u);
    EXPECT_NE(pixel(reduced, 1, 1), pixel(reduced, 2, 1));
    mw_global_free_locked(reduced);

    const std::string indexed = dib(2, 1, 8, {0, 0xFFFFFF}, {{0, 1}});
    EXPECT_EQ(jpegdib_reduce(indexed.data(), indexed.size(), 256, 0, mw_global_alloc_locked, mw_global_free_locked), nullptr);
    EXPECT_EQ(jpegdib_reduce(packed.data(), packed.size() - 1, 256, 0, mw_global_alloc_locked, mw_global_free_locked), nullptr);
    EXPECT_EQ(jpegdib_reduce(packed.data(), packed.size(), 1, 0, mw_global_alloc_locked, mw_global_free_locked), nullptr);
}

} // namespace
