// Splitters in the window log of the GUI tests: every window of a form that carries a pane id
// (0xE900 + row x 16 + column) is a splitter or one of its panes, logged as
// "split.<parent>.<id>", the parent being "form" for a splitter in its form window, else the
// id of the splitter it lies in (ids in hexadecimal).
#include "mswin/win32/wc_win32.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFirstPane = 0xE900;
constexpr int kLastPane = 0xE9FF;

bool pane_id(HWND window)
{
    const int id = GetDlgCtrlID(window);
    return id >= kFirstPane && id <= kLastPane;
}

std::string hex_id(HWND window)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(GetDlgCtrlID(window)));
    return text;
}

void log_children(std::string &out, HWND parent, const std::string &parent_name, int depth)
{
    if (depth > 16)
        return;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!pane_id(child)) {
            log_children(out, child, parent_name, depth + 1); // a window between form and splitter
            continue;
        }
        wc_gui_log_window(out, ("split." + parent_name + "." + hex_id(child)).c_str(), child);
        log_children(out, child, hex_id(child), depth + 1);
    }
}

bool form_window(HWND window)
{
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    return std::strcmp(name, "vntform") == 0 || std::strcmp(name, "vntdlg") == 0;
}

BOOL CALLBACK log_top(HWND window, LPARAM data)
{
    if (form_window(window))
        log_children(*reinterpret_cast<std::string *>(data), window, "form", 0);
    return TRUE;
}

void log_splitters(std::string &out)
{
    if (HWND client = wc_client_hwnd())
        for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            log_top(child, reinterpret_cast<LPARAM>(&out));
    EnumThreadWindows(GetCurrentThreadId(), log_top, reinterpret_cast<LPARAM>(&out));
}

} // namespace

extern "C" void wc_splitter_log_install(void)
{
    static bool installed = false;
    if (!installed)
        installed = wc_gui_log_add_source(log_splitters) == 0;
}
