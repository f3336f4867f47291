// The MDI client, subclassed: its wallpaper, tiled from the client's origin or centred, and the
// right button, which becomes the screen manager's popup click instead of the client's own, and
// its scroll bars, which follow the forms in it.
#include "mswin/win32/wc_win32.h"

#include <algorithm>
#include <string>

#include "mswin/core/driver/wc_ini.h"
#include "present/objects/pi_form.h"
#include "present/input/pi_mouse.h"
#include "present/core/pi_screens.h"

namespace {

// Sent by the system's MDI code to itself after a child moved or the client changed size (not in
// the headers).
constexpr UINT kCalcChildScroll = 0x003F;

HBITMAP wallpaper() { return reinterpret_cast<HBITMAP>(wc_globals()->wallpaper_bitmap); }
bool wallpaper_centred() { return (wc_globals()->flags & WC_FLAG_WALLPAPER_CENTRED) != 0; }

LRESULT previous_client_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = reinterpret_cast<WNDPROC>(wc_globals()->mdi_client_proc);
    return previous ? CallWindowProcA(previous, window, message, wparam, lparam)
                    : DefWindowProcA(window, message, wparam, lparam);
}

// The client's scroll bars follow the forms in it: their union with the client area is the
// range, the client's extent the page, so that a bar shows only while a form lies partly outside
// (a frame made smaller than its forms) and goes once everything fits; a maximised form takes
// them away. The system's MDI client is asked the same (its child-scroll message after a form moved
// or the client's size changed); under Wine it decides by the styles of its last child, not its
// own, and then shows no bars at all. Done here again after it, from the client's own rectangle.
void fit_scroll_bars(HWND client)
{
    RECT area{};
    GetClientRect(client, &area);
    RECT children = area;
    for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (style & WS_MAXIMIZE) {
            ShowScrollBar(client, SB_BOTH, FALSE);
            return;
        }
        if (!(style & WS_VISIBLE) || IsIconic(child))
            continue;
        RECT rect{};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, client, reinterpret_cast<POINT *>(&rect), 2);
        UnionRect(&children, &rect, &children);
    }
    // Twice: a bar shown takes room from the client, which may call for the other bar.
    for (int pass = 0; pass < 2; pass++) {
        GetClientRect(client, &area);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_POS | SIF_RANGE | SIF_PAGE;
        info.nPos = 0;
        info.nMin = std::min(children.left, area.left);
        info.nMax = std::max(children.right, area.right) - 1;
        info.nPage = static_cast<UINT>(area.right - area.left);
        SetScrollInfo(client, SB_HORZ, &info, TRUE);
        info.nMin = std::min(children.top, area.top);
        info.nMax = std::max(children.bottom, area.bottom) - 1;
        info.nPage = static_cast<UINT>(area.bottom - area.top);
        SetScrollInfo(client, SB_VERT, &info, TRUE);
    }
}

// The off-screen path of a centred wallpaper over an erased background: 1, or -1.
int paint_offscreen(HDC paint_dc, const RECT &update, const RECT &client, POINT origin)
{
    const int width = update.right - update.left;
    const int height = update.bottom - update.top;
    HDC memory = CreateCompatibleDC(paint_dc);
    HBITMAP canvas = memory ? CreateCompatibleBitmap(paint_dc, width, height) : nullptr;
    if (!canvas) {
        if (memory)
            DeleteDC(memory);
        return -1;
    }
    HGDIOBJ old = SelectObject(memory, canvas);
    POINT first;
    int result = -1;
    if (GetViewportOrgEx(memory, &first)) {
        // Client coordinates land in the bitmap.
        SetViewportOrgEx(memory, first.x - update.left, first.y - update.top, nullptr);
        SetBkColor(memory, GetSysColor(COLOR_APPWORKSPACE));
        ExtTextOutA(memory, 0, 0, ETO_OPAQUE, &update, nullptr, 0, nullptr);
        wc_bitmap_center_or_tile(wallpaper(), origin, &client, memory, 1);
        SetMapMode(memory, MM_TEXT);
        SetMapMode(paint_dc, MM_TEXT);
        SetViewportOrgEx(memory, first.x, first.y, nullptr);
        SetViewportOrgEx(paint_dc, first.x, first.y, nullptr);
        BitBlt(paint_dc, update.left, update.top, width, height, memory, 0, 0, SRCCOPY);
        result = 1;
    }
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
    return result;
}

} // namespace

extern "C" {

int wc_mdiclient_paint_wallpaper(HWND client)
{
    RECT update{};
    GetUpdateRect(client, &update, FALSE);
    InvalidateRect(client, &update, FALSE); // painting covers the whole rectangle
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(client, &paint);
    POINT origin{0, 0};
    RECT area;
    GetClientRect(client, &area);
    int result = 1;
    if (paint.fErase && wallpaper_centred())
        result = paint_offscreen(dc, update, area, origin);
    else
        wc_bitmap_center_or_tile(wallpaper(), origin, &area, dc, wallpaper_centred() ? 1 : 0);
    EndPaint(client, &paint);
    return result;
}

LRESULT wc_right_button_event(HWND window)
{
    PiMouseEvent event{};
    event.form = pi_form_of(PI_FORM_OF_SCREEN, pi_current_screen());
    pi_post_click(&event);
    return wc_close_focus_dropdown(window);
}

LRESULT CALLBACK wc_mdiclient_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_RBUTTONDOWN) {
        wc_right_button_event(window);
        return 0;
    }
    if (wallpaper()) {
        switch (message) {
        case WM_PAINT:
            wc_mdiclient_paint_wallpaper(window);
            return 0;
        case WM_ERASEBKGND:
            return 0;
        case WM_WINDOWPOSCHANGED:
        case WM_HSCROLL:
        case WM_VSCROLL:
            InvalidateRect(window, nullptr, wallpaper_centred() ? TRUE : FALSE);
            break;
        default:
            break;
        }
    }
    switch (message) {
    case kCalcChildScroll:
    case WM_SIZE:
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const LRESULT answer = previous_client_proc(window, message, wparam, lparam);
        fit_scroll_bars(window);
        return answer;
    }
    default:
        return previous_client_proc(window, message, wparam, lparam);
    }
}

void mw_wallpaper_init(void)
{
    WcGlobals *g = wc_globals();
    const char *name = wc_read_wallpaper_options();
    if (!name || !*name)
        return;
    std::string kept(name); // the scratch text goes with the next ini read
    HBITMAP bitmap = wc_bitmap_to_hbitmap(kept.c_str());
    if (!bitmap) {
        const std::string text = "The wallpaper picture \"" + kept + "\" cannot be read";
        wc_output_defer((text + "\n").c_str()); // for the output window: no message line yet
        return;
    }
    g->wallpaper_bitmap = reinterpret_cast<uintptr_t>(bitmap);
}

} // extern "C"
