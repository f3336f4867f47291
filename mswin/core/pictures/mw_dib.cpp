// Packed DIB helpers: the info header's byte layout, colour counts, row strides and the checks
// that stand between a picture file and any code that reads its rows.
#include "mswin/core/pictures/mw_dib.h"

#include <cstdlib>

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters. Each byte
// is widened before its shift: a plain int would overflow for a top byte of 0x80 or more.
uint32_t get32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const unsigned char *p) { return uint16_t(p[0] | p[1] << 8); }
void put32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void put16(unsigned char *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

bool known_bit_count(unsigned bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

extern "C" {

// Reads 40 bytes whatever the stored size field says, so the caller must know they are there;
// mw_dib_check tests the block's length before calling it.
void mw_dib_read_header(const void *dib, WcBitmapInfoHeader *h)
{
    const auto *p = static_cast<const unsigned char *>(dib);
    h->size = get32(p);
    h->width = int32_t(get32(p + 4));
    h->height = int32_t(get32(p + 8));
    h->planes = get16(p + 12);
    h->bit_count = get16(p + 14);
    h->compression = get32(p + 16);
    h->size_image = get32(p + 20);
    h->x_pels_per_meter = int32_t(get32(p + 24));
    h->y_pels_per_meter = int32_t(get32(p + 28));
    h->clr_used = get32(p + 32);
    h->clr_important = get32(p + 36);
}

void mw_dib_write_header(void *dib, const WcBitmapInfoHeader *h)
{
    auto *p = static_cast<unsigned char *>(dib);
    put32(p, h->size);
    put32(p + 4, uint32_t(h->width));
    put32(p + 8, uint32_t(h->height));
    put16(p + 12, h->planes);
    put16(p + 14, h->bit_count);
    put32(p + 16, h->compression);
    put32(p + 20, h->size_image);
    put32(p + 24, uint32_t(h->x_pels_per_meter));
    put32(p + 28, uint32_t(h->y_pels_per_meter));
    put32(p + 32, h->clr_used);
    put32(p + 36, h->clr_important);
}

// A stored count is returned as it stands, even above what the bit count can index; mw_dib_check
// sets the 256 limit itself.
uint32_t mw_dib_color_count(const WcBitmapInfoHeader *h)
{
    if (h->clr_used != 0)
        return h->clr_used;
    switch (h->bit_count) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

uint64_t mw_dib_row_stride(uint64_t width, unsigned bit_count)
{
    // Rounds the bits up to whole 32-bit words: 10 pixels of 24 bits give (240 + 31) / 32 = 8
    // words, 32 bytes for 30 bytes of pixels.
    return (width * bit_count + 31) / 32 * 4;
}

uint64_t mw_dib_bits_offset(const WcBitmapInfoHeader *h)
{
    uint64_t offset = h->size;
    // Only a 40-byte header has the masks behind it, so 16 bits per pixel with no colours listed
    // puts the rows at 52. A longer header gets nothing added to its own size.
    if (h->compression == MW_BI_BITFIELDS && h->size == MW_DIB_HEADER_SIZE)
        offset += 12;
    return offset + uint64_t(mw_dib_color_count(h)) * 4;
}

int mw_dib_check(const void *dib, size_t size)
{
    if (!dib || size < MW_DIB_HEADER_SIZE)
        return -1;
    WcBitmapInfoHeader h;
    mw_dib_read_header(dib, &h);
    if (h.size < MW_DIB_HEADER_SIZE || h.size > size)
        return -1;
    if (h.width <= 0 || h.width > MW_DIB_MAX_SIDE || h.height == 0 || h.height < -MW_DIB_MAX_SIDE ||
        h.height > MW_DIB_MAX_SIDE || h.planes != 1 || !known_bit_count(h.bit_count))
        return -1;
    if (h.clr_used > 256)
        return -1;
    const uint64_t rows_at = mw_dib_bits_offset(&h);
    uint64_t rows_size;
    switch (h.compression) {
    case MW_BI_RGB:
        // The product needs 64 bits: a 65535 by 65535 picture at 32 bits takes about 17 GB. A
        // negative height counts by its magnitude.
        rows_size = mw_dib_row_stride(uint64_t(h.width), h.bit_count) * uint64_t(std::llabs(h.height));
        break;
    case MW_BI_RLE8:
    case MW_BI_RLE4:
        // Compressed rows have no fixed length, so the stored size is the only measure and cannot
        // be 0, as it may be for plain rows.
        if (h.bit_count != (h.compression == MW_BI_RLE8 ? 8 : 4) || h.height < 0 || h.size_image == 0)
            return -1;
        rows_size = h.size_image;
        break;
    case MW_BI_BITFIELDS:
        if (h.bit_count != 16 && h.bit_count != 32)
            return -1;
        rows_size = mw_dib_row_stride(uint64_t(h.width), h.bit_count) * uint64_t(std::llabs(h.height));
        break;
    default:
        return -1;
    }
    if (rows_at + rows_size > size || rows_at + rows_size > MW_DIB_MAX_BYTES)
        return -1;
    return 0;
}

// No room is counted for masks, and colors must match the count later written to the header, or
// mw_dib_bits_offset will place the rows elsewhere. Ten by 2 pixels at 8 bits with 256 colours
// need 40 + 1024 + 24 = 1088 bytes.
uint64_t mw_dib_packed_size(uint64_t width, uint64_t height, unsigned bit_count, unsigned colors)
{
    if (width == 0 || height == 0 || width > MW_DIB_MAX_SIDE || height > MW_DIB_MAX_SIDE)
        return 0;
    const uint64_t size = MW_DIB_HEADER_SIZE + uint64_t(colors) * 4 + mw_dib_row_stride(width, bit_count) * height;
    return size > MW_DIB_MAX_BYTES ? 0 : size;
}

} // extern "C"
