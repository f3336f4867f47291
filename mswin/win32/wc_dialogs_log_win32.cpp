// What the menus and dialogs add to the window log of the GUI tests: the frame's menu bar with
// its entries (and which are greyed) and those of its pull-downs, a message box while it is up, the output window with
// the start of its text, the name of the current screen (its "screen" line; "form" lines are
// the form windows), and the window in front when it is one of this process ("foreground": the
// frame, a form, or a window an in-process server shows, such as the word processor's).
#include "mswin/win32/wc_win32.h"

#include <string>

#include "mswin/win32/wc_dialogs_win32.h"
#include "present/core/pi_screens.h"

namespace {

std::string one_line(std::string text)
{
    for (char &c : text)
        if (c == '\r' || c == '\n' || c == '"')
            c = c == '"' ? '\'' : ' ';
    return text;
}

// The entries' texts of a menu, "|" between them; a shortcut stays after its tab.
std::string entry_texts(HMENU menu)
{
    std::string entries;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        char text[128] = "";
        GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        entries += (i ? "|" : "") + std::string(text);
    }
    return one_line(entries);
}

void log_dialogs(std::string &out)
{
    if (HWND frame = wc_frame_hwnd())
        if (HMENU bar = GetMenu(frame)) {
            const int count = GetMenuItemCount(bar);
            // The places of the entries shown greyed, as "greyed=0,2" (none: no word).
            std::string greyed;
            for (int i = 0; i < count; i++)
                if (GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED)
                    greyed += (greyed.empty() ? " greyed=" : ",") + std::to_string(i);
            out += "menubar class=menu entries=" + std::to_string(count) + (bar == wc_menu_bar() ? " own" : "") +
                   greyed + " text=\"" + entry_texts(bar) + "\"\n";
            // Each pull-down of the bar, by the position of its entry.
            for (int i = 0; i < count; i++)
                if (HMENU pulldown = GetSubMenu(bar, i))
                    out += "menu." + std::to_string(i) + " class=menu entries=" +
                           std::to_string(GetMenuItemCount(pulldown)) + " text=\"" + entry_texts(pulldown) + "\"\n";
        }
    wc_gui_log_window(out, "msgbox", wc_msgbox_window());
    if (HWND edit = wc_output_edit()) {
        wc_gui_log_window(out, "output", GetParent(edit));
        char text[200] = "";
        GetWindowTextA(edit, text, sizeof text);
        out += "outputtext class=EDIT text=\"" + one_line(text) + "\"\n";
    }
    if (HWND foreground = GetForegroundWindow()) {
        DWORD process = 0;
        GetWindowThreadProcessId(foreground, &process);
        if (process == GetCurrentProcessId())
            wc_gui_log_window(out, "foreground", foreground);
    }
    if (SmScreen *screen = pi_current_screen()) {
        const char *name = pi_screen_name(screen);
        out += "screen class=screen text=\"" + one_line(name ? name : "") + "\"\n";
    }
}

} // namespace

extern "C" void wc_dialogs_log_install(void)
{
    static bool installed = false;
    if (!installed)
        installed = wc_gui_log_add_source(log_dialogs) == 0;
}
