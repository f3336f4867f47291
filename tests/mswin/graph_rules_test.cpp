// Boxes, lines and their titles: pen styles by border style, 3-D, raster operations, the
// rectangles repainted, margins and the prepared box title.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mswin/core/forms/wc_graph_rules.h"

namespace {

// Each border style is taken through both steps, first whether it is drawn in 3-D and then which
// pen it gets. The answer of wc_graph_is_3d is the input of wc_graph_pen_style.
TEST(GraphPen, BorderStylesToPenAndThreeD)
{
    struct Case {
        int32_t border;
        int32_t three_d_look; // as drawn on a 3-D form
        int32_t pen_3d;       // pen when drawn in 3-D
        int32_t pen_flat;     // pen on a flat form
    } const cases[] = {
        {11, 1, WC_PS_NULL, WC_PS_SOLID}, {12, 1, WC_PS_NULL, WC_PS_SOLID}, {13, 1, WC_PS_NULL, WC_PS_SOLID},
        {14, 0, WC_PS_SOLID, WC_PS_SOLID}, {15, 0, WC_PS_DASH, WC_PS_DASH},  {16, 0, WC_PS_DOT, WC_PS_DOT},
        {17, 0, WC_PS_DASHDOT, WC_PS_DASHDOT}, {18, 0, WC_PS_DASHDOTDOT, WC_PS_DASHDOTDOT},
        {19, 0, WC_PS_SOLID, WC_PS_SOLID}, {20, 0, WC_PS_SOLID, WC_PS_SOLID}, {21, 0, WC_PS_SOLID, WC_PS_SOLID},
        {22, 0, WC_PS_DASH, WC_PS_DASH},  {23, 0, WC_PS_DASH, WC_PS_DASH},  {24, 0, WC_PS_DASH, WC_PS_DASH},
        {25, 1, WC_PS_NULL, WC_PS_SOLID}, {26, 1, WC_PS_NULL, WC_PS_SOLID},
    };
    for (const Case &c : cases) {
        const int32_t drawn_3d = wc_graph_is_3d(c.border, 1);
        EXPECT_EQ(drawn_3d, c.three_d_look) << c.border;
        // On a flat form no style is drawn in 3-D, whatever the border.
        EXPECT_EQ(wc_graph_is_3d(c.border, 0), 0) << c.border;
        // The styles drawn in 3-D get the null pen here, while the others keep the pen they have
        // on a flat form.
        EXPECT_EQ(wc_graph_pen_style(c.border, drawn_3d, 0), c.pen_3d) << c.border;
        EXPECT_EQ(wc_graph_pen_style(c.border, 0, 0), c.pen_flat) << c.border;
        // A field frame's outline never vanishes.
        EXPECT_NE(wc_graph_pen_style(c.border, drawn_3d, 1), WC_PS_NULL) << c.border;
    }
}

TEST(GraphPen, OutlineInvertsOnlyWithoutPenColourAndFill)
{
    EXPECT_EQ(wc_graph_raster_op(0, 0), WC_R2_NOTMERGEPEN);
    EXPECT_EQ(wc_graph_raster_op(1, 0), WC_R2_COPYPEN);
    EXPECT_EQ(wc_graph_raster_op(0, 1), WC_R2_COPYPEN);
    EXPECT_EQ(wc_graph_raster_op(1, 1), WC_R2_COPYPEN);
}

TEST(GraphInvalidation, LinesTitledBoxesThreeDAndFieldFrames)
{
    struct Case {
        const char *what;
        WcGraphShape shape;
        WcRect expect;
    } const cases[] = {
        {"horizontal line", {WC_GRAPH_HLINE, {10, 20, 110, 20}, 0, 0, 16, 0}, {5, 17, 105, 19}},
        {"vertical line", {WC_GRAPH_VLINE, {10, 20, 10, 80}, 0, 0, 16, 0}, {4, 18, 6, 78}},
        {"titled box", {WC_GRAPH_BOX, {10, 20, 110, 80}, 0, 1, 16, 0}, {5, 10, 105, 78}},
        {"titled layout area", {WC_GRAPH_LAYOUT, {10, 20, 110, 80}, 0, 1, 15, 0}, {5, 11, 105, 78}},
        {"3-D box", {WC_GRAPH_BOX, {10, 20, 110, 80}, 1, 0, 16, 0}, {4, 17, 106, 79}},
        {"3-D horizontal line", {WC_GRAPH_HLINE, {10, 20, 110, 20}, 1, 0, 16, 0}, {4, 16, 106, 20}},
        {"field frame without inset", {WC_GRAPH_FIELD_FRAME, {10, 20, 110, 80}, 0, 0, 16, 0}, {4, 17, 106, 79}},
        {"field frame inset 3", {WC_GRAPH_FIELD_FRAME, {10, 20, 110, 80}, 0, 0, 16, 3}, {2, 15, 108, 81}},
    };
    for (const Case &c : cases) {
        // The shape is first moved by (-5, -2) and then widened. The flat horizontal line at y 20
        // comes to 18 and is repainted from 17 to 19, in 3-D from 16 to 20. A title reaches up by
        // half its height, rounded down: 18 - 16 / 2 = 10, and 18 - 15 / 2 = 11. A field frame
        // grows by its inset, but by at least 1: inset 3 gives left 5 - 3 = 2.
        const WcRect r = wc_graph_invalid_rect(&c.shape, 5, 2);
        EXPECT_EQ(r.left, c.expect.left) << c.what;
        EXPECT_EQ(r.top, c.expect.top) << c.what;
        EXPECT_EQ(r.right, c.expect.right) << c.what;
        EXPECT_EQ(r.bottom, c.expect.bottom) << c.what;
    }
}

TEST(GraphGeometry, MarginsBorderWidthsAndLines)
{
    const WcMargins plain = wc_graph_margins(WC_GRAPH_BOX, 0, 16, 0);
    EXPECT_EQ(plain.left + plain.top + plain.right + plain.bottom, 4);
    // In 3-D the side margin is 2 instead of 1. The title's height takes the place of one unit at
    // the top, so 16 + 2 - 1 = 17, and for the flat grid below 14 + 1 - 1 = 14.
    const WcMargins titled = wc_graph_margins(WC_GRAPH_BOX, 1, 16, 1);
    EXPECT_EQ(titled.top, 17);
    EXPECT_EQ(titled.left, 2);
    EXPECT_EQ(wc_graph_margins(WC_GRAPH_GRID, 1, 14, 0).top, 14);
    // A layout area's title adds nothing to its top margin, and a line has no top margin even with
    // a title and in 3-D.
    EXPECT_EQ(wc_graph_margins(WC_GRAPH_LAYOUT, 1, 14, 0).top, 1);
    EXPECT_EQ(wc_graph_margins(WC_GRAPH_HLINE, 1, 14, 1).top, 0);
    EXPECT_EQ(wc_graph_line_border_width(WC_GRAPH_HLINE, 0), 1);
    EXPECT_EQ(wc_graph_line_border_width(WC_GRAPH_VLINE, 1), 2);
    EXPECT_EQ(wc_graph_line_border_width(WC_GRAPH_BOX, 1), 0);
    WcRect line{3, 4, 50, 60};
    // A horizontal line takes its bottom from its top, 60 becoming 4. A vertical line takes its
    // right from its left, 50 becoming 3.
    wc_graph_normalize_line(WC_GRAPH_HLINE, &line);
    EXPECT_EQ(line.bottom, 4);
    line = WcRect{3, 4, 50, 60};
    wc_graph_normalize_line(WC_GRAPH_VLINE, &line);
    EXPECT_EQ(line.right, 3);
    // Half the title height, rounded down: 17 / 2 = 8. Without a title there is no offset.
    EXPECT_EQ(wc_graph_title_offset(1, 17), 8);
    EXPECT_EQ(wc_graph_title_offset(0, 17), 0);
}

TEST(GraphTitle, MnemonicTitleDrawnWithPrefixesPlainOneWithout)
{
    char out[256];
    // The second argument is the index of the mnemonic in the unescaped text, here the "x" at 8.
    // The "&" at 5 is doubled so that it is drawn as itself, and a single "&" goes before the "x".
    // The result 1 says that the text must be drawn with prefixes on.
    EXPECT_EQ(wc_graph_title_prepare("Save & Exit", 8, out, sizeof out), 1);
    EXPECT_STREQ(out, "Save && E&xit");
    EXPECT_EQ(wc_graph_title_format(0, 1) & WC_DT_NOPREFIX, 0);
    // With -1 there is no mnemonic and the text is copied unchanged. The result 0 goes with a
    // format that has WC_DT_NOPREFIX, otherwise the lone "&" would vanish as a prefix.
    EXPECT_EQ(wc_graph_title_prepare("Save & Exit", -1, out, sizeof out), 0);
    EXPECT_STREQ(out, "Save & Exit");
    EXPECT_NE(wc_graph_title_format(0, 0) & WC_DT_NOPREFIX, 0);
    // The low two bits hold the horizontal alignment. 1 is left, 2 is right, and a value such as 7
    // is centred.
    EXPECT_EQ(wc_graph_title_format(1, 0) & 3, WC_DT_LEFT);
    EXPECT_EQ(wc_graph_title_format(2, 0) & 3, WC_DT_RIGHT);
    EXPECT_EQ(wc_graph_title_format(7, 0) & 3, WC_DT_CENTER);
}

TEST(GraphTitle, EscapeBoundedToItsBuffer)
{
    // 600 characters, every one an "&": doubled they would need 1,200 bytes.
    const std::string title(600, '&');
    // Eight bytes more than the size passed on, filled with 'Z', so that a write past the limit
    // shows.
    char out[256 + 8];
    std::memset(out, 'Z', sizeof out);
    wc_graph_title_prepare(title.c_str(), 3, out, 256);
    // 127 pairs make 254 characters and the NUL is the 255th byte. The one byte left cannot hold
    // another pair.
    EXPECT_EQ(std::strlen(out), 254u); // pairs only: the last lone marker is left out
    for (size_t i = 256; i < sizeof out; i++)
        EXPECT_EQ(out[i], 'Z') << "written past the buffer at " << i;
    // A cut never leaves a marker without its character.
    const std::string mixed = std::string(253, 'a') + "&b";
    // The marker and the 253 letters make 254 characters. The limit leaves room for 255, so the
    // doubled "&" is dropped whole, and the "b" after it is not put in its place.
    wc_graph_title_prepare(mixed.c_str(), 0, out, 256);
    EXPECT_EQ(std::string(out), "&" + std::string(252, 'a') + "a"); // "&&" does not fit after 254
    // A buffer of one byte holds just the NUL. The result is still 1, because it depends on the
    // mnemonic and not on what fitted.
    EXPECT_EQ(wc_graph_title_prepare("x", 0, out, 1), 1);
    EXPECT_STREQ(out, "");
}

} // namespace
