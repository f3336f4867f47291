// The grid windows of forms: a grid area's window made for the graphics-object creation, the
// windows found again by their PiGraph, and the grid class's driver requests on them.
#include "mswin/win32/wc_graph_windows_win32.h"

#include "manager/grid/grid.h"
#include "manager/input/input_loop.h"
#include "mswin/core/forms/wc_grid_cells.h"
#include "mswin/win32/wc_chart_win32.h"
#include "mswin/win32/wc_grid_win32.h"
#include "platform/grid/grido32.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_graph.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_chart.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_field.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<const PiGraph *, HWND>> grid_windows; // grid windows by their area's record

// The control column bound to a column array, 0 when the grid has none.
int32_t grid_column_of_widget(HWND grid, const SmWidget *widget)
{
    for (int32_t c = 1; widget && c <= GRIDOGetColumns(grid); c++)
        if (GRIDOGetQelColumnPointer(grid, c) == widget)
            return c;
    return 0;
}

// The grid window showing a column array, and its control column.
HWND grid_showing_column(const SmWidget *widget, int32_t *column)
{
    for (const auto &[graph, grid] : grid_windows)
        if (wc_grid_area(grid) == pi_graph_object(graph))
            if (int32_t c = grid_column_of_widget(grid, widget)) {
                *column = c;
                return grid;
            }
    return nullptr;
}

SmWidget *column_widget_of(const void *object)
{
    const auto *obj = static_cast<const PiObject *>(object);
    return obj && obj->array ? obj->array->widget : nullptr;
}

} // namespace

HWND wc_grid_window_of(const PiGraph *graph)
{
    std::erase_if(grid_windows, [](const auto &entry) { return !IsWindow(entry.second) || !wc_grid_area(entry.second); });
    for (const auto &[known, grid] : grid_windows)
        if (known == graph && wc_grid_area(grid) == pi_graph_object(graph))
            return grid;
    return nullptr;
}

const PiGraph *wc_grid_graph_of(HWND grid)
{
    for (const auto &[graph, window] : grid_windows)
        if (window == grid && IsWindow(grid) && wc_grid_area(grid) == pi_graph_object(graph))
            return graph;
    return nullptr;
}

HWND wc_grid_window_of_object(const void *object)
{
    int32_t column = 0;
    return grid_showing_column(column_widget_of(object), &column);
}

int wc_graph_grid_window(HWND form_window, PiGraph *graph, HWND *out)
{
    wc_grid_log_install();
    if (out)
        *out = nullptr;
    SmArea *area = pi_graph_object(graph);
    if (!form_window || !sm_grid_of(area))
        return -2;
    int width = 0, height = 0;
    pi_graph_size(graph, &width, &height);
    HWND grid = nullptr;
    if (wc_grid_create(form_window, area, graph->x_override, graph->y_override, width, height, &grid) != 0)
        return -2;
    wc_grid_column_setup(grid);
    wc_grid_set_size(grid, width, height);
    wc_grid_apply_colors(grid);
    wc_grid_window_of(graph); // drops windows since destroyed
    grid_windows.emplace_back(graph, grid);
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_GRID_WINDOW, reinterpret_cast<intptr_t>(grid), area);
    if (!pi_graph_is_hidden(graph))
        ShowWindow(grid, SW_SHOWNORMAL);
    if (out)
        *out = grid;
    return 0;
}

int wc_graph_chart_window(HWND form_window, PiGraph *graph, HWND *out)
{
    wc_grid_log_install();
    HWND chart = wc_chart_create(form_window, graph);
    // The chart library starts with the first chart window (the character display starts it
    // with the first chart it draws as text); the chart is then drawn at the next update, or
    // rendered without being shown when its card is not up.
    if (chart && sm_ChartWarning(1))
        pi_graph_mark_dirty(pi_graph_object(graph), PI_GRAPH_UPD_CHART_DATA);
    if (out)
        *out = chart;
    return chart ? 0 : -2;
}

