// The icon-file reader behind the layer's icons by name. Only the first image of a file is
// used. An image is taken only with 1, 4, 8, 24 or 32 bits per pixel, sides of 1 to 256 and
// header, colour table, colour rows and mask rows inside its stated size; an image that is
// short, larger than the icon limit or of any other shape gives no icon.
#include "mswin/core/pictures/wc_icon.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_os.h"

namespace {

constexpr size_t kDirectorySize = 6, kEntrySize = 16;

uint32_t get32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
unsigned get16(const unsigned char *p) { return unsigned(p[0] | p[1] << 8); }

// Type word 1, at least one entry; the first entry's image size and offset.
bool read_directory(const unsigned char *head, uint32_t *image_size, uint32_t *image_offset)
{
    if (get16(head + 2) != 1 || get16(head + 4) == 0)
        return false;
    *image_size = get32(head + kDirectorySize + 8);
    *image_offset = get32(head + kDirectorySize + 12);
    return *image_size >= MW_DIB_HEADER_SIZE && *image_size <= WC_ICON_MAX_IMAGE;
}

} // namespace

extern "C" {

int wc_icon_parse_image(const void *image, size_t size, WcIconImage *icon)
{
    if (!image || !icon || size < MW_DIB_HEADER_SIZE)
        return -1;
    WcBitmapInfoHeader header;
    mw_dib_read_header(image, &header);
    const int height = header.height / 2;
    const unsigned bits = header.bit_count;
    if (header.size < MW_DIB_HEADER_SIZE || header.size > size || header.width < 1 ||
        header.width > WC_ICON_MAX_SIDE || header.height < 0 || height < 1 || height > WC_ICON_MAX_SIDE ||
        header.planes != 1 || header.compression != MW_BI_RGB ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32))
        return -1;
    const uint64_t colors = mw_dib_color_count(&header);
    if (colors > 256)
        return -1;
    const uint64_t color_row = mw_dib_row_stride(uint64_t(header.width), bits);
    const uint64_t mask_row = mw_dib_row_stride(uint64_t(header.width), 1);
    const uint64_t colors_at = header.size;
    const uint64_t color_bits_at = colors_at + colors * 4;
    const uint64_t mask_bits_at = color_bits_at + color_row * uint64_t(height);
    if (mask_bits_at + mask_row * uint64_t(height) > size)
        return -1;
    const auto *bytes = static_cast<const unsigned char *>(image);
    std::memset(icon, 0, sizeof *icon);
    icon->width = header.width;
    icon->height = height;
    icon->planes = header.planes;
    icon->bit_count = int(bits);
    icon->color_count = int(colors);
    icon->colors = bytes + colors_at;
    icon->color_bits = bytes + color_bits_at;
    icon->color_row_bytes = size_t(color_row);
    icon->mask_bits = bytes + mask_bits_at;
    icon->mask_row_bytes = size_t(mask_row);
    return 0;
}

int wc_icon_parse_file(const void *file, size_t size, WcIconImage *icon)
{
    const auto *bytes = static_cast<const unsigned char *>(file);
    uint32_t image_size, image_offset;
    if (!file || size < kDirectorySize + kEntrySize || !read_directory(bytes, &image_size, &image_offset))
        return -1;
    if (image_offset > size || image_size > size - image_offset)
        return -1;
    return wc_icon_parse_image(bytes + image_offset, image_size, icon);
}

int wc_icon_read_file(const char *name, WcIconImage *icon)
{
    if (!icon)
        return -1;
    std::memset(icon, 0, sizeof *icon);
    int temporary = 0;
    const char *path = mw_find_file_or_member_copy(name, ".ico", &temporary);
    // A library member's copy is needed only while it is read.
    const std::string copy = temporary ? path : "";
    FILE *stream = path ? sm_fopen(path, SM_FM_RB) : nullptr;
    if (!stream) {
        if (temporary)
            sm_file_remove(copy.c_str());
        return -1;
    }
    unsigned char head[kDirectorySize + kEntrySize];
    uint32_t image_size = 0, image_offset = 0;
    void *image = nullptr;
    bool read = std::fread(head, 1, sizeof head, stream) == sizeof head &&
                read_directory(head, &image_size, &image_offset) && image_offset <= 0x7FFFFFFF &&
                sm_fseek(stream, long(image_offset), SEEK_SET) == 0 && (image = sm_fmalloc(image_size)) != nullptr &&
                std::fread(image, 1, image_size, stream) == image_size;
    sm_fclose(stream);
    if (temporary)
        sm_file_remove(copy.c_str());
    if (!read || wc_icon_parse_image(image, image_size, icon) != 0) {
        sm_ffree(image);
        std::memset(icon, 0, sizeof *icon);
        return -1;
    }
    icon->data = image;
    return 0;
}

void wc_icon_image_free(WcIconImage *icon)
{
    if (!icon)
        return;
    sm_ffree(icon->data);
    std::memset(icon, 0, sizeof *icon);
}

} // extern "C"
