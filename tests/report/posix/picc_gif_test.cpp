// GIF pictures that picc draws from text (the HTML report's navigation buttons are made so): read
// back by the report writer's own GIF reader, every pixel is the colour its source names, from a
// two-colour button to a noisy picture whose codes fill the LZW table and start it again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "report/pictures/rw_pictures.h"
#include "tests/foundation/test_support.h"
#include "tests/support/child_process.h"
#include "vnt/sm_memory.h"

namespace {

struct Source {
    std::string text;
    std::vector<unsigned long> rgb; // the pixels, top row first
};

// A picture of the size with `colours` colours (characters from "0" on, "#" left out as it
// starts a comment), its pixels drawn at random.
Source noisy(int width, int height, int colours, unsigned seed)
{
    Source source;
    std::vector<char> names;
    std::vector<unsigned long> values;
    for (char c = '0'; static_cast<int>(names.size()) < colours; c++) {
        if (c == '#')
            continue;
        names.push_back(c);
        values.push_back((static_cast<unsigned long>(names.size()) * 0x030507ul) & 0xFFFFFFul);
        char line[32];
        std::snprintf(line, sizeof line, "colour %c %06lx\n", c, values.back());
        source.text += line;
    }
    std::mt19937 random(seed);
    for (int y = 0; y < height; y++) {
        std::string row;
        for (int x = 0; x < width; x++) {
            const int index = static_cast<int>(random() % static_cast<unsigned>(colours));
            row += names[static_cast<std::size_t>(index)];
            source.rgb.push_back(values[static_cast<std::size_t>(index)]);
        }
        source.text += row + "\n";
    }
    return source;
}

TEST(PiccGif, PicturesReadBackPixelForPixel)
{
    test_support::TempDir dir;
    struct Case {
        int width, height, colours;
    } cases[] = {
        {5, 3, 2},      // the least table
        {24, 16, 5},    // a navigation button's size and colours
        {200, 150, 64}, // codes past 4096: the table starts again
    };
    for (const Case &c : cases) {
        const Source source = noisy(c.width, c.height, c.colours, static_cast<unsigned>(c.width));
        test_support::write_file(dir.file("pic.txt"), source.text);
        ASSERT_EQ(test_support::run_program(VNT_TEST_BINARY_DIR "/tools/picc", {dir.file("pic.txt"), dir.file("pic.gif")},
                                            {}, dir.file("out.txt"), dir.file("err.txt")),
                  0)
            << c.width;
        char **text = rw_gif_read(dir.file("pic.gif").c_str());
        ASSERT_NE(text, nullptr) << c.width;
        RwImage image{};
        ASSERT_EQ(rw_picture_to_rgb(text, &image), 0);
        rw_picture_text_free(text);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.rows, c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                const unsigned char *p = image.pixels + static_cast<std::size_t>(y) * image.bytes_per_row + x * 3;
                const unsigned long rgb = static_cast<unsigned long>(p[0]) << 16 | static_cast<unsigned long>(p[1]) << 8 | p[2];
                wrong += rgb != source.rgb[static_cast<std::size_t>(y * c.width + x)];
            }
        EXPECT_EQ(wrong, 0) << c.width << " x " << c.height;
        sm_ffree(image.pixels);
    }
}

} // namespace
