// Field widgets as native child windows of their form: the window-layer record of a presentation
// object (request 0x402, freed by 0x403), its window made from the widget-kind table (0x400, gone
// with 0x401), its size, position and visibility (0x407-0x409, 0x40d, 0x418, 0x419) and the text
// written into it (0x40e). A kind whose class is not registered yet gets no window (-1), never
// half of one. The record hangs on its window as the "extoff" property.
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"

#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/paint/wc_color_names.h"
#include "mswin/core/paint/wc_edge3d.h"
#include "mswin/core/forms/wc_field_size.h"
#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/core/paint/wc_draw.h"
#include "screen/objects/edit_fields.h"
#include "vnt/pr_compat.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_changes.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_memory.h"

namespace {


PiObject *field_object(void *data) { return static_cast<PiObject *>(data); }

WcFieldRec *field_record(PiObject *object)
{
    return object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr;
}

HWND field_hwnd(const WcFieldRec *field) { return field ? reinterpret_cast<HWND>(field->window) : nullptr; }

// A tab card's widget has no window: its size, position and text are its tab and page's.
SmWidget *card_widget_of(PiObject *object)
{
    SmWidget *widget = object && object->array ? object->array->widget : nullptr;
    return widget && widget->type == WT_TAB_CARD ? widget : nullptr;
}

bool class_registered(const char *name)
{
    WNDCLASSA info{};
    return GetClassInfoA(wc_instance(), name, &info) || GetClassInfoA(nullptr, name, &info);
}

// The text an element shows, without the blanks that fill it to its length.
std::string element_text(PiObject *object)
{
    const char *text = pi_elem_text(2, object, 0);
    std::string out = text ? text : "";
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// A label's text: every "&" doubled, so that none becomes a mnemonic by accident.
std::string escaped_label(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += '&';
        out += c;
    }
    return out;
}

// A control's label with the mnemonic its widget names (edit 56): an "&" before that character.
std::string escaped_with_mnemonic(PiObject *object, const std::string &text)
{
    const char *shown = object ? pi_elem_text(2, object, 0) : nullptr;
    const int at = object && object->element && shown ? field_data_start(object->element, shown) : -1;
    if (at < 0 || at >= static_cast<int>(text.size()))
        return escaped_label(text);
    std::vector<char> out(text.size() * 2 + 2, '\0');
    wc_menu_escape_label(text.c_str(), out.data(), at);
    return out.data();
}

bool edit_kind(int kind) { return kind == 4 || kind == 9; }

const WcFieldDdeSlots *dde_slots = nullptr;
WcAppHookFn app_hook = nullptr;

} // namespace

extern "C" const WcFieldDdeSlots *wc_field_dde_slots(void) { return dde_slots; }
extern "C" void wc_field_set_dde_slots(const WcFieldDdeSlots *slots) { dde_slots = slots; }

extern "C" void wc_field_text_update(WcFieldRec *field)
{
    auto *object = static_cast<PiObject *>(field->object);
    const int kind = pi_obj_kind(object);
    const std::string text = element_text(object);
    HWND window = field_hwnd(field);
    // A text control holds the field's data length on a line.
    if (edit_kind(kind) && object->element)
        SendMessageA(window, WC_MLM_SET_CPL, static_cast<WPARAM>(qi_elem_length(object->element)), 0);
    SetWindowTextA(window, edit_kind(kind) ? text.c_str() : escaped_with_mnemonic(object, text).c_str());
}

std::string wc_field_text_escaped(PiObject *object) { return escaped_with_mnemonic(object, element_text(object)); }

extern "C" void wc_field_make_brushes(WcFieldRec *field)
{
    auto *object = static_cast<PiObject *>(field->object);
    const WcColorSource *source = wc_color_source_win32();
    wc_color_brush_pair_release(source, 1, &field->foreground_pair);
    wc_color_brush_pair_release(source, 1, &field->background_pair);
    field->foreground = field->background = 0;
    const char *foreground = nullptr, *background = nullptr;
    int flags = 0;
    void *inherit = nullptr;
    pi_obj_colors(object, &foreground, &background, &flags, &inherit);
    // Colour names of the colour map come as the colours the window system knows; each answer
    // is used before the next is asked for.
    uint32_t part_flags = wc_color_map_part(&foreground, static_cast<uint32_t>(flags), 1);
    if (wc_color_brush_pair_for_spec(source, foreground, 1, part_flags, 1, &field->foreground_pair, inherit))
        field->foreground = field->foreground_pair.exact.color;
    part_flags = wc_color_map_part(&background, static_cast<uint32_t>(flags), 0);
    if (wc_color_brush_pair_for_spec(source, background, 1, part_flags, 0, &field->background_pair,
                                     inherit ? inherit : field->form_record))
        field->background = field->background_pair.exact.color;
}

