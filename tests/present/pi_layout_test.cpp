// Form layout and window placement through the real screen manager on the recording driver:
// screens built from the source text that tools/scrc compiles are opened, laid out at the next
// synchronisation on the driver's 8 x 16 cell, and their recorded geometry (attributes 13-16,
// 37-47) and window sizes compared with golden texts. Then the layout's rules (membership,
// nesting, margins, shrinking, viewports) and the placing of windows.
#include "tests/support/golden.h"
#include "tests/manager/display_support.h"
#include "tests/present/present_support.h"

#include "foundation/hooks/hooks_internal.h"
#include "manager/display/sm_display_texts.h"
#include "manager/windows/window_close.h"
#include "present/objects/pi_array.h"
#include "present/core/pi_control.h"
#include "present/input/pi_keyfilter.h"
#include "present/sync/pi_formwin.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "present/layout/pi_layout.h"
#include "present/layout/pi_place.h"
#include "present/layout/pi_resize.h"
#include "present/layout/pi_viewport.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/pi_flags.h"
#include "manager/windows/kept_screens.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/rw_hooks.h"
#include "vnt/pr_compat.h"

#include <fstream>
#include <sstream>

namespace {

// There is no check that the file opened: a path that cannot be read gives an empty string, not an
// error. Binary mode keeps the line endings exactly as they stand in the file.
std::string layout_read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts what the driver has recorded since the log was last cleared, so a test clears the log
// just before the step it measures.
int layout_ops(const std::string &prefix)
{
    int count = 0;
    // Searching backwards from position 0 can match only at the start of the line, which makes
    // this a starts-with test. A prefix would also count any operation whose longer name begins
    // with it.
    for (const std::string &line : pi_record_log())
        if (line.rfind(prefix, 0) == 0)
            count++;
    return count;
}

// The static_cast from void adjusts nothing, so the object passed must have its SmObjHead at its
// very start. The last argument is the answer for an attribute that is not set, here null.
const char *layout_attr(void *object, int item) { return pi_flag_get(static_cast<SmObjHead *>(object)->ext, item, nullptr); }

// The geometry a layout records, one line per object.
std::string layout_recorded(void *object, const char *name)
{
    std::string line = name;
    // The fixed order of the items keeps the golden text stable. An attribute without a value is
    // left out of the line, so a layout that starts or stops recording one changes the golden text
    // too.
    for (int item : {13, 14, 15, 16, 37, 38, 39, 40, 41, 42, 43, 46, 47})
        if (const char *text = layout_attr(object, item))
            line += " " + std::to_string(item) + "=" + text;
    return line + "\n";
}

// Builds the whole golden text: first the sizes held in the form, then the recorded attributes of
// the screen, its fields, its labels and its areas. The screen must already have a form, since the
// pointer is used unchecked.
std::string layout_geometry_of(SmScreen *screen)
{
    PiForm *form = pi_screen_form(screen);
    std::string text = "form " + std::to_string(form->form_width) + "x" + std::to_string(form->form_height) + " window " +
                       std::to_string(form->window_width) + "x" + std::to_string(form->window_height) + "\n";
    text += layout_recorded(screen, "screen");
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        // The list holds every occurrence of an array, but only the widget's first element writes
        // a line. The number is the place in the list, so in the regions screen the three
        // occurrences of "names" give "field 1" and the next line is "field 4".
        if (element && element->widget && element == element->widget->first)
            text += layout_recorded(element->widget, ("field " + std::to_string(i + 1)).c_str());
    }
    // Labels and areas have no number of their own in the text, so they are numbered by their
    // place in the screen's list. Another list order would change the golden text even with the
    // same geometry.
    int n = 0;
    for (SmLabel *label = screen->labels; label; label = label->next)
        text += layout_recorded(label, ("label " + std::to_string(++n)).c_str());
    n = 0;
    for (SmArea *area = screen->areas; area; area = area->next)
        text += layout_recorded(area, ("area " + std::to_string(++n)).c_str());
    return text;
}

// Regions, one holding a framed array; two regions at one point, the larger first.
const char kRegions[] = R"(
screen height=16 width=50 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=3 start_column=4 length=10 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "names"
field 4 start_row=12 start_column=30 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "total"
box start_row=1 start_column=2 end_row=8 end_column=24 attrib=0x0007 flags=0x0010
box start_row=10 start_column=26 end_row=14 end_column=46 attrib=0x0007 flags=0x0010
box start_row=10 start_column=26 end_row=12 end_column=40 attrib=0x0007 flags=0x0010
label start_row=1 start_column=28 attrib=0x0007 text="Patients"
)";

// Lines, a plain box, a band and a grid.
const char kLines[] = R"(
screen height=14 width=40 numflds=3 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=3 start_column=3 length=6 array_size=3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
  edit name "a"
box start_row=1 start_column=1 end_row=1 end_column=30 attrib=0x0007 flags=0x0000
box start_row=2 start_column=32 end_row=9 end_column=32 attrib=0x0007 flags=0x0008
box start_row=8 start_column=2 end_row=11 end_column=20 attrib=0x0007 flags=0x0010
box start_row=12 start_column=0 end_row=12 end_column=39 attrib=0x0007 flags=0x0020
)";

// A failed build is reported with EXPECT, because a function that returns a value cannot use
// ASSERT. The test then goes on with whatever pointer the build left, which starts as null.
SmScreen *layout_build(const std::string &source)
{
    SmScreen *screen = nullptr;
    std::string error;
    EXPECT_EQ(screen_source_build(source, &screen, &error), 0) << error;
    return screen;
}

// A box whose position_region property is on (attribute bit 153 clear, as by default) lays out
// its inside; with the property off it is laid out as one box.
void make_region(SmArea *area) { ASSERT_EQ(pi_flag_set(area, 153, 0, nullptr), 0); }
// Sets the same bit that make_region clears. Both run on a built screen before it is opened, so
// that the first layout already sees the choice.
void make_plain_box(SmArea *area) { ASSERT_EQ(pi_flag_set(area, 153, 1, nullptr), 0); }

