// Window objects, bars, the frame's bar layout and the application object on Win32.
#include "platform/classlib/win32/cl_window.h"

#include <commctrl.h>

#include <algorithm>
#include <map>

namespace {

// The permanent map: one object per window, for the whole run.
std::map<HWND, ClWnd *> &permanent()
{
    // Never destroyed: objects in static storage may detach after the statics go.
    static auto *map = new std::map<HWND, ClWnd *>;
    return *map;
}

BOOL CALLBACK send_to_bound(HWND window, LPARAM lparam)
{
    const MSG *m = reinterpret_cast<const MSG *>(lparam);
    if (ClWnd::FromHandlePermanent(window))
        SendMessageA(window, m->message, m->wParam, m->lParam);
    return TRUE;
}

} // namespace

ClWnd::~ClWnd()
{
    if (m_hWnd)
        Detach();
}

bool ClWnd::Attach(HWND window)
{
    if (!window || m_hWnd || !IsWindow(window) || permanent().count(window))
        return false;
    m_hWnd = window;
    permanent()[window] = this;
    return true;
}

HWND ClWnd::Detach()
{
    HWND window = m_hWnd;
    if (window)
        permanent().erase(window);
    m_hWnd = nullptr;
    return window;
}

ClWnd *ClWnd::FromHandlePermanent(HWND window)
{
    auto it = permanent().find(window);
    return it == permanent().end() ? nullptr : it->second;
}

void ClWnd::SendMessageToDescendants(UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!m_hWnd)
        return;
    MSG m{};
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    EnumChildWindows(m_hWnd, send_to_bound, reinterpret_cast<LPARAM>(&m));
}

ClSize ClControlBar::CalcDynamicLayout(int, uint32_t mode)
{
    if (m_hWnd) {
        RECT r;
        GetWindowRect(m_hWnd, &r);
        bar.window_size = {r.right - r.left, r.bottom - r.top};
    }
    return cl_bar_calc_dynamic_layout(bar, mode);
}

void ClControlBar::OnSizeParent(ClSizeParentParams *params)
{
    if (!m_hWnd)
        return;
    // The bar follows its window's visibility.
    bar.visible = (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    RECT r;
    GetWindowRect(m_hWnd, &r);
    bar.window_size = {r.right - r.left, r.bottom - r.top};
    ClRect where;
    if (!cl_bar_size_parent(bar, params->layout, &where))
        return;
    bar.placed = where;
    if (params->dwp)
        params->dwp = DeferWindowPos(params->dwp, m_hWnd, nullptr, where.left, where.top,
                                     where.right - where.left, where.bottom - where.top,
                                     SWP_NOACTIVATE | SWP_NOZORDER);
}

void ClFrameWnd::AddControlBar(ClControlBar *bar)
{
    if (bar && std::find(bars.begin(), bars.end(), bar) == bars.end())
        bars.push_back(bar);
}

void ClFrameWnd::RemoveControlBar(ClControlBar *bar)
{
    bars.erase(std::remove(bars.begin(), bars.end(), bar), bars.end());
}

void ClFrameWnd::RecalcLayout(bool)
{
    idle_flags = 0;
    RepositionBars(CL_AFX_IDW_CONTROLBAR_FIRST, CL_AFX_IDW_CONTROLBAR_LAST, false, nullptr, true);
}

void ClFrameWnd::RepositionBars(UINT first, UINT last, bool query, RECT *rect, bool stretch)
{
    if (!m_hWnd)
        return;
    ClSizeParentParams params;
    RECT start;
    if (rect)
        start = *rect;
    else
        GetClientRect(m_hWnd, &start);
    params.layout.rect = {start.left, start.top, start.right, start.bottom};
    params.layout.stretch = stretch;
    params.layout.place = !query;
    params.dwp = query ? nullptr : BeginDeferWindowPos(8);
    // The frame's own bars in the order they were added (the status line before the dock bars,
    // so that it stays outermost), then any other bound child in window order; each is asked by
    // message so that its own procedure answers.
    std::vector<HWND> asked;
    auto ask = [&](HWND child) {
        const UINT id = static_cast<UINT>(GetDlgCtrlID(child));
        if (GetParent(child) != m_hWnd || id < first || id > last || !FromHandlePermanent(child))
            return;
        if (std::find(asked.begin(), asked.end(), child) != asked.end())
            return;
        asked.push_back(child);
        SendMessageA(child, CL_WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&params));
    };
    for (ClControlBar *bar : bars)
        if (bar->m_hWnd)
            ask(bar->m_hWnd);
    for (HWND child = GetTopWindow(m_hWnd); child; child = GetNextWindow(child, GW_HWNDNEXT))
        ask(child);
    if (query) {
        if (rect) {
            if (stretch)
                *rect = RECT{params.layout.rect.left, params.layout.rect.top, params.layout.rect.right,
                             params.layout.rect.bottom};
            else
                *rect = RECT{0, 0, params.layout.total.cx, params.layout.total.cy};
        }
        return;
    }
    if (params.dwp)
        EndDeferWindowPos(params.dwp);
}

void ClFrameWnd::OnSysColorChange()
{
    // The library keeps no colours of its own beyond the system's: nothing to refresh.
}

int ClWinApp::OnIdle(long count)
{
    // Nothing temporary is kept beyond the first pass.
    return count < 1 ? 1 : 0;
}

int ClWinApp::PreTranslateMessage(MSG *message)
{
    if (tooltip && IsWindow(tooltip) && message->message >= WM_MOUSEFIRST &&
        message->message <= WM_MOUSELAST)
        SendMessageA(tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(message));
    return 0;
}

bool cl_win_init(ClWinApp *app, HINSTANCE instance, int show_command)
{
    if (!app)
        return false;
    app->instance = instance;
    app->show_command = show_command;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    app->started = true;
    return true;
}

void cl_win_term(ClWinApp *app)
{
    if (!app)
        return;
    if (app->tooltip && IsWindow(app->tooltip))
        DestroyWindow(app->tooltip);
    app->tooltip = nullptr;
    app->started = false;
}
