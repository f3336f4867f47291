// The splash window "Logo": the IntroPixmap picture, centred and topmost, from start-up until
// the first wait for input.
#include "mswin/win32/wc_win32.h"

#include <string>

#include "present/core/pi_globals.h"

namespace {

// Shows a picture in a bordered topmost window that centres itself on the screen. mw_splash_show
// asks for the picture's name, loads it and creates the window; the window procedure then paints
// it, and mw_splash_destroy closes it. Picture and window handle are shared through the global
// record. Once the window exists it owns the picture, and its WM_DESTROY releases it and clears
// both entries.
LRESULT CALLBACK mw_splash_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WcGlobals *g = wc_globals();
    switch (message) {
    case WM_CREATE: {
        RECT box;
        GetWindowRect(window, &box);
        const int width = box.right - box.left;
        const int height = box.bottom - box.top;
        SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (g->splash_bitmap)
            wc_bitmap_draw_client(static_cast<WcBitmap *>(g->splash_bitmap), window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        g->splash_window = 0;
        if (g->splash_bitmap)
            mw_bitmap_release(static_cast<WcBitmap *>(g->splash_bitmap));
        g->splash_bitmap = nullptr;
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace

extern "C" {

void mw_splash_show(void)
{
    WcGlobals *g = wc_globals();
    const char *asked = nullptr;
    pi_driver_call(PI_NOTE_SPLASH_NAME, 0, &asked);
    // No name means no splash, and nothing is reported.
    if (!asked || !*asked)
        return;
    const std::string name(asked);
    WcBitmap *bitmap = mw_bitmap_load(name.c_str(), MW_BITMAP_PLAIN);
    if (!bitmap) {
        const std::string text = "The splash picture \"" + name + "\" cannot be read";
        wc_output_defer((text + "\n").c_str()); // for the output window: no message line yet
        return;
    }
    WNDCLASSA logo{};
    logo.style = CS_HREDRAW | CS_VREDRAW;
    logo.lpfnWndProc = mw_splash_wndproc;
    logo.hInstance = wc_instance();
    logo.lpszClassName = "Logo";
    // A class left from an earlier call is accepted and used again.
    if (!RegisterClassA(&logo) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        mw_bitmap_release(bitmap);
        return;
    }
    int width = 0, height = 0;
    wc_bitmap_get_size(bitmap, &width, &height);
    // The border is added on both sides so that the client area matches the picture: with a border
    // of 1, a width of 400 becomes 402.
    width += 2 * GetSystemMetrics(SM_CXBORDER);
    height += 2 * GetSystemMetrics(SM_CYBORDER);
    // (Its colours join the application palette once palettes are built.)
    g->splash_bitmap = bitmap;
    // The picture is already in the global record, because the window procedure reads it from
    // there.
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "Logo", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0,
                                  width, height, nullptr, nullptr, wc_instance(), nullptr);
    // Without a window no WM_DESTROY will release the picture, so it is done here.
    if (!window) {
        mw_bitmap_release(bitmap);
        g->splash_bitmap = nullptr;
        return;
    }
    g->splash_window = reinterpret_cast<uintptr_t>(window);
    // Paints at once, without waiting for a message loop to run.
    UpdateWindow(window);
}

void mw_splash_destroy(void)
{
    // Harmless when no splash is open, since WM_DESTROY sets the handle to 0.
    if (HWND splash = reinterpret_cast<HWND>(wc_globals()->splash_window))
        DestroyWindow(splash);
}

} // extern "C"
