// The grid widget on Windows: creation of the "GRIDO32" control, its column binding and the
// subclass answering the control's questions. Cell texts and colours come from the screen
// manager through mswin/core/wc_grid_cells.*. The in-place editor is the layer's own text
// control of kind 9 made for the element that shows the cell's row, so that typing reaches the
// screen manager as in any text field; a cell whose field has no window-layer record (no form
// around the grid) gets a plain edit control whose text goes back to the occurrence when the
// control ends the edit. Presses, double clicks, moves and releases over cells become the
// screen manager's mouse events.
#include "mswin/win32/wc_grid_win32.h"

#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/forms/wc_grid_cells.h"
#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/input/wc_mouse_rules.h"
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"
#include "platform/grid/grido32.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_mouse.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_grid.h"
#include "present/sync/pi_changes.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_field.h"
#include "vnt/sm_grid.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

namespace {

const char kGridProp[] = "VntGridArea";
WNDPROC saved_grid_proc = nullptr; // the control's class procedure, one for every grid
char cell_text[WC_GRID_TEXT_SIZE];
GridCellAttr cell_attr;
HBRUSH last_brush = nullptr;
GridCell editing{}; // the cell of the open in-place editor (one editor at a time)
bool suppress = false; // a synthetic release is on its way: no cell events, moves or resizes

// The open kind-9 editor: the element's object that shows the cell (its record holds the editor
// while it is open), and the text control's own procedure, which the editor's watch sits in
// front of.
struct CellEditor {
    HWND grid = nullptr;
    HWND window = nullptr;
    PiObject *object = nullptr;
    int32_t own_kind = 0;
    WNDPROC own_proc = nullptr;
} cell_editor;

// Texts answered for the first rows, for the window log.
std::map<std::tuple<HWND, int32_t, int32_t>, std::string> asked;
const int32_t kAskedRows = 3;

// A press on a column title, held back from the control until it turns out to be a click
// (the sort packet) or the start of a column drag (replayed to the control).
struct HeadingPress {
    HWND grid = nullptr;
    POINT at{};
    WPARAM keys = 0;
    int32_t column = 0;
} heading;
const int kDragSlop = 3;
std::map<HWND, int32_t> last_heading; // the column of each grid's last heading click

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

HWND plain_editor(HWND grid, const GridEditRecord *record)
{
    HWND edit = CreateWindowExA(0, "EDIT", record->text ? record->text : "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,
                                record->left, record->top, record->width + 1, record->height, record->parent,
                                nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(grid, GWLP_HINSTANCE)), nullptr);
    if (edit) {
        SendMessageA(edit, WM_SETFONT, WPARAM(SendMessageA(grid, WM_GETFONT, 0, 0)), 0);
        SendMessageA(edit, EM_SETSEL, 0, -1);
    }
    return edit;
}

std::string without_trailing_blanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

const UINT kEndEditLater = WM_APP + 0x91; // posted to the grid: its editor lost the focus

