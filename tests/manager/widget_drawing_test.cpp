// Drawing of widgets, boxes and window emphasis in character mode: the cells of check boxes and
// radio buttons, hidden text, box shapes and titles, the order in which widgets are drawn (the
// current field last), drop-down marks, and what the emphasis does while a menu level is open.
#include "tests/manager/display_support.h"

#include "manager/display/sm_display_draw.h"
#include "manager/term/term_attrs.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_formlist.h"

using display_test::DisplayFixture;

namespace {

// Each test builds a small screen in memory, lets the display code draw it, and compares the
// resulting characters with literal strings. Most go through the fixture: a form is opened, field
// data is written straight into its elements, sm_flush draws, and the shown cells are read back.
// The box tests instead call sm_draw_box on a line buffer of their own. Table-driven tests that
// open a form rebuild the fixture after each case, since the display, the windows and the options
// are shared state.
constexpr int kQel5Compatible = 81;

struct WidgetDrawing : DisplayFixture {
    void TearDown() override
    {
        // The menu state is reset here and not at the end of a test, because a failed ASSERT
        // leaves the test body early and state 0 would carry over into the next test.
        sm_menu_state_set(-1);
        DisplayFixture::TearDown();
    }

    // Opens a one-screen form built by `build` and draws it.
    template <typename Build> void open(Build build, int rows = 8, int cols = 30, unsigned style = 0)
    {
        // The form is registered under a name and opened by that name, so it takes the same route
        // as an application's form. Four elements are reserved before the builder adds its
        // widgets.
        SmScreen *s = screen_new(nullptr, rows, cols);
        s->default_attr = 7;
        s->style = static_cast<unsigned char>(style);
        ASSERT_EQ(screen_elements_reserve(s, 4), 0);
        build(s);
        register_screen("drawn", s);
        ASSERT_EQ(sm_r_form("drawn"), 0);
    }
    static void put(int field, const char *text)
    {
        SmElement *e = sm_cur_screen->elements[field - 1];
        // Copies without the terminator, so positions past the text keep what the field held. The
        // text must fit the field, as no length is checked. Field numbers start at 1, the element
        // array at 0.
        std::memcpy(e->data, text, std::strlen(text));
        sm_elem_mark_redraw(e);
    }
    static std::string shown(int line, int first, int count)
    {
        return sm_display_shown_text(line).substr(static_cast<size_t>(first), static_cast<size_t>(count));
    }
};

} // namespace

// The ten compared columns are the three-column mark, a blank and six columns of text. With option
// 81 on, a selected box without text vanishes, while the same box with the option off still shows
// [X]. The editing flag brings it back even with the option on.
TEST_F(WidgetDrawing, CheckBoxesAndRadioButtonsShowTheirMarkOrNothingWhenEmpty)
{
    struct Case {
        int type;
        bool selected;
        int compatible; // behaviour option 81: blank occurrences count as empty
        bool editing;   // the screen editor shows every box
        const char *text;
        const char *cells;
    };
    const Case cases[] = {
        {WT_RADIO_BUTTON, true, 0, false, "Urgent", "(x) Urgent"},
        {WT_RADIO_BUTTON, false, 0, false, "Urgent", "( ) Urgent"},
        {WT_CHECK_BOX, true, 0, false, "Signed", "[X] Signed"},
        {WT_CHECK_BOX, false, 0, false, "Signed", "[ ] Signed"},
        {WT_CHECK_BOX, true, 1, false, "Signed", "[X] Signed"},
        {WT_CHECK_BOX, true, 1, false, "", "          "},
        {WT_RADIO_BUTTON, false, 1, false, "", "          "},
        {WT_CHECK_BOX, true, 0, false, "", "[X]       "},
        {WT_CHECK_BOX, true, 1, true, "", "[X]       "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cells));
        sm_option(kQel5Compatible, c.compatible);
        open([&](SmScreen *s) { ASSERT_NE(widget_new(s, 1, 1, 2, 3, 1, 0, 10, c.type), nullptr); });
        put(1, c.text);
        if (c.selected)
            sm_cur_screen->elements[0]->bits[2] |= B2_SELECTED;
        // Set after the form is open but before the flush, so the first drawing already sees it.
        if (c.editing)
            sm_cur_screen->flags |= SCR_EDITING;
        sm_flush();
        EXPECT_EQ(shown(2, 3, 10), c.cells);
        // Ending each pass with a new SetUp keeps the calls paired: gtest made the first SetUp and
        // will make the last TearDown.
        TearDown();
        SetUp();
    }
}

