// Packed device-independent bitmaps as the report writer reads and writes them: the layout a
// Windows picture has in memory (a 40-byte header, the colour table of blue-green-red entries,
// rows filled to four bytes, bottom row first unless the height is negative), checked before
// use, turned into the metafile's palette and rows and back, into a BMP file, into grey samples
// for PostScript, and into the writer's own rows for the JPEG writer.
#include "report/windows/rw_windows.h"

#include <cstring>
#include <string>

#include "vnt/sm_memory.h"

namespace {

// Half the largest 32-bit signed value. Divided by 32 bits a pixel it limits a width to 33554431,
// so width * bits + 7 fits even where long has 32 bits.
constexpr long kMaxRowBytes = 0x7fffffffL / 2;

// Puts the value together byte by byte, lowest first, so the field may lie at an odd address and
// the machine's own byte order does not matter.
std::uint32_t le32(const unsigned char *at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
int le16(const unsigned char *at) { return at[0] | at[1] << 8; }

void put32(unsigned char *at, std::uint32_t value)
{
    for (int i = 0; i < 4; i++)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}
void put16(unsigned char *at, unsigned value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// Each pass clears the lowest set bit, so the loop runs once per set bit: five times for 0xf800.
int mask_bits(std::uint32_t mask)
{
    int count = 0;
    for (; mask; mask &= mask - 1)
        count++;
    return count;
}

// A component under its colour mask, scaled to eight bits.
int masked(std::uint32_t pixel, std::uint32_t mask)
{
    // A zero mask has to leave here, since the loop below shifts until it meets a set bit and
    // would not end without one.
    if (!mask)
        return 0;
    std::uint32_t value = pixel & mask;
    std::uint32_t low = mask;
    while (!(low & 1)) {
        low >>= 1;
        value >>= 1;
    }
    // Narrow components are shifted up and wide ones down. Six bits under 0x07e0 give a shift of
    // 2, so a full 63 becomes 252, not 255; ten bits give -2, so 1023 becomes 255.
    const int shift = 8 - mask_bits(mask);
    return static_cast<int>(shift >= 0 ? value << shift : value >> -shift) & 0xff;
}

// The red, green, blue of display pixel (x, y).
void pixel_rgb(const RwDibView *view, int x, int y, int rgb[3])
{
    // Black is the answer for whatever cannot be looked up: a row or column outside the picture,
    // or an index past the colour table.
    rgb[0] = rgb[1] = rgb[2] = 0;
    const unsigned char *row = view->row(y);
    if (!row || x < 0 || x >= view->width)
        return;
    if (view->bits <= 8) {
        const long bit = static_cast<long>(x) * view->bits;
        // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 starts at bit
        // 8 and is shifted down by 4, the high half of byte 1; x = 3 starts at bit 12 with shift
        // 0, the low half.
        const int shift = 8 - view->bits - static_cast<int>(bit % 8);
        const int index = (row[bit / 8] >> shift) & ((1 << view->bits) - 1);
        // The pixel data may hold an index the table has no entry for, as 200 in a table of 16;
        // without this test the read would run on into the rows.
        if (index >= view->table_entries)
            return;
        const unsigned char *entry = view->table + index * 4;
        rgb[0] = entry[2];
        rgb[1] = entry[1];
        rgb[2] = entry[0];
        return;
    }
    if (view->bits == 24) {
        const unsigned char *p = row + static_cast<long>(x) * 3;
        rgb[0] = p[2];
        rgb[1] = p[1];
        rgb[2] = p[0];
        return;
    }
    const bool fields = view->compression == RW_DIB_BITFIELDS;
    if (view->bits == 16) {
        const std::uint32_t pixel = static_cast<std::uint32_t>(le16(row + static_cast<long>(x) * 2));
        if (fields) {
            for (int i = 0; i < 3; i++)
                rgb[i] = masked(pixel, view->masks[i]);
        } else {
            // Without masks the layout is five bits each, red highest. Times 8 takes 31 to 248,
            // the same result masked() gives for a five-bit mask.
            rgb[0] = static_cast<int>((pixel >> 10) & 31) * 8;
            rgb[1] = static_cast<int>((pixel >> 5) & 31) * 8;
            rgb[2] = static_cast<int>(pixel & 31) * 8;
        }
        return;
    }
    const std::uint32_t pixel = le32(row + static_cast<long>(x) * 4);
    if (fields) {
        for (int i = 0; i < 3; i++)
            rgb[i] = masked(pixel, view->masks[i]);
    } else {
        rgb[0] = static_cast<int>((pixel >> 16) & 0xff);
        rgb[1] = static_cast<int>((pixel >> 8) & 0xff);
        rgb[2] = static_cast<int>(pixel & 0xff);
    }
}

bool write_all(KFILE *stream, const void *bytes, long count) { return kw_write(stream, bytes, count) == count; }

} // namespace

// Bytes that hold pixels, without the fill to four. A result of 0 means the size was refused, and
// the callers test for it.
long rw_dib_bytes_per_row(long width, int bits)
{
    if (width <= 0 || bits <= 0 || bits > 32 || width > kMaxRowBytes / 32)
        return 0;
    return (width * bits + 7) / 8;
}

// Rounds up to a multiple of four: 10 pixels of 1 bit need 2 bytes and take 4, 10 pixels of 24
// bits need 30 and take 32. A refused size stays 0.
long rw_dib_stride(long width, int bits)
{
    const long bytes = rw_dib_bytes_per_row(width, bits);
    return (bytes + 3) / 4 * 4;
}

// Takes y counted from the top of the picture, whichever way the rows are stored, so callers need
// not look at top_down. With 10 rows stored bottom first, y = 0 is stored row 9. Null for a y
// outside the picture.
const unsigned char *RwDibView::row(int y) const
{
    if (!pixels || y < 0 || y >= rows)
        return nullptr;
    const long stored = top_down ? y : rows - 1 - y;
    return pixels + stored * stride;
}

// Fills the view with pointers into the caller's block and copies neither table nor rows, so the
// block must outlive the view. Returns 0 or -1; after -1 the view may be partly filled and must
// not be used. palette_entries is the table length to assume when the header gives no count.
int rw_dib_view(const void *dib, std::size_t size, int palette_entries, RwDibView *view)
{
    *view = RwDibView{};
    const auto *bytes = static_cast<const unsigned char *>(dib);
    if (!bytes || size < static_cast<std::size_t>(kRwDibHeaderSize))
        return -1;
    const std::uint32_t header_size = le32(bytes);
    const auto width = static_cast<std::int32_t>(le32(bytes + 4));
    const auto height = static_cast<std::int32_t>(le32(bytes + 8));
    const int bits = le16(bytes + 14);
    const std::uint32_t compression = le32(bytes + 16);
    const std::uint32_t used = le32(bytes + 32);
    // INT32_MIN has no positive counterpart, so it is refused before the height is negated below.
    // A header longer than the block is refused too, which keeps the later offsets inside it.
    if (header_size < static_cast<std::uint32_t>(kRwDibHeaderSize) || header_size > size || width <= 0 ||
        height == 0 || height == INT32_MIN)
        return -1;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return -1;
    const bool fields = compression == RW_DIB_BITFIELDS && (bits == 16 || bits == 32);
    if (compression != RW_DIB_RGB && !fields && !(compression == RW_DIB_RLE8 && bits == 8) &&
        !(compression == RW_DIB_RLE4 && bits == 4))
        return -1;
    if (used > 256 || palette_entries < 0 || palette_entries > 256)
        return -1;
    view->width = width;
    view->rows = height < 0 ? -height : height;
    view->top_down = height < 0;
    view->bits = bits;
    view->compression = compression;
    view->colours_used = static_cast<int>(used);
    view->stride = rw_dib_stride(width, bits);
    // A width beyond the row limit comes back as stride 0 and ends here.
    if (view->stride == 0)
        return -1;
    view->header = bytes;
    std::size_t at = header_size;
    if (fields) {
        // The three masks follow the header; the rows follow the masks.
        if (size < at + 12)
            return -1;
        for (int i = 0; i < 3; i++)
            view->masks[i] = le32(bytes + at + 4 * i);
        at += 12;
    } else {
        // Without a count a DIB of up to 8 bits has a full table.
        view->table_entries = used ? static_cast<int>(used) : palette_entries ? palette_entries : bits <= 8 ? 1 << bits : 0;
        // Above 8 bits a table is present just when the header counts one; the caller's
        // palette_entries is dropped then, or the rows would be looked for too far on.
        if (bits > 8 && !used)
            view->table_entries = 0;
        view->table = bytes + at;
        // Steps over the table even for 16, 24 and 32 bits when the header counts one, because the
        // rows begin after it.
        at += static_cast<std::size_t>(view->table_entries) * 4;
        if (at > size)
            return -1;
    }
    // Multiplied in 64 bits, so a large height cannot wrap round to a small size and pass the test
    // below.
    const unsigned long long pixel_bytes = static_cast<unsigned long long>(view->stride) * view->rows;
    if (compression == RW_DIB_RLE8 || compression == RW_DIB_RLE4) {
        try {
            view->stand_in.assign(static_cast<std::size_t>(pixel_bytes), 0);
        } catch (...) {
            return -1;
        }
        // Compressed rows are not decoded here: the view gets zeroed rows of full size, so row()
        // has something to point at and each pixel reads as index 0. They belong to the view's own
        // stand_in and last no longer than it does.
        view->pixels = view->stand_in.data();
        return 0;
    }
    // at is known to be no greater than size by now, so the subtraction cannot wrap.
    if (pixel_bytes > size - at)
        return -1;
    view->pixels = bytes + at;
    return 0;
}

// Gives the row length without fill, which is what rw_dib_write_rows puts in the stream. The
// palette count comes from the header or the depth, so an 8-bit picture without a count gives 256,
// even if the view's table is shorter.
int rw_dib_image_numbers(const RwDibView *view, RwImage *image)
{
    image->bits_per_pixel = view->bits;
    image->width = view->width;
    image->rows = view->rows;
    image->palette_entries = view->colours_used ? view->colours_used : view->bits <= 8 ? 1 << view->bits : 0;
    image->bytes_per_row = static_cast<std::int32_t>(rw_dib_bytes_per_row(view->width, view->bits));
    return 0;
}

// Writes the palette as red, green, blue, zero, then the rows from the top. Pixel bytes go out as
// the DIB has them, so 24-bit rows stay blue first. Returns 1 on failure, by when part of the
// picture may be in the stream.
int rw_dib_write_rows(const RwDibView *view, const RwImage *image, KFILE *stream)
{
    if (!stream || !view->pixels || image->bytes_per_row < 0 || image->bytes_per_row > view->stride ||
        image->rows != view->rows || image->palette_entries < 0)
        return 1;
    std::string palette;
    for (int i = 0; i < image->palette_entries; i++) {
        // The image may promise more entries than the table holds; the missing ones are written as
        // black, so the stream still has the length the numbers announce.
        const bool stored = i < view->table_entries && (view->colours_used == 0 || i < view->colours_used);
        const unsigned char *entry = stored ? view->table + i * 4 : nullptr;
        palette += static_cast<char>(entry ? entry[2] : 0);
        palette += static_cast<char>(entry ? entry[1] : 0);
        palette += static_cast<char>(entry ? entry[0] : 0);
        palette += '\0';
    }
    if (!palette.empty() && !write_all(stream, palette.data(), static_cast<long>(palette.size())))
        return 1;
    for (int y = 0; y < view->rows; y++)
        if (!write_all(stream, view->row(y), image->bytes_per_row))
            return 1;
    return 0;
}

// The size of block rw_dib_read_rows needs, or 0 if the numbers make no valid bitmap. A 10 by 10
// picture of 24 bits takes 40 + 32 * 10 = 360 bytes.
std::size_t rw_dib_size_for(const RwImage *image)
{
    const long stride = rw_dib_stride(image->width, image->bits_per_pixel);
    if (stride == 0 || image->rows <= 0 || image->palette_entries < 0 || image->palette_entries > 256 ||
        image->bytes_per_row < 0)
        return 0;
    const unsigned long long size = kRwDibHeaderSize + static_cast<unsigned long long>(image->palette_entries) * 4 +
                                    static_cast<unsigned long long>(stride) * static_cast<unsigned long long>(image->rows);
    return size > SIZE_MAX / 2 ? 0 : static_cast<std::size_t>(size);
}

// The counterpart of rw_dib_write_rows: the caller supplies a block of at least rw_dib_size_for
// bytes, and the stream must stand at the palette. On -1 the block may be partly filled.
int rw_dib_read_rows(const RwImage *image, KFILE *stream, unsigned char *dib, std::size_t size)
{
    const std::size_t needed = rw_dib_size_for(image);
    if (!stream || !dib || needed == 0 || size < needed)
        return -1;
    const long stride = rw_dib_stride(image->width, image->bits_per_pixel);
    // Zeroing also leaves the compression field at 0 and supplies the fill bytes when a stored row
    // is shorter than the stride.
    std::memset(dib, 0, needed);
    put32(dib, kRwDibHeaderSize);
    put32(dib + 4, static_cast<std::uint32_t>(image->width));
    put32(dib + 8, static_cast<std::uint32_t>(image->rows));
    put16(dib + 12, 1);
    put16(dib + 14, static_cast<unsigned>(image->bits_per_pixel));
    put32(dib + 20, static_cast<std::uint32_t>(stride * image->rows));
    put32(dib + 32, static_cast<std::uint32_t>(image->palette_entries));
    unsigned char *table = dib + kRwDibHeaderSize;
    const long table_bytes = static_cast<long>(image->palette_entries) * 4;
    if (table_bytes > 0 && kw_read(stream, table, table_bytes) != table_bytes)
        return -1;
    // Swaps red and blue in place, as the stream has red first and a DIB's table blue first.
    for (long i = 0; i < table_bytes; i += 4) {
        const unsigned char red = table[i];
        table[i] = table[i + 2];
        table[i + 2] = red;
    }
    unsigned char *pixels = table + table_bytes;
    // A stored row longer than the bitmap's is cut to it; the rest is read past.
    const long keep = image->bytes_per_row < stride ? image->bytes_per_row : stride;
    std::vector<unsigned char> skip(static_cast<std::size_t>(image->bytes_per_row - keep));
    for (int y = 0; y < image->rows; y++) {
        // The height written above is positive, so the top row, which the stream holds first, goes
        // to the end of the block.
        unsigned char *row = pixels + static_cast<long>(image->rows - 1 - y) * stride;
        if (kw_read(stream, row, keep) != keep)
            return -1;
        if (!skip.empty() && kw_read(stream, skip.data(), static_cast<long>(skip.size())) != static_cast<long>(skip.size()))
            return -1;
    }
    return 0;
}

// Header, table or masks, and rows already lie one after another in the view's block, so a 14-byte
// file head in front of them makes the file. For 10 by 10 pixels of 24 bits with a 40-byte header
// the rows start at 54 and the file has 374 bytes.
int rw_dib_write_bmp(const RwDibView *view, std::FILE *file)
{
    if (!file || !view->header)
        return 1;
    const std::uint32_t header_size = le32(view->header);
    const std::uint32_t before_pixels =
        header_size + (view->compression == RW_DIB_BITFIELDS ? 12u : static_cast<std::uint32_t>(view->table_entries) * 4u);
    // A compressed picture's rows are as long as its header says; others are whole rows.
    std::uint32_t image_size = le32(view->header + 20);
    const bool compressed = view->compression == RW_DIB_RLE8 || view->compression == RW_DIB_RLE4;
    if (!compressed)
        image_size = static_cast<std::uint32_t>(view->stride * view->rows);
    unsigned char head[14];
    head[0] = 'B';
    head[1] = 'M';
    put32(head + 2, 14 + before_pixels + image_size);
    put32(head + 6, 0);
    put32(head + 10, 14 + before_pixels);
    if (std::fwrite(head, 1, sizeof head, file) != sizeof head)
        return 1;
    const unsigned char *from = view->header;
    std::size_t left = before_pixels + image_size;
    // Compressed rows are not checked against the block: only the header and table go then.
    if (compressed)
        left = before_pixels;
    while (left > 0) {
        const std::size_t piece = left < 65520 ? left : 65520;
        if (std::fwrite(from, 1, piece, file) != piece)
            return 1;
        from += piece;
        left -= piece;
    }
    return 0;
}

// The weights add up to 100, so the result stays within 0 to 255 and fits two hex digits: white
// gives 255, pure red 76.
int rw_dib_grey(const RwDibView *view, int x, int y)
{
    int rgb[3];
    pixel_rgb(view, x, y, rgb);
    return (30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2]) / 100;
}

int rw_dib_write_grey_hex(const RwDibView *view, std::FILE *stream)
{
    if (!stream)
        return 1;
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    long count = 0;
    for (int y = 0; y < view->rows; y++) {
        for (int x = 0; x < view->width; x++, count++) {
            // The count runs on across rows, so a line has 32 samples, 64 digits, whatever the
            // picture's width. The first sample also starts a new line.
            if (count % 32 == 0)
                out += '\n';
            const int grey = rw_dib_grey(view, x, y);
            out += kHex[grey >> 4];
            out += kHex[grey & 15];
        }
        // Written out in pieces at row ends to keep the buffer small; the last row flushes what is
        // left.
        if (out.size() >= 8192 || y + 1 == view->rows) {
            if (std::fwrite(out.data(), 1, out.size(), stream) != out.size())
                return 1;
            out.clear();
        }
    }
    return 0;
}

// On success the caller owns both blocks, which come from sm_fmalloc and sm_zalloc and are
// released with sm_ffree as below. On failure both are null. Palette is also null after success if
// the picture has no table. Only the numbers in image are set, not its pointers.
int rw_dib_to_rows(const RwDibView *view, RwImage *image, unsigned char **palette, unsigned char **rows)
{
    *palette = nullptr;
    *rows = nullptr;
    if (!view->pixels)
        return -1;
    const bool indexed = view->bits <= 8;
    // Up to 8 bits a picture keeps its depth and indexes; 16, 24 and 32 bits become 24.
    const int bits = indexed ? view->bits : 24;
    const long bytes_per_row = rw_dib_bytes_per_row(view->width, bits);
    const int entries = indexed ? view->table_entries : 0;
    unsigned char *new_rows = static_cast<unsigned char *>(sm_fmalloc(static_cast<std::size_t>(bytes_per_row) * view->rows));
    unsigned char *new_palette = entries > 0 ? static_cast<unsigned char *>(sm_zalloc(static_cast<std::size_t>(entries) * 4)) : nullptr;
    if (!new_rows || (entries > 0 && !new_palette)) {
        sm_ffree(new_rows);
        sm_ffree(new_palette);
        return -1;
    }
    for (int i = 0; i < entries; i++) {
        new_palette[i * 4] = view->table[i * 4 + 2];
        new_palette[i * 4 + 1] = view->table[i * 4 + 1];
        new_palette[i * 4 + 2] = view->table[i * 4];
    }
    for (int y = 0; y < view->rows; y++) {
        unsigned char *to = new_rows + static_cast<long>(y) * bytes_per_row;
        if (indexed) {
            std::memcpy(to, view->row(y), static_cast<std::size_t>(bytes_per_row));
            continue;
        }
        // The writer's own rows are red, green, blue: a DIB keeps blue first, or packs 16 and
        // 32 bits.
        for (int x = 0; x < view->width; x++) {
            int rgb[3];
            pixel_rgb(view, x, y, rgb);
            to[x * 3] = static_cast<unsigned char>(rgb[0]);
            to[x * 3 + 1] = static_cast<unsigned char>(rgb[1]);
            to[x * 3 + 2] = static_cast<unsigned char>(rgb[2]);
        }
    }
    image->bits_per_pixel = bits;
    image->width = view->width;
    image->rows = view->rows;
    image->palette_entries = entries;
    image->bytes_per_row = static_cast<std::int32_t>(bytes_per_row);
    *palette = new_palette;
    *rows = new_rows;
    return 0;
}

// Builds a bottom-up DIB from rows in the writer's own layout. The vector is left empty on
// failure, so a filled one is complete.
int rw_dib_from_image(const RwImage *image, std::vector<unsigned char> *dib)
{
    dib->clear();
    if (!image || !image->pixels || (image->flags & RW_IMAGE_PLATFORM) || image->width <= 0 || image->rows <= 0)
        return -1;
    const int bits = image->bits_per_pixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return -1;
    const long need = rw_dib_bytes_per_row(image->width, bits);
    // The image's rows may be longer than needed but not shorter, since need bytes are read from
    // each.
    if (need == 0 || image->bytes_per_row < need || (bits <= 8 && image->palette_entries > 0 && !image->palette))
        return -1;
    RwImage numbers = *image;
    numbers.palette_entries = bits <= 8 ? image->palette_entries : 0;
    if (numbers.palette_entries < 0 || numbers.palette_entries > 256)
        return -1;
    const std::size_t size = rw_dib_size_for(&numbers);
    if (size == 0)
        return -1;
    try {
        dib->assign(size, 0);
    } catch (...) {
        return -1;
    }
    // The writer's rows go through the same reader as a metafile's: palette, then rows top first.
    std::string stream;
    for (int i = 0; i < numbers.palette_entries; i++)
        stream.append(reinterpret_cast<const char *>(image->palette) + static_cast<long>(i) * 4, 4);
    for (int y = 0; y < image->rows; y++) {
        const auto *row = reinterpret_cast<const char *>(image->pixels) + static_cast<long>(y) * image->bytes_per_row;
        // Turned to blue first here because rw_dib_read_rows swaps the palette but copies pixel
        // bytes as they come.
        if (bits == 24)
            for (long x = 0; x < image->width; x++) {
                stream += row[x * 3 + 2];
                stream += row[x * 3 + 1];
                stream += row[x * 3];
            }
        else
            stream.append(row, static_cast<std::size_t>(need));
    }
    // The stream was packed without the image's own row fill, so the reader has to be told the
    // packed length or it would run out of step after the first row.
    numbers.bytes_per_row = static_cast<std::int32_t>(need);
    // The reader works on the string's own buffer, so the string is left alone until the stream is
    // closed.
    KFILE *in = kw_mem_open_buffer(stream.data(), static_cast<long>(stream.size()));
    const int read = in ? rw_dib_read_rows(&numbers, in, dib->data(), size) : -1;
    if (in)
        kw_close(in, 0);
    if (read != 0)
        dib->clear();
    return read;
}