// In front of the text control's own procedure while it edits a cell: the focus leaving for
// another window ends the edit (the text is the screen manager's already).
LRESULT CALLBACK editor_watch_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    const WNDPROC own = cell_editor.window == window ? cell_editor.own_proc : nullptr;
    if (message == WM_SETTEXT && own) {
        // A refresh of the whole text: the cell's occurrence as the grid shows it (the element's
        // own data need not hold it while the column shows its occurrences in the grid).
        char now[WC_GRID_TEXT_SIZE] = {};
        const char *shown = wc_grid_cell_text(wc_grid_area(cell_editor.grid), editing.row, editing.column, now);
        const std::string text = without_trailing_blanks(shown ? shown : "");
        return CallWindowProcA(own, window, message, wparam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (message == WM_KILLFOCUS && own) {
        auto to = reinterpret_cast<HWND>(wparam);
        if (to != window && to != cell_editor.grid && !IsChild(window, to))
            PostMessageA(cell_editor.grid, kEndEditLater, 0, reinterpret_cast<LPARAM>(window));
    }
    return own ? CallWindowProcA(own, window, message, wparam, lparam) : DefWindowProcA(window, message, wparam, lparam);
}

// The element's object that shows occurrence row of a column, null when none is in view.
PiObject *object_showing(SmWidget *widget, int32_t row)
{
    PiArray *array = widget ? pi_widget_array(widget) : nullptr;
    if (!array || !array->objects || !widget->first)
        return nullptr;
    const int at = sm_occ_to_elem(row, widget->first);
    if (at < 1 || at > widget->element_count)
        return nullptr;
    PiObject *object = &array->objects[at - 1];
    return object->element ? object : nullptr;
}

// The kind-9 text control for the cell, or null when its element has no window-layer record.
HWND text_editor(HWND grid, const GridEditRecord *record)
{
    auto *widget = static_cast<SmWidget *>(GRIDOGetQelColumnPointer(grid, record->column));
    PiObject *object = object_showing(widget, record->row);
    if (!object)
        return nullptr;
    PiObject *first = &pi_widget_array(widget)->objects[0];
    if (!object->driver_object)
        if (PiDriverProc driver = pi_get_driver())
            driver(PI_OP_FIELD_DATA_CREATE, 0, object);
    auto *field = static_cast<WcFieldRec *>(object->driver_object);
    if (!field || !field->form_record || field->window)
        return nullptr;
    const int32_t own_kind = object->kind, first_kind = first->kind;
    object->kind = first->kind = PI_KIND_SINGLE_LINE_TEXT;
    WcFieldData data{field, nullptr, object, pi_obj_fldno(object), nullptr};
    HWND window = mw_widget_create_window(PI_KIND_SINGLE_LINE_TEXT, &data);
    // Both keep the grid column's kind: text requests of the cell's element come to the grid,
    // which hands the editor the cell's occurrence (the element's own data need not hold it).
    first->kind = first_kind;
    object->kind = own_kind;
    if (!window)
        return nullptr;
    // The text control's own procedure back: the subclass comes once the control has it.
    const auto own = reinterpret_cast<WNDPROC>(field->saved_proc);
    field->saved_proc = 0;
    if (own)
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    // The cell's text as the grid shows it (the element's own may not be formatted for it yet).
    SetWindowTextA(window, without_trailing_blanks(record->text ? record->text : "").c_str());
    SetParent(window, record->parent);
    // In its cell the editor has no edge of its own: the cell's lines frame it, and an edge
    // would leave less than a line's height of a cell for the text, which it cut.
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    SetWindowLongPtrA(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_BORDER));
    const LONG_PTR ex_style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    SetWindowLongPtrA(window, GWL_EXSTYLE, ex_style & ~static_cast<LONG_PTR>(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    const int j = object->element && qi_elem_right_justified(object->element) ? 1 : 0;
    SetWindowPos(window, nullptr, record->left - j, record->top, record->width + j + 1, record->height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    if (j) {
        // Right-justified data is typed at its end: the caret goes past the data's length.
        const WPARAM length = static_cast<WPARAM>(qi_elem_length(object->element));
        SendMessageA(window, WC_MLM_SET_ANCHOR, length, 0);
        SendMessageA(window, WC_MLM_SET_CARET, length, 0);
        SendMessageA(window, WC_MLM_SCROLL_CARET, 0, 0);
    }
    cell_editor = CellEditor{grid, window, object, own_kind, nullptr};
    return window;
}

HWND make_editor(HWND grid, const GridEditRecord *record)
{
    if (!record || !record->parent)
        return nullptr;
    if (cell_editor.window && !IsWindow(cell_editor.window))
        cell_editor = CellEditor{};
    editing = GridCell{record->row, record->column};
    if (HWND window = text_editor(grid, record))
        return window;
    return plain_editor(grid, record);
}

// The control has its editor: the kind-9 control gets the layer's subclass (its own procedure
// kept in its record) with the focus watch in front of its own procedure, and the focus.
void editor_started(HWND grid)
{
    HWND window = GRIDOGetEditHandle(grid);
    if (!window || window != cell_editor.window)
        return;
    auto *field = static_cast<WcFieldRec *>(mw_get_prop(window, 0));
    if (!field)
        return;
    cell_editor.own_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editor_watch_proc)));
    field->saved_proc = static_cast<uintptr_t>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_control_subclass_proc)));
    wc_grid_focus_editor(grid);
}

