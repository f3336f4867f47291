// The window log of the GUI tests (vntrun32 --gui-log LOG): at the end of start-up and before
// each wait for input (after the sync pass) one block is added: "pass N", one line per window of
// the layer (what it shows, its class, a button's type and checked state, the rectangle the
// layout gave it in its parent's client coordinates, its rectangle on the screen, its client
// area on the screen, whether it is visible, its text), then "end". A reader takes the last
// whole block. Forms, widgets, labels and graphics objects join with their parts.
#include "mswin/win32/wc_win32.h"

#include <cstdio>
#include <string>

namespace {

std::string gui_log_path;
int gui_log_pass = 0;
constexpr int kMaxSources = 8;
WcGuiLogSource sources[kMaxSources];
int source_count = 0;

std::string rect_text(const RECT &r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    return text;
}

} // namespace

extern "C" void wc_gui_log_window(std::string &out, const char *what, HWND window)
{
    if (!window || !IsWindow(window))
        return;
    char class_name[64] = "";
    GetClassNameA(window, class_name, sizeof class_name);
    RECT screen{}, layout{};
    GetWindowRect(window, &screen);
    layout = screen;
    if (HWND parent = GetParent(window))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&layout), 2);
    // The client area on the screen: where a picture drawn in the window lands.
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    // Buttons: their type (check box, radio button, owner-drawn) and whether they show checked.
    std::string button;
    if (lstrcmpiA(class_name, "button") == 0) {
        button = " type=" + std::to_string(GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK);
        if (SendMessageA(window, BM_GETCHECK, 0, 0) == BST_CHECKED)
            button += " checked";
    }
    // A captioned window: the caption's buttons (the same bits are other styles on controls).
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    std::string caption;
    if ((style & WS_CAPTION) == WS_CAPTION)
        caption = std::string((style & WS_SYSMENU) ? " sysmenu" : "") + ((style & WS_MINIMIZEBOX) ? " minimizebox" : "") +
                  ((style & WS_MAXIMIZEBOX) ? " maximizebox" : "");
    // Its own scroll bars, as shown (a bar without range is taken away with its style bit), and
    // whether it is maximised.
    if ((style & WS_CAPTION) == WS_CAPTION || lstrcmpiA(class_name, "mdiclient") == 0)
        caption += std::string((style & WS_HSCROLL) ? " hbar" : "") + ((style & WS_VSCROLL) ? " vbar" : "") +
                   ((style & WS_MAXIMIZE) ? " maximized" : "");
    out += std::string(what) + " class=" + class_name + button + " layout=" + rect_text(layout) +
           " screen=" + rect_text(screen) + " client=" + rect_text(client) +
           (IsWindowVisible(window) ? " visible" : " hidden") +
           ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? " topmost" : "") +
           ((GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) ? " modalframe" : "") +
           (IsWindowEnabled(window) ? "" : " disabled") + caption + " text=\"" + text + "\"\n";
}

namespace {

void log_window(std::string &out, const char *what, HWND window) { wc_gui_log_window(out, what, window); }

// Form windows: MDI children of the client, then the thread's stand-alone forms and dialog
// forms, in z-order; the first is "form", the next "form.2" and so on.
struct FormLog {
    std::string *out;
    int count;
};

BOOL CALLBACK log_form(HWND window, LPARAM data)
{
    char class_name[16] = "";
    GetClassNameA(window, class_name, sizeof class_name);
    if (std::string(class_name) != "vntform" && std::string(class_name) != "vntdlg")
        return TRUE;
    auto *log = reinterpret_cast<FormLog *>(data);
    const std::string what = ++log->count == 1 ? "form" : "form." + std::to_string(log->count);
    log_window(*log->out, what.c_str(), window);
    // Its field windows, by their field numbers: "form.field.3".
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string field = what + ".field." + std::to_string(GetDlgCtrlID(child));
        log_window(*log->out, field.c_str(), child);
        // An ActiveX container: the control's own window inside it ("form.field.3.control").
        char child_class[16] = "";
        GetClassNameA(child, child_class, sizeof child_class);
        if (std::string(child_class) == "KWOBBactivex")
            if (HWND control = GetWindow(child, GW_CHILD))
                log_window(*log->out, (field + ".control").c_str(), control);
    }
    return TRUE;
}

void log_forms(std::string &out, HWND client)
{
    FormLog log{&out, 0};
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT))
        log_form(child, reinterpret_cast<LPARAM>(&log));
    EnumThreadWindows(GetCurrentThreadId(), log_form, reinterpret_cast<LPARAM>(&log));
}

} // namespace

extern "C" {

int wc_gui_log_add_source(WcGuiLogSource source)
{
    if (!source || source_count >= kMaxSources)
        return -1;
    sources[source_count++] = source;
    return 0;
}

void wc_gui_log_open(const char *path)
{
    gui_log_path = path ? path : "";
    if (FILE *file = gui_log_path.empty() ? nullptr : std::fopen(gui_log_path.c_str(), "wb"))
        std::fclose(file); // each run starts an empty log
}

void wc_gui_log_write(void)
{
    if (gui_log_path.empty())
        return;
    const WcGlobals *g = wc_globals();
    std::string out = "pass " + std::to_string(++gui_log_pass) + "\n";
    log_window(out, "frame", reinterpret_cast<HWND>(g->frame_window));
    log_window(out, "mdiclient", reinterpret_cast<HWND>(g->mdi_client_window));
    log_window(out, "splash", reinterpret_cast<HWND>(g->splash_window));
    log_window(out, "statusline", reinterpret_cast<HWND>(g->status_window));
    for (void *t = mw_toolbar_current_set(); t; t = mw_toolbar_next(t))
        log_window(out, "toolbar", mw_toolbar_window(t));
    // The tooltip control with the last text it was given (its own window text is not it).
    std::string tip;
    log_window(tip, "tooltip", reinterpret_cast<HWND>(g->tooltip_window));
    if (const auto text_at = tip.rfind(" text=\""); text_at != std::string::npos) {
        std::string text = wc_tooltip_last_text();
        for (char &c : text)
            if (c == '\r' || c == '\n')
                c = ' '; // one line of the log
        out += tip.substr(0, text_at) + " text=\"" + text + "\"\n";
    }
    for (int i = 0; i < source_count; i++)
        sources[i](out);
    log_forms(out, reinterpret_cast<HWND>(g->mdi_client_window));
    out += "end\n";
    FILE *file = std::fopen(gui_log_path.c_str(), "ab");
    if (!file)
        return;
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

} // extern "C"
