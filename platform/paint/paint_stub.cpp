// A stand-in for the system's Paint program ("mspaint.exe"), for the word-processor control's
// picture editing under Wine, which ships no Paint. It does what the control relies on: a
// maximisable top-level window titled "NAME - Paint" with a menu bar whose first menu has four
// entries, showing the picture it was given (a bitmap file) at its natural size in the window's
// top left corner, as Paint does; and it ends when told. Everything it saw goes to a journal the
// tests read.
//
// Set up from the environment:
//   VNT_PAINT_JOURNAL  file appended to, one line at a time, so a test reads it while the stub
//                      runs: "pid N", "arg I TEXT" for each argument as the C run time splits the
//                      command line, "show N" (the start-up show state), "window H" (the main
//                      window's handle), "picture W H" (the picture's size, 0 0 when it could
//                      not be read), "zoomed 0|1", and before it ends "item POS ID STATE TEXT"
//                      for each entry of its first menu, then "end"
//   VNT_PAINT_TRIGGER  a file whose appearance ends the stub (polled every 50 ms)
//   VNT_PAINT_TIMEOUT  milliseconds after which it ends by itself (default 60000)
//   VNT_PAINT_MODE     "quit": end before making a window; "nomenu": a window without a menu bar
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/standin/standin_journal.h"

namespace {

const char kFrameClass[] = "VntPaintFrame";
const UINT_PTR kTriggerTimer = 1;
const UINT_PTR kTimeoutTimer = 2;

// The picture shown, and its size.
HBITMAP picture;
SIZE picture_size;

void journal(const std::string &line)
{
    standin_journal("VNT_PAINT_JOURNAL", line);
}

// The first menu's entries as they are when the stub ends: what the control added shows here.
void journal_first_menu(HWND frame)
{
    HMENU bar = GetMenu(frame);
    HMENU first = bar ? GetSubMenu(bar, 0) : nullptr;
    const int count = first ? GetMenuItemCount(first) : 0;
    for (int pos = 0; pos < count; pos++) {
        char text[256] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(first, static_cast<UINT>(pos), TRUE, &info))
            continue;
        journal("item " + std::to_string(pos) + " " + std::to_string(info.wID) + " " + std::to_string(info.fState) +
                " " + text);
    }
}

HMENU make_menu_bar()
{
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 101, "&New");
    AppendMenuA(file, MF_STRING, 102, "&Open...");
    AppendMenuA(file, MF_STRING, 103, "&Save");
    AppendMenuA(file, MF_STRING, 104, "E&xit");
    HMENU help = CreatePopupMenu();
    AppendMenuA(help, MF_STRING, 201, "&About Paint");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
    return bar;
}

// The picture at its natural size from the top left; the rest of the window stays the canvas's
// white (the class brush).
void paint_picture(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (picture) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, picture);
        BitBlt(dc, 0, 0, picture_size.cx, picture_size.cy, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    EndPaint(window, &paint);
}

void load_picture(int argc, char **argv)
{
    if (argc < 2 || !argv[1][0])
        return;
    picture = static_cast<HBITMAP>(LoadImageA(nullptr, argv[1], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    BITMAP info{};
    if (picture && GetObjectA(picture, sizeof info, &info)) {
        picture_size.cx = info.bmWidth;
        picture_size.cy = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    }
}

LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        paint_picture(window);
        return 0;
    case WM_TIMER:
        if (wparam == kTimeoutTimer ||
            GetFileAttributesA(standin_setting("VNT_PAINT_TRIGGER").c_str()) != INVALID_FILE_ATTRIBUTES)
            DestroyWindow(window);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == 104)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        journal_first_menu(window);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

// The picture's file name, as Paint titles its window.
std::string picture_name(int argc, char **argv)
{
    if (argc < 2 || !argv[1][0])
        return "Untitled";
    const std::string path = argv[1];
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int main(int argc, char **argv)
{
    journal("pid " + std::to_string(GetCurrentProcessId()));
    for (int i = 0; i < argc; i++)
        journal("arg " + std::to_string(i) + " " + argv[i]);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL;
    journal("show " + std::to_string(show));
    const std::string mode = standin_setting("VNT_PAINT_MODE");
    if (mode == "quit") {
        journal("end");
        return 0;
    }

    load_picture(argc, argv);
    journal("picture " + std::to_string(picture_size.cx) + " " + std::to_string(picture_size.cy));

    WNDCLASSA cls{};
    cls.lpfnWndProc = frame_proc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    cls.lpszClassName = kFrameClass;
    RegisterClassA(&cls);
    const std::string title = picture_name(argc, argv) + " - Paint";
    HWND frame = CreateWindowA(kFrameClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                               nullptr, mode == "nomenu" ? nullptr : make_menu_bar(), cls.hInstance, nullptr);
    if (!frame) {
        journal("end");
        return 1;
    }
    journal("window " + standin_handle_text(frame));
    ShowWindow(frame, show);
    UpdateWindow(frame);
    journal(std::string("zoomed ") + (IsZoomed(frame) ? "1" : "0"));

    const std::string timeout = standin_setting("VNT_PAINT_TIMEOUT");
    SetTimer(frame, kTimeoutTimer, timeout.empty() ? 60000u : static_cast<UINT>(std::strtoul(timeout.c_str(), nullptr, 10)),
             nullptr);
    if (!standin_setting("VNT_PAINT_TRIGGER").empty())
        SetTimer(frame, kTriggerTimer, 50, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (picture)
        DeleteObject(picture);
    journal("end");
    return 0;
}
