// The presentation records of a compiled screen: its arrays and graphics objects shown through
// the recording driver, and the form update of a synchronisation pass creating what was
// registered since (arrays, graphics objects) and applying pending graphics updates.
#include "tests/present/present_support.h"

#include "manager/display/graph_kinds.h"
#include "present/objects/pi_array.h"
#include "present/core/pi_control.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_graph.h"
#include "present/sync/pi_sync.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/pi_flags.h"
#include "screen/screenfile/screen_source.h"
#include "vnt/sm_memory.h"

#include <cstring>
#include <string>

namespace {

// A list box of five, a text field, a push button, a pair of fields two pixels apart; a line,
// a box, a chart and a second box.
const char kScreen[] = R"(
screen height=20 width=60 numflds=9 attrib=0x0007 border_attrib=0x0007 border=0 border_style=0 dialog=0 resizeable=1 title_bar=1 ldb=0 ldb_read_only=0 pi_reset=0
field 1 start_row=2 start_column=2 length=10 array_size=5 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=9 hidden=0
  edit name "names"
field 6 start_row=2 start_column=20 length=8 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=2 hidden=0
  edit name "code"
field 7 start_row=4 start_column=20 length=6 array_size=1 row_step=0 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=4 hidden=0
  edit name "ok"
field 8 start_row=6 start_column=20 length=6 array_size=2 row_step=1 column_step=0 attrib=0x0007 field_bits=0x00000000 widget_type=2 hidden=0
  edit name "pair"
  edit pi_flags:17 "2p"
box start_row=9 start_column=2 end_row=9 end_column=6 attrib=0x0007 flags=0x0000
box start_row=10 start_column=2 end_row=15 end_column=30 attrib=0x0007 flags=0x0010
box start_row=10 start_column=32 end_row=10 end_column=50 attrib=0x0007 flags=0x0080
box start_row=16 start_column=2 end_row=18 end_column=30 attrib=0x0007 flags=0x0010
)";

class PiFormUpdate : public PresentTest {
protected:
    ScreenPtr screen;
    PiForm *form = nullptr;
    SmScreen *saved_current = nullptr;

    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        SmScreen *built = nullptr;
        std::string error;
        ASSERT_EQ(screen_source_build(kScreen, &built, &error), 0) << error;
        screen.reset(built);
        saved_current = sm_cur_screen;
        sm_cur_screen = built;
        form = pi_form_new(built);
        ASSERT_NE(form, nullptr);
        form->cell_width = 8;
        form->cell_height = 16;
    }
    void TearDown() override
    {
        sm_cur_screen = saved_current;
        PresentTest::TearDown();
    }

    SmWidget *widget_of(int field_no) { return screen->elements[field_no - 1]->widget; }
    SmArea *area_at(int index)
    {
        SmArea *area = screen->areas;
        for (int i = 0; area && i < index; i++)
            area = area->next;
        return area;
    }
    // The names of the logged operations, in order, that are among `names`.
    static std::vector<std::string> ops_among(const std::vector<std::string> &names)
    {
        std::vector<std::string> found;
        for (const std::string &line : pi_record_log()) {
            const std::string name = line.substr(0, line.find(' '));
            for (const std::string &wanted : names)
                if (name == wanted) {
                    found.push_back(line);
                    break;
                }
        }
        return found;
    }
    // The whole form shown as the form's opening does it.
    void show_everything()
    {
        ASSERT_EQ(pi_form_show_arrays(form), 0);
        ASSERT_EQ(pi_form_graphs_new(form), 0);
        ASSERT_EQ(pi_form_graphs_show(form), 0);
        form->state |= PI_FORM_CREATED;
    }
};