// Editing ended: the cell's object is a grid column again, the window forgets its record and
// gets its own procedure back before the control destroys it.
void editor_released(HWND grid)
{
    HWND window = GRIDOGetEditHandle(grid);
    if (!window || window != cell_editor.window)
        return;
    if (auto *field = static_cast<WcFieldRec *>(mw_get_prop(window, 0))) {
        field->window = 0;
        field->saved_proc = 0;
        mw_remove_prop(window, 0);
    }
    if (cell_editor.own_proc)
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(cell_editor.own_proc));
    if (cell_editor.object)
        cell_editor.object->kind = PI_KIND_GRID_COLUMN;
    cell_editor = CellEditor{};
}

// A plain editor's text goes to the occurrence (a kind-9 editor's went through the screen
// manager as it was typed); an unchanged text is not stored again.
void store_edit(HWND grid, SmArea *area)
{
    HWND edit = GRIDOGetEditHandle(grid);
    if (!edit || edit == cell_editor.window)
        return;
    std::string text(size_t(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(edit, text.data(), int(text.size()))));
    char now[WC_GRID_TEXT_SIZE] = {};
    const char *shown = wc_grid_cell_text(area, editing.row, editing.column, now);
    if (shown && without_trailing_blanks(shown) == without_trailing_blanks(text))
        return;
    wc_grid_put_cell_text(area, editing.row, editing.column, text.c_str());
}

