// The lines of the 3-D frames, painted in order onto a small character grid (a later line over
// an earlier one, as on the screen), and the check-box metrics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/core/paint/wc_edge3d.h"

namespace {

// H highlight, S shadow; the rectangle framed is (2, 2)-(6, 5) on an 8 x 7 grid.
std::vector<std::string> paint(const WcEdgeLine *lines, int count)
{
    // Indexed as grid[y][x]: seven rows of eight cells.
    std::vector<std::string> grid(7, std::string(8, '.'));
    for (int i = 0; i < count; i++) {
        // A colour that is neither of the two becomes '?', so it fails the comparison with the
        // picture instead of passing as background.
        const char c = lines[i].color == WC_3D_HIGHLIGHT ? 'H' : lines[i].color == WC_3D_SHADOW ? 'S' : '?';
        // Right and bottom are exclusive, and at() throws when a line strays off the grid.
        for (int y = lines[i].rect.top; y < lines[i].rect.bottom; y++)
            for (int x = lines[i].rect.left; x < lines[i].rect.right; x++)
                grid.at(y).at(x) = c;
    }
    return grid;
}

const WcRect kRect{2, 2, 6, 5};

TEST(Edge3d, RaisedAndSunkenFramesLieJustOutside)
{
    // The array can be filled and read in one statement, because the arguments of paint(), the
    // call that fills it included, are complete before its body runs.
    WcEdgeLine lines[WC_3D_MAX_LINES];
    // The framed cells are columns 2-5 and rows 2-4, so the frame takes columns 1 and 6 and rows 1
    // and 5. Shadow wins the two shared corners, (6, 1) and (1, 5).
    EXPECT_EQ(paint(lines, wc_3d_raised_lines(&kRect, lines)),
              (std::vector<std::string>{"........", ".HHHHHS.", ".H....S.", ".H....S.", ".H....S.",
                                        ".SSSSSS.", "........"}));
    EXPECT_EQ(paint(lines, wc_3d_sunken_lines(&kRect, lines)),
              (std::vector<std::string>{"........", ".SSSSSH.", ".S....H.", ".S....H.", ".S....H.",
                                        ".HHHHHH.", "........"}));
}

TEST(Edge3d, EtchedFrameBySides)
{
    // The etched frame is a shadow rectangle over columns 1-5 and rows 1-4, and a highlight one
    // moved a pixel right and down. The highlight lies on top where they cross, as at (5, 2).
    struct Case {
        int sides;
        std::vector<std::string> picture;
    } cases[] = {
        {WC_3D_SIDES_ALL,
         {"........", ".SSSSS..", ".SHHHHH.", ".SH..SH.", ".SHSSSH.", "..HHHHH.", "........"}},
        {WC_3D_SIDES_TOP_BOTTOM,
         {"........", ".SSSSS..", "..HHHHH.", "........", ".SSSSS..", "..HHHHH.", "........"}},
        {WC_3D_SIDES_LEFT_RIGHT,
         {"........", ".S...S..", ".SH..SH.", ".SH..SH.", ".SH..SH.", "..H...H.", "........"}},
        {0, {"........", "........", "........", "........", "........", "........", "........"}},
    };
    for (const Case &c : cases) {
        WcEdgeLine lines[WC_3D_MAX_LINES];
        const int count = wc_3d_etched_lines(&kRect, c.sides, lines);
        EXPECT_LE(count, WC_3D_MAX_LINES);
        EXPECT_EQ(paint(lines, count), c.picture) << "sides " << c.sides;
    }
}

TEST(Edge3d, CheckmarkMetrics)
{
    WcCheckmarkMetrics metrics{};
    wc_checkmark_metrics_from(&metrics, 52); // four 13-pixel images
    EXPECT_EQ(metrics.margin_x, 8);
    EXPECT_EQ(metrics.margin_y, 8);
    EXPECT_EQ(metrics.box_width, 13);
}

} // namespace
