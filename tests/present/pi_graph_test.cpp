// Graphics objects: styles and pixel geometry, window order, deferred updates, chart refusals
// and the default row margin, through the recording driver.
#include "tests/present/present_support.h"

#include "foundation/os/chart_library.h"
#include "present/objects/pi_colors.h"
#include "present/core/pi_control.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/pi_flags.h"
#include "vnt/sm_memory.h"

#include <memory>

namespace {


// Turns line, box, grid, chart and tab deck areas of a 20 by 60 screen into graphs and checks the
// outcome. A test inserts areas, makes their graphs directly or through the control hook, then
// reads the graph's fields or the driver calls logged by the recorder. Dirty marks gather as bits
// in a graph's update word until pi_form_graphs_update applies and clears them. Showing an object
// queues nothing before the form state holds PI_FORM_CREATED, so tests of queued creation set that
// bit themselves.
int chart_warnings;
// The count sits in a file-wide variable because the callback gets nothing but an int; a test that
// installs it must zero the count first.
int count_chart_warning(int) { return ++chart_warnings; }

class PiGraphs : public PresentTest {
protected:
    ScreenPtr screen{screen_new("graphs", 20, 60)};
    PiForm *form = nullptr;

    void SetUp() override
    {
        PresentTest::SetUp();
        start_recording();
        form = pi_form_new(screen.get());
        ASSERT_NE(form, nullptr);
        // All pixel values expected below rest on this 8 by 16 cell: column 3 starts at x 24, row
        // 2 at y 32.
        form->cell_width = 8;
        form->cell_height = 16;
    }
    void TearDown() override
    {
        // The chart starter and the default row margin are kept outside the form, so they would
        // carry over into the next test; one test expects no margin at all.
        chart_starter_install(nullptr);
        pi_graph_row_margin(PI_ROW_MARGIN_NONE);
        PresentTest::TearDown();
    }

    // The extra flags are only added. A caller that wants a grid or deck over several rows and
    // columns must clear AREA_BOX itself, because the box style wins over the others.
    SmArea *area(int first_row, int first_col, int last_row, int last_col, std::uint32_t extra = 0)
    {
        SmArea *made = area_insert(screen.get(), first_row, first_col, last_row, last_col, 7);
        EXPECT_NE(made, nullptr);
        made->flags |= extra;
        return made;
    }
};

TEST_F(PiGraphs, StylesComeFromTheObjectsShape)
{
    const struct {
        int rows, cols;
        std::uint32_t flags;
        int style;
    } cases[] = {
        {1, 5, 0, PI_GRAPH_HLINE},
        {4, 1, 0, PI_GRAPH_VLINE},
        {4, 5, 0, PI_GRAPH_BOX},
        {1, 5, AREA_CHART, PI_GRAPH_CHART},
        {1, 5, AREA_GRID, PI_GRAPH_GRID},
        {1, 5, AREA_TAB_DECK, PI_GRAPH_TAB_DECK},
        {1, 5, AREA_LAYOUT, PI_GRAPH_LAYOUT},
        {4, 5, AREA_CHART, PI_GRAPH_BOX}, // a box before anything else
    };
    // Areas are stacked downwards so that none overlap: the cases start at rows 0, 1, 5, 9, 10,
    // 11, 12 and 13, and the last ends at row 16, inside the 20 rows.
    int row = 0;
    for (const auto &c : cases) {
        SmArea *made = area(row, 0, row + c.rows - 1, c.cols - 1, c.flags);
        EXPECT_EQ(qi_graph_style(made), c.style) << c.rows << "x" << c.cols << " flags " << c.flags;
        row += c.rows;
    }
}

TEST_F(PiGraphs, LinesAndGridsGetTheirEnds)
{
    SmArea *line = area(2, 3, 2, 7);
    // The driver is asked for the line width and answers through the record's x. With 3 here, the
    // line at y 32 ends at 32 + 3 - 1 = 34.
    pi_record_on(PI_OP_GRAPH_BORDER, [](intptr_t, void *data) {
        static_cast<PiPairRecord *>(data)->x = 3;
        return 0;
    });
    ASSERT_EQ(pi_graph_create(form, line), 0);
    PiGraph *graph = pi_graph_of(line);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->style, PI_GRAPH_HLINE);
    EXPECT_EQ(graph->x, 24);
    EXPECT_EQ(graph->y, 32);
    EXPECT_EQ(graph->y2, 34);       // y + line width - 1
    EXPECT_EQ(graph->x2, 8 * 8 - 1); // (last column + 1) cells
    EXPECT_EQ(graph->x2_override, 0); // attribute 47 reads 0 when never set
    EXPECT_EQ(graph->min_width, 8);
    EXPECT_EQ(graph->max_height, 0x7fff);
    EXPECT_EQ(graph->attrs, nullptr);
    EXPECT_EQ(pi_form_of(PI_FORM_OF_GRAPH, graph), form);

