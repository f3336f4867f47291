// The BMP and GIF readers: pictures written by the tests read back pixel for pixel, GIF colour
// tables and bit depths, interlaced row order, LZW streams that end early or turn corrupt, and
// one table of damaged files that must all answer null without reading or writing outside
// their blocks.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"
#include "tests/foundation/test_support.h"
#include "tests/mswin/picture_support.h"

namespace {

using namespace picture_test;

using PictureReaders = PictureFiles;

// Writes small BMP and GIF files, reads them back through the library and compares the resulting
// bitmap blocks with what went in. Test pixels come from a fixed formula or a literal list, the
// picture helpers turn them into file bytes, and the Locked wrapper gives access to the block a
// reader returned. Pictures that are valid, cut short in their image data or corrupt in their
// codes must still give a block, so each test asserts that before looking at pixels. Files with
// broken headers, tables or sizes must give null instead.
std::vector<uint8_t> pattern(int width, int height, int colors)
{
    std::vector<uint8_t> pixels;
    // The remainder keeps each value below colors, so it is a valid table index. The product term
    // makes rows differ by more than a shift: with 251 colours, x = 4 and y = 2 give 28 + 6 + 1 =
    // 35.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels.push_back(uint8_t((x * 7 + y * 3 + (x / 3) * (y / 2)) % colors));
    return pixels;
}

TEST_F(PictureReaders, BmpWrittenByTheTestReadsBack)
{
    const std::vector<std::vector<uint32_t>> rows = {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x010203}};
    const std::string packed = dib(3, 2, 24, {}, rows);
    Locked read(mw_bitmap_read_bmp(write("true.bmp", bmp_file(packed))));
    ASSERT_TRUE(read);
    // The block must equal the packed bitmap byte for byte, header included; only the file header
    // in front of it is gone.
    EXPECT_EQ(std::string(static_cast<const char *>(read.dib()), packed.size()), packed);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(pixel(read.dib(), x, y), rows[size_t(y)][size_t(x)]);

    // Five pixels of 4 bits end in the middle of a byte, and the row is then padded to four bytes,
    // so a wrong stride would show from the second row on.
    const std::string indexed = dib(5, 3, 4, {0x000000, 0xFF0000, 0x00FF00}, {{0, 1, 2, 1, 0}, {2, 2, 2, 2, 2}, {1, 0, 1, 0, 1}});
    Locked small(mw_bitmap_read_bmp(write("small.bmp", bmp_file(indexed))));
    ASSERT_TRUE(small);
    EXPECT_EQ(pixel(small.dib(), 1, 0), 1u);
    EXPECT_EQ(pixel(small.dib(), 4, 2), 1u);
    EXPECT_EQ(table_entry(small.dib(), 1), 0xFF0000u);
}

TEST_F(PictureReaders, GifTableSizesGiveOneFourAndEightBits)
{
    struct Case {
        size_t colors;
        unsigned bits;
        size_t table; // entries the file stores: a power of two
    };
    // The stored table decides the depth, not the colours in use: 5 colours need a table of 8,
    // which does not fit 1 bit and so becomes 4 bits.
    for (const Case &c : std::vector<Case>{{2, 1, 2}, {5, 4, 8}, {64, 8, 64}}) {
        SCOPED_TRACE(c.colors);
        Gif gif;
        gif.width = 13;
        gif.height = 6;
        gif.global = grey_ramp(c.table);
        gif.pixels = pattern(gif.width, gif.height, int(c.colors));
        Locked read(mw_gif_read(write("colors.gif", gif.build())));
        ASSERT_TRUE(read);
        const WcBitmapInfoHeader h = header_of(read.dib());
        EXPECT_EQ(h.bit_count, c.bits);
        EXPECT_EQ(h.width, 13);
        EXPECT_EQ(h.height, 6);
        // The block has room for every index of its depth, while the important count keeps the
        // file's table size: 16 and 8 for the 5-colour case.
        EXPECT_EQ(h.clr_used, 1u << c.bits);
        EXPECT_EQ(h.clr_important, c.table);
        // Entry 1 has red 1, green 2 and blue 254, all different, so swapped red and blue would be
        // noticed.
        EXPECT_EQ(table_entry(read.dib(), 1), uint32_t(1 << 16 | 2 << 8 | 254));
        for (int y = 0; y < gif.height; y++)
            for (int x = 0; x < gif.width; x++)
                ASSERT_EQ(pixel(read.dib(), x, y), gif.pixels[size_t(y * gif.width + x)]) << x << "," << y;
    }
}

