// The geometry and attribute requests of form windows (0x306-0x31e, 0xc09) and the driver slots
// of the form windows. Sizes and positions travel as 16-bit pixel pairs after the form (a
// PiPairRecord); a form without its record or window answers -2.
#include "mswin/win32/wc_form_win32.h"

#include <string>

#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/win32/wc_grid_win32.h"
#include "present/objects/pi_attr.h"
#include "present/objects/pi_colors.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_formwin.h"
#include "vnt/sm_options.h"

namespace {

// The record and window of a request whose data is the form, or a pair record after it.
struct FormTarget {
    PiForm *form;
    WcFormRec *record;
    HWND window;
    // A stored handle can outlive its window, so IsWindow is asked as well. Requests that need
    // only the record test record instead.
    bool live() const { return record && window && IsWindow(window); }
};

FormTarget form_target_of_form(void *data)
{
    PiForm *form = wc_pi_form(data);
    WcFormRec *record = wc_form_rec(form);
    return FormTarget{form, record, wc_form_hwnd(record)};
}

// A null pair is passed on as a null form, so the lookup runs the same way for both kinds of
// request.
FormTarget form_target_of_pair(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    return form_target_of_form(pair ? pair->object : nullptr);
}

// The pair is not tested here; callers first resolve their target from the same data and write
// only after that test. Values are cut to 16 bits.
void form_put_pair(void *data, long x, long y)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    pair->x = static_cast<int16_t>(x);
    pair->y = static_cast<int16_t>(y);
}

int req_has_window(void *data) { return form_target_of_form(data).live() ? 1 : 0; }

// Only an MDI child heeds outer: non-zero gives the corner of its frame, zero the corner of its
// client area. Both are then made relative to the MDI client: a frame at screen 130, 200 in a
// client starting at 100, 150 answers 30, 50. Another window answers the screen position of its
// outer frame.
int req_get_position(intptr_t outer, void *data)
{
    const FormTarget t = form_target_of_pair(data);
    if (!t.live())
        return -2;
    HWND window = wc_form_outer_hwnd(t.record);
    RECT rect{};
    GetWindowRect(window, &rect);
    POINT at{rect.left, rect.top};
    if (mw_is_mdi_child(window)) {
        if (!outer) {
            at = POINT{0, 0};
            ClientToScreen(t.window, &at);
        }
        ScreenToClient(wc_client_hwnd(), &at);
    }
    form_put_pair(data, at.x, at.y);
    return 0;
}

// The cell size is kept in the record, so the request can be answered before a window exists.
int req_char_size(void *data)
{
    const FormTarget t = form_target_of_pair(data);
    if (!t.record)
        return -2;
    form_put_pair(data, t.record->char_width, t.record->line_height);
    return 0;
}