// The regions screen's boxes lay out their inside; its first array is framed.
void prepare_regions(SmScreen *screen)
{
    // The ASSERT inside make_region leaves only that helper. After a failure there, this loop and
    // the calling test still go on, with the test marked as failed.
    for (SmArea *area = screen->areas; area; area = area->next)
        make_region(area);
    ASSERT_EQ(pi_flag_set(screen->elements[0]->widget, 147, 1, nullptr), 0);
}

// Runs the real screen manager with the recording driver beneath it. Each test starts with no
// window open and an empty log, and the shared state of the presentation layer is reset both
// before and after it.
struct Layout : display_test::DisplayFixture {
    void SetUp() override
    {
        // The order matters: leftovers of an earlier test are removed first, and the driver is
        // installed before sm_pi_setup, so that the setup already talks to it. The log is cleared
        // last, which keeps the setup's own calls out of the tests' counts.
        DisplayFixture::SetUp();
        PresentTest_clean();
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        pi_record_clear_log();
    }
    void TearDown() override
    {
        // Windows are closed and synchronised while the driver and the layer are still in place.
        // Resetting the layer first would leave the closing of these forms with nothing to work
        // on.
        while (sm_top_window)
            sm_close_screen();
        pi_sync();
        DisplayFixture::TearDown();
        svscreen_reset();
        PresentTest_clean();
    }
    // The driver, the hooks and the key setup mark are global, so they outlive a fixture object.
    // Being static and free of fixture state, this can run at both ends of a test.
    static void PresentTest_clean()
    {
        pi_setup_reset();
        pi_record_uninstall();
        pi_set_control_hook(nullptr);
        pi_set_io_hook(nullptr);
        pi_mark_keys_set_up(0);
    }
    // Opens the screen as a form and lays it out.
    SmScreen *open(const char *name, SmScreen *built)
    {
        // Opening alone does not lay anything out; that happens in pi_sync. Tests work on the
        // screen returned here, the manager's current one, and not on the pointer they built.
        register_screen(name, built);
        EXPECT_EQ(sm_r_form(name), 0);
        pi_sync();
        return sm_cur_screen;
    }
    SmScreen *open_regions()
    {
        // The regions must be prepared between building and opening, as the layout run by open
        // reads their attributes.
        SmScreen *s = layout_build(kRegions);
        prepare_regions(s);
        return open("regions", s);
    }
};

