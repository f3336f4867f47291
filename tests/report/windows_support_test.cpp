// What the Windows printer and clipboard drivers and the window layer's callback work out
// without the window system: paper codes and custom sizes of a printer's device mode, packed
// bitmaps as metafile rows, BMP files, grey samples and the writer's own rows, the code pages'
// character sets and the printer's font cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "report/geometry/rw_geometry.h"
#include "report/windows/rw_windows.h"
#include "vnt/sm_memory.h"

namespace {

// A packed DIB built field by field, as the window layer's readers leave one in memory.
struct Dib {
    // The whole block in memory order: the 40-byte header, colour masks if given, the colour
    // table, then the pixel rows.
    std::vector<unsigned char> bytes;
    long stride = 0;
    int rows = 0;
    // Kept as an offset, not a pointer, because the vector may move its storage while the block
    // grows.
    std::size_t pixels_at = 0;

    // Fields go in strictly by position, so the order of the put calls is the layout itself. A
    // negative height makes a top-down bitmap. With used left at 0 the header gives no table
    // count, so a test with a shorter table hands the count to view() instead.
    Dib(int width, int height, int bits, std::vector<std::uint32_t> table = {}, std::uint32_t compression = 0,
        std::vector<std::uint32_t> masks = {}, std::uint32_t used = 0)
    {
        stride = rw_dib_stride(width, bits);
        // The header keeps the sign of the height; this count must be positive because it sizes
        // the pixel area and the image size field.
        rows = height < 0 ? -height : height;
        put32(40);
        put32(static_cast<std::uint32_t>(width));
        put32(static_cast<std::uint32_t>(height));
        put16(1);
        put16(static_cast<unsigned>(bits));
        put32(compression);
        put32(static_cast<std::uint32_t>(stride * rows));
        put32(0);
        put32(0);
        put32(used);
        put32(0);
        // The masks follow the header directly and come before any table, where a bit-fields
        // bitmap has them.
        for (std::uint32_t mask : masks)
            put32(mask);
        // Written low byte first, so an entry 0x00RRGGBB lies in memory as blue, green, red, zero.
        for (std::uint32_t entry : table) // 0x00RRGGBB
            put32(entry);
        // For 256 table entries and no masks this is 40 + 4 * 256 = 1064.
        pixels_at = bytes.size();
        // The added bytes are zero, so a pixel the test doesn't set is index 0 or black.
        bytes.resize(bytes.size() + static_cast<std::size_t>(stride * rows));
    }
    // Shifts the value out low byte first, so the block is little-endian whatever the machine's
    // own order.
    void put32(std::uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            bytes.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void put16(unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    // The stored row n (0 the first in memory).
    unsigned char *stored(int n) { return bytes.data() + pixels_at + static_cast<std::size_t>(n) * stride; }
    // Uses EXPECT rather than ASSERT because a fatal assertion can't return from a function with a
    // result. The tests keep the Dib alive for as long as they use its view.
    RwDibView view(int palette_entries = 0) const
    {
        RwDibView v;
        EXPECT_EQ(rw_dib_view(bytes.data(), bytes.size(), palette_entries, &v), 0);
        return v;
    }
};

// Moves the stream's position: it rewinds, then reads through to the end, so a caller that wants
// to read the stream afterwards must seek back first.
std::string stream_bytes(KFILE *file)
{
    const long size = kw_size(file);
    std::string out(static_cast<std::size_t>(size), '\0');
    kw_seek(file, 0, SEEK_SET);
    kw_read(file, out.data(), size);
    return out;
}

// What a writer puts into a file, read back.
template <typename Write> std::string file_text(Write write)
{
    // The temporary file is removed by the C library when it is closed below.
    std::FILE *out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    if (!out)
        return {};
    // The writer must leave the position at the end of what it wrote, since ftell gives the length
    // on the next line.
    EXPECT_EQ(write(out), 0);
    std::string result(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    EXPECT_EQ(std::fread(result.data(), 1, result.size(), out), result.size());
    std::fclose(out);
    return result;
}

std::string grey_hex(const RwDibView &view)
{
    return file_text([&](std::FILE *out) { return rw_dib_write_grey_hex(&view, out); });
}

std::string bmp_file(const RwDibView &view)
{
    return file_text([&](std::FILE *out) { return rw_dib_write_bmp(&view, out); });
}

// The differences of width and height are added, and the limit itself is outside: a sum of 2 still
// matches, a sum of 5 does not. Where several papers share a size, the first in the table wins.
TEST(RwWindowsPaper, LayoutsMatchTheTableWithinFiveTwips)
{
    struct Case {
        int width, height, code;
    } cases[] = {
        {12240, 15840, 1},  // Letter comes before Note and Letter Small
        {11906, 16838, 9},  // A4, two twips off its millimetres
        {11900, 16837, 0},  // 5 twips from A4 in sum: no longer A4
        {16838, 23811, 8},  // A3
        {15840, 12240, 0},  // a turned Letter is not in the table
        {8000, 9000, 0},
    };
    for (const Case &c : cases) {
        // No match is a null pointer, which the check below turns into code 0.
        const RwPaper *paper = rw_paper_match(c.width, c.height);
        EXPECT_EQ(paper ? paper->code : 0, c.code) << c.width << " x " << c.height;
    }
    EXPECT_STREQ(rw_paper_name(9), "210 x 297mm (A4)");
    EXPECT_EQ(rw_paper_name(99), nullptr);
    // A twip is 1/1440 inch and an inch is 254 tenths of a millimetre: 8000 * 254 / 1440 = 1411.1
    // and 9000 * 254 / 1440 = 1587.5. The second result, 1587, shows that the fraction is dropped
    // and not rounded up.
    EXPECT_EQ(rw_twips_to_tenth_mm(8000), 1411);
    EXPECT_EQ(rw_twips_to_tenth_mm(9000), 1587);
}

// One device mode is carried through the whole test, so each step starts from what the previous
// call left in it; the order of the calls matters.
TEST(RwWindowsPaper, DeviceModeTakesTheLayoutsPaperAndOrientation)
{
    RwLayout letter = rw_layout_unset();
    letter.paper_width = 12240;
    letter.paper_height = 15840;
    letter.orientation = 1;
    // Starts as a custom size with no paper code, so that choosing Letter has to clear the length
    // and width bits as well as set the code.
    RwDevModePaper mode{RW_DM_PAPERLENGTH | RW_DM_PAPERWIDTH, 0, 1000, 1000, RW_DM_PORTRAIT};
    EXPECT_TRUE(rw_paper_to_devmode(&letter, &mode));
    EXPECT_EQ(mode.paper_size, 1);
    // Compares the whole field mask, which proves that the custom size bits are gone and not
    // merely ignored.
    EXPECT_EQ(mode.fields, RW_DM_PAPERSIZE | RW_DM_ORIENTATION);
    EXPECT_EQ(mode.orientation, RW_DM_LANDSCAPE);
    // The result tells whether the mode was changed, so a second call with the same layout returns
    // false.
    EXPECT_FALSE(rw_paper_to_devmode(&letter, &mode)) << "nothing left to change";

    RwLayout custom = letter;
    custom.paper_width = 8000;
    custom.paper_height = 9000;
    // -1 is the unset value, as opposed to 0 for portrait and 1 for landscape.
    custom.orientation = -1;
    EXPECT_TRUE(rw_paper_to_devmode(&custom, &mode));
    EXPECT_EQ(mode.paper_size, 0) << "the code is cleared for a custom size";
    EXPECT_EQ(mode.paper_width, 1411);
    EXPECT_EQ(mode.paper_length, 1587);
    // The orientation bit is masked out of this check because the first call has already set it.
    EXPECT_EQ(mode.fields & (RW_DM_PAPERSIZE | RW_DM_PAPERLENGTH | RW_DM_PAPERWIDTH),
              static_cast<std::uint32_t>(RW_DM_PAPERLENGTH | RW_DM_PAPERWIDTH));
    EXPECT_EQ(mode.orientation, RW_DM_LANDSCAPE) << "an unset orientation leaves the printer's";

    char name[64];
    // Starts at a value that is neither portrait nor landscape, so the 0 checked below must have
    // been written by the call.
    int orientation = -1;
    RwDevModePaper a4{RW_DM_PAPERSIZE, 9, 0, 0, RW_DM_PORTRAIT};
    rw_paper_from_devmode(&a4, name, sizeof name, &orientation);
    EXPECT_STREQ(name, "210 x 297mm (A4)");
    EXPECT_EQ(orientation, 0);
    // The mode still holds 1411 by 1587 tenths of a millimetre and landscape, hence the name with
    // one decimal and orientation 1.
    rw_paper_from_devmode(&mode, name, sizeof name, &orientation);
    EXPECT_STREQ(name, "141.1 x 158.7 mm (Printer)");
    EXPECT_EQ(orientation, 1);

    // The printer's own size read back parses into the layout it came from, to a twip or two.
    RwLayout back = rw_layout_unset();
    ASSERT_EQ(rw_layout_parse(&back, orientation, name, nullptr, nullptr, nullptr, nullptr), 0);
    rw_layout_resolve(&back, 0, 0);
    // The name holds only tenths of a millimetre: 141.1 mm is about 7999.4 twips and 158.7 mm
    // about 8997.2, so an exact comparison would fail.
    EXPECT_NEAR(back.paper_width, 8000, 5);
    EXPECT_NEAR(back.paper_height, 9000, 5);
}

// Bytes per row round the bits up to whole bytes, and the stride rounds those up to a multiple of
// four: 33 pixels of 1 bit need 5 bytes and a stride of 8. A zero or negative width gives 0 for
// both.
TEST(RwWindowsDib, RowsAndStrides)
{
    struct Case {
        long width;
        int bits;
        long bytes, stride;
    } cases[] = {
        {9, 1, 2, 4}, {8, 1, 1, 4}, {33, 1, 5, 8}, {3, 4, 2, 4}, {5, 8, 5, 8},
        {3, 16, 6, 8}, {3, 24, 9, 12}, {1, 32, 4, 4}, {0, 8, 0, 0}, {-4, 24, 0, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rw_dib_bytes_per_row(c.width, c.bits), c.bytes) << c.width << "x" << c.bits;
        EXPECT_EQ(rw_dib_stride(c.width, c.bits), c.stride) << c.width << "x" << c.bits;
    }
}

TEST(RwWindowsDib, AHeaderThatPromisesMoreThanTheBlockIsRefused)
{
    // With no count in the header an 8-bit bitmap has a full table of 256 entries, so all of them
    // are supplied. The block is 40 + 1024 + 16 = 1080 bytes.
    Dib dib(4, 4, 8, std::vector<std::uint32_t>(256));
    RwDibView view;
    EXPECT_EQ(rw_dib_view(dib.bytes.data(), dib.bytes.size(), 0, &view), 0);
    // One byte less than the rows need is enough to be refused.
    EXPECT_EQ(rw_dib_view(dib.bytes.data(), dib.bytes.size() - 1, 0, &view), -1) << "a row cut short";
    // The same view was filled by the successful call before, so a failure has to reset it and not
    // leave the old pointer.
    EXPECT_EQ(view.pixels, nullptr);
    std::vector<unsigned char> tall = dib.bytes;
    // Byte 8 is the low byte of the height, after the header size and the width at four bytes
    // each.
    tall[8] = 200; // 200 rows in a block of 4
    EXPECT_EQ(rw_dib_view(tall.data(), tall.size(), 0, &view), -1);
    std::vector<unsigned char> odd = dib.bytes;
    // Byte 14 is the low byte of the bits per pixel, after the two-byte plane count at 12.
    odd[14] = 7; // 7 bits a pixel
    EXPECT_EQ(rw_dib_view(odd.data(), odd.size(), 0, &view), -1);
    EXPECT_EQ(rw_dib_view(dib.bytes.data(), 20, 0, &view), -1) << "shorter than a header";
    // Compressed rows are not decoded: zero rows stand in, the header and table still checked.
    Dib rle(4, 2, 8, {0xffffff}, RW_DIB_RLE8, {}, 1);
    // Leaves 6 bytes where two uncompressed rows would take 8, so the length check for plain rows
    // must not apply here.
    rle.bytes.resize(rle.pixels_at + 6);
    ASSERT_EQ(rw_dib_view(rle.bytes.data(), rle.bytes.size(), 0, &view), 0);
    EXPECT_EQ(rw_dib_grey(&view, 0, 0), 255) << "index 0 is the table's white";
}

// Fractions are dropped: pure red gives 30 * 255 / 100 = 76.5, so 76. Five-bit samples are shifted
// up without filling the low bits, so full red is 248 and gives 74, not 76.
TEST(RwWindowsDib, GreyLevelsWeighRedGreenBlueOverEveryDepth)
{
    // (30 R + 59 G + 11 B) / 100 for pure red, green and blue: 76, 150, 28; white 255.
    Dib one(2, 1, 1, {0xff0000, 0x0000ff});
    // The highest bit is the leftmost pixel: 0x40 is 01 in its top two bits, so red comes first
    // and blue second.
    one.stored(0)[0] = 0x40; // pixels 0, 1
    Dib four(2, 1, 4, {0, 0x00ff00, 0xff0000});
    four.stored(0)[0] = 0x21; // high nibble first: index 2 (red), then 1 (green)
    Dib eight(3, 1, 8, {0, 0xffffff, 0x0000ff});
    eight.stored(0)[0] = 2;
    eight.stored(0)[1] = 1;
    eight.stored(0)[2] = 9; // past the table: black
    Dib sixteen(2, 1, 16);
    sixteen.stored(0)[0] = 0x00; sixteen.stored(0)[1] = 0x7c; // 5-5-5 red 31 -> 248
    sixteen.stored(0)[2] = 0xe0; sixteen.stored(0)[3] = 0x03; // green 31 -> 248
    Dib fields565(2, 1, 16, {}, RW_DIB_BITFIELDS, {0xf800, 0x07e0, 0x001f});
    fields565.stored(0)[0] = 0x00; fields565.stored(0)[1] = 0xf8; // red 31 << 3
    // Six bits of green give 63 << 2 = 252, and 59 * 252 / 100 = 148, against 146 for the five-bit
    // green above.
    fields565.stored(0)[2] = 0xe0; fields565.stored(0)[3] = 0x07; // green 63 << 2
    Dib twentyfour(2, 1, 24);
    twentyfour.stored(0)[0] = 255; // blue first
    twentyfour.stored(0)[5] = 255; // red of the second pixel
    Dib thirtytwo(2, 1, 32);
    thirtytwo.stored(0)[2] = 255; // bits 16-23: red
    thirtytwo.stored(0)[5] = 255; // bits 8-15: green
    Dib fields32(2, 1, 32, {}, RW_DIB_BITFIELDS, {0x000000ff, 0x0000ff00, 0x00ff0000});
    fields32.stored(0)[0] = 255; // red in the low byte with these masks
    // Byte 6 is the third byte of the second pixel, which these masks make blue; without them it
    // would be read as red.
    fields32.stored(0)[6] = 255; // blue
    struct Case {
        const char *what;
        const Dib &dib;
        int palette_entries;
        std::vector<int> greys;
    } cases[] = {
        {"1 bit", one, 2, {76, 28}},
        {"4 bits", four, 3, {76, 150}},
        {"8 bits", eight, 3, {28, 255, 0}},
        {"16 bits 5-5-5", sixteen, 0, {74, 146}},
        {"16 bits with fields", fields565, 0, {74, 148}},
        {"24 bits", twentyfour, 0, {28, 76}},
        {"32 bits", thirtytwo, 0, {76, 150}},
        {"32 bits with fields", fields32, 0, {76, 28}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The table count is passed in because these headers leave it at 0; for the 8-bit case it
        // is also what makes index 9 fall outside the table.
        const RwDibView view = c.dib.view(c.palette_entries);
        for (std::size_t x = 0; x < c.greys.size(); x++)
            EXPECT_EQ(rw_dib_grey(&view, static_cast<int>(x), 0), c.greys[x]) << "pixel " << x;
    }
}

TEST(RwWindowsDib, GreyHexRunsInDisplayOrderThirtyTwoValuesALine)
{
    // 40 x 2, 8 bits: the top row white, the bottom black; stored bottom-up, then top-down.
    std::vector<std::uint32_t> table{0, 0xffffff};
    Dib bottom_up(40, 2, 8, table, 0, {}, 2);
    // A positive height stores the bottom row first, so stored row 1 of 2 is the top one.
    std::memset(bottom_up.stored(1), 1, 40); // the last stored row is the top
    Dib top_down(40, -2, 8, table, 0, {}, 2);
    std::memset(top_down.stored(0), 1, 40);
    std::string expected;
    for (int i = 0; i < 80; i++) {
        // The line break comes before each group of 32 and ignores the bitmap's rows: the second
        // line holds the last 8 white values and the first 24 black ones.
        if (i % 32 == 0)
            expected += '\n';
        expected += i < 40 ? "ff" : "00";
    }
    EXPECT_EQ(grey_hex(bottom_up.view()), expected);
    EXPECT_EQ(grey_hex(top_down.view()), expected) << "a top-down bitmap's rows in stored order";
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3) << "before values 0, 32 and 64";
}

TEST(RwWindowsDib, MetafileRowsRebuildTheSameBitmap)
{
    // 1 bit, width 9: 2 bytes a row in the stream, a stride of 4 in the bitmap; two of four
    // palette entries past the header's count go out as zeros.
    Dib first(9, 3, 1, {0x102030, 0xa0b0c0}, 0, {}, 2);
    for (int r = 0; r < 3; r++) {
        // Gives each row its own value, 0x81 to 0x83 from the bottom up, so a wrong row order
        // would show.
        first.stored(r)[0] = static_cast<unsigned char>(0x81 + r);
        // The ninth pixel is alone in the top bit of the second byte.
        first.stored(r)[1] = 0x80;
    }
    RwDibView view = first.view();
    RwImage image{};
    rw_dib_image_numbers(&view, &image);
    EXPECT_EQ(image.bytes_per_row, 2);
    EXPECT_EQ(image.palette_entries, 2);
    // Asks for more entries than the bitmap has, to check the zero padding of the palette.
    image.palette_entries = 4;
    KFILE *stream = kw_mem_new();
    ASSERT_EQ(rw_dib_write_rows(&view, &image, stream), 0);
    const std::string written = stream_bytes(stream);
    // Four palette entries of 4 bytes and three rows of 2 bytes: the rows go out without the
    // padding of the bitmap's stride.
    ASSERT_EQ(written.size(), 4u * 4 + 3 * 2);
    // The length is given explicitly because the expected bytes contain zeros, which would
    // otherwise end the string. The stream has red first, the reverse of the bitmap's table.
    EXPECT_EQ(written.substr(0, 16), std::string("\x10\x20\x30\0\xa0\xb0\xc0\0\0\0\0\0\0\0\0\0", 16));
    EXPECT_EQ(written.substr(16), std::string("\x83\x80\x82\x80\x81\x80", 6)) << "the top row first";

    // Back to the bitmap's own count, so that the rebuilt bitmap can equal the first.
    image.palette_entries = 2;
    KFILE *two = kw_mem_new();
    ASSERT_EQ(rw_dib_write_rows(&view, &image, two), 0);
    // Writing left the position at the end; the reader starts from the current position.
    kw_seek(two, 0, SEEK_SET);
    std::vector<unsigned char> rebuilt(rw_dib_size_for(&image));
    ASSERT_EQ(rebuilt.size(), 40u + 2 * 4 + 4 * 3);
    ASSERT_EQ(rw_dib_read_rows(&image, two, rebuilt.data(), rebuilt.size()), 0);
    RwDibView again;
    ASSERT_EQ(rw_dib_view(rebuilt.data(), rebuilt.size(), 0, &again), 0);
    EXPECT_EQ(again.stride, 4);
    // Comparing the files covers header, table and rows in a single check.
    EXPECT_EQ(bmp_file(again), bmp_file(view)) << "the same BMP file from both";
    const std::string bmp = bmp_file(view);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // The file is 74 bytes long, so the lowest byte of the size field is enough to check it.
    EXPECT_EQ(static_cast<unsigned char>(bmp[2]), 14 + 40 + 8 + 12) << "the file's size";
    EXPECT_EQ(static_cast<unsigned char>(bmp[10]), 14 + 40 + 8) << "where the rows start";

    // A stream that ends inside the rows is a failure, not a bitmap.
    kw_seek(two, 0, SEEK_SET);
    // The full stream is 2 * 4 + 3 * 2 = 14 bytes; 12 keep the palette and two of the three rows.
    const std::string cut = stream_bytes(two).substr(0, 12);
    KFILE *short_stream = kw_mem_open_buffer(cut.data(), static_cast<long>(cut.size()));
    EXPECT_EQ(rw_dib_read_rows(&image, short_stream, rebuilt.data(), rebuilt.size()), -1);
    kw_close(short_stream, 0);
    kw_close(two, 0);
    kw_close(stream, 0);

    RwImage wide = image;
    // The bitmap's stride is 4, so a fifth byte would be taken from the next row or from past the
    // block.
    wide.bytes_per_row = 5; // longer than the bitmap's row
    KFILE *unused = kw_mem_new();
    // This refusal is reported as 1, whereas the failed read above gives -1.
    EXPECT_EQ(rw_dib_write_rows(&view, &wide, unused), 1);
    kw_close(unused, 0);
    RwImage none{};
    EXPECT_EQ(rw_dib_size_for(&none), 0u);
}

TEST(RwWindowsDib, MemoryRowsAreTheWritersOwnRedGreenBlue)
{
    Dib colour(2, 2, 24);
    // Stored row 1 is the top of this bottom-up bitmap and must come out as the first row.
    colour.stored(1)[0] = 1; colour.stored(1)[1] = 2; colour.stored(1)[2] = 3; // top-left: blue 1, green 2, red 3
    RwImage image{};
    unsigned char *palette = nullptr, *rows = nullptr;
    RwDibView view = colour.view();
    ASSERT_EQ(rw_dib_to_rows(&view, &image, &palette, &rows), 0);
    EXPECT_EQ(image.bits_per_pixel, 24);
    // Two pixels of 3 bytes, without the two padding bytes of the bitmap's stride of 8.
    EXPECT_EQ(image.bytes_per_row, 6);
    EXPECT_EQ(palette, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(rows), 3), "\x03\x02\x01");
    // The rows are allocated by the call and belong to the caller, who releases them with
    // sm_ffree; the same goes for a palette when there is one.
    sm_ffree(rows);

    Dib wide(1, 1, 32, {}, RW_DIB_BITFIELDS, {0xff0000, 0xff00, 0xff});
    // Byte 2 holds bits 16 to 23, which the first mask makes red, so the value must come out as
    // the first byte of the row.
    wide.stored(0)[2] = 200;
    view = wide.view();
    ASSERT_EQ(rw_dib_to_rows(&view, &image, &palette, &rows), 0);
    EXPECT_EQ(image.bits_per_pixel, 24) << "32 bits become the writer's 24";
    EXPECT_EQ(rows[0], 200);
    sm_ffree(rows);

    Dib indexed(3, 1, 8, {0x010203, 0x040506}, 0, {}, 2);
    indexed.stored(0)[1] = 1;
    view = indexed.view();
    ASSERT_EQ(rw_dib_to_rows(&view, &image, &palette, &rows), 0);
    EXPECT_EQ(image.palette_entries, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(palette), 8), std::string("\x01\x02\x03\0\x04\x05\x06\0", 8));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(rows), 3), std::string("\0\x01\0", 3));
    sm_ffree(rows);
    sm_ffree(palette);
}

