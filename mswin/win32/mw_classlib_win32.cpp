// The class library inside the running layer: its start and end, the frame object wrapped
// round the frame window, the status-bar object on the status line, and the events handed to
// the library (bar layout, system colours, pre-translation, the shared tooltip control, the
// update of the edit-action buttons).
#include "mswin/win32/wc_win32.h"

#include <commctrl.h>

#include <cstring>

#include "mswin/win32/mw_classlib_win32.h"
#include "platform/classlib/win32/cl_window.h"

namespace {

class SMPiMwWinApp : public ClWinApp {};

class SMPiMwCFrameWnd : public ClFrameWnd {
public:
    const char *GetRuntimeClass() const override { return "SMPiMwCFrameWnd"; }
};

// The status line as a bar: its default size follows its window, its height the explicit one.
class SMPiMwStatusBar : public ClDialogBar {
public:
    const char *GetRuntimeClass() const override { return "SMPiMwStatusBar"; }
};

SMPiMwWinApp app;
SMPiMwCFrameWnd frame_object;
SMPiMwCFrameWnd *frame = nullptr; // null before start and after the end

constexpr UINT kSetHeight = WM_USER + 8;

} // namespace

ClFrameWnd *mw_classlib_frame() { return frame; }

extern "C" {

void mw_classlib_init(HINSTANCE instance, int show_command, HWND frame_window, const char *title)
{
    app.app_name = title;
    cl_win_init(&app, instance, show_command);
    if (frame_object.Attach(frame_window))
        frame = &frame_object;
}

void mw_classlib_term(void)
{
    // The status bar is ours to delete; dock bars belong to the frame object, toolbars to their sets.
    for (ClControlBar *bar : frame_object.bars) {
        if (auto *status = dynamic_cast<SMPiMwStatusBar *>(bar)) {
            status->Detach();
            delete status;
        }
    }
    frame_object.bars.clear();
    mw_toolbar_shutdown();
    frame_object.Detach();
    for (long count = 0; app.OnIdle(count); ++count) {
    }
    cl_win_term(&app);
    frame = nullptr;
}

void mw_statusbar_attach(HWND status)
{
    if (!IsWindow(status) || !frame)
        return;
    auto *bar = new SMPiMwStatusBar;
    if (!bar->Attach(status)) {
        delete bar;
        return;
    }
    bar->bar.id = static_cast<uint32_t>(GetDlgCtrlID(status));
    bar->bar.style = cl_bar_style_bottom(static_cast<uint32_t>(GetWindowLongA(status, GWL_STYLE)));
    bar->bar.height = CL_NO_HEIGHT;
    frame->AddControlBar(bar);
    frame->EnableDocking(CL_CBRS_ALIGN_ANY);
    frame->RecalcLayout(true);
}

int mw_statusbar_route_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *bar = dynamic_cast<SMPiMwStatusBar *>(ClWnd::FromHandlePermanent(window));
    if (!bar)
        return 0;
    if (message == CL_WM_SIZEPARENT) {
        bar->OnSizeParent(reinterpret_cast<ClSizeParentParams *>(lparam));
        return 1;
    }
    if (message == kSetHeight) {
        cl_bar_set_height(bar->bar, wparam);
        return 1;
    }
    return 0;
}

void mw_frame_reposition_bars(RECT *rect)
{
    if (!frame || !frame->m_hWnd || !rect)
        return;
    frame->RepositionBars(CL_AFX_IDW_CONTROLBAR_FIRST, CL_AFX_IDW_CONTROLBAR_LAST, false, nullptr, true);
    frame->RepositionBars(CL_AFX_IDW_CONTROLBAR_FIRST, CL_AFX_IDW_CONTROLBAR_LAST, true, rect, true);
}

void mw_frame_syscolor_change(void)
{
    if (!frame)
        return;
    frame->OnSysColorChange();
    frame->SendMessageToDescendants(WM_SYSCOLORCHANGE, 0, 0);
    mw_toolbar_floating_syscolor();
}

int mw_pretranslate_filter(MSG *message)
{
    if (!frame || message->message == CL_WM_KICKIDLE)
        return 1;
    for (HWND w = message->hwnd; w; w = GetParent(w)) {
        char name[64];
        const int n = GetClassNameA(w, name, sizeof name);
        if (n < 3)
            continue;
        if (std::strncmp(name, "vnt", 3) == 0)
            return 0; // the layer's own windows: the layer alone handles them
        if (std::strncmp(name, "Afx", 3) == 0)
            break;
    }
    return app.PreTranslateMessage(message);
}

HWND mw_tooltip_control(void)
{
    if (app.tooltip && IsWindow(app.tooltip))
        return app.tooltip;
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               frame ? frame->m_hWnd : nullptr, nullptr, wc_instance(), nullptr);
    if (!tip)
        return nullptr; // tried again next time
    SendMessageA(tip, TTM_ACTIVATE, 0, 0);
    app.tooltip = tip;
    return tip;
}

// The disabled state of an edit-action button (ids 21 to 26) from the frame menu: 1 when it
// changes (the new state in *disabled), 0 when it stays or there is no menu.
int mw_app_update_edit_cmd(UINT id, int currently_disabled, int *disabled)
{
    if (id < 21 || id > 26 || !frame || !frame->m_hWnd)
        return 0;
    HMENU menu = GetMenu(frame->m_hWnd);
    if (!menu)
        return 0;
    const int now = GetMenuState(menu, id, MF_BYCOMMAND) != 0 ? 1 : 0;
    if (now == (currently_disabled ? 1 : 0))
        return 0;
    if (disabled)
        *disabled = now;
    return 1;
}

} // extern "C"
