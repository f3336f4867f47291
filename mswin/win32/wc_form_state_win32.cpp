// Showing, hiding, activating, moving and sizing form windows (requests 0x302-0x304, 0x30f,
// 0x319, 0x320). Dialog forms are modal: showing one disabled the forms below and the frame;
// hiding or activating the right form enables them again. Activation never takes the focus from
// another application's window: another thread's, or one an in-process server shows from this
// thread (a word processor's frame made visible by its automation call).
#include "mswin/win32/wc_form_win32.h"

#include <vector>

#include "mswin/core/driver/wc_widget_kinds.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_form.h"

namespace {

// The window in front is another application's: of another thread, or of this thread but none
// of the layer's (its window class is another module's and no window of the layer owns it).
bool form_foreground_is_foreign()
{
    // No foreground window, as can happen while activation changes hands, counts as not foreign,
    // and the form may be activated.
    HWND foreground = GetForegroundWindow();
    if (!foreground)
        return false;
    if (GetWindowThreadProcessId(foreground, nullptr) != GetCurrentThreadId())
        return true;
    if (reinterpret_cast<HINSTANCE>(GetClassLongPtrA(foreground, GCLP_HMODULE)) == wc_instance())
        return false;
    // A message box has a system window class though it belongs to the layer, so the owner at the
    // root decides: one owned by the frame is not foreign, one owned by another module's window
    // is.
    HWND root = GetAncestor(foreground, GA_ROOTOWNER);
    if (root && root != foreground)
        return reinterpret_cast<HINSTANCE>(GetClassLongPtrA(root, GCLP_HMODULE)) != wc_instance();
    return true;
}

HWND form_active_mdi_child()
{
    HWND client = wc_client_hwnd();
    return client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

// The child of the MDI client that holds the window.
HWND form_mdi_child_of(HWND window)
{
    HWND client = wc_client_hwnd();
    // The walk ends at the window directly under the MDI client. If the client is not among the
    // parents, it ends at the last window without a parent.
    while (window && GetParent(window) && GetParent(window) != client)
        window = GetParent(window);
    return window;
}

// The frame's visible owned windows (dialog forms, floating toolbars), topmost first.
BOOL CALLBACK collect_owned(HWND window, LPARAM data)
{
    auto *found = reinterpret_cast<std::vector<HWND> *>(data);
    // The first element is the frame that keep_owned_above put there, so the list serves as both
    // the question and the answer and must not start empty.
    if (GetWindow(window, GW_OWNER) == found->front() && IsWindowVisible(window))
        found->push_back(window);
    return TRUE;
}

// Windows keeps owned windows above their owner; Wine lets an activated frame cover them (a
// plain help window over the form went behind the frame). They are put back above it, in their
// order, without activating them.
void keep_owned_above(HWND frame)
{
    std::vector<HWND> windows{frame};
    EnumThreadWindows(GetCurrentThreadId(), collect_owned, reinterpret_cast<LPARAM>(&windows));
    // The last window raised ends on top, so the list is walked backwards, and the frame in front
    // is left out by the - 1. For frame, A, B it raises B and then A, which leaves A above B as
    // before.
    for (auto it = windows.rbegin(); it != windows.rend() - 1; ++it)
        SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void form_activate_mdi(WcFormRec *record)
{
    // A dialog may have left the frame disabled, so it is enabled first, even if the form then
    // turns out to be hidden and is not activated.
    mw_form_enable_owner();
    HWND client = wc_client_hwnd();
    HWND child = form_mdi_child_of(wc_form_hwnd(record));
    if (!child || (record->flags & WC_FORM_HIDDEN))
        return;
    HWND top = GetWindow(client, GW_CHILD);
    // Activating a child that is already active would not move it, so another child is made active
    // for a moment and the wanted one after it.
    if (form_active_mdi_child() == child && top && top != child) {
        // Active but not in front: through the top window to bring it forward.
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(top), 0);
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    } else {
        SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    }
    HWND frame = wc_frame_hwnd();
    // The frame takes the activation only if it lacks it and the window in front is not another
    // application's. The owned windows are lifted only after a real change.
    if (frame && GetActiveWindow() != frame && !form_foreground_is_foreign()) {
        SetActiveWindow(frame);
        keep_owned_above(frame);
    }
}

void form_activate_top(WcFormRec *record, bool dialog)
{
    // The test comes before any enabling, so with a foreign window in front neither the form nor
    // its owner changes state.
    if (form_foreground_is_foreign())
        return;
    HWND window = wc_form_outer_hwnd(record);
    EnableWindow(window, TRUE);
    // This is what makes a dialog modal: the owner is disabled under a dialog and enabled under
    // any other form.
    if (HWND owner = wc_form_owner())
        EnableWindow(owner, dialog ? FALSE : TRUE);
    SetActiveWindow(window);
}

// This changes the rectangle a minimised or maximised window will return to, not its present
// state. A move keeps the size: 10, 10, 310, 210 moved to 50, 40 becomes 50, 40, 350, 240.
// Otherwise the corner stays and width and height are set, and x and y are ignored.
void form_set_restore_rect(HWND window, int x, int y, int width, int height, bool move)
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return;
    RECT &normal = placement.rcNormalPosition;
    if (move) {
        OffsetRect(&normal, x - normal.left, y - normal.top);
    } else {
        normal.right = normal.left + width;
        normal.bottom = normal.top + height;
    }
    SetWindowPlacement(window, &placement);
}

} // namespace

