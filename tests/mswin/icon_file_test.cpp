// Icon files: the first image of a .ico file found by name (".ico" added, library members too),
// its colour and mask rows located inside the image, and a table of damaged files that give no
// icon.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/wc_icon.h"
#include "tests/foundation/library_support.h"
#include "tests/foundation/test_support.h"
#include "tests/mswin/picture_support.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_os.h"

namespace {

using namespace picture_test;

struct IconShape {
    // The default shape is 16 x 16 with 4 bits per pixel. With colors_listed at 0 the table has
    // the full size for the depth.
    int width = 16, height = 16, bits = 4;
    uint32_t colors_listed = 0;
};

// An icon image: header (height doubled), table, colour rows, mask rows.
std::string icon_image(const IconShape &shape)
{
    // 4 bits give 1 << 4 = 16 entries, and 24 or 32 bits give none. A listed count replaces
    // either.
    const unsigned colors = shape.colors_listed ? shape.colors_listed : shape.bits <= 8 ? 1u << shape.bits : 0u;
    std::string out;
    put32(out, 40);
    put32(out, uint32_t(shape.width));
    // The height field counts the colour rows and the mask rows together, so 16 becomes 32.
    put32(out, uint32_t(shape.height * 2));
    put16(out, 1);
    put16(out, unsigned(shape.bits));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, shape.colors_listed);
    put32(out, 0);
    for (unsigned i = 0; i < colors; i++)
        put32(out, i * 0x010101u);
    // Rows are padded to four bytes. 16 pixels of 4 bits take 8 bytes, and the 2 bytes of a mask
    // row become 4.
    const size_t color_row = size_t(mw_dib_row_stride(uint64_t(shape.width), unsigned(shape.bits)));
    const size_t mask_row = size_t(mw_dib_row_stride(uint64_t(shape.width), 1));
    // Each row is filled with a value of its own, colour rows from 0x10 and mask rows from 0x80,
    // so a test can tell from one byte which row a pointer has reached.
    for (int y = 0; y < shape.height; y++)
        out += std::string(color_row, char(0x10 + y));
    for (int y = 0; y < shape.height; y++)
        out += std::string(mask_row, char(0x80 + y));
    return out;
}

// Wraps an image in a file with a single entry. The 6-byte header and the 16-byte entry make 22,
// which is the image offset written last. A count of 0 still leaves the entry in place.
std::string icon_file(const std::string &image, unsigned type = 1, unsigned count = 1)
{
    std::string out;
    put16(out, 0);
    put16(out, type);
    put16(out, count);
    out += std::string(8, '\0'); // width, height, colours, reserved, planes, bit count
    put32(out, uint32_t(image.size()));
    put32(out, 22);
    return out + image;
}

TEST(IconFiles, TheFirstImageIsFoundByNameAndLocated)
{
    test_support::TempDir dir;
    test_support::write_file(dir.file("app.ico"), icon_file(icon_image({})));
    WcIconImage icon;
    // The name is given without ".ico", which the reader adds.
    ASSERT_EQ(wc_icon_read_file(dir.file("app").c_str(), &icon), 0);
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 16);
    EXPECT_EQ(icon.bit_count, 4);
    EXPECT_EQ(icon.planes, 1);
    EXPECT_EQ(icon.color_count, 16);
    EXPECT_EQ(icon.color_row_bytes, 8u);
    EXPECT_EQ(icon.mask_row_bytes, 4u);
    const auto *image = static_cast<const unsigned char *>(icon.data);
    // The positions add up from the image start: 40 bytes of header, 16 colours of 4 bytes = 64,
    // then 16 rows of 8 bytes = 128 up to the mask.
    EXPECT_EQ(icon.colors, image + 40);
    EXPECT_EQ(icon.color_bits, image + 40 + 64);
    EXPECT_EQ(icon.color_bits[0], 0x10);
    EXPECT_EQ(icon.color_bits[8 * 15], 0x10 + 15);
    EXPECT_EQ(icon.mask_bits, image + 40 + 64 + 8 * 16);
    EXPECT_EQ(icon.mask_bits[4 * 15], 0x80 + 15);
    wc_icon_image_free(&icon);
    EXPECT_EQ(icon.data, nullptr);
    EXPECT_EQ(wc_icon_read_file(dir.file("missing").c_str(), &icon), -1);
}

class IconMembers : public library_test::LibraryTest {
protected:
    void TearDown() override
    {
        sm_l_close_all();
        LibraryTest::TearDown();
    }
};

