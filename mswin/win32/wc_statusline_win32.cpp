// The frame's status line: the native status bar made from the ini section, its panes from the
// screen manager's status bar, its texts from the presentation layer's status line, the lock-key
// indicators, and its share of the frame beside the MDI client.
#include "mswin/win32/wc_win32.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/wc_ini.h"
#include "mswin/core/wc_statusline_rules.h"
#include "present/menus/pi_status.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_statbar.h"

namespace {

WNDPROC previous_proc = nullptr;

HWND status_hwnd() { return reinterpret_cast<HWND>(wc_globals()->status_window); }

// The status control: the class library's bar messages first, the native bar for the rest,
// the panes again after a size change.
LRESULT CALLBACK status_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (mw_statusbar_route_message(window, message, wparam, lparam))
        return 1;
    const LRESULT answer = CallWindowProcA(previous_proc, window, message, wparam, lparam);
    if (message == WM_SIZE)
        wc_statusline_layout(0);
    return answer;
}

HFONT stock_font(const std::string &name)
{
    static const struct {
        const char *name;
        int id;
    } stock[] = {{"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT}, {"SYSTEM_FONT", SYSTEM_FONT},
                 {"ANSI_FIXED_FONT", ANSI_FIXED_FONT},     {"ANSI_VAR_FONT", ANSI_VAR_FONT},
                 {"OEM_FIXED_FONT", OEM_FIXED_FONT},       {"DEVICE_DEFAULT_FONT", DEVICE_DEFAULT_FONT}};
    for (const auto &s : stock)
        if (_stricmp(s.name, name.c_str()) == 0)
            return static_cast<HFONT>(GetStockObject(s.id));
    return nullptr;
}

// The text of each pane from the status line's columns.
void show_pane_texts(HWND status, const std::string &line)
{
    const SmStatusBar *sb = sm_statbar_get();
    if (!sb || sb->pane_count <= 0) {
        SendMessageA(status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(line.c_str()));
        return;
    }
    int first = 0;
    for (int i = 0; i < sb->pane_count && i < 255; ++i) {
        const int last = sb->panes[i].last_column;
        std::string part;
        if (first < static_cast<int>(line.size()) && last >= first)
            part = line.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        const size_t lead = part.find_first_not_of(' ');
        part = lead == std::string::npos ? std::string() : part.substr(lead);
        SendMessageA(status, SB_SETTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(part.c_str()));
        first = last + 1;
    }
}

} // namespace

extern "C" {

HWND mw_statusline_create(void)
{
    WcGlobals *g = wc_globals();
    HWND frame = wc_frame_hwnd();
    if (!frame)
        return nullptr;
    const std::string height = wc_ini_get_string(WC_STATUSLINE_SECTION, "Height", "DEFAULT");
    const std::string flags = wc_ini_get_string(WC_STATUSLINE_SECTION, "Flags", "");
    const std::string font = wc_ini_get_string(WC_STATUSLINE_SECTION, "Font", "SYSTEM_FIXED_FONT");
    (void)wc_statusline_parse_flags(flags.c_str(), g->palette_in_use);

    RECT area;
    GetClientRect(frame, &area);
    HWND status = CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD | WS_CLIPSIBLINGS | SBARS_SIZEGRIP,
                                  area.left, area.bottom, 0, 0, frame,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(WC_STATUSLINE_ID)),
                                  wc_instance(), nullptr);
    if (!status)
        return nullptr;
    previous_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(status_proc)));
    if (HFONT f = stock_font(font))
        SendMessageA(status, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
    g->status_window = reinterpret_cast<uintptr_t>(status);
    ShowWindow(status, SW_SHOW);
    SendMessageA(status, WM_SIZE, SIZE_RESTORED, 0); // its own height before the first layout
    mw_statusbar_attach(status);
    // An explicit height in pixels; DEFAULT leaves the control's own.
    if (_stricmp(height.c_str(), "DEFAULT") != 0) {
        const int pixels = std::atoi(height.c_str());
        if (pixels > 0)
            SendMessageA(status, WM_USER + 8, static_cast<WPARAM>(pixels), 0);
    }
    wc_statusline_layout(1);
    return status;
}