    SmArea *grid = area(5, 0, 9, 20, AREA_GRID);
    grid->flags &= ~AREA_BOX; // a grid is no box
    ASSERT_EQ(pi_graph_create(form, grid), 0);
    PiGraph *grid_graph = pi_graph_of(grid);
    // Without a size attribute a grid's far ends stay at -1 instead of being worked out from its
    // area.
    EXPECT_EQ(grid_graph->x2, -1);
    EXPECT_EQ(grid_graph->y2, -1);
    EXPECT_EQ(grid_graph->row_margin, 0xffff); // no row margin anywhere
    EXPECT_TRUE(grid_graph->flags & PI_GRAPH_NO_POSITION_REGION);

    // Attributes set after creation count only once the graph is measured again. The plain 30 is
    // in columns, giving 30 * 8 - 1 = 239, while 4p is taken as 4 without scaling by the cell.
    pi_flag_set(grid, 38, 0, "30");
    pi_flag_set(grid, 76, 0, "4p");
    pi_graph_remeasure(grid_graph);
    EXPECT_EQ(grid_graph->x2, 30 * 8 - 1);
    EXPECT_EQ(grid_graph->row_margin, 4);
}

TEST_F(PiGraphs, BoxesGetTheirWindowsFirst)
{
    // Insertion order is deliberately mixed: the boxes come second and fourth, yet their two
    // entries ending in 0 must lead the log, ahead of the line and the layout.
    area(1, 1, 1, 10);                 // a line
    area(3, 1, 8, 10);                 // a box
    area(10, 1, 10, 10, AREA_LAYOUT);
    area(12, 1, 16, 30);               // another box
    ASSERT_EQ(pi_form_graphs_new(form), 0);
    pi_record_clear_log();
    ASSERT_EQ(pi_form_graphs_show(form), 0);
    std::vector<std::string> expected{"PI_OP_GRAPH_WINDOW 0", "PI_OP_GRAPH_WINDOW 0", "PI_OP_GRAPH_WINDOW 1",
                                      "PI_OP_GRAPH_WINDOW 3"};
    EXPECT_EQ(lines_of("PI_OP_GRAPH_WINDOW"), expected);
    pi_record_clear_log();
    pi_form_graphs_destroy(form, 1);
    EXPECT_EQ(lines_of("PI_OP_GRAPH_DESTROY").size(), 4u);
    EXPECT_EQ(pi_graph_of(screen->areas), nullptr);
}

TEST_F(PiGraphs, ARefusedChartWindowIsFlaggedAndTheChartLibraryAskedToStart)
{
    chart_warnings = 0;
    chart_starter_install(count_chart_warning);
    SmArea *chart = area(2, 2, 2, 20, AREA_CHART);
    // Refusing the create call still leaves the graph attached to its area, which is what lets the
    // window be tried afterwards.
    pi_record_override(PI_OP_GRAPH_CREATE, PI_ERR_REFUSED);
    EXPECT_EQ(pi_graph_create(form, chart), PI_ERR_REFUSED);
    PiGraph *graph = pi_graph_of(chart);
    ASSERT_NE(graph, nullptr); // stays hung
    pi_record_override(PI_OP_GRAPH_WINDOW, PI_ERR_REFUSED);
    EXPECT_EQ(pi_graph_window_create(graph), PI_ERR_REFUSED);
    EXPECT_TRUE(graph->flags & PI_GRAPH_CHART_CHANGED);
    EXPECT_EQ(pi_graph_window_create(graph), PI_ERR_REFUSED);
    // Three calls were refused, but only the two window attempts reach the starter; the refused
    // create adds nothing.
    EXPECT_EQ(chart_warnings, 2) << "each refusal";
}