TEST_F(Layout, ThreeScreensLayOutAsRecorded)
{
    struct Case {
        const char *name;
        std::string source;
        bool regions;
    } cases[] = {
        {"layout_regions", kRegions, true},
        {"layout_dialog", layout_read_file(std::string(VNT_SOURCE_DIR) + "/data/screens/tdialog.txt"), false},
        {"layout_lines", kLines, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmScreen *s = layout_build(c.source);
        ASSERT_NE(s, nullptr);
        // Only the regions screen lays out the inside of its boxes. In the other two screens each
        // area is set to the plain box behaviour, so that the result does not depend on the
        // attribute's default.
        if (c.regions)
            prepare_regions(s);
        else
            for (SmArea *area = s->areas; area; area = area->next)
                make_plain_box(area);
        SmScreen *shown = open(c.name, s);
        ASSERT_NE(pi_screen_form(shown), nullptr);
        EXPECT_EQ(pi_screen_is_laid_out(shown), 1);
        test_support::expect_golden("present", c.name, layout_geometry_of(shown));
        // The screen is closed and the closing synchronised before the next case, so that each
        // screen is laid out without the previous one on the display.
        sm_close_screen();
        pi_sync();
    }
}

TEST_F(Layout, ASecondLayoutMovesNothing)
{
    SmScreen *shown = open_regions();
    const std::string first = layout_geometry_of(shown);
    // Clearing after the first layout makes the counts below speak for the second one alone. The
    // relayout is asked for here and its driver calls are counted once pi_sync has run.
    pi_record_clear_log();
    ASSERT_EQ(pi_screen_relayout(shown), 0);
    pi_sync();
    EXPECT_EQ(layout_ops("PI_OP_FIELD_MOVE"), 0);
    EXPECT_EQ(layout_ops("PI_OP_LABEL_MOVE"), 0);
    EXPECT_EQ(layout_ops("PI_OP_GRAPH_RECT"), 0);
    EXPECT_EQ(layout_ops("PI_OP_FORM_SET_STORED_SIZE"), 1) << "the form is sized again";
    EXPECT_EQ(layout_geometry_of(shown), first);
}

// Answers 1 to request 23 and 0 to all others. While it is installed, the screens read by the test
// below count as coming from a report file.
int layout_report_hook(int request, long, void *) { return request == 23 ? 1 : 0; }

TEST_F(Layout, AReportScreenIsSizedButNotPlaced)
{
    // The earlier hook is kept and put back as the last step, since this hook is global and would
    // otherwise reach the tests that follow.
    RwCtrlHook previous = sm_rw_set_ctrl_hook(layout_report_hook);
    SmScreen *s = layout_build(kRegions);
    register_screen("report", s);
    // Read from a report file, a screen is never presented ...
    ASSERT_EQ(sm_r_form("report"), 0);
    pi_sync();
    EXPECT_EQ(pi_screen_form(sm_cur_screen), nullptr);
    // ... unless the application asks for the earlier behaviour.
    pr_qel7_set(PR_QEL7_DISABLE_NEVER_PI, 1);
    ASSERT_EQ(sm_r_form("report"), 0);
    // The switch is off again before the synchronisation, yet a form is expected afterwards. The
    // choice to present the screen is therefore already made when sm_r_form returns.
    pr_qel7_set(PR_QEL7_DISABLE_NEVER_PI, 0);
    pi_sync();
    PiForm *form = pi_screen_form(sm_cur_screen);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(pi_form_layout(form), 1) << "nothing placed: the context counts as changed";
    EXPECT_GE(layout_ops("PI_OP_FORM_SET_STORED_SIZE"), 1);
    // The value 0xffff stands for a size not yet set, so this shows that the form received a real
    // width although its objects were not placed.
    EXPECT_NE(form->form_width, 0xffff);
    sm_rw_set_ctrl_hook(previous);
}

TEST_F(Layout, AStoredCellWidthOfZeroOrUnsetIsRepairedOnItsOwn)
{
    SmScreen *shown = open_regions();
    PiForm *form = pi_screen_form(shown);
    // Both values that cannot serve as a cell width are tried, each with a fresh call of the
    // layout. The repaired width is 8, the driver's cell width.
    for (std::uint16_t bad : {std::uint16_t{0}, std::uint16_t{0xffff}}) {
        form->stored_cell_width = bad;
        form->stored_cell_height = 16; // a good height: the width is repaired all the same
        EXPECT_GE(pi_form_layout(form), 0);
        EXPECT_EQ(form->stored_cell_width, 8);
    }
}

// ---- Layout rules ------------------------------------------------------------------------

struct LayoutRules : Layout {
    PlacementContext context{};
    PlacementItem container{};
    void TearDown() override
    {
        // The context is released before the base fixture closes the screens, while the objects
        // its items point to still exist.
        pi_layout_free(&context);
        Layout::TearDown();
    }
    // Searches the items of this one context and does not descend into regions. An object missing
    // here thus belongs to a nested region, which is how the tests tell the parent of an object.
    bool in_context(void *object)
    {
        for (int i = 0; i < context.item_count; i++)
            if (context.items[i].object == object)
                return true;
        return false;
    }
};

TEST_F(LayoutRules, AnItemPartlyInsideARegionBelongsToTheParent)
{
    SmScreen *s = layout_build(R"(
screen height=12 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=3 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=4 start_column=15 length=12 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
box start_row=1 start_column=1 end_row=6 end_column=20 attrib=0x0007 flags=0x0010
)");
    // The region covers columns 1 to 20. Field 1 takes columns 3 to 7 and lies inside; field 2
    // starts at 15 and is 12 long, so it ends at column 26, beyond the region's edge.
    make_region(s->areas);
    SmScreen *shown = open("part", s);
    PiForm *form = pi_screen_form(shown);
    // The screen was already laid out when it was opened. This second run fills the test's own
    // context, and pi_layout_init must come before pi_layout_place.
    pi_layout_init(form, 0, 1, &context, &container);
    ASSERT_EQ(pi_layout_place(&context, PiPositionMode::cells, PiSizeMode::pixels), 0);
    EXPECT_TRUE(in_context(shown->areas));
    EXPECT_FALSE(in_context(shown->elements[0]->widget)) << "wholly inside: the region's";
    EXPECT_TRUE(in_context(shown->elements[1]->widget)) << "partly inside: the form's";
}

TEST_F(LayoutRules, OfTwoRegionsAtOnePointTheLargerIsTheParent)
{
    SmScreen *shown = open_regions();
    PiForm *form = pi_screen_form(shown);
    pi_layout_init(form, 0, 1, &context, &container);
    ASSERT_EQ(pi_layout_place(&context, PiPositionMode::cells, PiSizeMode::pixels), 0);
    // This relies on the areas being listed in the order of the source. The second box covers 5
    // rows by 21 columns and the third 3 rows by 15 columns, both starting at row 10, column 26.
    SmArea *larger = shown->areas->next, *smaller = larger->next;
    EXPECT_TRUE(in_context(larger));
    EXPECT_FALSE(in_context(smaller)) << "nested in the larger one";
}

TEST_F(LayoutRules, ABorderSideKeepsNoMarginWhenAnItemSitsInItsCell)
{
    SmScreen *s = layout_build(R"(
screen height=10 width=30 numflds=2 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=0 start_column=4 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=4 start_column=8 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
)");
    SmScreen *shown = open("border", s);
    // The style bit is set before pi_layout_init, because the margins checked below are already in
    // the context when that call returns, before anything is placed.
    shown->style |= 0x80;
    PiForm *form = pi_screen_form(shown);
    pi_layout_init(form, 0, 1, &context, &container);
    // The first index is the axis, 0 across and 1 down, and the second the side, 0 for left or
    // top. The margin starts as one border cell on each axis: 8 pixels across and 16 down.
    EXPECT_EQ(context.margin[0][0], 8);
    EXPECT_EQ(context.margin[1][0], 16);
    ASSERT_EQ(pi_layout_place(&context, PiPositionMode::cells, PiSizeMode::pixels), 0);
    EXPECT_EQ(context.overflow[1][0], 1) << "field 1 sits in the top border cell";
    // Field 2 and the columns of field 1 stay clear of the other three sides, so only the top may
    // report an item in its border cell. One crowded side must not affect the rest.
    EXPECT_EQ(context.overflow[1][1], 0);
    EXPECT_EQ(context.overflow[0][0], 0);
    EXPECT_EQ(context.overflow[0][1], 0);
}

TEST_F(LayoutRules, ModePClosesNoGapAndModeDShrinksTheForm)
{
    const char source[] = R"(
screen height=6 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=20 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=1 start_column=22 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
)";
    struct Case {
        char mode;
        bool closed;
    } cases[] = {{'P', false}, {'D', true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case builds and registers a screen under its own name, because the mode is set on
        // the form after opening and must not carry over to the other case.
        SmScreen *shown = open(c.mode == 'P' ? "modep" : "moded", layout_build(source));
        PiForm *form = pi_screen_form(shown);
        form->shrink_h = static_cast<std::uint16_t>(c.mode);
        PiArray *first = pi_widget_array(shown->elements[0]->widget);
        // The driver now reports 10 cells instead of the designed 20, which frees 10 x 8 = 80
        // pixels in front of field 2. Both expectations below turn on these 80 pixels.
        pi_record_set_extent(&first->objects[0], 10, 1); // shown half as wide as designed
        // Releases the context of the previous case before it is filled again. In the first case
        // it is still the zeroed one, which pi_layout_free has to accept.
        pi_layout_free(&context);
        pi_layout_init(form, 0, 1, &context, &container);
        ASSERT_EQ(pi_layout_place(&context, PiPositionMode::cells, PiSizeMode::pixels), 0);
        // Zero is neither of the expected positions, so the test also fails if field 2 is missing
        // from the context.
        int second_x = 0;
        for (int i = 0; i < context.item_count; i++)
            if (context.items[i].object == shown->elements[1]->widget)
                second_x = context.items[i].axis[0].computed_position;
        if (c.closed) {
            // Mode D pulls field 2 from 176 to 96 and narrows the form from 320 to 240 pixels.
            // Mode P leaves both at their designed 176 and 320.
            EXPECT_EQ(second_x, 22 * 8 - 80);
            EXPECT_EQ(container.axis[0].computed_size, 40 * 8 - 80);
        } else {
            EXPECT_EQ(second_x, 22 * 8);
            EXPECT_EQ(container.axis[0].computed_size, 40 * 8);
        }
        sm_close_screen();
        pi_sync();
    }
}

TEST_F(LayoutRules, AViewportOfTenOfFortyLinesGivesAQuarterHeight)
{
    SmScreen *s = layout_build(R"(
screen height=40 width=20 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
)");
    register_screen("tall", s);
    ASSERT_EQ(sm_r_form("tall"), 0);
    // The view is narrowed after opening but before the synchronisation, since the layout there
    // reads it. Rows 0 to 9 are both included, which makes ten lines.
    sm_cur_screen->view_first_row = 0;
    sm_cur_screen->view_last_row = 9;
    pi_sync();
    PiForm *form = pi_screen_form(sm_cur_screen);
    // The form keeps its full 640 pixels; only the window around it shrinks to the visible share,
    // 640 x 10 / 40 = 160.
    EXPECT_EQ(form->form_height, 40 * 16);
    EXPECT_EQ(form->window_height, 40 * 16 / 4);
}

// ---- Placing -----------------------------------------------------------------------------

TEST_F(Layout, OccurrencesWithTheirOwnWindowsArePlacedOneAfterAnother)
{
    SmScreen *shown = open_regions();
    PiArray *array = pi_widget_array(shown->elements[0]->widget);
    // The pitch is the 16-pixel height of one occurrence plus this spacing, 20 in all. Starting
    // from y 30, the three occurrences land at 30, 50 and 70.
    array->spacing = 4;
    array->x = 40;
    array->y = 30;
    pi_record_clear_log();
    pi_widget_place(shown->elements[0]->widget->first);
    std::vector<std::string> moves;
    for (const std::string &line : pi_record_log())
        if (line.rfind("PI_OP_FIELD_MOVE", 0) == 0)
            moves.push_back(line);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_NE(moves[0].find("at=40,30"), std::string::npos) << moves[0];
    EXPECT_NE(moves[1].find("at=40,50"), std::string::npos) << moves[1];
    EXPECT_NE(moves[2].find("at=40,70"), std::string::npos) << moves[2];
    pi_record_clear_log();
    // A call for a later element must do nothing, so that a loop over all elements of a screen
    // moves each occurrence once and not three times.
    pi_widget_place(&shown->elements[0]->widget->first[1]);
    EXPECT_EQ(layout_ops("PI_OP_FIELD_MOVE"), 0) << "element 1 placed every occurrence";
}

TEST_F(Layout, GridUnitsThatAlreadyConvertKeepTheirText)
{
    SmScreen *shown = open_regions();
    SmWidget *widget = shown->elements[3]->widget;
    PiArray *array = pi_widget_array(widget);
    char column[32];
    // This text names the very pixel the array already stands on, so converting it gives the
    // current x and the text may stay as it was written.
    std::snprintf(column, sizeof column, "%dp", array->x);
    ASSERT_EQ(pi_flag_set(widget, 15, 1, column), 0);
    // One grid line is 16 pixels, which is not where this array stands. The text is therefore
    // replaced by the real position in lines with two decimals; a y of 192, for example, would
    // read "12.00".
    ASSERT_EQ(pi_flag_set(widget, 16, 1, "1"), 0);
    pi_widget_place(widget->first);
    EXPECT_STREQ(layout_attr(widget, 15), column);
    char row[32];
    std::snprintf(row, sizeof row, "%.2f", array->y / 16.0);
    EXPECT_STREQ(layout_attr(widget, 16), row);
}

TEST_F(Layout, SynchronisedArraysOfPitch20And24AlignTo24)
{
    SmScreen *s = layout_build(R"(
screen height=12 width=40 numflds=4 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=2 length=8 array_size=2 fields=1,3 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
field 2 start_row=1 start_column=12 length=8 array_size=2 fields=2,4 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0 max_occurrences=10 scroll_increment=1 scroll_flags=0x00
sync_group members=1,2
)");
    SmScreen *shown = open("pitch", s);
    SmWidget *first = shown->elements[0]->widget, *second = shown->elements[1]->widget;
    PiArray *a = pi_widget_array(first), *b = pi_widget_array(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    pi_record_on(PI_OP_FIELD_SIZE, [&](intptr_t, void *data) {
        auto *size = static_cast<PiPairRecord *>(data);
        // The window belongs to the first array if its address falls within that array's objects.
        // Those answer with a height of 20 and all others with 24, which gives the two arrays
        // different pitches.
        const bool of_first = size->object >= a->objects && size->object < a->objects + first->element_count;
        size->x = 64;
        size->y = of_first ? 20 : 24;
        return 0;
    });
    // With no spacing the pitch is the bare height, so the alignment starts from 20 and 24 and not
    // from what the opening layout left behind.
    a->spacing = b->spacing = 0;
    pi_array_pitch_align(SM_OBJ_WIDGET, first, nullptr);
    // The callback refers to local variables, so it is removed before they go out of scope and
    // before the closing of the screen asks for sizes again.
    pi_record_on(PI_OP_FIELD_SIZE, nullptr);
    // The smaller pitch is raised to the larger one, 20 + 4 = 24. The 4 is both kept in the array
    // and recorded as attribute 43, while the taller array needs nothing.
    EXPECT_STREQ(layout_attr(first, 43), "4");
    EXPECT_EQ(a->spacing, 4);
    EXPECT_EQ(b->spacing, 0);
}

TEST_F(Layout, ABandSpansTheFormWidthOneCellHigh)
{
    SmScreen *shown = open("lines", layout_build(kLines));
    PiForm *form = pi_screen_form(shown);
    SmArea *band = shown->areas;
    // Skips the lines and the plain box that come before the band. The loop also ends at the end
    // of the list, and the check after it then stops the test.
    while (band && qi_graph_style(band) != PI_GRAPH_LAYOUT)
        band = band->next;
    ASSERT_NE(band, nullptr);
    PiGraph *graph = pi_graph_of(band);
    graph->x = 24; // moved off its place
    graph->x2 = 100;
    // The driver's rectangle is moved along with the graph's own fields, so that both agree on the
    // wrong place. The driver takes an end one past the last pixel: x2 is 100 here and the
    // rectangle ends at 101.
    PiRectRecord moved{graph, 24, graph->y, 101, graph->y + 16};
    pi_record_driver(PI_OP_GRAPH_RECT, 3, &moved);
    ASSERT_EQ(pi_form_bands_fit(form), 0);
    // The band covers one pixel less than the form, and x2 is its last pixel. A form 305 wide
    // gives w = 304, an x2 of 303 and "38.00" in attribute 38.
    const int w = form->form_width - 1;
    EXPECT_EQ(graph->x, 0);
    EXPECT_EQ(graph->x2, w - 1);
    EXPECT_EQ(graph->y2 - graph->y + 1, 16);
    EXPECT_STREQ(layout_attr(band, 41), "0");
    EXPECT_STREQ(layout_attr(band, 15), "0.0");
    EXPECT_EQ(std::string(layout_attr(band, 47)), std::to_string(w - 1));
    char after[32];
    std::snprintf(after, sizeof after, "%.2f", w / 8.0);
    EXPECT_STREQ(layout_attr(band, 38), after);
    // Attribute 46 is the last pixel line of the band, hence y + 15 for a height of 16.
    EXPECT_EQ(std::string(layout_attr(band, 46)), std::to_string(graph->y + 15));
}

// ---- Resizing ----------------------------------------------------------------------------

namespace {

// Two arrays and a band: everything within 200 x 100 pixels once placed.
const char kSmall[] = R"(
screen height=20 width=60 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=3 start_column=1 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
box start_row=4 start_column=0 end_row=4 end_column=59 attrib=0x0007 flags=0x0020
)";

// Two vertically stretching rows (heights 30 and 10) of one list each.
const char kRows[] = R"(
screen height=20 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0
field 2 start_row=6 start_column=1 length=10 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0
)";


// Changes only the rectangle the driver reports; the positions kept in the arrays and graphs stay
// as they were. The end is exclusive, x + width.
void layout_move_to(void *window, int x, int y, int width, int height)
{
    PiRectRecord rect{window, x, y, x + width, y + height};
    pi_record_driver(PI_OP_GRAPH_RECT, 0, &rect); // the model keeps any window's rectangle
}

} // namespace