// Blanks on the side away from the justification are not significant, but blanks between
// characters are: "a b  " gives three fill characters, not two. Without edit 97 the text is drawn
// as blanks.
TEST_F(WidgetDrawing, HiddenTextShowsTheFillCharacterOverItsSignificantPart)
{
    struct Case {
        bool right_justified;
        const char *text;
        const char *fill; // edit 97, null for none
        const char *cells;
    };
    const Case cases[] = {
        {false, "ab   ", "*", "**   "},
        {true, "   ab", "*", "   **"},
        {false, "a b  ", "#", "###  "},
        {false, "ab   ", nullptr, "     "},
        {false, "     ", "*", "     "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text));
        open([&](SmScreen *s) {
            SmWidget *w = widget_new(s, 1, 1, 2, 3, 1, 0, 5, WT_FIELD);
            ASSERT_NE(w, nullptr);
            w->first->attr = 7 | SM_ATTR_BLANK;
            if (c.right_justified)
                w->first->bits[2] |= B2_RTJUST;
            if (c.fill) {
                ASSERT_EQ(edit_set(w, 97, c.fill, 1), 0);
            }
        });
        put(1, c.text);
        sm_flush();
        // The field covers columns 3 to 7. Reading columns 2 to 8 also proves that the fill does
        // not spill over on either side.
        EXPECT_EQ(shown(2, 2, 7), std::string(" ") + c.cells + " ");
        EXPECT_EQ(sm_display_shown_cell(2, 3).attr & SM_ATTR_BLANK, 0u) << "drawn without BLANK";
        TearDown();
        SetUp();
    }
}

// With both display offsets at 0, a box column is also its index in the line. Columns 2 to 11
// leave eight between the corners, so a centred "Scan" has two dashes on each side and "Document
// image" is cut to its first eight characters.
TEST_F(WidgetDrawing, BoxesLinesAndTitles)
{
    struct Case {
        int first_row, first_col, last_row, last_col;
        unsigned flags; // added to what the corners give
        const char *title;
        int row;
        const char *cells; // columns 1..12
    };
    const Case cases[] = {
        {2, 2, 2, 9, 0, nullptr, 2, " --------   "},            // a one-row line
        {2, 2, 2, 9, 0x8, nullptr, 2, " +------+   "},          // a one-row box
        {1, 4, 5, 4, 0, nullptr, 3, "   |        "},            // a vertical line
        {1, 2, 4, 11, 0, "Scan", 1, " +--Scan--+ "},            // centred
        {1, 2, 4, 11, 0x2, "Scan", 1, " +Scan----+ "},          // left
        {1, 2, 4, 11, 0x4, "Scan", 1, " +----Scan+ "},          // right
        {1, 2, 4, 11, 0x8, "Scan", 1, " +--------+ "},          // no title
        {1, 2, 4, 11, 0, "Document image", 1, " +Document+ "},  // cut before the corner
        {1, 2, 4, 11, 0, nullptr, 2, " |        | "},
        {1, 2, 4, 11, 0, nullptr, 4, " +--------+ "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cells));
        SmScreen *s = screen_new(nullptr, 8, 20);
        s->default_attr = 7;
        s->display_row_offset = s->display_col_offset = 0; // drawn at the display's origin
        SmArea *a = area_insert(s, c.first_row, c.first_col, c.last_row, c.last_col, 7);
        ASSERT_NE(a, nullptr);
        // The bits are added with OR because area_insert may already have set flags from the
        // corners.
        a->flags |= c.flags;
        if (c.title) {
            ASSERT_EQ(edit_set_str(a, 70, c.title), 0);
        }
        DisplayLine line;
        for (auto &cell : line.cells)
            cell = DisplayCell{' ', 7};
        sm_draw_box(s, a, c.row, 0, 39, 0, line);
        std::string cells;
        for (int i = 1; i <= 12; i++)
            cells += static_cast<char>(line.cells[i].ch);
        EXPECT_EQ(cells, c.cells);
        screen_free(s);
    }
}

TEST_F(WidgetDrawing, TheBoxKeepsToTheSpanAndItsInteriorWithFlagOne)
{
    SmScreen *s = screen_new(nullptr, 8, 20);
    s->display_row_offset = s->display_col_offset = 0;
    SmArea *a = area_insert(s, 1, 2, 4, 11, 7);
    ASSERT_NE(a, nullptr);
    a->flags |= AREA_UNSAVED; // drawn over the fields: the interior is not blanked
    DisplayLine line;
    // Dots, unlike blanks, show whether a cell was left alone or overwritten with a space.
    for (auto &cell : line.cells)
        cell = DisplayCell{'.', 7};
    sm_draw_box(s, a, 2, 0, 5, 0, line);
    std::string cells;
    for (int i = 0; i <= 12; i++)
        cells += static_cast<char>(line.cells[i].ch);
    // The span ends at column 5, so the right border at column 11 is missing. Columns 3 to 5 lie
    // inside both span and box, and keep their dots only because of the flag.
    EXPECT_EQ(cells, "..|..........");
    screen_free(s);
}