TEST_F(PictureReaders, LongGifStreamsGrowTheCodeWidthAndClearTheTable)
{
    Gif gif;
    gif.width = 300;
    gif.height = 200; // enough codes to fill the 4096-entry table more than once
    gif.global = grey_ramp(256);
    gif.pixels = pattern(gif.width, gif.height, 251);
    Locked read(mw_gif_read(write("long.gif", gif.build())));
    ASSERT_TRUE(read);
    for (int y = 0; y < gif.height; y++)
        for (int x = 0; x < gif.width; x++)
            ASSERT_EQ(pixel(read.dib(), x, y), gif.pixels[size_t(y * gif.width + x)]) << x << "," << y;
}

TEST_F(PictureReaders, InterlacedRowsComeInFourPasses)
{
    // Each stream row is filled with its own number, so a pixel read back tells which stream row
    // landed there.
    Gif gif;
    gif.width = 3;
    gif.height = 10;
    gif.interlaced = true;
    gif.global = grey_ramp(16);
    for (int stream_row = 0; stream_row < 10; stream_row++)
        for (int x = 0; x < 3; x++)
            gif.pixels.push_back(uint8_t(stream_row));
    Locked read(mw_gif_read(write("interlaced.gif", gif.build())));
    ASSERT_TRUE(read);
    // The passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}; // image rows in the order written
    for (int stream_row = 0; stream_row < 10; stream_row++)
        EXPECT_EQ(pixel(read.dib(), 1, order[stream_row]), uint32_t(stream_row)) << stream_row;

    // An image lower than a pass's first row passes that pass by.
    gif.height = 3;
    // The first nine pixels are stream rows 0, 1 and 2. With three image rows the pass starting at
    // row 4 has none, so they land on rows 0, 2 and 1.
    gif.pixels.resize(9);
    Locked low(mw_gif_read(write("low.gif", gif.build())));
    ASSERT_TRUE(low);
    EXPECT_EQ(pixel(low.dib(), 0, 0), 0u);
    EXPECT_EQ(pixel(low.dib(), 0, 2), 1u);
    EXPECT_EQ(pixel(low.dib(), 0, 1), 2u);
}

TEST_F(PictureReaders, ALocalTableAloneIsUsed)
{
    Gif gif;
    gif.width = 4;
    gif.height = 2;
    // No global table is set, so the colours can come only from here; two entries make a 1-bit
    // picture.
    gif.local = {{255, 0, 0}, {0, 0, 255}};
    gif.pixels = {0, 1, 1, 0, 1, 1, 0, 0};
    Locked read(mw_gif_read(write("local.gif", gif.build())));
    ASSERT_TRUE(read);
    EXPECT_EQ(header_of(read.dib()).bit_count, 1);
    EXPECT_EQ(table_entry(read.dib(), 0), 0xFF0000u);
    EXPECT_EQ(table_entry(read.dib(), 1), 0x0000FFu);
    EXPECT_EQ(pixel(read.dib(), 1, 0), 1u);
    EXPECT_EQ(pixel(read.dib(), 3, 1), 0u);
}

TEST_F(PictureReaders, ExtensionsBeforeTheImageArePassedBy)
{
    Gif gif;
    gif.width = 2;
    gif.height = 2;
    gif.global = grey_ramp(4);
    gif.pixels = {3, 2, 1, 0};
    // The first piece needs its length of 8 because its zero bytes would end a C string. The
    // second is a comment in two sub-blocks, 5 and 3 bytes long, so the reader has to follow the
    // chain up to the zero length. The literal is split before "abc" because those letters would
    // otherwise be read as part of the hex escape.
    gif.before_image = std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8) + "\x21\xFE\x05hello\x03" "abc" + std::string(1, '\0');
    Locked read(mw_gif_read(write("extensions.gif", gif.build())));
    ASSERT_TRUE(read);
    EXPECT_EQ(pixel(read.dib(), 0, 0), 3u);
    EXPECT_EQ(pixel(read.dib(), 1, 1), 0u);
}

TEST_F(PictureReaders, AStreamThatEndsEarlyKeepsItsRows)
{
    Gif gif;
    gif.width = 40;
    gif.height = 30;
    gif.global = grey_ramp(16);
    gif.pixels = pattern(gif.width, gif.height, 16);
    const std::string whole = gif.build();
    // The image data cut in its first sub-block, after enough codes for some rows.
    const size_t data_at = whole.size() - 1 - lzw_encode(5, gif.pixels).size();
    const std::string cut = whole.substr(0, data_at + 2 + 200);
    Locked read(mw_gif_read(write("cut.gif", cut)));
    ASSERT_TRUE(read);
    for (int x = 0; x < gif.width; x++)
        EXPECT_EQ(pixel(read.dib(), x, 0), gif.pixels[size_t(x)]);
    // The pattern has 35 + 87 + 14 = 136 here, which is 8 modulo 16, so a 0 shows that the row was
    // not reached.
    EXPECT_EQ(pixel(read.dib(), 5, 29), 0u); // never written
}