extern "C" {

void mw_form_enable_owner(void)
{
    if (HWND owner = wc_form_owner())
        EnableWindow(owner, TRUE);
}

int mw_form_show(void *data, intptr_t show_command)
{
    PiForm *form = wc_pi_form(data);
    WcFormRec *record = wc_form_rec(form);
    HWND window = wc_form_outer_hwnd(record);
    if (!record || !window)
        return 0;
    const uint32_t flags = wc_form_style_flags_of(form);
    const bool was_hidden = (record->flags & WC_FORM_HIDDEN) != 0;
    const bool dialog = pi_form_is_dialog(form) != 0;
    bool already_visible = false, bring_to_top = false, resize = false;
    int command = SW_HIDE;
    // Any command other than SW_SHOW is treated as hiding.
    if (show_command == SW_SHOW) {
        already_visible = IsWindowVisible(window) != 0;
        // was_iconic was noted at the last hiding, so a form hidden while minimised comes back
        // minimised, whatever its start style says.
        if ((flags & PI_STYLE_START_MINIMISED) || record->was_iconic) {
            command = SW_SHOWMINIMIZED;
        } else if (flags & PI_STYLE_START_MAXIMISED) {
            command = SW_SHOWMAXIMIZED;
        } else {
            command = SW_SHOWNOACTIVATE;
            bring_to_top = true;
        }
        // A visible form gets no ShowWindow further down, so a maximised one is corrected here:
        // restored if its style forbids maximising, otherwise told its size again.
        if (already_visible) {
            InvalidateRect(window, nullptr, TRUE);
            if (IsZoomed(window)) {
                if (flags & PI_STYLE_NO_MAXIMIZE)
                    ShowWindow(window, SW_RESTORE);
                else
                    resize = true;
            }
        }
        resize = resize || was_hidden;
        record->flags &= ~WC_FORM_HIDDEN;
    } else {
        // With the placed flag gone, the next mw_form_move treats the form as new: it may be
        // centred, kept inside the MDI client or given the pointer again.
        record->flags &= ~WC_FORM_PLACED;
        record->flags |= WC_FORM_HIDDEN;
        const bool iconic = IsIconic(window) != 0;
        if (dialog) {
            // The owner must be enabled before the active dialog disappears; Windows would
            // otherwise find it disabled and activate some other window.
            if (GetActiveWindow() == window)
                mw_form_enable_owner();
            record->was_iconic = iconic;
            // The current form is activated before a maximised active child is hidden, so the
            // activation goes to a chosen form.
            if (!iconic && form_active_mdi_child() == window && IsZoomed(window))
                if (PiForm *current = pi_screen_form(pi_current_screen()))
                    mw_form_activate(current);
        } else {
            record->was_iconic = iconic;
        }
    }
    // The form is told its size before the window is shown. Forms in the editor are left out.
    if (resize && form->screen && !pi_screen_in_editor(form->screen))
        wc_form_resized(wc_form_hwnd(record));
    if (show_command != SW_SHOW || !already_visible) {
        ShowWindow(window, command);
        if (bring_to_top) {
            // Only the form of the current screen may take the activation as it rises; others come
            // to the top without it.
            const bool on_top = form->screen && form->screen == pi_current_screen();
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | (on_top ? 0 : SWP_NOACTIVATE));
        }
    }
    return 0;
}

int mw_form_activate(void *data)
{
    PiForm *form = wc_pi_form(data);
    WcFormRec *record = wc_form_rec(form);
    HWND window = wc_form_hwnd(record);
    // The owner is enabled even though there is nothing to activate, so that the frame does not
    // stay locked.
    if (!record || !window) {
        mw_form_enable_owner();
        return -6;
    }
    WcGlobals *g = wc_globals();
    // The earlier state of the bit is kept and put back at the end, so a nested call does not
    // clear the mark of the outer one.
    const uint32_t before = g->flags & WC_FLAG_ACTIVATING;
    g->flags |= WC_FLAG_ACTIVATING;
    const bool dialog = pi_form_is_dialog(form) != 0;
    if (mw_is_mdi_child(window)) {
        form_activate_mdi(record);
    } else {
        // The form may sit inside another form's window, so the record of the root window is
        // activated if it has one.
        WcFormRec *top = wc_form_rec_of_window(GetAncestor(window, GA_ROOT));
        form_activate_top(top ? top : record, dialog);
    }
    if (!dialog && form->screen) {
        // Stand-alone windows below take input again once a non-dialog form is on top.
        for (SmScreen *screen = pi_screen_next(form->screen); screen; screen = pi_screen_next(screen)) {
            PiForm *below = pi_screen_form(screen);
            WcFormRec *below_record = wc_form_rec(below);
            // A form in a splitter cell is skipped, as is a screen without a record.
            if (!below_record || pi_screen_has_ext(screen, WC_SPLITTER_CELL_EXTENSION))
                continue;
            HWND below_window = wc_form_outer_hwnd(below_record);
            if (below_window && !mw_is_mdi_child(below_window))
                EnableWindow(below_window, TRUE);
        }
    }
    g->flags = (g->flags & ~WC_FLAG_ACTIVATING) | before;
    return 0;
}