TEST_F(PiFormUpdate, ACompiledScreenShowsEveryWidgetByItsKind)
{
    show_everything();
    const struct {
        int field;
        int kind;
        bool window;
    } cases[] = {
        {1, PI_KIND_LIST_BOX, true},       {2, PI_KIND_NO_WINDOW, false}, {5, PI_KIND_NO_WINDOW, false},
        {6, PI_KIND_SINGLE_LINE_TEXT, true}, {7, PI_KIND_PUSH_BUTTON, true}, {8, PI_KIND_SINGLE_LINE_TEXT, true},
        {9, PI_KIND_SINGLE_LINE_TEXT, true},
    };
    for (const auto &c : cases) {
        PiObject *obj = pi_obj_of_elem(screen->elements[c.field - 1]);
        ASSERT_NE(obj, nullptr) << c.field;
        EXPECT_EQ(obj->kind, c.kind) << c.field;
        EXPECT_EQ(obj->driver_object != nullptr, c.window) << c.field;
    }
    // One array record and one window for the list box; one array record per other widget.
    EXPECT_EQ(lines_of("PI_OP_ARRAY_DATA_CREATE").size(), 4u);
    EXPECT_EQ(lines_of("PI_OP_FIELD_CREATE").size(), 5u);
    EXPECT_EQ(lines_of("PI_OP_FIELD_CREATE").front(), "PI_OP_FIELD_CREATE 3 field=1");
    EXPECT_EQ(pi_widget_array(widget_of(8))->spacing, 2);

    // The line is one pixel high; the boxes' windows come before the others'.
    PiGraph *line = pi_graph_of(area_at(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->style, PI_GRAPH_HLINE);
    EXPECT_EQ(line->y, 9 * 16);
    EXPECT_EQ(line->y2, line->y);
    EXPECT_EQ(line->x2, 7 * 8 - 1);
    EXPECT_NE(pi_graph_drvobj(line), nullptr);
    EXPECT_EQ(lines_of("PI_OP_GRAPH_WINDOW"),
              (std::vector<std::string>{"PI_OP_GRAPH_WINDOW 0", "PI_OP_GRAPH_WINDOW 0", "PI_OP_GRAPH_WINDOW 1",
                                        "PI_OP_GRAPH_WINDOW 5"}));

    pi_record_clear_log();
    pi_form_hide_arrays(form, 1);
    pi_form_graphs_destroy(form, 1);
    EXPECT_EQ(lines_of("PI_OP_ARRAY_DATA_FREE").size(), 4u);
    EXPECT_EQ(lines_of("PI_OP_FIELD_DATA_FREE").size(), 5u);
    EXPECT_EQ(lines_of("PI_OP_GRAPH_DESTROY_2").size(), 4u);
    EXPECT_EQ(pi_widget_array(widget_of(1)), nullptr);
    EXPECT_EQ(pi_graph_of(area_at(1)), nullptr);
}

TEST_F(PiFormUpdate, TheSynchronisationCreatesWhatWasRegistered)
{
    show_everything();
    pi_record_clear_log();
    // A widget rebuilt, a box re-created, a chart's data changed: nothing reaches the driver yet
    // but the taking down.
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_UNREGISTER, 1, widget_of(7)), 0);
    EXPECT_EQ(pi_widget_array(widget_of(7)), nullptr);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DROP, 1, area_at(3)), 0);
    EXPECT_EQ(pi_graph_of(area_at(3)), nullptr);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_800, 0, area_at(2)), 0);
    EXPECT_TRUE(lines_of("PI_OP_ARRAY_DATA_CREATE").empty());
    EXPECT_TRUE(lines_of("PI_OP_GRAPH_CREATE").empty());
    EXPECT_NE(pi_reg_find(form, PI_REG_UPDATE), nullptr);

    pi_record_clear_log();
    pi_sync();
    const std::vector<std::string> expected{
        "PI_OP_FORM_BATCH 1 form=?",
        "PI_OP_GRAPH_CREATE 0",       // the box, created first
        "PI_OP_GRAPH_WINDOW 0",
        "PI_OP_GRAPH_APPLY 0",        // the chart's pending update
        "PI_OP_ARRAY_DATA_CREATE 0",  // the push button, created hidden
        "PI_OP_FIELD_CREATE 6 field=7",
        "PI_OP_FIELD_UNHIDE 0 field=7", // and shown once created
        "PI_OP_FORM_BATCH 0 form=?",
    };
    EXPECT_EQ(ops_among({"PI_OP_FORM_BATCH", "PI_OP_GRAPH_CREATE", "PI_OP_GRAPH_WINDOW", "PI_OP_GRAPH_APPLY",
                         "PI_OP_ARRAY_DATA_CREATE", "PI_OP_FIELD_CREATE", "PI_OP_FIELD_UNHIDE"}),
              expected);
    PiArray *array = pi_widget_array(widget_of(7));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(pi_array_show_on_create(array), 1);
    EXPECT_NE(pi_graph_of(area_at(3)), nullptr);
    EXPECT_EQ(pi_graph_of(area_at(2))->update, 0u);
    EXPECT_EQ(form->arrays_to_create.first, nullptr);

    // Nothing waits any more: the next pass sends nothing for the form.
    pi_record_clear_log();
    pi_sync();
    EXPECT_TRUE(lines_of("PI_OP_FORM_BATCH").empty());
}

