// Form layout and window placement through the real screen manager on the recording driver:
// screens built from the source text that tools/scrc compiles are opened, laid out at the next
// synchronisation on the driver's 8 x 16 cell, and their recorded geometry (attributes 13-16,
// 37-47) and window sizes compared with golden texts. Then the layout's rules (membership,
// nesting, margins, shrinking, viewports) and the placing of windows.
#include "tests/manager/display_support.h"
#include "tests/present/present_support.h"

#include "manager/windows/window_close.h"
#include "present/pi_array.h"
#include "present/pi_control.h"
#include "present/pi_formwin.h"
#include "present/pi_globals.h"
#include "present/pi_graph.h"
#include "present/pi_label.h"
#include "present/pi_layout.h"
#include "present/pi_place.h"
#include "present/pi_sync.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/kept_screens.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/rw_hooks.h"

#include <fstream>
#include <sstream>

namespace {

void expect_layout_golden(const std::string &name, const std::string &actual)
{
    const std::string path = std::string(VNT_SOURCE_DIR) + "/tests/present/golden/" + name + ".txt";
    if (const char *update = std::getenv("VNT_UPDATE_GOLDEN"); update && *update == '1') {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "missing golden file " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "differs from " << path;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int count_of(const std::string &prefix)
{
    int count = 0;
    for (const std::string &line : pi_record_log())
        if (line.rfind(prefix, 0) == 0)
            count++;
    return count;
}

const char *attr(void *object, int item) { return pi_flag_get(static_cast<SmObjHead *>(object)->ext, item, nullptr); }

// The geometry a layout records, one line per object.
std::string recorded(void *object, const char *name)
{
    std::string line = name;
    for (int item : {13, 14, 15, 16, 37, 38, 39, 40, 41, 42, 43, 46, 47})
        if (const char *text = attr(object, item))
            line += " " + std::to_string(item) + "=" + text;
    return line + "\n";
}

std::string geometry_of(SmScreen *screen)
{
    PiForm *form = pi_screen_form(screen);
    std::string text = "form " + std::to_string(form->form_width) + "x" + std::to_string(form->form_height) + " window " +
                       std::to_string(form->window_width) + "x" + std::to_string(form->window_height) + "\n";
    text += recorded(screen, "screen");
    for (int i = 0; i < screen->element_count; i++) {
        SmElement *element = screen->elements[i];
        if (element && element->widget && element == element->widget->first)
            text += recorded(element->widget, ("field " + std::to_string(i + 1)).c_str());
    }
    int n = 0;
    for (SmLabel *label = screen->labels; label; label = label->next)
        text += recorded(label, ("label " + std::to_string(++n)).c_str());
    n = 0;
    for (SmArea *area = screen->areas; area; area = area->next)
        text += recorded(area, ("area " + std::to_string(++n)).c_str());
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

SmScreen *build(const std::string &source)
{
    SmScreen *screen = nullptr;
    std::string error;
    EXPECT_EQ(screen_source_build(source, &screen, &error), 0) << error;
    return screen;
}

// A box whose position_region property is on lays out its inside.
void make_region(SmArea *area) { ASSERT_EQ(pi_flag_set(area, 153, 1, nullptr), 0); }

// The regions screen's boxes lay out their inside; its first array is framed.
void prepare_regions(SmScreen *screen)
{
    for (SmArea *area = screen->areas; area; area = area->next)
        make_region(area);
    ASSERT_EQ(pi_flag_set(screen->elements[0]->widget, 147, 1, nullptr), 0);
}

struct Layout : display_test::DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        PresentTest_clean();
        ASSERT_TRUE(pi_record_install());
        ASSERT_EQ(sm_pi_setup(nullptr, nullptr), 0);
        pi_record_clear_log();
    }
    void TearDown() override
    {
        while (sm_top_window)
            sm_close_screen();
        pi_sync();
        DisplayFixture::TearDown();
        svscreen_reset();
        PresentTest_clean();
    }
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
        register_screen(name, built);
        EXPECT_EQ(sm_r_form(name), 0);
        pi_sync();
        return sm_cur_screen;
    }
    SmScreen *open_regions()
    {
        SmScreen *s = build(kRegions);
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
        {"layout_dialog", read_file(std::string(VNT_SOURCE_DIR) + "/data/screens/tdialog.txt"), false},
        {"layout_lines", kLines, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmScreen *s = build(c.source);
        ASSERT_NE(s, nullptr);
        if (c.regions)
            prepare_regions(s);
        SmScreen *shown = open(c.name, s);
        ASSERT_NE(pi_screen_form(shown), nullptr);
        EXPECT_EQ(pi_screen_is_laid_out(shown), 1);
        expect_layout_golden(c.name, geometry_of(shown));
        sm_close_screen();
        pi_sync();
    }
}

TEST_F(Layout, ASecondLayoutMovesNothing)
{
    SmScreen *shown = open_regions();
    const std::string first = geometry_of(shown);
    pi_record_clear_log();
    ASSERT_EQ(pi_screen_relayout(shown), 0);
    pi_sync();
    EXPECT_EQ(count_of("PI_OP_FIELD_MOVE"), 0);
    EXPECT_EQ(count_of("PI_OP_LABEL_MOVE"), 0);
    EXPECT_EQ(count_of("PI_OP_GRAPH_RECT"), 0);
    EXPECT_EQ(count_of("PI_OP_FORM_SET_STORED_SIZE"), 1) << "the form is sized again";
    EXPECT_EQ(geometry_of(shown), first);
}

int report_hook(int request, long, void *) { return request == 23 ? 1 : 0; }

TEST_F(Layout, AReportScreenIsSizedButNotPlaced)
{
    RwCtrlHook previous = sm_rw_set_ctrl_hook(report_hook);
    SmScreen *s = build(kRegions);
    register_screen("report", s);
    ASSERT_EQ(sm_r_form("report"), 0);
    pi_sync();
    PiForm *form = pi_screen_form(sm_cur_screen);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(pi_form_layout(form), 1) << "nothing placed: the context counts as changed";
    EXPECT_GE(count_of("PI_OP_FORM_SET_STORED_SIZE"), 1);
    EXPECT_NE(form->form_width, 0xffff);
    sm_rw_set_ctrl_hook(previous);
}

TEST_F(Layout, AStoredCellWidthOfZeroOrUnsetIsRepairedOnItsOwn)
{
    SmScreen *shown = open_regions();
    PiForm *form = pi_screen_form(shown);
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
        pi_layout_free(&context);
        Layout::TearDown();
    }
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
    SmScreen *s = build(R"(
screen height=12 width=40 numflds=2 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=3 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=4 start_column=15 length=12 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
box start_row=1 start_column=1 end_row=6 end_column=20 attrib=0x0007 flags=0x0010
)");
    make_region(s->areas);
    SmScreen *shown = open("part", s);
    PiForm *form = pi_screen_form(shown);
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
    SmArea *larger = shown->areas->next, *smaller = larger->next;
    EXPECT_TRUE(in_context(larger));
    EXPECT_FALSE(in_context(smaller)) << "nested in the larger one";
}

TEST_F(LayoutRules, ABorderSideKeepsNoMarginWhenAnItemSitsInItsCell)
{
    SmScreen *s = build(R"(
screen height=10 width=30 numflds=2 attrib=0x0007 border_attrib=0x0007 border=1 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=0 start_column=4 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
field 2 start_row=4 start_column=8 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
)");
    SmScreen *shown = open("border", s);
    shown->style |= 0x80;
    PiForm *form = pi_screen_form(shown);
    pi_layout_init(form, 0, 1, &context, &container);
    EXPECT_EQ(context.margin[0][0], 8);
    EXPECT_EQ(context.margin[1][0], 16);
    ASSERT_EQ(pi_layout_place(&context, PiPositionMode::cells, PiSizeMode::pixels), 0);
    EXPECT_EQ(context.overflow[1][0], 1) << "field 1 sits in the top border cell";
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
        SmScreen *shown = open(c.mode == 'P' ? "modep" : "moded", build(source));
        PiForm *form = pi_screen_form(shown);
        form->shrink_h = static_cast<std::uint16_t>(c.mode);
        PiArray *first = pi_widget_array(shown->elements[0]->widget);
        pi_record_set_extent(&first->objects[0], 10, 1); // shown half as wide as designed
        pi_layout_free(&context);
        pi_layout_init(form, 0, 1, &context, &container);
        ASSERT_EQ(pi_layout_place(&context, PiPositionMode::cells, PiSizeMode::pixels), 0);
        int second_x = 0;
        for (int i = 0; i < context.item_count; i++)
            if (context.items[i].object == shown->elements[1]->widget)
                second_x = context.items[i].axis[0].computed_position;
        if (c.closed) {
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
    SmScreen *s = build(R"(
screen height=40 width=20 numflds=1 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=1 start_column=1 length=5 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=0 hidden=0
)");
    register_screen("tall", s);
    ASSERT_EQ(sm_r_form("tall"), 0);
    sm_cur_screen->view_first_row = 0;
    sm_cur_screen->view_last_row = 9;
    pi_sync();
    PiForm *form = pi_screen_form(sm_cur_screen);
    EXPECT_EQ(form->form_height, 40 * 16);
    EXPECT_EQ(form->window_height, 40 * 16 / 4);
}

// ---- Placing -----------------------------------------------------------------------------

TEST_F(Layout, OccurrencesWithTheirOwnWindowsArePlacedOneAfterAnother)
{
    SmScreen *shown = open_regions();
    PiArray *array = pi_widget_array(shown->elements[0]->widget);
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
    pi_widget_place(&shown->elements[0]->widget->first[1]);
    EXPECT_EQ(count_of("PI_OP_FIELD_MOVE"), 0) << "element 1 placed every occurrence";
}

TEST_F(Layout, GridUnitsThatAlreadyConvertKeepTheirText)
{
    SmScreen *shown = open_regions();
    SmWidget *widget = shown->elements[3]->widget;
    PiArray *array = pi_widget_array(widget);
    char column[32];
    std::snprintf(column, sizeof column, "%dp", array->x);
    ASSERT_EQ(pi_flag_set(widget, 15, 1, column), 0);
    ASSERT_EQ(pi_flag_set(widget, 16, 1, "1"), 0);
    pi_widget_place(widget->first);
    EXPECT_STREQ(attr(widget, 15), column);
    char row[32];
    std::snprintf(row, sizeof row, "%.2f", array->y / 16.0);
    EXPECT_STREQ(attr(widget, 16), row);
}

TEST_F(Layout, SynchronisedArraysOfPitch20And24AlignTo24)
{
    SmScreen *s = build(R"(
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
        const bool of_first = size->object >= a->objects && size->object < a->objects + first->element_count;
        size->x = 64;
        size->y = of_first ? 20 : 24;
        return 0;
    });
    a->spacing = b->spacing = 0;
    pi_array_pitch_align(SM_OBJ_WIDGET, first, nullptr);
    pi_record_on(PI_OP_FIELD_SIZE, nullptr);
    EXPECT_STREQ(attr(first, 43), "4");
    EXPECT_EQ(a->spacing, 4);
    EXPECT_EQ(b->spacing, 0);
}

TEST_F(Layout, ABandSpansTheFormWidthOneCellHigh)
{
    SmScreen *shown = open("lines", build(kLines));
    PiForm *form = pi_screen_form(shown);
    SmArea *band = shown->areas;
    while (band && qi_graph_style(band) != PI_GRAPH_LAYOUT)
        band = band->next;
    ASSERT_NE(band, nullptr);
    PiGraph *graph = pi_graph_of(band);
    graph->x = 24; // moved off its place
    graph->x2 = 100;
    PiRectRecord moved{graph, 24, graph->y, 101, graph->y + 16};
    pi_record_driver(PI_OP_GRAPH_RECT, 3, &moved);
    ASSERT_EQ(pi_form_bands_fit(form), 0);
    const int w = form->form_width - 1;
    EXPECT_EQ(graph->x, 0);
    EXPECT_EQ(graph->x2, w - 1);
    EXPECT_EQ(graph->y2 - graph->y + 1, 16);
    EXPECT_STREQ(attr(band, 41), "0");
    EXPECT_STREQ(attr(band, 15), "0.0");
    EXPECT_EQ(std::string(attr(band, 47)), std::to_string(w - 1));
    char after[32];
    std::snprintf(after, sizeof after, "%.2f", w / 8.0);
    EXPECT_STREQ(attr(band, 38), after);
    EXPECT_EQ(std::string(attr(band, 46)), std::to_string(graph->y + 15));
}

} // namespace