extern "C" {

int wc_grid_insert_delete_rows(intptr_t count, void *data)
{
    struct Request {
        PiGraph *grid;
        int occurrence;
    };
    const auto *request = static_cast<const Request *>(data);
    HWND grid = request ? wc_grid_window_of(request->grid) : nullptr;
    if (!grid)
        return -2;
    return wc_grid_rows_changed(grid, request->occurrence, static_cast<int>(count));
}

int wc_grid_scroll_to_row(intptr_t row, void *data)
{
    HWND grid = wc_grid_window_of(static_cast<PiGraph *>(data));
    if (!grid)
        return -2;
    GRIDOScrollToRow(grid, static_cast<int32_t>(row) + 1);
    return 0;
}

int wc_grid_start_edit(void *data)
{
    auto *screen = static_cast<SmScreen *>(data);
    if (!screen || pi_screen_in_editor(screen) || !screen->current_element)
        return 0;
    SmWidget *widget = screen->current_element->widget;
    int32_t column = 0;
    HWND grid = widget && widget->type != WT_LIST_BOX ? grid_showing_column(widget, &column) : nullptr;
    if (!grid || GRIDOIsMoveResizing(grid))
        return 0;
    const int32_t row = screen == pi_current_screen() ? sm_occur_no()
                                                : static_cast<int32_t>(screen->current_element - widget->first + 1);
    int32_t edit_row = 0, edit_column = 0;
    if (wc_grid_edit_cell(grid, &edit_row, &edit_column)) {
        // The cursor stayed in the cell being edited: its editor keeps the focus. It moved to
        // another cell: the edit ends there (the screen manager has its text).
        if (edit_row == row && edit_column == column) {
            wc_grid_focus_editor(grid);
            return 0;
        }
        GRIDOEndEdit(grid, 0);
    }
    const int32_t top = GRIDOGetTopRow(grid);
    if (row < 1 || row < top || row >= top + std::max<int32_t>(1, GRIDOGetVisibleRows(grid)) ||
        !GRIDOTestColumnFullyVisible(grid, column))
        return 0;
    char text[WC_GRID_TEXT_SIZE] = {};
    const char *shown = wc_grid_cell_text(wc_grid_area(grid), row, column, text);
    GRIDOSetCurrentCell(grid, row, column);
    GRIDOStartEditRequest(grid, row, column, shown ? shown : "");
    // A cell that shows its contents selected on entry: the editor's whole text is selected (the
    // presentation layer's selection came before the editor existed).
    if (screen == pi_current_screen() && sm_fld_select_on_entry())
        if (HWND editor = GRIDOGetEditHandle(grid))
            SendMessageA(editor, EM_SETSEL, 0, -1);
    return 0;
}

int wc_grid_cell_rect(intptr_t element, void *data)
{
    auto *record = static_cast<PiRectRecord *>(data);
    int32_t column = 0;
    HWND grid = record ? grid_showing_column(column_widget_of(record->object), &column) : nullptr;
    RECT cell{};
    if (!grid || !GRIDOGetCellRect(grid, static_cast<int32_t>(element), column, &cell))
        return 0;
    RECT client{};
    GetClientRect(grid, &client);
    cell.left = std::max(cell.left, client.left);
    cell.top = std::max(cell.top, client.top);
    cell.right = std::max(std::min(cell.right, client.right), cell.left);
    cell.bottom = std::max(std::min(cell.bottom, client.bottom), cell.top);
    MapWindowPoints(grid, GetParent(grid), reinterpret_cast<POINT *>(&cell), 2);
    record->left = cell.left;
    record->top = cell.top;
    record->right = cell.right;
    record->bottom = cell.bottom;
    return 0;
}

int wc_grid_invalidate_cell(void *object)
{
    const auto *obj = static_cast<const PiObject *>(object);
    if (!obj || obj->kind != PI_KIND_GRID_COLUMN)
        return -2;
    int32_t column = 0;
    HWND grid = grid_showing_column(column_widget_of(obj), &column);
    return grid ? wc_grid_repaint_title(grid, column_widget_of(obj)) : -2;
}

int wc_grid_report_view(void *object)
{
    auto *obj = static_cast<PiObject *>(object);
    int32_t column = 0;
    HWND grid = obj && obj->kind == PI_KIND_GRID_COLUMN ? grid_showing_column(column_widget_of(obj), &column) : nullptr;
    if (!grid)
        return -2;
    pi_array_set_shown_rows(obj, GRIDOGetTopRow(grid) - 1, std::max<int32_t>(1, GRIDOGetVisibleRows(grid)));
    return 0;
}

int wc_grid_field_text(void *data)
{
    const auto *op = static_cast<const PiTextOp *>(data);
    int32_t column = 0;
    HWND grid = op ? grid_showing_column(column_widget_of(op->object), &column) : nullptr;
    return grid ? wc_grid_put_text(grid, column, op) : -2;
}

void wc_grid_fill_routines(WcDriverRoutines *r)
{
    r->wc_grid_insert_delete_rows = wc_grid_insert_delete_rows;
    r->wc_grid_scroll_to_row = wc_grid_scroll_to_row;
    r->wc_grid_start_edit = wc_grid_start_edit;
    r->wc_grid_cell_rect = wc_grid_cell_rect;
    r->wc_grid_invalidate_cell = wc_grid_invalidate_cell;
    // The view of a grid column; other fields' top lines are their own part's.
    if (!r->wc_field_sync_scroll_pos)
        r->wc_field_sync_scroll_pos = [](intptr_t kind, void *object) {
            return kind == PI_KIND_GRID_COLUMN ? wc_grid_report_view(object) : 0;
        };
}

} // extern "C"