// The border of field 2 takes rows 2 to 4 and columns 2 to 9, and field 1 lies on row 4 in columns
// 4 to 7. Whichever is drawn last wins there: "+-Dose-+" or "+------+".
TEST_F(WidgetDrawing, TheCurrentFieldIsDrawnOverItsNeighboursBorder)
{
    // Field 2 has a field border whose bottom row runs through field 1's row.
    for (bool current_first : {true, false}) {
        SCOPED_TRACE(current_first ? "field 1 current" : "field 2 current");
        open([](SmScreen *s) {
            ASSERT_NE(widget_new(s, 1, 1, 4, 4, 1, 0, 4, WT_FIELD), nullptr);
            SmWidget *bordered = widget_new(s, 2, 1, 3, 3, 1, 0, 6, WT_FIELD);
            ASSERT_NE(bordered, nullptr);
            const unsigned char border[] = {1, 0, 'R', 'x'};
            // The length is passed explicitly because the data contains a zero byte.
            ASSERT_EQ(edit_set(bordered, FLDBORDER, border, sizeof border), 0);
        });
        ASSERT_EQ(sm_cur_screen->current_element, sm_cur_screen->elements[0]);
        put(1, "Dose");
        put(2, "Tablet");
        if (!current_first) {
            // The current element is changed directly, so the redraw of the whole window is
            // requested by hand.
            sm_cur_screen->current_element = sm_cur_screen->elements[1];
            sm_cur_screen->flags |= SCR_REDRAW_ALL;
        }
        sm_flush();
        EXPECT_EQ(shown(2, 2, 8), "+Rx----+");
        EXPECT_EQ(shown(3, 2, 8), "|Tablet|");
        EXPECT_EQ(shown(4, 2, 8), current_first ? "+-Dose-+" : "+------+");
        TearDown();
        SetUp();
    }
}

// One widget with three occurrences gives three elements on rows 1 to 3. Each mark stands in
// column 7, just past the five-column field, whatever the length of the text.
TEST_F(WidgetDrawing, EveryOptionMenuElementGetsItsDropDownMark)
{
    open([](SmScreen *s) { ASSERT_NE(widget_new(s, 1, 3, 1, 2, 1, 0, 5, WT_OPTION_MENU), nullptr); });
    put(1, "Lung");
    put(2, "Hip");
    put(3, "Knee");
    sm_flush();
    EXPECT_EQ(shown(1, 2, 6), "Lung v");
    EXPECT_EQ(shown(2, 2, 6), "Hip  v");
    EXPECT_EQ(shown(3, 2, 6), "Knee v");
}

TEST_F(WidgetDrawing, WhileAMenuLevelIsOpenNothingIsEmphasisedOrRedrawn)
{
    plain("back", 8, 30);
    plain("front", 4, 12, 0x80);
    ASSERT_EQ(sm_r_form("back"), 0);
    ASSERT_EQ(sm_r_window("front", 2, 2), 0);
    SmScreen *front = sm_cur_screen;
    sm_flush();
    sm_option(53, 5); // dims the others, brightens the emphasised border
    const unsigned a = 0x0107;
    // These two checks show that emphasis works before the menu opens; without them the unchanged
    // results below would prove nothing.
    ASSERT_EQ(sm_win_is_emphasised(front), 1);
    ASSERT_NE(sm_emphasis_attr(a, 0, 1), a);

    sm_menu_state_set(0);
    EXPECT_EQ(sm_win_is_emphasised(front), 0);
    EXPECT_EQ(sm_emphasis_attr(a, 0, 1), a);
    EXPECT_EQ(sm_emphasis_attr(a, 1, 5), a);
    sm_flush(); // nothing left to draw
    // Cleared so that the next call has a visible change to make.
    front->flags &= ~SCR_ACTIVE;
    sm_win_emphasis_set(front);
    EXPECT_TRUE(front->flags & SCR_ACTIVE) << "the flag changes";
    EXPECT_FALSE(front->flags & SCR_REDRAW_ALL);
    EXPECT_FALSE(front->below->flags & SCR_REDRAW_ALL);
    for (int line = 0; line < sm_display_status_line(); line++)
        EXPECT_FALSE(sm_line_is_dirty(line)) << line;

    sm_menu_state_set(-1);
    // The same call as before, now with no menu level open: only the menu state makes the
    // difference.
    sm_win_emphasis_set(front);
    EXPECT_TRUE(front->flags & SCR_REDRAW_ALL) << "bit 0x4 redraws the window whole";
    EXPECT_TRUE(front->below->flags & SCR_REDRAW_ALL) << "bit 0x1 redraws the windows below";
}

TEST_F(WidgetDrawing, ABorderChangeRedrawsTheCurrentWindowWhenBordered)
{
    for (unsigned style : {0x80u, 0x00u}) {
        SCOPED_TRACE(style);
        plain("only", 6, 20, style);
        ASSERT_EQ(sm_r_form("only"), 0);
        sm_flush();
        // The flush has cleared the flag, so if it is set afterwards, the border change did it.
        ASSERT_FALSE(sm_cur_screen->flags & SCR_REDRAW_ALL);
        sm_border_changed();
        EXPECT_EQ((sm_cur_screen->flags & SCR_REDRAW_ALL) != 0, style != 0);
        TearDown();
        SetUp();
    }
    // The last SetUp left no window open, so returning normally is the whole check.
    sm_border_changed(); // no window: nothing to do
}
