// picc: makes pictures (toolbar buttons, icons and the like) from text, so that no binary picture
// is kept in the sources.
// Usage: picc [--bits N] SOURCE OUTPUT writes one picture file, an icon when OUTPUT ends in
// ".ico", a GIF when it ends in ".gif", else a BMP; picc --lib LIBRARY SOURCE... adds one member
// per source to an existing library: a source "NAME.gif.txt" becomes the GIF member "NAME.gif"
// (the HTML report's navigation images), any other "NAME.txt" the BMP member "NAME.bmp".
//
// A source names its colours, then draws the picture one row a line, top row first:
//
//   # a comment
//   colour . c0c0c0
//   colour k 000000
//   ..kk..
//   .k..k.
//
// A colour line gives one character and its red, green and blue in hexadecimal, or "none" for
// a transparent pixel (icons only: their mask shows through it). Every row is as wide as the
// first and uses only the characters named; a picture is 1 to 256 pixels a side.
//
// A GIF has a colour table of the colours in the order named (at most 256) and codes its pixels
// with LZW; its first transparent colour, if any, is its transparent index.
//
// --bits gives the bits a pixel: 1, 4 or 8 (a colour table of the colours in the order they are
// named, as many as fit), 24 or 32; a BMP has 24 and an icon 32 unless told. An icon holds one
// image: the colour rows, then its mask (1 bit a pixel, set where the pixel is transparent).
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/files/gif_write.h"
#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"

namespace {

constexpr std::size_t kMaxSide = 256;

constexpr unsigned long kTransparent = 0xFFFFFFFFul;

struct Picture {
    std::map<char, unsigned long> colours; // 0xRRGGBB, or kTransparent
    std::string named;                     // the colour characters in the order named
    std::vector<std::string> rows;
};

bool read_file(const char *path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The picture of a source; false with a message naming the line.
bool parse(const std::string &text, Picture &picture, std::string &error)
{
    std::size_t at = 0;
    int line_number = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        line_number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = "line " + std::to_string(line_number) + ": ";
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 7, "colour ") == 0) {
            char *rest = nullptr;
            if (line.size() < 10 || line[8] != ' ' || picture.rows.size()) {
                error = where + "a colour line is \"colour C RRGGBB\", before the rows";
                return false;
            }
            unsigned long rgb = kTransparent;
            if (line.compare(9, std::string::npos, "none") != 0) {
                rgb = std::strtoul(line.c_str() + 9, &rest, 16);
                if (*rest || line.size() != 15) {
                    error = where + "bad colour " + line.substr(9);
                    return false;
                }
            }
            if (!picture.colours.count(line[7]))
                picture.named += line[7];
            picture.colours[line[7]] = rgb;
            continue;
        }
        if (!picture.rows.empty() && line.size() != picture.rows[0].size()) {
            error = where + "a row as wide as the first is wanted";
            return false;
        }
        for (char c : line)
            if (!picture.colours.count(c)) {
                error = where + "no colour is named " + std::string(1, c);
                return false;
            }
        picture.rows.push_back(line);
    }
    if (picture.rows.empty() || picture.rows.size() > kMaxSide || picture.rows[0].size() > kMaxSide) {
        error = "a picture of 1 to 256 rows and columns is wanted";
        return false;
    }
    return true;
}