TEST_F(PiFormUpdate, NothingIsRegisteredBeforeTheFormHasItsWindow)
{
    // The form's opening creates all its arrays and graphics itself.
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_REGISTER, 0, widget_of(6)), 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_SHOW, 0, area_at(1)), 0);
    EXPECT_EQ(pi_reg_find(form, PI_REG_UPDATE), nullptr);
    EXPECT_EQ(form->arrays_to_create.first, nullptr);
    pi_sync();
    EXPECT_TRUE(lines_of("PI_OP_ARRAY_DATA_CREATE").empty());
}

std::vector<int> caret_events;
std::vector<int> refreshed_lists;
int aligned;

TEST_F(PiFormUpdate, NeighboursHearOfShownArrays)
{
    caret_events.clear();
    refreshed_lists.clear();
    aligned = 0;
    PiArrayNeighbours saved = pi_array_neighbours();
    pi_array_neighbours().caret_note = [](int event, void *) { caret_events.push_back(event); };
    pi_array_neighbours().refresh_selections = [](PiObject *obj) { refreshed_lists.push_back(pi_obj_fldno(obj)); };
    pi_array_neighbours().pitch_align = [](PiArray *, int mode) { aligned = mode; };
    show_everything();
    EXPECT_EQ(caret_events, (std::vector<int>{PI_CARET_ARRAY_SHOWN, PI_CARET_ARRAY_SHOWN, PI_CARET_ARRAY_SHOWN,
                                              PI_CARET_ARRAY_SHOWN}));
    EXPECT_EQ(refreshed_lists, std::vector<int>{1}); // the list box alone
    // A new spacing is written back as pixels and the array is put back on the grid.
    SmWidget *pair = widget_of(8);
    pi_flag_set(pair, 17, 0, "5p");
    pi_array_attr_changed(pi_widget_array(pair), 17);
    EXPECT_STREQ(pi_flag_get(pair->head.ext, 43, nullptr), "5");
    EXPECT_EQ(aligned, 2);
    pi_array_neighbours() = saved;
}

TEST_F(PiFormUpdate, AGraphicsObjectNamesItsKind)
{
    const struct {
        const char *name;
        int kind;
    } cases[] = {{"sunken", 26}, {"Etched In", 12}, {"DEFAULT", 11}, {"unknown", 11}, {"", 11}};
    SmArea *box = area_at(1);
    EXPECT_EQ(qi_graph_kind(box), 11); // no kind given
    for (const auto &c : cases) {
        ASSERT_EQ(edit_set_str(box, 88, c.name), 0);
        EXPECT_EQ(qi_graph_kind(box), c.kind) << c.name;
    }
    EXPECT_EQ(sm_graph_kind_lookup("nothing"), -1);
    EXPECT_EQ(sm_graph_kind_lookup(nullptr), -1);
    // A kind change is read again at once when it is marked.
    ASSERT_EQ(pi_graph_create(form, box), 0);
    ASSERT_EQ(edit_set_str(box, 88, "raised"), 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_2, 0, box), 0);
    EXPECT_EQ(pi_graph_kind(pi_graph_of(box)), 25);
}

