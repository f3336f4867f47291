// Mouse events of field controls and the mapping between windows and screen objects. A mouse
// message of a field's control becomes the screen manager's mouse event (pi_mouse_event): the
// position in the field is read back from the control after its own procedure ran, so that a
// click puts the runtime's cursor where the control put its caret. The pending left press lives
// in the state bits of WcGlobals (wc_mouse_rules.h): a press whose release went to another
// window is released at the next idle check, so the screen manager never keeps a button down.
#include "mswin/win32/wc_controls_win32.h"

#include <windowsx.h>

#include "manager/widgets/tab_deck_edit.h"
#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/input/wc_mouse_rules.h"
#include "mswin/win32/wc_form_win32.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_mouse.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"

namespace {

int32_t double_click_flag = 0;
intptr_t first_mdi_id = 0;

int mouse_message(UINT message)
{
    switch (message) {
    case WM_MOUSEMOVE:
        return WC_MOUSE_MOVE;
    case WM_LBUTTONDOWN:
        return WC_MOUSE_LEFT_DOWN;
    case WM_LBUTTONUP:
        return WC_MOUSE_LEFT_UP;
    case WM_LBUTTONDBLCLK:
        return WC_MOUSE_LEFT_DOUBLE;
    case WM_RBUTTONDOWN:
        return WC_MOUSE_RIGHT_DOWN;
    default:
        return 0;
    }
}

PiForm *form_of(const WcFormRec *form) { return form ? static_cast<PiForm *>(form->form) : nullptr; }

// A release holding only the current screen's form.
void send_release_event()
{
    PiMouseEvent event{};
    event.form = pi_screen_form(pi_current_screen());
    pi_mouse_event(&event);
}

bool inside_client(HWND window, int x, int y)
{
    RECT client{};
    GetClientRect(window, &client);
    const POINT at{x, y};
    return PtInRect(&client, at) != 0;
}

// The text control's caret: column (offset in word wrap) and line.
int32_t text_caret(HWND window, int32_t *line)
{
    *line = 0;
    return static_cast<int32_t>(SendMessageA(window, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(line)));
}

// Position of the event by the kind of the control; false when the kind sends nothing for it.
bool fill_position(PiMouseEvent &event, int kind, HWND window, const WcMouseStep &step, UINT message)
{
    SmElement *element = event.object ? event.object->element : nullptr;
    switch (kind) {
    case PI_KIND_LIST_BOX: {
        const LRESULT caret = SendMessageA(window, LB_GETCARETINDEX, 0, 0);
        event.occurrence = caret == LB_ERR ? 0 : static_cast<int32_t>(caret) + 1;
        // A release in a selection list tells the screen manager that the selection changed.
        if (message == WM_LBUTTONUP && element && element->widget &&
            (qi_widget_single_select(element->widget) || qi_widget_multi_select(element->widget)))
            if (SmScreen *screen = pi_form_screen(event.form))
                pi_put_pkt_4140(screen, element->field_no);
        return true;
    }
    case PI_KIND_MULTILINE_TEXT:
        if (element && qi_elem_is_wordwrap(element)) {
            int32_t line = 0;
            event.offset = text_caret(window, &line);
            event.column = 0;
            event.occurrence = 0;
            return true;
        }
        [[fallthrough]];
    case PI_KIND_SINGLE_LINE_TEXT: {
        int32_t line = 0;
        event.column = text_caret(window, &line) + 1;
        event.occurrence = line + 1;
        return true;
    }
    case PI_KIND_OPTION_MENU:
        return step.post_click != 0;
    case PI_KIND_COMBO_BOX: {
        DWORD start = 0, end = 0;
        SendMessageA(window, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        event.column = static_cast<int32_t>(end) + 1;
        return true;
    }
    default:
        return true;
    }
}

} // namespace

extern "C" {

void wc_mouse_event(WcFormRec *form, WcFieldRec *field, HWND window, UINT message, WPARAM wparam, int x, int y)
{
    auto *object = field ? static_cast<PiObject *>(field->object) : nullptr;
    SmElement *element = object ? object->element : nullptr;
    if (element && element->widget && sm_obj_on_hidden_card(element->widget))
        return;
    const int kind = object ? pi_obj_kind(object) : 16;
    const int which = mouse_message(message);
    if (!which)
        return;
    WcGlobals *g = wc_globals();
    const WcMouseStep step = wc_mouse_step(&g->flags, &double_click_flag, which, static_cast<uint32_t>(wparam));
    if (!step.send)
        return;
    if (step.release_first)
        send_release_event();
    PiMouseEvent event{};
    event.form = form_of(form);
    event.object = object;
    event.double_click = step.double_click;
    for (int b = 0; b < 3; b++)
        event.button[b] = step.button[b];
    event.shift = (wparam & MK_SHIFT) ? 1 : 0;
    event.control = (wparam & MK_CONTROL) ? 1 : 0;
    // A release outside a control that does not edit text is no click on its field.
    const bool text_like = kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_SINGLE_LINE_TEXT || kind == PI_KIND_COMBO_BOX;
    if (message == WM_LBUTTONUP && !text_like && kind != PI_KIND_LIST_BOX && !inside_client(window, x, y))
        event.object = nullptr;
    if (event.object && !fill_position(event, kind, window, step, message))
        return;
    if (step.post_click)
        pi_post_click(&event);
    else
        pi_mouse_event(&event);
}

int wc_form_mouse_message(HWND window, UINT message, WPARAM wparam, int x, int y)
{
    auto *form = static_cast<PiForm *>(wc_find_by_window(WC_FORM_BY_WINDOW, window));
    const int which = mouse_message(message);
    if (!form || !which)
        return 0;
    WcGlobals *g = wc_globals();
    const WcMouseStep step = wc_mouse_step(&g->flags, &double_click_flag, which, static_cast<uint32_t>(wparam));
    if (!step.send)
        return 0;
    if (step.release_first)
        send_release_event();
    PiMouseEvent event{};
    event.form = form;
    event.double_click = step.double_click;
    for (int b = 0; b < 3; b++)
        event.button[b] = step.button[b];
    event.shift = (wparam & MK_SHIFT) ? 1 : 0;
    event.control = (wparam & MK_CONTROL) ? 1 : 0;
    // The point in the form's contents: the client point moved by the scroll offset.
    if (const WcFormRec *record = wc_form_rec_of_window(window)) {
        x += record->scroll_x;
        y += record->scroll_y;
    }
    const bool placed = pi_form_point_to_pos(form, x, y, &event) == 0;
    if (step.post_click) {
        pi_post_click(&event); // the popup key comes even from outside the form's grid
        return 1;
    }
    if (!placed)
        return 0;
    pi_mouse_event(&event);
    return 1;
}

int wc_mouse_event_from_control(HWND window)
{
    const LRESULT answer = SendMessageA(window, WM_USER + 103, 0, 0);
    const int part = static_cast<int16_t>(LOWORD(answer));
    const UINT message = HIWORD(answer);
    PiMouseEvent event{};
    event.form = pi_screen_form(pi_current_screen());
    event.row = 255;
    event.column = part;
    WcGlobals *g = wc_globals();
    switch (message) {
    case WM_LBUTTONDBLCLK:
        event.double_click = 1;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        g->flags |= WC_FLAG_LEFT_PENDING;
        event.button[0] = 1;
        break;
    case WM_LBUTTONUP:
        if (!(g->flags & WC_FLAG_LEFT_PENDING))
            return 1;
        g->flags &= ~WC_FLAG_LEFT_PENDING;
        break;
    default:
        break;
    }
    pi_mouse_event(&event);
    return 1;
}

void wc_mouse_send_release(void)
{
    WcGlobals *g = wc_globals();
    if (!(g->flags & WC_FLAG_LEFT_PENDING))
        return;
    g->flags &= ~WC_FLAG_LEFT_PENDING;
    double_click_flag = 0;
    send_release_event();
}

void wc_mouse_release_pending(void)
{
    const bool left_down = (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) & 0x8000) != 0;
    if (wc_mouse_release_due(&wc_globals()->flags, left_down ? 1 : 0)) {
        double_click_flag = 0;
        send_release_event();
    }
}

void wc_note_first_mdi_id(HWND window)
{
    if (!first_mdi_id && window)
        first_mdi_id = GetDlgCtrlID(window);
}

void wc_classify_window(HWND window, WcWindowClass *out)
{
    *out = WcWindowClass{};
    out->window = window;
    out->record_class = 13;
    if (!window || !IsWindow(window))
        return;
    char class_name[32] = "";
    GetClassNameA(window, class_name, sizeof class_name);
    const intptr_t id = static_cast<intptr_t>(GetWindowLongPtrA(window, GWLP_ID));
    out->control_class = wc_classify_control(id, first_mdi_id, class_name);
    switch (out->control_class) {
    case -4:
    case -3:
    case WC_WINDOW_LABEL:
    case WC_WINDOW_FIELD:
        out->record = mw_get_prop(window, 0);
        break;
    case WC_WINDOW_FORM:
    case WC_WINDOW_DYNAMIC:
    case -101:
    case -2:
    case -1:
        out->record = reinterpret_cast<void *>(GetWindowLongPtrA(window, 0));
        break;
    default:
        break;
    }
    if (!out->record) {
        out->control_class = 0;
        out->record_class = 0;
        return;
    }
    if (out->control_class == WC_WINDOW_FIELD) {
        auto *object = static_cast<PiObject *>(static_cast<WcFieldRec *>(out->record)->object);
        out->record_class = 2;
        out->object = object;
        SmElement *element = object ? object->element : nullptr;
        out->widget = element ? element->widget : nullptr;
        out->element_index = element ? qi_elem_index(element) - 1 : 0;
    } else if (out->control_class > WC_WINDOW_FIELD) {
        out->object = *static_cast<void **>(out->record);
    } else if (out->control_class == WC_WINDOW_LABEL) {
        out->record_class = 8;
        out->object = *static_cast<void **>(out->record);
    } else if (out->control_class == WC_WINDOW_FORM || out->control_class == WC_WINDOW_DYNAMIC) {
        out->record_class = 0;
        out->object = static_cast<WcFormRec *>(out->record)->form;
    }
}

SmElement *wc_field_of_control(HWND window)
{
    if (!window || GetDlgCtrlID(window) <= 0)
        return nullptr;
    const auto *field = static_cast<const WcFieldRec *>(mw_get_prop(window, 0));
    const auto *object = field ? static_cast<const PiObject *>(field->object) : nullptr;
    return object ? object->element : nullptr;
}

SmWidget *wc_widget_of_control(HWND window)
{
    SmElement *element = wc_field_of_control(window);
    return element ? element->widget : nullptr;
}

} // extern "C"
