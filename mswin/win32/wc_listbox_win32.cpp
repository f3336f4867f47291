// List boxes (kind 3) as native "listbox" windows: the selection style by the element's group,
// the items filled from the field's occurrences with their selected state, and request 0x423,
// which hands the presentation layer the selected rows in memory it gives back.
#include "mswin/win32/wc_choice_win32.h"

#include <string>
#include <vector>

#include "manager/windows/sm_object_state.h"
#include "mswin/core/wc_choice_rules.h"
#include "mswin/core/wc_widget_kinds.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_memory.h"

namespace {

// MwListExt in the table's 36 bytes on 64-bit builds too.
#pragma pack(push, 4)
struct MwListExt {
    int32_t total;        // occurrences shown
    int32_t visible;      // rows the window shows
    int32_t saved_top;
    int32_t saved_caret;
    int32_t changed;      // selection-changed flags, taken by request 0x423
    int32_t item_width;
    int32_t row_height;
    HRGN pending;         // update region while drawing is held
};
#pragma pack(pop)
static_assert(sizeof(MwListExt) <= 36, "the widget-kind table's record size");

PiObject *list_object(const WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }
HWND list_hwnd(const WcFieldRec *field) { return field ? reinterpret_cast<HWND>(field->window) : nullptr; }

bool multiple_selection(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int list_style(WcFieldData *data, void **, uint32_t *style, int16_t *)
{
    PiObject *object = data ? static_cast<PiObject *>(data->object) : nullptr;
    const SmWidget *widget = object && object->element ? object->element->widget : nullptr;
    int group = WC_LIST_GROUP_NONE;
    if (widget && qi_widget_multi_select(widget))
        group = WC_LIST_GROUP_MULTIPLE;
    else if (widget && qi_widget_single_select(widget))
        group = WC_LIST_GROUP_SINGLE;
    *style |= wc_list_selection_style(group) | WS_VSCROLL | LBS_DISABLENOSCROLL;
    return 0;
}

int list_update(WcFieldRec *field, int created)
{
    HWND window = list_hwnd(field);
    PiObject *object = list_object(field);
    auto *ext = static_cast<MwListExt *>(field ? field->kind_data : nullptr);
    if (!window || !object || !ext)
        return 0;
    if (created) {
        HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, object);
        if (font && font != static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
            SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    } else {
        SendMessageA(window, LB_RESETCONTENT, 0, 0);
    }
    SmElement *element = object->element;
    SmScreen *screen = object->array ? pi_form_screen(object->array->form) : nullptr;
    const int total = element ? qi_elem_num_occurs(element) : 0;
    const bool multiple = multiple_selection(window);
    for (int occurrence = 1; occurrence <= total; occurrence++) {
        const char *text = pi_elem_text(2, object, occurrence);
        std::string item = text ? text : "";
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(occurrence - 1), reinterpret_cast<LPARAM>(item.c_str()));
        if (screen && sm_fld_is_selected(screen, element->field_no, occurrence) == 1) {
            if (multiple)
                SendMessageA(window, LB_SETSEL, TRUE, occurrence - 1);
            else
                SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(occurrence - 1), 0);
        }
    }
    const int top = object->array && object->array->first_shown_row > 0 ? object->array->first_shown_row : 0;
    SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    RECT item{}, client{};
    SendMessageA(window, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    GetClientRect(window, &client);
    ext->total = total;
    ext->item_width = item.right - item.left;
    ext->row_height = item.bottom - item.top;
    ext->visible = ext->row_height > 0 ? client.bottom / ext->row_height : 0;
    ext->pending = nullptr;
    return 0;
}

// Request 0x423: 0 collects the selected rows (1-based) and the change flags, 1 gives them back.
int list_get_selection(intptr_t free_it, void *data)
{
    auto *selection = static_cast<PiListSelection *>(data);
    if (!selection)
        return 0;
    if (free_it) {
        sm_ffree(selection->occurrences);
        selection->occurrences = nullptr;
        selection->count = 0;
        return 0;
    }
    selection->count = 0;
    selection->occurrences = nullptr;
    selection->anchor = 0;
    auto *object = static_cast<PiObject *>(selection->object);
    auto *field = object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr;
    HWND window = list_hwnd(field);
    if (!window)
        return 0;
    std::vector<int> rows;
    if (multiple_selection(window)) {
        const LRESULT count = SendMessageA(window, LB_GETSELCOUNT, 0, 0);
        if (count > 0) {
            rows.resize(static_cast<size_t>(count));
            rows.resize(static_cast<size_t>(std::max<LRESULT>(
                0, SendMessageA(window, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data())))));
        }
    } else {
        const LRESULT current = SendMessageA(window, LB_GETCURSEL, 0, 0);
        if (current >= 0)
            rows.push_back(static_cast<int>(current));
    }
    if (auto *ext = static_cast<MwListExt *>(field->kind_data)) {
        selection->anchor = ext->changed;
        ext->changed = 0;
    }
    if (rows.empty())
        return 0;
    auto *out = static_cast<int32_t *>(sm_zalloc(rows.size() * sizeof(int32_t)));
    if (!out)
        return 0; // no memory: nothing selected
    for (size_t i = 0; i < rows.size(); i++)
        out[i] = rows[i] + 1;
    selection->occurrences = out;
    selection->count = static_cast<int32_t>(rows.size());
    return 0;
}

} // namespace

extern "C" void wc_listboxes_install(WcDriverRoutines *r)
{
    wc_widget_kind_set_routines(3, list_style, list_update, nullptr);
    r->wc_list_get_selection = list_get_selection;
}
