// The grid widget on Windows: creation of the "GRIDO32" control, its column binding and the
// subclass answering the control's questions. Cell texts and colours come from the screen
// manager through mswin/core/wc_grid_cells.*; the in-place editor is a plain edit control whose
// text goes back to the cell's occurrence when the control ends the edit.
#include "mswin/win32/wc_grid_win32.h"

#include "manager/grid/grid.h"
#include "mswin/core/wc_globals.h"
#include "mswin/core/wc_grid_cells.h"
#include "platform/grid/grido32.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_grid.h"
#include "present/sync/pi_changes.h"
#include "vnt/sm_grid.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

const char kGridProp[] = "VntGridArea";
WNDPROC saved_grid_proc = nullptr; // the control's class procedure, one for every grid
char cell_text[WC_GRID_TEXT_SIZE];
GridCellAttr cell_attr;
HBRUSH last_brush = nullptr;
GridCell editing{}; // the cell of the open in-place editor (one editor at a time)

// A press on a column title, held back from the control until it turns out to be a click
// (the sort packet) or the start of a column drag (replayed to the control).
struct HeadingPress {
    HWND grid = nullptr;
    POINT at{};
    WPARAM keys = 0;
    int32_t column = 0;
} heading;
const int kDragSlop = 3;

LRESULT call_grid(HWND grid, UINT message, WPARAM wparam, LPARAM lparam)
{
    return saved_grid_proc ? CallWindowProcA(saved_grid_proc, grid, message, wparam, lparam)
                           : DefWindowProcA(grid, message, wparam, lparam);
}

// In the screen editor the grid is inert: no editing, no inverted cells, any column entered.
bool grid_in_editor(const SmArea *area) { return area && pi_screen_in_editor(area->head.owner); }

int grid_char_width(HWND grid)
{
    HDC dc = GetDC(grid);
    TEXTMETRICA metrics{};
    auto font = reinterpret_cast<HFONT>(SendMessageA(grid, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextMetricsA(dc, &metrics);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(grid, dc);
    return std::max<int>(1, metrics.tmAveCharWidth);
}

// The column array bound to a control column, null for none.
PiArray *grid_column_array(HWND grid, int32_t column)
{
    auto *widget = static_cast<SmWidget *>(GRIDOGetQelColumnPointer(grid, column));
    return widget ? pi_widget_array(widget) : nullptr;
}

// The double-click timer: a press arms it for its grid for the system's double-click time, so
// that the mouse events of field controls can tell a second press from a new one.
struct DoubleClickTimer {
    HWND grid = nullptr;
    UINT_PTR id = 0;
} double_click;

void CALLBACK double_click_expired(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (double_click.id == id)
        double_click = DoubleClickTimer{};
}

void arm_double_click(HWND grid)
{
    if (double_click.id)
        return;
    const UINT period = GetDoubleClickTime();
    const UINT_PTR id = period ? SetTimer(nullptr, 0, period, double_click_expired) : 0;
    if (id)
        double_click = DoubleClickTimer{grid, id};
}

// The user scrolled the grid: the column arrays follow the first fully shown row, and the
// screen manager hears of it (scroll packet of column 1's field).
void grid_follow_scroll(HWND grid, int32_t top)
{
    auto *widget = static_cast<SmWidget *>(GRIDOGetQelColumnPointer(grid, 1));
    if (!widget || !widget->first)
        return;
    if (PiArray *array = pi_widget_array(widget); array && array->objects)
        pi_array_scroll_to(&array->objects[0], top - 1);
    pi_put_pkt_4130(widget->head.owner, widget->first->field_no, top, -1);
}

bool bound(HWND grid, int32_t column)
{
    return column == 0 || GRIDOGetQelColumnPointer(grid, column) != nullptr;
}

const GridCellAttr *answer_attributes(HWND grid, SmArea *area, const GridCell &cell)
{
    cell_attr.brush_created = 0;
    if (cell.row == 0 && cell.column == 0)
        return nullptr;
    if (cell.row == 0 || cell.column == 0)
        return nullptr; // titles and labels in the grid's own font and colours
    cell_attr.font = nullptr;
    cell_attr.focus = 0;
    cell_attr.text_brush = nullptr;
    if (!bound(grid, cell.column)) {
        cell_attr.text_color = cell_attr.background_color = GetSysColor(COLOR_WINDOW);
        cell_attr.background_brush = nullptr;
        return &cell_attr;
    }
    const WcGridSysColors sys{GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_HIGHLIGHT),
                              GetSysColor(COLOR_HIGHLIGHTTEXT)};
    WcGridCellColors colors{};
    const bool inverted = !grid_in_editor(area) && sm_grid_stripe_current_row(area) && cell.row == GRIDOGetCurrentRow(grid);
    wc_grid_cell_colors(&colors, inverted ? 1 : 0, &sys);
    cell_attr.text_color = colors.text;
    cell_attr.background_color = colors.back;
    cell_attr.background_brush = nullptr;
    if (colors.created_back) {
        // One brush per answer: the control deletes it once the cell is painted.
        cell_attr.background_brush = CreateSolidBrush(colors.back);
        last_brush = cell_attr.background_brush;
        if (cell_attr.background_brush)
            cell_attr.brush_created = 1;
    }
    cell_attr.focus = !grid_in_editor(area) && GetFocus() == grid && GRIDOGetCurrentRow(grid) == cell.row &&
                      GRIDOGetCurrentColumn(grid) == cell.column;
    return &cell_attr;
}

HWND make_editor(HWND grid, const GridEditRecord *record)
{
    if (!record || !record->parent)
        return nullptr;
    editing = GridCell{record->row, record->column};
    HWND edit = CreateWindowExA(0, "EDIT", record->text ? record->text : "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                                record->left, record->top, record->width + 1, record->height, record->parent,
                                nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(grid, GWLP_HINSTANCE)), nullptr);
    if (edit) {
        SendMessageA(edit, WM_SETFONT, WPARAM(SendMessageA(grid, WM_GETFONT, 0, 0)), 0);
        SendMessageA(edit, EM_SETSEL, 0, -1);
    }
    return edit;
}

