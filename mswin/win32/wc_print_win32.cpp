// The screen print: a window, the MDI area or the whole frame copied into a DIB and stretched
// onto a page of the default or a chosen printer.
#include "mswin/win32/wc_win32.h"

#include <commdlg.h>

#include <cstdlib>
#include <vector>

#include "mswin/core/paint/wc_draw.h"
#include "present/sync/pi_sync.h"
#include "vnt/sm_messages.h"

namespace {

// Copies the pixels of a window into a DIB and stretches them onto one printer page.
// sm_mw_PrintScreen gets a printer context from the dialog, opens the document and page, and hands
// both context and choice to wc_print_screen_dib, which finds the window, captures it, scales it
// and frees the DIB. The capture can also be called alone, and then its caller owns the result.
// Two function pointers are set from outside: one replaces the system print dialog, the other
// supplies the drawing area.
WcPrintDialogFn print_dialog = nullptr;
HWND (*drawing_area)(void) = nullptr;

// Null when no drawing area function has been set; wc_screen_dib_capture turns a null window into
// its first message.
HWND print_window(int what)
{
    switch (what) {
    case WC_PRINT_MDI_CLIENT:
        return wc_client_hwnd();
    case WC_PRINT_FRAME:
        return wc_frame_hwnd();
    default:
        return drawing_area ? drawing_area() : nullptr;
    }
}

// The area to copy and the context it lies in, released on every path.
struct Area {
    HWND owner = nullptr; // whose context: the window, its parent, or null for the screen
    HDC dc = nullptr;
    RECT rect{};
    ~Area()
    {
        if (dc)
            ReleaseDC(owner, dc);
    }
};

bool find_area(HWND window, int what, Area *area)
{
    if (what == WC_PRINT_FORM_FRAMED || what == WC_PRINT_FRAME) {
        // The border and caption too: the window rectangle in its parent's client coordinates.
        GetWindowRect(window, &area->rect);
        // With no parent the rectangle stays in screen coordinates, which fits the screen context
        // that GetDC(nullptr) gives below.
        area->owner = GetParent(window);
        if (area->owner)
            MapWindowPoints(nullptr, area->owner, reinterpret_cast<POINT *>(&area->rect), 2);
    } else {
        GetClientRect(window, &area->rect);
        area->owner = window;
    }
    area->dc = GetDC(area->owner);
    return area->dc != nullptr;
}

BOOL system_print_dialog(LPPRINTDLGA request, DWORD *error)
{
    // After a cancelled dialog CommDlgExtendedError gives 0, so FALSE with error 0 means cancelled
    // and anything else a real failure.
    const BOOL done = PrintDlgA(request);
    *error = done ? 0 : CommDlgExtendedError();
    return done;
}

} // namespace

extern "C" void wc_print_set_dialog(WcPrintDialogFn fn) { print_dialog = fn; }

extern "C" void wc_print_set_drawing_area(HWND (*fn)(void)) { drawing_area = fn; }