namespace {

void field_set_font(PiObject *object, HWND window)
{
    HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, object);
    if (font && font != static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// The font numbers a widget's size is computed from.
WcFieldMetrics field_metrics(PiObject *object)
{
    WcFieldMetrics m{};
    int a = 0, h = 0, c = 0;
    mw_font_metrics(WC_FONT_KIND_FIELD, object, &a, &h, &c);
    m.char_width = a;
    m.line_height = h;
    m.widest = c;
    m.text_height = h;
    if (HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, object)) {
        HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic);
        HGDIOBJ old = dc ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA tm{};
        if (dc && GetTextMetricsA(dc, &tm))
            m.text_height = tm.tmHeight;
        if (dc)
            SelectObject(dc, old);
    }
    if (const auto *check = static_cast<const WcCheckmarkMetrics *>(wc_globals()->checkmark_metrics)) {
        m.check_width = check->box_width;
        m.margin_width = check->margin_x;
        m.margin_height = check->margin_y;
    }
    m.border_x = GetSystemMetrics(SM_CXBORDER);
    m.border_y = GetSystemMetrics(SM_CYBORDER);
    m.vscroll_width = GetSystemMetrics(SM_CXVSCROLL);
    m.hscroll_height = GetSystemMetrics(SM_CYHSCROLL);
    return m;
}

int field_ext_create(void *data)
{
    PiObject *object = field_object(data);
    if (!object)
        return -1;
    auto *field = static_cast<WcFieldRec *>(sm_zalloc(sizeof(WcFieldRec)));
    if (!field)
        return -1;
    field->own_size = sizeof(WcFieldRec);
    field->array_record = object->array ? object->array->driver_object : nullptr;
    field->object = object;
    field->form_record = object->array ? wc_form_rec(object->array->form) : nullptr;
    wc_field_make_brushes(field);
    object->driver_object = field;
    return 0;
}

int array_data_create(void *data)
{
    auto *array = static_cast<PiArray *>(data);
    if (!array)
        return -1;
    auto *record = static_cast<WcArrayRec *>(sm_zalloc(sizeof(WcArrayRec)));
    if (!record)
        return -1;
    record->own_size = sizeof(WcArrayRec);
    record->array = array;
    record->form_record = wc_form_rec(array->form);
    array->driver_object = record;
    return 0;
}

int array_data_destroy(void *data)
{
    auto *array = static_cast<PiArray *>(data);
    if (!array || !array->driver_object)
        return 0;
    sm_ffree(array->driver_object);
    array->driver_object = nullptr;
    return 0;
}

int field_ext_destroy(void *data)
{
    PiObject *object = field_object(data);
    WcFieldRec *field = field_record(object);
    if (!field)
        return 0;
    const WcColorSource *source = wc_color_source_win32();
    wc_color_brush_pair_release(source, 1, &field->foreground_pair);
    wc_color_brush_pair_release(source, 1, &field->background_pair);
    if (HWND window = field_hwnd(field))
        mw_remove_prop(window, 0);
    // The DDE layer's items point at the record's link: they go before it.
    if (dde_slots && dde_slots->released)
        dde_slots->released(field);
    sm_ffree(field->kind_data);
    sm_ffree(field);
    object->driver_object = nullptr;
    return 0;
}

int field_create(intptr_t kind, void *data)
{
    // A grid column has no window of its own: its grid's window shows it (bound when the grid's
    // window is made). Its object stays, so that its cells' changes and mouse events reach it.
    if (kind == PI_KIND_GRID_COLUMN)
        return field_record(field_object(data)) ? 0 : -1;
    PiObject *object = field_object(data);
    WcFieldRec *field = field_record(object);
    if (!field)
        return -1;
    WcFieldData field_data{field, nullptr, object, pi_obj_fldno(object), nullptr};
    HWND window = mw_widget_create_window(static_cast<int>(kind), &field_data);
    if (!window)
        return -1;
    SmScreen *screen = object->array && object->array->form ? object->array->form->screen : nullptr;
    // An ActiveX control's own windows are subclassed by its container, which relays their mouse
    // to the tooltip itself: the tooltip must not subclass them a second time.
    if (!screen || !pi_screen_in_editor(screen)) {
        if (kind == PI_KIND_ACTIVEX)
            wc_tooltip_add_window_tree_plain(window);
        else
            wc_tooltip_add_window_tree(window);
    }
    if (object->array && pi_array_show_on_create(object->array) && !pi_obj_is_hidden(object))
        ShowWindow(window, SW_SHOW);
    // The field's DDE link made again (or its saved link restored); it stays with the record.
    if (dde_slots && dde_slots->created)
        dde_slots->created(field);
    return 0;
}