void store_edit(HWND grid, SmArea *area)
{
    HWND edit = GRIDOGetEditHandle(grid);
    if (!edit)
        return;
    std::string text(size_t(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(edit, text.data(), int(text.size()))));
    wc_grid_put_cell_text(area, editing.row, editing.column, text.c_str());
}

// A title press away from the column's resize edge starts tracking; true when it did.
bool track_heading(HWND grid, SmArea *area, WPARAM keys, int x, int y)
{
    if (SendMessageA(grid, GRIDM_INERT, 0, 0))
        return false;
    GridCell cell{};
    RECT rect{};
    if (!GRIDOGetCellUnderPoint(grid, x, y, &cell) || cell.row != 0 || cell.column < 1 ||
        !GRIDOGetQelColumnPointer(grid, cell.column) || !GRIDOGetCellRect(grid, 0, cell.column, &rect))
        return false;
    if (sm_grid_column_move_resize(area) && x >= rect.right - kDragSlop)
        return false; // the control's own resize edge
    heading = HeadingPress{grid, POINT{x, y}, keys, cell.column};
    return true;
}

void heading_released(HWND grid, int x, int y)
{
    const HeadingPress press = heading;
    heading = HeadingPress{};
    GridCell cell{};
    if (press.grid != grid || !GRIDOGetCellUnderPoint(grid, x, y, &cell) || cell.row != 0 || cell.column != press.column)
        return;
    auto *widget = static_cast<SmWidget *>(GRIDOGetQelColumnPointer(grid, press.column));
    if (widget && widget->first)
        pi_put_pkt_4144_at(widget->head.owner, widget->first->field_no);
}

