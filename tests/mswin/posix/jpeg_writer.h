// JPEG files made with libjpeg for the tests, the fuzz target of the JPEG reader and its seeds:
// a colour gradient (three components) or a grey ramp (one), baseline or progressive, with
// restart markers and full-size chroma when asked.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace picture_test {

struct JpegOptions {
    bool progressive = false;
    unsigned restart_rows = 0; // restart markers every so many MCU rows; 0 none
    bool full_chroma = false;  // colour components sampled at full size (4:4:4)
    bool comment = false;      // a COM marker before the image
};

// A JPEG of width x height: components 3 (a colour gradient) or 1 (a grey ramp).
inline std::string jpeg_file(int width, int height, int components, int quality = 90, const JpegOptions &options = {})
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (options.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = int(options.restart_rows);
    if (options.full_chroma && components == 3)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    if (options.comment)
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET *>("scan"), 4);
    std::vector<unsigned char> row(size_t(width * components));
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < width; x++) {
            if (components == 3) {
                row[size_t(x) * 3] = uint8_t(x * 255 / width);
                row[size_t(x) * 3 + 1] = uint8_t(y * 255 / height);
                row[size_t(x) * 3 + 2] = uint8_t((x + y) * 4);
            } else {
                row[size_t(x)] = uint8_t(x * 255 / width);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char *>(buffer), size);
    std::free(buffer);
    return bytes;
}

} // namespace picture_test
