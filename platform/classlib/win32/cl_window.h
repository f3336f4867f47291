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

class ClControlBar : public ClWnd {
public:
    ClBar bar;
    const char *GetRuntimeClass() const override { return "CControlBar"; }
    virtual ClSize CalcDynamicLayout(int length, uint32_t mode);
    // The bar takes its share of the layout and, in default mode, is moved there.
    void OnSizeParent(ClSizeParentParams *params);
};

class ClDialogBar : public ClControlBar {
public:
    const char *GetRuntimeClass() const override { return "CDialogBar"; }
};

class ClFrameWnd : public ClWnd {
public:
    std::vector<ClControlBar *> bars;
    uint32_t dock_alignment = 0;
    const char *GetRuntimeClass() const override { return "CFrameWnd"; }
    void AddControlBar(ClControlBar *bar);
    void RemoveControlBar(ClControlBar *bar);
    // The sides bars may dock at; the dock bars themselves come with docking.
    void EnableDocking(uint32_t alignment) { dock_alignment = alignment & CL_CBRS_ALIGN_ANY; }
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
