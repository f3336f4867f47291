// Text widgets on the layer's own text control ("KWOBBmultitext"): kind 4 shows every occurrence
// of a field as one line of one window, kind 9 one element's text. The control never holds the
// field's data: the style routine hands it a creation record whose callbacks read the lines (or,
// word-wrapped, the text) from the screen manager and let it move a mouse position to where the
// field can hold the caret. Lines inserted or deleted in the field reach the control as 0x506.
// Combo boxes and text widgets are offered as drop targets through a slot the drag-and-drop
// layer fills.
#include "mswin/win32/wc_choice_win32.h"

#include <algorithm>
#include <cstring>

#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_memory.h"

namespace {

// Kind 4's record: the line total (occurrences - 1), the lines shown and their height.
struct TextData {
    int32_t total;
    int32_t visible;
    int32_t line_height;
};
static_assert(sizeof(TextData) <= 12, "the widget-kind table's record size");

constexpr char kDropProperty[] = "vntdrop";

WcDropRegisterFn drop_register = nullptr;
WcDropRevokeFn drop_revoke = nullptr;

HWND text_hwnd(const WcFieldRec *field) { return field ? reinterpret_cast<HWND>(field->window) : nullptr; }
PiObject *text_object(const WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }

// Kinds whose one line is the element's whole text.
bool single_line_kind(int kind) { return kind == PI_KIND_SINGLE_LINE_TEXT || kind == PI_KIND_GRID_COLUMN; }

// Lines of kind 4: the occurrences in use, and at least the rows the widget shows. Rows shown
// but not yet in use must be lines too: the screen manager writes into them, and the control
// would put a line past its last at the end of the last one.
int text_lines(SmElement *element)
{
    return std::max(qi_elem_num_occurs(element), element->widget ? qi_widget_elem_count(element->widget) : 0);
}

bool in_editor(const PiObject *object)
{
    SmScreen *screen = object && object->array ? pi_form_screen(object->array->form) : nullptr;
    return screen && pi_screen_in_editor(screen);
}

// The control's line fetch: the display text of one occurrence (kind 4) or of the element, as
// it stands, at most the data length and the width asked for.
int32_t text_fetch(void *context, int32_t line, char *buffer, int32_t width)
{
    auto *object = static_cast<PiObject *>(context);
    SmElement *element = object ? object->element : nullptr;
    if (!element || !buffer || width <= 0)
        return 0;
    const char *text = single_line_kind(pi_obj_kind(object)) ? pi_elem_text(2, object, 0)
                                                             : pi_elem_text(QI_VALUE_ELEMENT_OCC, element, line + 1);
    if (!text)
        return 0;
    const int32_t count = std::min<int32_t>({width, qi_elem_length(element), static_cast<int32_t>(std::strlen(text))});
    std::memcpy(buffer, text, static_cast<size_t>(std::max<int32_t>(0, count)));
    return std::max<int32_t>(0, count);
}

// Word wrap: the field's text from an offset.
int32_t text_read(void *context, int32_t offset, char *buffer, int32_t max)
{
    auto *object = static_cast<PiObject *>(context);
    if (!object || !object->element || !buffer || max <= 0)
        return 0;
    int length = max;
    const char *text = qi_wrap_text(object->element, offset, &length);
    if (!text || length <= 0)
        return 0;
    const int32_t count = std::min<int32_t>(length, max);
    std::memcpy(buffer, text, static_cast<size_t>(count));
    return count;
}

// A mouse position moved to where the field can hold the caret. The single line of kind 9 (and
// a grid cell) is the element itself: the screen manager knows it as line -1.
void text_filter(void *context, int32_t *line, int32_t *column)
{
    auto *object = static_cast<PiObject *>(context);
    if (!object || !object->element || !line || !column)
        return;
    const bool single = single_line_kind(pi_obj_kind(object));
    int at_line = single && *line == 0 ? -1 : *line;
    int at_column = *column;
    qi_caret_pos_adjust(object->element, &at_line, &at_column);
    *line = single && at_line == -1 ? 0 : at_line;
    *column = at_column;
}

int text_style(WcFieldData *data, void **create_param, uint32_t *style, int16_t *)
{
    auto *object = data ? static_cast<PiObject *>(data->object) : nullptr;
    WcFieldRec *field = data ? data->field : nullptr;
    SmElement *element = object ? object->element : nullptr;
    if (!object || !field || !element)
        return -1;
    const int kind = pi_obj_kind(object);
    const bool multiline = kind == PI_KIND_MULTILINE_TEXT;
    const bool wrapped = qi_elem_is_wordwrap(element) != 0;
    if (multiline && field->kind_data)
        *static_cast<TextData *>(field->kind_data) = TextData{};
    if (multiline && wrapped)
        *style &= ~static_cast<uint32_t>(WS_HSCROLL | ES_AUTOHSCROLL);
    auto *create = static_cast<WcMltextCreate *>(sm_zalloc(sizeof(WcMltextCreate)));
    if (!create)
        return -1;
    create->reserved = sizeof(WcMltextCreate);
    create->initial_last_line = multiline ? std::max(0, text_lines(element) - 1) : 0;
    create->fetch = wrapped ? nullptr : text_fetch;
    create->read = wrapped ? text_read : nullptr;
    create->filter = text_filter;
    create->context = object;
    create->chars_per_line = std::max(1, qi_elem_length(element));
    create->owner_window = reinterpret_cast<void **>(&field->window);
    int32_t options = 0;
    if (field->form_record && (field->form_record->flags & WC_FORM_3D))
        options |= 0x1;
    if (wrapped)
        options |= WC_MLOPT_WORDWRAP;
    // Scroll bars greyed while everything fits.
    SmWidget *widget = element->widget;
    if (multiline && !wrapped && qi_widget_shift_flag(widget)) {
        options |= WC_MLBAR_DISABLE << WC_MLOPT_HBAR_SHIFT;
        *style |= WS_HSCROLL;
    }
    if (multiline && qi_widget_scroll_flag(widget)) {
        options |= WC_MLBAR_DISABLE << WC_MLOPT_VBAR_SHIFT;
        *style |= WS_VSCROLL;
    }
    if (qi_elem_right_justified(element))
        *style |= ES_RIGHT;
    create->options = options;
    *create_param = create;
    return 0;
}

int text_update(WcFieldRec *field, int created)
{
    HWND window = text_hwnd(field);
    PiObject *object = text_object(field);
    SmElement *element = object ? object->element : nullptr;
    if (!window || !element)
        return 0;
    const int kind = pi_obj_kind(object);
    const int length = qi_elem_length(element);
    // The font came with the window; a refresh may bring a new data length.
    if (!created)
        SendMessageA(window, WC_MLM_SET_CPL, static_cast<WPARAM>(length), 0);
    if (kind == PI_KIND_MULTILINE_TEXT && field->kind_data) {
        auto *data = static_cast<TextData *>(field->kind_data);
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        RECT text{};
        SendMessageA(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
        data->line_height = metrics.tmHeight;
        data->visible = metrics.tmHeight > 0 ? (text.bottom - text.top) / metrics.tmHeight : 0;
        data->total = std::max(0, text_lines(element) - 1);
    }
    // A refresh shows the field's data as it is now.
    if (!created)
        if (WcMltext *model = wc_mltext_of(window)) {
            if (model->flags & WC_MLF_WORDWRAP)
                wc_wrap_reset(model);
            else
                wc_mltext_fetch_visible(model, 0, model->visible_lines);
        }
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    if (qi_elem_right_justified(element)) {
        SendMessageA(window, WC_MLM_SET_ANCHOR, static_cast<WPARAM>(length), 0);
        SendMessageA(window, WC_MLM_SET_CARET, static_cast<WPARAM>(length), 0);
        SendMessageA(window, WC_MLM_SCROLL_CARET, 0, 0);
    }
    if (created && !in_editor(object))
        wc_drop_target_register(window);
    return 0;
}

void text_release(WcFieldRec *field) { wc_drop_target_revoke(text_hwnd(field)); }

} // namespace

extern "C" {

void wc_drop_target_set_slot(WcDropRegisterFn register_fn, WcDropRevokeFn revoke_fn)
{
    drop_register = register_fn;
    drop_revoke = revoke_fn;
}

int wc_drop_target_register(HWND window)
{
    if (!window || !drop_register || GetPropA(window, kDropProperty))
        return -1;
    if (FAILED(drop_register(window)))
        return -1;
    SetPropA(window, kDropProperty, reinterpret_cast<HANDLE>(1));
    return 0;
}

void wc_drop_target_revoke(HWND window)
{
    if (!window || !RemovePropA(window, kDropProperty))
        return;
    if (drop_revoke)
        drop_revoke(window);
}

int wc_text_insert_delete_lines(WcFieldRec *field, int line, int count)
{
    HWND window = text_hwnd(field);
    if (!window)
        return -2;
    SendMessageA(window, WC_MLM_LINES_CHANGED, static_cast<WPARAM>(line - 1), static_cast<LPARAM>(count));
    if (auto *data = static_cast<TextData *>(field->kind_data);
        data && pi_obj_kind(text_object(field)) == PI_KIND_MULTILINE_TEXT)
        data->total += count;
    return 0;
}

int wc_text_first_visible_line(const WcFieldRec *field)
{
    HWND window = text_hwnd(field);
    if (!window)
        return -1;
    const int first = static_cast<int>(SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0));
    if (GetWindowLongPtrA(window, GWL_STYLE) & ES_AUTOHSCROLL)
        return first;
    // Word-wrapped: the control's lines are not the field's; the line of its first character.
    PiObject *object = text_object(field);
    const int offset = static_cast<int>(SendMessageA(window, EM_LINEINDEX, static_cast<WPARAM>(first), 0));
    int line = 0, column = 0;
    if (!object || !object->element || offset < 0 || qi_ww_offset_to_line(object->element, offset, &line, &column) != 0)
        return first;
    return column > 0 ? line : line - 1;
}

int wc_text_report_view(WcFieldRec *field)
{
    HWND window = text_hwnd(field);
    PiObject *object = text_object(field);
    if (!window || !object)
        return -2;
    if (!(GetWindowLongPtrA(window, GWL_STYLE) & ES_AUTOHSCROLL))
        return 0;
    const WcMltext *text = wc_mltext_of(window);
    const int lines = text ? std::max(1, text->visible_lines) : 1;
    pi_array_set_shown_rows(object, wc_text_first_visible_line(field), lines);
    return 0;
}

void wc_texts_install(void)
{
    for (int kind : {PI_KIND_MULTILINE_TEXT, PI_KIND_SINGLE_LINE_TEXT})
        wc_widget_kind_set_routines(kind, text_style, text_update, text_release);
}

} // extern "C"
