// The grid widget's screen-manager side on the test library's grid (tgrid: 3 rows shown, row
// numbers, per-column titles, a frozen code column): the creation block, cell texts for the
// control (titles, labels cut, data kept, long texts cut at the buffer), a cell written back to
// its occurrence, and the plain and inverted cell colours.
#include "tests/manager/display_support.h"

#include "manager/grid/grid.h"
#include "mswin/core/forms/wc_grid_cells.h"
#include "screen/field/field_text.h"
#include "vnt/sm_install.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_library.h"

#include <string>

using display_test::DisplayFixture;

namespace {

// Opens the test library, shows tgrid and keeps its grid area, so that each test starts from a
// freshly loaded screen.
struct GridCells : DisplayFixture {
    int library = -1;
    // Points into the area list of the current screen. The fixture does not own it and must not
    // free it.
    SmArea *area = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        // Only a positive number counts as an open library, so 0 is a failure too.
        ASSERT_GT(library, 0);
        ASSERT_EQ(sm_l_form(library, "tgrid"), 0);
        // The walk does not stop at a match, so with several grids on a screen the last one would
        // be taken. The check after it catches a screen without any.
        for (SmArea *a = sm_cur_screen->areas; a; a = a->next)
            if (a->flags & AREA_GRID)
                area = a;
        ASSERT_NE(area, nullptr);
    }
    void TearDown() override
    {
        // The base fixture is taken down first and the libraries are closed after it, the reverse
        // of SetUp.
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
    // The text may lie in the local buffer, so it is copied into a string before the function
    // returns. A null result becomes "<null>", which keeps it apart from an empty text and avoids
    // building a string from a null pointer.
    std::string text(int row, int column)
    {
        char buffer[WC_GRID_TEXT_SIZE];
        const char *t = wc_grid_cell_text(area, row, column, buffer);
        return t ? std::string(t) : std::string("<null>");
    }
};

} // namespace

TEST_F(GridCells, TheCreationBlockFollowsTheGridsSettings)
{
    WcGridParams params{};
    ASSERT_EQ(wc_grid_fill_params(area, 1, &params), 0);
    // Comparing with the mask itself demands all the bits of the base style, where a plain test
    // would be content with one of them.
    EXPECT_EQ(params.style & WC_GRID_STYLE_BASE, uint32_t(WC_GRID_STYLE_BASE));
    EXPECT_TRUE(params.style & WC_GRID_STYLE_RULES) << "tgrid draws its box";
    EXPECT_TRUE(params.style & WC_GRID_STYLE_ROW_NUMBERS) << "row titles are numbers";
    EXPECT_FALSE(params.style & (WC_GRID_STYLE_TITLES_1 | WC_GRID_STYLE_TITLES_2)) << "per-column titles add nothing";
    EXPECT_TRUE(params.frame & WC_GRID_FRAME_BOX);
    EXPECT_TRUE(params.frame & WC_GRID_FRAME_3D);
    EXPECT_EQ(params.rows, 3);
    EXPECT_EQ(params.columns, sm_grid_visible_columns(area));
    // The same structure is filled a second time, so the 3-D bit of the first call must not
    // survive.
    ASSERT_EQ(wc_grid_fill_params(area, 0, &params), 0);
    EXPECT_FALSE(params.frame & WC_GRID_FRAME_3D);
    EXPECT_EQ(wc_grid_fill_params(nullptr, 0, &params), -2);
}

