// The character display image: screens opened by name and drawn by the refresh, compared with
// golden images (tests/manager/golden), and the spans the refresh hands to the I/O hook.
#include "tests/manager/display_support.h"

#include "foundation/hooks/hooks_internal.h"
#include "screen/arrays/array_scroll.h"
#include "manager/display/sm_display_draw.h"
#include "manager/display/sm_display_indicators.h"
#include "manager/term/video_strings.h"
#include "screen/rules/rules.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_array.h"
#include "vnt/sm_library.h"
#include "vnt/sm_libs.h"

using display_test::DisplayFixture;
using display_test::expect_golden;
using display_test::Span;
using display_test::spans;

namespace {

constexpr unsigned kWhiteOnBlue = 0x0107;
constexpr unsigned kYellowOnBlue = 0x0106;
constexpr unsigned kBlackOnWhite = 0x0700;
constexpr unsigned kReverse = 0x0017;

struct DisplayImage : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        make_form();
        make_window();
        make_dialog();
    }

    // A form: a label and a field, a titled box holding a check box and a radio button, a rule.
    void make_form()
    {
        SmScreen *s = screen_new(nullptr, 12, 40);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 4), 0);
        label_insert(s, 1, 2, "Patient:", 7);
        SmWidget *name = widget_new(s, 1, 1, 1, 11, 1, 0, 12, WT_FIELD);
        name->first->attr = kReverse;
        SmArea *box = area_insert(s, 3, 1, 7, 24, 7);
        ASSERT_EQ(edit_set_str(box, 70, "Filing"), 0);
        SmWidget *check = widget_new(s, 2, 1, 4, 3, 1, 0, 12, WT_CHECK_BOX);
        check->first->attr = 7;
        SmWidget *radio = widget_new(s, 3, 1, 5, 3, 1, 0, 12, WT_RADIO_BUTTON);
        radio->first->attr = 7;
        area_insert(s, 9, 1, 9, 38, 7);
        SmWidget *menu = widget_new(s, 4, 1, 10, 2, 1, 0, 8, WT_OPTION_MENU);
        menu->first->attr = 7;
        register_screen("form", s);
    }

    // Opens the form and gives its fields values (a screen file keeps no values, nor the
    // selection of a check box outside a group).
    void open_form()
    {
        ASSERT_EQ(sm_r_form("form"), 0);
        const char *values[] = {"Smith", "Scanned", "Typed", "Letter"};
        for (int i = 0; i < 4; i++) {
            SmElement *e = sm_cur_screen->elements[i];
            std::memcpy(e->data, values[i], std::strlen(values[i]));
            sm_elem_mark_redraw(e);
        }
        sm_cur_screen->elements[1]->bits[2] |= B2_SELECTED; // the check box is ticked
    }

    // A bordered window with a title and its own colours.
    void make_window()
    {
        SmScreen *s = screen_new(nullptr, 5, 20);
        s->default_attr = kWhiteOnBlue;
        s->style = 0x80;
        s->border_attr = kYellowOnBlue;
        ASSERT_EQ(edit_set_str(s, 36, "Find"), 0);
        ASSERT_EQ(screen_elements_reserve(s, 1), 0);
        label_insert(s, 2, 2, "Name:", kWhiteOnBlue);
        SmWidget *field = widget_new(s, 1, 1, 2, 8, 1, 0, 10, WT_FIELD);
        field->first->attr = kBlackOnWhite;
        register_screen("find", s);
    }

    // A dialog, centred when opened at 0, 0.
    void make_dialog()
    {
        SmScreen *s = screen_new(nullptr, 4, 16);
        s->default_attr = kBlackOnWhite;
        s->style = 0x81;
        s->border_attr = kBlackOnWhite;
        s->flags |= SCR_DIALOG;
        ASSERT_EQ(edit_set_str(s, 36, "Saved"), 0);
        label_insert(s, 1, 2, "All done.", kBlackOnWhite);
        register_screen("done", s);
    }
};

} // namespace

TEST_F(DisplayImage, AFormIsDrawnWithItsLabelsFieldsAndBoxes)
{
    open_form();
    sm_flush();
    expect_golden("form");
}

TEST_F(DisplayImage, AWindowOverTheFormIsBorderedAndTitled)
{
    open_form();
    ASSERT_EQ(sm_r_window("find", 2, 14), 0);
    sm_flush();
    expect_golden("form_window");
}

TEST_F(DisplayImage, TheEmphasisedWindowCastsAShadowAndTheOthersAreDimmed)
{
    sm_option(53, 2);
    open_form();
    ASSERT_EQ(sm_r_window("find", 2, 14), 0);
    sm_flush();
    expect_golden("form_window_shadow");
}