void put32(std::string &bytes, std::size_t at, unsigned long value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put16(std::string &bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

std::size_t row_stride(std::size_t width, int bits)
{
    return (width * static_cast<std::size_t>(bits) + 31) / 32 * 4;
}

// The colour table of a picture of 1, 4 or 8 bits: its colours in the order named, transparent
// ones as black; empty at 24 and 32 bits.
std::vector<unsigned long> table_of(const Picture &picture, int bits)
{
    std::vector<unsigned long> table;
    if (bits > 8)
        return table;
    for (char c : picture.named) {
        const unsigned long rgb = picture.colours.at(c);
        table.push_back(rgb == kTransparent ? 0 : rgb);
    }
    return table;
}

// A packed DIB of the picture: the 40-byte header (its height doubled for an icon, which counts
// the mask with the colour rows), the colour table, the bottom-up colour rows and, for an icon,
// the mask rows.
std::string dib_of(const Picture &picture, int bits, bool icon)
{
    const std::size_t width = picture.rows[0].size(), height = picture.rows.size();
    const std::vector<unsigned long> table = table_of(picture, bits);
    const std::size_t stride = row_stride(width, bits), mask_stride = row_stride(width, 1);
    const std::size_t rows_at = 40 + table.size() * 4, mask_at = rows_at + stride * height;
    std::string bytes(mask_at + (icon ? mask_stride * height : 0), '\0');
    put32(bytes, 0, 40);
    put32(bytes, 4, width);
    put32(bytes, 8, height * (icon ? 2 : 1));
    put16(bytes, 12, 1);
    put16(bytes, 14, static_cast<unsigned>(bits));
    put32(bytes, 20, stride * height);
    put32(bytes, 32, table.size());
    for (std::size_t i = 0; i < table.size(); i++)
        put32(bytes, 40 + i * 4, table[i]);
    for (std::size_t y = 0; y < height; y++)
        for (std::size_t x = 0; x < width; x++) {
            const char c = picture.rows[height - 1 - y][x];
            const unsigned long rgb = picture.colours.at(c);
            const std::size_t row = rows_at + y * stride;
            if (icon && rgb == kTransparent)
                bytes[mask_at + y * mask_stride + x / 8] |= static_cast<char>(0x80 >> (x % 8));
            if (bits <= 8) {
                const std::size_t index = picture.named.find(c), bit = x * static_cast<std::size_t>(bits);
                bytes[row + bit / 8] |= static_cast<char>(index << (8 - bits - static_cast<int>(bit % 8)));
                continue;
            }
            const std::size_t at = row + x * static_cast<std::size_t>(bits / 8);
            const unsigned long shown = rgb == kTransparent ? 0 : rgb;
            bytes[at] = static_cast<char>(shown & 0xFF);
            bytes[at + 1] = static_cast<char>((shown >> 8) & 0xFF);
            bytes[at + 2] = static_cast<char>((shown >> 16) & 0xFF);
            if (bits == 32)
                bytes[at + 3] = static_cast<char>(rgb == kTransparent ? 0 : 0xFF);
        }
    return bytes;
}

// A BMP file: the file header, then the packed DIB.
std::string bmp_of(const Picture &picture, int bits)
{
    const std::string dib = dib_of(picture, bits, false);
    std::string bytes(14, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, 14 + dib.size());
    put32(bytes, 10, 14 + 40 + table_of(picture, bits).size() * 4);
    return bytes + dib;
}

// An icon file of one image: the directory (type 1, one entry), its entry, the image.
std::string ico_of(const Picture &picture, int bits)
{
    const std::string dib = dib_of(picture, bits, true);
    const std::size_t width = picture.rows[0].size(), height = picture.rows.size();
    const std::size_t colours = table_of(picture, bits).size();
    std::string bytes(22, '\0');
    put16(bytes, 2, 1);
    put16(bytes, 4, 1);
    bytes[6] = static_cast<char>(width & 0xFF); // 0 stands for 256
    bytes[7] = static_cast<char>(height & 0xFF);
    bytes[8] = static_cast<char>(colours < 256 ? colours : 0);
    put16(bytes, 10, 1);
    put16(bytes, 12, static_cast<unsigned>(bits));
    put32(bytes, 14, dib.size());
    put32(bytes, 18, 22);
    return bytes + dib;
}

// GIF --------------------------------------------------------------------------------------------

std::string gif_of(const Picture &picture)
{
    GifPicture gif;
    gif.width = static_cast<int>(picture.rows[0].size());
    gif.height = static_cast<int>(picture.rows.size());
    for (std::size_t i = 0; i < picture.named.size(); i++) {
        unsigned long rgb = picture.colours.at(picture.named[i]);
        if (rgb == kTransparent) {
            if (gif.transparent < 0)
                gif.transparent = static_cast<int>(i);
            rgb = 0;
        }
        gif.colours.push_back({static_cast<unsigned char>((rgb >> 16) & 0xFF), static_cast<unsigned char>((rgb >> 8) & 0xFF),
                               static_cast<unsigned char>(rgb & 0xFF)});
    }
    gif.pixels.reserve(static_cast<std::size_t>(gif.width) * static_cast<std::size_t>(gif.height));
    for (const std::string &row : picture.rows)
        for (char c : row)
            gif.pixels.push_back(static_cast<unsigned char>(picture.named.find(c)));
    return gif_encode(gif);
}

bool ends_with(const std::string &text, const char *end)
{
    const std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

enum class Kind { bmp, icon, gif };

// The picture file of a source (an icon or a BMP of the bits given, 0 for the kind's own, or a
// GIF); false after telling what is wrong.
bool compile(const char *path, Kind kind, int bits, std::string &out)
{
    std::string text, error;
    Picture picture;
    if (!read_file(path, text)) {
        std::fprintf(stderr, "picc: cannot read %s\n", path);
        return false;
    }
    if (!parse(text, picture, error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return false;
    }
    const bool icon = kind == Kind::icon;
    if (kind == Kind::gif) {
        if (picture.named.size() > 256) {
            std::fprintf(stderr, "%s: a GIF holds at most 256 colours\n", path);
            return false;
        }
        out = gif_of(picture);
        return true;
    }
    if (!bits)
        bits = icon ? 32 : 24;
    if (bits <= 8 && picture.named.size() > (std::size_t(1) << bits)) {
        std::fprintf(stderr, "%s: %zu colours do not fit %d bits a pixel\n", path, picture.named.size(), bits);
        return false;
    }
    if (kind == Kind::bmp)
        for (char c : picture.named)
            if (picture.colours.at(c) == kTransparent) {
                std::fprintf(stderr, "%s: a BMP has no transparent colour (%c)\n", path, c);
                return false;
            }
    out = icon ? ico_of(picture, bits) : bmp_of(picture, bits);
    return true;
}

std::string member_name(const std::string &path)
{
    std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0)
        base.erase(base.size() - 4);
    return ends_with(base, ".gif") ? base : base + ".bmp";
}

Kind output_kind(const std::string &name)
{
    return ends_with(name, ".ico") ? Kind::icon : ends_with(name, ".gif") ? Kind::gif : Kind::bmp;
}

} // namespace

int main(int argc, char **argv)
{
    int bits = 0;
    if (argc >= 3 && std::strcmp(argv[1], "--bits") == 0) {
        bits = std::atoi(argv[2]);
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
            std::fprintf(stderr, "picc: --bits takes 1, 4, 8, 24 or 32\n");
            return 2;
        }
        argv += 2;
        argc -= 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "--lib") != 0) {
        std::string picture;
        if (!compile(argv[1], output_kind(argv[2]), bits, picture))
            return 1;
        std::ofstream out(argv[2], std::ios::binary);
        if (!out.write(picture.data(), static_cast<std::streamsize>(picture.size()))) {
            std::fprintf(stderr, "picc: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc < 4 || std::strcmp(argv[1], "--lib") != 0 || bits) {
        std::fprintf(stderr, "usage: picc [--bits N] SOURCE OUTPUT(.bmp|.ico|.gif) | picc --lib LIBRARY SOURCE...\n");
        return 2;
    }
    // Every source is read before the library is touched.
    std::vector<std::string> pictures(static_cast<std::size_t>(argc - 3));
    for (int i = 3; i < argc; i++)
        if (!compile(argv[i], output_kind(member_name(argv[i])), 0, pictures[static_cast<std::size_t>(i - 3)]))
            return 1;
    kw_lib_install();
    LibError error{};
    KLIB *lib = kw_lib_open(argv[2], KF_WRITE, &error);
    if (!lib) {
        std::fprintf(stderr, "picc: cannot open %s (error %d)\n", argv[2], error.code);
        return 1;
    }
    bool ok = true;
    for (int i = 3; i < argc && ok; i++) {
        const std::string &bmp = pictures[static_cast<std::size_t>(i - 3)];
        KFILE *file = kw_mem_new();
        ok = file && kw_write(file, bmp.data(), static_cast<long>(bmp.size())) == static_cast<long>(bmp.size()) &&
             kw_seek(file, 0, SEEK_SET) == 0 && kw_lib_put_file(lib, member_name(argv[i]).c_str(), file) == 0;
        if (!ok)
            std::fprintf(stderr, "picc: cannot store %s in %s\n", argv[i], argv[2]);
        if (file)
            kw_close(file, 0);
    }
    kw_lib_close(lib);
    return ok ? 0 : 1;
}