TEST_F(Layout, ShrinkToFitTakesTheObjectsExtentAndAFrameAddsTwiceItsWidth)
{
    SmScreen *shown = open("small", layout_build(kSmall));
    PiForm *form = pi_screen_form(shown);
    PiArray *a = pi_widget_array(shown->elements[0]->widget);
    PiArray *b = pi_widget_array(shown->elements[1]->widget);
    // The first window now spans 10 to 160 across and 10 to 30 down, the second 10 to 200 and 60
    // to 100. The second one alone sets the extent of 200 x 100.
    layout_move_to(&a->objects[0], 10, 10, 150, 20);
    layout_move_to(&b->objects[0], 10, 60, 190, 40);
    SmArea *band = shown->areas;
    layout_move_to(pi_graph_of(band), 0, 70, 300, 16); // a band as wide as the old form
    pi_form_shrink_to_fit(form);
    EXPECT_EQ(form->form_width, 300) << "the band's own rectangle counts here";
    int width = 0, height = 0;
    ASSERT_EQ(pi_form_extent(form, &width, &height), 0);
    EXPECT_EQ(width, 200) << "a band never widens the extent";
    EXPECT_EQ(height, 100);

    // With the band narrower than the fields, the shrink and the extent agree again. The height
    // comes from the second field, 60 + 40 = 100, as the band ends at 86.
    layout_move_to(pi_graph_of(band), 0, 70, 100, 16);
    pi_form_shrink_to_fit(form);
    EXPECT_EQ(form->form_width, 200);
    EXPECT_EQ(form->form_height, 100);

    PiFrame frame{};
    frame.owner = b;
    frame.margin_left = 2;
    frame.border_style = 1; // 2 + 1: a frame 3 pixels wide
    // The frame is a local object lent to the array, so it is unlinked straight after the call,
    // before anything else can follow the pointer.
    b->frame = &frame;
    pi_form_shrink_to_fit(form);
    b->frame = nullptr;
    EXPECT_EQ(form->form_width, 10 + 190 + 6);
    EXPECT_EQ(form->form_height, 60 + 40 + 6);

    // A field whose window cannot say where it is takes no part.
    pi_record_on(PI_OP_FIELD_POSITION, [&](intptr_t, void *data) {
        // Fails with -1 for the second field's window and answers 10,10 for any other. The comma
        // expression fills in both coordinates before giving 0.
        return static_cast<PiPairRecord *>(data)->object == &b->objects[0] ? -1 : (static_cast<PiPairRecord *>(data)->x = 10, static_cast<PiPairRecord *>(data)->y = 10, 0);
    });
    pi_form_shrink_to_fit(form);
    pi_record_on(PI_OP_FIELD_POSITION, nullptr);
    // What remains is the first field, 10 + 150 = 160 wide, and the band, which now sets the
    // height at 70 + 16 = 86.
    EXPECT_EQ(form->form_width, 160);
    EXPECT_EQ(form->form_height, 86);
}