int req_window_size(void *data)
{
    const FormTarget t = form_target_of_pair(data);
    if (!t.live())
        return -2;
    RECT rect{};
    // The outer window is measured, so the frame and title count towards this size;
    // req_client_size leaves them out.
    GetWindowRect(wc_form_outer_hwnd(t.record), &rect);
    form_put_pair(data, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
}

int req_stored_size(void *data)
{
    const FormTarget t = form_target_of_pair(data);
    if (!t.live())
        return -2;
    form_put_pair(data, t.record->stored_width, t.record->stored_height);
    return 0;
}

int req_client_size(void *data)
{
    const FormTarget t = form_target_of_pair(data);
    if (!t.live())
        return -2;
    RECT rect{};
    GetClientRect(t.window, &rect);
    // A client rectangle starts at 0, 0, so its right and bottom edges are its width and height.
    form_put_pair(data, rect.right, rect.bottom);
    return 0;
}

// The sign is turned round: a stored scroll_x of 40 is answered as -40. Without a record the pair
// is left as it came and the result is still 0.
int req_scroll_offset(void *data)
{
    const FormTarget t = form_target_of_pair(data);
    if (t.record)
        form_put_pair(data, -t.record->scroll_x, -t.record->scroll_y);
    return 0;
}

int req_display_size(intptr_t screen, void *data)
{
    auto *size = static_cast<PiDisplaySize *>(data);
    if (!size)
        return 0;
    // A non-zero screen asks for the whole primary screen, which mw_form_fit_size wants for
    // dialogs; zero asks for the MDI work area.
    if (screen) {
        size->width = GetSystemMetrics(SM_CXSCREEN);
        size->height = GetSystemMetrics(SM_CYSCREEN);
        return 0;
    }
    // The work area is the MDI client only while the screen editor lays a form out.
    RECT client{};
    if (sm_inquire(I_INXFORM) > 0 && wc_client_hwnd() && GetClientRect(wc_client_hwnd(), &client)) {
        size->width = client.right;
        size->height = client.bottom;
    } else {
        // -1 in both directions says that there is no work area to measure against.
        size->width = size->height = -1;
    }
    return 0;
}

int req_display_origin(void *data)
{
    if (auto *origin = static_cast<PiShortPair *>(data))
        origin->x = origin->y = 0;
    return 0;
}

int req_set_scroll_offset(void *data)
{
    auto *to = static_cast<PiScrollTo *>(data);
    const FormTarget t = form_target_of_form(to ? to->form : nullptr);
    // A minimised form is refused, since it has no usable client area to scroll.
    if (!t.live() || IsIconic(t.window))
        return -2;
    // The offset is changed before the window is placed, and the result of the placing is the
    // result of the request.
    wc_form_scroll_to(t.window, to->x, to->y);
    return wc_form_place_window(t.form);
}

int req_update_colors(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.record)
        return 0;
    // The background is made even when no window exists yet, and before the repaint, which would
    // otherwise be erased with the old one.
    wc_form_make_background(t.record);
    if (t.live()) {
        wc_grid_form_colors(t.window);
        InvalidateRect(t.window, nullptr, TRUE);
    }
    return 0;
}

// A form without a window is no error here: 0 is returned and nothing is set.
int req_set_title(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.live())
        return 0;
    char title[256] = "";
    pi_form_title(t.form, title, sizeof title);
    SetWindowTextA(wc_form_outer_hwnd(t.record), title);
    return 0;
}

int req_update_style(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.live())
        return -2;
    HWND window = wc_form_outer_hwnd(t.record);
    uint32_t flags = 0;
    pi_form_style_flags(&flags, t.form);
    // The present style goes in with the form's flags, and the answer replaces the style as a
    // whole. Windows keeps the old frame measures after SetWindowLongA until a call with
    // SWP_FRAMECHANGED, which is why SetWindowPos follows.
    const uint32_t style = wc_form_style_bits(static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE)), flags,
                                              pi_form_is_dialog(t.form), nullptr);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
    // The new frame is drawn; a hidden form stays hidden.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (IsWindowVisible(window) ? SWP_SHOWWINDOW : 0));
    return 0;
}

int req_update_cursor(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.live())
        return -2;
    // The present cursor is handed to the loader along with the form's pointer attribute, and
    // whatever comes back takes its place in the record.
    t.record->cursor = reinterpret_cast<uintptr_t>(wc_widget_load_cursor(
        pi_form_attr_str(t.form, PI_ATTR_Q_POINTER), reinterpret_cast<HCURSOR>(t.record->cursor)));
    return 0;
}

int req_update_font(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.live())
        return -2;
    wc_form_load_font(t.record);
    return 0;
}

int req_set_stored_size(void *data)
{
    auto *pair = static_cast<PiPairRecord *>(data);
    const FormTarget t = form_target_of_pair(data);
    if (!t.live())
        return -2;
    // Only the record changes; the window keeps its size. mw_form_fit_size reads these values when
    // it next works out a size.
    t.record->stored_width = pair->x;
    t.record->stored_height = pair->y;
    return 0;
}

int req_update_icon(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.live())
        return -2;
    // The old icon is kept until the record holds the new one, and destroyed only if the handle
    // differs; the same handle coming back is still in use.
    HICON old = reinterpret_cast<HICON>(t.record->icon);
    t.record->icon = reinterpret_cast<uintptr_t>(
        wc_widget_load_icon(wc_form_outer_hwnd(t.record), pi_form_attr_str(t.form, PI_ATTR_Q_PICTURE)));
    if (old && old != reinterpret_cast<HICON>(t.record->icon))
        DestroyIcon(old);
    return 0;
}