// Codes a decoder must take as the end of the image: the rows before them stay.
TEST_F(PictureReaders, CorruptCodesEndTheImageKeepingItsRows)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> codes; // code, width
        uint32_t first_pixel;                    // 0 when nothing was written
    };
    // Code size 2: clear 4, end 5, first free code 6.
    const std::vector<Case> cases = {
        {"a code above the next free code", {{4, 3}, {1, 3}, {7, 3}, {1, 3}}, 1},
        {"the next free code with nothing before it", {{4, 3}, {6, 3}, {1, 3}}, 0},
        {"the next free code right after a clear code", {{4, 3}, {1, 3}, {4, 3}, {6, 3}, {2, 3}}, 1},
    };
    // Codes are 3 bits wide, one more than the code size. In the first case code 1 writes a pixel
    // and 7 is then above 6. In the others 6 would repeat the previous string, but there is none:
    // nothing came before, or the clear code dropped it. The codes that follow are not 0, so a
    // decoder that carried on would leave a visible pixel.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CodeWriter writer;
        for (auto [code, width] : c.codes)
            writer.emit(code, width);
        Gif gif;
        gif.width = 4;
        gif.height = 2;
        gif.global = grey_ramp(4);
        // The image data starts with the code size byte, followed by the sub-blocks.
        gif.data = std::string(1, '\2') + writer.blocks();
        Locked read(mw_gif_read(write("corrupt.gif", gif.build())));
        ASSERT_TRUE(read);
        EXPECT_EQ(pixel(read.dib(), 0, 0), c.first_pixel);
        EXPECT_EQ(pixel(read.dib(), 1, 0), 0u); // nothing after the corrupt code
        EXPECT_EQ(pixel(read.dib(), 3, 1), 0u);
    }
}

TEST_F(PictureReaders, PixelsAfterTheLastRowAreDropped)
{
    for (bool interlaced : {false, true}) {
        Gif gif;
        gif.width = 5;
        gif.height = 3;
        gif.interlaced = interlaced;
        gif.global = grey_ramp(4);
        // The image takes 15 pixels and 4000 more follow. Written on, they would run past the
        // block, and in the interlaced case there is no further pass to place them in.
        std::vector<uint8_t> pixels(size_t(5 * 3 + 4000), 3);
        gif.data = lzw_encode(2, pixels);
        Locked read(mw_gif_read(write("overlong.gif", gif.build())));
        ASSERT_TRUE(read);
        EXPECT_EQ(pixel(read.dib(), 4, 2), 3u);
    }
}

TEST_F(PictureReaders, GifsWithoutAnImageOrWithABadCodeSizeFail)
{
    Gif comment_only;
    comment_only.global = grey_ramp(2);
    std::string bytes = comment_only.build();
    // The search starts behind the 6-byte signature and the 7-byte screen descriptor, so a comma
    // value among those bytes is not taken for the image.
    const size_t image_at = bytes.find(',', 13);
    bytes = bytes.substr(0, image_at) + "\x21\xFE\x02hi" + std::string(1, '\0') + ";";
    EXPECT_EQ(mw_gif_read(write("comment.gif", bytes)), nullptr);

    // GIF code sizes run from 2 to 8, so these lie on either side of the range. The sub-block
    // behind them is well formed, leaving the size as the fault.
    for (int size : {1, 10}) {
        Gif gif;
        gif.global = grey_ramp(2);
        gif.pixels = {1};
        gif.data = std::string(1, char(size)) + std::string("\x01\x00\x00", 3);
        EXPECT_EQ(mw_gif_read(write("size.gif", gif.build())), nullptr) << size;
    }

    // With neither a global nor a local table the pixels have no colours to refer to.
    Gif no_table;
    no_table.pixels = {0};
    EXPECT_EQ(mw_gif_read(write("notable.gif", no_table.build())), nullptr);
    EXPECT_EQ(mw_gif_read(dir.file("missing.gif").c_str()), nullptr);
    EXPECT_EQ(mw_bitmap_read_bmp(dir.file("missing.bmp").c_str()), nullptr);
}

std::vector<uint32_t> grey_ramp_table()
{
    std::vector<uint32_t> table;
    for (uint32_t i = 0; i < 256; i++)
        table.push_back(i << 16 | i << 8 | i);
    return table;
}

