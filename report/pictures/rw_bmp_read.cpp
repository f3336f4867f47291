// The report writer's BMP reader: uncompressed Windows and OS/2 bitmaps of 1, 2, 4 or 8 bits a
// pixel into a picture text array. 24-bit and compressed files are not read (the platform's
// reader prints those on Windows). The sizes come from the file, so a width or height of 0 or
// below (a top-down file included), a picture past the maximum, or rows that would pass the
// end of the file are refused before the array is made.
#include "report/pictures/rw_pictures.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/os/os_large_files.h"

namespace {

std::uint32_t bmp_u16(const unsigned char *p) { return p[0] | (std::uint32_t(p[1]) << 8); }
std::uint32_t bmp_u32(const unsigned char *p) { return bmp_u16(p) | (bmp_u16(p + 2) << 16); }

bool bmp_read(std::FILE *file, unsigned char *into, std::size_t count)
{
    return std::fread(into, 1, count, file) == count;
}

// Bytes from the stream's position to its end; -1 when it cannot seek. In 64 bits: a long
// position is 32 bits on Windows and fails or wraps on a file past 2 GB.
long long bmp_bytes_left(std::FILE *file)
{
    const long long at = os_ftell64(file);
    if (at < 0 || os_fseek64(file, 0, SEEK_END) != 0)
        return -1;
    const long long end = os_ftell64(file);
    if (end < 0 || os_fseek64(file, at, SEEK_SET) != 0)
        return -1;
    return end - at;
}

} // namespace

char **rw_bmp_read_stream(std::FILE *file)
{
    if (!file)
        return nullptr;
    const long long file_bytes = bmp_bytes_left(file);
    unsigned char head[64];
    if (file_bytes < 18 || !bmp_read(file, head, 14) || head[0] != 'B' || head[1] != 'M')
        return nullptr;
    const std::uint32_t pixel_offset = bmp_u32(head + 10);
    if (!bmp_read(file, head, 4))
        return nullptr;
    const std::uint32_t header_size = bmp_u32(head);
    if (header_size < 12 || header_size > 64 || !bmp_read(file, head + 4, header_size - 4))
        return nullptr;
    long long width = 0, height = 0;
    int bits = 0, entry_bytes = 0;
    if (header_size == 12) {
        width = bmp_u16(head + 4);
        height = bmp_u16(head + 6);
        if (bmp_u16(head + 8) != 1)
            return nullptr;
        bits = static_cast<int>(bmp_u16(head + 10));
        entry_bytes = 3;
    } else if (header_size == 40 || header_size == 64) {
        width = static_cast<std::int32_t>(bmp_u32(head + 4));
        height = static_cast<std::int32_t>(bmp_u32(head + 8));
        if (bmp_u16(head + 12) != 1 || bmp_u32(head + 16) != 0)
            return nullptr;
        bits = static_cast<int>(bmp_u16(head + 14));
        entry_bytes = 4;
    } else {
        return nullptr;
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return nullptr;
    const int colours = 1 << bits;
    const long long offset = pixel_offset;
    const long long palette_end = 14 + static_cast<long long>(header_size) + static_cast<long long>(colours) * entry_bytes;
    if (palette_end > offset)
        return nullptr;
    // What the file gives is checked before anything is allocated.
    if (width <= 0 || height <= 0 || width * height > kRwPictureMaxPixels)
        return nullptr;
    const long long stride = ((width * bits + 7) / 8 + 3) / 4 * 4;
    if (offset > file_bytes || stride * height > file_bytes - offset)
        return nullptr;
    unsigned char palette[256][4] = {};
    for (int i = 0; i < colours; i++)
        if (!bmp_read(file, palette[i], static_cast<std::size_t>(entry_bytes)))
            return nullptr;
    for (long long skip = offset - palette_end; skip > 0; skip--)
        if (std::getc(file) == EOF)
            return nullptr;
    char **text = rw_picture_text_new(colours, static_cast<int>(width), static_cast<int>(height));
    if (!text)
        return nullptr;
    for (int i = 0; i < colours; i++)
        rw_picture_text_colour(text, i, palette[i][2], palette[i][1], palette[i][0]);
    const int cpp = rw_picture_text_cpp(colours);
    const int last_in_byte = 8 / bits - 1; // 7, 3, 1, 0
    std::vector<unsigned char> row(static_cast<std::size_t>(stride));
    for (long long y = height - 1; y >= 0; y--) {
        if (!bmp_read(file, row.data(), row.size())) {
            rw_picture_text_free(text);
            return nullptr;
        }
        char *line = text[1 + colours + y];
        for (long long x = 0; x < width; x++) {
            const unsigned char byte = row[static_cast<std::size_t>(x * bits / 8)];
            const int shift = static_cast<int>(last_in_byte - (x & last_in_byte)) * bits;
            rw_picture_text_pixel(line, static_cast<int>(x), (byte >> shift) & (colours - 1), cpp);
        }
    }
    return text;
}

char **rw_bmp_read(const char *file_name)
{
    std::FILE *file = file_name ? std::fopen(file_name, "rb") : nullptr;
    if (!file)
        return nullptr;
    char **text = rw_bmp_read_stream(file);
    std::fclose(file);
    return text;
}