LRESULT CALLBACK grid_subclass_proc(HWND grid, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *area = static_cast<SmArea *>(GetPropA(grid, kGridProp));
    if (!area)
        return call_grid(grid, message, wparam, lparam);
    switch (message) {
    case GRIDM_CELL_TEXT: {
        const auto *cell = reinterpret_cast<const GridCell *>(lparam);
        if (!cell || !bound(grid, cell->column))
            return 0;
        return reinterpret_cast<LRESULT>(wc_grid_cell_text(area, cell->row, cell->column, cell_text));
    }
    case GRIDM_CELL_ATTR: {
        const auto *cell = reinterpret_cast<const GridCell *>(lparam);
        return cell ? reinterpret_cast<LRESULT>(answer_attributes(grid, area, *cell)) : 0;
    }
    case GRIDM_INERT:
        return grid_in_editor(area) ? 1 : 0;
    case GRIDM_PAINT_START:
    case GRIDM_DBLCLICK_EDITS:
        return 0;
    case GRIDM_MOVE_COLUMN: {
        // The screen's columns move first; a refusal keeps the control's too.
        PiArray *array = grid_column_array(grid, int32_t(LOWORD(lparam)));
        if (!array || !pi_grid_column_moved(array, int(HIWORD(lparam)) - 1))
            return 0;
        break;
    }
    case GRIDM_RESIZE_COLUMN: {
        PiArray *array = grid_column_array(grid, int32_t(wparam));
        const int chars = std::max(1, int(lparam) / grid_char_width(grid));
        if (!array || !pi_grid_column_resized(array, chars))
            return 0;
        break;
    }
    case GRIDM_PRESS_MAY_MOVE:
    case GRIDM_KEYS_MAY_MOVE:
        return 1;
    case GRIDM_USER_LAYOUT:
        return sm_grid_column_move_resize(area) ? 1 : 0;
    case GRIDM_ENTER_COLUMN: {
        // Frozen columns and unbound ones are not entered; in the screen editor any bound one is.
        const auto column = int32_t(wparam);
        SmGrid *g = sm_grid_of(area);
        if (!GRIDOGetQelColumnPointer(grid, column))
            return 0;
        return grid_in_editor(area) ? column > 0 : column > (g ? g->frozen_columns : 0) ? 1 : 0;
    }
    case GRIDM_MAKE_EDITOR:
        if (grid_in_editor(area) || !GRIDOGetQelColumnPointer(grid, int32_t(wparam)))
            return 0;
        return reinterpret_cast<LRESULT>(make_editor(grid, reinterpret_cast<const GridEditRecord *>(lparam)));
    case GRIDM_EDIT_ENDED:
        store_edit(grid, area);
        return 0;
    case GRIDM_EDIT_CANCELLED:
        return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
        const int32_t before = GRIDOGetFullTopRow(grid);
        const LRESULT answer = call_grid(grid, message, wparam, lparam);
        const int32_t after = GRIDOGetFullTopRow(grid);
        if (after != before)
            grid_follow_scroll(grid, after);
        return answer;
    }
    case WM_LBUTTONDOWN:
        if (track_heading(grid, area, wparam, short(LOWORD(lparam)), short(HIWORD(lparam))))
            return 0;
        if (!grid_in_editor(area)) {
            GRIDOSetFlags(grid, GRIDOGetFlags(grid) & ~uint32_t(0x40 | 0x400));
            arm_double_click(grid);
        }
        break;
    case WM_MOUSEMOVE:
        if (heading.grid == grid) {
            if (std::abs(short(LOWORD(lparam)) - heading.at.x) <= kDragSlop)
                return 0;
            // Dragged: the control gets the press it missed and moves the column.
            const HeadingPress press = heading;
            heading = HeadingPress{};
            call_grid(grid, WM_LBUTTONDOWN, press.keys, MAKELPARAM(press.at.x, press.at.y));
            SendMessageA(grid, GRIDM_DRAG_FROM_PRESS, 4, 0);
        }
        break;
    case WM_LBUTTONUP:
        if (heading.grid == grid)
            heading_released(grid, short(LOWORD(lparam)), short(HIWORD(lparam)));
        break;
    case WM_NCDESTROY: {
        if (heading.grid == grid)
            heading = HeadingPress{};
        RemovePropA(grid, kGridProp);
        return call_grid(grid, message, wparam, lparam);
    }
    default:
        break;
    }
    return call_grid(grid, message, wparam, lparam);
}

} // namespace

int wc_grid_create(HWND parent, SmArea *area, int x, int y, int width, int height, HWND *out)
{
    if (out)
        *out = nullptr;
    WcGridParams params{};
    if (!parent || wc_grid_fill_params(area, 0, &params) != 0)
        return -2;
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    if (!GRIDORegisterClass(instance))
        return -2;
    GridCreateParams block{};
    block.style = params.style;
    block.frame = params.frame;
    block.rows = params.rows;
    block.columns = params.columns;
    block.attribute = params.attribute;
    if (width <= 0)
        width = 15 * std::max(1, sm_grid_of(area)->width);
    if (height <= 0)
        height = 40;
    HWND grid = CreateWindowExA(0, GRIDO32_CLASS, "", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_VSCROLL | WS_HSCROLL | 1,
                                x, y, width, height, parent, reinterpret_cast<HMENU>(INT_PTR(WC_GRID_CONTROL_ID)),
                                instance, &block);
    if (!grid)
        return -2;
    SetPropA(grid, kGridProp, area);
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(grid_subclass_proc)));
    if (previous != grid_subclass_proc)
        saved_grid_proc = previous;
    // The grid's cells get the layer's tooltips, but not in the screen editor.
    if (!grid_in_editor(area) && wc_globals()->tooltip_window)
        SendMessageA(grid, GRIDM_TOOLTIP, 0, static_cast<LPARAM>(wc_globals()->tooltip_window));
    if (out)
        *out = grid;
    return 0;
}

