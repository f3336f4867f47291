// Colour reduction of 24- and 32-bit DIBs to 8-bit DIBs of at most a given number of colours.
// A picture that already has few enough colours keeps them exactly. Otherwise the colours are
// counted on a 5-bit-per-channel grid and the grid is cut by median cut: the box holding the
// most pixels is halved along its longest side at the pixel median, until there are enough
// boxes; each box gives the mean colour of its pixels. Pixels take the nearest table colour,
// with the error spread Floyd-Steinberg fashion when asked.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/jpegdib/jpegdib.h"

namespace {

// Turns a true-colour DIB held in memory into a new block with a 40-byte header, a colour table
// and one index byte per pixel. jpegdib_reduce checks the header, wraps the rows in a Picture and
// first tries a table of the exact colours; when these outnumber the limit, median_cut builds a
// Histogram of the Picture and the means of its boxes become the table. NearestColour then maps
// pixels to that table. The table must be final before NearestColour is made, since that holds a
// reference to it and caches its answers.
constexpr unsigned kHeaderSize = 40;
constexpr int kCells = 32 * 32 * 32;

uint32_t get32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(unsigned char *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

struct Rgb {
    int r, g, b;
};

// Takes 8-bit channels and drops their low three bits: (255, 128, 7) falls in grid place (31, 16,
// 0), which is cell 31 * 1024 + 16 * 32 + 0 = 32256.
int cell_of(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

// A view of the caller's rows, which it does not own. Rows are counted in memory order, whichever
// way up the picture is, and at() turns the stored blue, green, red into an Rgb; a fourth byte is
// ignored.
struct Picture {
    const unsigned char *rows;
    uint64_t width, height, stride;
    unsigned step; // bytes per pixel: 3 or 4
    Rgb at(uint64_t x, uint64_t y) const
    {
        const unsigned char *p = rows + y * stride + x * step;
        return {p[2], p[1], p[0]};
    }
};

// Bounds are grid places from 0 to 31 and both ends belong to the box. The count holds only after
// Histogram::shrink has run on these bounds.
struct Box {
    int lo[3], hi[3];
    uint64_t count;
};

// The sums keep the full 8-bit channels, so a mean is finer than the grid: reds 8 and 15 share
// place 1 and average to 23 / 2 = 11.
class Histogram {
public:
    explicit Histogram(const Picture &picture) : count_(kCells), sum_(size_t(kCells) * 3)
    {
        for (uint64_t y = 0; y < picture.height; y++)
            for (uint64_t x = 0; x < picture.width; x++) {
                const Rgb c = picture.at(x, y);
                const int cell = cell_of(c.r, c.g, c.b);
                count_[size_t(cell)]++;
                sum_[size_t(cell) * 3] += uint64_t(c.r);
                sum_[size_t(cell) * 3 + 1] += uint64_t(c.g);
                sum_[size_t(cell) * 3 + 2] += uint64_t(c.b);
            }
    }
    // The arguments are grid places from 0 to 31, not 8-bit channels as cell_of takes them.
    uint64_t count(int r, int g, int b) const { return count_[size_t(r << 10 | g << 5 | b)]; }

    // Shrinks the box to the cells that hold pixels and counts them.
    void shrink(Box &box) const
    {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        box.count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; r++)
            for (int g = box.lo[1]; g <= box.hi[1]; g++)
                for (int b = box.lo[2]; b <= box.hi[2]; b++)
                    if (const uint64_t n = count(r, g, b)) {
                        const int c[3] = {r, g, b};
                        for (int i = 0; i < 3; i++) {
                            lo[i] = std::min(lo[i], c[i]);
                            hi[i] = std::max(hi[i], c[i]);
                        }
                        box.count += n;
                    }
        // A box without pixels keeps its bounds; lo and hi still hold their inverted starting
        // values then.
        if (box.count)
            for (int i = 0; i < 3; i++) {
                box.lo[i] = lo[i];
                box.hi[i] = hi[i];
            }
    }

    // Pixels in the slice `at` of the box along axis.
    uint64_t slice(const Box &box, int axis, int at) const
    {
        Box part = box;
        part.lo[axis] = part.hi[axis] = at;
        uint64_t n = 0;
        for (int r = part.lo[0]; r <= part.hi[0]; r++)
            for (int g = part.lo[1]; g <= part.hi[1]; g++)
                for (int b = part.lo[2]; b <= part.hi[2]; b++)
                    n += count(r, g, b);
        return n;
    }

    Rgb mean(const Box &box) const
    {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; r++)
            for (int g = box.lo[1]; g <= box.hi[1]; g++)
                for (int b = box.lo[2]; b <= box.hi[2]; b++) {
                    const size_t cell = size_t(r << 10 | g << 5 | b);
                    n += count_[cell];
                    for (int i = 0; i < 3; i++)
                        sum[i] += sum_[cell * 3 + size_t(i)];
                }
        if (n == 0)
            return {0, 0, 0};
        return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
    }

private:
    std::vector<uint64_t> count_;
    std::vector<uint64_t> sum_;
};

// May give fewer than the colours asked for, when the pixels fill fewer cells than that. The
// picture has at least one pixel, so the first box is never empty.
std::vector<Rgb> median_cut(const Picture &picture, int colors)
{
    const Histogram histogram(picture);
    std::vector<Box> boxes;
    Box all{{0, 0, 0}, {31, 31, 31}, 0};
    histogram.shrink(all);
    boxes.push_back(all);
    while (int(boxes.size()) < colors) {
        int chosen = -1;
        for (size_t i = 0; i < boxes.size(); i++) {
            const Box &box = boxes[i];
            // A box of a single cell cannot be cut, however many pixels it holds; when only such
            // boxes remain the loop ends.
            const bool splittable = box.lo[0] < box.hi[0] || box.lo[1] < box.hi[1] || box.lo[2] < box.hi[2];
            if (splittable && (chosen < 0 || box.count > boxes[size_t(chosen)].count))
                chosen = int(i);
        }
        if (chosen < 0)
            break;
        Box &box = boxes[size_t(chosen)];
        int axis = 0;
        for (int i = 1; i < 3; i++)
            if (box.hi[i] - box.lo[i] > box.hi[axis] - box.lo[axis])
                axis = i;
        // The cut keeps at least one slice on each side.
        uint64_t below = 0;
        // With slices 5 to 8 holding 1, 5, 2 and 2 pixels, below reaches 1 and then 6; 6 * 2 is at
        // least 10, so the cut is 6 and the halves are 5-6 and 7-8. Stopping at hi - 1 leaves the
        // last slice to the upper half.
        int cut = box.lo[axis];
        for (; cut < box.hi[axis] - 1; cut++) {
            below += histogram.slice(box, axis, cut);
            if (below * 2 >= box.count)
                break;
        }
        Box upper = box;
        box.hi[axis] = cut;
        upper.lo[axis] = cut + 1;
        // Both halves hold pixels, because the earlier shrink left pixels in the first and last
        // slice of each axis. Shrinking again gives each its own count and tight bounds for the
        // next choice.
        histogram.shrink(box);
        histogram.shrink(upper);
        // This may move the vector's storage, so the reference box must not be used after it.
        boxes.push_back(upper);
    }
    std::vector<Rgb> table;
    for (const Box &box : boxes)
        table.push_back(histogram.mean(box));
    return table;
}

class NearestColour {
public:
    // The table is held by reference and must outlive this object; it must also have an entry, or
    // no index could be found.
    explicit NearestColour(const std::vector<Rgb> &table) : table_(table), cache_(kCells, -1) {}
    int operator()(int r, int g, int b)
    {
        // One answer serves a whole cell: the first colour that falls into it decides the index,
        // and later colours of that cell skip the search.
        int &hit = cache_[size_t(cell_of(r, g, b))];
        if (hit < 0) {
            long best = -1;
            for (size_t i = 0; i < table_.size(); i++) {
                const long dr = r - table_[i].r, dg = g - table_[i].g, db = b - table_[i].b;
                // Green differences weigh most and blue least: a difference of 10 costs 400 in
                // green, 300 in red and 200 in blue. Equal distances keep the earlier entry.
                const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                if (best < 0 || distance < best) {
                    best = distance;
                    hit = int(i);
                }
            }
        }
        return hit;
    }

private:
    const std::vector<Rgb> &table_;
    std::vector<int> cache_;
};

int clamp_byte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

} // namespace