TEST_F(Layout, WinShrinkTwiceBeforeASyncShrinksOnce)
{
    SmScreen *shown = open("rows", layout_build(kRows));
    EXPECT_EQ(sm_win_shrink(), 0);
    EXPECT_EQ(sm_win_shrink(), 0);
    // The request waits as a registered callback until the next synchronisation. Counting the
    // entries shows that the second call found the first one instead of adding another.
    int entries = 0;
    for (PiRegEntry *entry = pi_reg_first(PI_REG_CALLBACK); entry; entry = entry->next)
        entries++;
    EXPECT_EQ(entries, 1);
    pi_record_clear_log();
    pi_sync();
    // The callback is gone once it has run, so a later synchronisation does not shrink the form
    // again.
    EXPECT_EQ(pi_reg_first(PI_REG_CALLBACK), nullptr);
    EXPECT_GE(layout_ops("PI_OP_FORM_STORED_SIZE"), 1);
    EXPECT_EQ(pi_screen_form(shown)->form_width, 88) << "the lists end at column 11";
}

TEST_F(Layout, AdjustAreaWithoutACurrentScreenDoesNothing)
{
    // No screen has been opened yet, so this call has nothing to adjust and still has to answer 0.
    EXPECT_EQ(sm_adjust_area(), 0);
    SmScreen *shown = open("small", layout_build(kSmall));
    PiForm *form = pi_screen_form(shown);
    // The bit is cleared first, so that finding it set below proves that sm_adjust_area did it and
    // not the opening of the screen.
    form->pending &= ~PI_FORM_PENDING_RELAYOUT;
    EXPECT_EQ(sm_adjust_area(), 0);
    EXPECT_EQ(pi_screen_is_laid_out(shown), 0) << "marked adjusted";
    EXPECT_TRUE(form->pending & PI_FORM_PENDING_RELAYOUT);
}