int wc_statusline_layout(intptr_t flag)
{
    HWND status = status_hwnd();
    const SmStatusBar *sb = sm_statbar_get();
    if (!status || !sb || sb->pane_count <= 0)
        return 0;
    const int count = sb->pane_count > 255 ? 255 : sb->pane_count;
    int borders[3] = {0, 0, 0};
    SendMessageA(status, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
    RECT client;
    GetClientRect(status, &client);
    const bool grip = (GetWindowLongA(status, GWL_STYLE) & SBARS_SIZEGRIP) != 0;
    WcStatusPaneRow row{client.left + borders[1], client.right - borders[1], borders[2],
                        grip ? GetSystemMetrics(SM_CXVSCROLL) : 0};

    HDC dc = GetDC(status);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(status, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    std::vector<int32_t> kinds(static_cast<size_t>(count)), widths(kinds.size()), edges(kinds.size());
    for (int i = 0; i < count; ++i) {
        const int kind = sb->panes[i].kind;
        int32_t text_width = 0;
        if (const char *text = wc_statusline_indicator_text(kind)) {
            SIZE size{};
            GetTextExtentPoint32A(dc, text, 3, &size);
            text_width = size.cx;
        }
        kinds[static_cast<size_t>(i)] = kind;
        widths[static_cast<size_t>(i)] = wc_statusline_pane_width(
            kind, sb->panes[i].width < 0 ? 0 : sb->panes[i].width, text_width, tm.tmAveCharWidth,
            tm.tmMaxCharWidth);
    }
    SelectObject(dc, old);
    ReleaseDC(status, dc);
    wc_statusline_pane_edges(&row, kinds.data(), widths.data(), count, edges.data());
    std::vector<int> parts(edges.begin(), edges.end());
    SendMessageA(status, SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(parts.data()));
    if (flag == 1) {
        wc_statusline_set_indicator(VK_NUMLOCK);
        wc_statusline_set_indicator(VK_CAPITAL);
        wc_statusline_set_indicator(VK_SCROLL);
    }
    InvalidateRect(status, nullptr, TRUE);
    return 0;
}

void wc_statusline_set_indicator(UINT virtual_key)
{
    const char *text = nullptr;
    const int32_t kind = wc_statusline_lock_pane(virtual_key, GetKeyState(static_cast<int>(virtual_key)) & 1, &text);
    const SmStatusBar *sb = sm_statbar_get();
    if (kind < 0 || !sb)
        return;
    for (int i = 0; i < sb->pane_count; ++i)
        if (sb->panes[i].kind == kind)
            sm_sb_settext(i, text);
}

int wc_statusline_set_text(intptr_t form, void *data)
{
    auto *request = static_cast<PiStatusTextRequest *>(data);
    HWND status = status_hwnd();
    // Forms carry no status windows of their own yet: their texts go to the frame's line.
    (void)form;
    if (!request || !status)
        return 0;
    auto *range = static_cast<PiStatusRange *>(request->status);
    if (!range || !range->line)
        return 0;
    const int length = qi_status_length(range->line);
    std::string text;
    try {
        text.resize(static_cast<size_t>(length > 0 ? length : 0));
    } catch (...) {
        return -1; // the old text stays
    }
    if (length > 0)
        qi_status_text(range->line, text.data(), length);
    SetWindowTextA(status, text.c_str());
    // Panes added since the last layout get their parts first.
    const SmStatusBar *sb = sm_statbar_get();
    if (sb && sb->pane_count > 0 && SendMessageA(status, SB_GETPARTS, 0, 0) != sb->pane_count)
        wc_statusline_layout(0);
    show_pane_texts(status, text);
    return 0;
}

void wc_statusline_frame_resize(const RECT *rect)
{
    HWND status = status_hwnd();
    if (!status || !rect || IsIconic(wc_frame_hwnd()))
        return;
    SendMessageA(status, WM_SIZE, SIZE_RESTORED, 0);
    if (HWND client = wc_client_hwnd())
        MoveWindow(client, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
}

} // extern "C"
