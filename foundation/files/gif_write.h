// GIF pictures written from an indexed image: the picture compiler's navigation buttons and the
// chart library's web images share this one coder.
#pragma once

#include <array>
#include <string>
#include <vector>

struct GifPicture {
    int width = 0, height = 0;
    std::vector<std::array<unsigned char, 3>> colours; // 1 to 256 entries, red, green, blue
    std::vector<unsigned char> pixels;                 // width x height indexes, top row first
    int transparent = -1;                              // the index shown through, or -1
    bool interlaced = false;                           // rows stored in the four passes
};

// The GIF89a file's bytes, or "" when the picture is not one (no colours or more than 256, a
// size outside 1..65535, a pixel count that does not match, an index past the colours).
std::string gif_encode(const GifPicture &picture);
