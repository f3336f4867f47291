// The window procedures of form windows: "vntform" (MDI children and stand-alone forms, over
// DefMDIChildProcA) and "vntdlg" (dialog forms, over DefWindowProcA) share one procedure that
// turns the messages of a form into packets and keys of the input queue, notifications of the
// presentation layer, painting and scrolling. Every handler does nothing for a window whose
// word 0 holds no record, a record without its form, or a form without its screen.
//
// A user's live resizing is applied once, when the size-move loop ends; our own size changes
// (state bit 0x40) and scroll-bar changes (0x20) are not reported back.
#include "mswin/win32/wc_form_win32.h"
#include "mswin/win32/wc_graph_win32.h"

#include <cctype>

#include <windowsx.h>

#include "mswin/core/forms/wc_form_scroll.h"
#include "mswin/win32/wc_choice_win32.h"
#include "mswin/win32/wc_controls_win32.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_formwin.h"

namespace {

// The window in a user's size-move loop, and the last size it had there (0: none yet).
HWND sizing_window = nullptr;
LPARAM sizing_last_size = 0;

// Null until the graphics widgets register, and form_paint then skips this step.
WcFormGraphsPaintFn graphs_painter = nullptr;

constexpr UINT kHelpRequest = WM_USER + 102;
constexpr int kCloseWindowKey = 256;
// The notification code, in the high word of WM_COMMAND's wparam, by which form_command knows a
// text change.
constexpr WORD kTextChangedNotification = 0x602;

// Unlike wc_form_rec_of_window this does not check the class, so the window must be a form window.
// The answer is null until wc_form_create_window has set word 0.
WcFormRec *form_record_of(HWND window) { return reinterpret_cast<WcFormRec *>(GetWindowLongPtrA(window, 0)); }

PiForm *pi_form_of_record(const WcFormRec *record) { return record ? static_cast<PiForm *>(record->form) : nullptr; }

SmScreen *form_screen_of(const WcFormRec *record)
{
    PiForm *form = pi_form_of_record(record);
    return form ? form->screen : nullptr;
}

// A minimised window stands where its icon is, and that place must not be taken for the form's
// origin; an invisible window's moves are not reported either.
void form_report_move(HWND window)
{
    WcFormRec *record = form_record_of(window);
    if (record && form_screen_of(record) && IsWindowVisible(window) && !IsIconic(window))
        pi_form_sync_origin(pi_form_of_record(record));
}

// Answers 1 when the background is done or is to be left alone, and 0 to let the default procedure
// erase. The record's brushes are only borrowed; a brush made here is marked by own and deleted
// after the fill.
int form_erase(HWND window, HDC dc)
{
    WcFormRec *record = form_record_of(window);
    if (!record)
        return 0;
    // Claimed as erased without painting anything.
    if (record->flags & WC_FORM_TEARDOWN)
        return 1;
    if (record->wallpaper && !(record->flags & WC_FORM_WALLPAPER_CENTRED))
        return 1; // a tiled wallpaper covers it all
    HBRUSH brush = nullptr;
    bool own = false;
    if (IsIconic(window)) {
        brush = CreateSolidBrush(GetSysColor(COLOR_APPWORKSPACE));
        own = true;
    } else {
        // The display brush is preferred and the exact one is the second choice. With neither, the
        // system's window colour is used.
        brush = reinterpret_cast<HBRUSH>(record->background.display_brush ? record->background.display_brush
                                                                          : record->background.exact_brush);
        if (!brush) {
            brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
            own = true;
        }
    }
    if (!brush)
        return 0;
    if (!wc_palette_in_use()) {
        // Patterns line up with the scrolled contents.
        POINT origin{-record->scroll_x, -record->scroll_y};
        // Example: with the client area's top at screen row 100 and the form scrolled down by 30,
        // origin.y becomes 70 before it is reduced, so the pattern moves with the contents and not
        // with the window.
        ClientToScreen(window, &origin);
        SetBrushOrgEx(dc, wc_brush_origin_remainder(origin.x), wc_brush_origin_remainder(origin.y), nullptr);
    }
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    if (own)
        DeleteObject(brush);
    return 1;
}

// Paints in layers from the bottom up: first whatever the driver draws, then the wallpaper, then
// the graphics objects. The palette selected for this is put back at the end.
void form_paint(HWND window, PAINTSTRUCT *ps)
{
    if (IsIconic(window)) {
        DrawIcon(ps->hdc, 0, 0, wc_form_window_icon(window));
        return;
    }
    WcFormRec *record = form_record_of(window);
    if (!record || (record->flags & WC_FORM_TEARDOWN) || !form_screen_of(record))
        return;
    HPALETTE old_palette = wc_palette_select(ps->hdc);
    if (PiDriverProc driver = pi_get_driver())
        driver(PI_NOTE_FORM_PAINT, reinterpret_cast<intptr_t>(ps), record);
    if (record->wallpaper) {
        // The picture is laid out in content coordinates. Example: scrolled down by 40 in a client
        // 300 high, the area becomes 40 to 340 and the viewport origin -40 brings it back to 0 to
        // 300 on the window, while the picture's own origin lies 40 above the top.
        POINT old_origin{};
        SetViewportOrgEx(ps->hdc, -record->scroll_x, -record->scroll_y, &old_origin);
        RECT area{};
        GetClientRect(window, &area);
        OffsetRect(&area, record->scroll_x, record->scroll_y);
        wc_bitmap_center_or_tile(reinterpret_cast<HBITMAP>(record->wallpaper), POINT{0, 0}, &area, ps->hdc,
                                 (record->flags & WC_FORM_WALLPAPER_CENTRED) ? 1 : 0);
        // Put back before the graphics objects are drawn, which get the plain device context and
        // the update rectangle in client coordinates.
        SetViewportOrgEx(ps->hdc, old_origin.x, old_origin.y, nullptr);
    }
    if (graphs_painter)
        graphs_painter(record, ps->hdc, &ps->rcPaint);
    if (old_palette)
        SelectPalette(ps->hdc, old_palette, FALSE);
}

// The colours of a field control from its window-layer record ("extoff"); labels (ids below 1)
// answer through their own records once those exist.
LRESULT form_control_colors(HDC dc, HWND control, LRESULT fallback)
{
    if (GetDlgCtrlID(control) < 1)
        return fallback;
    return wc_field_colors(dc, static_cast<WcFieldRec *>(mw_get_prop(control, 0)), fallback);
}

// WM_COMMAND: menu items and accelerators go to the frame's menus; of the controls, a
// multi-line text's change clears its array's pending view.
bool form_command(HWND, WPARAM wparam, LPARAM lparam)
{
    // Menu items and accelerators carry no control handle, so lparam is 0 for them.
    if (lparam == 0) {
        SendMessageA(wc_frame_hwnd(), WM_COMMAND, wparam, 0);
        return true;
    }
    // The id is read as a signed word: 0xFFFF is -1, so labels fall out here along with id 0.
    if (static_cast<short>(LOWORD(wparam)) < 1)
        return false;
    auto *field = static_cast<WcFieldRec *>(mw_get_prop(reinterpret_cast<HWND>(lparam), 0));
    if (!field)
        return false;
    auto *object = static_cast<PiObject *>(field->object);
    if (pi_obj_kind(object) == 4 && HIWORD(wparam) == kTextChangedNotification && object && object->array) {
        object->array->flags &= ~PI_ARRAY_ROWS_KNOWN;
        return true;
    }
    // These handlers answer nonzero when they have dealt with the notification; otherwise the
    // message goes on to the default procedure.
    if (pi_obj_kind(object) == 5 || pi_obj_kind(object) == 14)
        return wc_optmenu_command(field, HIWORD(wparam)) != 0;
    if (pi_obj_kind(object) == 8)
        return wc_slider_command(field, HIWORD(wparam)) != 0;
    return false;
}

// Turns a scroll bar message into a new position: the bar's present state, the cell size and the
// client size go to wc_form_scroll_step, which answers a target or one of two special values.
void form_scroll(HWND window, UINT message, int code, int thumb)
{
    WcFormRec *record = form_record_of(window);
    PiForm *form = pi_form_of_record(record);
    if (!form || !form->screen)
        return;
    const bool vertical = message == WM_VSCROLL;
    const int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    RECT client{};
    GetClientRect(window, &client);
    // Both start at 1, so a step is never zero cells wide if the call leaves them as they are.
    std::uint16_t cell_width = 1, cell_height = 1;
    pi_form_cell_size(form, &cell_width, &cell_height);
    const int target = wc_form_scroll_step(code, info.nPos, static_cast<int>(info.nPage), info.nMax,
                                           vertical ? cell_height : cell_width,
                                           vertical ? client.bottom : client.right, thumb);
    // The bars are set up again from the stored size and the contents stay where they are.
    if (target == WC_SCROLL_RESET) {
        wc_form_set_scrollbars(window, record->stored_width, record->stored_height, 0);
        return;
    }
    if (target == WC_SCROLL_NONE)
        return;
    // The presentation layer hears first, then the contents move.
    if (vertical) {
        pi_form_vscrolled(form, 0, target, client.bottom);
        wc_form_scroll_to(window, record->scroll_x, target);
    } else {
        pi_form_hscrolled(form, 0, target, client.right);
        wc_form_scroll_to(window, target, record->scroll_y);
    }
    // wc_form_scroll_to moves only the contents, so the thumb has to be set separately.
    SetScrollPos(window, bar, target, TRUE);
}

// A range of 0 to 0 makes Windows remove the bar. Both go at creation, and wc_form_set_scrollbars
// brings them back when the contents need them.
void form_clear_scrollbars(HWND window)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    SetScrollInfo(window, SB_HORZ, &info, FALSE);
    SetScrollInfo(window, SB_VERT, &info, FALSE);
}

