// Grid widgets (see pi_grid.h).
//
// Moves and resizes asked for by the user keep the frozen leading columns in place at run time;
// the screen editor may change any column.
#include "present/objects/pi_grid.h"

#include "manager/grid/grid.h"
#include "manager/grid/grid_columns.h"
#include "present/objects/pi_array.h"
#include "present/core/pi_globals.h"
#include "present/objects/pi_graph.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_fset.h"
#include "vnt/sm_options.h"

#include <vector>

namespace {

// Translates between three ways of naming a grid column: its place in the grid, its index among
// the data columns, and the array that presents it. Functions taking a PiGraph or PiArray find the
// screen manager's area or widget first and then read the grid's own settings through it, so both
// sides share one source. Index lookups rebuild the data column list at each call, which keeps
// hidden columns and row titles out of the numbering without stored state. Requests to move or
// resize a column check the run-time limits, change the screen manager's grid, and then
// synchronise the display.
PiGridRetext retext_columns;

// The grid's data columns, in order: the columns shown, less the row-title column (the first
// column shown) when the grid has one.
std::vector<SmWidget *> data_columns(SmArea *grid)
{
    // With row titles set and grid columns A (hidden), B, C, D, B is taken as the row-title column
    // and the result is C, D, so C has index 0. The hidden test has to come before the row-title
    // test, or A would use up the row-title place and B would count as data.
    std::vector<SmWidget *> columns;
    bool row_titles = sm_grid_row_titles(grid) == 2;
    for (int n = 1;; n++) {
        SmWidget *widget = sm_grid_column(grid, n);
        if (!widget)
            break;
        if (sm_grid_column_hidden(widget))
            continue;
        if (row_titles) {
            row_titles = false;
            continue;
        }
        columns.push_back(widget);
    }
    return columns;
}

// A PiGraph also stands for boxes, lines and charts, so anything that is not a grid becomes null
// here and the callers answer as for no grid.
SmArea *area_of(PiGraph *grid) { return grid && grid->object && qi_area_is_grid(grid->object) ? grid->object : nullptr; }

SmGrid *record_of(SmArea *grid) { return grid ? sm_grid_of(grid) : nullptr; }

bool in_editor(const SmWidget *widget) { return widget && pi_screen_in_editor(widget->head.owner); }

// Brings the window system up to date through the layer's own control hook.
void sync_display()
{
    if (PiControlHook hook = pi_get_control_hook())
        hook(PI_CTL_SYNC, 0, nullptr);
}

// The screen of the grid made current while a field setting changes.
struct CurrentFor {
    // Field settings are changed by field number, which needs the right screen current. The
    // destructor ends the selection on early returns too; a copy would end it twice, hence the
    // deleted copy operations.
    explicit CurrentFor(SmScreen *screen) { sm_fake_wselect(screen); }
    ~CurrentFor() { sm_fake_wselect(nullptr); }
    CurrentFor(const CurrentFor &) = delete;
    CurrentFor &operator=(const CurrentFor &) = delete;
};

} // namespace

void pi_grid_set_retext(PiGridRetext retext) { retext_columns = retext; }

// ---- The screen manager's side ----------------------------------------------------------

SmArea *qi_widget_grid(const SmWidget *widget) { return widget ? sm_widget_grid(widget) : nullptr; }
int qi_widget_in_grid(const SmWidget *widget) { return qi_widget_grid(widget) ? 1 : 0; }

SmWidget *qi_grid_column_at(SmArea *grid, int index)
{
    if (!record_of(grid))
        return nullptr;
    // Index -1 is the row-title column: the first column that is not hidden, and only when the
    // row-title setting is 2. This is the column data_columns leaves out, so the two loops must
    // agree.
    if (index == -1) {
        if (sm_grid_row_titles(grid) != 2)
            return nullptr;
        for (int n = 1; SmWidget *widget = sm_grid_column(grid, n); n++)
            if (!sm_grid_column_hidden(widget))
                return widget;
        return nullptr;
    }
    std::vector<SmWidget *> columns = data_columns(grid);
    return index >= 0 && index < static_cast<int>(columns.size()) ? columns[static_cast<std::size_t>(index)] : nullptr;
}