TEST_F(PiFormUpdate, AListFitsTheRowsItsRowHeightAllows)
{
    show_everything();
    form->cell_height = 8; // two cells to a list row of 16 pixels
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_ROWS, 4, widget_of(1)), 2);
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_ROWS, 1, widget_of(1)), 0);
    // A window system without a row height for the kind: n.
    pi_record_override(PI_OP_FIELD_ROW_HEIGHT, PI_ERR_MISSING);
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_FIT_ROWS, 4, widget_of(1)), 4);
}

int colour_reads;
int colours_changed;

TEST_F(PiFormUpdate, AColourMarkWaitsOnlyWhenTheColoursChanged)
{
    show_everything();
    colour_reads = 0;
    pi_graph_set_colour_reader([](PiGraph *) {
        colour_reads++;
        return colours_changed;
    });
    PiGraph *box = pi_graph_of(area_at(1));
    ASSERT_GE(pi_graph_colors(box, nullptr, nullptr, nullptr, nullptr), 0); // a colour record to re-read
    colours_changed = 0;
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_1, 0, area_at(1)), 0);
    EXPECT_EQ(box->update, 0u);
    colours_changed = 1;
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_1, 0, area_at(1)), 0);
    EXPECT_EQ(box->update, PI_GRAPH_UPD_COLOURS);
    EXPECT_EQ(colour_reads, 2);
    pi_graph_set_colour_reader(nullptr);
}

TEST_F(PiFormUpdate, RefusedRecordsKeepTheRestShown)
{
    // One element's window-layer record refused: that element stays empty, the others shown.
    pi_record_on(PI_OP_FIELD_DATA_CREATE, [](intptr_t, void *data) {
        auto *obj = static_cast<PiObject *>(data);
        if (pi_obj_fldno(obj) == 9)
            return PI_ERR_REFUSED;
        pi_obj_set_drvobj(obj, obj);
        return 0;
    });
    ASSERT_EQ(pi_array_show(form, 8, 1), 0);
    PiArray *pair = pi_widget_array(widget_of(8));
    ASSERT_NE(pair, nullptr);
    EXPECT_NE(pair->objects[0].driver_object, nullptr);
    EXPECT_EQ(pair->objects[1].element, nullptr);
    EXPECT_EQ(lines_of("PI_OP_FIELD_CREATE"), std::vector<std::string>{"PI_OP_FIELD_CREATE 9 field=8"});

    // A refused graphics record and window leave the PiGraph hung; its updates still go out.
    pi_record_override(PI_OP_GRAPH_CREATE, PI_ERR_REFUSED);
    pi_record_override(PI_OP_GRAPH_WINDOW, PI_ERR_REFUSED);
    SmArea *box = area_at(1);
    EXPECT_EQ(pi_graph_create(form, box), PI_ERR_REFUSED);
    PiGraph *graph = pi_graph_of(box);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(pi_graph_window_create(graph), PI_ERR_REFUSED);
    EXPECT_EQ(pi_graph_of(box), graph);
    EXPECT_EQ(graph->flags & PI_GRAPH_CHART_CHANGED, 0u); // only charts are flagged
    pi_record_clear_overrides();
    form->state |= PI_FORM_CREATED;
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_10, 0, box), 0);
    pi_record_clear_log();
    pi_sync();
    EXPECT_EQ(lines_of("PI_OP_GRAPH_APPLY").size(), 1u);
}

TEST_F(PiFormUpdate, AWidgetGoingAwayLeavesTheListOfArraysToCreate)
{
    show_everything();
    // Rebuilt at the next synchronisation, then freed before it (the widget's free sends an
    // unregister without the flag): nothing of it may stay on the form's list.
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_UNREGISTER, 1, widget_of(7)), 0);
    EXPECT_NE(form->arrays_to_create.first, nullptr);
    EXPECT_EQ(pi_control_hook(PI_CTL_ARRAY_UNREGISTER, 0, widget_of(7)), -2);
    EXPECT_EQ(form->arrays_to_create.first, nullptr);
    pi_record_clear_log();
    pi_sync();
    EXPECT_TRUE(lines_of("PI_OP_ARRAY_DATA_CREATE").empty());
}

} // namespace
