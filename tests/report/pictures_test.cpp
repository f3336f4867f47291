// The report writer's pictures: its own GIF and BMP readers (pictures made by the tests' GIF
// encoder and BMP writer, and by the report writer's BMP writer), checked pixel for pixel
// against the window layer's readers; the picture text array's colours; the BMP writer's bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/test_support.h"
#include "mswin/core/pictures/mw_bitmap.h"
#include "report/pictures/rw_pictures.h"
#include "tests/mswin/picture_support.h"
#include "tests/mswin/picture_writers.h"
#include "tests/support/sparse_file.h"
#include "vnt/sm_memory.h"

namespace rw_test {
namespace {

using picture_test::Gif;
using picture_test::Rgb;

// A picture read by one of the report writer's readers, turned into RGB.
struct Read {
    bool ok = false;
    std::string header; // entry 0 of the text array
    std::vector<std::string> rows;
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    unsigned colour(int x, int y) const
    {
        const unsigned char *p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
};

Read read_with(char **(*reader)(const char *), const std::string &path)
{
    Read read;
    char **text = reader(path.c_str());
    if (!text)
        return read;
    read.header = text[0];
    int colours = 0, cpp = 0;
    std::sscanf(text[0], "%d %d %d %d", &read.width, &read.height, &colours, &cpp);
    for (int y = 0; y < read.height; y++)
        read.rows.push_back(text[1 + colours + y]);
    RwImage image{};
    read.ok = rw_picture_to_rgb(text, &image) == 0;
    if (read.ok)
        read.rgb.assign(image.pixels, image.pixels + static_cast<std::size_t>(image.bytes_per_row) * image.rows);
    sm_ffree(image.pixels);
    rw_picture_text_free(text);
    return read;
}

// The window layer's reading of the same file, as 0x00RRGGBB per pixel.
std::vector<unsigned> window_layer_pixels(MwGlobal block)
{
    std::vector<unsigned> out;
    picture_test::Locked locked(block);
    if (!locked)
        return out;
    const WcBitmapInfoHeader h = picture_test::header_of(locked.dib());
    const int rows = h.height < 0 ? -h.height : h.height;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < h.width; x++) {
            const uint32_t v = picture_test::pixel(locked.dib(), x, y);
            out.push_back(h.bit_count == 24 ? v : picture_test::table_entry(locked.dib(), int(v)));
        }
    return out;
}

std::vector<unsigned> all_pixels(const Read &read)
{
    std::vector<unsigned> out;
    for (int y = 0; y < read.height; y++)
        for (int x = 0; x < read.width; x++)
            out.push_back(read.colour(x, y));
    return out;
}

std::string gif_header(int width, int height, const std::vector<Rgb> &global)
{
    std::string out = "GIF89a";
    picture_test::put16(out, unsigned(width));
    picture_test::put16(out, unsigned(height));
    out += char(global.empty() ? 0 : 0x80 | picture_test::table_bits(global.size()));
    out += '\0';
    out += '\0';
    return out + picture_test::color_table(global);
}

std::vector<uint8_t> sequence(int n, int modulo)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < n; i++)
        out.push_back(uint8_t(i % modulo));
    return out;
}

// A BMP file whose pixel offset lies past its palette, as every BMP writer puts it.
std::string bmp_file(const std::string &packed)
{
    const uint32_t entries = uint32_t(uint8_t(packed[32])) | uint32_t(uint8_t(packed[33])) << 8;
    std::string out = "BM";
    picture_test::put32(out, uint32_t(14 + packed.size()));
    picture_test::put32(out, 0);
    picture_test::put32(out, 14 + 40 + 4 * entries);
    return out + packed;
}

class RwPictures : public picture_test::PictureFiles {};