int field_destroy(intptr_t form_closing, void *data)
{
    PiObject *object = field_object(data);
    WcFieldRec *field = field_record(object);
    if (!field)
        return 0;
    if (form_closing && field->form_record)
        field->form_record->flags |= WC_FORM_TEARDOWN;
    if (HWND window = field_hwnd(field))
        wc_tooltip_remove_window_tree(window);
    wc_widget_destroy_window(field);
    return 0;
}

int field_compute_size(intptr_t kind, void *data)
{
    auto *request = static_cast<PiSizeRecord *>(data);
    auto *object = request ? field_object(request->object) : nullptr;
    if (!object)
        return -2;
    const WcFieldMetrics metrics = field_metrics(object);
    WcFieldShape shape{};
    shape.kind = static_cast<int32_t>(kind);
    shape.columns = request->width;
    shape.rows = request->height;
    WcFieldRec *field = field_record(object);
    shape.three_d = field && field->form_record && (field->form_record->flags & WC_FORM_3D);
    shape.data_length = object->element ? qi_elem_onscreen_len(object->element) : 0;
    int32_t width = request->width, height = request->height;
    if (wc_field_compute_size(&shape, &metrics, wc_field_compat(pr_qel7_word()), &width, &height) != 0) {
        int w = 0, h = 0;
        wc_button_natural_size(field, metrics.char_width, metrics.line_height, shape.columns, &w, &h);
        width = w;
        height = h;
    }
    request->width = width;
    request->height = height;
    return 0;
}

int field_get_size(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    if (SmWidget *card = pair ? card_widget_of(field_object(pair->object)) : nullptr)
        return wc_tabcard_page_size(card, &pair->x, &pair->y);
    HWND window = pair ? field_hwnd(field_record(field_object(pair->object))) : nullptr;
    if (!window)
        return -2;
    int16_t width = 0, height = 0;
    wc_window_get_size(window, &width, &height);
    pair->x = width;
    // An option menu made 2 pixels lower (mir420_widget_size) reads back its presentation size.
    pair->y = static_cast<int16_t>(wc_combo_height_adjust(pi_obj_kind(field_object(pair->object)),
                                                          wc_field_compat(pr_qel7_word()), 0, height));
    return 0;
}

int field_get_position(intptr_t relative, void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    if (SmWidget *card = pair && !relative ? card_widget_of(field_object(pair->object)) : nullptr)
        return wc_tabcard_page_origin(card, &pair->x, &pair->y);
    HWND window = pair ? field_hwnd(field_record(field_object(pair->object))) : nullptr;
    if (!window)
        return -2;
    int16_t x = 0, y = 0;
    wc_window_get_position(window, &x, &y);
    if (relative) {
        // From the form window's client origin to its outer corner.
        HWND parent = GetParent(window);
        RECT outer{};
        POINT origin{0, 0};
        GetWindowRect(parent, &outer);
        ClientToScreen(parent, &origin);
        x = static_cast<int16_t>(x + origin.x - outer.left);
        y = static_cast<int16_t>(y + origin.y - outer.top);
    }
    pair->x = x;
    pair->y = y;
    return 0;
}

int field_move(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    HWND window = pair ? field_hwnd(field_record(field_object(pair->object))) : nullptr;
    if (!window)
        return -2;
    wc_window_move(window, pair->x, pair->y);
    return 0;
}