int qi_grid_column_index(const SmWidget *widget)
{
    SmArea *grid = qi_widget_grid(widget);
    if (!grid)
        return -2;
    std::vector<SmWidget *> columns = data_columns(grid);
    for (std::size_t i = 0; i < columns.size(); i++)
        if (columns[i] == widget)
            return static_cast<int>(i);
    // Hidden columns and the row-title column belong to the grid but are not in the list, so they
    // answer -2 just like a widget outside a grid.
    return -2;
}

// These settings read 0 for an area without a grid record, so a caller cannot tell that from a
// setting of 0.
int qi_grid_onscreen_rows(SmArea *grid) { return record_of(grid) ? record_of(grid)->onscreen_rows : 0; }
int qi_grid_columns_setting(SmArea *grid) { return record_of(grid) ? record_of(grid)->onscreen_columns : 0; }
int qi_grid_frozen_columns(SmArea *grid) { return record_of(grid) ? record_of(grid)->frozen_columns : 0; }
int qi_grid_row_titles(SmArea *grid) { return record_of(grid) ? record_of(grid)->row_titles : 0; }
int qi_grid_move_resize(SmArea *grid) { return record_of(grid) ? record_of(grid)->column_move_resize : 0; }
int qi_grid_stripe_current_row(SmArea *grid) { return record_of(grid) ? record_of(grid)->stripe_current_row : 0; }

int qi_grid_first_column_rows(SmArea *grid)
{
    // The row count comes from the first data column, not from the row titles. A scrolling column
    // counts the elements in its store, a plain one its own elements.
    SmWidget *first = qi_grid_column_at(grid, 0);
    return first && first->scroll ? first->scroll->store.element_count : (first ? first->element_count : 0);
}

int qi_grid_visible_cols(const SmWidget *widget)
{
    SmArea *grid = qi_widget_grid(widget);
    return grid ? sm_grid_visible_columns(grid) : 0;
}

int qi_grid_has_column_titles(SmArea *grid) { return record_of(grid) && sm_grid_has_titles(grid) ? 1 : 0; }

int qi_grid_rows_extent(SmArea *grid)
{
    int last_row = 0, last_column = 0;
    if (!record_of(grid) || sm_grid_extent(grid, &last_row, &last_column) != 0)
        return 0;
    // Both ends are included: a grid from row 3 to row 7 has 7 - 3 + 1 = 5 rows.
    return last_row - grid->first_row + 1;
}

int qi_grid_cols_extent(SmArea *grid)
{
    int last_row = 0, last_column = 0;
    if (!record_of(grid) || sm_grid_extent(grid, &last_row, &last_column) != 0)
        return 0;
    return last_column - grid->first_col + 1;
}

int qi_grid_current_column(SmArea *grid)
{
    // The column holding the cursor, when the cursor is in this grid.
    SmScreen *screen = grid ? grid->head.owner : nullptr;
    SmElement *current = screen ? screen->current_element : nullptr;
    if (!record_of(grid) || !current || qi_widget_grid(current->widget) != grid)
        return -1;
    // With the cursor in this grid's row-title column the answer is -2, not -1, since that column
    // has no data index.
    return qi_grid_column_index(current->widget);
}

int qi_grid_for_each_column(SmArea *grid, int (*function)(SmWidget *, int, void *), void *data)
{
    if (!record_of(grid) || !function)
        return 0;
    // Hidden columns and the row-title column are visited too, and the number passed is the place
    // in the grid, not the data column index.
    for (int n = 1; SmWidget *widget = sm_grid_column(grid, n); n++)
        if (int answer = function(widget, n, data))
            return answer;
    return 0;
}

int qi_grid_move_column(SmArea *grid, SmWidget *widget, int position)
{
    return record_of(grid) && widget ? sm_grid_insert_column(grid, widget, position) : -1;
}

// ---- The presentation side --------------------------------------------------------------

PiGraph *pi_array_grid(const PiArray *array)
{
    SmArea *grid = array ? qi_widget_grid(array->widget) : nullptr;
    return grid ? pi_graph_of(grid) : nullptr;
}

PiArray *pi_grid_column_array(PiGraph *grid, int index) { return pi_widget_array(qi_grid_column_at(area_of(grid), index)); }

int pi_put_pkt_4144(SmScreen *screen, PiGraph *grid, int column)
{
    PiArray *array = pi_grid_column_array(grid, column);
    if (!array || !array->objects)
        return -1;
    // The column is named by the field number of its array's first object, so an array without
    // objects cannot be asked for.
    return pi_put_pkt_4144_at(screen, pi_obj_fldno(&array->objects[0]));
}
int pi_grid_column_index(const PiArray *array) { return array ? qi_grid_column_index(array->widget) : -2; }
int pi_grid_is_first_column(const PiArray *array) { return pi_grid_column_index(array) == 0 ? 1 : 0; }

