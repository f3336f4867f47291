// Picture text arrays: what the report writer's own readers make (a header line, one line per
// colour "CC c #rrggbb", one line of characters per pixel row), and that array turned into the
// 24-bit RGB rows an RwImage holds. A colour index i is written as the character 32 + i % 64,
// followed, with two characters a pixel, by 32 + i / 64.
#include "report/pictures/rw_pictures.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "vnt/sm_memory.h"

namespace {

char *text_block(std::size_t size)
{
    auto *text = static_cast<char *>(sm_fmalloc(size));
    if (text)
        std::memset(text, 0, size);
    return text;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0; // other characters count as 0
}

// A colour "#digits" into rgb: 0, -14 without "#", -2 for a digit count that is not a positive
// multiple of 3 (none would divide by 0 below) or groups too long to hold.
int parse_colour(const char *at, unsigned char rgb[3])
{
    while (*at == ' ')
        at++;
    if (*at != '#')
        return -14;
    at++;
    std::size_t digits = 0;
    while (at[digits] && at[digits] != ' ' && at[digits] != '\t')
        digits++;
    if (digits == 0 || digits % 3 != 0 || digits / 3 > 15)
        return -2;
    const std::size_t n = digits / 3;
    const std::uint64_t most = (std::uint64_t(1) << (4 * n)) - 1;
    for (int c = 0; c < 3; c++) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < n; i++)
            value = value * 16 + static_cast<std::uint64_t>(hex_digit(at[c * n + i]));
        if (n != 2) {
            // Done in two steps so that 15 digits cannot overflow: value * 255 / most, rounded.
            const long double scaled = (static_cast<long double>(value) * 255 + static_cast<long double>(most) / 2) /
                                       static_cast<long double>(most);
            value = static_cast<std::uint64_t>(scaled);
        }
        rgb[c] = static_cast<unsigned char>(value > 255 ? 255 : value);
    }
    return 0;
}

} // namespace

int rw_picture_text_cpp(int colours) { return colours < 64 ? 1 : 2; }

char **rw_picture_text_new(int colours, int width, int height)
{
    if (colours < 0 || width <= 0 || height <= 0 || static_cast<long long>(width) * height > kRwPictureMaxPixels)
        return nullptr;
    const int cpp = rw_picture_text_cpp(colours);
    const std::size_t entries = 1 + static_cast<std::size_t>(colours) + static_cast<std::size_t>(height) + 1;
    auto **text = static_cast<char **>(sm_fmalloc(entries * sizeof(char *)));
    if (!text)
        return nullptr;
    std::memset(text, 0, entries * sizeof(char *));
    text[0] = text_block(64);
    bool failed = !text[0];
    if (!failed)
        std::snprintf(text[0], 64, "%d %d %d %d", width, height, colours, cpp);
    for (int i = 1; !failed && i <= colours; i++)
        failed = !(text[i] = text_block(static_cast<std::size_t>(cpp) + 11));
    const std::size_t row_bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(cpp);
    for (int y = 0; !failed && y < height; y++) {
        char *row = text_block(row_bytes + 1);
        text[1 + colours + y] = row;
        failed = !row;
        if (row)
            std::memset(row, ' ', row_bytes);
    }
    if (failed) {
        rw_picture_text_free(text);
        return nullptr;
    }
    return text;
}

void rw_picture_text_free(char **text)
{
    if (!text)
        return;
    int width = 0, height = 0, colours = 0, cpp = 0;
    // The header says how many lines follow; a null entry ends the walk either way.
    const int entries = text[0] && std::sscanf(text[0], "%d %d %d %d", &width, &height, &colours, &cpp) == 4 &&
                                colours >= 0 && height >= 0
                            ? 1 + colours + height
                            : 1;
    for (int i = 0; i < entries; i++) {
        if (!text[i] && i > 0)
            break;
        sm_ffree(text[i]);
    }
    sm_ffree(text);
}

void rw_picture_text_pixel(char *row, int x, int index, int cpp)
{
    char *at = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(cpp);
    at[0] = static_cast<char>(32 + index % 64);
    if (cpp == 2)
        at[1] = static_cast<char>(32 + (index / 64) % 64);
}

void rw_picture_text_colour(char **text, int index, unsigned char red, unsigned char green, unsigned char blue)
{
    int width = 0, height = 0, colours = 0, cpp = 0;
    if (!text || !text[0] || std::sscanf(text[0], "%d %d %d %d", &width, &height, &colours, &cpp) != 4 ||
        index < 0 || index >= colours)
        return;
    char *line = text[1 + index];
    rw_picture_text_pixel(line, 0, index, cpp);
    std::snprintf(line + cpp, 11, " c #%.2x%.2x%.2x", red, green, blue);
}

int rw_picture_to_rgb(char **text, RwImage *image)
{
    if (!text || !text[0] || !image)
        return -1;
    *image = RwImage{};
    int width = 0, height = 0, colours = 0, cpp = 0;
    if (std::sscanf(text[0], "%d %d %d %d", &width, &height, &colours, &cpp) != 4)
        return -1;
    if (cpp > 2)
        return -14;
    if (cpp < 1 || width <= 0 || height <= 0 || colours < 0 || static_cast<long long>(width) * height > kRwPictureMaxPixels)
        return -1;
    std::vector<unsigned char> table(cpp == 1 ? 256 * 3 : 65536 * 3, 0);
    for (int i = 1; i <= colours; i++) {
        const char *line = text[i];
        if (!line || std::strlen(line) < static_cast<std::size_t>(cpp))
            return -1;
        const std::size_t key = static_cast<unsigned char>(line[0]) +
                                (cpp == 2 ? 256u * static_cast<unsigned char>(line[1]) : 0u);
        const char *c = std::strstr(line + cpp, "c ");
        if (!c)
            return -14;
        const int parsed = parse_colour(c + 2, &table[key * 3]);
        if (parsed != 0)
            return parsed;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
    auto *pixels = static_cast<unsigned char *>(sm_fmalloc(row_bytes * static_cast<std::size_t>(height)));
    if (!pixels)
        return -1;
    for (int y = 0; y < height; y++) {
        const char *row = text[1 + colours + y];
        unsigned char *out = pixels + row_bytes * static_cast<std::size_t>(y);
        const std::size_t have = row ? std::strlen(row) : 0;
        for (int x = 0; x < width; x++) {
            const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(cpp);
            std::size_t key = 0;
            // A short row reads as colour key 0 past its end (black unless defined).
            if (at + static_cast<std::size_t>(cpp) <= have)
                key = static_cast<unsigned char>(row[at]) + (cpp == 2 ? 256u * static_cast<unsigned char>(row[at + 1]) : 0u);
            std::memcpy(out + static_cast<std::size_t>(x) * 3, &table[key * 3], 3);
        }
    }
    image->bytes_per_row = static_cast<std::int32_t>(row_bytes);
    image->rows = height;
    image->width = width;
    image->palette_entries = 0;
    image->bits_per_pixel = 24;
    image->palette = nullptr;
    image->pixels = pixels;
    image->flags = 0;
    return 0;
}
