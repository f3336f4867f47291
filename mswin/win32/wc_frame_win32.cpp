// The frame window "vntframe": its window procedure, the menu time-out timer, the frame title,
// and the making of the frame with its MDI client.
#include "mswin/win32/wc_win32.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "mswin/core/driver/wc_ini.h"
#include "mswin/core/frame/wc_frame_rules.h"
#include "mswin/core/frame/wc_statusline_rules.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "mswin/win32/wc_statusctl_win32.h"
#include "mswin/win32/wc_controls_win32.h"
#include "property/handlers/pr_handlers.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_caret.h"
#include "present/objects/pi_form.h"
#include "present/input/pi_inq.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"
#include "vnt/sm_startup.h"

namespace {

// The menu time-out, as read when a menu loop starts (negative: none), and the last activity.
int32_t menu_timeout = -1;
uint32_t menu_last_tick = 0;
TIMERPROC menu_timer = nullptr; // set while the menu timer runs
// The last WM_MENUSELECT: the menu and the item word (identifier low, flags high).
HMENU selected_menu = nullptr;
WPARAM selected_item = 0;
WcFrameMenuSlots menu_slots;

// The window child identifiers of the MDI client.
constexpr UINT kClientId = 1;
constexpr UINT kFirstChildId = 5000;

void CALLBACK wc_menu_timeout_proc(HWND window, UINT, UINT_PTR, DWORD tick)
{
    if (wc_menu_timeout_due(menu_timeout, menu_last_tick, tick))
        SendMessageA(window, WM_CANCELMODE, 0, 0);
}

LRESULT default_step(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (menu_timer)
        menu_last_tick = GetTickCount();
    return DefFrameProcA(window, wc_client_hwnd(), message, wparam, lparam);
}

void frame_resized(HWND frame)
{
    // The bars and the status line take their share; the client the rest.
    RECT area;
    GetClientRect(frame, &area);
    mw_frame_reposition_bars(&area);
    if (wc_globals()->status_window)
        wc_statusline_frame_resize(&area);
    else if (HWND client = wc_client_hwnd())
        MoveWindow(client, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

BOOL CALLBACK wc_frame_syscolor_child(HWND window, LPARAM)
{
    SendMessageA(window, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

// F1 asked for help: on the highlighted menu entry (wparam 2), else on the current form and field.
void help_message(HWND frame, WPARAM wparam)
{
    if (wparam == 2) {
        PostMessageA(frame, WM_KEYDOWN, VK_MENU, 0);
        if (menu_slots.menu_help)
            menu_slots.menu_help(selected_item, selected_menu);
        return;
    }
    wc_help_request(pi_screen_drvobj(pi_current_screen()), sm_getcurno(), nullptr);
}

// The tool window a tooltip asks about: the tool itself when it was added by its window.
HWND tool_window(const NMHDR *header)
{
    const auto *info = reinterpret_cast<const NMTTDISPINFOA *>(header);
    return (info->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(header->idFrom) : header->hwndFrom;
}

// The menu bar's entries greyed while the frame takes no input (a dialog form or a started
// program holds it): a disabled frame ignores its menu bar, and greyed entries say so. Each is
// known by its pull-down or command, not its place, so that an entry the menu manager greyed
// itself, or one added meanwhile, is left as it is when the frame is enabled again.
struct GreyedBar {
    HMENU bar = nullptr;
    std::vector<UINT_PTR> entries;
};
GreyedBar greyed_bar;

UINT_PTR bar_entry_key(HMENU bar, int position)
{
    if (HMENU pulldown = GetSubMenu(bar, position))
        return reinterpret_cast<UINT_PTR>(pulldown);
    return static_cast<UINT_PTR>(GetMenuItemID(bar, position));
}

void frame_menu_follows_enabled(HWND frame, bool enabled)
{
    HMENU bar = GetMenu(frame);
    if (!enabled) {
        if (!bar || greyed_bar.bar == bar)
            return;
        greyed_bar = GreyedBar{bar, {}};
        const int count = GetMenuItemCount(bar);
        for (int i = 0; i < count; i++) {
            const UINT state = GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION);
            if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)))
                continue;
            EnableMenuItem(bar, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
            greyed_bar.entries.push_back(bar_entry_key(bar, i));
        }
    } else {
        if (bar && bar == greyed_bar.bar) {
            const int count = GetMenuItemCount(bar);
            for (int i = 0; i < count; i++)
                for (UINT_PTR entry : greyed_bar.entries)
                    if (entry == bar_entry_key(bar, i))
                        EnableMenuItem(bar, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
        }
        greyed_bar = GreyedBar{};
    }
    if (bar)
        DrawMenuBar(frame);
}

} // namespace

extern "C" void wc_frame_set_menu_slots(const WcFrameMenuSlots *slots)
{
    menu_slots = slots ? *slots : WcFrameMenuSlots{};
}

extern "C" WcFrameMenuSlots *wc_frame_menu_slots(void) { return &menu_slots; }

extern "C" LRESULT wc_close_focus_dropdown(HWND)
{
    // An open drop-down list of the focus window closes.
    HWND focus = GetFocus();
    for (HWND at = focus; at; at = GetParent(at)) {
        char name[16] = "";
        GetClassNameA(at, name, sizeof name);
        if (lstrcmpiA(name, "ComboBox") == 0) {
            if (SendMessageA(at, CB_GETDROPPEDSTATE, 0, 0))
                return SendMessageA(at, CB_SHOWDROPDOWN, FALSE, 0);
            break;
        }
    }
    return 0;
}

extern "C" LRESULT CALLBACK wc_frame_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    WcGlobals *g = wc_globals();
    switch (message) {
    case WM_DESTROY:
        WinHelpA(window, g->help_file_path, HELP_QUIT, 0);
        if (sm_inquire(I_BSNESS))
            sm_reset_runtime();
        g->flags |= WC_FLAG_QUIT;
        g->frame_window = 0;
        g->mdi_client_window = 0;
        return 0;
    case WM_SIZE:
        frame_resized(window);
        return 0;
    case WM_ENABLE:
        frame_menu_follows_enabled(window, wparam != 0);
        break;
    case WM_CLOSE:
        // The application decides on CLAPP; the frame stays until the layer shuts down.
        pi_inq_put(CLAPP);
        mw_save_window_state(window);
        return 0;
    case WM_QUERYENDSESSION:
        // Windows is ending: the application may save, or refuse (its queryendsession setting).
        return app_query_end_session(static_cast<long>(wparam), static_cast<long>(lparam));
    case WM_ENDSESSION:
        return app_end_session(static_cast<long>(wparam), static_cast<long>(lparam));
    case WM_SETCURSOR:
        if (wc_cursor_apply_override())
            return TRUE;
        break;
    case WM_SYSCOLORCHANGE:
        mw_3d_syscolor_change();
        mw_frame_syscolor_change();
        if (HWND client = wc_client_hwnd())
            EnumChildWindows(client, wc_frame_syscolor_child, 0);
        break;
    case WM_ACTIVATEAPP:
        // Back in the application: the caret is placed again, the lock keys may have changed.
        if (wparam) {
            pi_activation_reset();
            wc_statusline_set_indicator(VK_CAPITAL);
            wc_statusline_set_indicator(VK_NUMLOCK);
            wc_statusline_set_indicator(VK_SCROLL);
        }
        break;
    case WM_DRAWITEM:
        // The status line's panes are owner-drawn: their texts and ranges come from its control.
        if (wparam == WC_STATUSLINE_ID)
            return wc_statusline_draw_part(reinterpret_cast<const DRAWITEMSTRUCT *>(lparam));
        break;
    case WM_NOTIFY: {
        auto *header = reinterpret_cast<NMHDR *>(lparam);
        if (header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW) &&
            wc_tooltip_need_text(tool_window(header), header))
            return TRUE;
        if (menu_slots.toolbar_notify && menu_slots.toolbar_notify(static_cast<int>(wparam), header))
            return TRUE;
        break;
    }
    case WM_NCLBUTTONDOWN:
    case WM_LBUTTONDOWN:
        wc_close_focus_dropdown(window);
        break;
    case WM_COMMAND:
        // A click on the status line: its control tells which part and how.
        if (LOWORD(wparam) == WC_STATUSLINE_ID && HIWORD(wparam) == 1 &&
            wc_mouse_event_from_control(reinterpret_cast<HWND>(lparam)))
            return 0;
        if (menu_slots.command && menu_slots.command(wparam))
            return 0;
        break;
    case WM_INITMENU:
        if (menu_slots.init_menu)
            menu_slots.init_menu(reinterpret_cast<HMENU>(wparam));
        return 0;
    case WM_MENUSELECT:
        selected_menu = reinterpret_cast<HMENU>(lparam);
        selected_item = wparam;
        if (menu_slots.select && menu_slots.select(wparam, selected_menu))
            return 0;
        break;
    case WM_DROPFILES:
        if (PiDriverProc driver = pi_get_driver())
            driver(PI_NOTE_FILES_DROPPED, static_cast<intptr_t>(wparam), nullptr);
        break;
    case WM_QUERYNEWPALETTE:
        return wc_palette_query_new(window);
    case WM_PALETTECHANGED:
        wc_palette_changed(reinterpret_cast<HWND>(wparam), window);
        return 0;
    case WC_MSG_MENU_HELP:
        help_message(window, wparam);
        return 0;
    case WM_MENUCHAR: {
        const LRESULT answer = DefFrameProcA(window, wc_client_hwnd(), message, wparam, lparam);
        const uint32_t character = LOWORD(wparam);
        const int32_t key = wc_menuchar_key(static_cast<uint32_t>(answer), character,
                                            IsCharAlphaA(static_cast<CHAR>(character)) ? 1 : 0);
        if (key == 0)
            return answer;
        pi_inq_put(key);
        return WC_MENUCHAR_CLOSE;
    }
    case WM_ENTERMENULOOP:
        menu_timer = wc_menu_timeout_proc;
        menu_timeout = sm_prop_get_int(PR_APPLICATION, PR_MENU_IDLE_TIMEOUT);
        SetTimer(window, 0, 100, menu_timer);
        break;
    case WM_EXITMENULOOP:
        if (menu_timer) {
            KillTimer(window, 0);
            menu_timer = nullptr;
        }
        break;
    default:
        break;
    }
    return default_step(window, message, wparam, lparam);
}

extern "C" int wc_frame_title(intptr_t flag, void *data)
{
    WcGlobals *g = wc_globals();
    if (!flag) {
        if (data)
            *static_cast<char **>(data) = g->frame_caption;
        return 1;
    }
    char *copy = sm_strdup(static_cast<const char *>(data) ? static_cast<const char *>(data) : "");
    if (!copy)
        return 1; // the old title stays
    sm_ffree(g->frame_caption);
    g->frame_caption = copy;
    if (HWND frame = wc_frame_hwnd())
        SetWindowTextA(frame, copy);
    return 1;
}

extern "C" int mw_create_frame(void)
{
    WcGlobals *g = wc_globals();
    g->frame_menu = reinterpret_cast<uintptr_t>(CreateMenu());
    // A caption of any length is kept; the window is made with at most its first 255
    // characters, as a window of a huge title may not be made at all.
    // Without a FrameTitle the frame shows the program's name rather than an empty caption.
    const std::string title = std::string(g->frame_caption ? g->frame_caption : wc_program_name()).substr(0, 255);
    HWND frame = CreateWindowExA(0, "vntframe", title.c_str(),
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, wc_instance(), nullptr);
    if (!frame)
        return -1;
    g->frame_window = reinterpret_cast<uintptr_t>(frame);
    mw_classlib_init(wc_instance(), g->show_command, frame, g->frame_caption);
    if (g->show_command != 0) {
        WINDOWPLACEMENT placement;
        if (mw_startup_placement(frame, &placement))
            SetWindowPlacement(frame, &placement);
        else
            ShowWindow(frame, g->show_command);
    }
    RECT area;
    GetClientRect(frame, &area);
    CLIENTCREATESTRUCT create{nullptr, kFirstChildId};
    HWND client = CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL |
                                      MDIS_ALLCHILDSTYLES,
                                  0, 0, area.right, area.bottom, frame,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kClientId)),
                                  wc_instance(), &create);
    if (!client)
        return -1;
    g->mdi_client_window = reinterpret_cast<uintptr_t>(client);
    sm_set_saved_ptr2(client);
    g->mdi_client_proc = static_cast<uintptr_t>(
        SetWindowLongPtrA(client, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_mdiclient_wndproc)));
    wc_tooltip_create();
    wc_menu_init();
    mw_statusline_create();
    frame_resized(frame);
    return 0;
}