int mw_form_move(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    PiForm *form = pair ? wc_pi_form(pair->object) : nullptr;
    WcFormRec *record = wc_form_rec(form);
    HWND window = wc_form_outer_hwnd(record);
    if (!record || !window)
        return -2;
    if (wc_splitter_is_pane_form(window))
        return 0; // it stays in its cell
    int32_t x = pair->x, y = pair->y;
    // The flag is read before it is set below, because keeping within the MDI client, centring and
    // the pointer snap apply to the first placing only.
    const bool placed = (record->flags & WC_FORM_PLACED) != 0;
    const bool mdi_child = mw_is_mdi_child(window) != 0;
    if ((wc_globals()->flags & WC_FLAG_KEEP_IN_MDI) && mdi_child && !placed) {
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(wc_client_hwnd(), &client);
        wc_form_keep_in_mdi(&x, &y, outer.right - outer.left, outer.bottom - outer.top, client.right,
                            client.bottom);
    }
    // A minimised or maximised window is not moved. The first position goes into its restore
    // rectangle, and later ones are ignored until the flag is cleared by hiding.
    if (IsIconic(window) || IsZoomed(window)) {
        if (!placed) {
            form_set_restore_rect(window, x, y, 0, 0, true);
            record->flags |= WC_FORM_PLACED;
        }
        return 0;
    }
    if (!mdi_child && !placed && (form->state & PI_FORM_CENTRED)) {
        RECT outer{};
        GetWindowRect(window, &outer);
        // The asked position gives way to the middle of the primary screen: a window 600 wide on a
        // screen of 1920 starts at 660.
        x = (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2;
    }
    const bool snap = !mdi_child && !placed;
    record->flags |= WC_FORM_PLACED;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The snap measures the window on the screen, so it has to follow the move.
    if (snap)
        wc_form_snap_pointer(form, window);
    return 0;
}

int mw_form_fit_size(void *data)
{
    auto *request = static_cast<PiFitRecord *>(data);
    PiForm *form = request ? wc_pi_form(request->form) : nullptr;
    WcFormRec *record = wc_form_rec(form);
    HWND window = wc_form_outer_hwnd(record);
    if (!record || !window)
        return -2;
    RECT client{}, outer{};
    GetWindowRect(window, &outer);
    if (wc_splitter_is_pane_form(window)) {
        // The cell decides the size: the form is told what it got.
        request->width = outer.right - outer.left;
        request->height = outer.bottom - outer.top;
        return 0;
    }
    wc_client_rect_less_bars(window, &client);
    // The frame is what the outer size has beyond a client without bars: outer 325, client 300 and
    // a bar of 17 leave 8.
    const int frame_width = (outer.right - outer.left) - (client.right - client.left);
    const int frame_height = (outer.bottom - outer.top) - (client.bottom - client.top);
    PiDisplaySize display{-1, -1};
    // Dialogs are measured against the screen, other forms against the work area. The -1 values
    // stand if the driver fills in nothing.
    wc_driver(PI_OP_DISPLAY_SIZE, pi_form_is_dialog(form) ? 1 : 0, &display);
    int32_t width = request->width, height = request->height;
    wc_form_fit_size(&width, &height, frame_width, frame_height, display.width, display.height,
                     record->stored_width, record->stored_height, record->scroll_x, record->scroll_y,
                     GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL));
    // The caller gets the fitted size back even when the window itself is not resized below.
    request->width = width;
    request->height = height;
    if (IsIconic(window) || IsZoomed(window)) {
        // As with the position, only the first size reaches the restore rectangle of a minimised
        // or maximised window.
        if (!(record->flags & WC_FORM_SIZED)) {
            form_set_restore_rect(window, 0, 0, width, height, false);
            record->flags |= WC_FORM_SIZED;
        }
        return 0;
    }
    WcGlobals *g = wc_globals();
    // Only the sizing bit is saved and restored; other flags changed while the window was being
    // sized keep their new values.
    const uint32_t before = g->flags & WC_FLAG_SIZING;
    g->flags |= WC_FLAG_SIZING; // our own size change is not reported back
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    g->flags = (g->flags & ~WC_FLAG_SIZING) | before;
    record->flags |= WC_FORM_SIZED;
    return 0;
}

int mw_form_park_window(void *data)
{
    WcFormRec *record = wc_form_rec(wc_pi_form(data));
    HWND window = wc_form_outer_hwnd(record);
    // A window that is already a child is left where it is, so parking one twice does no more than
    // the first time if it has the child style.
    if (!window || !IsWindow(window) || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
        return 0;
    // The window is hidden before it changes parent, so it does not show up inside the frame.
    ShowWindow(window, SW_HIDE);
    SetParent(window, wc_frame_hwnd());
    return 0;
}

} // extern "C"