// Request 0x40e. The slice from start to end goes to the control as a copy: the request's text
// belongs to the caller and is never written into.
int field_put_text(intptr_t kind, void *data)
{
    if (kind == PI_KIND_GRID_COLUMN)
        return wc_grid_field_text(data); // a grid column has no window of its own
    auto *op = static_cast<PiTextOp *>(data);
    PiObject *object = op ? field_object(op->object) : nullptr;
    if (SmWidget *card = card_widget_of(object))
        return wc_tabcard_update_tab(card, op->text);
    HWND window = field_hwnd(field_record(object));
    if (!window || !op->text)
        return -2;
    const int start = op->start < 0 ? 0 : op->start;
    // Only the characters up to the end offset are read: the buffer need not go further.
    const size_t known = op->end >= 0 ? strnlen(op->text, static_cast<size_t>(op->end) + 1) : 0;
    const std::string slice = static_cast<size_t>(start) < known ? std::string(op->text + start, known - start) : "";
    switch (kind) {
    case 4:
        HideCaret(window);
        SendMessageA(window, WC_MLM_SET_ANCHOR, start, op->occurrence - 1);
        SendMessageA(window, WC_MLM_SET_CARET, op->end + 1, op->occurrence - 1);
        SendMessageA(window, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(slice.c_str()));
        ShowCaret(window);
        return 0;
    case 9:
        HideCaret(window);
        SendMessageA(window, EM_SETSEL, start, op->end + 1);
        SendMessageA(window, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(slice.c_str()));
        ShowCaret(window);
        return 0;
    case 5:
        wc_optmenu_put_text(field_record(object), op->text);
        return 0;
    case 14:
        wc_combo_edit_replace(field_record(object), op->text);
        return 0;
    case 3:
        // A list's row of the occurrence; without the list's record, its label as before.
        if (wc_list_replace_item(field_record(object), op->occurrence - 1, op->text) == 0)
            return 0;
        [[fallthrough]];
    default: {
        std::string label = op->text;
        while (!label.empty() && label.back() == ' ')
            label.pop_back();
        SetWindowTextA(window, escaped_with_mnemonic(object, label).c_str());
        return 0;
    }
    }
}

// Request 0x40e as a whole: other programs' advise loops on the field are fed its new text.
int field_put_text_and_advise(intptr_t kind, void *data)
{
    const int rc = field_put_text(kind, data);
    auto *op = static_cast<PiTextOp *>(data);
    WcFieldRec *field = rc == 0 && op ? field_record(field_object(op->object)) : nullptr;
    if (field && dde_slots && dde_slots->text_written)
        dde_slots->text_written(field);
    return rc;
}

int field_show(intptr_t hide, void *data)
{
    HWND window = field_hwnd(field_record(field_object(data)));
    if (!window)
        return -2;
    ShowWindow(window, hide ? SW_HIDE : SW_SHOW);
    return 0;
}

int field_unhide(void *data)
{
    PiObject *object = field_object(data);
    HWND window = field_hwnd(field_record(object));
    if (!window)
        return -2;
    if (!pi_obj_is_hidden(object))
        ShowWindow(window, SW_SHOW);
    return 0;
}

int field_get_origin(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    if (!pair || !field_hwnd(field_record(field_object(pair->object))))
        return -2;
    pair->x = pair->y = 0;
    return 0;
}

} // namespace

extern "C" {

HWND mw_widget_create_window(int kind, WcFieldData *data)
{
    const WidgetKindDesc *row = wc_widget_kind_find(kind);
    WcFieldRec *field = data ? data->field : nullptr;
    if (!row || !row->class_name || !field || !field->form_record || !class_registered(row->class_name))
        return nullptr;
    auto *object = static_cast<PiObject *>(data->object);
    HWND parent = wc_form_hwnd(field->form_record);
    if (!parent)
        return nullptr;
    if (row->data_size) {
        field->kind_data = sm_zalloc(row->data_size);
        if (!field->kind_data)
            return nullptr;
    }
    int16_t width = 0, height = 0;
    pi_field_size(object, &width, &height);
    const uint32_t compat = wc_field_compat(pr_qel7_word());
    height = static_cast<int16_t>(wc_combo_height_adjust(kind, compat, 1, height));
    int16_t size[2] = {width, height};
    DWORD style = row->base_style | WS_CHILD | WS_CLIPSIBLINGS;
    DWORD ex_style = 0;
    void *param = nullptr;
    uint32_t bits = style;
    bool create = !row->style || row->style(data, &param, &bits, size) == 0;
    style = bits;
    if (create && (field->form_record->flags & WC_FORM_3D) && (style & WS_BORDER)) {
        // The sizes of old releases: lists, texts and ActiveX sites on 3-D forms.
        const int array_kind = object->array ? pi_obj_kind(pi_array_first_obj(object->array)) : kind;
        int32_t w = size[0], h = size[1], border = 1;
        if (wc_widget_create_adjust(array_kind, compat, &w, &h, &border)) {
            ex_style = WS_EX_CLIENTEDGE;
            if (!border)
                style &= ~WS_BORDER;
            size[0] = static_cast<int16_t>(w);
            size[1] = static_cast<int16_t>(h);
        }
    }
    HWND window = create ? CreateWindowExA(ex_style, row->class_name, "", style, 0, 0, size[0], size[1], parent,
                                           reinterpret_cast<HMENU>(static_cast<intptr_t>(data->field_number)),
                                           wc_instance(), param)
                         : nullptr;
    sm_ffree(param);
    if (!window) {
        sm_ffree(field->kind_data);
        field->kind_data = nullptr;
        return nullptr;
    }
    field->window = reinterpret_cast<uintptr_t>(window);
    mw_set_prop(window, 0, field);
    field_set_font(object, window);
    if (row->update)
        row->update(field, 1);
    else
        wc_field_text_update(field);
    wc_call_app_hook(WC_APP_HOOK_WIDGET_MADE, window, field);
    field->saved_proc = static_cast<uintptr_t>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_control_subclass_proc)));
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_WIDGET_WINDOW, reinterpret_cast<intptr_t>(window), object);
    return window;
}