// The answer passed in is that of the default procedure, which has already run; nonzero means a
// cursor was chosen there. Over a child window, or on a part not listed below such as a sizing
// border, the result is 0 and the cursor is left as it is.
LRESULT form_set_cursor(HWND window, WPARAM wparam, LPARAM lparam, LRESULT answer)
{
    if (answer)
        return answer;
    const int hit = LOWORD(lparam);
    if (reinterpret_cast<HWND>(wparam) != window)
        return 0;
    switch (hit) {
    case HTCLIENT: case HTCAPTION: case HTSYSMENU: case HTMINBUTTON: case HTMAXBUTTON: case HTCLOSE: {
        WcFormRec *record = form_record_of(window);
        // A form without a cursor of its own shows the shared arrow.
        HCURSOR cursor = record && record->cursor ? reinterpret_cast<HCURSOR>(record->cursor)
                                                  : reinterpret_cast<HCURSOR>(wc_globals()->arrow_cursor);
        SetCursor(cursor);
        return 1;
    }
    default: return 0;
    }
}

} // namespace

extern "C" {

void wc_form_set_graphs_painter(WcFormGraphsPaintFn fn) { graphs_painter = fn; }

// Looks in order for the driver's icon, the record's and the system's application icon. A window
// without a record gets the last.
HICON wc_form_window_icon(HWND window)
{
    WcFormRec *record = form_record_of(window);
    if (record) {
        if (PiDriverProc driver = pi_get_driver()) {
            HICON answer = nullptr;
            // The application may put an icon of its own into the answer.
            if (driver(PI_NOTE_ICON_QUERY, reinterpret_cast<intptr_t>(&answer), record) && answer)
                return answer;
        }
        if (record->icon)
            return reinterpret_cast<HICON>(record->icon);
    }
    return LoadIconA(nullptr, IDI_APPLICATION);
}

// Called when the user or the system activates a form window. It does not switch screens itself:
// it marks the form and queues a packet, and the switch happens when that packet is read.
void mw_form_became_active(HWND window)
{
    WcFormRec *record = form_record_of(window);
    PiForm *form = pi_form_of_record(record);
    SmScreen *screen = form_screen_of(record);
    // The form of the current screen needs no switch; without this test, activating it would queue
    // a packet for nothing.
    if (!screen || screen == pi_current_screen())
        return;
    pi_activation_mark(form);
    // The screen manager makes that screen current when it reads the packet.
    if (!(wc_globals()->flags & WC_FLAG_DESTROYING))
        pi_put_pkt_4132(screen);
    // When the active MDI child is maximised, Windows maximises the next one activated as well. A
    // form that may not be maximised is restored here.
    if (IsZoomed(window) && (wc_form_style_flags_of(form) & PI_STYLE_NO_MAXIMIZE))
        ShowWindow(window, SW_RESTORE);
}

void wc_form_scroll_to(HWND window, int x, int y)
{
    WcFormRec *record = form_record_of(window);
    if (!record)
        return;
    // A window not yet visible is shown without being activated, unless its screen is hidden.
    if (!IsWindowVisible(window) && !(record->flags & WC_FORM_HIDDEN))
        ShowWindow(window, SW_SHOWNOACTIVATE);
    // The distance is old less new: going from row 40 to row 60 gives -20, so the contents move up
    // by 20. With no rectangle given, child windows move along, and the uncovered strip is
    // invalidated for repainting.
    ScrollWindow(window, record->scroll_x - x, record->scroll_y - y, nullptr, nullptr);
    // Stored after the move, since the distance above needs the old position. x and y are not
    // limited here; the caller gives a position within the range.
    record->scroll_x = static_cast<int16_t>(x);
    record->scroll_y = static_cast<int16_t>(y);
}

// Works out both bars together, because each one shown takes room from the other's direction, and
// then applies them. The contents are not moved. SetScrollInfo can change the client area and so
// send WM_SIZE, which is why callers set a state flag around this call.
void wc_form_set_scrollbars(HWND window, int content_width, int content_height, int always)
{
    WcFormRec *record = form_record_of(window);
    if (!record)
        return;
    RECT client{};
    wc_client_rect_less_bars(window, &client);
    WcScrollBar horizontal{}, vertical{};
    wc_form_scrollbar_layout(client.right - client.left, client.bottom - client.top, content_width, content_height,
                             record->scroll_x, record->scroll_y, GetSystemMetrics(SM_CXVSCROLL),
                             GetSystemMetrics(SM_CYHSCROLL), always, &horizontal, &vertical);
    const WcScrollBar *bars[2] = {&horizontal, &vertical};
    for (int i = 0; i < 2; i++) {
        // For a bar that is not shown the structure keeps its zeros, and the empty range removes
        // the bar.
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (bars[i]->shown) {
            info.nMax = bars[i]->maximum;
            info.nPage = static_cast<UINT>(bars[i]->page);
            info.nPos = bars[i]->position;
        }
        SetScrollInfo(window, i == 0 ? SB_HORZ : SB_VERT, &info, TRUE);
    }
}

// Handles a new client size: sets the bars, tells the presentation layer and then records the
// size. With WC_FLAG_SIZING on, the change is the program's own, made through
// wc_form_place_window, so only the bars are set and nothing is reported.
void wc_form_resized(HWND window)
{
    WcFormRec *record = form_record_of(window);
    PiForm *form = pi_form_of_record(record);
    SmScreen *screen = form_screen_of(record);
    if (!screen || IsIconic(window))
        return;
    WcGlobals *g = wc_globals();
    if ((g->flags & WC_FLAG_DESTROYING) && (wc_form_style_flags_of(form) & PI_STYLE_NO_MAXIMIZE))
        return;
    // Setting the bars below can send WM_SIZE to this same window. The flag drops that inner call,
    // which would otherwise start the work again.
    if (g->flags & WC_FLAG_SETTING_SCROLLBARS)
        return;
    g->flags |= WC_FLAG_SETTING_SCROLLBARS;
    int width = record->stored_width, height = record->stored_height;
    // 0xffff in either direction means there is no laid-out size, and then the stored width and
    // height are both used.
    const bool sizing = (g->flags & WC_FLAG_SIZING) != 0;
    // The laid-out size of the contents, when the presentation layer has one.
    if (!sizing && form->form_width != 0xffff && form->form_height != 0xffff) {
        width = form->form_width;
        height = form->form_height;
    }
    // A size the user gave is laid out anew before the window is placed, and the placement sets
    // the bars from the new layout. Bars set here from the old one (a maximised window's size
    // when it is restored) would take their room from the client that the new layout is fitted
    // to, and stay: until then only a form already scrolled keeps its bars.
    wc_form_set_scrollbars(window, width, height, sizing ? 1 : 0);
    if (!sizing) {
        // Read back while the stored size is still the old one.
        pi_form_user_resized(form);
        // The stored size becomes the client area as it is now, after any bars were added or
        // removed.
        RECT client{};
        GetClientRect(window, &client);
        record->stored_width = static_cast<int16_t>(client.right);
        record->stored_height = static_cast<int16_t>(client.bottom);
    }
    // Cleared only here, so sizes that change during pi_form_user_resized are ignored as well.
    g->flags &= ~WC_FLAG_SETTING_SCROLLBARS;
}

// Sets the bars after the program has placed a form. Without a record, a window or a class name
// the answer is -2; a dialog answers 0 with nothing done.
int wc_form_place_window(void *data)
{
    PiForm *form = static_cast<PiForm *>(data);
    WcFormRec *record = wc_form_rec(form);
    HWND window = wc_form_hwnd(record);
    char class_name[16] = "";
    if (!record || !window || !GetClassNameA(window, class_name, sizeof class_name))
        return -2;
    if (lstrcmpiA(class_name, "vntdlg") == 0)
        return 0; // dialog forms have no scroll bars
    WcGlobals *g = wc_globals();
    // The earlier state of the flag is kept and put back below, so a call made while it was
    // already set does not clear it for the outer caller.
    const uint32_t before = g->flags & WC_FLAG_SIZING;
    g->flags |= WC_FLAG_SIZING;
    const bool splitter_cell = form->screen && pi_screen_has_ext(form->screen, WC_SPLITTER_CELL_EXTENSION);
    // Bars are asked for with always set to 1, except for a splitter cell.
    wc_form_set_scrollbars(window, record->stored_width, record->stored_height, splitter_cell ? 0 : 1);
    g->flags = (g->flags & ~WC_FLAG_SIZING) | before;
    return 0;
}

// The procedure behind both classes. A case that breaks goes on to default_proc at the end, and
// one that returns ends the message. WM_SIZE, WM_MOVE and WM_MDIACTIVATE must break, since
// DefMDIChildProcA keeps the state of MDI children from such messages.
LRESULT mw_form_wndproc_common(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                               LRESULT(CALLBACK *default_proc)(HWND, UINT, WPARAM, LPARAM))
{
    WcGlobals *g = wc_globals();
    switch (message) {
    case WM_CREATE:
        form_clear_scrollbars(window);
        break;
    case WM_DESTROY:
        if (WcFormRec *record = form_record_of(window)) {
            if (record->wallpaper)
                DeleteObject(reinterpret_cast<HBITMAP>(record->wallpaper));
            // Zeroed so that wc_form_data_destroy, which runs later on the same record, does not
            // delete the bitmap a second time.
            record->wallpaper = 0;
        }
        // A window that goes during its own size-move loop must not stay named here, since Windows
        // may give its handle to a new window.
        if (sizing_window == window)
            sizing_window = nullptr;
        break;
    case WM_MOVE:
        form_report_move(window);
        break;
    case WM_SIZE:
        // During the user's loop the size is only noted. A size of 0 by 0 is kept as 1, because 0
        // means that no size came.
        if (sizing_window == window)
            sizing_last_size = lparam ? lparam : 1;
        else
            wc_form_resized(window);
        break;
    case WM_ENTERSIZEMOVE:
        sizing_window = window;
        sizing_last_size = 0;
        break;
    case WM_EXITSIZEMOVE: {
        // Worked out before the two variables are cleared. They are cleared before wc_form_resized
        // runs, so that a WM_SIZE it causes is not taken for part of the loop. A drag that only
        // moved the window leaves 0 and lays out nothing.
        const bool resized = sizing_window == window && sizing_last_size != 0;
        sizing_window = nullptr;
        sizing_last_size = 0;
        if (resized)
            wc_form_resized(window);
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint sends WM_ERASEBKGND when erasing is due, so form_erase runs before
        // form_paint. The pair is called even if form_paint draws nothing; otherwise the area
        // would stay invalid and WM_PAINT would keep coming.
        BeginPaint(window, &ps);
        form_paint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        if (form_erase(window, reinterpret_cast<HDC>(wparam)))
            return 1;
        break;
    case WM_SYSCOLORCHANGE:
        if (WcFormRec *record = form_record_of(window))
            pi_colors_syscolor_refresh(pi_form_of_record(record));
        return 1;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        // The default procedure runs first, as an argument, and sets the system's colours in the
        // device context. The field's colours then replace them.
        return form_control_colors(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam),
                              default_proc(window, message, wparam, lparam));
    case WM_SETCURSOR:
        // An override cursor wins over the form's own and over the default procedure's.
        if (wc_cursor_apply_override())
            return 1;
        return form_set_cursor(window, wparam, lparam, default_proc(window, message, wparam, lparam));
    case WM_DRAWITEM: {
        const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lparam);
        if (item && item->CtlType == ODT_BUTTON) {
            wc_button_draw_item(item);
            return 1;
        }
        break;
    }
    case WM_QUERYDRAGICON:
        return reinterpret_cast<LRESULT>(wc_form_window_icon(window));
    case WM_WINDOWPOSCHANGING:
        // A centred picture moves when the window's size changes, so the whole client area is
        // repainted and not just the newly exposed part.
        if (WcFormRec *record = form_record_of(window))
            if (record->wallpaper && (record->flags & WC_FORM_WALLPAPER_CENTRED))
                InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_NCACTIVATE:
        // Stand-alone forms learn of their activation here; MDI children learn of it from
        // WM_MDIACTIVATE below. Activation made under WC_FLAG_ACTIVATING is not reported back.
        if (wparam && !(g->flags & WC_FLAG_ACTIVATING) && !mw_is_mdi_child(window))
            mw_form_became_active(window);
        break;
    case WM_NCLBUTTONDOWN:
        wc_close_focus_dropdown(window);
        break;
    case WM_LBUTTONDOWN:
        // An open drop-down closes before the click is handled as a mouse message of the form.
        wc_close_focus_dropdown(window);
        [[fallthrough]];
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        if (wc_form_mouse_message(window, message, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)))
            return 0;
        break;
    case WM_RBUTTONUP:
        return 0; // the press was the click: no context menu from the release
    case WM_CONTEXTMENU: {
        // From the keyboard the point is -1, -1: the popup key goes to the cursor all the same.
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // WM_CONTEXTMENU gives screen coordinates, while the mouse routine expects client ones.
        if (at.x != -1 || at.y != -1)
            ScreenToClient(window, &at);
        wc_form_mouse_message(window, WM_RBUTTONDOWN, MK_RBUTTON, at.x, at.y);
        return 0;
    }
    case WM_COMMAND:
        if (form_command(window, wparam, lparam))
            return 0;
        break;
    case WM_NOTIFY: {
        LRESULT answer = 0;
        if (wc_tab_form_notify(window, reinterpret_cast<NMHDR *>(lparam), &answer))
            return answer;
        break;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 is
        // still SC_CLOSE, 0xF060.
        if ((wparam & 0xFFF0) == SC_CLOSE) {
            WcFormRec *record = form_record_of(window);
            SmScreen *screen = form_screen_of(record);
            if (screen && !(wc_form_style_flags_of(pi_form_of_record(record)) & PI_STYLE_NO_CLOSE)) {
                // The packet goes in before the key, so that this form's screen is current by the
                // time the key is read.
                pi_put_pkt_4132(screen);
                pi_inq_put(kCloseWindowKey);
            }
            // Returned even when the form may not be closed: the default procedure would otherwise
            // act on SC_CLOSE and destroy the window behind the program's back.
            return 1;
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // An lparam of 0 means the window's own bar. Otherwise it is the handle of a scroll bar
        // control, and a vertical one may belong to an array.
        if (lparam == 0) {
            form_scroll(window, message, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
            return 0;
        }
        if (message == WM_VSCROLL && wc_array_bar_scroll(window, reinterpret_cast<HWND>(lparam), LOWORD(wparam)))
            return 0;
        break;
    case WM_MDIACTIVATE:
        // Both the child losing activation and the one gaining it get this message; lparam names
        // the one gaining it.
        if (reinterpret_cast<HWND>(lparam) == window && !(g->flags & WC_FLAG_ACTIVATING))
            mw_form_became_active(window);
        break;
    case kHelpRequest:
        if (g->flags & WC_FLAG_HELP_ON_REQUEST) {
            // Help is given for the current screen's form and field, which need not be those of
            // the window that got the message.
            SmScreen *current = pi_current_screen();
            if (WcFormRec *record = wc_form_rec(pi_screen_form(current)))
                wc_help_request(record, pi_screen_cur_fldno(current), nullptr);
        }
        return 0;
    default:
        break;
    }
    return default_proc(window, message, wparam, lparam);
}

LRESULT CALLBACK mw_form_mdi_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return mw_form_wndproc_common(window, message, wparam, lparam, DefMDIChildProcA);
}

// Deals with what differs for dialog windows and passes the rest, SC_MOVE and SC_CLOSE among it,
// to the common procedure.
LRESULT CALLBACK mw_form_dialog_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_NCACTIVATE:
        // No test for an MDI child is needed, since dialogs are created as windows of their own.
        if (wparam && !(wc_globals()->flags & WC_FLAG_ACTIVATING))
            mw_form_became_active(window);
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_SYSCOMMAND:
        switch (wparam & 0xFFF0) {
        // Swallowed, so a dialog can be neither sized, minimised nor maximised, and its system
        // menu does not open by mouse or key through these commands.
        case SC_SIZE: case SC_MINIMIZE: case SC_MAXIMIZE: case SC_MOUSEMENU: case SC_KEYMENU: return 0;
        default: break;
        }
        break;
    case WM_MENUCHAR: {
        const int character = LOWORD(wparam);
        // std::isalnum is defined only for values of an unsigned char, hence the limit before the
        // call. Example: 'b' is 0x62, the mask 0x5F makes it 'B', 0x42, and the key queued is
        // 0x4203.
        if (character < 256 && std::isalnum(character)) {
            // The letter's mnemonic word; the menu closes.
            pi_inq_put((character & 0x5F) * 256 + 3);
            // A high word of 1 is MNC_CLOSE, which tells Windows to close the menu.
            return 0x10000;
        }
        break;
    }
    case WM_QUERYNEWPALETTE:
        return wc_palette_query_new(window);
    case WM_PALETTECHANGED:
        // wparam is the window that changed the palette; it is passed along with this one so that
        // the two can be compared.
        wc_palette_changed(reinterpret_cast<HWND>(wparam), window);
        return 0;
    default:
        break;
    }
    return mw_form_wndproc_common(window, message, wparam, lparam, DefWindowProcA);
}

} // extern "C"