TEST_F(PiGraphs, ChartUpdatesAreQueuedOnce)
{
    form->state |= PI_FORM_CREATED;
    SmArea *chart = area(2, 2, 2, 20, AREA_CHART);
    ASSERT_EQ(pi_graph_create(form, chart), 0);
    PiGraph *graph = pi_graph_of(chart);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_800, 0, chart), 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_800, 0, chart), 0);
    EXPECT_EQ(graph->update, PI_GRAPH_UPD_CHART_DATA);
    // Two marks leave one list entry: the first pop gives the chart, the second finds the list
    // empty.
    EXPECT_EQ(pi_form_list_pop(&form->graph_lists[1]), chart);
    EXPECT_EQ(pi_form_list_pop(&form->graph_lists[1]), nullptr);
    EXPECT_NE(pi_reg_find(form, PI_REG_UPDATE), nullptr);

    // A colour change of a chart is a redraw of its data.
    graph->update = 0;
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_1, 0, chart), 0); // no colour record: nothing
    EXPECT_EQ(graph->update, 0u);
    // Reading the colours makes the record that later marks are compared with; before that, a
    // colour mark changes nothing.
    ASSERT_GE(pi_graph_colors(graph, nullptr, nullptr, nullptr, nullptr), 0);
    chart->attr = 7 | 0x400; // its colours really change
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_1, 0, chart), 0);
    EXPECT_EQ(graph->update, PI_GRAPH_UPD_CHART_DATA);
    // Box-only bits are refused for a chart.
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_4, 0, chart), -2);

    pi_record_clear_log();
    pi_form_graphs_update(form);
    EXPECT_EQ(graph->update, 0u);
    EXPECT_EQ(lines_of("PI_OP_GRAPH_APPLY").size(), 1u);
}

TEST_F(PiGraphs, CreatedObjectsWaitForTheFormsUpdate)
{
    SmArea *box = area(3, 3, 6, 12);
    // An area whose owner screen has no form makes the hook answer -2, unlike an area whose form
    // is merely not created yet, which gives 0.
    SmScreen loose_screen{};
    SmArea loose{};
    loose.head.owner = &loose_screen;
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_SHOW, 0, &loose), -2); // no form
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_SHOW, 0, box), 0);      // no window yet: nothing queued
    EXPECT_EQ(pi_form_graphs_create_pending(form), 0);
    form->state |= PI_FORM_CREATED;
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_SHOW, 0, box), 0);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_SHOW, 0, box), 0);
    // Two show requests for the same box count as one pending creation, so one window is made.
    EXPECT_EQ(pi_form_graphs_create_pending(form), 1);
    ASSERT_NE(pi_graph_of(box), nullptr);
    EXPECT_EQ(lines_of("PI_OP_GRAPH_WINDOW"), std::vector<std::string>{"PI_OP_GRAPH_WINDOW 0"});
    // Deleted and created again.
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DROP, 1, box), 0);
    EXPECT_EQ(pi_graph_of(box), nullptr);
    // The drop with argument 1 removes the graph at once and queues its creation again, hence one
    // more pending object.
    EXPECT_EQ(pi_form_graphs_create_pending(form), 1);
    EXPECT_NE(pi_graph_of(box), nullptr);
}

TEST_F(PiGraphs, TheDefaultRowMarginIsKeptByTheLayer)
{
    // A value of -1 only asks for the current margin; 5 sets it and is returned. A grid created
    // later without its own margin takes the default.
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_LIMIT, -1, nullptr), PI_ROW_MARGIN_NONE);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_LIMIT, 5, nullptr), 5);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_LIMIT, -1, nullptr), 5);
    SmArea *grid = area(5, 0, 9, 20, AREA_GRID);
    grid->flags &= ~AREA_BOX;
    ASSERT_EQ(pi_graph_create(form, grid), 0);
    EXPECT_EQ(pi_graph_of(grid)->row_margin, 5);
}

TEST_F(PiGraphs, ChangedGeometryIsWrittenBackAsPixels)
{
    SmArea *box = area(3, 3, 6, 12);
    ASSERT_EQ(pi_graph_create(form, box), 0);
    // Attribute 15 is given in columns, and the change is written to attribute 41 in pixels: 10 *
    // 8 = 80. The form is also marked for a new layout.
    pi_flag_set(box, 15, 0, "10");
    pi_graph_attr_changed(pi_graph_of(box), 15);
    EXPECT_STREQ(pi_flag_get(box->head.ext, 41, nullptr), "80");
    EXPECT_TRUE(form->pending & PI_FORM_PENDING_RELAYOUT);
}

