// picc: makes BMP pictures (toolbar buttons and the like) from text, so that no binary picture is
// kept in the sources.
// Usage: picc SOURCE OUTPUT.bmp writes one picture file; picc --lib LIBRARY SOURCE... adds one
// member per source to an existing library, named after the source with ".bmp" for its ".txt".
//
// A source names its colours, then draws the picture one row a line, top row first:
//
//   # a comment
//   colour . c0c0c0
//   colour k 000000
//   ..kk..
//   .k..k.
//
// A colour line gives one character and its red, green and blue in hexadecimal. Every row is
// as wide as the first and uses only the characters named; a picture is 1 to 256 pixels a side.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "vnt/sm_kfile.h"
#include "vnt/sm_library.h"

namespace {

constexpr std::size_t kMaxSide = 256;

struct Picture {
    std::map<char, unsigned long> colours; // 0xRRGGBB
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
            const unsigned long rgb = std::strtoul(line.c_str() + 9, &rest, 16);
            if (*rest || line.size() != 15) {
                error = where + "bad colour " + line.substr(9);
                return false;
            }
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

// A bottom-up 24-bit BMP file of the picture.
std::string bmp_of(const Picture &picture)
{
    const std::size_t width = picture.rows[0].size(), height = picture.rows.size();
    const std::size_t stride = (width * 3 + 3) & ~static_cast<std::size_t>(3);
    std::string bytes(54 + stride * height, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, bytes.size());
    put32(bytes, 10, 54);
    put32(bytes, 14, 40);
    put32(bytes, 18, width);
    put32(bytes, 22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    put32(bytes, 34, stride * height);
    for (std::size_t y = 0; y < height; y++)
        for (std::size_t x = 0; x < width; x++) {
            const unsigned long rgb = picture.colours.at(picture.rows[height - 1 - y][x]);
            const std::size_t at = 54 + y * stride + x * 3;
            bytes[at] = static_cast<char>(rgb & 0xFF);
            bytes[at + 1] = static_cast<char>((rgb >> 8) & 0xFF);
            bytes[at + 2] = static_cast<char>((rgb >> 16) & 0xFF);
        }
    return bytes;
}

// The BMP bytes of a source; false after telling what is wrong.
bool compile(const char *path, std::string &bmp)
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
    bmp = bmp_of(picture);
    return true;
}

std::string member_name(const std::string &path)
{
    std::size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0)
        base.erase(base.size() - 4);
    return base + ".bmp";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--lib") != 0) {
        std::string bmp;
        if (!compile(argv[1], bmp))
            return 1;
        std::ofstream out(argv[2], std::ios::binary);
        if (!out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()))) {
            std::fprintf(stderr, "picc: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc < 4 || std::strcmp(argv[1], "--lib") != 0) {
        std::fprintf(stderr, "usage: picc SOURCE OUTPUT.bmp | picc --lib LIBRARY SOURCE...\n");
        return 2;
    }
    // Every source is read before the library is touched.
    std::vector<std::string> pictures(static_cast<std::size_t>(argc - 3));
    for (int i = 3; i < argc; i++)
        if (!compile(argv[i], pictures[static_cast<std::size_t>(i - 3)]))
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
