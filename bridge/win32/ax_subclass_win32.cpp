// The control's own windows, subclassed (ax_site_win32.h): a control's windows are not the
// runtime's, so what the runtime must see of them is routed here: focus into and out of the
// control, mouse messages for the tooltip, clicks and keys that must first bring the widget's
// screen and field forward, and those a modal screen above must not let through.
//
// Property 0 ("extoff") of a subclassed window is the widget's WcFieldRec, property 1 ("fncoff")
// the procedure it replaced; children the control makes or destroys later follow through
// WM_PARENTNOTIFY.
#include "bridge/win32/ax_site_win32.h"

#include "manager/widgets/tab_deck_edit.h"
#include "mswin/win32/wc_win32.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"

#include <commctrl.h>

namespace {

constexpr unsigned char kNoFieldEntry = 0x2; // in the element's third bits byte

SmAxControlSite *site_of(WcFieldRec *field) { return ax_site_of_field(field); }


// Every screen above the widget's own on the window stack lets input through (a sibling);
// a modal one does not.
bool screens_above_let_through(SmScreen *screen)
{
    for (SmScreen *at = pi_window_stack_top(); at && at != screen; at = pi_screen_next(at))
        if (!(at->flags & SCR_SIBLING))
            return false;
    return true;
}

bool on_hidden_card(WcFieldRec *field)
{
    auto *object = static_cast<PiObject *>(field->object);
    SmWidget *widget = object && object->array ? object->array->widget : nullptr;
    return widget && sm_obj_on_hidden_card(widget);
}

LRESULT call_previous(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto previous = reinterpret_cast<WNDPROC>(mw_get_prop(window, 1));
    return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                    : DefWindowProcA(window, message, wparam, lparam);
}

void relay_to_tooltip(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND tooltip = reinterpret_cast<HWND>(wc_globals()->tooltip_window);
    if (!tooltip)
        return;
    MSG relayed{window, message, wparam, lparam, 0, {0, 0}};
    SendMessageA(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

// A key or button for the control: 1 to pass it on, 0 to swallow it.
bool route_input(WcFieldRec *field, UINT message)
{
    SmScreen *screen = ax_screen_of(field);
    if (!screens_above_let_through(screen))
        return false;
    if (on_hidden_card(field))
        return false;
    auto *object = static_cast<PiObject *>(field->object);
    SmElement *element = object ? object->element : nullptr;
    SmWidget *widget = object && object->array ? object->array->widget : nullptr;
    SmScreen *top = pi_window_stack_top();
    const bool current = top == screen && top && top->current_element && top->current_element->widget == widget;
    if (current || message == WM_LBUTTONUP)
        return true;
    if (top != screen)
        pi_put_pkt_4132(screen);
    if (element && (element->bits[2] & kNoFieldEntry))
        return false;
    PiObjRef ref{0, object, 0};
    ref.kind = 2;
    pi_put_pkt_4131(0, &ref);
    return true;
}

} // namespace

void mw_ax_subclass_child(HWND window, WcFieldRec *field)
{
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == mw_ax_child_wndproc)
        return;
    mw_set_prop(window, 0, field);
    mw_set_prop(window, 1, reinterpret_cast<void *>(GetWindowLongPtrA(window, GWLP_WNDPROC)));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_ax_child_wndproc));
}

void mw_ax_unsubclass_child(HWND window)
{
    void *previous = mw_get_prop(window, 1);
    if (!previous)
        return;
    mw_remove_prop(window, 1);
    mw_remove_prop(window, 0);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

namespace {

// A window of the control that lost its record (a control that clears its windows' properties)
// while the focus moves within the control: the record is set again. Its procedure is still
// ours and property 1 still names the one it replaced, so only the record is missing.
void resubclass(HWND window, WcFieldRec *field) { mw_set_prop(window, 0, field); }

BOOL CALLBACK subclass_one(HWND window, LPARAM field)
{
    mw_ax_subclass_child(window, reinterpret_cast<WcFieldRec *>(field));
    return TRUE;
}

} // namespace

void mw_ax_subclass_children(WcFieldRec *field)
{
    SmAxControlSite *site = site_of(field);
    if (!site || !site->window)
        return;
    SmScreen *screen = ax_screen_of(field);
    if (screen && pi_screen_in_editor(screen))
        return;
    EnumChildWindows(site->window, subclass_one, reinterpret_cast<LPARAM>(field));
}

LRESULT CALLBACK mw_ax_child_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!mw_get_prop(window, 1))
        return DefWindowProcA(window, message, wparam, lparam);
    WcFieldRec *field = mw_ax_find_site(window);
    SmAxControlSite *site = site_of(field);
    switch (message) {
    case WM_DESTROY: {
        LRESULT answer = call_previous(window, message, wparam, lparam);
        mw_ax_unsubclass_child(window);
        return answer;
    }
    case WM_SETFOCUS:
        if (site)
            site->focus_in(false);
        break;
    case WM_KILLFOCUS: {
        HWND next = reinterpret_cast<HWND>(wparam);
        WcFieldRec *next_field = next ? mw_ax_find_site(next) : nullptr;
        if (site && (!next || next_field != field))
            site->focus_out();
        else if (field && next_field == field && !mw_get_prop(window, 0))
            resubclass(window, field);
        break;
    }
    case WM_PARENTNOTIFY:
        if (LOWORD(wparam) == WM_CREATE && field)
            mw_ax_subclass_child(reinterpret_cast<HWND>(lparam), field);
        else if (LOWORD(wparam) == WM_DESTROY)
            mw_ax_unsubclass_child(reinterpret_cast<HWND>(lparam));
        break;
    default:
        break;
    }
    if (!field)
        return call_previous(window, message, wparam, lparam);
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP && message != WM_LBUTTONDBLCLK &&
        message != WM_RBUTTONDBLCLK)
        relay_to_tooltip(window, message, wparam, lparam);
    if (message == WM_MOUSEMOVE)
        return on_hidden_card(field) ? 0 : call_previous(window, message, wparam, lparam);
    const bool key = message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
    const bool button = message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK;
    if ((key || button) && !route_input(field, message))
        return 0;
    return call_previous(window, message, wparam, lparam);
}