int wc_grid_column_setup(HWND grid)
{
    SmArea *area = wc_grid_area(grid);
    SmGrid *g = sm_grid_of(area);
    if (!g)
        return -14;
    const int shown = sm_grid_visible_columns(area);
    if (GRIDOGetColumns(grid) < shown)
        GRIDOInsertColumnsAfter(grid, GRIDOGetColumns(grid), shown - GRIDOGetColumns(grid));
    GRIDOSetFixedColumns(grid, g->frozen_columns + 1);
    // One control row per occurrence the grid may hold; an unlimited grid starts with its view.
    const int rows = g->max_occurrences == GRID_UNLIMITED ? g->onscreen_rows : g->max_occurrences;
    GRIDOSetRows(grid, std::max(1, rows));
    const int char_width = grid_char_width(grid);
    for (int n = 1; n <= shown; n++) {
        SmWidget *widget = sm_grid_shown_column(area, n);
        if (!widget) {
            GRIDORemoveQelColumnPointer(grid, n);
            continue;
        }
        GRIDOAddQelColumnPointer(grid, n, widget);
        GRIDOSetColumnWidth(grid, n, widget->length * char_width + 5);
        GridAttrRecord attr{};
        attr.flags = 0x80 | 0x8000;
        attr.max_length = widget->length;
        const RECT cells{n, 1, n, std::max(1, GRIDOGetRows(grid))};
        GRIDOModifyRectAttr(grid, &cells, &attr, 0x401, 0x80000003);
    }
    if (shown == 0)
        GRIDOSetColumnWidth(grid, 1, 14);
    if (!g->row_titles)
        GRIDOSetColumnWidth(grid, 0, 1);
    else
        GRIDOSetColumnWidth(grid, 0, (sm_grid_row_title_width(area) + 1) * char_width + 4);
    if (!g->column_titles)
        GRIDOSetRowHeight(grid, 0, 1);
    else
        GRIDOUpdateRowHeight(grid, 0);
    const int32_t height = GRIDOUpdateRowHeight(grid, 1);
    if (height > 0 && height != GRIDOGetDefaultRowHeight(grid)) {
        GRIDOSetRowHeight(grid, -1, height);
        GRIDOSetDefaultRowHeight(grid, height);
    }
    if (shown == 0)
        GRIDOSetColumnWidth(grid, 1, 1);
    return -14;
}

int wc_grid_rows_changed(HWND grid, int row, int count)
{
    if (!wc_grid_area(grid))
        return -2;
    if (count < 0) {
        const int32_t rows = GRIDOGetRows(grid), visible = GRIDOGetVisibleRows(grid);
        const int32_t new_last = rows + count, top = GRIDOGetTopRow(grid);
        if (new_last >= 1 && new_last < top + visible - 1)
            GRIDOScrollToRow(grid, std::max<int32_t>(1, new_last - visible + 1));
        GRIDORemoveRows(grid, row, std::min<int32_t>(rows, row - count - 1));
    } else if (count > 0) {
        GRIDOInsertRowsAfter(grid, row - 1, count);
        const int32_t height = GRIDOUpdateRowHeight(grid, 1);
        if (height > 0)
            GRIDOSetRowHeight(grid, -1, height);
    }
    // Selections reach to the last row.
    for (int32_t i = 1; i <= GRIDOGetSelectionSize(grid); i++) {
        RECT cells{};
        if (GRIDOGetSelection(grid, &cells, i)) {
            cells.bottom = GRIDOGetRows(grid);
            GRIDOChangeSelection(grid, &cells, i);
        }
    }
    return 0;
}

int wc_grid_repaint_title(HWND grid, const SmWidget *column)
{
    if (!wc_grid_area(grid) || !column)
        return -2;
    for (int32_t c = 1; c <= GRIDOGetColumns(grid); c++)
        if (GRIDOGetQelColumnPointer(grid, c) == column) {
            GRIDOInvalidateAndEraseCell(grid, 0, c);
            return 0;
        }
    return -2;
}

int wc_grid_cancel_drag_on_escape(const MSG *message)
{
    if (!message || message->message != WM_CHAR || message->wParam != VK_ESCAPE)
        return 0;
    HWND capture = GetCapture();
    if (!capture)
        return 0;
    const int id = GetDlgCtrlID(capture);
    if (id != WC_GRID_CONTROL_ID && id != -100)
        return 0;
    if (heading.grid == capture)
        heading = HeadingPress{};
    SendMessageA(capture, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
    return 1;
}

int wc_grid_dblclick_check(HWND window)
{
    if (!window || !double_click.id || double_click.grid != window)
        return 0;
    KillTimer(nullptr, double_click.id);
    double_click = DoubleClickTimer{};
    return 1;
}

SmArea *wc_grid_area(HWND grid) { return grid ? static_cast<SmArea *>(GetPropA(grid, kGridProp)) : nullptr; }

HBRUSH wc_grid_last_brush(void) { return last_brush; }
