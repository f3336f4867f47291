// The message output window "Output Messages From " and the application name: error and
// diagnostic texts of the runtime are collected in a pending buffer and shown, at the next turn
// of the event loop (message 0x401), in a read-only EDIT that fills the window. When the control
// runs out of space the oldest part of its text goes. Outside screen mode a text is shown in a
// message box instead.
//
// What the window showed is also left on standard error when it goes, as every text the
// runtime prints while the display is up: closing the window must not lose an error for good.
#include "mswin/win32/wc_win32.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "mswin/core/frame/wc_output_rules.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "vnt/sm_options.h"

namespace {

constexpr const char *kClassName = "Output Messages From ";
constexpr UINT kFlushMessage = WM_USER + 1;
constexpr UINT kPosted = 0x1;
constexpr int kAttempts = 6;
// Kept for standard error at the end: the newest text, at most this much.
constexpr std::size_t kKeptForStderr = 64 * 1024;

bool flush_into_edit(const std::string &text);

// The output-window record of the layer.
struct OutputState {
    HWND window = nullptr;
    HWND edit = nullptr;
    std::size_t insert_at = 0;
    bool out_of_space = false;
    std::uint32_t flags = 0;
    WcOutputPending pending{flush_into_edit};
    std::string shown; // for standard error
};

OutputState output;
bool class_registered = false;
int text_limit = 0;

void keep_for_stderr(const std::string &text)
{
    for (char c : text)
        if (c != '\r')
            output.shown += c;
    if (output.shown.size() > kKeptForStderr)
        output.shown.erase(0, output.shown.size() - kKeptForStderr);
}

bool flush_into_edit(const std::string &text)
{
    HWND edit = output.edit;
    if (!edit || text.empty())
        return edit != nullptr;
    for (int attempt = 0, retries = 0; attempt < kAttempts; attempt++) {
        output.out_of_space = false;
        const int before = GetWindowTextLengthA(edit);
        if (output.insert_at > static_cast<std::size_t>(before))
            output.insert_at = static_cast<std::size_t>(before);
        SendMessageA(edit, EM_SETSEL, output.insert_at, output.insert_at);
        SendMessageA(edit, EM_SCROLLCARET, 0, 0);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        if (!output.out_of_space) {
            output.insert_at += text.size();
            SendMessageA(edit, EM_SETSEL, output.insert_at, output.insert_at);
            SendMessageA(edit, EM_SCROLLCARET, 0, 0);
            keep_for_stderr(text);
            return true;
        }
        // Whatever part went in comes out again: the whole text goes in after the trimming.
        const int inserted = GetWindowTextLengthA(edit) - before;
        if (inserted > 0) {
            SendMessageA(edit, EM_SETSEL, output.insert_at, output.insert_at + static_cast<std::size_t>(inserted));
            SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        }
        if (retries++ >= 5)
            break;
        const std::size_t length = static_cast<std::size_t>(GetWindowTextLengthA(edit));
        const std::size_t cut = wc_output_trim_count(length, text.size());
        if (cut == 0)
            break;
        SendMessageA(edit, EM_SETSEL, 0, cut);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        output.insert_at = output.insert_at > cut ? output.insert_at - cut : 0;
    }
    return false; // stays pending for the next flush
}

void flush_pending()
{
    if (output.pending.text().empty())
        return;
    if (flush_into_edit(output.pending.text()))
        output.pending.taken();
}

LRESULT CALLBACK output_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE: {
        output.insert_at = 0;
        output.out_of_space = false;
        output.flags = 0;
        output.edit = CreateWindowExA(0, "EDIT", "",
                                      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                                          ES_READONLY | ES_MULTILINE,
                                      0, 0, 0, 0, window, nullptr, wc_instance(), nullptr);
        if (!output.edit)
            return -1;
        if (text_limit > 0)
            SendMessageA(output.edit, EM_SETLIMITTEXT, static_cast<WPARAM>(text_limit), 0);
        return 0;
    }
    case WM_SIZE:
        // The edit's border falls outside the client area.
        if (output.edit)
            MoveWindow(output.edit, -1, -1, LOWORD(lparam) + 2, HIWORD(lparam) + 2, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
        // EN_MAXTEXT too: a control with a text limit reports its end so.
        if (reinterpret_cast<HWND>(lparam) == output.edit &&
            (HIWORD(wparam) == EN_ERRSPACE || HIWORD(wparam) == EN_MAXTEXT))
            output.out_of_space = true;
        return 0;
    case kFlushMessage:
        output.flags &= ~kPosted;
        flush_pending();
        ShowWindow(window, SW_SHOW);
        SetActiveWindow(window);
        return 0;
    case WM_DESTROY:
        output.edit = nullptr;
        output.window = nullptr;
        output.insert_at = 0;
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

bool create_window()
{
    if (!class_registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = output_wndproc;
        wc.hInstance = wc_instance();
        wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = kClassName;
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
        class_registered = true;
    }
    const char *app = wc_globals()->app_name ? wc_globals()->app_name : "";
    // A window of a huge title may not be made at all: its first 255 characters.
    const std::string title = (std::string(kClassName) + app).substr(0, 255);
    wc_globals()->output_window = &output;
    output.window = CreateWindowExA(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                    wc_instance(), nullptr);
    if (!output.window) {
        output.edit = nullptr;
        return false;
    }
    return true;
}

void append_text(const std::string &text)
{
    if (text.empty())
        return;
    if (!output.window && !create_window())
        return; // dropped: there is nowhere to show it
    output.pending.append(text.c_str());
    if (!(output.flags & kPosted)) {
        output.flags |= kPosted;
        if (!PostMessageA(output.window, kFlushMessage, 0, 0))
            SendMessageA(output.window, kFlushMessage, 0, 0);
    }
}

int show_text(const std::string &text)
{
    WcGlobals *g = wc_globals();
    if (sm_inquire(I_BSNESS) > 0) {
        append_text(text);
    } else if (!(g->flags & WC_FLAG_QUIT)) {
        HWND owner = g->splash_window ? reinterpret_cast<HWND>(g->splash_window) : wc_frame_hwnd();
        MessageBoxA(owner, text.c_str(), g->app_name ? g->app_name : "", MB_OK);
    }
    return static_cast<int>(text.size());
}

} // namespace

extern "C" {

int wc_output_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    const bool formatted = wc_output_format(text, format, args);
    va_end(args);
    if (!formatted)
        return -1;
    return show_text(text);
}

void wc_output_flush_deferred(void)
{
    const std::string text = wc_output_deferred();
    if (text.empty())
        return;
    wc_output_clear();
    wc_output_printf("%s", text.c_str()); // a '%' in it is shown as it is
}

void wc_output_destroy(void)
{
    if (!output.shown.empty()) {
        std::fputs(output.shown.c_str(), stderr);
        std::fflush(stderr);
        output.shown.clear();
    }
    if (output.window && IsWindow(output.window))
        DestroyWindow(output.window);
    output.window = nullptr;
    output.edit = nullptr;
    output.pending.taken();
    output.flags = 0;
    wc_globals()->output_window = nullptr;
}

HWND wc_output_edit(void) { return output.edit; }

void wc_output_set_limit(int limit) { text_limit = limit; }

} // extern "C"