// A cell notification as the screen manager's mouse event; true when the message is swallowed.
bool cell_mouse_event(HWND grid, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (suppress)
        return false;
    const auto row = static_cast<int32_t>(lparam);
    auto column = static_cast<int32_t>((wparam >> 24) & 0xff);
    if (column == 255) {
        const DWORD at = GetMessagePos();
        POINT p{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
        ScreenToClient(grid, &p);
        GridCell cell{};
        if (GRIDOGetCellUnderPoint(grid, p.x, p.y, &cell))
            column = cell.column;
    }
    auto *widget = static_cast<SmWidget *>(GRIDOGetQelColumnPointer(grid, column));
    PiArray *array = widget ? pi_widget_array(widget) : nullptr;
    const bool right_press = message == GRIDM_CELL_PRESS && (wparam & 2);
    if (row == 0 || !array || !array->objects || !widget->first) {
        if (right_press) {
            wc_right_button_event(grid);
            return true;
        }
        return false;
    }
    WcGlobals *g = wc_globals();
    const bool list_box = widget->type == WT_LIST_BOX;
    const bool button = (wparam & 3) != 0;
    if (message == GRIDM_CELL_MOVE && (!list_box || !(g->flags & WC_FLAG_LEFT_PENDING) || !button))
        return false;
    PiMouseEvent event{};
    event.form = pi_screen_form(widget->head.owner);
    event.object = &array->objects[0];
    event.occurrence = row;
    int line = row - 1, offset = static_cast<int>((wparam >> 16) & 0xff), position = offset;
    qi_caret_pos_adjust(widget->first, &line, &position);
    if (position < offset)
        position++;
    event.column = position + 1;
    event.shift = (wparam & 4) ? 1 : 0;
    event.control = (wparam & 8) ? 1 : 0;
    if (message != GRIDM_CELL_RELEASE) {
        event.button[0] = (wparam & 1) ? 1 : 0;
        event.button[2] = (wparam & 2) ? 1 : 0;
    }
    switch (message) {
    case GRIDM_CELL_DBLCLICK:
        g->flags |= WC_FLAG_LEFT_PENDING;
        event.double_click = 1;
        break;
    case GRIDM_CELL_PRESS:
        if (right_press) {
            pi_post_click(&event);
            return true;
        }
        g->flags |= WC_FLAG_LEFT_PENDING;
        break;
    case GRIDM_CELL_RELEASE:
        g->flags &= ~WC_FLAG_LEFT_PENDING;
        break;
    default:
        break;
    }
    pi_mouse_event(&event);
    return false;
}

// Sends the grid a release at (-1, -1), which ends its capture without moving anything.
void synthetic_release(HWND grid)
{
    suppress = true;
    SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1));
    suppress = false;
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
    if (widget && widget->first && pi_put_pkt_4144_at(widget->head.owner, widget->first->field_no) == 0)
        last_heading[grid] = press.column;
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
        const char *text = wc_grid_cell_text(area, cell->row, cell->column, cell_text);
        if (cell->row <= kAskedRows)
            asked[{grid, cell->row, cell->column}] = text ? text : "";
        return reinterpret_cast<LRESULT>(text);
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
        if (suppress)
            return 0;
        PiArray *array = grid_column_array(grid, int32_t(LOWORD(lparam)));
        if (!array || !pi_grid_column_moved(array, int(HIWORD(lparam)) - 1))
            return 0;
        break;
    }
    case GRIDM_RESIZE_COLUMN: {
        if (suppress)
            return 0;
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
    case GRIDM_EDIT_STARTED: {
        const LRESULT answer = call_grid(grid, message, wparam, lparam);
        editor_started(grid);
        return answer;
    }
    case GRIDM_EDIT_ENDED:
        store_edit(grid, area);
        editor_released(grid);
        return 0;
    case GRIDM_EDIT_CANCELLED:
        editor_released(grid);
        return 0;
    case kEndEditLater:
        if (GRIDOGetEditHandle(grid) == reinterpret_cast<HWND>(lparam) && GetFocus() != reinterpret_cast<HWND>(lparam))
            GRIDOEndEdit(grid, 0);
        return 0;
    case GRIDM_END_CAPTURE:
        synthetic_release(grid);
        return 0;
    case GRIDM_CELL_PRESS:
    case GRIDM_CELL_DBLCLICK:
    case GRIDM_CELL_MOVE:
    case GRIDM_CELL_RELEASE:
        if (cell_mouse_event(grid, message, wparam, lparam))
            return 0;
        break;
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
        if (!suppress && track_heading(grid, area, wparam, short(LOWORD(lparam)), short(HIWORD(lparam))))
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
        std::erase_if(asked, [grid](const auto &entry) { return std::get<0>(entry.first) == grid; });
        last_heading.erase(grid);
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

int wc_grid_set_size(HWND grid, int width, int height)
{
    SmArea *area = wc_grid_area(grid);
    SmGrid *g = sm_grid_of(area);
    if (!g)
        return -2;
    RECT outer{};
    GetWindowRect(grid, &outer);
    if (width > 0 && height > 0) {
        if (width != outer.right - outer.left || height != outer.bottom - outer.top)
            SetWindowPos(grid, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    const uint32_t flags = GRIDOGetFlags(grid);
    if (width <= 0) {
        // The columns' widths as formatted, then the characters the grid shows beyond them.
        const bool three_d = (wc_globals()->flags & WC_FLAG_3D) != 0;
        width = (flags & GRIDF_VSCROLL_SHOWN) ? GetSystemMetrics(SM_CXVSCROLL) + 1 + (three_d ? 0 : 3) : 2;
        width += GRIDOGetColumnWidth(grid, 0);
        const int char_width = grid_char_width(grid);
        int remaining = sm_grid_shown_chars(area);
        for (int32_t c = 1; c <= GRIDOGetColumns(grid) && remaining > 0; c++) {
            auto *widget = static_cast<SmWidget *>(GRIDOGetQelColumnPointer(grid, c));
            const int length = widget ? widget->length : remaining;
            if (remaining < length) {
                width += remaining * char_width + 2;
                remaining = 0;
            } else {
                width += length * char_width + 5;
                remaining -= length;
            }
        }
        width += std::max(0, remaining) * char_width;
    }
    if (height <= 0) {
        // The rows the grid shows under its title row, and the horizontal bar when shown.
        const int32_t row_height = std::max<int32_t>(1, GRIDOGetRowHeight(grid, 1));
        height = std::max(1, g->onscreen_rows) * row_height + GRIDOGetRowHeight(grid, 0) + 3;
        if (flags & GRIDF_HSCROLL)
            height += GetSystemMetrics(SM_CYHSCROLL);
    }
    SetWindowPos(grid, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

namespace {

// Selections reach to the last row.
void extend_selections(HWND grid)
{
    for (int32_t i = 1; i <= GRIDOGetSelectionSize(grid); i++) {
        RECT cells{};
        if (GRIDOGetSelection(grid, &cells, i)) {
            cells.bottom = GRIDOGetRows(grid);
            GRIDOChangeSelection(grid, &cells, i);
        }
    }
}

} // namespace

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
    extend_selections(grid);
    return 0;
}

void wc_grid_apply_colors(HWND grid)
{
    SmArea *area = wc_grid_area(grid);
    auto *graph = const_cast<PiGraph *>(wc_grid_graph_of(grid));
    if (!graph && area)
        graph = pi_graph_of(area);
    const WcGraphRec *record = graph ? wc_graph_rec(graph) : nullptr;
    if (!record)
        return;
    GRIDOSetOutsideColor(grid, wc_graph_outside_colour(record));
    if (record->has_pen_color)
        GRIDOSetGridColor(grid, record->pen_color, record->pen_color);
    InvalidateRect(grid, nullptr, TRUE);
}

void wc_grid_form_colors(HWND form_window)
{
    if (!form_window)
        return;
    EnumChildWindows(
        form_window,
        [](HWND child, LPARAM) -> BOOL {
            if (GetDlgCtrlID(child) == WC_GRID_CONTROL_ID && wc_grid_area(child))
                wc_grid_apply_colors(child);
            return TRUE;
        },
        0);
}

void wc_grid_apply_changes(HWND grid, uint32_t bits, int width, int height)
{
    SmArea *area = wc_grid_area(grid);
    SmGrid *g = sm_grid_of(area);
    if (!g)
        return;
    if (bits & (64 | 256)) {
        // The rows follow the occurrences: the view's rows at least, and every held occurrence.
        int held = 0, width = 0;
        sm_grid_data_size(area, &held, &width);
        const int32_t target = g->max_occurrences == GRID_UNLIMITED ? std::max({1, g->onscreen_rows, held})
                                                                    : std::max(1, g->max_occurrences);
        const int32_t rows = GRIDOGetRows(grid);
        if (rows < target)
            GRIDOInsertRowsAfter(grid, rows, target - rows);
        else if (rows > target)
            GRIDORemoveRows(grid, target + 1, rows);
        extend_selections(grid);
    }
    if (bits & (128 | 512))
        GRIDOSetFixedColumns(grid, g->frozen_columns + 1);
    if (bits & 8192) {
        // Heights measured on a column of some width: an unbound first column is widened meanwhile.
        const bool unbound = GRIDOGetQelColumnPointer(grid, 1) == nullptr;
        const int32_t width1 = GRIDOGetColumnWidth(grid, 1);
        if (unbound)
            GRIDOSetColumnWidth(grid, 1, 14);
        if (g->column_titles)
            GRIDOUpdateRowHeight(grid, 0);
        const int32_t row_height = GRIDOUpdateRowHeight(grid, 1);
        if (row_height > 0 && row_height != GRIDOGetDefaultRowHeight(grid)) {
            GRIDOSetRowHeight(grid, -1, row_height);
            GRIDOSetDefaultRowHeight(grid, row_height);
        }
        if (unbound)
            GRIDOSetColumnWidth(grid, 1, width1);
        wc_grid_set_size(grid, width, height);
        wc_grid_apply_changes(grid, 64, width, height);
    }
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
    synthetic_release(capture);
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

int wc_grid_put_text(HWND grid, int32_t column, const PiTextOp *op)
{
    if (!wc_grid_area(grid) || !op || column < 1)
        return -2;
    HWND edit = GRIDOGetEditHandle(grid);
    if (edit && edit == cell_editor.window && cell_editor.grid == grid && editing.row == op->occurrence &&
        editing.column == column) {
        // The cell being edited: its text control shows the change, read from the occurrence as
        // the grid shows it (the element's own data need not hold it).
        char now[WC_GRID_TEXT_SIZE] = {};
        const char *shown = wc_grid_cell_text(wc_grid_area(grid), editing.row, editing.column, now);
        PiTextOp forwarded = *op;
        forwarded.object = cell_editor.object;
        forwarded.text = shown ? shown : "";
        return wc_driver_routines()->wc_field_put_text(PI_KIND_SINGLE_LINE_TEXT, &forwarded);
    }
    GRIDOInvalidateAndEraseCell(grid, op->occurrence, column);
    return 0;
}

void wc_grid_cells_in(HWND grid, int32_t width, int32_t height, int32_t *columns, int32_t *rows)
{
    SmArea *area = wc_grid_area(grid);
    if (!area)
        return;
    // The rows: one row height (measured on a column of some width) for every row.
    const bool unbound = GRIDOGetQelColumnPointer(grid, 1) == nullptr;
    const int32_t width1 = GRIDOGetColumnWidth(grid, 1);
    if (unbound)
        GRIDOSetColumnWidth(grid, 1, 14);
    const int32_t row_height = std::max<int32_t>(1, GRIDOUpdateRowHeight(grid, 1));
    if (unbound)
        GRIDOSetColumnWidth(grid, 1, width1);
    GRIDOSetRowHeight(grid, -1, row_height);
    const int32_t header = GRIDOGetRowHeight(grid, 0);
    *rows = std::max<int32_t>(1, (height - header - GetSystemMetrics(SM_CYHSCROLL)) / row_height);
    // The columns: the characters each column shows in what is left of the width.
    const int32_t average = grid_char_width(grid);
    int32_t left = width - 2 - GRIDOGetColumnWidth(grid, 0);
    if (GRIDOGetFlags(grid) & GRIDF_VSCROLL_SHOWN)
        left -= GetSystemMetrics(SM_CXVSCROLL) - 1;
    int32_t count = 0;
    for (int32_t c = 1; c <= GRIDOGetColumns(grid) && left > 0; c++) {
        const bool bound_column = GRIDOGetQelColumnPointer(grid, c) != nullptr;
        const int32_t shown = bound_column ? std::min(GRIDOGetColumnWidth(grid, c) - 5, left) : left;
        if (shown <= 0)
            continue;
        left -= shown;
        count += shown / average + 1;
    }
    if (left > 0)
        count += left / average;
    const int title = sm_grid_row_title_width(area);
    *columns = count + (title > 0 ? title + 1 : 0) + 2;
}

void wc_grid_focus_editor(HWND grid)
{
    HWND window = GRIDOGetEditHandle(grid);
    if (!window || window != cell_editor.window || GetFocus() == window)
        return;
    SetFocus(window);
    // Taking the focus reloads the control from its element, whose own data need not hold the
    // cell's occurrence: the cell's text again (the watch reads it from the occurrence).
    SetWindowTextA(window, "");
}

int wc_grid_edit_cell(HWND grid, int32_t *row, int32_t *column)
{
    HWND edit = GRIDOGetEditHandle(grid);
    if (!edit)
        return 0;
    *row = editing.row;
    *column = editing.column;
    return 1;
}

int32_t wc_grid_last_heading_click(HWND grid)
{
    const auto found = last_heading.find(grid);
    return found == last_heading.end() ? 0 : found->second;
}

std::string wc_grid_asked_text(HWND grid, int32_t row, int32_t column)
{
    const auto found = asked.find({grid, row, column});
    return found == asked.end() ? std::string() : found->second;
}

SmArea *wc_grid_area(HWND grid) { return grid ? static_cast<SmArea *>(GetPropA(grid, kGridProp)) : nullptr; }

HBRUSH wc_grid_last_brush(void) { return last_brush; }