TEST_F(PiGraphs, AColourMarkCountsOnlyWhenTheObjectsColoursChanged)
{
    SmArea *box = area(3, 3, 6, 12);
    box->attr = 7 | 0x100;
    ASSERT_EQ(pi_graph_create(form, box), 0);
    PiGraph *graph = pi_graph_of(box);
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_1, 0, box), 0);
    EXPECT_EQ(graph->update, 0u) << "no colour record yet: nothing to re-read";
    const char *background = nullptr;
    // This first read stores blue, from 0x100, as the known background. The next mark finds the
    // same colours and is dropped; only the switch to 0x400, red, sets an update bit.
    EXPECT_GE(pi_graph_colors(graph, nullptr, &background, nullptr, nullptr), 0);
    EXPECT_STREQ(background, "blue");
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_1, 0, box), 0);
    EXPECT_EQ(graph->update, 0u) << "the same colours again";
    box->attr = 7 | 0x400;
    EXPECT_EQ(pi_control_hook(PI_CTL_GRAPH_DIRTY_1, 0, box), 0);
    // A box gets the colours bit here, where a chart gets the chart data bit for the same mark.
    EXPECT_EQ(graph->update, PI_GRAPH_UPD_COLOURS);
    pi_graph_colors(graph, nullptr, &background, nullptr, nullptr);
    EXPECT_STREQ(background, "red");
    pi_reg_drop_all(form);
}

TEST_F(PiGraphs, ALabelShownOnATabCardMakesItsDeckRestack)
{
    // The deck is wired by hand, since the update must travel from label to card member, card,
    // deck and area before it reaches the graph.
    SmArea *deck_area = area(2, 0, 10, 40, AREA_TAB_DECK);
    deck_area->flags &= ~AREA_BOX;
    SmWidget *storage[1] = {};
    auto *deck = reinterpret_cast<TabDeck *>(ext_new(EXT_TAB_DECK, sizeof(TabDeck)));
    ASSERT_NE(deck, nullptr);
    deck->cards = storage;
    deck->area = deck_area;
    ext_attach(deck_area, &deck->ext);
    ASSERT_EQ(screen_elements_reserve(screen.get(), 1), 0);
    SmWidget *card_widget = widget_new(screen.get(), 1, 1, 2, 1, 0, 0, 4, WT_TAB_CARD);
    ASSERT_NE(card_widget, nullptr);
    auto *card = reinterpret_cast<TabCard *>(ext_get_or_add(card_widget, EXT_TAB_CARD, sizeof(TabCard)));
    card->deck = deck;
    card->widget = card_widget;
    storage[deck->card_count++] = card_widget;
    SmLabel *on_card = label_insert(screen.get(), 4, 2, "Name", 7);
    SmLabel *elsewhere = label_insert(screen.get(), 15, 2, "Note", 7);
    ASSERT_TRUE(on_card && elsewhere);
    // Only this label gets a card member record; the other has none and also lies on row 15, below
    // the deck's last row 10.
    reinterpret_cast<CardMember *>(ext_get_or_add(on_card, EXT_CARD_MEMBER, sizeof(CardMember)))->card = card;
    ASSERT_EQ(pi_graph_create(form, deck_area), 0);
    PiGraph *graph = pi_graph_of(deck_area);
    form->state |= PI_FORM_CREATED;

    ASSERT_EQ(pi_label_create(form, elsewhere), 0);
    EXPECT_EQ(graph->update, 0u) << "a label off the deck leaves it alone";
    ASSERT_EQ(pi_label_create(form, on_card), 0);
    EXPECT_EQ(graph->update, PI_GRAPH_UPD_DECK);
    pi_record_clear_log();
    pi_form_graphs_update(form);
    EXPECT_EQ(lines_of("PI_OP_GRAPH_APPLY").size(), 1u) << "the deck is brought up to date once";
    pi_label_destroy(on_card, 0);
    pi_label_destroy(elsewhere, 0);
    pi_reg_drop_all(form);
    // The deck record hangs on an area of the fixture's screen, which outlives this local array,
    // so the pointer must be cleared before the test returns.
    deck->cards = nullptr; // the storage is the test's
}

} // namespace
