// Pictures the tests and the fuzz seeds make: a small GIF encoder (real LZW, with the code width
// growing as a decoder expects and a clear code when the table is full), and a BMP writer over
// packed DIBs. No test framework here, so that the seed maker of the fuzz build can use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mswin/core/pictures/mw_dib.h"

namespace picture_test {

inline void put16(std::string &out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void put32(std::string &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct Rgb {
    uint8_t r, g, b;
};

// LZW codes packed least-significant bit first into data sub-blocks, ending with a 0 block.
class CodeWriter {
public:
    void emit(int code, int width)
    {
        buffer_ |= uint32_t(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_ += char(buffer_ & 0xFF);
            buffer_ >>= 8;
            bits_ -= 8;
        }
    }
    std::string blocks(bool terminate = true)
    {
        if (bits_ > 0)
            bytes_ += char(buffer_ & 0xFF);
        bits_ = 0;
        std::string out;
        for (size_t at = 0; at < bytes_.size(); at += 255) {
            const size_t n = std::min<size_t>(255, bytes_.size() - at);
            out += char(n);
            out += bytes_.substr(at, n);
        }
        if (terminate)
            out += '\0';
        return out;
    }

private:
    uint32_t buffer_ = 0;
    int bits_ = 0;
    std::string bytes_;
};

// The image data of a GIF: code size byte and sub-blocks of the LZW-coded pixels.
inline std::string lzw_encode(int code_size, const std::vector<uint8_t> &pixels, bool end_code = true)
{
    const int clear = 1 << code_size, end = clear + 1;
    int width = code_size + 1, next = clear + 2, limit = 1 << width;
    std::map<std::pair<int, int>, int> table;
    CodeWriter writer;
    writer.emit(clear, width);
    int codes = 0; // since the last clear code
    if (!pixels.empty()) {
        int current = pixels[0];
        for (size_t i = 1; i < pixels.size(); i++) {
            auto found = table.find({current, pixels[i]});
            if (found != table.end()) {
                current = found->second;
                continue;
            }
            writer.emit(current, width);
            codes++;
            // The decoder adds this entry when it reads the next code, so the width grows one
            // code later there: grow when next has passed the limit.
            table[{current, pixels[i]}] = next++;
            if (next > limit && width < 12) {
                width++;
                limit <<= 1;
            }
            if (next >= 4096) {
                writer.emit(clear, width);
                table.clear();
                width = code_size + 1;
                next = clear + 2;
                limit = 1 << width;
                codes = 0;
            }
            current = pixels[i];
        }
        writer.emit(current, width);
        codes++;
    }
    // Reading the last code the decoder adds its entry and may grow the width before the end.
    if (codes >= 2 && next >= limit && width < 12)
        width++;
    if (end_code)
        writer.emit(end, width);
    return std::string(1, char(code_size)) + writer.blocks();
}

inline std::string color_table(const std::vector<Rgb> &colors)
{
    std::string out;
    for (const Rgb &c : colors) {
        out += char(c.r);
        out += char(c.g);
        out += char(c.b);
    }
    return out;
}

// The flags' size bits for a table of n entries (n a power of two from 2 to 256).
inline int table_bits(size_t n)
{
    int bits = 0;
    while ((size_t(2) << bits) < n)
        bits++;
    return bits;
}

struct Gif {
    int width = 1, height = 1;
    std::vector<Rgb> global, local;
    bool interlaced = false;
    std::vector<uint8_t> pixels; // in stream order
    int code_size = 0;           // 0: from the table size
    std::string before_image;    // extensions
    std::string data;            // image data in place of the coded pixels when not empty
    std::string build() const
    {
        std::string out = "GIF89a";
        put16(out, unsigned(width));
        put16(out, unsigned(height));
        out += char(global.empty() ? 0 : 0x80 | table_bits(global.size()));
        out += '\0';
        out += '\0';
        out += color_table(global);
        out += before_image;
        out += ',';
        put16(out, 0);
        put16(out, 0);
        put16(out, unsigned(width));
        put16(out, unsigned(height));
        out += char((local.empty() ? 0 : 0x80 | table_bits(local.size())) | (interlaced ? 0x40 : 0));
        out += color_table(local);
        if (!data.empty()) {
            out += data;
        } else {
            const size_t n = std::max(global.size(), local.size());
            const int size = code_size ? code_size : std::max(2, table_bits(n) + 1);
            out += lzw_encode(size, pixels);
        }
        out += ';';
        return out;
    }
};

inline std::vector<Rgb> grey_ramp(size_t n)
{
    std::vector<Rgb> colors;
    for (size_t i = 0; i < n; i++)
        colors.push_back({uint8_t(i), uint8_t(i * 2), uint8_t(255 - i)});
    return colors;
}

// A packed DIB: header, table (entries given as 0x00RRGGBB), rows given top row first.
inline std::string dib(int width, int height, int bits, const std::vector<uint32_t> &table,
                       const std::vector<std::vector<uint32_t>> &rows_top_down)
{
    std::string out;
    const uint64_t stride = mw_dib_row_stride(uint64_t(width), unsigned(bits));
    put32(out, 40);
    put32(out, uint32_t(width));
    put32(out, uint32_t(height));
    put16(out, 1);
    put16(out, unsigned(bits));
    put32(out, 0);
    put32(out, uint32_t(stride * uint64_t(height)));
    put32(out, 0);
    put32(out, 0);
    put32(out, uint32_t(table.size()));
    put32(out, 0);
    for (uint32_t c : table) {
        out += char(c & 0xFF);
        out += char((c >> 8) & 0xFF);
        out += char((c >> 16) & 0xFF);
        out += '\0';
    }
    for (int y = height - 1; y >= 0; y--) {
        std::string row(size_t(stride), '\0');
        for (int x = 0; x < width; x++) {
            const uint32_t v = rows_top_down[size_t(y)][size_t(x)];
            if (bits == 24) {
                row[size_t(x) * 3] = char(v & 0xFF);
                row[size_t(x) * 3 + 1] = char((v >> 8) & 0xFF);
                row[size_t(x) * 3 + 2] = char((v >> 16) & 0xFF);
            } else {
                const size_t bit = size_t(x) * size_t(bits);
                row[bit / 8] = char(uint8_t(row[bit / 8]) | uint8_t(v << (8 - bits - int(bit % 8))));
            }
        }
        out += row;
    }
    return out;
}

inline std::string bmp_file(const std::string &packed)
{
    std::string out = "BM";
    put32(out, uint32_t(14 + packed.size()));
    put32(out, 0);
    put32(out, 14 + 40);
    return out + packed;
}

} // namespace picture_test
