// Sizes of field widgets from font metrics: computed sizes by kind with the compatibility flags,
// natural sizes of a text (only what the caller left 0), units into pixels, and multi-row texts
// cut into rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/core/forms/wc_field_size.h"

namespace {

// Average 8, line 16, widest 12, tmHeight 14, check box 13, text margins 4 x 4, borders 1,
// scroll bars 17 x 15.
WcFieldMetrics metrics()
{
    // Line height and text height differ on purpose, so a result tells which one was used: four
    // list box rows give 4 x 14 = 56, a static text of one row gives 16.
    WcFieldMetrics m{};
    m.char_width = 8;
    m.line_height = 16;
    m.widest = 12;
    m.text_height = 14;
    m.check_width = 13;
    m.margin_width = 4;
    m.margin_height = 4;
    m.border_x = m.border_y = 1;
    m.vscroll_width = 17;
    m.hscroll_height = 15;
    return m;
}

TEST(FieldSize, ComputedSizeByKindAndCompatibilityFlag)
{
    const WcFieldMetrics m = metrics();
    // The shape's values are, in order: kind, rows, columns, 3-D, vertical bar, horizontal bar,
    // horizontal slider, data length and text width. A text width above columns x 8 replaces it,
    // as in the longer check box: 50 instead of 40.
    struct Case {
        const char *what;
        WcFieldShape shape;
        uint32_t compat;
        // The expected sizes are left as sums so that each part stays visible: in the 3-D list box
        // with a bar, 17 is the bar's width.
        int32_t width, height;
    } cases[] = {
        // 10 columns at 8 on a 2-D form, no flags, no bar: 80 + 2 x border + 2 + 2
        {"list box", {3, 4, 10, 0, 0, 0, 0, 0, 0}, 0, 80 + 2 + 2 + 2, 56 + 2 + 2 - 2},
        {"list box 3-D with a bar", {3, 4, 10, 1, 1, 0, 0, 0, 0}, 0, 80 + 2 + 2 + 4 + 17 + 2, 56 + 2 + 2 + 4 - 2},
        {"list box qel6 width", {3, 4, 10, 0, 0, 0, 0, 0, 0}, WC_COMPAT_QEL6_ADJ_LB_WIDTH, 80 + 4 - 2, 56 + 4},
        {"list box qel70 width", {3, 4, 10, 0, 0, 0, 0, 0, 0}, WC_COMPAT_QEL70_ADJ_LB_WIDTH, 80 + 4 - 4, 56 + 4},
        {"list box w32 height", {3, 4, 10, 0, 0, 0, 0, 0, 0}, WC_COMPAT_QEL70_W32_LB_HEIGHT, 84, 56 + 4 - 4},
        {"list box w16 height", {3, 4, 10, 0, 0, 0, 0, 0, 0}, WC_COMPAT_QEL70_W16_LB_HEIGHT, 84, 56 + 4 - 6},
        {"list box big", {3, 4, 10, 0, 0, 0, 0, 0, 0}, WC_COMPAT_VNT4_BIG_LISTBOX, 84, 56 + 4},
        {"list box mir420", {3, 4, 10, 0, 0, 0, 0, 0, 0}, WC_COMPAT_MIR420_WIDGET_SIZE, 84, 60},
        {"one column: the widest character", {9, 1, 1, 0, 0, 0, 0, 0, 0}, 0, 12 + 4, 14 + 4},
        {"text 3-D", {9, 1, 10, 1, 0, 0, 0, 0, 0}, 0, 80 + 4 + 2, 14 + 4 + 2},
        {"text 3-D mir420: no 3-D", {9, 1, 10, 1, 0, 0, 0, 0, 0}, WC_COMPAT_MIR420_WIDGET_SIZE, 84, 18},
        {"multi-line with both bars", {4, 3, 10, 0, 1, 1, 0, 0, 0}, 0, 84 + 17 - 2, 42 + 4 + 15 - 2},
        {"multi-line, bars, mir420", {4, 3, 10, 0, 1, 1, 0, 0, 0}, WC_COMPAT_MIR420_WIDGET_SIZE, 84 + 17 - 2 - 2,
         42 + 4 + 15},
        {"option menu", {5, 1, 10, 0, 0, 0, 0, 0, 0}, 0, 80 + 17 + 4, -1},
        {"combo box", {14, 1, 10, 0, 0, 0, 0, 0, 0}, 0, 80 + 17 + 4 + 8, -1},
        {"vertical slider of the data length", {8, 0, 0, 0, 0, 0, 0, 5, 0}, 0, 40 + 4 + 17 + 8, 14 + 4},
        {"horizontal slider", {8, 1, 5, 0, 0, 0, 1, 0, 0}, 0, 40 + 4, 14 + 4 + 15 + 7},
        {"check box", {1, 1, 5, 0, 0, 0, 0, 0, 0}, 0, 40 + 13 + 4 + 5, 16 + 4},
        {"check box with a longer text", {1, 1, 5, 0, 0, 0, 0, 0, 50}, 0, 50 + 13 + 4 + 5, 20},
        {"radio button mir420", {7, 1, 5, 0, 0, 0, 0, 0, 0}, WC_COMPAT_MIR420_WIDGET_SIZE, 58, 17},
        {"static text", {2, 1, 5, 0, 0, 0, 0, 0, 0}, 0, 40, 16},
        {"ActiveX", {20, 1, 5, 0, 0, 0, 0, 0, 0}, 0, 42, 50},
        {"drawing area", {13, 2, 5, 0, 0, 0, 0, 0, 0}, 0, 40, 32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs start at -1, which is also the height expected for the option menu and the
        // combo box: their height is not computed here.
        int32_t width = -1, height = -1;
        EXPECT_EQ(wc_field_compute_size(&c.shape, &m, c.compat, &width, &height), 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    int32_t width = 0, height = 0;
    // Kind 6 answers 1 instead of 0, which tells the caller to get the size elsewhere.
    const WcFieldShape button{6, 1, 5, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(wc_field_compute_size(&button, &m, 0, &width, &height), 1) << "buttons are sized by their part";
}

TEST(FieldSize, CompatibilityBitsComeFromTheApplicationWord)
{
    EXPECT_EQ(wc_field_compat(0), 0u);
    // The lowest bit of the word belongs to no size flag and drops out of the result; the other
    // two bits are translated into their own flags.
    EXPECT_EQ(wc_field_compat(WC_QEL7_MIR420_WIDGET_SIZE | WC_QEL7_QEL70_W32_LB_HEIGHT | 0x1u),
              WC_COMPAT_MIR420_WIDGET_SIZE | WC_COMPAT_QEL70_W32_LB_HEIGHT);
    EXPECT_EQ(wc_field_compat(WC_QEL7_QEL6_ADJ_LB_WIDTH | WC_QEL7_QEL70_ADJ_LB_WIDTH | WC_QEL7_VNT4_BIG_LISTBOX |
                              WC_QEL7_QEL70_W16_LB_HEIGHT),
              WC_COMPAT_QEL6_ADJ_LB_WIDTH | WC_COMPAT_QEL70_ADJ_LB_WIDTH | WC_COMPAT_VNT4_BIG_LISTBOX |
                  WC_COMPAT_QEL70_W16_LB_HEIGHT);
}

TEST(FieldSize, WindowsMadeOnThreeDFormsWithABorder)
{
    // The edge is the return value; width, height and border are what the call leaves in its
    // in-out arguments, starting from 100, 50 and 1. The list with the 32-bit height flag thus
    // ends at 102 x 52 with its border gone.
    struct Case {
        const char *what;
        int32_t array_kind;
        uint32_t compat;
        int32_t client_edge, width, height, border;
    } cases[] = {
        {"list, no flags: the edge only", 3, 0, 1, 100, 50, 1},
        {"list, big list box: 4 more", 3, WC_COMPAT_VNT4_BIG_LISTBOX, 1, 104, 54, 1},
        {"list, 32-bit list height: 2 more, no border", 3, WC_COMPAT_QEL70_W32_LB_HEIGHT, 1, 102, 52, 0},
        {"multi-line text, mir420: 2 more, no border", 4, WC_COMPAT_MIR420_WIDGET_SIZE, 1, 102, 52, 0},
        {"single-line text: no border", 9, 0, 1, 100, 50, 0},
        {"ActiveX site, mir420", 20, WC_COMPAT_MIR420_WIDGET_SIZE, 1, 102, 52, 0},
        {"a push button keeps what it has", 6, WC_COMPAT_MIR420_WIDGET_SIZE, 0, 100, 50, 1},
    };
    for (const Case &c : cases) {
        // Set again for each case, because the call changes all three in place.
        int32_t width = 100, height = 50, border = 1;
        EXPECT_EQ(wc_widget_create_adjust(c.array_kind, c.compat, &width, &height, &border), c.client_edge) << c.what;
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
        EXPECT_EQ(border, c.border) << c.what;
    }
}

TEST(FieldSize, OptionMenusUnderMir420AreTwoPixelsLowerAsWindows)
{
    // Kind 5 is the option menu: 24 - 2 = 22.
    EXPECT_EQ(wc_combo_height_adjust(5, WC_COMPAT_MIR420_WIDGET_SIZE, 1, 24), 22);
    // The combo box, with 0 as third argument, goes the other way: 22 + 2 = 24.
    EXPECT_EQ(wc_combo_height_adjust(14, WC_COMPAT_MIR420_WIDGET_SIZE, 0, 22), 24);
    // Without the flag, or for another kind such as 9, the height passes through unchanged.
    EXPECT_EQ(wc_combo_height_adjust(5, 0, 1, 24), 24);
    EXPECT_EQ(wc_combo_height_adjust(9, WC_COMPAT_MIR420_WIDGET_SIZE, 1, 24), 24);
}

TEST(FieldSize, NaturalSizeFillsOnlyWhatIsMissing)
{
    WcFieldMetrics m = metrics();
    // An odd character width shows the rounding: the 3 in the sum below is 7 / 2 truncated, where
    // a width of 8 gives 4.
    m.char_width = 7;
    int32_t width = 0, height = 0;
    wc_field_natural_size(1, 40, 16, &m, 0, &width, &height);
    EXPECT_EQ(width, 61); // 40 + 13 + 3 + 5
    EXPECT_EQ(height, 20);
    // Zero means "not given", so both must be cleared or the sizes of the previous call would be
    // kept.
    width = height = 0;
    // The height fits the same factor as the width: 16 x 1.1 = 17.6, cut to 17.
    wc_field_natural_size(1, 40, 16, &m, WC_COMPAT_MIR420_WIDGET_SIZE, &width, &height);
    EXPECT_EQ(width, 58); // (40 + 13) x 1.1, truncated
    EXPECT_EQ(height, 17);
    width = 100;
    height = 0;
    // Each dimension is judged by itself: the width of 100 stays while the height of 0 is filled
    // with the text's 16.
    wc_field_natural_size(9, 40, 16, &m, 0, &width, &height);
    EXPECT_EQ(width, 100) << "the caller's width is kept";
    EXPECT_EQ(height, 16);
    width = height = 0;
    // A push button gets 14 pixels more than its text in width, as much as two characters of 7,
    // and 8 more in height.
    wc_field_natural_size(6, 40, 16, &m, 0, &width, &height);
    EXPECT_EQ(width, 54);
    EXPECT_EQ(height, 24);
}

TEST(FieldSize, UnitsIntoPixelsRoundHalfAwayFromZero)
{
    int32_t pixels = 0;
    EXPECT_EQ(wc_units_to_pixels(1.0f, WC_UNIT_INCHES, 0, 96, &pixels), 0);
    EXPECT_EQ(pixels, 96);
    // 10 / 25.4 x 96 = 37.8, so truncation would give 37.
    EXPECT_EQ(wc_units_to_pixels(10.0f, WC_UNIT_MILLIMETRES, 0, 96, &pixels), 0);
    EXPECT_EQ(pixels, 38);
    // The negative value shows the direction of rounding: adding a half and truncating would turn
    // -37.8 into -37.
    EXPECT_EQ(wc_units_to_pixels(-10.0f, WC_UNIT_MILLIMETRES, 0, 96, &pixels), 0);
    EXPECT_EQ(pixels, -38);
    // Cells are scaled by the cell size of 7, not by the 96 pixels per inch.
    EXPECT_EQ(wc_units_to_pixels(2.5f, WC_UNIT_CELLS, 7, 96, &pixels), 0);
    EXPECT_EQ(pixels, 18); // 17.5 rounds up
    pixels = 5;
    // A unit that is not supported returns -2 and leaves the output as it was, here at 5.
    EXPECT_EQ(wc_units_to_pixels(1.0f, 1, 7, 96, &pixels), -2);
    EXPECT_EQ(pixels, 5);
}

// Runs wc_split_rows on a buffer of its own and returns the rows as strings. Each row takes
// row_length + 1 characters, the last for its NUL, and a row count below 1 is treated as 1, as the
// function itself does.
std::vector<std::string> rows_of(const char *text, int row_length, int rows, int right)
{
    // The 'X' fill makes characters that were never written show up in the pieces.
    std::vector<char> out(static_cast<size_t>(rows < 1 ? 1 : rows) * (row_length + 1), 'X');
    // A null text is passed with length 0, since a std::string must not be built from a null
    // pointer.
    wc_split_rows(text, text ? static_cast<int32_t>(std::string(text).size()) : 0, row_length, rows, right,
                  out.data());
    std::vector<std::string> pieces;
    for (int i = 0; i < (rows < 1 ? 1 : rows); i++)
        pieces.emplace_back(out.data() + static_cast<size_t>(i) * (row_length + 1));
    return pieces;
}

TEST(FieldSize, SplitRowsTrimsEachPiece)
{
    // Cut every four characters into "ab  ", "cd  " and "ef  ", then trimmed at the end.
    EXPECT_EQ(rows_of("ab  cd  ef  ", 4, 3, 0), (std::vector<std::string>{"ab", "cd", "ef"}));
    // With the right flag the padding is in front, so "  ab" gives "ab"; the third piece is all
    // blanks and becomes empty.
    EXPECT_EQ(rows_of("  ab  cd    ", 4, 3, 1), (std::vector<std::string>{"ab", "cd", ""}));
    EXPECT_EQ(rows_of("abcd", 4, 3, 0), (std::vector<std::string>{"abcd", "", ""})) << "short text";
    // Zero rows still yield one, and the "ef" beyond it is dropped.
    EXPECT_EQ(rows_of("abcdef", 4, 0, 0), (std::vector<std::string>{"abcd"})) << "at least one row";
    EXPECT_EQ(rows_of(nullptr, 3, 2, 0), (std::vector<std::string>{"", ""}));
}

} // namespace