// Prepares two rows that may stretch downwards, 30 and 10 pixels high, in a form 200 wide and 100
// high. Tests change one of these values and then call pi_form_stretch themselves.
struct Stretching : Layout {
    SmScreen *shown = nullptr;
    PiForm *form = nullptr;
    PiArray *rows[2] = {nullptr, nullptr};
    void SetUp() override
    {
        Layout::SetUp();
        shown = open("rows", layout_build(kRows));
        form = pi_screen_form(shown);
        const int heights[2] = {30, 10}, ys[2] = {10, 60};
        for (int i = 0; i < 2; i++) {
            rows[i] = pi_widget_array(shown->elements[i]->widget);
            rows[i]->auto_vert_resize = 1;
            rows[i]->x_override = 8;
            // The same rectangle goes into the array's overrides and, at the end of the loop, into
            // the driver. The stretch then finds one geometry, whichever of the two it reads.
            rows[i]->y_override = static_cast<std::int16_t>(ys[i]);
            rows[i]->width_override = 80;
            rows[i]->height_override = static_cast<std::int16_t>(heights[i]);
            // Zero means no maximum, so the rows can take their full share unless a test sets a
            // limit.
            rows[i]->max_height = rows[i]->max_width = 0;
            layout_move_to(&rows[i]->objects[0], 8, ys[i], 80, heights[i]);
        }
        form->form_width = 200;
        form->form_height = 100;
    }
};

TEST_F(Stretching, AWindowFortyTallerGivesRowsOf30And10ThirtyAndTenMore)
{
    // The sizes are the old height and width, then the new ones. The 40 extra pixels are shared by
    // height: 30 of 40 go to the first row and 10 to the second, giving 60 and 20.
    pi_form_stretch(form, 100, 200, 140, 200);
    EXPECT_EQ(rows[0]->height_override, 60);
    EXPECT_EQ(rows[1]->height_override, 20);
    EXPECT_TRUE(form->state & PI_FORM_STRETCHED);
    EXPECT_FALSE(form->state & PI_FORM_SIZE_FROM_ATTRS);
}

TEST_F(Stretching, AnIrregularRowStopsTheStretch)
{
    rows[1]->y_override = 20; // inside the first row, another height: an irregular row
    // Cleared beforehand, so that the last check shows this call did not set it. A refused stretch
    // must leave the heights and the state alone.
    form->state &= ~PI_FORM_STRETCHED;
    pi_form_stretch(form, 100, 200, 140, 200);
    EXPECT_EQ(rows[0]->height_override, 30);
    EXPECT_EQ(rows[1]->height_override, 10);
    EXPECT_FALSE(form->state & PI_FORM_STRETCHED);
}

TEST_F(Stretching, AMaximumScalesTheChangeDownForAllRows)
{
    rows[0]->max_height = 45; // 15 more at most: the change becomes 15 x 40 / 30 = 20
    pi_form_stretch(form, 100, 200, 140, 200);
    // Of the reduced change of 20 the rows take 15 and 5. The ratio of 30 to 10 is kept, 45 to 15,
    // instead of handing the pixels the first row refused to the second.
    EXPECT_EQ(rows[0]->height_override, 45);
    EXPECT_EQ(rows[1]->height_override, 15);
}

TEST_F(Stretching, AZeroSizeItemTakesNoShareAndDoesNotTrap)
{
    // A line that the driver measures 0 wide, alone in its row: its row's total is 0.
    SmArea *line = sm_area_new(shown, 12, 1, 12, 20, 7);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(pi_graph_create(form, line), 0);
    PiGraph *graph = pi_graph_of(line);
    ASSERT_NE(graph, nullptr);
    graph->flag_157 = 1;
    graph->x_override = 8;
    graph->y_override = 199;
    // The end is the last pixel, so a width is x2 - x + 1, here 7 - 8 + 1 = 0. The driver's
    // rectangle below is given the same zero width.
    graph->x2_override = 7; // no width
    graph->y2_override = 199;
    layout_move_to(graph, 8, 199, 0, 1);
    // Unlike the other tests, this one also widens the window, from 200 to 260. A share in
    // proportion to width would divide by the zero total of the line's row.
    pi_form_stretch(form, 100, 200, 140, 260);
    // The line lies lower than the old window: the form's minimum height grows the change.
    EXPECT_GT(rows[0]->height_override, 30) << "the other rows still take their shares";
    EXPECT_GT(rows[1]->height_override, 10);
    // The 2 is the rounding: the first share is cut down and the second row gets the rest. A
    // change of 102, for example, splits into 76 and 26, and 26 x 3 - 2 = 76.
    EXPECT_EQ(rows[0]->height_override - 30, (rows[1]->height_override - 10) * 3 - 2) << "30 to 10, rounded down";
    EXPECT_TRUE(form->state & PI_FORM_STRETCHED);
}

// ---- Placement and scrolling -------------------------------------------------------------