// Returns null on success, otherwise a fixed message that must not be freed. On success the caller
// releases the DIB with wc_screen_dib_free; on failure it is already empty.
extern "C" const char *wc_screen_dib_capture(HWND window, int what, int bits, WcScreenDib *dib)
{
    *dib = WcScreenDib{};
    if (!window)
        return "Cannot get handle of screen.";
    Area area;
    if (!find_area(window, what, &area))
        return "Cannot get device context for screen.";
    const int width = area.rect.right - area.rect.left;
    const int height = area.rect.bottom - area.rect.top;
    // Made from the area's context, because a bitmap compatible with a fresh memory context would
    // be monochrome. An empty area gives no bitmap and ends in the message below.
    HBITMAP bitmap = width > 0 && height > 0 ? CreateCompatibleBitmap(area.dc, width, height) : nullptr;
    HDC memory = bitmap ? CreateCompatibleDC(area.dc) : nullptr;
    if (!memory) {
        if (bitmap)
            DeleteObject(bitmap);
        return "Cannot create bitmap.";
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BOOL copied = BitBlt(memory, 0, 0, width, height, area.dc, area.rect.left, area.rect.top, SRCCOPY);
    // GetDIBits needs a bitmap that is not selected into any context, so it is taken out before
    // the rows are fetched.
    SelectObject(memory, old);
    DeleteDC(memory);

    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    if (bits == 0)
        bits = info.bmPlanes * info.bmBitsPixel;
    // 1, 4 and 8 bits carry a colour table; deeper screens give 24 bits without one.
    const int depth = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    const int colors = depth <= 8 ? 1 << depth : 0;
    // At 8 bits the table has 256 entries of 4 bytes, so 40 + 1024 = 1064 bytes; at 24 bits only
    // the 40 of the header.
    const size_t header_size = sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
    dib->info = static_cast<BITMAPINFO *>(std::calloc(1, header_size));
    const char *failure = "Cannot create DIB.";
    if (copied && dib->info) {
        BITMAPINFOHEADER &h = dib->info->bmiHeader;
        h.biSize = sizeof h;
        h.biWidth = info.bmWidth;
        h.biHeight = info.bmHeight;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(depth);
        h.biCompression = BI_RGB;
        // The first call tells the image size, the second fetches the rows.
        if (GetDIBits(area.dc, bitmap, 0, info.bmHeight, nullptr, dib->info, DIB_RGB_COLORS) && h.biSizeImage) {
            dib->bits = std::malloc(h.biSizeImage);
            // Fewer rows than the full height count as failure, so a half-filled picture is never
            // returned.
            if (dib->bits &&
                GetDIBits(area.dc, bitmap, 0, info.bmHeight, dib->bits, dib->info, DIB_RGB_COLORS) == info.bmHeight) {
                dib->width = info.bmWidth;
                dib->height = info.bmHeight;
                failure = nullptr;
            }
        }
    }
    DeleteObject(bitmap);
    // Clears whatever was allocated before the failing step; freeing a null pointer does nothing.
    if (failure)
        wc_screen_dib_free(dib);
    return failure;
}

extern "C" void wc_screen_dib_free(WcScreenDib *dib)
{
    std::free(dib->bits);
    std::free(dib->info);
    *dib = WcScreenDib{};
}

extern "C" int wc_print_screen_dib(HDC printer, int what)
{
    WcScreenDib dib;
    if (const char *failure = wc_screen_dib_capture(print_window(what), what, 0, &dib)) {
        sm_emsg(failure);
        return 0;
    }
    HDC screen = GetDC(nullptr);
    const WcSize size = wc_print_fit_size(WcSize{dib.width, dib.height}, GetDeviceCaps(printer, LOGPIXELSX),
                                          GetDeviceCaps(printer, LOGPIXELSY), GetDeviceCaps(screen, LOGPIXELSX),
                                          GetDeviceCaps(screen, LOGPIXELSY), GetDeviceCaps(printer, HORZRES),
                                          GetDeviceCaps(printer, VERTRES));
    ReleaseDC(nullptr, screen);
    const int lines = StretchDIBits(printer, 0, 0, size.cx, size.cy, 0, 0, dib.width, dib.height, dib.bits,
                                    dib.info, DIB_RGB_COLORS, SRCCOPY);
    wc_screen_dib_free(&dib);
    return lines != static_cast<int>(GDI_ERROR) ? 1 : 0;
}

extern "C" int sm_mw_PrintScreen(int what, int dialog)
{
    PRINTDLGA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = wc_frame_hwnd();
    request.nCopies = 1;
    request.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE;
    // PD_RETURNDEFAULT fills in the default printer without showing a dialog. It requires hDevMode
    // and hDevNames to be null, which the zeroed request ensures.
    if (!dialog)
        request.Flags |= PD_RETURNDEFAULT | PD_NOSELECTION;
    DWORD error = 0;
    if (!(print_dialog ? print_dialog : system_print_dialog)(&request, &error)) {
        // Cancelled, or no printer at all: the caller hears the code, the user nothing.
        if (error == 0 || error == PDERR_NODEVICES || error == PDERR_NODEFAULTPRN)
            return static_cast<int>(error);
        sm_emsg(dialog ? "Unexpected error getting the printer." : "Unexpected error getting default printer.");
        return 0;
    }
    // The printer context already exists, so the two memory blocks the dialog handed over are no
    // longer needed.
    if (request.hDevMode)
        GlobalFree(request.hDevMode);
    if (request.hDevNames)
        GlobalFree(request.hDevNames);
    HDC printer = request.hDC;
    if (!printer)
        return 0;
    DOCINFOA document{};
    document.cbSize = sizeof document;
    document.lpszDocName = "Vantorell Screen Print";
    if (StartDocA(printer, &document) <= 0) {
        DeleteDC(printer);
        sm_emsg("Cannot start print job.");
        return 0;
    }
    StartPage(printer);
    pi_sync_and_pump(); // the picture shows the current state
    wc_print_screen_dib(printer, what);
    EndPage(printer);
    EndDoc(printer);
    return DeleteDC(printer);
}
