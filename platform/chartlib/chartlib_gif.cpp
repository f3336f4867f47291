// The chart as a GIF picture, the web output's image: the picture the PPM device draws, its
// colours in a table in the order they first appear. A chart draws with a handful of colours;
// one that somehow used more than a GIF holds is coded with 3 bits of red and green and 2 of
// blue, so the export never fails for its colours.
#include "platform/chartlib/chartlib_model.h"

#include "foundation/files/gif_write.h"

#include <cstdio>
#include <map>

namespace {

constexpr std::size_t kGifColours = 256;

using Rgb = std::array<unsigned char, 3>;

Rgb rgb_at(const std::vector<unsigned char> &pixels, std::size_t pixel)
{
    return {pixels[pixel * 3], pixels[pixel * 3 + 1], pixels[pixel * 3 + 2]};
}

// The colour table of the picture's own colours; false when they do not fit in one.
bool exact_colours(const std::vector<unsigned char> &pixels, GifPicture &gif)
{
    std::map<Rgb, unsigned char> index;
    const std::size_t count = pixels.size() / 3;
    gif.pixels.resize(count);
    for (std::size_t pixel = 0; pixel < count; pixel++) {
        const Rgb rgb = rgb_at(pixels, pixel);
        auto found = index.find(rgb);
        if (found == index.end()) {
            if (gif.colours.size() == kGifColours)
                return false;
            found = index.emplace(rgb, static_cast<unsigned char>(gif.colours.size())).first;
            gif.colours.push_back(rgb);
        }
        gif.pixels[pixel] = found->second;
    }
    return true;
}

void reduced_colours(const std::vector<unsigned char> &pixels, GifPicture &gif)
{
    gif.colours.clear();
    for (int code = 0; code < 256; code++)
        gif.colours.push_back({static_cast<unsigned char>((code >> 5) * 255 / 7), static_cast<unsigned char>(((code >> 2) & 7) * 255 / 7),
                               static_cast<unsigned char>((code & 3) * 255 / 3)});
    const std::size_t count = pixels.size() / 3;
    for (std::size_t pixel = 0; pixel < count; pixel++) {
        const Rgb rgb = rgb_at(pixels, pixel);
        gif.pixels[pixel] = static_cast<unsigned char>((rgb[0] >> 5) << 5 | (rgb[1] >> 5) << 2 | (rgb[2] >> 6));
    }
}

} // namespace

int chartlib_gif(const ChartModel &model, const std::string &file, const ChartGifSettings &settings)
{
    if (settings.width < 1 || settings.height < 1 || settings.width > 4096 || settings.height > 4096)
        return -1;
    const std::vector<unsigned char> pixels = chartlib_pixels(model, settings.width, settings.height);
    GifPicture gif;
    gif.width = settings.width;
    gif.height = settings.height;
    gif.interlaced = settings.interlaced;
    if (!exact_colours(pixels, gif))
        reduced_colours(pixels, gif);
    const auto &want = settings.transparent_rgb;
    const bool valid = want[0] >= 0 && want[0] <= 255 && want[1] >= 0 && want[1] <= 255 && want[2] >= 0 && want[2] <= 255;
    if (settings.transparent && valid) {
        const Rgb wanted{static_cast<unsigned char>(settings.transparent_rgb[0]), static_cast<unsigned char>(settings.transparent_rgb[1]),
                         static_cast<unsigned char>(settings.transparent_rgb[2])};
        for (std::size_t i = 0; i < gif.colours.size(); i++)
            if (gif.colours[i] == wanted) {
                gif.transparent = static_cast<int>(i);
                break;
            }
    }
    const std::string bytes = gif_encode(gif);
    if (bytes.empty())
        return -1;
    std::FILE *out = std::fopen(file.c_str(), "wb");
    if (!out)
        return -1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written ? 0 : -1;
}