int pi_grid_shown_columns(PiGraph *grid)
{
    SmArea *area = area_of(grid);
    if (!record_of(area))
        return -2;
    const int setting = qi_grid_columns_setting(area);
    // A column setting of 0 means none was given; the number of visible columns then stands in.
    return setting ? setting : sm_grid_visible_columns(area);
}

int pi_grid_visible_rows(PiGraph *grid)
{
    SmArea *area = area_of(grid);
    const int rows = qi_grid_onscreen_rows(area);
    // As with columns, an on-screen row count of 0 falls back to the rows of the first data
    // column.
    return rows ? rows : qi_grid_first_column_rows(area);
}

int pi_grid_first_column_rows(PiGraph *grid) { return qi_grid_first_column_rows(area_of(grid)); }
int pi_grid_row_titles(PiGraph *grid) { return qi_grid_row_titles(area_of(grid)); }
int pi_grid_has_column_titles(PiGraph *grid) { return qi_grid_has_column_titles(area_of(grid)); }
int pi_grid_frozen_columns(PiGraph *grid) { return qi_grid_frozen_columns(area_of(grid)); }

// ---- Operations -------------------------------------------------------------------------

int pi_grid_rows_inserted(PiGraph *grid, int occurrence, int count)
{
    SmArea *area = area_of(grid);
    if (!area)
        return -2;
    // The driver gets the address of this local record, so it is valid only during the call.
    struct {
        PiGraph *grid;
        int occurrence;
    } request{grid, occurrence};
    const int result = pi_driver_call(PI_OP_GRID_ROWS, count, &request);
    if (result != 0 || count <= 0)
        return result;
    // Only a successful insertion gets here; deletions return the driver's answer above. The walk
    // takes in hidden columns as well, so their texts are sent again too.
    if (retext_columns)
        for (int n = 1; SmWidget *widget = sm_grid_column(area, n); n++)
            if (PiArray *column = pi_widget_array(widget))
                retext_columns(column, occurrence, count);
    return 0;
}

int pi_grid_column_moved(PiArray *array, int target)
{
    SmWidget *widget = array ? array->widget : nullptr;
    SmArea *area = qi_widget_grid(widget);
    if (!record_of(area))
        return 0;
    const int from = qi_grid_column_index(widget);
    const bool editor = in_editor(widget);
    const int frozen = qi_grid_frozen_columns(area);
    // At run time a frozen column stays put, and so does one without a data index, as -2 is below
    // a frozen count of 0 or more. The screen editor skips this test.
    if (!editor && (from < frozen || !qi_grid_move_resize(area)))
        return 0;
    // Column 1 dropped on index 3 gives target 2, since the columns after it close up by one.
    if (from < target)
        target--; // the column leaves its old place first
    if (from == target)
        return 1;
    // With two frozen columns, column 4 dropped on index 0 lands at index 2, the first place after
    // them. The move itself counts from 1, so position 3 is passed.
    if (!editor && target < frozen)
        target = frozen;
    qi_grid_move_column(area, widget, target + 1);
    sync_display();
    return 1;
}

int pi_grid_column_resized(PiArray *array, int width)
{
    SmWidget *widget = array ? array->widget : nullptr;
    SmArea *area = qi_widget_grid(widget);
    if (!record_of(area) || !widget->first)
        return 0;
    {
        CurrentFor current(widget->head.owner);
        // The editor changes the field's length itself. At run time only FD_TLENG is set.
        if (in_editor(widget)) {
            sm_fset(widget->first->field_no, FD_LENG, width);
        } else {
            if (qi_grid_column_index(widget) < qi_grid_frozen_columns(area) || !qi_grid_move_resize(area))
                return 0;
            const int data_length = widget_data_length(widget);
            // The width is held to the data length: with data of 20 characters, a drag to 30 sets
            // 20 and a drag to 12 sets 12.
            sm_fset(widget->first->field_no, FD_TLENG, width < data_length ? width : data_length);
        }
    }
    // The block above has closed, so the screen selection is already undone when the display is
    // synchronised.
    sync_display();
    return 1;
}