struct Placing : Layout {
    SmScreen *shown = nullptr;
    PiForm *form = nullptr;
    std::pair<int, int> client{0, 0}, stored{0, 0}, window_frame{0, 0}, scroll_offset{0, 0};
    std::vector<std::pair<int, int>> moves, scrolls;
    void SetUp() override
    {
        Layout::SetUp();
        shown = open("small", layout_build(kSmall));
        form = pi_screen_form(shown);
        // The answers are installed after the screen has been opened, so the first layout still
        // ran on the driver's own sizes. They read the members at each call, so a test can change
        // a size at any time.
        pi_record_on(PI_OP_FORM_CLIENT_SIZE, [this](intptr_t, void *data) {
            auto *pair = static_cast<PiPairRecord *>(data);
            pair->x = static_cast<std::int16_t>(client.first), pair->y = static_cast<std::int16_t>(client.second);
            return 0;
        });
        pi_record_on(PI_OP_FORM_STORED_SIZE, [this](intptr_t, void *data) {
            auto *pair = static_cast<PiPairRecord *>(data);
            pair->x = static_cast<std::int16_t>(stored.first), pair->y = static_cast<std::int16_t>(stored.second);
            return 0;
        });
        pi_record_on(PI_OP_FORM_WINDOW_SIZE, [this](intptr_t, void *data) {
            auto *pair = static_cast<PiPairRecord *>(data);
            // The window is the client area plus its frame, so a test needs to set only these two
            // for a consistent pair of answers.
            pair->x = static_cast<std::int16_t>(client.first + window_frame.first);
            pair->y = static_cast<std::int16_t>(client.second + window_frame.second);
            return 0;
        });
        pi_record_on(PI_OP_FORM_SCROLL_OFFSET, [this](intptr_t, void *data) {
            auto *pair = static_cast<PiPairRecord *>(data);
            pair->x = static_cast<std::int16_t>(scroll_offset.first), pair->y = static_cast<std::int16_t>(scroll_offset.second);
            return 0;
        });
        pi_record_on(PI_OP_DISPLAY_SIZE, [](intptr_t, void *data) {
            *static_cast<PiDisplaySize *>(data) = PiDisplaySize{800, 600};
            return 0;
        });
        pi_record_on(PI_OP_FORM_FIT_SIZE, [this](intptr_t, void *data) {
            auto *fit = static_cast<PiFitRecord *>(data);
            // Asking for a size changes the client size that later queries report, as a real
            // window would. That is how tests see the size chosen by a placement.
            client = {fit->width, fit->height};
            return 0;
        });
        pi_record_on(PI_OP_FORM_MOVE, [this](intptr_t, void *data) {
            auto *to = static_cast<PiPairRecord *>(data);
            moves.push_back({to->x, to->y});
            return 0;
        });
        pi_record_on(PI_OP_FORM_SCROLL_TO, [this](intptr_t, void *data) {
            auto *to = static_cast<PiScrollTo *>(data);
            scrolls.push_back({to->x, to->y});
            return 0;
        });
    }
    PiPlacementRecord record(bool reposition, bool centre = false)
    {
        PiPlacementRecord r{};
        // The view range is copied from the screen at this moment, so a test must set the view
        // columns and rows before it calls this.
        r.request = PiViewportRequest{shown, shown->view_first_row, shown->view_first_col, shown->view_last_row,
                                      shown->view_last_col};
        r.reposition = reposition;
        r.centre = centre;
        return r;
    }
};

TEST_F(Placing, PlacementAndScrollingCases)
{
    // A new form whose client is 1000 wide on an 800-pixel display: 800 less its frame, at x 0.
    client = {1000, 300};
    stored = {1000, 300};
    window_frame = {8, 30};
    shown->view_first_col = 0;
    shown->view_last_col = static_cast<unsigned char>(shown->cols - 1);
    PiPlacementRecord fresh = record(false);
    pi_form_apply_placement(form, &fresh);
    // The limit applies to the whole window, so the 8 pixels of the frame come off the 800 of the
    // display and leave 792 for the client.
    EXPECT_EQ(client.first, 800 - 8);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.back().first, 0);

    // Repositioned to x 790: at most the display width less 100.
    client = {400, 300};
    window_frame = {0, 0};
    // The offset counts columns, and 790 / 8 is cut down to 98, or 784 pixels. That is still
    // beyond the limit of 700, so the limit decides.
    shown->display_col_offset = static_cast<short>(790 / 8);
    PiPlacementRecord again = record(true);
    pi_form_apply_placement(form, &again);
    EXPECT_EQ(moves.back().first, 800 - 100);
    // Far to the left: 100 pixels stay on the display.
    shown->display_col_offset = -200;
    // The same record serves again because it holds the view range and the two switches; the
    // changed offset is read from the screen itself.
    pi_form_apply_placement(form, &again);
    EXPECT_EQ(moves.back().first, 0) << "100 - 400 is negative: 0";

    // Centred: a 400 x 300 client on 800 x 600 goes to (200, 150).
    shown->display_col_offset = 0;
    PiPlacementRecord centred = record(true, true);
    pi_form_apply_placement(form, &centred);
    // Half of what is left over on each axis: (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150.
    EXPECT_EQ(moves.back(), std::make_pair(200, 150));
}

TEST_F(Placing, TheScrollOriginOfAPlacementWithTheFloorOfTheCell)
{
    struct Case {
        int cell;
        int origin;
    } cases[] = {{5, 300}, {10, 400}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell);
        // The sizes and the view are set again for each case, since the placement of the previous
        // one may have changed the client size.
        form->cell_width = static_cast<std::uint16_t>(c.cell);
        client = {500, 100};
        stored = {800, 100};
        shown->cols = 80;
        shown->view_first_col = 40;
        shown->view_last_col = 79;
        // Emptied for each case, so that the last entry cannot come from the one before.
        scrolls.clear();
        PiPlacementRecord r = record(true);
        pi_form_apply_placement(form, &r);
        ASSERT_FALSE(scrolls.empty());
        EXPECT_EQ(scrolls.back().first, c.origin);
    }
}