TEST_F(DisplayImage, ADialogOpenedAtTheOriginIsCentred)
{
    open_form();
    ASSERT_EQ(sm_r_window("done", 0, 0), 0);
    sm_flush();
    expect_golden("form_dialog");
}

TEST_F(DisplayImage, AClosedWindowLeavesTheFormAsItWas)
{
    open_form();
    sm_flush();
    const std::string before = display_test::dump_display();
    ASSERT_EQ(sm_r_window("find", 2, 14), 0);
    ASSERT_EQ(sm_r_window("done", 0, 0), 0);
    sm_flush();
    EXPECT_NE(display_test::dump_display(), before);
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_close_window(), 0);
    sm_flush();
    EXPECT_EQ(display_test::dump_display(), before);
    expect_golden("form");
}

TEST_F(DisplayImage, OnlyTheDirtySpansAreWritten)
{
    open_form();
    sm_flush();
    spans().clear();
    sm_flush();
    EXPECT_TRUE(spans().empty()) << "nothing changed, nothing written";

    SmElement *field = sm_cur_screen->elements[0];
    std::memcpy(field->data, "Jones", 5);
    sm_elem_mark_redraw(field);
    sm_flush();
    EXPECT_EQ(spans(), (std::vector<Span>{{1, 11, "Jones       "}}));

    spans().clear();
    sm_dirty_span(5, 30, 4);
    sm_flush();
    EXPECT_EQ(spans(), (std::vector<Span>{{5, 30, "    "}}));
}

namespace {

// What the mouse support hears from the display: (code, line or first cell).
std::vector<std::pair<int, int>> &mouse_heard()
{
    static std::vector<std::pair<int, int>> heard;
    return heard;
}

int hear_mouse(int code, void *data)
{
    if (code == 7 || code == 8 || code == 16)
        mouse_heard().emplace_back(code, data ? *static_cast<const int *>(data) : -1);
    if (code == 8) {
        const int *cells = static_cast<const int *>(data);
        EXPECT_EQ(cells[0], cells[2]) << "a span lies on one line";
        EXPECT_LE(cells[1], cells[3]);
    }
    return 0;
}

} // namespace

TEST_F(DisplayImage, TheMouseHearsOfClearsSpansAndRebuiltLines)
{
    open_form();
    sm_flush();
    SmMouseNotify previous = sm_install_mouse_notify(hear_mouse);
    mouse_heard().clear();
    sm_dirty_span(5, 30, 4);
    sm_flush();
    // The line is rebuilt, then its span is announced before it is written.
    EXPECT_EQ(mouse_heard(), (std::vector<std::pair<int, int>>{{16, 5}, {8, 5}}));
    mouse_heard().clear();
    sm_rescreen();
    ASSERT_FALSE(mouse_heard().empty());
    EXPECT_EQ(mouse_heard().front(), std::make_pair(7, -1)) << "the screen is cleared";
    sm_install_mouse_notify(previous);
}

TEST_F(DisplayImage, SpansChangeAttributeRunByRun)
{
    open_form();
    sm_flush();
    spans().clear();
    sm_dirty_span(1, 0, 25);
    sm_flush();
    // The label in the body attribute, then the field in reverse, then the body again.
    EXPECT_EQ(spans(), (std::vector<Span>{{1, 0, "  Patient: "}, {1, 11, "Smith       "}, {1, 23, "  "}}));
    for (const Span &span : spans())
        EXPECT_EQ(span.row, 1) << span.text;
}

TEST_F(DisplayImage, DirtyRectanglesClipToTheDisplay)
{
    struct Case {
        int r1, c1, r2, c2;
        bool marks;
    };
    const Case cases[] = {
        {13, 0, 14, 5, false}, // beyond the status line
        {0, 40, 2, 45, false}, // at the column count
        {0, 0, -1, 5, false},  // negative end
        {-3, -3, 0, 0, true},  // negative starts raised to 0
        {11, 38, 30, 99, true},
    };
    for (const Case &c : cases) {
        for (int line = 0; line <= 12; line++)
            sm_line_clean(line);
        sm_dirty_rect(c.r1, c.c1, c.r2, c.c2);
        bool any = false;
        for (int line = 0; line <= 12; line++)
            any = any || sm_line_is_dirty(line);
        EXPECT_EQ(any, c.marks) << c.r1 << "," << c.c1 << " " << c.r2 << "," << c.c2;
    }
    sm_rescreen();
    for (int line = 0; line <= 12; line++)
        EXPECT_TRUE(sm_line_is_dirty(line));
}

TEST_F(DisplayImage, WithAPresentationDriverWindowLinesAreNeverDirty)
{
    pi_set_control_hook([](int, long, void *) { return 0; });
    sm_dirty_rect(0, 0, 11, 39);
    for (int line = 0; line < 12; line++)
        EXPECT_EQ(sm_line_is_dirty(line), 0);
}

