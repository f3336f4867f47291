// Grid widgets: data columns and the row-title column, moving and resizing columns as the user
// asks (frozen columns stay), rows inserted through the driver.
#include "tests/present/present_support.h"

#include "manager/grid/grid.h"
#include "manager/windows/sm_object_state.h"
#include "manager/windows/window_stack.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_grid.h"
#include "present/input/pi_inq.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_options.h"

#include <memory>

namespace {

class PiGrids : public PresentFormTest {
protected:
    SmArea *area = nullptr;
    SmGrid *grid = nullptr;
    std::vector<SmWidget *> columns;

    PiGrids() : PresentFormTest("grids") {}

    void SetUp() override
    {
        PresentFormTest::SetUp();
        area = area_insert(screen.get(), 2, 1, 9, 70, 7);
        ASSERT_NE(area, nullptr);
        area->flags = (area->flags & ~AREA_BOX) | AREA_GRID;
        ASSERT_EQ(sm_grid_new(area), 0);
        grid = sm_grid_of(area);
        ASSERT_NE(grid, nullptr);
        // Made first, then joined: joining renumbers the screen's fields.
        for (int c = 0; c < 5; c++) {
            SmWidget *column = widget_new(screen.get(), 1 + c * 3, 3, 4, 2 + c * 8, 1, 0, 6, WT_SINGLE_LINE_TEXT);
            ASSERT_NE(column, nullptr);
            columns.push_back(column);
        }
        for (SmWidget *column : columns)
            ASSERT_EQ(sm_grid_attach_column(area, column, 0), 0);
        grid->frozen_columns = 2;
        grid->column_move_resize = 1;
        ASSERT_EQ(pi_graph_create(form, area), 0);
        for (SmWidget *column : columns)
            ASSERT_EQ(pi_array_show(form, column->first->field_no, 1), 0);
        form->state |= PI_FORM_CREATED;
    }
    PiArray *array_of(int index) { return pi_widget_array(qi_grid_column_at(area, index)); }
    // A drag of a column header; a column that moved is built again, as the next
    // synchronisation does.
    int moved(SmWidget *column, int target)
    {
        const int answer = pi_grid_column_moved(pi_widget_array(column), target);
        pi_form_create_registered(form);
        pi_form_show_registered(form);
        return answer;
    }
    std::vector<SmWidget *> order()
    {
        std::vector<SmWidget *> now;
        for (int i = 0; SmWidget *column = qi_grid_column_at(area, i); i++)
            now.push_back(column);
        return now;
    }
};

TEST_F(PiGrids, ColumnsAreFoundByTheirDataIndex)
{
    ASSERT_EQ(order(), columns);
    PiGraph *graph = pi_graph_of(area);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(pi_array_grid(array_of(3)), graph);
    EXPECT_EQ(pi_grid_column_array(graph, 3), pi_widget_array(columns[3]));
    EXPECT_EQ(pi_grid_column_index(pi_widget_array(columns[4])), 4);
    EXPECT_EQ(pi_grid_is_first_column(pi_widget_array(columns[0])), 1);
    EXPECT_EQ(pi_grid_column_array(graph, -1), nullptr); // no row-title column
    EXPECT_EQ(pi_grid_frozen_columns(graph), 2);
    EXPECT_EQ(pi_widget_array(columns[0])->kind, PI_KIND_GRID_COLUMN);
    EXPECT_TRUE(pi_widget_array(columns[0])->flags & PI_ARRAY_GRID_COLUMN);

    grid->row_titles = 2;
    EXPECT_EQ(pi_grid_column_array(graph, -1), pi_widget_array(columns[0]));
    EXPECT_EQ(pi_grid_column_array(graph, 0), pi_widget_array(columns[1]));
    EXPECT_EQ(pi_grid_column_index(pi_widget_array(columns[0])), -2);
    EXPECT_EQ(pi_grid_row_titles(graph), 2);

    // With the first column hidden the row-title column is the first one shown, and it is no
    // data column as well.
    ASSERT_GE(sm_widget_hidden(columns[0], 1), 0);
    ASSERT_TRUE(sm_grid_column_hidden(columns[0]));
    EXPECT_EQ(qi_grid_column_at(area, -1), columns[1]);
    EXPECT_EQ(qi_grid_column_at(area, 0), columns[2]);
    EXPECT_EQ(qi_grid_column_index(columns[1]), -2);
    EXPECT_EQ(qi_grid_column_index(columns[2]), 0);
    ASSERT_GE(sm_widget_hidden(columns[0], 0), 0);

    EXPECT_EQ(qi_widget_in_grid(nullptr), 0);
    EXPECT_EQ(qi_grid_column_index(nullptr), -2);
    EXPECT_EQ(pi_grid_shown_columns(nullptr), -2);
}

TEST_F(PiGrids, AHeaderClickAsksForTheSortOfItsColumnInTheCurrentScreenOnly)
{
    PiGraph *graph = pi_graph_of(area);
    screen->window_id = 0x10002;
    ASSERT_EQ(pi_put_pkt_4144(screen.get(), graph, 2), 0);
    const int field = columns[2]->first->field_no;
    const int expect[] = {PI_PKT_GRID_SORT, 1, 2, field};
    for (int word : expect)
        EXPECT_EQ(pi_inq_get(), word);
    EXPECT_EQ(pi_put_pkt_4144(screen.get(), graph, 9), -1); // no such column
    SmScreen other{};
    EXPECT_EQ(pi_put_pkt_4144(&other, graph, 2), -1);       // not the user's screen
    EXPECT_EQ(pi_inq_count(), 0);
}

TEST_F(PiGrids, FrozenColumnsStayWhenTheUserDragsColumns)
{
    // Frozen columns do not move.
    EXPECT_EQ(moved(columns[0], 3), 0);
    EXPECT_EQ(moved(columns[1], 4), 0);
    EXPECT_EQ(order(), columns);
    // Onto its own place, or just behind it: taken, nothing changes.
    EXPECT_EQ(moved(columns[3], 3), 1);
    EXPECT_EQ(moved(columns[3], 4), 1);
    EXPECT_EQ(order(), columns);
    // Column 4 dragged to 0 lands behind the frozen ones.
    EXPECT_EQ(moved(columns[4], 0), 1);
    EXPECT_EQ(order(), (std::vector<SmWidget *>{columns[0], columns[1], columns[4], columns[2], columns[3]}));
    // Moving right: the column leaves its place first.
    EXPECT_EQ(moved(columns[4], 5), 1);
    EXPECT_EQ(order(), columns);
    // Without run-time moving nothing moves; the screen editor moves anything.
    grid->column_move_resize = 0;
    EXPECT_EQ(moved(columns[3], 2), 0);
    screen->flags |= SCR_EDITING;
    EXPECT_EQ(moved(columns[3], 0), 1);
    EXPECT_EQ(order().front(), columns[3]);
    screen->flags &= ~SCR_EDITING;
}

TEST_F(PiGrids, AResizeStopsAtTheDataLengthExceptInTheEditor)
{
    // A resize re-applies the synchronised groups; a driver that applies their changes in place
    // keeps the column's record (otherwise it is built again at the next synchronisation).
    pi_record_override(PI_OP_FIELD_CHANGE_SUPPORTED, 1);
    EXPECT_EQ(pi_grid_column_resized(pi_widget_array(columns[0]), 3), 0); // frozen
    EXPECT_EQ(columns[0]->length, 6);
    EXPECT_EQ(pi_grid_column_resized(pi_widget_array(columns[3]), 20), 1);
    EXPECT_EQ(columns[3]->length, 6);
    screen->flags |= SCR_EDITING;
    EXPECT_EQ(pi_grid_column_resized(pi_widget_array(columns[3]), 9), 1);
    EXPECT_EQ(columns[3]->length, 9);
    screen->flags &= ~SCR_EDITING;
}

std::vector<std::pair<PiArray *, int>> retexted;

TEST_F(PiGrids, InsertedRowsAreSentAgainForEveryColumn)
{
    retexted.clear();
    pi_grid_set_retext([](PiArray *column, int occurrence, int count) { retexted.push_back({column, occurrence * 100 + count}); });
    PiGraph *graph = pi_graph_of(area);
    pi_record_clear_log();
    EXPECT_EQ(pi_grid_rows_inserted(graph, 4, 2), 0);
    EXPECT_EQ(lines_of("PI_OP_GRID_ROWS"), std::vector<std::string>{"PI_OP_GRID_ROWS 2"});
    EXPECT_EQ(retexted.size(), 5u);
    EXPECT_EQ(retexted.front().second, 402);
    retexted.clear();
    EXPECT_EQ(pi_grid_rows_inserted(graph, 4, -1), 0); // deleted: nothing sent again
    EXPECT_TRUE(retexted.empty());
    pi_record_override(PI_OP_GRID_ROWS, PI_ERR_FAILED);
    EXPECT_EQ(pi_grid_rows_inserted(graph, 4, 2), PI_ERR_FAILED);
    EXPECT_TRUE(retexted.empty());
    pi_grid_set_retext(nullptr);
}

} // namespace
