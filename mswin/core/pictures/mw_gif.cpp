// The GIF reader. The file's screen descriptor and any extensions are passed by to the first
// image descriptor; its colour table (the local one, else the global one) becomes the DIB's,
// with 1, 4 or 8 bits per pixel as the table's size needs. Sizes are worked out in 64 bits and
// refused over the picture limit before anything is allocated.
//
// The decoder treats corrupt data as the end of the image: a code beyond the next free code (or
// equal to it with nothing before) ends the decode with the rows written so far, as does data
// that ends early; pixels past the last row (or the fourth interlace pass) are dropped. Every
// expansion follows prefixes to strictly smaller codes, so it ends within the 4096-entry stack.
#include "mswin/core/pictures/mw_gif.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"
#include "vnt/sm_os.h"

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeWidth = 12;
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

// Passes the data sub-blocks of an extension: a size byte, that many bytes, until size 0.
bool skip_sub_blocks(FILE *stream)
{
    for (;;) {
        const int size = std::fgetc(stream);
        if (size == EOF || size == 0)
            return true;
        unsigned char buffer[255];
        if (std::fread(buffer, 1, size_t(size), stream) != size_t(size))
            return true;
    }
}

bool read_color_table(FILE *stream, int flags, std::vector<unsigned char> &table)
{
    const size_t entries = size_t(1) << ((flags & 7) + 1);
    table.resize(entries * 3);
    return std::fread(table.data(), 1, table.size(), stream) == table.size();
}

void next_row(MwGifDecoder *d)
{
    d->x = 0;
    if (!d->interlaced) {
        if (++d->row >= d->height)
            d->rows_done = 1;
        return;
    }
    d->row += kPassStep[d->pass];
    // A short image has passes that start below it: they are passed by.
    while (d->row >= d->height) {
        if (++d->pass >= 4) {
            d->rows_done = 1;
            return;
        }
        d->row = kPassStart[d->pass];
    }
}

} // namespace