extern "C" {

void *jpegdib_reduce(const void *dib, size_t size, int colors, int flags, JpegDibAlloc alloc, JpegDibFree release)
{
    (void)release;
    const auto *in = static_cast<const unsigned char *>(dib);
    // The size is checked before any header field is read, and 256 is the most an index byte can
    // address.
    if (!in || !alloc || size < kHeaderSize || colors < 2 || colors > 256)
        return nullptr;
    const uint32_t header_size = get32(in);
    const int32_t width = int32_t(get32(in + 4)), height = int32_t(get32(in + 8));
    const unsigned planes = unsigned(in[12] | in[13] << 8), bits = unsigned(in[14] | in[15] << 8);
    const uint32_t compression = get32(in + 16), listed = get32(in + 32);
    if (header_size < kHeaderSize || header_size > size || width <= 0 || width > 65535 || height == 0 ||
        height > 65535 || height < -65535 || planes != 1 || (bits != 24 && bits != 32) || compression != 0 ||
        listed > 256)
        return nullptr;
    Picture picture;
    picture.width = uint64_t(width);
    // A negative height marks rows stored top-down; only its size matters for walking them.
    picture.height = uint64_t(height < 0 ? -int64_t(height) : height);
    picture.step = bits / 8;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which round up to 16 bytes.
    picture.stride = (picture.width * bits + 31) / 32 * 4;
    // Even a true-colour DIB may list colours, four bytes each, and the pixels start after them.
    // The sum is taken in 64 bits, so the comparison with size cannot wrap.
    const uint64_t rows_at = uint64_t(header_size) + uint64_t(listed) * 4;
    if (rows_at + picture.stride * picture.height > size)
        return nullptr;
    picture.rows = in + rows_at;

    try {
        // Few enough colours: kept exactly.
        std::vector<Rgb> table;
        // Maps a packed colour to its table index. Both loops stop as soon as there is one colour
        // more than allowed, so a rich picture is not scanned to its end here.
        std::unordered_map<uint32_t, int> exact;
        for (uint64_t y = 0; y < picture.height && int(exact.size()) <= colors; y++)
            for (uint64_t x = 0; x < picture.width && int(exact.size()) <= colors; x++) {
                const Rgb c = picture.at(x, y);
                const uint32_t key = uint32_t(c.r << 16 | c.g << 8 | c.b);
                if (exact.emplace(key, int(table.size())).second)
                    table.push_back(c);
            }
        const bool kept = int(exact.size()) <= colors;
        if (!kept) {
            exact.clear();
            table = median_cut(picture, colors);
        }

        // Everything that may throw is made before the block.
        const uint64_t out_stride = (picture.width * 8 + 31) / 32 * 4;
        const uint64_t out_size = kHeaderSize + table.size() * 4 + out_stride * picture.height;
        if (out_size > JPEGDIB_MAX_BYTES)
            return nullptr;
        NearestColour nearest(table);
        // An exact table leaves no error to spread, so the flag counts only for a cut one.
        const bool dither = !kept && (flags & JPEGDIB_DITHER);
        // Error of this row and the next, per pixel and channel, with a pixel of margin each side.
        std::vector<int> error_here(dither ? (picture.width + 2) * 3 : 0), error_next(error_here.size());
        auto *out = static_cast<unsigned char *>(alloc(size_t(out_size)));
        if (!out)
            return nullptr;
        put32(out, kHeaderSize);
        // The sign of the height goes along, and rows are written in the order they are read, so
        // the new DIB is the same way up. Compression, the high bytes of the 16-bit fields and the
        // row padding are not written and rely on the allocator's zeroed block.
        std::memcpy(out + 4, in + 4, 8); // width and height, the row order kept
        out[12] = 1;
        out[14] = 8;
        put32(out + 20, uint32_t(out_stride * picture.height));
        std::memcpy(out + 24, in + 24, 8); // resolution
        put32(out + 32, uint32_t(table.size()));
        put32(out + 36, uint32_t(table.size()));
        for (size_t i = 0; i < table.size(); i++) {
            unsigned char *quad = out + kHeaderSize + i * 4;
            quad[0] = uint8_t(table[i].b);
            quad[1] = uint8_t(table[i].g);
            quad[2] = uint8_t(table[i].r);
        }
        unsigned char *rows = out + kHeaderSize + table.size() * 4;

        for (uint64_t y = 0; y < picture.height; y++) {
            unsigned char *row = rows + y * out_stride;
            for (uint64_t x = 0; x < picture.width; x++) {
                const Rgb c = picture.at(x, y);
                if (kept) {
                    row[x] = uint8_t(exact.find(uint32_t(c.r << 16 | c.g << 8 | c.b))->second);
                    continue;
                }
                if (!dither) {
                    row[x] = uint8_t(nearest(c.r, c.g, c.b));
                    continue;
                }
                int *here = &error_here[(x + 1) * 3];
                // The errors are kept in sixteenths and divided only here. Clamping keeps the
                // colour inside the range the cell cache can index.
                const int want[3] = {clamp_byte(c.r + here[0] / 16), clamp_byte(c.g + here[1] / 16),
                                     clamp_byte(c.b + here[2] / 16)};
                const int index = nearest(want[0], want[1], want[2]);
                row[x] = uint8_t(index);
                const int got[3] = {table[size_t(index)].r, table[size_t(index)].g, table[size_t(index)].b};
                int *next = &error_next[(x + 1) * 3];
                for (int i = 0; i < 3; i++) {
                    const int e = want[i] - got[i];
                    // The shares 7, 3, 5 and 1 add up to 16, so an error of 8 sends 56 to the
                    // right and 24, 40 and 8 to the row after. The margin takes what falls off at
                    // either end.
                    here[3 + i] += e * 7;
                    next[i - 3] += e * 3;
                    next[i] += e * 5;
                    next[i + 3] += e;
                }
            }
            if (dither) {
                // The row after becomes the current one; the old one must be zeroed or its errors
                // would count again.
                error_here.swap(error_next);
                std::fill(error_next.begin(), error_next.end(), 0);
            }
        }
        return out;
    } catch (const std::bad_alloc &) {
        // Nothing has to be released, since the output block is allocated after the last step that
        // can throw.
        return nullptr;
    }
}

} // extern "C"
