// The BMP writer: a picture of a report as an uncompressed Windows bitmap (the viewer's "save
// picture"). Rows go bottom row first, each padded to four bytes; a picture with a palette gets
// a full table of 1 << bits entries, one of 24 bits none.
#include "report/pictures/rw_pictures.h"

#include <cstdint>
#include <string>

#include "vnt/rw_hooks.h"

namespace {

constexpr unsigned kGuiWriteBmp = 7;

void bmp_put16(std::string &out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void bmp_put32(std::string &out, std::uint32_t v)
{
    bmp_put16(out, v & 0xFFFF);
    bmp_put16(out, v >> 16);
}

} // namespace

int rw_bmp_write(const RwImageContent *content, const char *file_name)
{
    const RwImage *image = content ? content->image : nullptr;
    if (!image || !file_name)
        return 1;
    if (image->flags & RW_IMAGE_PLATFORM) {
        RwImageFile request{file_name, const_cast<RwImageContent *>(content)};
        return rw_mw_gui_hook ? rw_mw_gui_hook(kGuiWriteBmp, 0, &request) : 1;
    }
    const std::int64_t bytes_per_row = image->bytes_per_row;
    const std::int64_t rows = image->rows;
    if (bytes_per_row < 0 || rows < 0 || (rows > 0 && !image->pixels))
        return 1;
    // Sizes in 64 bits: a long is 32 bits on Windows, and the header's sizes are 32-bit fields.
    const std::int64_t pad = (4 - bytes_per_row % 4) % 4;
    // A full table for the depth; only paletted depths have one (a 24-bit image's count is 0).
    const std::int64_t entries = image->palette_entries > 0 && image->bits_per_pixel >= 1 && image->bits_per_pixel <= 8
                                     ? std::int64_t{1} << image->bits_per_pixel
                                     : 0;
    const std::int64_t image_size = (bytes_per_row + pad) * rows;
    const std::int64_t file_size = image_size + 4 * entries + 54;
    // A file the format cannot describe is refused before anything is opened: a file of that
    // name already there stays as it was.
    if (file_size > std::int64_t{UINT32_MAX})
        return 2;
    std::FILE *file = std::fopen(file_name, "wb");
    if (!file)
        return 1;
    std::string head = "BM";
    bmp_put32(head, static_cast<std::uint32_t>(file_size));
    bmp_put32(head, 0);
    bmp_put32(head, static_cast<std::uint32_t>(54 + 4 * entries));
    bmp_put32(head, 40);
    bmp_put32(head, static_cast<std::uint32_t>(image->width));
    bmp_put32(head, static_cast<std::uint32_t>(rows));
    bmp_put16(head, 1);
    bmp_put16(head, static_cast<std::uint32_t>(image->bits_per_pixel));
    bmp_put32(head, 0);
    bmp_put32(head, static_cast<std::uint32_t>(image_size));
    bmp_put32(head, 0);
    bmp_put32(head, 0);
    bmp_put32(head, static_cast<std::uint32_t>(image->palette_entries));
    bmp_put32(head, 0);
    for (std::int64_t i = 0; i < entries; i++) {
        // The image's entries are red, green, blue; a file's blue, green, red.
        const unsigned char *entry = i < image->palette_entries && image->palette ? image->palette + 4 * i : nullptr;
        head += static_cast<char>(entry ? entry[2] : 0);
        head += static_cast<char>(entry ? entry[1] : 0);
        head += static_cast<char>(entry ? entry[0] : 0);
        head += '\0';
    }
    bool failed = std::fwrite(head.data(), 1, head.size(), file) != head.size();
    static const char zeros[4] = {};
    for (std::int64_t y = rows - 1; !failed && y >= 0; y--) {
        const unsigned char *row = image->pixels + bytes_per_row * y;
        failed = std::fwrite(row, 1, static_cast<std::size_t>(bytes_per_row), file) != static_cast<std::size_t>(bytes_per_row) ||
                 std::fwrite(zeros, 1, static_cast<std::size_t>(pad), file) != static_cast<std::size_t>(pad);
    }
    failed = std::fclose(file) != 0 || failed;
    return failed ? 1 : 0;
}