// Overwrites four bytes, lowest first, as both formats store their numbers. The string comes in by
// value, so the caller's good file stays intact for the next case; at + 3 must lie inside it.
std::string with32(std::string bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}
std::string with16(std::string bytes, size_t at, unsigned value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char((value >> 8) & 0xFF);
    return bytes;
}

TEST_F(PictureReaders, DamagedFilesAnswerNull)
{
    const std::string packed = dib(4, 4, 8, grey_ramp_table(), std::vector<std::vector<uint32_t>>(4, std::vector<uint32_t>(4, 7)));
    const std::string bmp = bmp_file(packed);
    Gif gif;
    gif.width = 4;
    gif.height = 4;
    gif.global = grey_ramp(4);
    gif.local = grey_ramp(2);
    gif.pixels = std::vector<uint8_t>(16, 1);
    const std::string good_gif = gif.build();
    // The four global colours take 4 * 3 = 12 bytes. From here, width is at + 4, height at + 6,
    // the flags at + 8 and the local table at + 9.
    constexpr size_t kDescriptor = 13 + 12 + 1; // behind the screen, the global table and ','

    struct Case {
        std::string name;
        bool is_gif;
        std::string bytes;
    };
    // Most cases change one field of a good file, so a failure points to one check. 14 + 39 is one
    // byte short of both headers, 5 rows need 20 bytes where 16 are stored, and 0xFFFFFFFF is -1
    // as a width. 65535 * 65535 is 4294836225, too large for a signed 32-bit size.
    std::vector<Case> cases = {
        {"file size below the file header", false, with32(bmp, 2, 10)},
        {"file size below both headers", false, with32(bmp, 2, 14 + 39)},
        {"file size over the limit", false, with32(bmp, 2, 0xFFFFFFFF)},
        {"file shorter than its size", false, bmp.substr(0, bmp.size() - 1)},
        {"info header below 40 bytes", false, with32(bmp, 14, 12)},
        {"info header beyond the block", false, with32(bmp, 14, 5000)},
        {"colour table beyond the block", false, with32(bmp_file(dib(4, 1, 8, {1, 2}, {{1, 1, 1, 1}})), 14 + 32, 200)},
        {"colours listed over 256", false, with32(bmp, 14 + 32, 257)},
        {"rows beyond the block", false, with32(bmp, 14 + 8, 5)},
        {"width and height over the limit", false, with32(with32(bmp, 14 + 4, 65535), 14 + 8, 65535)},
        {"zero width", false, with32(bmp, 14 + 4, 0)},
        {"negative width", false, with32(bmp, 14 + 4, 0xFFFFFFFF)},
        {"unknown bit count", false, with16(bmp, 14 + 14, 7)},
        {"two planes", false, with16(bmp, 14 + 12, 2)},
        {"unknown compression", false, with32(bmp, 14 + 16, 9)},
        {"not BM", false, "BX" + bmp.substr(2)},
        {"not GIF", true, "GIX" + good_gif.substr(3)},
        {"GIF of 65535 by 65535", true, with16(with16(good_gif, kDescriptor + 4, 65535), kDescriptor + 6, 65535)},
        {"GIF of zero width", true, with16(good_gif, kDescriptor + 4, 0)},
        {"GIF of zero height", true, with16(good_gif, kDescriptor + 6, 0)},
        {"GIF trailer before the image", true, good_gif.substr(0, 13 + 12) + ";"},
    };
    // Every header boundary, and a byte into each.
    for (size_t at : {0, 1, 2, 6, 13, 14, 18, 53, 54, 54 + 512, 54 + 1024, 54 + 1024 + 15})
        cases.push_back({"BMP cut at " + std::to_string(at), false, bmp.substr(0, std::min(at, bmp.size() - 1))});
    // The two-colour local table takes 6 bytes, so + 14 cuts its last byte and + 15 keeps it whole
    // but drops the code size. The casts give the list one element type, which the loop needs.
    for (size_t at : {size_t(0), size_t(3), size_t(6), size_t(10), size_t(12), size_t(13), size_t(20), kDescriptor - 1, kDescriptor, kDescriptor + 4, kDescriptor + 8, kDescriptor + 9, kDescriptor + 14, kDescriptor + 15})
        cases.push_back({"GIF cut at " + std::to_string(at), true, good_gif.substr(0, at)});

    // Each file goes through the reader of its format and through the general one, which must
    // refuse it too; the file name has no extension to hint at the format.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const char *path = write("damaged", c.bytes);
        EXPECT_EQ((c.is_gif ? mw_gif_read : mw_bitmap_read_bmp)(path), nullptr);
        EXPECT_EQ(mw_bitmap_read_file(path), nullptr);
    }
}

} // namespace