TEST_F(DisplayImage, EmphasisLeavesAttributesAloneWhenOff)
{
    struct Case {
        int option;
        int mode;
        int emphasised;
        unsigned expected;
    };
    const unsigned a = 0x0107;
    const Case cases[] = {
        {0, 1, 0, a},
        {0, 5, 1, a},
        {1, 1, 0, (a & 0x2068) | 0x1080}, // dimmed by the keep and set words
        {1, 1, 1, a},
        {4, 1, 1, a},                     // bodies are never brightened
        {4, 5, 1, (a & 0xEFEE) | 0x0084}, // the emphasised border is
        {2, 2, 0, (a & 0x2068) | 0x1080}, // shadow cells
    };
    for (const Case &c : cases) {
        sm_option(53, c.option);
        EXPECT_EQ(sm_emphasis_attr(a, c.emphasised, c.mode), c.expected) << c.option << " mode " << c.mode;
    }
}

namespace {

struct Indicators : DisplayFixture {
    SmWidget *array = nullptr;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SmScreen *s = screen_new(nullptr, 8, 20);
        s->default_attr = 7;
        ASSERT_EQ(screen_elements_reserve(s, 3), 0);
        ASSERT_NE(widget_new(s, 1, 3, 2, 5, 1, 0, 6, WT_FIELD), nullptr);
        register_screen("array", s);
        ASSERT_EQ(sm_r_form("array"), 0);
        array = sm_cur_screen->elements[0]->widget;
        ScrollRecord *scroll = widget_scroll_record(array, 20);
        ASSERT_NE(scroll, nullptr);
        ASSERT_EQ(sm_scroll_store_init(scroll), 0);
        sm_scroll_layout(array); // made scrolling after the window opened
    }
    // Shows the array from occurrence `first` with `used` occurrences in use.
    void show(int first, int used)
    {
        ASSERT_EQ(sm_array_scroll(1, 1, -1), 0);
        ASSERT_EQ(sm_sync_set_count(array->scroll, used), 0);
        ASSERT_EQ(sm_array_scroll(1, first, -1), 0);
        sm_scroll_changed(array->first); // the placement may have changed since
        sm_flush();
    }
    std::string line(int n) { return sm_display_shown_text(n).substr(0, 14); }
};

} // namespace

TEST_F(Indicators, ArraysShowMoreAboveAndBelow)
{
    struct Case {
        int first, used, placement;
        const char *above, *below;
    };
    const Case cases[] = {
        {1, 3, IND_FULL, "              ", "              "},  // all shown: no marker
        {2, 3, IND_FULL, "     ^^^^^^   ", "              "},  // scrolled: more above only
        {1, 8, IND_FULL, "              ", "     vvvvvv   "},  // more below only
        {2, 8, IND_FLDRIGHT, "          ^   ", "          v   "}, // only the last column
        {2, 8, IND_FLDCENTER, "       ^      ", "       v      "},
    };
    for (const Case &c : cases) {
        sm_option(IND_PLACEMENT, c.placement);
        show(c.first, c.used);
        EXPECT_EQ(line(1), c.above) << c.first << " " << c.used << " " << c.placement;
        EXPECT_EQ(line(5), c.below) << c.first << " " << c.used << " " << c.placement;
    }
    sm_option(IND_OPTIONS, IND_NONE);
    sm_rescreen(); // an option of the whole display: everything is drawn again
    show(2, 8);
    EXPECT_EQ(line(1), "              ") << "indicators switched off";
}

TEST_F(Indicators, TheIndicatorSwitchDrawsMarkersOnTheWindowBackground)
{
    constexpr unsigned kIndAttrSwitch = 0x40;
    struct Case {
        bool on;
        unsigned body, expected;
    };
    // The array's cells are colour 6 with UNDERLN (0x26); bodies in bits 8-10.
    const Case cases[] = {
        {false, 0x0107, 0x0006}, // off: the element's colour without UNDERLN
        {true, 0x0107, 0x0107},  // blue background: white
        {true, 0x0307, 0x0300},  // cyan background: black
        {true, 0x0600, 0x0600},  // yellow: black
        {true, 0x0707, 0x0700},  // white: black
        {true, 0x0007, 0x0007},  // black: white
    };
    sm_option(IND_PLACEMENT, IND_FULL);
    for (const Case &c : cases) {
        pr_qel5_set(kIndAttrSwitch, c.on ? 1 : 0);
        sm_cur_screen->default_attr = c.body;
        for (int i = 0; i < array->element_count; i++)
            sm_cur_screen->elements[i]->attr = 0x26;
        sm_rescreen();
        show(2, 3);
        EXPECT_EQ(sm_display_shown_cell(1, 5).ch, '^');
        EXPECT_EQ(sm_display_shown_cell(1, 5).attr & 0x0727u, c.expected) << c.on << " " << std::hex << c.body;
    }
    pr_qel5_set(kIndAttrSwitch, 0);
}