TEST_F(IconMembers, AnIconInALibraryIsReadAndItsCopyRemoved)
{
    KLIB *library = library_test::create_library(path("icons.lib"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library_test::put(library, "tool.ico", icon_file(icon_image({32, 32, 8, 0}))), 0);
    // The library is released and closed here, and then opened again by path through sm_l_open for
    // the search by name.
    EXPECT_EQ(kw_lib_release(library, "tool.ico"), 0);
    kw_lib_close(library);
    ASSERT_GT(sm_l_open(path("icons.lib").c_str()), 0);

    // Temporary copies go to a folder of their own, to be counted.
    test_support::TempDir temp;
    test_support::EnvGuard env;
    env.set("TMP", temp.path().c_str());
    int temporary = 0;
    const char *copy = mw_find_file_or_member_copy("tool", ".ico", &temporary);
    ASSERT_NE(copy, nullptr);
    // The value 1 tells the caller that the file is a temporary copy which it has to remove. The
    // test does so at once, so that the last check counts only what wc_icon_read_file leaves
    // behind.
    EXPECT_EQ(temporary, 1);
    sm_file_remove(copy);

    WcIconImage icon;
    ASSERT_EQ(wc_icon_read_file("tool", &icon), 0);
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.bit_count, 8);
    wc_icon_image_free(&icon);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

TEST(IconFiles, ShapesThatAreTaken)
{
    // The 24-bit and 32-bit shapes have no colour table, and the last shape lists 20 colours where
    // 8 bits would allow 256.
    for (IconShape shape : std::vector<IconShape>{{32, 32, 1, 0}, {48, 48, 8, 0}, {256, 256, 32, 0}, {1, 1, 24, 0}, {16, 16, 8, 20}}) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.bits));
        const std::string file = icon_file(icon_image(shape));
        WcIconImage icon;
        ASSERT_EQ(wc_icon_parse_file(file.data(), file.size(), &icon), 0);
        EXPECT_EQ(icon.width, shape.width);
        EXPECT_EQ(icon.bit_count, shape.bits);
    }
}

// Writes a little-endian value over some bytes of a copy, so the good file can be used again for
// the next case. The 16-bit fields need a size of 2, otherwise their neighbour would be
// overwritten.
std::string patched(std::string bytes, size_t at, uint32_t value, int size = 4)
{
    for (int i = 0; i < size; i++)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(IconFiles, DamagedFilesGiveNoIcon)
{
    // The good image has 40 + 64 + 128 + 64 = 296 bytes, and the file 318. Each case breaks one
    // thing in it: with 40 in the height field there are 20 rows, which need 40 + 64 + 160 + 80 =
    // 344 bytes.
    const std::string good = icon_file(icon_image({}));
    constexpr size_t kImage = 22; // header and first entry
    struct Case {
        std::string name, bytes;
    };
    std::vector<Case> cases = {
        {"a cursor file (type 2)", icon_file(icon_image({}), 2)},
        {"no entries", icon_file(icon_image({}), 1, 0)},
        {"image size below a header", patched(good, 14, 39)},
        {"image size past the file", patched(good, 14, uint32_t(good.size()))},
        {"image size over the limit", patched(good, 14, 0x7FFFFFFF)},
        {"image offset past the file", patched(good, 18, 0xFFFFFFF0)},
        {"header size below 40", patched(good, kImage, 12)},
        {"header size past the image", patched(good, kImage, 4000)},
        {"width 0", patched(good, kImage + 4, 0)},
        {"width 257", patched(good, kImage + 4, 257)},
        {"negative height", patched(good, kImage + 8, uint32_t(-32))},
        {"height 1 (no colour rows)", patched(good, kImage + 8, 1)},
        {"height 2 x 257", patched(good, kImage + 8, 514)},
        {"two bits per pixel", patched(good, kImage + 14, 2, 2)},
        {"sixteen bits per pixel", patched(good, kImage + 14, 16, 2)},
        {"compressed", patched(good, kImage + 16, 1)},
        {"colours listed over 256", patched(good, kImage + 32, 300)},
        {"colour table pushing the mask out", patched(good, kImage + 32, 200)},
        {"more rows than the image holds", patched(good, kImage + 8, 40)},
        {"a PNG image", icon_file(std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'))},
    };
    // Cuts inside the 6-byte header, right behind it, one byte before the end of the entry, before
    // the image, inside the image header and before the last mask byte.
    for (size_t at : {size_t(0), size_t(5), size_t(6), size_t(21), kImage, kImage + 39, good.size() - 1})
        cases.push_back({"cut at " + std::to_string(at), good.substr(0, at)});

    test_support::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WcIconImage icon;
        EXPECT_EQ(wc_icon_parse_file(c.bytes.data(), c.bytes.size(), &icon), -1);
        test_support::write_file(dir.file("bad.ico"), c.bytes);
        EXPECT_EQ(wc_icon_read_file(dir.file("bad.ico").c_str(), &icon), -1);
        // A failed read leaves no data, so there is nothing for the caller to free.
        EXPECT_EQ(icon.data, nullptr);
    }
}

} // namespace
