// Pixel sizes back to character cells, per widget kind, and the characters of a text that fit.
#include <gtest/gtest.h>

#include <string>

#include "mswin/core/forms/wc_cells.h"

namespace {

// Checks the conversion of pixel sizes to character cells against a made-up font in which a
// character is 7 pixels wide, so the expected counts depend on no real font or window. This
// function is the measuring callback, and metrics() gives the matching font and widget sizes. The
// tests hand both to the conversion and compare the counts, with -1 marking an output that was
// left untouched.
int32_t seven_wide(void*, const char*, int32_t count) { return 7 * count; }

WcCellMetrics metrics()
{
    // The average width equals the step of seven_wide, so counting by measured text and by average
    // width agree. Changing a value here shifts the expected counts in the tests.
    WcCellMetrics m{};
    m.average_width = 7;
    m.widest_width = 12;
    m.tm_height = 16;
    m.line_height = 16;
    m.vscroll_width = 17;
    m.hscroll_height = 17;
    m.checkbox_width = 13;
    m.margin_width = 8;
    m.margin_height = 6;
    return m;
}

TEST(PixelsToCellsTest, ColumnsAndRowsPerWidgetKind)
{
    struct Case {
        const char* name;
        int kind, width, height, vbar, hbar, three_d;
        const char* text;
        int columns, rows; // -1: left as it was
    };
    // The multi-line row, for example: 150 less the 17-pixel bar and the 8-pixel margin is 125,
    // which holds 17 whole characters of 7 pixels.
    const Case cases[] = {
        {"single-line text, 2-D, no bars", 9, 100, 20, 0, 0, 0, nullptr, 13, -1},
        {"single-line text, 3-D", 9, 100, 20, 0, 0, 1, nullptr, 12, -1},
        {"multi-line text with both bars", 4, 150, 100, 1, 1, 0, nullptr, 17, 4},
        {"narrower than the widest character", 9, 15, 20, 0, 0, 0, nullptr, 1, -1},
        {"list box", 3, 100, 70, 1, 0, 0, nullptr, 11, 4},
        {"combo box", 14, 100, 20, 0, 0, 0, nullptr, 9, -1},
        {"static text", 2, 70, 20, 0, 0, 0, "  some label text  ", 10, -1},
        {"static text too long", 2, 35, 20, 0, 0, 0, "abcdefghij", 5, -1},
        {"check box narrower than its image", 1, 10, 20, 0, 0, 0, "abc", 1, -1},
        {"slider: nothing", 8, 100, 20, 0, 0, 0, nullptr, -1, -1},
        {"push button", 6, 100, 20, 0, 0, 0, nullptr, 12, -1},
        {"drawing area: rows only", 13, 100, 40, 0, 0, 0, nullptr, -1, 2},
    };
    const WcCellMetrics m = metrics();
    for (const Case& c : cases) {
        WcCellsRequest r{};
        r.reference_kind = WC_CELLS_WIDGET;
        r.widget_kind = c.kind;
        r.width = c.width;
        r.height = c.height;
        r.vertical_bar = c.vbar;
        r.horizontal_bar = c.hbar;
        r.three_d = c.three_d;
        r.text = c.text;
        r.measure = seven_wide;
        // Set afresh for each case, so a count from the case before can't pass for an untouched
        // output.
        int32_t columns = -1, rows = -1;
        EXPECT_EQ(wc_pixels_to_cells(&r, &m, &columns, &rows), 0);
        EXPECT_EQ(columns, c.columns) << c.name;
        EXPECT_EQ(rows, c.rows) << c.name;
    }
}

TEST(PixelsToCellsTest, CharsInWidthIsNeverBelowOneAndReadsAtMost255)
{
    EXPECT_EQ(wc_chars_in_width("abc", 0, 7, seven_wide, nullptr), 1);
    EXPECT_EQ(wc_chars_in_width("", 3, 7, seven_wide, nullptr), 1);
    EXPECT_EQ(wc_chars_in_width(nullptr, 70, 7, seven_wide, nullptr), 10);
    // An average width of 0 gives one character per pixel instead of a division by zero.
    EXPECT_EQ(wc_chars_in_width("abc", 70, 0, seven_wide, nullptr), 70);
    const std::string long_text(1000, 'x');
    // The result itself is not capped at 255: 2800 pixels at 7 each give 400.
    EXPECT_EQ(wc_chars_in_width(long_text.c_str(), 7 * 400, 7, seven_wide, nullptr), 400);
    EXPECT_EQ(wc_chars_in_width(long_text.c_str(), 7 * 100, 7, seven_wide, nullptr), 100);
}

TEST(PixelsToCellsTest, LabelsCountTheirTextAndGridAreasAreLeftToTheGrid)
{
    const WcCellMetrics m = metrics();
    WcCellsRequest label{};
    label.reference_kind = WC_CELLS_LABEL;
    label.width = 28;
    label.text = "Name of patient";
    label.measure = seven_wide;
    int32_t columns = -1, rows = -1;
    wc_pixels_to_cells(&label, &m, &columns, &rows);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(rows, -1);
    WcCellsRequest area{};
    area.reference_kind = WC_CELLS_AREA;
    area.width = 300;
    // The label call stored 4 here, so the marker is put back before the area request, which must
    // succeed without writing a column count.
    columns = -1;
    EXPECT_EQ(wc_pixels_to_cells(&area, &m, &columns, &rows), 0);
    EXPECT_EQ(columns, -1);
}

} // namespace