extern "C" {

void mw_gif_decoder_init(MwGifDecoder *d, FILE *stream, unsigned char *rows, int width, int height,
                         int bits_per_pixel, int interlaced)
{
    std::memset(d, 0, sizeof *d);
    d->stream = stream;
    d->rows = rows;
    d->width = width;
    d->height = height;
    d->bits_per_pixel = bits_per_pixel;
    d->stride = size_t(mw_dib_row_stride(uint64_t(width), unsigned(bits_per_pixel)));
    d->interlaced = interlaced;
    d->rows_done = width <= 0 || height <= 0;
}

int mw_gif_next_code(MwGifDecoder *d, int width)
{
    while (d->bits_held < width) {
        if (d->block_left == 0) {
            const int size = std::fgetc(d->stream);
            if (size == EOF || size == 0)
                return -1;
            d->block_left = size;
        }
        const int byte = std::fgetc(d->stream);
        if (byte == EOF)
            return -1;
        d->block_left--;
        d->bit_buffer |= uint32_t(byte) << d->bits_held;
        d->bits_held += 8;
    }
    const int code = int(d->bit_buffer & ((1u << width) - 1));
    d->bit_buffer >>= width;
    d->bits_held -= width;
    return code;
}

void mw_gif_put_pixels(MwGifDecoder *d, const unsigned char *pixels, int count)
{
    const int bits = d->bits_per_pixel;
    const unsigned mask = (1u << bits) - 1;
    for (int i = 0; i < count && !d->rows_done; i++) {
        // Rows are stored bottom-up.
        unsigned char *row = d->rows + size_t(d->height - 1 - d->row) * d->stride;
        if (d->x == 0)
            std::memset(row, 0, d->stride);
        const unsigned value = pixels[i] & mask;
        const size_t bit = size_t(d->x) * size_t(bits);
        row[bit / 8] |= static_cast<unsigned char>(value << (8 - bits - bit % 8));
        if (++d->x >= d->width)
            next_row(d);
    }
}

int mw_gif_decode_image(MwGifDecoder *d)
{
    const int code_size = std::fgetc(d->stream);
    if (code_size < 2 || code_size > 9)
        return -1;
    std::vector<uint16_t> prefix;
    std::vector<unsigned char> suffix, stack;
    try {
        prefix.assign(kMaxCodes, 0);
        suffix.assign(kMaxCodes, 0);
        stack.assign(kMaxCodes + 1, 0);
    } catch (...) {
        return -1;
    }
    const int clear = 1 << code_size;
    const int end = clear + 1;
    for (int code = 0; code < clear; code++)
        suffix[size_t(code)] = static_cast<unsigned char>(code);

    int width = code_size + 1, next = clear + 2, limit = 1 << width, previous = -1;
    for (;;) {
        const int code = mw_gif_next_code(d, width);
        if (code < 0 || code == end)
            return 0;
        if (code == clear) {
            width = code_size + 1;
            next = clear + 2;
            limit = 1 << width;
            previous = -1;
            continue;
        }
        if (code > next || (code == next && previous < 0))
            return 0; // corrupt: keep the rows so far
        size_t top = 0;
        int current = code;
        if (code == next) {
            top = 1; // the previous string's first character, known once it is expanded
            current = previous;
        }
        while (current > end) {
            stack[top++] = suffix[size_t(current)];
            current = prefix[size_t(current)];
        }
        const unsigned char first = static_cast<unsigned char>(current);
        stack[top++] = first;
        if (code == next)
            stack[0] = first;
        // The stack holds the string last character first.
        unsigned char out[kMaxCodes + 1];
        for (size_t i = 0; i < top; i++)
            out[i] = stack[top - 1 - i];
        mw_gif_put_pixels(d, out, int(top));

        if (previous >= 0 && next < limit) {
            prefix[size_t(next)] = static_cast<uint16_t>(previous);
            suffix[size_t(next)] = first;
            if (++next >= limit && width < kMaxCodeWidth) {
                width++;
                limit <<= 1;
            }
        }
        previous = code;
    }
}

MwGlobal mw_gif_read_stream(FILE *stream)
{
    unsigned char screen[13];
    if (!stream || std::fread(screen, 1, sizeof screen, stream) != sizeof screen ||
        std::memcmp(screen, "GIF", 3) != 0)
        return nullptr;
    std::vector<unsigned char> table;
    if ((screen[10] & 0x80) && !read_color_table(stream, screen[10], table))
        return nullptr;

    for (;;) {
        const int introducer = std::fgetc(stream);
        if (introducer == 0x2C)
            break;
        if (introducer != 0x21)
            return nullptr; // the trailer, or anything else, before an image
        if (std::fgetc(stream) == EOF)
            return nullptr;
        skip_sub_blocks(stream);
    }

    unsigned char descriptor[9];
    if (std::fread(descriptor, 1, sizeof descriptor, stream) != sizeof descriptor)
        return nullptr;
    const int width = descriptor[4] | descriptor[5] << 8;
    const int height = descriptor[6] | descriptor[7] << 8;
    const int flags = descriptor[8];
    if ((flags & 0x80) && !read_color_table(stream, flags, table))
        return nullptr;
    if (table.empty())
        return nullptr;

    const unsigned colors = unsigned(table.size() / 3);
    const unsigned bits = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
    const unsigned entries = 1u << bits;
    const uint64_t size = mw_dib_packed_size(uint64_t(width), uint64_t(height), bits, entries);
    if (size == 0)
        return nullptr;
    MwGlobal block = mw_global_alloc(size_t(size), 1);
    auto *dib = static_cast<unsigned char *>(mw_global_lock(block));
    if (!dib) {
        mw_global_free(block);
        return nullptr;
    }
    WcBitmapInfoHeader header{};
    header.size = MW_DIB_HEADER_SIZE;
    header.width = width;
    header.height = height;
    header.planes = 1;
    header.bit_count = static_cast<uint16_t>(bits);
    header.compression = MW_BI_RGB;
    header.size_image = uint32_t(mw_dib_row_stride(uint64_t(width), bits) * uint64_t(height));
    header.clr_used = entries;
    header.clr_important = colors;
    mw_dib_write_header(dib, &header);
    unsigned char *quad = dib + MW_DIB_HEADER_SIZE;
    for (unsigned i = 0; i < colors; i++, quad += 4) {
        quad[0] = table[i * 3 + 2];
        quad[1] = table[i * 3 + 1];
        quad[2] = table[i * 3];
    }
    MwGifDecoder decoder;
    mw_gif_decoder_init(&decoder, stream, dib + MW_DIB_HEADER_SIZE + entries * 4, width, height, int(bits),
                        (flags & 0x40) != 0);
    const int result = mw_gif_decode_image(&decoder);
    mw_global_unlock(block);
    if (result != 0) {
        mw_global_free(block);
        return nullptr;
    }
    return block;
}

MwGlobal mw_gif_read(const char *file_name) { return mw_bitmap_read_with(file_name, mw_gif_read_stream); }

} // extern "C"