namespace {

// The test screens compiled from data/screens by the screen compiler into one library.
struct CompiledScreens : DisplayFixture {
    int library = -1;
    void SetUp() override
    {
        DisplayFixture::SetUp();
        sm_display_set_size(24, 80);
        sm_display_image_reset();
        kw_lib_install();
        library = sm_l_open(VNT_TEST_BINARY_DIR "/data/screens/vnttest.lib");
        ASSERT_GT(library, 0);
    }
    void TearDown() override
    {
        DisplayFixture::TearDown();
        sm_l_close_all();
    }
};

} // namespace

TEST_F(CompiledScreens, AFormAWindowOverItAndACentredDialog)
{
    ASSERT_EQ(sm_l_form(library, "tform"), 0);
    sm_flush();
    expect_golden("tform");
    ASSERT_EQ(sm_l_window(library, "twindow", 3, 30), 0);
    ASSERT_EQ(sm_l_window(library, "tdialog", 0, 0), 0);
    sm_flush();
    expect_golden("tform_twindow_tdialog");
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_close_window(), 0);
    sm_flush();
    expect_golden("tform");
}

TEST_F(CompiledScreens, BarsFieldBordersAndScales)
{
    // A scroll bar beside the array (thumb on its second row), a bar below the shifting field,
    // a titled field border, the values of the scales at their markers.
    ASSERT_EQ(sm_l_form(library, "tbars"), 0);
    sm_flush();
    expect_golden("tbars");
    SmWidget *drugs = sm_cur_screen->elements[0]->widget;
    ASSERT_NE(drugs->scroll, nullptr);
    ASSERT_EQ(sm_array_scroll(drugs->first->field_no, 3, -1), 0); // scrolled to the end: the thumb moves down
    sm_flush();
    EXPECT_EQ(sm_display_shown_cell(3, 11).ch, '|');
    EXPECT_EQ(sm_display_shown_cell(4, 11).ch, '#');
}

TEST_F(CompiledScreens, UnknownLibrariesAndScreensAreNotFound)
{
    EXPECT_EQ(sm_l_form(library + 100, "tform"), -2);
    EXPECT_EQ(sm_l_form(library, "nosuch"), -2);
    EXPECT_EQ(sm_l_at_cur(library, "nosuch"), -2);
    EXPECT_EQ(sm_wcount(), -1);
}

TEST(DisplayBars, HorizontalBarsShowEndsTrackAndThumb)
{
    struct Case {
        int width, thumb;
        const char *cells;
    };
    const Case cases[] = {
        {5, 2, "<-#->"}, {5, 0, "<###>"}, {5, -1, "<--->"}, {2, 1, "<>"}, {1, -1, "<"},
    };
    for (const Case &c : cases) {
        DisplayLine line;
        for (auto &cell : line.cells)
            cell = DisplayCell{'.', 7};
        sm_draw_hbar(line, 0, 20, 3, c.width, 7, c.thumb);
        std::string shown;
        for (int i = 3; i < 3 + c.width; i++)
            shown += static_cast<char>(line.cells[i].ch);
        EXPECT_EQ(shown, c.cells) << c.width << " " << c.thumb;
        EXPECT_EQ(line.cells[2].ch, '.');
        EXPECT_EQ(line.cells[3 + c.width].ch, '.');
    }
}

namespace {

struct BorderIndicators : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        plain("large", 20, 60, 0x80); // larger than the 12 x 40 display: the viewport shows part
        ASSERT_EQ(sm_r_form("large"), 0);
    }
    char right(int line) { return static_cast<char>(sm_display_shown_cell(line, 39).ch); }
};

} // namespace

TEST_F(BorderIndicators, BarsAndCornersShowWhereTheViewportIs)
{
    struct Case {
        int option;
        const char *bottom; // the bottom border line
        const char *right;  // the right border cell of lines 0..11
    };
    const Case cases[] = {
        {0, "+--------------------------------------+", "+|||||||||||"},
        {1, "+<----------------------->-------------+", "+^||||v|||||"},
        {2, "+------------------------------------->+", "+|||||||||v|"},
    };
    for (const Case &c : cases) {
        sm_option(SB_OPTIONS, c.option);
        sm_rescreen();
        sm_flush();
        EXPECT_EQ(sm_display_shown_text(11), c.bottom) << c.option;
        std::string cells;
        for (int line = 0; line < 11; line++)
            cells += right(line);
        EXPECT_EQ(cells, std::string(c.right).substr(0, 11)) << c.option;
    }
}
