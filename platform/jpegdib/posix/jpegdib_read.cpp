// Decoding JPEG files into packed DIBs over libjpeg. libjpeg reports fatal errors through its
// error_exit, which here jumps back to the reader (setjmp), so a damaged file only gives null;
// its warnings (data that ends early, for instance) are silenced and the rows decoded so far
// stay. The DIB's size is worked out from the header in 64 bits and refused over the limit
// before decoding starts, and libjpeg's own memory is bounded as well; a progressive file with
// an absurd number of scans is stopped.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/jpegdib/jpegdib.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kMaxScans = 256;
constexpr long kDecoderMemory = 256L * 1024 * 1024;
constexpr unsigned kHeaderSize = 40;

struct ErrorExit {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorExit *>(info->err)->jump, 1); }
void output_message(j_common_ptr) {}

void watch_scans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        error_exit(info);
}

void put32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Pixels per metre from the JFIF density (units 1: per inch, 2: per centimetre).
uint32_t per_metre(int unit, unsigned density)
{
    if (unit == 1)
        return uint32_t(density * 10000u / 254u);
    if (unit == 2)
        return uint32_t(density * 100u);
    return 0;
}

} // namespace

extern "C" {

void *jpegdib_read_stream(FILE *stream, JpegDibAlloc alloc, JpegDibFree release)
{
    if (!stream || !alloc || !release)
        return nullptr;
    jpeg_decompress_struct info;
    ErrorExit error;
    jpeg_progress_mgr progress;
    unsigned char *volatile dib = nullptr;

    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = error_exit;
    error.manager.output_message = output_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (dib)
            release(dib);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kDecoderMemory;
    progress.progress_monitor = watch_scans;
    info.progress = &progress;
    jpeg_stdio_src(&info, stream);
    jpeg_read_header(&info, TRUE);

    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    const uint64_t width = info.output_width, height = info.output_height;
    const unsigned bits = grey ? 8 : 24;
    const unsigned colors = grey ? 256 : 0;
    const uint64_t stride = (width * bits + 31) / 32 * 4;
    const uint64_t size = kHeaderSize + uint64_t(colors) * 4 + stride * height;
    if (width == 0 || height == 0 || width > 65535 || height > 65535 || size > JPEGDIB_MAX_BYTES)
        error_exit(reinterpret_cast<j_common_ptr>(&info));

    dib = static_cast<unsigned char *>(alloc(size_t(size)));
    if (!dib)
        error_exit(reinterpret_cast<j_common_ptr>(&info));
    unsigned char *header = dib;
    put32(header, kHeaderSize);
    put32(header + 4, uint32_t(width));
    put32(header + 8, uint32_t(height));
    header[12] = 1;
    header[14] = uint8_t(bits);
    put32(header + 20, uint32_t(stride * height));
    put32(header + 24, per_metre(info.density_unit, info.X_density));
    put32(header + 28, per_metre(info.density_unit, info.Y_density));
    put32(header + 32, colors);
    put32(header + 36, colors);
    for (unsigned i = 0; i < colors; i++)
        std::memset(dib + kHeaderSize + i * 4, int(i), 3);
    unsigned char *rows = dib + kHeaderSize + colors * 4;

    jpeg_start_decompress(&info);
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                 info.output_width * JDIMENSION(info.output_components), 1);
    // Adobe's CMYK files store the inks inverted.
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        if (jpeg_read_scanlines(&info, line, 1) != 1)
            break;
        unsigned char *out = rows + size_t(height - 1 - y) * size_t(stride);
        const unsigned char *in = line[0];
        if (grey) {
            std::memcpy(out, in, size_t(width));
        } else if (cmyk) {
            for (uint64_t x = 0; x < width; x++, in += 4, out += 3) {
                const unsigned k = inverted ? in[3] : 255u - in[3];
                for (int c = 0; c < 3; c++) {
                    const unsigned ink = inverted ? in[2 - c] : 255u - in[2 - c];
                    out[c] = uint8_t(ink * k / 255u);
                }
            }
        } else {
            for (uint64_t x = 0; x < width; x++, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
    if (info.output_scanline == info.output_height)
        jpeg_finish_decompress(&info);
    else
        jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return dib;
}

void *jpegdib_read_file(const char *file_name, JpegDibAlloc alloc, JpegDibFree release)
{
    if (!file_name || !*file_name)
        return nullptr;
    FILE *stream = sm_fopen(file_name, SM_FM_RB);
    if (!stream)
        return nullptr;
    void *dib = jpegdib_read_stream(stream, alloc, release);
    sm_fclose(stream);
    return dib;
}

} // extern "C"
