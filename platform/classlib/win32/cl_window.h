// The class library's window objects on Win32: a window object bound to its handle (the
// permanent map, Attach and Detach, deletion through the virtual destructor, runtime-class
// names), the control bar and dialog bar that take their share of a frame, the frame with its
// bar list and bar layout, and the application object (start, end, idle, pre-translation, the
// shared tooltip control).
#pragma once

#include <windows.h>

#include <vector>

#include "platform/classlib/cl_bars.h"

class ClWnd {
public:
    HWND m_hWnd = nullptr;
    ClWnd() = default;
    ClWnd(const ClWnd &) = delete;
    ClWnd &operator=(const ClWnd &) = delete;
    virtual ~ClWnd();
    virtual const char *GetRuntimeClass() const { return "CWnd"; }
    // Binds the object to a window that has none yet; false otherwise.
    bool Attach(HWND window);
    HWND Detach();
    // The object bound to a window, null for a window without one.
    static ClWnd *FromHandlePermanent(HWND window);
    // Sends a message to every descendant bound to an object (deep).
    void SendMessageToDescendants(UINT message, WPARAM wparam, LPARAM lparam);
};

// What WM_SIZEPARENT carries: the running layout and the deferred moves of default mode.
struct ClSizeParentParams {
    ClSizeParent layout;
    HDWP dwp = nullptr;
};

class ClDockBar;

class ClControlBar : public ClWnd {
public:
    ClBar bar;
    ClDockBar *dock_bar = nullptr; // the dock bar holding it, null when not docked
    int32_t mru_width = 32767;     // the width it had when it last floated
    const char *GetRuntimeClass() const override { return "CControlBar"; }
    virtual ClSize CalcDynamicLayout(int length, uint32_t mode);
    // The bar takes its share of the layout and, in default mode, is moved there.
    virtual void OnSizeParent(ClSizeParentParams *params);
    // The docking sides allowed (alignment bits); none: the bar never docks.
    void EnableDocking(uint32_t alignment) { dock_style = alignment & CL_CBRS_ALIGN_ANY; }
    uint32_t dock_style = 0;
    bool IsFloating() const;
    bool IsVisible() const { return m_hWnd && (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE); }
};

class ClDialogBar : public ClControlBar {
public:
    const char *GetRuntimeClass() const override { return "CDialogBar"; }
};

class ClDockBar;

class ClFrameWnd : public ClWnd {
public:
    std::vector<ClControlBar *> bars;
    uint32_t dock_alignment = 0;
    // The dock bars of the four sides (top, left, right, bottom), made by EnableDocking.
    ClDockBar *dock_bars[4] = {};
    // Delayed re-layout: pending, and the bars to be told.
    enum : uint32_t { kIdleLayout = 1, kIdleNotify = 2 };
    uint32_t idle_flags = 0;
    ~ClFrameWnd() override;
    const char *GetRuntimeClass() const override { return "CFrameWnd"; }
    void AddControlBar(ClControlBar *bar);
    void RemoveControlBar(ClControlBar *bar);
    // The sides bars may dock at: their dock bars are made (docking.cpp).
    void EnableDocking(uint32_t alignment);
    // The dock bar of an id (0xE81B-0xE81E); null when none.
    ClDockBar *DockBarOf(UINT id) const;
    // Docks a bar on the dock bar of the id, at the screen rectangle's place along it when
    // given (else at its end); floats it in a small frame of its own at a screen point.
    void DockControlBar(ClControlBar *bar, UINT dock_id, const RECT *rect = nullptr);
    void FloatControlBar(ClControlBar *bar, POINT point, uint32_t style);
    void DelayRecalcLayout(bool notify = true) { idle_flags |= kIdleLayout | (notify ? uint32_t{kIdleNotify} : 0u); }
    virtual void RecalcLayout(bool notify = true);
    // Lays the child bars with ids in [first, last] out over `rect` (the client area when
    // null); query mode moves nothing and leaves the free rectangle (stretch) in `rect`.
    void RepositionBars(UINT first, UINT last, bool query, RECT *rect, bool stretch);
    void OnSysColorChange();
};

class ClWinApp {
public:
    const char *app_name = nullptr;
    HINSTANCE instance = nullptr;
    int show_command = 0;
    bool started = false;
    HWND tooltip = nullptr;
    virtual ~ClWinApp() = default;
    // Idle work by count: 1 while more is left.
    virtual int OnIdle(long count);
    // 1 when the message was taken (relayed to the tooltip control).
    virtual int PreTranslateMessage(MSG *message);
};

// The start and end of the library (the application's instance and show command).
bool cl_win_init(ClWinApp *app, HINSTANCE instance, int show_command);
void cl_win_term(ClWinApp *app);
