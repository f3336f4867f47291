// Owner-drawn buttons: the drawing state, the 3-D edge lines of each state and the natural size.
#include <gtest/gtest.h>

#include "mswin/core/forms/wc_button_rules.h"

namespace {

TEST(ButtonRules, State)
{
    // Disabled or protected is decided first: the first case is also selected and still comes out
    // inactive. After that, either selected or held is enough for pressed.
    struct Case {
        int disabled, protected_entry, selected, held, want;
    } cases[] = {
        {1, 0, 1, 0, WC_BUTTON_INACTIVE}, {0, 1, 0, 0, WC_BUTTON_INACTIVE}, {0, 0, 1, 0, WC_BUTTON_PRESSED},
        {0, 0, 0, 1, WC_BUTTON_PRESSED},  {0, 0, 0, 0, WC_BUTTON_NORMAL},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wc_button_state(c.disabled, c.protected_entry, c.selected, c.held), c.want);
}

// Works out what a pixel would look like after the lines are drawn in order. Rectangles exclude
// their right and bottom edges, and -1 means that no line touches the pixel.
int colour_at(const WcEdgeLine *lines, int x, int y)
{
    int found = -1;
    for (int i = 0; i < WC_BUTTON_EDGE_LINES; i++) {
        const WcRect &r = lines[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            found = lines[i].color; // later lines are drawn over earlier ones
    }
    return found;
}

TEST(ButtonRules, EdgesOfNormalAndPressedButtons)
{
    const WcRect work{-1, -1, 41, 21}; // an item of 40 x 20 grown by one
    WcEdgeLine normal[WC_BUTTON_EDGE_LINES], pressed[WC_BUTTON_EDGE_LINES];
    ASSERT_EQ(wc_button_edge_lines(&work, 0, normal), WC_BUTTON_EDGE_LINES);
    ASSERT_EQ(wc_button_edge_lines(&work, 1, pressed), WC_BUTTON_EDGE_LINES);
    // Pressing swaps light and dark: the outer highlight trades places with the frame, the inner
    // face with the shadow. The corners at 39,0 and 0,19 belong to the right and bottom edges, and
    // the middle is left unpainted.
    struct Case {
        int x, y, normal, pressed;
    } cases[] = {
        {0, 10, WC_3D_HIGHLIGHT, WC_3D_FRAME},  {10, 0, WC_3D_HIGHLIGHT, WC_3D_FRAME},
        {1, 10, WC_3D_FACE, WC_3D_SHADOW},      {10, 1, WC_3D_FACE, WC_3D_SHADOW},
        {39, 10, WC_3D_FRAME, WC_3D_HIGHLIGHT}, {10, 19, WC_3D_FRAME, WC_3D_HIGHLIGHT},
        {38, 10, WC_3D_SHADOW, WC_3D_FACE},     {10, 18, WC_3D_SHADOW, WC_3D_FACE},
        {39, 0, WC_3D_FRAME, WC_3D_HIGHLIGHT},  {0, 19, WC_3D_FRAME, WC_3D_HIGHLIGHT},
        {10, 10, -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(colour_at(normal, c.x, c.y), c.normal) << c.x << "," << c.y;
        EXPECT_EQ(colour_at(pressed, c.x, c.y), c.pressed) << c.x << "," << c.y;
    }
}

TEST(ButtonRules, NaturalSize)
{
    int32_t w = 0, h = 0;
    // With a picture of 32 x 24 the text measures play no part, although 10 columns of 8 would be
    // wider.
    wc_button_size_rule(32, 24, 10, 1, 8, 16, 50, 0, &w, &h);
    EXPECT_EQ(w, 32 + 4 + 2);
    EXPECT_EQ(h, 24 + 4 + 2);
    // Without a picture, 5 columns of 8 give 40, more than the caption's 30, plus two more
    // columns. A row count of 0 is taken as one row of 16, plus half a row. This call gets no
    // extra 2.
    wc_button_size_rule(0, 0, 5, 0, 8, 16, 30, 1, &w, &h);
    EXPECT_EQ(w, 40 + 16);
    EXPECT_EQ(h, 16 + 8);
    // Two columns give just 16, so the caption's 60 takes over; two rows of 16 make the 32.
    wc_button_size_rule(0, 0, 2, 2, 8, 16, 60, 0, &w, &h);
    EXPECT_EQ(w, 60 + 16 + 2) << "widened to the caption";
    EXPECT_EQ(h, 32 + 8 + 2);
}

} // namespace
