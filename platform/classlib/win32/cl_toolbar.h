// The class library's docking and toolbars on Win32: the dock bars ("AfxDockBar", ids
// 0xE81B-0xE81F) that hold rows of bars along a side of the frame or inside a floating frame,
// the small floating frame ("AfxMiniFrame") of a bar that left its dock, and the toolbar
// control bar over the common toolbar control. The toolbar's window is subclassed so that a
// derived class sees every message through WindowProc.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/classlib/cl_dock.h"
#include "platform/classlib/win32/cl_window.h"

constexpr UINT CL_AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT CL_AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT CL_AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT CL_AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT CL_AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT CL_AFX_IDW_DOCKBAR_FLOAT = 0xE81F;

// Bar style bits beyond the alignment.
constexpr uint32_t CL_CBRS_FLOATING = 0x0001;
constexpr uint32_t CL_CBRS_SIZE_DYNAMIC = 0x0004;
constexpr uint32_t CL_CBRS_TOOLTIPS = 0x0010;
constexpr uint32_t CL_CBRS_BORDER_ANY = 0x0F00;
constexpr uint32_t CL_CBRS_BORDER_BOTTOM = 0x0800;

// Button style bits of SetButtonInfo.
constexpr UINT CL_TBBS_SEPARATOR = 0x0001;
constexpr UINT CL_TBBS_CHECKED = 0x10000;
constexpr UINT CL_TBBS_DISABLED = 0x40000;

class ClMiniDockFrame;

class ClDockBar : public ClControlBar {
public:
    ClFrameWnd *frame = nullptr;
    std::vector<ClControlBar *> docked; // in order along the dock
    ClMiniDockFrame *floating_frame = nullptr; // for the floating dock bar
    const char *GetRuntimeClass() const override { return "CDockBar"; }
    // Makes the window: a child of `parent` with the dock's id.
    bool Create(HWND parent, UINT id, uint32_t align);
    void Insert(ClControlBar *bar, const RECT *screen_rect);
    void Remove(ClControlBar *bar);
    bool IsHorizontal() const { return (bar.style & CL_CBRS_ORIENT_HORZ) != 0; }
    // Lays the visible bars out over `length`; their thickness.
    int32_t LayoutBars(int32_t length, bool move);
    void OnSizeParent(ClSizeParentParams *params) override;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

// The floating frame of one bar: a tool window owned by the frame, holding a floating dock bar.
class ClMiniDockFrame : public ClWnd {
public:
    ClDockBar dock;
    const char *GetRuntimeClass() const override { return "CMiniDockFrameWnd"; }
    bool Create(ClFrameWnd *frame, POINT at);
    // Sizes the frame round its bar.
    void RecalcLayout();
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};

class ClToolBar : public ClControlBar {
public:
    SIZE button_size{23, 22};
    SIZE image_size{16, 15};
    HBITMAP bitmap = nullptr; // the picture strip given with SetBitmap (not owned)
    const char *GetRuntimeClass() const override { return "CToolBar"; }
    // Makes the toolbar window in the frame (hidden unless the style says WS_VISIBLE).
    bool Create(ClFrameWnd *frame, DWORD style, UINT id);
    // Button count slots (ids null: all separators until SetButtonInfo).
    bool SetButtons(const UINT *ids, int count);
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    void GetButtonInfo(int index, UINT *id, UINT *style, int *image) const;
    bool SetButtonText(int index, const char *text);
    int CommandToIndex(UINT id) const;
    int GetCount() const;
    void SetSizes(SIZE button, SIZE image);
    void SetHeight(int height);
    bool SetBitmap(HBITMAP strip);
    void GetItemRect(int index, RECT *rect) const;
    ClSize CalcDynamicLayout(int length, uint32_t mode) override;
    virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
    // MFC's tool hit test: the button's id under the point, -1 for none.
    virtual INT_PTR OnToolHitTest(POINT point, TOOLINFOA *info) const;

protected:
    LRESULT Default(UINT message, WPARAM wparam, LPARAM lparam)
    {
        return CallWindowProcA(original, m_hWnd, message, wparam, lparam);
    }

    // The user's drag ends at a screen point: docked at the side of the frame within reach,
    // else floating there.
    void EndDrag(POINT screen_point);

private:
    WNDPROC original = nullptr;
    int fixed_height = 0;
    bool dragging = false;
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
};
