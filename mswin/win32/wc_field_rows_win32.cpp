// Field requests on the rows, selection state, colours and size of a field's control: rows
// inserted and deleted (0x406), the rows shown (0x40a) and their height (0x40c), the selected
// state of buttons and list rows (0x40f), redrawing held while rows change (0x410, 0x421), the
// top row (0x411), a column scrolled into view (0x412), colours rebuilt (0x413), the window
// resized (0x414) and the kind's refresh (0x415); the edits of a word-wrapped text (0x424) and
// its line requests (0xc13, 0xc14), answered by the control that wrapped it. List boxes are
// driven with the system's own list messages; grid columns answer through the grid widget.
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_choice_win32.h"

#include <algorithm>
#include <string>

#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_changes.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_axhook.h"

namespace {

constexpr int kUnsupported = -14;
constexpr char kFreezeProperty[] = "vntfreeze";

PiObject *object_of(void *data) { return static_cast<PiObject *>(data); }

WcFieldRec *field_of(PiObject *object) { return object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr; }

HWND window_of(PiObject *object)
{
    const WcFieldRec *field = field_of(object);
    HWND window = field ? reinterpret_cast<HWND>(field->window) : nullptr;
    return window && IsWindow(window) ? window : nullptr;
}

std::string trimmed(const char *text)
{
    std::string out = text ? text : "";
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

bool multiple_selection(HWND list) { return (GetWindowLongPtrA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

void list_select(HWND list, int row, bool selected)
{
    if (multiple_selection(list)) {
        if ((SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(row), 0) > 0) != selected)
            SendMessageA(list, LB_SETSEL, selected ? TRUE : FALSE, row);
    } else if (selected && SendMessageA(list, LB_GETCURSEL, 0, 0) != row) {
        SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    }
}

// 0x406: count > 0 inserts that many rows of the text before the occurrence, < 0 deletes.
int insert_delete_rows(intptr_t count, void *data)
{
    auto *op = static_cast<PiRowOp *>(data);
    PiObject *object = op ? object_of(op->object) : nullptr;
    HWND window = window_of(object);
    if (!window)
        return 0;
    const int at = std::max(0, op->occurrence - 1);
    switch (pi_obj_kind(object)) {
    case PI_KIND_LIST_BOX: {
        if (field_of(object)->kind_data)
            return wc_list_insert_delete(field_of(object), op->occurrence, static_cast<int>(count), op->text);
        const std::string text = trimmed(op->text);
        if (count < 0)
            for (intptr_t i = 0; i < -count; i++)
                SendMessageA(window, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
        else
            for (intptr_t i = 0; i < count; i++)
                SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
        return 0;
    }
    case PI_KIND_MULTILINE_TEXT:
        return wc_text_insert_delete_lines(field_of(object), at + 1, static_cast<int>(count));
    default:
        return 0;
    }
}

// 0x40a: the first row shown (from 0) and how many are shown.
int get_scroll_rows(void *data)
{
    auto *shown = static_cast<PiShownRows *>(data);
    PiObject *object = shown ? object_of(shown->object) : nullptr;
    HWND window = window_of(object);
    if (!window)
        return -2;
    switch (pi_obj_kind(object)) {
    case PI_KIND_LIST_BOX: {
        shown->first = static_cast<int32_t>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
        RECT client{};
        GetClientRect(window, &client);
        const int height = static_cast<int>(SendMessageA(window, LB_GETITEMHEIGHT, 0, 0));
        shown->count = height > 0 ? (client.bottom - client.top) / height : 0;
        return 0;
    }
    case PI_KIND_MULTILINE_TEXT:
        if (const WcMltext *text = wc_mltext_of(window)) {
            shown->first = wc_text_first_visible_line(field_of(object));
            shown->count = text->visible_lines;
            return 0;
        }
        return -2;
    default:
        return -2;
    }
}

// 0x40c (argument: the kind): a list's row height, a text's line height.
int get_row_height(intptr_t kind, void *data)
{
    HWND window = window_of(object_of(data));
    if (!window)
        return -2;
    if (kind == PI_KIND_LIST_BOX)
        return static_cast<int>(SendMessageA(window, LB_GETITEMHEIGHT, 0, 0));
    if (kind == PI_KIND_MULTILINE_TEXT)
        if (const WcMltext *text = wc_mltext_of(window))
            return text->line_height;
    return -2;
}

// 0x40f: checked state of buttons, selection of a list row.
int set_selected(intptr_t selected, void *data)
{
    auto *op = static_cast<PiRowOp *>(data);
    PiObject *object = op ? object_of(op->object) : nullptr;
    HWND window = window_of(object);
    if (!window)
        return 0;
    switch (pi_obj_kind(object)) {
    case PI_KIND_CHECK_BOX:
    case PI_KIND_RADIO_BUTTON:
    case PI_KIND_TOGGLE_BUTTON:
        return wc_button_set_held(field_of(object), selected ? 1 : 0);
    case PI_KIND_LIST_BOX:
        if (field_of(object)->kind_data)
            return wc_list_set_item_selected(field_of(object), std::max(0, op->occurrence - 1), selected != 0);
        list_select(window, std::max(0, op->occurrence - 1), selected != 0);
        return 0;
    default:
        return 0;
    }
}

// 0x410, 0x421: nested suspensions of a list's drawing.
int list_freeze(intptr_t suspend, void *data)
{
    PiObject *object = object_of(data);
    HWND window = window_of(object);
    if (!window || pi_obj_kind(object) != PI_KIND_LIST_BOX)
        return 0;
    if (field_of(object)->kind_data)
        return wc_list_redraw_suspend(suspend ? 1 : 0, field_of(object));
    intptr_t depth = reinterpret_cast<intptr_t>(GetPropA(window, kFreezeProperty));
    if (suspend) {
        if (depth++ == 0)
            SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    } else if (depth > 0 && --depth == 0) {
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(window, nullptr, TRUE);
    }
    if (depth)
        SetPropA(window, kFreezeProperty, reinterpret_cast<HANDLE>(depth));
    else
        RemovePropA(window, kFreezeProperty);
    return 0;
}

// 0x411: the row at the top.
int set_top_row(intptr_t row, void *data)
{
    PiObject *object = object_of(data);
    HWND window = window_of(object);
    if (!window)
        return -2;
    switch (pi_obj_kind(object)) {
    case PI_KIND_LIST_BOX:
        if (field_of(object)->kind_data)
            return wc_list_scroll_to(field_of(object), static_cast<int>(row));
        SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        return 0;
    case PI_KIND_MULTILINE_TEXT: {
        // Word-wrapped controls lack ES_AUTOHSCROLL: their lines are not the field's rows.
        const int first = static_cast<int>(SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0));
        if (row != first && (GetWindowLongPtrA(window, GWL_STYLE) & ES_AUTOHSCROLL))
            SendMessageA(window, EM_LINESCROLL, 0, static_cast<LPARAM>(row - first));
        return 0;
    }
    default:
        return 0;
    }
}

// 0x412: the columns from the given one on are brought into view.
int show_row(intptr_t column, void *data)
{
    PiObject *object = object_of(data);
    HWND window = window_of(object);
    if (!window)
        return -2;
    const int kind = pi_obj_kind(object);
    if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) || wc_edit_has_selection(window, kind))
        return 0;
    SmElement *element = object->element;
    if (kind == PI_KIND_LIST_BOX) {
        TEXTMETRICA metrics{};
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        const int width = std::max<int>(1, metrics.tmAveCharWidth);
        const int current = (width + 2 * GetScrollPos(window, SB_HORZ)) / (2 * width);
        // Straight to the class procedure: the control's own scroll is no user's scroll.
        const auto saved = reinterpret_cast<WNDPROC>(field_of(object)->saved_proc);
        const WPARAM scroll = MAKEWPARAM(SB_THUMBPOSITION, column * width);
        if (current != column && saved)
            CallWindowProcA(saved, window, WM_HSCROLL, scroll, 0);
        else if (current != column)
            SendMessageA(window, WM_HSCROLL, scroll, 0);
        return 0;
    }
    if (kind != PI_KIND_MULTILINE_TEXT && kind != PI_KIND_SINGLE_LINE_TEXT)
        return kUnsupported;
    if (element && qi_elem_is_wordwrap(element))
        return kUnsupported;
    int32_t line = 0;
    if (GetFocus() == window)
        SendMessageA(window, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&line));
    else
        line = static_cast<int32_t>(SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int shown = element ? qi_elem_onscreen_len(element) : 0;
    const int length = element ? qi_elem_length(element) : 0;
    const int far_column = std::min<int>(static_cast<int>(column) + shown, length);
    for (int at : {far_column, static_cast<int>(column)}) {
        SendMessageA(window, WC_MLM_SET_ANCHOR, static_cast<WPARAM>(at), line);
        SendMessageA(window, WC_MLM_SET_CARET, static_cast<WPARAM>(at), line);
        SendMessageA(window, WC_MLM_SCROLL_CARET, 0, 0);
    }
    return 0;
}

// 0x413: both brush pairs made again from the object's colours, then repainted.
int update_colors(intptr_t, void *data)
{
    PiObject *object = object_of(data);
    WcFieldRec *field = field_of(object);
    if (!field || pi_obj_kind(object) == PI_KIND_GRID_COLUMN)
        return 0;
    wc_field_make_brushes(field);
    // An ActiveX control hears its new ambient colours.
    if (pi_obj_kind(object) == PI_KIND_ACTIVEX)
        mw_ax_ambient_colors_changed(field);
    // A list repaints its rows (kept for later while its drawing is suspended).
    if (pi_obj_kind(object) == PI_KIND_LIST_BOX && field->kind_data)
        wc_list_invalidate_rows(field, -1, 0);
    else if (HWND window = window_of(object))
        InvalidateRect(window, nullptr, TRUE);
    return 0;
}

// The kind's own refresh, or the text of a control without one.
int kind_update(WcFieldRec *field)
{
    const WidgetKindDesc *row = wc_widget_kind_find(pi_obj_kind(static_cast<PiObject *>(field->object)));
    if (row && row->update)
        return row->update(field, 0);
    wc_field_text_update(field);
    return 0;
}

// 0x414: the window takes the computed size; lists and texts lay their rows out again.
int resize(void *data)
{
    auto *op = static_cast<PiResizeOp *>(data);
    PiObject *object = op ? object_of(op->object) : nullptr;
    HWND window = window_of(object);
    if (!window)
        return 0;
    int16_t width = 0, height = 0;
    pi_field_size(object, &width, &height);
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return pi_obj_shows_array(object) ? kind_update(field_of(object)) : 0;
}

// 0x415 (argument: the data length): the kind's refresh.
int update_kind(void *data)
{
    PiObject *object = object_of(data);
    if (!window_of(object))
        return -2;
    return kind_update(field_of(object));
}

// 0x424: a range of a word-wrapped text was replaced; the control wraps its lines again.
int wrap_replace(void *data)
{
    auto *op = static_cast<PiWrapOp *>(data);
    HWND window = op ? window_of(object_of(op->object)) : nullptr;
    if (!window)
        return -2;
    return wc_wrap_replace_text(window, op->text, op->start, op->end);
}

// The text window of the array a line request names.
HWND wrap_window(const PiWrapLines *request)
{
    const auto *record = request ? static_cast<const WcArrayRec *>(request->widget) : nullptr;
    const auto *array = record ? static_cast<const PiArray *>(record->array) : nullptr;
    return array ? window_of(pi_array_first_obj(array)) : nullptr;
}

// 0xc13 (argument 0: the start, 1: the end): the wrapped line holding the offset, as the control
// wrapped it; the end leaves out the blank or newline that ends the line.
int wrap_line_bounds(intptr_t which, void *data)
{
    auto *request = static_cast<PiWrapLines *>(data);
    int32_t start = 0, end = 0;
    const int answer = wc_wrap_window_line_bounds(wrap_window(request), 1, request ? request->offset : 0, &start, &end);
    if (answer != 0)
        return answer;
    return which ? end : start;
}

// 0xc14 (argument 1: from the first line shown): the offset some lines away at the same pixel
// column.
int wrap_move_lines(intptr_t from_first_visible, void *data)
{
    auto *request = static_cast<PiWrapLines *>(data);
    int32_t moved = 0;
    const int answer = wc_wrap_window_offset_by_lines(wrap_window(request), from_first_visible != 0,
                                                      request ? request->lines : 0, request ? request->offset : 0,
                                                      &moved);
    if (answer == 0)
        request->offset = moved;
    return answer;
}

} // namespace

extern "C" void wc_driver_fill_field_rows(WcDriverRoutines *r)
{
    r->wc_field_insert_delete_rows = insert_delete_rows;
    r->wc_field_get_scroll_rows = get_scroll_rows;
    r->wc_field_get_row_height = get_row_height;
    r->wc_field_set_selected = set_selected;
    r->wc_field_list_freeze = list_freeze;
    r->wc_field_set_top_row = set_top_row;
    r->wc_field_show_row = show_row;
    r->wc_field_update_colors = update_colors;
    r->wc_field_resize = resize;
    r->wc_field_kind_update = update_kind;
    r->wc_wrap_replace_text = wrap_replace;
    r->wc_wrap_line_bounds = wrap_line_bounds;
    r->wc_wrap_offset_by_lines = wrap_move_lines;
}
