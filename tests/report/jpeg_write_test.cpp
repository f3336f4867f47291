// The JPEG writer (libjpeg's compressor natively, the Windows Imaging Component's encoder on
// Windows): a picture written and decoded again comes back close to its source (decoded here by
// libjpeg; on Windows read back by the host's djpeg, tests/report/jpeg_check.py, from the copy
// left where VNT_JPEG_OUTPUT names); what cannot be written answers -1 and leaves nothing
// allocated (the sanitizer build's leak check watches the forced error).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <jpeglib.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "foundation/test_support.h"
#include "report/pictures/rw_pictures.h"

namespace rw_test {
namespace {

#ifndef _WIN32
std::vector<unsigned char> decode(const std::string &path, int *width, int *height)
{
    std::vector<unsigned char> out;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    *width = int(info.output_width);
    *height = int(info.output_height);
    out.resize(size_t(*width) * size_t(*height) * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out[size_t(info.output_scanline) * size_t(*width) * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return out;
}
#else
// The picture's size as its baseline frame header (SOF0) gives it; the file must start with its
// start-of-image marker and end with its end-of-image marker.
std::vector<unsigned char> decode(const std::string &path, int *width, int *height)
{
    const std::string bytes = test_support::read_file(path);
    *width = *height = 0;
    if (bytes.size() < 4 || bytes.compare(0, 2, "\xff\xd8") != 0 || bytes.compare(bytes.size() - 2, 2, "\xff\xd9") != 0)
        return {};
    const std::size_t frame = bytes.find("\xff\xc0");
    if (frame == std::string::npos || frame + 9 > bytes.size())
        return {};
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    *height = byte(frame + 5) << 8 | byte(frame + 6);
    *width = byte(frame + 7) << 8 | byte(frame + 8);
    if (byte(frame + 9) != 3)
        return {};
    // The pixels are the host's to decode: the copy for its djpeg.
    if (const char *copy = std::getenv("VNT_JPEG_OUTPUT"); copy && *copy) {
        std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
        test_support::write_file(copy, bytes);
    }
    return std::vector<unsigned char>(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3);
}
#endif

TEST(RwJpegWrite, APictureComesBackCloseToItsSource)
{
    test_support::TempDir dir;
    // Four flat quarters: JPEG keeps flat areas close, so a small tolerance holds inside them.
    const int width = 40, height = 30;
    std::vector<unsigned char> pixels(size_t(width) * height * 3);
    const unsigned char quarters[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++)
                pixels[(size_t(y) * width + x) * 3 + c] = quarters[(y >= 15) * 2 + (x >= 20)][c];
    RwImage image{width * 3, height, width, 0, 24, nullptr, pixels.data(), 0};
    const std::string path = dir.file("picture.jpg");
    std::FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(rw_jpeg_write(&image, out), 0);
    std::fclose(out);

    int w = 0, h = 0;
    const std::vector<unsigned char> back = decode(path, &w, &h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
#ifdef _WIN32
    return; // the pixels are compared on the host
#endif
    for (int y : {3, 12, 18, 27})
        for (int x : {4, 15, 24, 35})
            for (int c = 0; c < 3; c++) {
                const size_t at = (size_t(y) * width + x) * 3 + c;
                EXPECT_NEAR(back[at], pixels[at], 12) << x << "," << y;
            }
}

TEST(RwJpegWrite, WhatCannotBeWrittenAnswersMinusOne)
{
    test_support::TempDir dir;
    unsigned char pixels[3 * 4] = {};
    RwImage empty{0, 4, 0, 0, 24, nullptr, pixels, 0};
    std::FILE *out = std::fopen(dir.file("empty.jpg").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(rw_jpeg_write(&empty, out), -1) << "width 0";
    RwImage one{12, 1, 4, 0, 24, nullptr, pixels, 0};
    EXPECT_EQ(rw_jpeg_write(nullptr, out), -1);
    EXPECT_EQ(rw_jpeg_write(&one, nullptr), -1);
    std::fclose(out);

    // A stream that takes no bytes: the write fails (inside libjpeg's compressor, which must come
    // back to the writer and be released; on Windows when the encoded picture is copied out).
    test_support::write_file(dir.file("read-only.jpg"), "");
    std::FILE *read_only = std::fopen(dir.file("read-only.jpg").c_str(), "rb");
    ASSERT_NE(read_only, nullptr);
    std::vector<unsigned char> big(size_t(600) * 600 * 3, 128);
    RwImage large{600 * 3, 600, 600, 0, 24, nullptr, big.data(), 0};
    EXPECT_EQ(rw_jpeg_write(&large, read_only), -1);
    std::fclose(read_only);
}

} // namespace
} // namespace rw_test
