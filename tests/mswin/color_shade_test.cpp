// Colour conversions and shades, menu-label escaping, blank trimming, text hit positions and
// print scaling of the MS-Windows layer's portable core; colour texts and the basic colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/paint/wc_color.h"
#include "mswin/core/paint/wc_draw.h"

namespace {

// Plain ints, so that tests can add and subtract components without caring about the 16-bit
// unsigned results of the conversion.
struct Hls {
    int h, l, s;
};

Hls hls_of(WcColorRef c)
{
    uint16_t h = 0, l = 0, s = 0;
    wc_rgb_to_hls(c, &h, &l, &s);
    return {h, l, s};
}

TEST(ColorHls, ConversionTable)
{
    // Hue is in degrees, lightness and saturation run from 0 to 255. Lightness is the truncated
    // mean of the largest and smallest channel, so pure red gives 255 / 2 = 127. Greys have no hue
    // or saturation, and both are reported as 0.
    struct Case {
        WcColorRef rgb;
        Hls hls;
    } cases[] = {
        {WC_RGB(255, 0, 0), {0, 127, 255}},
        {WC_RGB(0, 255, 0), {120, 127, 255}},
        {WC_RGB(0, 0, 255), {240, 127, 255}},
        {WC_RGB(255, 0, 255), {300, 127, 255}},   // red max, negative hue wraps
        {WC_RGB(255, 255, 255), {0, 255, 0}},
        {WC_RGB(0, 0, 0), {0, 0, 0}},
        {WC_RGB(128, 128, 128), {0, 128, 0}},
        {WC_RGB(200, 100, 100), {0, 150, 121}},   // light: 255*100/(510-300)
    };
    for (const auto& c : cases) {
        Hls got = hls_of(c.rgb);
        EXPECT_EQ(got.h, c.hls.h) << std::hex << c.rgb;
        EXPECT_EQ(got.l, c.hls.l) << std::hex << c.rgb;
        EXPECT_EQ(got.s, c.hls.s) << std::hex << c.rgb;
    }
}

TEST(ColorHls, BackToRgbTruncates)
{
    // Starts with every bit set, so bits left over from the old value would show in the
    // comparison.
    WcColorRef c = 0xFFFFFFFF;
    wc_hls_to_rgb(&c, 120, 127, 255);
    // Not 255: a lightness of 127 was already truncated from 127.5, and doubling it gives 254. A
    // round trip may therefore lose one step in a channel.
    EXPECT_EQ(c, WC_RGB(0, 254, 0));
    wc_hls_to_rgb(&c, 0, 127, 255);
    EXPECT_EQ(c, WC_RGB(254, 0, 0));
    wc_hls_to_rgb(&c, 77, 90, 0); // grey: hue ignored
    EXPECT_EQ(c, WC_RGB(90, 90, 90));
    wc_hls_to_rgb(&c, 240, 200, 255);
    // Above the middle lightness the upper bound is 200 + 255 - 200 * 255 / 255 = 255 and the
    // lower one 2 * 200 - 255 = 145. Blue gets the upper bound, red and green the lower.
    EXPECT_EQ(c, WC_RGB(145, 145, 255));
}

// Arguments are the low value, the high value and the hue. The result climbs from low to high over
// the first 60 degrees, stays high, falls again between 180 and 240, and is low after that. Hue 30
// is half way up, 210 half way down, and both give 120.
TEST(ColorHls, HueToValueWrapsAndSegments)
{
    EXPECT_EQ(wc_hue_to_value(0, 240, 30), 120);
    EXPECT_EQ(wc_hue_to_value(0, 240, 100), 240);
    EXPECT_EQ(wc_hue_to_value(0, 240, 210), 120);
    EXPECT_EQ(wc_hue_to_value(10, 240, 300), 10);
    EXPECT_EQ(wc_hue_to_value(0, 240, 390), 120); // 390 - 360 = 30
    EXPECT_EQ(wc_hue_to_value(0, 240, -330), 120); // -330 + 360 = 30
}

TEST(ColorShade, ShadeTable)
{
    // Darker normally subtracts 64, so 100 becomes 36, and results stop at 0 and 255. At the
    // extremes the shade moves the other way, since stopping there would return the input itself:
    // black "darker" rises to 64 and white "lighter" falls to 192.
    struct Case {
        WcColorRef in;
        int mode;
        int lightness;
    } cases[] = {
        {WC_RGB(255, 255, 255), WC_SHADE_DARKER, 159},
        {WC_RGB(255, 255, 255), WC_SHADE_LIGHTER, 192},
        {WC_RGB(255, 255, 255), WC_SHADE_CONTRAST, 0},
        {WC_RGB(0, 0, 0), WC_SHADE_DARKER, 64},
        {WC_RGB(0, 0, 0), WC_SHADE_LIGHTER, 96},
        {WC_RGB(0, 0, 0), WC_SHADE_CONTRAST, 255},
        {WC_RGB(128, 128, 128), WC_SHADE_CONTRAST, 0},
        {WC_RGB(100, 100, 100), WC_SHADE_CONTRAST, 227},
        {WC_RGB(100, 100, 100), WC_SHADE_DARKER, 36},
        {WC_RGB(40, 40, 40), WC_SHADE_DARKER, 0},
        {WC_RGB(200, 200, 200), WC_SHADE_LIGHTER, 255},
    };
    for (const auto& c : cases) {
        WcColorRef out = wc_color_shade(c.in, c.mode);
        EXPECT_EQ(hls_of(out).l, c.lightness) << std::hex << c.in << " mode " << c.mode;
        // A grey has to stay grey in every mode; any saturation here would mean a colour cast.
        EXPECT_EQ(hls_of(out).s, 0);
    }
}

TEST(ColorShade, ContrastOfAColourTurnsHueAndAddsUp)
{
    // Dark, weakly saturated blue-ish: every adjustment applies.
    WcColorRef in = 0;
    wc_hls_to_rgb(&in, 240, 30, 40);
    // Measured again from the RGB value instead of reusing 240, 30, 40, because the conversion to
    // RGB truncates and the shade works on what is left.
    Hls before = hls_of(in);
    WcColorRef out = wc_color_shade(in, WC_SHADE_CONTRAST);
    Hls after = hls_of(out);
    // Half a turn, wrapped at 360: a hue near 240 ends near 60. The tolerances here absorb the
    // truncation of two conversions.
    EXPECT_NEAR(after.h, (before.h + 180) % 360, 2);
    EXPECT_NEAR(after.l, before.l + 64 + 32, 2);
    EXPECT_NEAR(after.s, before.s + 64 + 32, 4);
    // Light red loses lightness.
    Hls red = hls_of(wc_color_shade(WC_RGB(255, 200, 200), WC_SHADE_CONTRAST));
    // The input's lightness is (255 + 200) / 2 = 227, and the contrast takes 64 from it.
    EXPECT_NEAR(red.l, 227 - 64, 2);
    EXPECT_NEAR(red.h, 180, 2);
}

TEST(ColorShade, UnknownModeIsBlack)
{
    // The result 0 is also the value of real black, so a caller cannot recognise an unknown mode
    // from the answer.
    EXPECT_EQ(wc_color_shade(WC_RGB(10, 20, 30), 3), 0u);
    EXPECT_EQ(wc_color_shade(WC_RGB(10, 20, 30), -1), 0u);
}

TEST(MenuLabel, EscapeTable)
{
    // pos counts characters of the unescaped input. A position of -1 or past the end adds no
    // mnemonic mark, and an empty label stays empty even at position 0.
    struct Case {
        const char* in;
        int pos;
        const char* out;
    } cases[] = {
        {"Save & Exit", 0, "&Save && Exit"},
        {"Save & Exit", 5, "Save && Exit"}, // '&' at the mnemonic position: twice, not three times
        {"Open", -1, "Open"},
        {"Open", 3, "Ope&n"},
        {"Open", 9, "Open"},
        {"&&", -1, "&&&&"},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        // Twice the length plus the terminator is enough: a character yields at most two, either a
        // doubled '&' or a mnemonic mark and itself.
        std::vector<char> dst(std::strlen(c.in) * 2 + 1, 'x');
        wc_menu_escape_label(c.in, dst.data(), c.pos);
        EXPECT_STREQ(dst.data(), c.out) << c.in << " @" << c.pos;
    }
}

TEST(TrimSpaces, Table)
{
    // Without leading trimming the first character always stays, so a text of three blanks shrinks
    // to one blank, not to nothing.
    struct Case {
        const char* in;
        int leading;
        const char* answer;
    } cases[] = {
        {"  ab  ", 1, "ab"},
        {"  ab  ", 0, "  ab"},
        {"   ", 0, " "},
        {"a", 1, "a"},
        {"", 1, ""},
        {"a\t ", 0, "a\t"}, // only the space counts
    };
    for (const auto& c : cases) {
        std::string buf = c.in;
        // The trimming works inside the caller's buffer, so each row needs a writable, terminated
        // copy and not the literal.
        std::vector<char> text(buf.begin(), buf.end());
        text.push_back('\0');
        char* got = wc_trim_spaces(text.data(), c.leading);
        EXPECT_STREQ(got, c.answer) << '"' << c.in << '"';
        if (!c.leading) {
            // When leading blanks are kept, the answer is the buffer itself. With leading trimming
            // it may point further in, so it cannot stand in for the original pointer.
            EXPECT_EQ(got, text.data());
        }
    }
    EXPECT_EQ(wc_trim_spaces(nullptr, 1), nullptr);
}

// Fixed-width measurer counting its calls: every character 10 pixels, "W" 30.
struct Measurer {
    // Lets a test prove that no measuring took place.
    int calls = 0;
    static int32_t width(void* context, const char* text, int32_t count)
    {
        auto* self = static_cast<Measurer*>(context);
        ++self->calls;
        int32_t w = 0;
        // Widths simply add up, so character boundaries can be worked out by hand: "aWb" has them
        // at 0, 10, 40 and 50.
        for (int32_t i = 0; i < count; ++i)
            w += text[i] == 'W' ? 30 : 10;
        return w;
    }
};

TEST(TextCharAtX, Table)
{
    // The answer is the boundary nearest to x, held between 0 and the text's length. In "aWb" the
    // middle of the W is 25: x = 24 goes back to 1, x = 25 on to 2.
    struct Case {
        const char* text;
        int x;
        int index;
    } cases[] = {
        // x = 5 lies halfway between two boundaries: the later one.
        {"abcdef", 0, 0},     {"abcdef", -5, 0},  {"abcdef", 4, 0},   {"abcdef", 5, 1},
        {"abcdef", 6, 1},     {"abcdef", 26, 3},  {"abcdef", 60, 6},  {"abcdef", 500, 6},
        {"aWb", 24, 1},       {"aWb", 25, 2},     {"aWb", 41, 2},     {"aWb", 46, 3},
        {"", 10, 0},
    };
    for (const auto& c : cases) {
        Measurer m;
        int32_t n = static_cast<int32_t>(std::strlen(c.text));
        EXPECT_EQ(wc_text_char_at_x(&Measurer::width, &m, c.x, c.text, n), c.index)
            << c.text << " x=" << c.x;
    }
    Measurer m;
    // A negative length answers 0 before the measurer is called, so no callback ever sees a
    // negative count.
    EXPECT_EQ(wc_text_char_at_x(&Measurer::width, &m, 10, "abc", -1), 0);
    EXPECT_EQ(m.calls, 0);
}

TEST(PrintSize, ScalesAndKeepsProportions)
{
    // 96 dpi screen, 600 dpi printer, page 4800 x 6600 dots.
    WcSize small = wc_print_fit_size({320, 200}, 600, 600, 96, 96, 4800, 6600);
    EXPECT_EQ(small.cx, 2000);
    EXPECT_EQ(small.cy, 1250);
    // Scales to 10000 x 2500, wider than the page. The width is cut to 4800 and the height
    // follows: 2500 * 4800 / 10000 = 1200.
    WcSize wide = wc_print_fit_size({1600, 400}, 600, 600, 96, 96, 4800, 6600);
    EXPECT_EQ(wide.cx, 4800);
    EXPECT_EQ(wide.cy, 1200);
    // The height is the limit here: 2500 x 10000 is cut to 6600 high, and the width becomes 2500 *
    // 6600 / 10000 = 1650.
    WcSize tall = wc_print_fit_size({400, 1600}, 600, 600, 96, 96, 4800, 6600);
    EXPECT_EQ(tall.cy, 6600);
    EXPECT_EQ(tall.cx, 1650);
    // Each side scales to 1,500,000 dots, and multiplying that by 4800 no longer fits 32 bits, so
    // the fitting step needs wider arithmetic.
    WcSize huge = wc_print_fit_size({60000, 60000}, 2400, 2400, 96, 96, 4800, 6600);
    EXPECT_EQ(huge.cx, 4800);
    EXPECT_EQ(huge.cy, 4800);
}

TEST(ColorText, TriplesAndNames)
{
    // Components may be signed and wrap to their low eight bits: -1 gives 255, and 4294967297,
    // which is 2^32 + 1, gives 1 without an overflow error. Blanks around numbers are skipped, but
    // an empty component or a missing one fails.
    struct Case {
        const char* text;
        int valid;
        WcColorRef color;
    } cases[] = {
        {"255/0 / 0", 1, WC_RGB(255, 0, 0)},
        {"  255 /0/ 0  ", 1, WC_RGB(255, 0, 0)},
        {"300 / 0 / 0", 1, WC_RGB(44, 0, 0)},
        {"1/2/3", 1, WC_RGB(1, 2, 3)},
        {"4294967297/0/0", 1, WC_RGB(1, 0, 0)},
        {"-1/+2/3", 1, WC_RGB(255, 2, 3)},
        {"255 / 0", 0, 0},
        {"red", 0, 0},
        {"", 0, 0},
        {"1//2/3", 0, 0},
    };
    for (const auto& c : cases) {
        WcColorRef got = 0xDEADBEEF;
        EXPECT_EQ(wc_color_parse_triple(c.text, &got), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(got, c.color) << c.text;
        }
        // Both functions agree on these rows. They part on system colour names, which are valid
        // names but not triples.
        EXPECT_EQ(wc_color_name_valid(c.text), c.valid) << c.text;
    }
    EXPECT_EQ(wc_color_name_valid(nullptr), 0);
    EXPECT_EQ(wc_color_parse_triple(nullptr, nullptr), 0);
}

TEST(ColorText, SystemColourNames)
{
    // The order is part of the contract: a name's position is its index, which the resolver hands
    // to the system colour lookup.
    const char* names[WC_SYS_COLOR_COUNT] = {
        "ScrollBars", "Desktop", "ActiveTitleBar", "InactiveTitleBar", "MenuBar",
        "WindowBackground", "WindowFrame", "MenuText", "WindowText", "ActiveTitleBarText",
        "ActiveBorder", "InactiveBorder", "ApplicationWorkspace", "Highlight", "HighlightedText",
        "ButtonFace", "ButtonShadow", "DisabledText", "ButtonText", "InactiveTitleBarText",
        "ButtonHilight"};
    for (int i = 0; i < WC_SYS_COLOR_COUNT; ++i) {
        EXPECT_EQ(wc_sys_color_index(names[i]), i);
        EXPECT_STREQ(wc_sys_color_name(i), names[i]);
        EXPECT_EQ(wc_color_name_valid(names[i]), 1);
    }
    EXPECT_EQ(wc_sys_color_index("buttonface"), -1); // case matters
    EXPECT_EQ(wc_color_name_valid("buttonface"), 0);
    // Names must match exactly, unlike triples, where surrounding blanks are ignored.
    EXPECT_EQ(wc_sys_color_index("ButtonFace "), -1);
    EXPECT_EQ(wc_sys_color_name(21), nullptr);
    EXPECT_EQ(wc_sys_color_name(-1), nullptr);
}

TEST(ColorText, BasicColoursAs16Bit)
{
    // Exactly sixteen entries, the null one included, so reading a seventeenth would run off the
    // array.
    const char* texts[16] = {"255/0/0", "0/255/0", "ButtonFace", nullptr, "1/2/3",
                             "4/5/6",   "7/8/9",   "10/11/12",   "1/1/1",  "1/1/1",
                             "1/1/1",   "1/1/1",   "1/1/1",      "1/1/1",  "1/1/1", "16/16/16"};
    // A different marker for each channel, so an entry that was skipped can be told from one
    // written with zeros.
    const WcRgb16 untouched{0x1111, 0x2222, 0x3333};
    std::vector<WcRgb16> data(20, untouched);
    wc_palette_rgb16(texts, data.data(), 4);
    // The 8-bit value moves into the high byte and the low byte stays zero: 255 becomes 0xFF00,
    // not 0xFFFF.
    EXPECT_EQ(data[0].red, 0xFF00);
    EXPECT_EQ(data[0].green, 0);
    EXPECT_EQ(data[1].green, 0xFF00);
    EXPECT_EQ(data[2].red, 0x1111); // a name is not a triple
    EXPECT_EQ(data[3].red, 0x1111);
    EXPECT_EQ(data[4].red, 0x1111); // beyond the count
    data.assign(20, untouched);
    // The count matches data but exceeds texts; the function has to stop at sixteen by itself.
    wc_palette_rgb16(texts, data.data(), 20);
    EXPECT_EQ(data[4].blue, 0x0300);
    EXPECT_EQ(data[15].red, 0x1000);
    EXPECT_EQ(data[16].red, 0x1111); // at most sixteen
    // A negative count and a missing list are only required to return without a crash; no result
    // is checked after them.
    wc_palette_rgb16(texts, data.data(), -3);
    wc_palette_rgb16(nullptr, data.data(), 4);
}

} // namespace