TEST_F(RwPictures, GifReaderAnswersAsTheFileSays)
{
    Gif colours256;
    colours256.width = 16;
    colours256.height = 16;
    colours256.global = picture_test::grey_ramp(256);
    colours256.pixels = sequence(256, 256);

    Gif colours16;
    colours16.width = 5;
    colours16.height = 3;
    colours16.global = picture_test::grey_ramp(16);
    colours16.pixels = sequence(15, 16);

    // Sequence number i holds the value i: row r then shows which number was written into it.
    Gif interlaced;
    interlaced.width = 1;
    interlaced.height = 8;
    interlaced.global = picture_test::grey_ramp(8);
    interlaced.interlaced = true;
    interlaced.pixels = sequence(8, 8);

    Gif size12 = colours16;
    size12.data = std::string("\x0c\x02\x00\x00\x00", 5);

    // Minimum size 2: clear 4, end 5, codes 3 bits wide; code 7 right after the clear.
    picture_test::CodeWriter codes;
    codes.emit(4, 3);
    codes.emit(7, 3);
    codes.emit(1, 3);
    codes.emit(5, 3);
    Gif above_clear;
    above_clear.width = 2;
    above_clear.height = 1;
    above_clear.global = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    above_clear.data = "\x02" + codes.blocks();

    const std::string trailer_first = gif_header(4, 4, picture_test::grey_ramp(4)) + ";";
    std::string huge = gif_header(65535, 65535, picture_test::grey_ramp(4)) + ",";
    picture_test::put16(huge, 0);
    picture_test::put16(huge, 0);
    picture_test::put16(huge, 65535);
    picture_test::put16(huge, 65535);
    huge += std::string("\0\x02\x0a", 3) + std::string(10, '\x55') + std::string("\0;", 2);

    const std::string whole = colours16.build();
    const std::string truncated = whole.substr(0, whole.size() - 6);

    struct Case {
        const char *name;
        std::string bytes;
        const char *header; // null: no picture
    } cases[] = {
        {"256 colours", colours256.build(), "16 16 256 2"},
        {"16 colours", colours16.build(), "5 3 16 1"},
        {"interlaced", interlaced.build(), "1 8 8 1"},
        {"minimum code size 12", size12.build(), nullptr},
        {"a code above the clear code", above_clear.build(), "2 1 4 1"},
        {"the trailer before any image", trailer_first, nullptr},
        {"65535 x 65535 from ten data bytes", huge, nullptr},
        {"cut short", truncated, nullptr},
        {"not a GIF", "GIX89a" + whole.substr(6), nullptr},
    };
    for (const Case &c : cases) {
        const Read read = read_with(rw_gif_read, write(std::string(c.name) + ".gif", c.bytes));
        if (!c.header) {
            EXPECT_TRUE(read.header.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(read.header, c.header) << c.name;
        EXPECT_TRUE(read.ok) << c.name;
    }

    const Read many = read_with(rw_gif_read, write("many.gif", colours256.build()));
    ASSERT_TRUE(many.ok);
    EXPECT_EQ(many.rows[0].size(), 32u) << "two characters a pixel";
    EXPECT_EQ(many.colour(15, 15), 0xFFFE00u) << "colour 255 of the ramp";

    const Read rows = read_with(rw_gif_read, write("rows.gif", interlaced.build()));
    ASSERT_EQ(rows.height, 8);
    const int row_of_sequence[8] = {0, 4, 2, 6, 1, 3, 5, 7};
    for (unsigned i = 0; i < 8; i++)
        EXPECT_EQ(rows.colour(0, row_of_sequence[i]), i << 16 | (2 * i) << 8 | (255 - i)) << "sequence number " << i;

    const Read zero = read_with(rw_gif_read, write("zero.gif", above_clear.build()));
    ASSERT_TRUE(zero.ok);
    EXPECT_EQ(zero.colour(0, 0), 0x0A141Eu) << "the code above the clear code is pixel 0";
    EXPECT_EQ(zero.colour(1, 0), 0x28323Cu);
}

// A packed DIB with one header field replaced.
std::string patched(std::string packed, std::size_t at, uint32_t value)
{
    std::string field;
    picture_test::put32(field, value);
    packed.replace(at, 4, field);
    return packed;
}

TEST_F(RwPictures, BmpReaderTakesPalettedFilesAndRefusesTheRest)
{
    const std::vector<uint32_t> grey16 = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777,
                                          0x888888, 0x999999, 0xAAAAAA, 0xBBBBBB, 0xCCCCCC, 0xDDDDDD, 0xEEEEEE, 0xFF0000};
    const std::string four_bit = picture_test::dib(5, 2, 4, grey16, {{0, 1, 2, 3, 15}, {15, 14, 13, 12, 11}});
    const std::string one_bit = picture_test::dib(3, 2, 1, {0x000000, 0xFFFFFF}, {{1, 0, 1}, {0, 1, 1}});
    const std::string rgb = picture_test::dib(2, 2, 24, {}, {{0x102030, 0x405060}, {0x708090, 0xA0B0C0}});
    const std::string bmp = bmp_file(four_bit);
    const std::size_t width_at = 14 + 4, height_at = 14 + 8, compression_at = 14 + 16;

    struct Case {
        const char *name;
        std::string bytes;
        const char *header;
    } cases[] = {
        {"24-bit", bmp_file(rgb), nullptr},
        {"run-length encoded", patched(bmp, compression_at, 2), nullptr},
        {"4-bit, 16 entries", bmp, "5 2 16 1"},
        {"1-bit, width 3", bmp_file(one_bit), "3 2 2 1"},
        {"a short row", bmp.substr(0, bmp.size() - 2), nullptr},
        {"height -5", patched(bmp, height_at, uint32_t(-5)), nullptr},
        {"height 0", patched(bmp, height_at, 0), nullptr},
        {"width 2^31", patched(bmp, width_at, 0x80000000u), nullptr},
        {"rows past the file", patched(bmp, height_at, 4000), nullptr},
        {"not a BMP", "BN" + bmp.substr(2), nullptr},
    };
    for (const Case &c : cases) {
        const Read read = read_with(rw_bmp_read, write(std::string(c.name) + ".bmp", c.bytes));
        if (!c.header) {
            EXPECT_TRUE(read.header.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(read.header, c.header) << c.name;
        EXPECT_TRUE(read.ok) << c.name;
    }
    const Read four = read_with(rw_bmp_read, write("four.bmp", bmp));
    ASSERT_TRUE(four.ok);
    EXPECT_EQ(four.colour(4, 0), 0xFF0000u);
    EXPECT_EQ(four.colour(0, 1), 0xFF0000u) << "the bottom row is stored first";
    EXPECT_EQ(four.colour(1, 0), 0x111111u);
    // Width 3 at one bit: 1 byte of pixels, 4 with the padding; a reader taking 1 a row would
    // read the second row from the first's padding.
    const Read one = read_with(rw_bmp_read, write("one.bmp", bmp_file(one_bit)));
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(all_pixels(one), (std::vector<unsigned>{0xFFFFFF, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF}));
}

TEST_F(RwPictures, ReadersAgreeWithTheWindowLayersOnEveryFileBothRead)
{
    std::vector<std::pair<std::string, std::string>> files; // name, bytes
    for (int colours : {2, 4, 16, 64, 256}) {
        Gif gif;
        gif.width = 13;
        gif.height = 11;
        gif.global = picture_test::grey_ramp(size_t(colours));
        gif.pixels = sequence(13 * 11, colours);
        gif.interlaced = colours == 16;
        files.push_back({"g" + std::to_string(colours) + ".gif", gif.build()});
    }
    // Varied enough to fill the code table: the decoder must follow the encoder's clear code.
    Gif varied;
    varied.width = 96;
    varied.height = 64;
    varied.global = picture_test::grey_ramp(256);
    uint32_t state = 12345;
    for (int i = 0; i < 96 * 64; i++) {
        state = state * 1103515245u + 12345u;
        varied.pixels.push_back(uint8_t(state >> 24));
    }
    files.push_back({"varied.gif", varied.build()});
    Gif local;
    local.width = 7;
    local.height = 5;
    local.global = picture_test::grey_ramp(4);
    local.local = picture_test::grey_ramp(32);
    local.pixels = sequence(35, 32);
    files.push_back({"local.gif", local.build()});
    for (int bits : {1, 4, 8}) {
        std::vector<uint32_t> table;
        for (int i = 0; i < (1 << bits); i++)
            table.push_back(uint32_t(i * 0x010203));
        std::vector<std::vector<uint32_t>> rows(6, std::vector<uint32_t>(9));
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 9; x++)
                rows[size_t(y)][size_t(x)] = uint32_t((x * 7 + y * 3) % (1 << bits));
        files.push_back({"b" + std::to_string(bits) + ".bmp", bmp_file(picture_test::dib(9, 6, bits, table, rows))});
    }
    int compared = 0;
    for (const auto &[name, bytes] : files) {
        const std::string path = write(name, bytes);
        const bool gif = name.find(".gif") != std::string::npos;
        const Read ours = read_with(gif ? rw_gif_read : rw_bmp_read, path);
        MwGlobal theirs = gif ? mw_gif_read(path.c_str()) : mw_bitmap_read_bmp(path.c_str());
        if (!ours.ok || !theirs) {
            ADD_FAILURE() << name << " read by one reader only";
            if (theirs)
                mw_global_free(theirs);
            continue;
        }
        EXPECT_EQ(all_pixels(ours), window_layer_pixels(theirs)) << name;
        compared++;
    }
    EXPECT_EQ(compared, int(files.size()));
}

TEST_F(RwPictures, ColoursOfATextArray)
{
    struct Case {
        const char *colour;
        int answer;
        unsigned rgb;
    } cases[] = {
        {"#fff", 0, 0xFFFFFF},
        {"#ffffffffffff", 0, 0xFFFFFF},
        {"#102030", 0, 0x102030},
        {"#8000", -2, 0},
        {"#", -2, 0},
        {"red", -14, 0},
    };
    for (const Case &c : cases) {
        char **text = rw_picture_text_new(1, 2, 1);
        ASSERT_NE(text, nullptr);
        char *line = static_cast<char *>(sm_fmalloc(64));
        std::snprintf(line, 64, "  c %s", c.colour);
        sm_ffree(text[1]);
        text[1] = line;
        RwImage image{};
        EXPECT_EQ(rw_picture_to_rgb(text, &image), c.answer) << c.colour;
        if (c.answer == 0) {
            EXPECT_EQ(image.bits_per_pixel, 24);
            EXPECT_EQ(image.bytes_per_row, 6);
            EXPECT_EQ(unsigned(image.pixels[0]) << 16 | unsigned(image.pixels[1]) << 8 | image.pixels[2], c.rgb) << c.colour;
        }
        sm_ffree(image.pixels);
        rw_picture_text_free(text);
    }
    char **three = rw_picture_text_new(1, 1, 1);
    std::snprintf(three[0], 64, "1 1 1 3");
    RwImage image{};
    EXPECT_EQ(rw_picture_to_rgb(three, &image), -14) << "three characters a pixel";
    rw_picture_text_free(three);
    EXPECT_EQ(rw_picture_text_new(1, 4097, 4096), nullptr) << "past the maximum";
    // 65535 x 65535 wraps to a negative product in a 32-bit long (a Windows long).
    EXPECT_EQ(rw_picture_text_new(1, 65535, 65535), nullptr) << "65535 x 65535";
    char **huge = rw_picture_text_new(0, 1, 1);
    ASSERT_NE(huge, nullptr);
    std::snprintf(huge[0], 64, "65535 65535 0 1");
    RwImage none{};
    EXPECT_EQ(rw_picture_to_rgb(huge, &none), -1) << "a 65535 x 65535 header";
    EXPECT_EQ(none.pixels, nullptr);
    rw_picture_text_free(huge);
}

uint32_t le32(const std::string &bytes, std::size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}

TEST_F(RwPictures, BmpWriterWritesWhatTheReadersRead)
{
    // One bit, width 10, two colours: 2 bytes of pixels and 2 of padding a row.
    unsigned char palette[8] = {0x10, 0x20, 0x30, 0, 0xF0, 0xE0, 0xD0, 0};
    unsigned char pixels[2 * 3] = {0xA5, 0x40, 0xFF, 0xC0, 0x00, 0x00};
    RwImage mono{2, 3, 10, 2, 1, palette, pixels, 0};
    RwImageContent content{nullptr, &mono, nullptr, 0};
    const std::string mono_path = dir.file("mono.bmp");
    ASSERT_EQ(rw_bmp_write(&content, mono_path.c_str()), 0);
    const std::string mono_bytes = test_support::read_file(mono_path);
    EXPECT_EQ(mono_bytes.size(), 62u + 4 * 3);
    EXPECT_EQ(le32(mono_bytes, 10), 62u) << "pixel offset";
    EXPECT_EQ(le32(mono_bytes, 46), 2u) << "colours used";
    EXPECT_EQ(mono_bytes.substr(54, 8), std::string("\x30\x20\x10\0\xD0\xE0\xF0\0", 8)) << "blue, green, red";
    const Read back = read_with(rw_bmp_read, mono_path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.colour(0, 0), 0xF0E0D0u);
    EXPECT_EQ(back.colour(1, 0), 0x102030u);
    EXPECT_EQ(back.colour(9, 1), 0xF0E0D0u);
    EXPECT_EQ(back.colour(0, 2), 0x102030u);

    unsigned char rgb[3 * 2] = {1, 2, 3, 4, 5, 6};
    RwImage colour{6, 1, 2, 0, 24, nullptr, rgb, 0};
    content.image = &colour;
    const std::string rgb_path = dir.file("rgb.bmp");
    ASSERT_EQ(rw_bmp_write(&content, rgb_path.c_str()), 0);
    const std::string rgb_bytes = test_support::read_file(rgb_path);
    EXPECT_EQ(le32(rgb_bytes, 10), 54u) << "no palette";
    EXPECT_EQ(rgb_bytes.size(), 54u + 8);
    EXPECT_EQ(rw_bmp_write(&content, dir.file("no/such/folder.bmp").c_str()), 1);
}

// Sizes past what a 32-bit long holds (a Windows long) and past the BMP header's 32-bit fields.
TEST_F(RwPictures, BmpSizesPastFourGigabytes)
{
    // A picture at the head of a file past 2 GB (sparse: the file system keeps the zeros as a
    // hole) reads as it does from a small file. A 32-bit position is negative at 3 GB, and at
    // 4 GB + 10 wraps to 10 bytes, fewer than the picture's.
    const std::string one_bit = picture_test::dib(3, 2, 1, {0x000000, 0xFFFFFF}, {{1, 0, 1}, {0, 1, 1}});
    for (const std::uintmax_t size : {std::uintmax_t{3} << 30, (std::uintmax_t{1} << 32) + 10}) {
        const std::string large = write("large.bmp", bmp_file(one_bit));
        // Not std::filesystem::resize_file: on Windows it wants the volume's free space for the
        // zeros even where they become a hole, and fails when other work has filled the disk.
        const std::string refused = test_support::grow_sparse(large, size);
        if (!refused.empty())
            GTEST_SKIP() << "the file system here cannot hold a sparse file of " << size << " bytes: " << refused;
        const Read read = read_with(rw_bmp_read, large);
        EXPECT_EQ(read.header, "3 2 2 1") << size;
        EXPECT_TRUE(read.ok) << size;
        std::error_code error;
        std::filesystem::remove(large, error);
    }
}

// The large files above are holes: making one needs no free space, so a test run beside other
// work that fills the disk still makes them. A terabyte is more than any disk here has free.
TEST_F(RwPictures, ALargeFileOfZerosNeedsNoFreeSpace)
{
    const std::string large = write("hole.bin", "head");
    const std::uintmax_t size = std::uintmax_t{1} << 40;
    const std::string refused = test_support::grow_sparse(large, size);
    if (!refused.empty())
        GTEST_SKIP() << "the file system here cannot hold a sparse file of " << size << " bytes: " << refused;
    std::error_code error;
    EXPECT_EQ(std::filesystem::file_size(large, error), size);
    std::filesystem::remove(large, error);
}

// Images whose file would pass 4 GB are refused before anything is opened: the file of that
// name keeps its bytes, and the pixels (one byte here) are never read.
TEST_F(RwPictures, BmpWriterRefusesFilesPastFourGigabytes)
{
    struct Case {
        const char *name;
        std::int32_t bytes_per_row, rows, width, bits;
    } cases[] = {
        {"65536 x 65536 at 24 bits: 12 GB", 3 * 65536, 65536, 65536, 24},
        {"65537 rows of 64 KB: 64 KB past 4 GB, 64 KB in 32 bits", 65536, 65537, 65536, 8},
        {"4 GB of rows and the header", 65536, 65536, 65536, 8},
    };
    const std::string kept = write("kept.bmp", "stored");
    unsigned char pixel = 0;
    for (const Case &c : cases) {
        RwImage image{c.bytes_per_row, c.rows, c.width, 0, c.bits, nullptr, &pixel, 0};
        RwImageContent content{nullptr, &image, nullptr, 0};
        EXPECT_EQ(rw_bmp_write(&content, kept.c_str()), 2) << c.name;
        EXPECT_EQ(test_support::read_file(kept), "stored") << c.name;
    }
}

} // namespace
} // namespace rw_test
