// The field requests that change a control after it was made: its text read again (0x41d, a
// label's mnemonic among others), right or left justification (0x41e), the kind's update after
// an attribute change (0x41f), a range of word-wrapped text replaced (0x424), and the line
// requests of word-wrapped text (0xc13 line bounds, 0xc14 lines up or down), with the pixel
// sizes taken back to character cells (0xc10) and the help-hook entry (0xc0e).
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"
#include "mswin/win32/wc_mltext_win32.h"

#include <algorithm>
#include <string>

#include "mswin/core/forms/wc_cells.h"
#include "mswin/core/forms/wc_field_size.h"
#include "mswin/core/paint/wc_edge3d.h"
#include "mswin/win32/wc_grid_win32.h"
#include "mswin/core/forms/wc_grid_cells.h"
#include "platform/grid/grido32.h"
#include "present/core/pi_access.h"
#include "present/core/pi_units.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/objects/pi_graph.h"
#include "present/objects/pi_label.h"
#include "vnt/pi_changes.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_install.h"

namespace field_requests {

PiObject *object_of(void *data) { return static_cast<PiObject *>(data); }

WcFieldRec *field_of(PiObject *object) { return object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr; }

HWND window_of(const WcFieldRec *field)
{
    HWND window = field ? reinterpret_cast<HWND>(field->window) : nullptr;
    return window && IsWindow(window) ? window : nullptr;
}

bool text_kind(int kind) { return kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_SINGLE_LINE_TEXT; }

// 0x41d: the element's text is set again, a label's with its mnemonic, a tab card's as its title.
int refresh_text(intptr_t, void *data)
{
    PiObject *object = object_of(data);
    WcFieldRec *field = field_of(object);
    if (!object || !field)
        return -2;
    HWND window = window_of(field);
    if (!window)
        return -2;
    if (text_kind(pi_obj_kind(object)))
        wc_field_text_update(field);
    else
        SetWindowTextA(window, wc_field_text_escaped(object).c_str());
    return 0;
}

// The caret at the data's end (right-justified) or its start, and in view.
void caret_to_edge(HWND window, PiObject *object, bool right)
{
    const WPARAM at = right && object->element ? static_cast<WPARAM>(qi_elem_length(object->element)) : 0;
    SendMessageA(window, WC_MLM_SET_ANCHOR, at, 0);
    SendMessageA(window, WC_MLM_SET_CARET, at, 0);
    SendMessageA(window, WC_MLM_SCROLL_CARET, 0, 0);
}

// 0x41e (argument 1 right-justified, 0 left): a static's alignment style, a text control's
// ES_RIGHT with its caret at the matching end; a grid column lays its grid out again.
int set_right_justify(intptr_t right, void *data)
{
    PiObject *object = object_of(data);
    const int kind = pi_obj_kind(object);
    if (kind == PI_KIND_GRID_COLUMN) {
        if (HWND grid = wc_grid_window_of_object(object)) {
            wc_grid_column_setup(grid);
            InvalidateRect(grid, nullptr, TRUE);
            return 0;
        }
        return -2;
    }
    HWND window = window_of(field_of(object));
    if (!window)
        return -2;
    LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
    if (kind == PI_KIND_STATIC_TEXT) {
        style = right ? (style & ~static_cast<LONG_PTR>(SS_LEFTNOWORDWRAP)) | SS_RIGHT
                      : (style & ~static_cast<LONG_PTR>(SS_RIGHT)) | SS_LEFTNOWORDWRAP;
        SetWindowLongPtrA(window, GWL_STYLE, style);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    if (!text_kind(kind))
        return 0;
    style = right ? style | ES_RIGHT : style & ~static_cast<LONG_PTR>(ES_RIGHT);
    SetWindowLongPtrA(window, GWL_STYLE, style);
    InvalidateRect(window, nullptr, TRUE);
    caret_to_edge(window, object, right != 0);
    return 0;
}

// 0x41f: as 0x415, the kind's update routine after an attribute change.
int kind_update_attrs(void *data)
{
    const WcDriverRoutines *r = wc_driver_routines();
    return r->wc_field_kind_update ? r->wc_field_kind_update(data) : -2;
}

// 0x424: the characters start..end of a word-wrapped text become the inserted ones.
int wrap_replace(void *data)
{
    const auto *op = static_cast<const PiWrapOp *>(data);
    HWND window = op ? window_of(field_of(object_of(op->object))) : nullptr;
    if (!window)
        return -2;
    const std::string text = op->text && op->inserted > 0 ? std::string(op->text, static_cast<size_t>(op->inserted)) : "";
    return wc_wrap_replace_text(window, text.c_str(), op->start, op->end);
}

// The text control of a word-wrapped array, from the array's window-layer record (the word the
// presentation layer's selection keys hand over).
HWND wrap_window(void *array_record)
{
    const auto *record = static_cast<const WcArrayRec *>(array_record);
    const auto *array = record ? static_cast<const PiArray *>(record->array) : nullptr;
    return array && array->objects ? window_of(field_of(&array->objects[0])) : nullptr;
}

// 0xc13 (argument 0 the start, 1 the end without a trailing blank): the bound of the wrapped
// line holding the offset, or -2 when the text is not word-wrapped.
int line_bounds(intptr_t which, void *data)
{
    struct Request {
        void *array_record;
        int32_t offset;
    };
    const auto *request = static_cast<const Request *>(data);
    HWND window = request ? wrap_window(request->array_record) : nullptr;
    if (!window)
        return -2;
    int32_t start = 0, end = 0;
    const int status = wc_wrap_window_line_bounds(window, which ? 1 : 0, request->offset, &start, &end);
    if (status != 0)
        return status;
    return which ? end : start;
}

// 0xc14: the offset some lines up or down at the same pixel column; 0 with the offset written.
int offset_by_lines(intptr_t from_first_visible, void *data)
{
    struct Request {
        void *array_record;
        int32_t offset;
        int32_t lines;
    };
    auto *request = static_cast<Request *>(data);
    HWND window = request ? wrap_window(request->array_record) : nullptr;
    if (!window)
        return -2;
    int32_t out = request->offset;
    const int status = wc_wrap_window_offset_by_lines(window, from_first_visible ? 1 : 0, request->lines,
                                                      request->offset, &out);
    if (status == 0)
        request->offset = out;
    return status;
}

// Widths of a window's text in the font selected into the display context.
struct Measure {
    HDC dc;
};

int32_t measure_text(void *context, const char *text, int32_t count)
{
    SIZE size{};
    GetTextExtentPoint32A(static_cast<Measure *>(context)->dc, text, count, &size);
    return size.cx;
}

WcCellMetrics metrics_of(HDC dc)
{
    WcCellMetrics m{};
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    m.average_width = std::max<int32_t>(1, tm.tmAveCharWidth);
    m.widest_width = std::max<int32_t>(1, tm.tmMaxCharWidth);
    m.line_height = std::max<int32_t>(1, tm.tmHeight + tm.tmExternalLeading);
    m.tm_height = std::max<int32_t>(1, tm.tmHeight);
    m.overhang = tm.tmOverhang;
    m.border = GetSystemMetrics(SM_CXBORDER);
    m.vscroll_width = GetSystemMetrics(SM_CXVSCROLL);
    m.hscroll_height = GetSystemMetrics(SM_CYHSCROLL);
    m.dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
    m.dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    if (const auto *check = static_cast<const WcCheckmarkMetrics *>(wc_globals()->checkmark_metrics)) {
        m.checkbox_width = check->box_width;
        m.margin_width = check->margin_x;
        m.margin_height = check->margin_y;
    }
    return m;
}

std::string window_text(HWND window)
{
    char text[256] = "";
    if (window)
        GetWindowTextA(window, text, sizeof text);
    return text;
}

// 0xc10: how many character cells (grid columns) and rows a widget, label or grid area of a
// pixel size holds. The answer is always 0; columns and rows stay 0 when it cannot be told.
int point_to_cell(void *data)
{
    auto *fit = static_cast<PiCellFitRecord *>(data);
    if (!fit || !fit->object)
        return 0;
    HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic);
    if (!dc)
        return 0;
    WcCellsRequest request{};
    request.width = fit->width;
    request.height = fit->height;
    request.measure = measure_text;
    HFONT font = nullptr;
    std::string text;
    switch (fit->reference_kind) {
    case PI_FIT_WIDGET: {
        auto *object = static_cast<PiObject *>(fit->object);
        WcFieldRec *field = field_of(object);
        HWND window = window_of(field);
        request.reference_kind = WC_CELLS_WIDGET;
        request.widget_kind = pi_obj_kind(object);
        const LONG_PTR style = window ? GetWindowLongPtrA(window, GWL_STYLE) : 0;
        request.vertical_bar = (style & WS_VSCROLL) ? 1 : 0;
        request.horizontal_bar = (style & WS_HSCROLL) ? 1 : 0;
        request.three_d = field && field->form_record && (field->form_record->flags & WC_FORM_3D) ? 1 : 0;
        request.size_option = (wc_field_compat(pr_qel7_word()) & WC_COMPAT_MIR420_WIDGET_SIZE) ? 1 : 0;
        text = window_text(window);
        font = mw_get_widget_font(WC_FONT_KIND_FIELD, object);
        break;
    }
    case PI_FIT_LABEL: {
        auto *label = static_cast<PiLabel *>(fit->object);
        request.reference_kind = WC_CELLS_LABEL;
        const auto *record = static_cast<const WcLabelRec *>(label->driver_object);
        HWND window = record ? reinterpret_cast<HWND>(record->window) : nullptr;
        text = window_text(window);
        font = window ? reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)) : nullptr;
        break;
    }
    case PI_FIT_AREA: {
        auto *graph = static_cast<PiGraph *>(fit->object);
        HWND grid = wc_grid_window_of(graph);
        if (!grid)
            return 0; // only a grid area counts its columns and rows
        int32_t rows = 0, columns = 0;
        wc_grid_cells_in(grid, fit->width, fit->height, &columns, &rows);
        fit->columns = columns;
        fit->rows = rows;
        return 0;
    }
    default:
        return 0;
    }
    request.text = text.c_str();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    Measure measure{dc};
    request.measure_context = &measure;
    const WcCellMetrics metrics = metrics_of(dc);
    int32_t columns = 0, rows = 0;
    wc_pixels_to_cells(&request, &metrics, &columns, &rows);
    if (old)
        SelectObject(dc, old);
    fit->columns = columns;
    fit->rows = rows;
    return 0;
}

// 0xc0e: the help viewer's routine for the help hook.
int help_hook_record(void *data)
{
    if (auto *entry = static_cast<FuncEntry *>(data)) {
        entry->name = nullptr;
        entry->function = reinterpret_cast<SmFunc>(sm_dynatext_help_hook);
        entry->language = SM_LANG_C;
        entry->options = 0;
    }
    return 1;
}

} // namespace field_requests

extern "C" void wc_driver_fill_field_requests(WcDriverRoutines *r)
{
    using namespace field_requests;
    r->wc_field_refresh_text = refresh_text;
    r->wc_field_set_readonly = set_right_justify;
    r->wc_field_kind_update_attrs = kind_update_attrs;
    r->wc_wrap_replace_text = wrap_replace;
    r->wc_wrap_line_bounds = line_bounds;
    r->wc_wrap_offset_by_lines = offset_by_lines;
    r->wc_point_to_cell = point_to_cell;
    r->wc_help_hook_record = help_hook_record;
}
