// The GIF coder: a colour table as large as the next power of two, the transparent index in a
// graphic control block when there is one, and the pixels coded with LZW, in row order or in
// the four passes of an interlaced picture.
#include "foundation/files/gif_write.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr int kMaxCodes = 4096;

void put16(std::string &bytes, int value)
{
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

// LZW codes packed least-significant bit first into data sub-blocks of at most 255 bytes.
class GifCodes {
public:
    void emit(int code, int width)
    {
        buffer_ |= static_cast<unsigned long>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_ += static_cast<char>(buffer_ & 0xFF);
            buffer_ >>= 8;
            bits_ -= 8;
        }
    }
    std::string blocks()
    {
        if (bits_ > 0)
            bytes_ += static_cast<char>(buffer_ & 0xFF);
        std::string out;
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
            out += static_cast<char>(n);
            out += bytes_.substr(at, n);
        }
        return out + '\0';
    }

private:
    unsigned long buffer_ = 0;
    int bits_ = 0;
    std::string bytes_;
};

// The image data: the minimum code size, then the pixels coded with a table that grows its code
// width as a decoder does and starts again with a clear code when it is full.
std::string gif_lzw(int code_size, const std::vector<unsigned char> &pixels)
{
    const int clear = 1 << code_size, end = clear + 1;
    int width = code_size + 1, next = clear + 2;
    std::map<std::pair<int, int>, int> table;
    GifCodes codes;
    codes.emit(clear, width);
    int current = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); i++) {
        const auto found = table.find({current, pixels[i]});
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        codes.emit(current, width);
        table[{current, pixels[i]}] = next++;
        // The decoder makes this entry one code later, so it widens when next passes the limit.
        if (next > (1 << width) && width < 12)
            width++;
        if (next >= kMaxCodes) {
            codes.emit(clear, width);
            table.clear();
            width = code_size + 1;
            next = clear + 2;
        }
        current = pixels[i];
    }
    codes.emit(current, width);
    // Reading that last code the decoder adds one more entry, which may widen its codes.
    if (next >= (1 << width) && width < 12 && !table.empty())
        width++;
    codes.emit(end, width);
    return std::string(1, static_cast<char>(code_size)) + codes.blocks();
}

// The rows in the order an interlaced picture stores them: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
std::vector<int> interlaced_rows(int height)
{
    std::vector<int> rows;
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; pass++)
        for (int row = starts[pass]; row < height; row += steps[pass])
            rows.push_back(row);
    return rows;
}

} // namespace

std::string gif_encode(const GifPicture &picture)
{
    const std::size_t colours = picture.colours.size();
    if (colours == 0 || colours > 256 || picture.width < 1 || picture.width > 65535 || picture.height < 1 ||
        picture.height > 65535 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return std::string();
    if (std::any_of(picture.pixels.begin(), picture.pixels.end(), [colours](unsigned char p) { return p >= colours; }))
        return std::string();
    int table_bits = 1;
    while ((std::size_t(1) << table_bits) < colours)
        table_bits++;
    std::string bytes = "GIF89a";
    put16(bytes, picture.width);
    put16(bytes, picture.height);
    bytes += static_cast<char>(0x80 | ((table_bits - 1) << 4) | (table_bits - 1));
    bytes += '\0';
    bytes += '\0';
    for (std::size_t i = 0; i < (std::size_t(1) << table_bits); i++)
        for (int c = 0; c < 3; c++)
            bytes += static_cast<char>(i < colours ? picture.colours[i][static_cast<std::size_t>(c)] : 0);
    if (picture.transparent >= 0 && static_cast<std::size_t>(picture.transparent) < colours) {
        bytes += "\x21\xF9\x04\x01";
        put16(bytes, 0);
        bytes += static_cast<char>(picture.transparent);
        bytes += '\0';
    }
    bytes += ',';
    put16(bytes, 0);
    put16(bytes, 0);
    put16(bytes, picture.width);
    put16(bytes, picture.height);
    bytes += static_cast<char>(picture.interlaced ? 0x40 : 0);
    std::vector<unsigned char> ordered;
    if (picture.interlaced) {
        ordered.reserve(picture.pixels.size());
        const auto width = static_cast<std::size_t>(picture.width);
        for (int row : interlaced_rows(picture.height)) {
            const auto at = picture.pixels.begin() + static_cast<long>(static_cast<std::size_t>(row) * width);
            ordered.insert(ordered.end(), at, at + static_cast<long>(width));
        }
    }
    bytes += gif_lzw(table_bits < 2 ? 2 : table_bits, picture.interlaced ? ordered : picture.pixels);
    return bytes + ';';
}