TEST(ScrollDelta, BringsTheTargetIntoView)
{
    struct Case {
        PiRect target;
        int moved, new_x;
    } cases[] = {
        {{50, 0, 70, 10}, 1, 30},  // after the visible end: scrolled just far enough
        {{10, 0, 100, 10}, 1, 10}, // wider than the visible area: its start shows
        {{5, 5, 30, 50}, 0, 0},    // inside: nothing
    };
    for (const Case &c : cases) {
        int x = 0, y = 0;
        // The visible area is 40 wide and 100 high at scroll position 0,0. The first target ends
        // at 70, so 70 - 40 = 30 is enough. The second is 90 wide and cannot fit, so its start at
        // 10 becomes the new position.
        EXPECT_EQ(pi_scroll_delta(0, 0, &x, &y, PiRect{0, 0, 40, 100}, c.target), c.moved);
        EXPECT_EQ(x, c.new_x);
        // Each target ends within the height of 100, so none of them may cause a scroll downwards,
        // even when the view moves across.
        EXPECT_EQ(y, 0);
    }
}

TEST_F(Placing, AScrollRequestIsTakenOnlyWhenArmed)
{
    pi_viewport_reset();
    PiViewportRequest request{shown, 0, 0, 4, 20};
    // The hook answers 0 whether it takes the request or ignores it, so the flags are the only way
    // to tell the two apart.
    EXPECT_EQ(pi_control_hook(PI_CTL_SCROLL_REQUEST, 0, &request), 0);
    EXPECT_EQ(pi_scroll_flags() & 1, 0) << "not armed: ignored";
    pi_scroll_arm();
    EXPECT_EQ(pi_control_hook(PI_CTL_SCROLL_REQUEST, 0, &request), 0);
    // Bit 4 says that scrolling is armed and bit 1 that a request is waiting; both must be set
    // before there is anything to serve.
    EXPECT_EQ(pi_scroll_flags() & 5, 5);
    client = {200, 100};
    stored = {480, 320};
    // Serving clears the request and the arming together, so a further scroll has to be armed
    // anew.
    pi_scroll_into_view();
    EXPECT_EQ(pi_scroll_flags(), 0) << "served once";
}

TEST_F(Placing, KeysThatMoveTheCursorArmScrollingIntoViewOnceTheLayerRuns)
{
    // The layer was started on the driver by the fixture: nothing else fills the key filter's slot.
    for (int key : {static_cast<int>(TAB), static_cast<int>('x'), static_cast<int>(RARR)}) {
        SCOPED_TRACE(key);
        // Reset for each key, so that the armed bit must come from this key and not from the
        // previous one.
        pi_viewport_reset();
        // The filter hands the key back unchanged; arming is a side effect that must not swallow
        // or translate the key.
        EXPECT_EQ(pi_key_filter(key), key);
        EXPECT_EQ(pi_scroll_flags() & 4, 4) << "armed";
    }
    // A request then waits for the end of the synchronisation; closing the screen to keep its
    // window hidden drops it.
    PiViewportRequest request{shown, 0, 0, 4, 20};
    EXPECT_EQ(pi_control_hook(PI_CTL_SCROLL_REQUEST, 0, &request), 0);
    EXPECT_EQ(pi_scroll_flags() & 1, 1);
    // Set by hand, so that the close below meets a form that is marked as having its window.
    form->state |= PI_FORM_CREATED;
    EXPECT_GE(pi_control_hook(PI_CTL_SCREEN_CLOSED, 1, shown), 0);
    EXPECT_EQ(pi_scroll_flags() & 1, 0) << "a kept window is not scrolled";
}

TEST_F(Placing, TheVisibleRangeCountsEverythingWithoutAStoredSize)
{
    client = {100, 50};
    stored = {0, 0};
    // Taken at face value, these offsets would hide 5 columns of 8 pixels and 2 rows of 16.
    // Without a stored size there is nothing to measure them against, so the full range is
    // expected.
    scroll_offset = {-40, -32};
    pi_form_visible_range(form, 0);
    EXPECT_EQ(shown->view_first_col, 0);
    EXPECT_EQ(shown->view_last_col, shown->cols - 1);
    EXPECT_EQ(shown->view_first_row, 0);
    EXPECT_EQ(shown->view_last_row, shown->rows - 1);
}

TEST_F(Placing, AnEmptyWidgetAtTheOriginAnswersMinusFour)
{
    SmWidget *widget = shown->elements[0]->widget;
    PiArray *array = pi_widget_array(widget);
    layout_move_to(&array->objects[0], 0, 0, 0, 0);
    // The caller fills in the kind and the object; the hook finds the widget by them and writes
    // the pixel edges into the same record.
    ObjRect rect{};
    rect.kind = SM_OBJ_WIDGET;
    rect.object = widget;
    // A window of no size at 0,0 tells nothing about where the widget is, so it gets an answer of
    // its own instead of an extent.
    EXPECT_EQ(pi_control_hook(PI_CTL_WIDGET_EXTENT, 0, &rect), -4);
    layout_move_to(&array->objects[0], 16, 32, 80, 16);
    EXPECT_EQ(pi_control_hook(PI_CTL_WIDGET_EXTENT, 0, &rect), 0);
    EXPECT_EQ(rect.pu_first_col, 16);
    // The edges are the last pixels covered, not one past them: 16 + 80 - 1 = 95 and 32 + 16 - 1 =
    // 47.
    EXPECT_EQ(rect.pu_last_col, 95);
    EXPECT_EQ(rect.pu_last_row, 47);
}

} // namespace

namespace {

TEST_F(Layout, TheFourScriptFunctionsAreInstalledWithTheWindowSystem)
{
    struct Case {
        const char *name;
        unsigned options;
    } cases[] = {
        {"sm_adjust_area", SM_FN_VOID | SM_FN_EVAL_ARGS}, // returns nothing
        {"sm_upd_select", SM_FN_EVAL_ARGS},
        {"sm_n_upd_select", SM_FN_EVAL_ARGS},
        {"sm_win_shrink", SM_FN_EVAL_ARGS},
    };
    for (const Case &c : cases) {
        // Nothing is installed in this test itself; the entries have to be there from the
        // fixture's setup.
        const FuncEntry *entry = hooks_list_find(SM_LIST_PROTO, c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_NE(entry->function, nullptr);
        // The options are compared as a whole, so a flag too many fails as well as one missing.
        EXPECT_EQ(entry->options, c.options) << c.name;
    }
}

} // namespace