int req_update_3d(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.live())
        return -2;
    const bool wanted = wc_form_wants_3d(t.record) != 0;
    // The wish is compared with the flag first, so that an unchanged look does not cost the
    // refresh and the remaking of the inputs.
    if (wanted == ((t.record->flags & WC_FORM_3D) != 0))
        return 0;
    // The two are known to differ here, so flipping the bit makes it equal to wanted. The
    // background is made after that, with the new flag in the record.
    t.record->flags ^= WC_FORM_3D;
    wc_form_make_background(t.record);
    // The widgets that inherit the form's background take it again, and the input widgets are
    // made again with the borders of the new look; the form is laid out anew.
    pi_colors_3d_refresh(t.form);
    pi_form_requery_inputs(t.form);
    InvalidateRect(t.window, nullptr, TRUE);
    return 0;
}

int req_update_pixmap(void *data)
{
    const FormTarget t = form_target_of_form(data);
    if (!t.live())
        return -2;
    // The wallpaper is loaded before the window is invalidated, so the next paint finds the new
    // one.
    wc_form_load_wallpaper(t.record);
    InvalidateRect(t.window, nullptr, TRUE);
    return 0;
}

int req_mdi_client_origin(void *data)
{
    auto *rect = static_cast<PiRectRecord *>(data);
    POINT origin{0, 0};
    // Without an MDI client the origin stays 0, 0 and is reported as such.
    if (HWND client = wc_client_hwnd())
        ClientToScreen(client, &origin);
    if (rect) {
        rect->left = origin.x;
        rect->top = origin.y;
    }
    return 0;
}

} // namespace

extern "C" {

void wc_client_rect_less_bars(HWND window, RECT *rect)
{
    GetClientRect(window, rect);
    // A bar takes its whole width from the client: given back a pixel short, a content exactly
    // as large as the client without bars would keep bars it does not need, for good.
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    // The result is the client as it would be without bars: 300 pixels wide beside a vertical bar
    // of 17 gives 317. The style bits tell which bars are there now.
    if (style & WS_VSCROLL)
        mw_rect_grow_right(rect, GetSystemMetrics(SM_CXVSCROLL));
    if (style & WS_HSCROLL)
        mw_rect_grow_bottom(rect, GetSystemMetrics(SM_CYHSCROLL));
}

// The req_ functions are local to this file and are reached through these slots. The same table is
// then handed on for the field slots, so this one call covers both.
void wc_driver_fill_forms(WcDriverRoutines *r)
{
    r->mw_form_data_create = mw_form_data_create;
    r->wc_form_create_window = wc_form_create_window;
    r->mw_form_destroy_window = mw_form_destroy_window;
    r->wc_form_data_destroy = wc_form_data_destroy;
    r->mw_form_activate = mw_form_activate;
    r->mw_form_show = mw_form_show;
    r->wc_form_has_window = req_has_window;
    r->wc_form_get_position = req_get_position;
    r->wc_form_char_size = req_char_size;
    r->wc_form_get_window_size = req_window_size;
    r->wc_form_get_stored_size = req_stored_size;
    r->wc_form_get_client_size = req_client_size;
    r->wc_form_get_scroll_offset = req_scroll_offset;
    r->wc_get_display_size = req_display_size;
    r->wc_get_display_origin = req_display_origin;
    r->mw_form_move = mw_form_move;
    r->wc_form_scroll_to = req_set_scroll_offset;
    r->wc_form_update_colors = req_update_colors;
    r->wc_form_set_title = req_set_title;
    r->mw_form_update_style = req_update_style;
    r->wc_form_update_cursor = req_update_cursor;
    r->wc_form_update_font = req_update_font;
    r->wc_form_set_stored_size = req_set_stored_size;
    r->mw_form_fit_size = mw_form_fit_size;
    r->wc_form_place_window = wc_form_place_window;
    r->wc_form_update_icon = req_update_icon;
    r->wc_form_update_3d = req_update_3d;
    r->wc_form_update_pixmap = req_update_pixmap;
    r->mw_form_park_window = mw_form_park_window;
    r->wc_get_mdi_client_origin = req_mdi_client_origin;
    wc_form_records_install();
    wc_driver_fill_fields(r);
}

} // extern "C"
