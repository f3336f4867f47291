// Icons and BMPs that picc draws from text: every pixel depth reads back through the icon and BMP
// readers with its colours, its table and, for an icon, the mask where the source says "none".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/wc_icon.h"
#include "tests/foundation/test_support.h"
#include "tests/mswin/picture_support.h"
#include "tests/support/child_process.h"

namespace {

using namespace picture_test;

// Five pixels wide (rows padded at every depth), three high; "." shows through.
const char *const kSource = "# a test picture\n"
                            "colour . none\n"
                            "colour k 102030\n"
                            "colour w f0e0d0\n"
                            "k.w.k\n"
                            "kkwww\n"
                            "..w..\n";

// Runs the built picc tool and returns its result, which the tests compare with 0 for success and
// 1 or 2 for refusals. Its output and error text land in out.txt and err.txt of the test's folder,
// where they can be read when a run fails.
int picc(const std::vector<std::string> &arguments, const test_support::TempDir &dir)
{
    return test_support::run_program(VNT_TEST_BINARY_DIR "/tools/picc", arguments, {}, dir.file("out.txt"),
                                      dir.file("err.txt"));
}

// The colour of the pixel at (x, y from the top) of a DIB's colour rows, as 0xRRGGBB.
uint32_t colour_at(const WcIconImage &icon, int x, int y)
{
    // Rows are stored bottom first, so y = 0 of a picture three high is stored row 2.
    const unsigned char *row = icon.color_bits + icon.color_row_bytes * size_t(icon.height - 1 - y);
    if (icon.bit_count >= 24) {
        // Three or four bytes a pixel, in the order blue, green, red; a fourth byte is left out of
        // the result.
        const unsigned char *p = row + size_t(x) * size_t(icon.bit_count / 8);
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    const size_t bit = size_t(x) * size_t(icon.bit_count);
    // The leftmost pixel sits in the high bits. At 4 bits, x = 1 starts at bit 4 of byte 0, so the
    // shift is 0 and the low half is taken.
    const unsigned index = (row[bit / 8] >> (8 - icon.bit_count - int(bit % 8))) & ((1u << icon.bit_count) - 1);
    const unsigned char *entry = icon.colors + index * 4;
    return uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0];
}

// True where the mask bit is set, which means the background shows through. The mask has one bit a
// pixel at every colour depth, bottom row first and leftmost pixel in the high bit.
bool masked(const WcIconImage &icon, int x, int y)
{
    const unsigned char *row = icon.mask_bits + icon.mask_row_bytes * size_t(icon.height - 1 - y);
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

TEST(PiccPictures, IconsOfEveryDepthReadBackWithTheirMask)
{
    test_support::TempDir dir;
    test_support::write_file(dir.file("pic.txt"), kSource);
    // One bit a pixel holds two colours: the transparent one and black.
    std::string mono = kSource;
    // The colour line goes first; otherwise the loop below would turn its "w" into a second
    // definition of "k".
    mono.replace(mono.find("colour w f0e0d0\n"), 16, "");
    for (size_t at = mono.find('w'); at != std::string::npos; at = mono.find('w', at))
        mono[at] = 'k';
    test_support::write_file(dir.file("mono.txt"), mono);
    const std::vector<std::string> rows = {"k.w.k", "kkwww", "..w.."};
    for (int bits : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bits);
        const std::string source = dir.file(bits == 1 ? "mono.txt" : "pic.txt");
        ASSERT_EQ(picc({"--bits", std::to_string(bits), source, dir.file("pic.ico")}, dir), 0);
        WcIconImage icon;
        ASSERT_EQ(wc_icon_read_file(dir.file("pic.ico").c_str(), &icon), 0);
        EXPECT_EQ(icon.width, 5);
        EXPECT_EQ(icon.height, 3);
        EXPECT_EQ(icon.bit_count, bits);
        // The transparent colour takes a table entry too, so the full source needs three; 24 and
        // 32 bits have no table.
        EXPECT_EQ(icon.color_count, bits == 1 ? 2 : bits <= 8 ? 3 : 0);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 5; x++) {
                const char c = rows[size_t(y)][size_t(x)];
                // A transparent pixel is expected to be black in the colour rows as well as
                // masked, since icon drawing combines the colour with the background by XOR and
                // black leaves it unchanged.
                const uint32_t shown = c == '.' ? 0u : c == 'k' || bits == 1 ? 0x102030u : 0xf0e0d0u;
                EXPECT_EQ(masked(icon, x, y), c == '.') << x << "," << y;
                EXPECT_EQ(colour_at(icon, x, y), shown) << x << "," << y;
            }
        if (bits == 32) { // the bottom row "..w..": transparent, then opaque
            // Byte 3 of each four is the alpha, and the first stored row is the bottom one.
            EXPECT_EQ(icon.color_bits[3], 0);
            EXPECT_EQ(icon.color_bits[2 * 4 + 3], 0xFF);
        }
        wc_icon_image_free(&icon);
    }
}

TEST(PiccPictures, BmpsOfEveryDepthAndTheRefusals)
{
    test_support::TempDir dir;
    test_support::write_file(dir.file("pic.txt"), "colour k 102030\ncolour w f0e0d0\nkww\nwkk\n");
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(picc({"--bits", std::to_string(bits), dir.file("pic.txt"), dir.file("pic.bmp")}, dir), 0);
        const std::string bytes = test_support::read_file(dir.file("pic.bmp"));
        // 54 is the 14-byte file header plus the 40-byte info header, so the header read below
        // stays inside the data.
        ASSERT_GT(bytes.size(), 54u);
        const void *packed = bytes.data() + 14;
        const WcBitmapInfoHeader h = header_of(packed);
        EXPECT_EQ(h.width, 3);
        EXPECT_EQ(h.height, 2);
        EXPECT_EQ(h.bit_count, unsigned(bits));
        for (int x = 0; x < 3; x++) {
            const uint32_t value = pixel(packed, x, 0);
            // Row 0 is "kww". Up to 8 bits the pixel is a table index; at 24 bits it is already
            // the colour.
            EXPECT_EQ(bits <= 8 ? table_entry(packed, int(value)) : value, x == 0 ? 0x102030u : 0xf0e0d0u) << x;
        }
    }
    // The pixel() helper covers table depths and 24 bits, so the 32-bit file is compared byte by
    // byte.
    ASSERT_EQ(picc({"--bits", "32", dir.file("pic.txt"), dir.file("pic.bmp")}, dir), 0);
    const std::string wide = test_support::read_file(dir.file("pic.bmp"));
    ASSERT_EQ(wide.size(), 54u + 2 * 12);
    EXPECT_EQ(header_of(wide.data() + 14).bit_count, 32u);
    // A row is 3 pixels of 4 bytes, so the top row starts 12 bytes after the headers. Opaque
    // pixels carry alpha 0xFF.
    EXPECT_EQ(wide.substr(54 + 12, 8), std::string("\x30\x20\x10\xff\xd0\xe0\xf0\xff", 8)) << "the top row, last";
    test_support::write_file(dir.file("clear.txt"), kSource);
    EXPECT_EQ(picc({dir.file("clear.txt"), dir.file("clear.bmp")}, dir), 1) << "a BMP has no transparency";
    EXPECT_EQ(picc({"--bits", "1", dir.file("clear.txt"), dir.file("clear.ico")}, dir), 1) << "three colours";
    // An unsupported depth gives 2, unlike the 1 for a picture that doesn't fit the requested
    // format.
    EXPECT_EQ(picc({"--bits", "16", dir.file("pic.txt"), dir.file("pic.bmp")}, dir), 2);
}

} // namespace