// Stands in for the window system: it counts fonts made and deleted and records the keys asked
// for, so the test can see what the cache requested.
struct FakeFonts {
    int made = 0;
    int deleted = 0;
    // In order of creation: keys[n] belongs to the font with handle n + 1.
    std::vector<RwFontKey> keys;
    std::string faces_with_cyrillic = "Arial";
};

std::uintptr_t fake_create(void *context, const RwFontKey *key)
{
    auto *fonts = static_cast<FakeFonts *>(context);
    fonts->keys.push_back(*key);
    return static_cast<std::uintptr_t>(++fonts->made);
}
// Ignores which handle is passed, so the tests see only how many fonts were deleted.
void fake_destroy(void *context, std::uintptr_t) { static_cast<FakeFonts *>(context)->deleted++; }
bool fake_has(void *context, const char *face, int charset)
{
    return charset == 204 && static_cast<FakeFonts *>(context)->faces_with_cyrillic == face;
}

// Code pages without a set of their own, here 437 and 0, give 1, the default character set.
TEST(RwWindowsFonts, CodePagesGiveTheirCharacterSets)
{
    struct Case {
        int code_page, charset;
    } cases[] = {{932, 128}, {936, 134}, {949, 129}, {950, 136}, {1250, 238}, {1251, 204}, {1252, 0},
                 {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {437, 1}, {0, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(rw_codepage_charset(c.code_page), c.charset) << c.code_page;
}

TEST(RwWindowsFonts, PiecesOfOneFaceSizeAndStyleShareAFont)
{
    FakeFonts fonts;
    RwFontSystem system{fake_create, fake_destroy, fake_has, &fonts, 1251};
    RwFontCache cache;
    // Pixels per twip: a size of 240 twips, which is 12 points, becomes 240 * 600 / 1440 = 100
    // pixels.
    const double ppy = 600.0 / 1440; // a 600 dpi printer
    const std::uintptr_t a = rw_font_cache_get(&cache, &system, "Arial", 240, 0, ppy);
    // The queued style bit has no effect on how a font looks, so it must not lead to a second
    // font.
    EXPECT_EQ(rw_font_cache_get(&cache, &system, "Arial", 240, RW_STYLE_QUEUED, ppy), a) << "one font handle";
    EXPECT_NE(rw_font_cache_get(&cache, &system, "Arial", 240, RW_STYLE_BOLD, ppy), a);
    EXPECT_NE(rw_font_cache_get(&cache, &system, "Arial", 200, 0, ppy), a);
    EXPECT_NE(rw_font_cache_get(&cache, &system, "Courier New", 240, RW_STYLE_ITALIC | RW_STYLE_UNDERLINED, ppy), a);
    // Five requests, one of them served from the cache, make four fonts. The assertion is fatal
    // because the checks below index keys up to 3.
    ASSERT_EQ(fonts.made, 4);
    // A negative height asks Windows for the height of the characters themselves, not of the whole
    // line cell.
    EXPECT_EQ(fonts.keys[0].height, -100) << "12 points at 600 dpi";
    EXPECT_EQ(fonts.keys[0].charset, 204) << "code page 1251 where the face has Cyrillic";
    EXPECT_EQ(fonts.keys[0].quality, 2);
    EXPECT_EQ(fonts.keys[1].weight, 700);
    EXPECT_EQ(fonts.keys[2].charset, 204) << "the face's set carried over";
    EXPECT_EQ(fonts.keys[3].charset, 1) << "a face without Cyrillic keeps the default set";
    EXPECT_EQ(fonts.keys[3].italic, 1);
    EXPECT_EQ(fonts.keys[3].underline, 1);
    // A piece without a face takes any face's font of its size and style.
    EXPECT_EQ(rw_font_cache_get(&cache, &system, nullptr, 240, 0, ppy), a);
    // Needs the same font system that made the fonts, as their handles are deleted through it.
    // Four deletions for four fonts show that the shared one is released once.
    rw_font_cache_free(&cache, &system);
    EXPECT_EQ(fonts.deleted, 4);
    EXPECT_EQ(cache.first, nullptr);
}

} // namespace

namespace {

TEST(RwWindowsDib, TheWritersOwnPicturesBecomeBitmapsAPrinterStretches)
{
    // 2 x 2 red-green-blue rows, top first: the DIB keeps blue first and the bottom row first.
    unsigned char rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Six bytes a row for a 2 by 2 picture of 24 bits without a palette.
    RwImage image{6, 2, 2, 0, 24, nullptr, rows, 0};
    std::vector<unsigned char> dib;
    ASSERT_EQ(rw_dib_from_image(&image, &dib), 0);
    RwDibView view;
    ASSERT_EQ(rw_dib_view(dib.data(), dib.size(), 0, &view), 0);
    EXPECT_EQ(view.stride, 8);
    // Row 0 of the view is the top row as displayed, although it is stored last in the block.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(view.row(0)), 6), "\x03\x02\x01\x06\x05\x04");
    // Without a palette the rows start right after the 40-byte header; 7, 8, 9 of the bottom row
    // become 9, 8, 7.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(dib.data() + 40), 3), "\x09\x08\x07") << "the bottom row stored first";

    // Four bytes an entry with red first and the last one unused: entry 0 is red, entry 1 blue.
    unsigned char palette[] = {255, 0, 0, 0, 0, 0, 255, 0};
    unsigned char bits[] = {0x80};
    RwImage indexed{1, 1, 1, 2, 1, palette, bits, 0};
    // Reuses the vector, so the call has to replace the earlier bitmap and not append to it.
    ASSERT_EQ(rw_dib_from_image(&indexed, &dib), 0);
    ASSERT_EQ(rw_dib_view(dib.data(), dib.size(), 0, &view), 0);
    EXPECT_EQ(rw_dib_grey(&view, 0, 0), 28) << "index 1, blue";

    RwImage short_rows = image;
    // Two pixels of 24 bits need 6 bytes, so a row of 5 can't hold them.
    short_rows.bytes_per_row = 5;
    EXPECT_EQ(rw_dib_from_image(&short_rows, &dib), -1);
    // The vector still held the bitmap from the call before; a failure empties it, so no old
    // picture can be taken for the new one.
    EXPECT_TRUE(dib.empty());
}

} // namespace