TEST_F(GridCells, CellTextsForTheControl)
{
    struct Case {
        int row, column;
        const char *text;
    } const cases[] = {
        {0, 0, "<null>"},   // the corner asks nothing
        {0, 2, "    Drug"}, // a title keeps its centring, loses nothing but the right blanks
        {7, 0, " 7"},       // row labels lose their trailing blanks
        {1, 1, "A1"},
        {2, 2, "codeine"},
        {2, 4, "<null>"}, // no such column
        {21, 0, "<null>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        std::string got = text(c.row, c.column);
        // Data cells must be as long as their field before the blanks are cut for the comparison.
        // Row labels pass through neither branch, so " 7" has to arrive without trailing blanks
        // already.
        if (c.row > 0 && c.column > 0 && got != "<null>") {
            // Data cells keep their trailing blanks: the field's whole display width.
            EXPECT_EQ(got.size(), size_t(sm_grid_shown_column(area, c.column)->length));
            // For a cell of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the
            // whole text goes.
            got.erase(got.find_last_not_of(' ') + 1);
        } else if (c.row == 0 && got != "<null>") {
            got.erase(got.find_last_not_of(' ') + 1);
        }
        EXPECT_EQ(got, c.text);
    }
}

TEST(GridCellText, LongTextsAreCutAtTheBufferAndTerminated)
{
    const std::string long_text(400, 'x');
    // The eight bytes behind the permitted size hold '#' and must still do so after the call.
    char buffer[WC_GRID_TEXT_SIZE + 8];
    std::memset(buffer, '#', sizeof buffer);
    // The result is compared as a pointer: a text that was copied is returned as the buffer
    // itself.
    ASSERT_EQ(wc_grid_copy_text(long_text.c_str(), long_text.size(), 0, buffer), buffer);
    EXPECT_EQ(std::strlen(buffer), WC_GRID_TEXT_SIZE - 1);
    for (size_t i = WC_GRID_TEXT_SIZE; i < sizeof buffer; i++)
        EXPECT_EQ(buffer[i], '#') << "nothing written past the buffer at " << i;
    // The third argument decides about trailing blanks: 1 cuts them, 0 keeps them.
    EXPECT_EQ(wc_grid_copy_text("ab  ", 4, 1, buffer), buffer);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(wc_grid_copy_text("ab  ", 4, 0, buffer), buffer);
    EXPECT_STREQ(buffer, "ab  ");
    EXPECT_EQ(wc_grid_copy_text("   ", 3, 1, buffer), nullptr) << "empty after the cut";
    EXPECT_EQ(wc_grid_copy_text(nullptr, 3, 0, buffer), nullptr);
    // The given length of 3 reaches past the NUL, but the text ends at the first NUL.
    EXPECT_EQ(wc_grid_copy_text("a\0b", 3, 0, buffer), buffer);
    EXPECT_STREQ(buffer, "a");
}

TEST_F(GridCells, ACellWrittenBackReachesItsOccurrence)
{
    SmWidget *drug = sm_grid_shown_column(area, 2);
    ASSERT_NE(drug, nullptr);
    // Row numbers count occurrences and not screen lines, so row 5 can be written although the
    // grid shows only three rows.
    ASSERT_EQ(wc_grid_put_cell_text(area, 5, 2, "aspirin"), 0);
    char buffer[256];
    // Reading the field directly, without the grid functions, proves that the text reached the
    // occurrence itself.
    screen_getfield_by_number(buffer, drug->head.owner, drug->first->field_no, 5);
    EXPECT_STREQ(buffer, "aspirin");
    std::string shown = text(5, 2);
    // Only the first seven characters are compared, because the cell text is padded to the width
    // of the field.
    EXPECT_EQ(shown.substr(0, 7), "aspirin");
    EXPECT_EQ(wc_grid_put_cell_text(area, 0, 2, "title"), -1) << "titles are not data";
    // Column 0 holds the row labels, and column 9 does not exist.
    EXPECT_EQ(wc_grid_put_cell_text(area, 1, 0, "label"), -1);
    EXPECT_EQ(wc_grid_put_cell_text(area, 1, 9, "x"), -1);
    EXPECT_EQ(wc_grid_put_cell_text(nullptr, 1, 1, "x"), -1);
}

TEST(GridCellColors, PlainAndInvertedCells)
{
    // Four different values, so each expected colour shows which system colour it came from.
    const WcGridSysColors sys{1, 2, 3, 4}; // window, window text, highlight, highlight text
    struct Case {
        const char *name;
        int inverted, have_text, have_back;
        uint32_t text_in, back_in;
        uint32_t text, back;
        int created_back, swapped;
    } const cases[] = {
        {"plain, nothing given", 0, 0, 0, 0, 0, 2, 1, 1, 0},
        {"plain, field colours", 0, 1, 1, 50, 60, 50, 60, 0, 0},
        {"plain, text only", 0, 1, 0, 50, 0, 50, 1, 1, 0},
        {"inverted, nothing given", 1, 0, 0, 0, 0, 4, 3, 1, 1},
        {"inverted, field colours", 1, 1, 1, 50, 60, 60, 50, 0, 1},
        {"inverted, background only", 1, 0, 1, 0, 60, 60, 2, 1, 1},
        {"inverted, text only", 1, 1, 0, 50, 0, 1, 50, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WcGridCellColors colors{c.have_text, c.have_back, c.text_in, c.back_in, 0, 0, 0};
        // Inverting without field colours takes the highlight pair, 4 on 3. With one colour given,
        // the other is first filled from the window colours and then the two change places:
        // background 60 becomes the text, and window text 2 becomes the background.
        wc_grid_cell_colors(&colors, c.inverted, &sys);
        EXPECT_EQ(colors.text, c.text);
        EXPECT_EQ(colors.back, c.back);
        // Set where the final background is a system colour. In the row "inverted, text only" the
        // background is the field's own 50, so it is 0.
        EXPECT_EQ(colors.created_back, c.created_back);
        // Stays 0 even where the text colour was taken from the system.
        EXPECT_EQ(colors.created_text, 0);
        EXPECT_EQ(colors.swapped, c.swapped);
    }
}