void wc_set_app_hook(WcAppHookFn hook) { app_hook = hook; }

void wc_call_app_hook(int code, HWND window, void *record)
{
    if (app_hook)
        app_hook(code, window, record);
}

void wc_widget_destroy_window(WcFieldRec *field)
{
    if (!field)
        return;
    wc_call_app_hook(WC_APP_HOOK_WIDGET_GONE, field_hwnd(field), field);
    if (HWND window = field_hwnd(field))
        DestroyWindow(window);
    field->window = 0;
    sm_ffree(field->kind_data);
    field->kind_data = nullptr;
}

int wc_window_get_size(HWND window, int16_t *width, int16_t *height)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    *width = static_cast<int16_t>(rect.right - rect.left);
    *height = static_cast<int16_t>(rect.bottom - rect.top);
    return 0;
}

int wc_window_get_position(HWND window, int16_t *x, int16_t *y)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    HWND parent = GetParent(window);
    POINT at{rect.left, rect.top};
    ScreenToClient(parent, &at);
    const WcFormRec *form = wc_form_rec_of_window(parent);
    *x = static_cast<int16_t>(at.x + (form ? form->scroll_x : 0));
    *y = static_cast<int16_t>(at.y + (form ? form->scroll_y : 0));
    return 0;
}

int wc_window_move(HWND window, int x, int y)
{
    if (!window)
        return 0;
    const WcFormRec *form = wc_form_rec_of_window(GetParent(window));
    SetWindowPos(window, nullptr, x - (form ? form->scroll_x : 0), y - (form ? form->scroll_y : 0), 0, 0,
                 SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
    return 0;
}

// Request 0x425: the part of a field's occurrences its window shows, back to its array.
int field_sync_scroll_pos(intptr_t kind, void *data)
{
    if (kind == PI_KIND_GRID_COLUMN)
        return wc_grid_report_view(data);
    if (kind != PI_KIND_MULTILINE_TEXT)
        return -14;
    WcFieldRec *field = field_record(field_object(data));
    return field ? wc_text_report_view(field) : -2;
}

void wc_driver_fill_fields(WcDriverRoutines *r)
{
    r->wc_field_ext_create = field_ext_create;
    r->wc_field_ext_destroy = field_ext_destroy;
    r->wc_array_data_create = array_data_create;
    r->wc_array_data_destroy = array_data_destroy;
    r->mw_field_create = field_create;
    r->wc_field_destroy_window = field_destroy;
    r->mw_field_compute_size = field_compute_size;
    r->wc_field_get_size = field_get_size;
    r->wc_field_get_position = field_get_position;
    r->wc_field_move = field_move;
    r->wc_field_put_text = field_put_text_and_advise;
    r->wc_field_show = field_show;
    r->wc_field_unhide = field_unhide;
    r->wc_field_get_origin = field_get_origin;
    r->wc_field_sync_scroll_pos = field_sync_scroll_pos;
    // Typing asks the field's edit control for its selection: served with the windows.
    wc_driver_fill_edit_selection(r);
    wc_driver_fill_caret(r);
    wc_driver_fill_field_rows(r);
    wc_driver_fill_field_units(r);
    wc_driver_fill_field_requests(r);
    wc_control_procs_install();
}

} // extern "C"
