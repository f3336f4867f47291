// Dock bars, floating frames and the toolbar control bar on Win32 (see cl_toolbar.h).
//
// A docked bar is a child of its side's dock bar; a floating bar is a child of the floating dock
// bar inside its own small frame. Dock bars answer the frame's size-parent message with the
// thickness of their rows, so the frame's bar layout leaves the MDI client what is left. Commands
// and notifications of the bars go on to the frame window, wherever the bar is.
#include "platform/classlib/win32/cl_toolbar.h"

#include <windowsx.h>

#include <algorithm>

namespace {

// Docks control bars along the four sides of a frame window or floats them in small frames of
// their own. Each dock bar keeps its bars in an ordered list and each bar points back to its dock;
// Insert and Remove change both together. Layout runs when a dock bar gets the size-parent
// message: it measures its bars, claims its strip of the free rectangle and places them. A toolbar
// drag ends in EndDrag, which docks or floats the bar and lays the frame out again. EnableDocking
// must have made a side's dock bar before anything can dock there.
constexpr char kDockBarClass[] = "AfxDockBar";
constexpr char kMiniFrameClass[] = "AfxMiniFrame";

bool register_docking_class(const char *name, WNDPROC procedure, UINT style, HBRUSH brush)
{
    WNDCLASSA wc{};
    // The class is registered on first use; later calls find it and succeed at once.
    if (GetClassInfoA(GetModuleHandleA(nullptr), name, &wc))
        return true;
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

// This table and the next run in parallel: the same index means the same side here, in kDockAligns
// and in the frame's dock_bars. A change of order must be made in both tables.
const UINT kDockIds[4] = {CL_AFX_IDW_DOCKBAR_TOP, CL_AFX_IDW_DOCKBAR_LEFT, CL_AFX_IDW_DOCKBAR_RIGHT,
                          CL_AFX_IDW_DOCKBAR_BOTTOM};
const uint32_t kDockAligns[4] = {CL_CBRS_ALIGN_TOP, CL_CBRS_ALIGN_LEFT, CL_CBRS_ALIGN_RIGHT, CL_CBRS_ALIGN_BOTTOM};

// The frame window a bar's commands go to: the top-level frame of the dock's frame object.
HWND command_target(ClDockBar *dock)
{
    return dock && dock->frame ? dock->frame->m_hWnd : nullptr;
}

} // namespace

// --- control bars and the frame's docking ---

bool ClControlBar::IsFloating() const
{
    // Floating is read from the dock that holds the bar, not from its style bits; a bar without a
    // dock is not floating.
    return dock_bar && dock_bar->bar.id == CL_AFX_IDW_DOCKBAR_FLOAT;
}

ClFrameWnd::~ClFrameWnd()
{
    for (ClDockBar *&dock : dock_bars) {
        delete dock;
        dock = nullptr;
    }
}

void ClFrameWnd::EnableDocking(uint32_t alignment)
{
    // Before the frame has a window just the sides are remembered, so the call must be repeated
    // once it exists. Repeating it keeps dock bars that still have a window and adds the missing
    // ones.
    dock_alignment = alignment & CL_CBRS_ALIGN_ANY;
    if (!m_hWnd)
        return;
    for (int i = 0; i < 4; ++i) {
        if (dock_bars[i] && !dock_bars[i]->m_hWnd) {
            // Its window went with an earlier frame window.
            RemoveControlBar(dock_bars[i]);
            // Deleted after it has been taken off the frame's bars, which would otherwise keep a
            // pointer to it.
            delete dock_bars[i];
            dock_bars[i] = nullptr;
        }
        if (!(dock_alignment & kDockAligns[i]) || dock_bars[i])
            continue;
        auto *dock = new ClDockBar;
        dock->frame = this;
        if (!dock->Create(m_hWnd, kDockIds[i], kDockAligns[i])) {
            // A side whose window cannot be made stays null, and DockControlBar then ignores
            // requests for it.
            delete dock;
            continue;
        }
        dock_bars[i] = dock;
        AddControlBar(dock);
    }
}

// Gives null for an id that is not one of the four sides and for a side without a dock bar.
ClDockBar *ClFrameWnd::DockBarOf(UINT id) const
{
    for (int i = 0; i < 4; ++i)
        if (kDockIds[i] == id)
            return dock_bars[i];
    return nullptr;
}

void ClFrameWnd::DockControlBar(ClControlBar *bar, UINT dock_id, const RECT *rect)
{
    ClDockBar *dock = DockBarOf(dock_id);
    if (!bar || !bar->m_hWnd || !dock)
        return;
    ClDockBar *old = bar->dock_bar;
    // The old dock and its floating frame are noted first, because Remove clears the bar's pointer
    // to its dock.
    ClMiniDockFrame *left_frame = old ? old->floating_frame : nullptr;
    if (old)
        old->Remove(bar);
    // The bar drops its old side and the floating bit and takes over the side of the new dock; its
    // other style bits stay.
    bar->bar.style = (bar->bar.style & ~(CL_CBRS_ALIGN_ANY | CL_CBRS_FLOATING)) | dock->bar.style;
    SetParent(bar->m_hWnd, dock->m_hWnd);
    // The rectangle decides the place among the bars already there; null puts the bar last.
    dock->Insert(bar, rect);
    // The small frame has lost its bar and would otherwise stay on screen empty.
    if (left_frame && left_frame->m_hWnd)
        ShowWindow(left_frame->m_hWnd, SW_HIDE);
    DelayRecalcLayout();
}

void ClFrameWnd::FloatControlBar(ClControlBar *bar, POINT point, uint32_t style)
{
    if (!bar || !bar->m_hWnd)
        return;
    ClDockBar *old = bar->dock_bar;
    // A bar that already floats keeps its frame, which is just moved, so dragging a floating bar
    // about makes no new windows.
    ClMiniDockFrame *mini = old && old->floating_frame ? old->floating_frame : nullptr;
    if (!mini) {
        mini = new ClMiniDockFrame;
        // The small frame is made before the bar leaves its old dock, so on failure the bar stays
        // where it was.
        if (!mini->Create(this, point)) {
            delete mini;
            return;
        }
        if (old)
            old->Remove(bar);
        bar->bar.style = (bar->bar.style & ~CL_CBRS_ALIGN_ANY) | (style & CL_CBRS_ALIGN_ANY) | CL_CBRS_FLOATING;
        SetParent(bar->m_hWnd, mini->dock.m_hWnd);
        mini->dock.Insert(bar, nullptr);
    } else {
        bar->bar.style = (bar->bar.style & ~CL_CBRS_ALIGN_ANY) | (style & CL_CBRS_ALIGN_ANY) | CL_CBRS_FLOATING;
    }
    // Sets the position alone; RecalcLayout then works out the size from the bar.
    SetWindowPos(mini->m_hWnd, nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    mini->RecalcLayout();
    // The frame of a hidden bar is not shown.
    if (bar->IsVisible())
        ShowWindow(mini->m_hWnd, SW_SHOWNOACTIVATE);
    DelayRecalcLayout();
}

// --- dock bars ---

bool ClDockBar::Create(HWND parent, UINT id, uint32_t align)
{
    // A window class takes a system colour as its index plus one in place of a brush handle.
    if (!register_docking_class(kDockBarClass, Procedure, 0, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return false;
    // Made with no size: a side dock gets its size in OnSizeParent, the floating one from its
    // small frame's RecalcLayout.
    HWND window = CreateWindowExA(0, kDockBarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                                  0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  GetModuleHandleA(nullptr), nullptr);
    // A window that cannot be attached is destroyed, since no object would be left to manage it.
    if (!window || !Attach(window)) {
        if (window)
            DestroyWindow(window);
        return false;
    }
    bar.id = id;
    bar.style = align;
    bar.height = CL_NO_HEIGHT;
    return true;
}

void ClDockBar::Insert(ClControlBar *bar_to_add, const RECT *screen_rect)
{
    // Keeps a bar from being listed twice when it is moved within the same dock, and clears its
    // old place before the search. A bar held by a different dock must be removed there by the
    // caller, as DockControlBar and FloatControlBar do.
    Remove(bar_to_add);
    size_t at = docked.size();
    if (screen_rect && m_hWnd) {
        // Before the first bar that starts further along the dock.
        POINT p{screen_rect->left, screen_rect->top};
        ScreenToClient(m_hWnd, &p);
        for (size_t i = 0; i < docked.size(); ++i) {
            RECT r{};
            GetWindowRect(docked[i]->m_hWnd, &r);
            // The two points are the rectangle's corners, which brings the bar into the same
            // client coordinates as the drop point.
            MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT *>(&r), 2);
            // A horizontal dock compares rows first, then positions within the row. For a drop at
            // (60, 10), a bar with top 0, bottom 26 and left 100 shares the row and starts further
            // right, so the new bar goes before it. A bar whose top is below 10 is also passed
            // over to. A vertical dock does the same with the axes swapped.
            if (IsHorizontal() ? (r.top > p.y || (r.top <= p.y && r.bottom > p.y && r.left > p.x))
                               : (r.left > p.x || (r.left <= p.x && r.right > p.x && r.top > p.y))) {
                at = i;
                break;
            }
        }
    }
    docked.insert(docked.begin() + static_cast<long>(at), bar_to_add);
    bar_to_add->dock_bar = this;
}

void ClDockBar::Remove(ClControlBar *bar_to_remove)
{
    auto it = std::find(docked.begin(), docked.end(), bar_to_remove);
    // A bar not listed here keeps its dock pointer, so removing it from the wrong dock changes
    // nothing.
    if (it == docked.end())
        return;
    docked.erase(it);
    bar_to_remove->dock_bar = nullptr;
}

// Measures the visible bars, lets cl_dock_layout arrange them within the given length and returns
// the thickness they need across the dock. With move false the bar windows stay where they are.
int32_t ClDockBar::LayoutBars(int32_t length, bool move)
{
    std::vector<ClDockItem> items;
    std::vector<ClControlBar *> shown;
    const uint32_t mode = IsHorizontal() ? (CL_LM_HORZ | CL_LM_HORZDOCK) : CL_LM_VERTDOCK;
    for (ClControlBar *b : docked) {
        if (!b->IsVisible())
            continue;
        ClDockItem item;
        item.size = b->CalcDynamicLayout(-1, mode);
        items.push_back(item);
        // Hidden bars are skipped, so positions in docked and items can differ; shown keeps the
        // bar for each item at the same index.
        shown.push_back(b);
    }
    const int32_t thickness = cl_dock_layout(items, IsHorizontal(), length);
    if (move)
        for (size_t i = 0; i < shown.size(); ++i) {
            const ClRect &r = items[i].placed;
            SetWindowPos(shown[i]->m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    return thickness;
}

void ClDockBar::OnSizeParent(ClSizeParentParams *params)
{
    if (!m_hWnd)
        return;
    const ClRect &free_rect = params->layout.rect;
    const int32_t length = IsHorizontal() ? free_rect.right - free_rect.left : free_rect.bottom - free_rect.top;
    // Without a deferred-position handle the frame is just asking how much room is left, so the
    // bars are measured but not moved.
    const int32_t thickness = LayoutBars(length, params->dwp != nullptr);
    // An empty dock takes nothing.
    bar.visible = thickness > 0;
    // Length and thickness become width and height: with 800 by 600 free and a thickness of 28, a
    // top dock takes 800 by 28 and a left dock 28 by 600.
    bar.window_size = IsHorizontal() ? ClSize{length, thickness} : ClSize{thickness, length};
    ClRect where;
    if (!cl_bar_size_parent(bar, params->layout, &where)) {
        // A dock that takes no room shrinks to nothing where it stands, so no empty strip remains.
        if (params->dwp)
            params->dwp = DeferWindowPos(params->dwp, m_hWnd, nullptr, 0, 0, 0, 0,
                                         SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
        return;
    }
    bar.placed = where;
    // DeferWindowPos may return a different handle, so the result goes back into params for the
    // windows that follow.
    if (params->dwp)
        params->dwp = DeferWindowPos(params->dwp, m_hWnd, nullptr, where.left, where.top, where.right - where.left,
                                     where.bottom - where.top, SWP_NOACTIVATE | SWP_NOZORDER);
}

LRESULT CALLBACK ClDockBar::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The object is attached after CreateWindowExA returns, so messages sent during creation find
    // none and get the default handling.
    auto *self = dynamic_cast<ClDockBar *>(FromHandlePermanent(window));
    if (self) {
        switch (message) {
        case WM_NCDESTROY:
            self->Detach();
            break;
        case CL_WM_SIZEPARENT:
            self->OnSizeParent(reinterpret_cast<ClSizeParentParams *>(lparam));
            return 0;
        case WM_COMMAND:
        case WM_NOTIFY:
            // The bars' commands and tips are the frame's.
            if (HWND target = command_target(self))
                return SendMessageA(target, message, wparam, lparam);
            break;
        default:
            break;
        }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// --- floating frames ---

bool ClMiniDockFrame::Create(ClFrameWnd *frame, POINT at)
{
    if (!frame || !frame->m_hWnd ||
        !register_docking_class(kMiniFrameClass, Procedure, CS_DBLCLKS, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
        return false;
    // The frame window owns this popup, so it stays above the frame and is destroyed along with
    // it. The 100 by 40 is provisional until RecalcLayout.
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kMiniFrameClass, "", WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                  WS_CLIPCHILDREN, at.x, at.y, 100, 40, frame->m_hWnd, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window || !Attach(window)) {
        if (window)
            DestroyWindow(window);
        return false;
    }
    // Set before the dock's window exists. The first link leads the bars' commands to the main
    // frame, the second tells FloatControlBar and DockControlBar that a bar in this dock is
    // floating.
    dock.frame = frame;
    dock.floating_frame = this;
    if (!dock.Create(window, CL_AFX_IDW_DOCKBAR_FLOAT, CL_CBRS_ALIGN_TOP)) {
        // Destroying the window also detaches this object through WM_NCDESTROY, so the caller can
        // delete it.
        DestroyWindow(window);
        return false;
    }
    return true;
}

void ClMiniDockFrame::RecalcLayout()
{
    if (!m_hWnd)
        return;
    // Serves as the room along the dock, so the placing of the bars does not depend on the small
    // frame's present width.
    const int32_t length = 32767;
    int32_t width = 0, height = 0;
    for (ClControlBar *b : dock.docked) {
        const ClSize size = b->CalcDynamicLayout(-1, CL_LM_HORZ);
        // Takes the widest bar and the sum of the heights. Hidden bars count here although
        // LayoutBars skips them, so hiding a bar does not shrink the frame.
        width = std::max(width, size.cx);
        height += size.cy;
    }
    dock.LayoutBars(length, true);
    SetWindowPos(dock.m_hWnd, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT outer{0, 0, width, height};
    // Grows the client size by borders and caption, which makes left and top negative. With
    // borders of 3 and a caption of 19, 120 by 28 becomes (-3, -22, 123, 31), a window of 126 by
    // 53.
    AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    SetWindowPos(m_hWnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK ClMiniDockFrame::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *self = dynamic_cast<ClMiniDockFrame *>(FromHandlePermanent(window));
    if (self && message == WM_NCDESTROY)
        self->Detach();
    if (self && message == WM_CLOSE) {
        // Closing the floating frame hides its bar; the bar stays floating.
        for (ClControlBar *b : self->dock.docked)
            ShowWindow(b->m_hWnd, SW_HIDE);
        // Answered here because the default handling of WM_CLOSE would destroy the window and the
        // bars inside it.
        ShowWindow(window, SW_HIDE);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// --- the toolbar ---

bool ClToolBar::Create(ClFrameWnd *frame, DWORD style, UINT id)
{
    if (!frame || !frame->m_hWnd || m_hWnd)
        return false;
    // Bar bits in the low word and the gripper bit; the window keeps its own.
    bar.style = style & CL_BAR_STYLE_MASK;
    bar.id = id;
    // The low word holds bar bits, which the control would read as toolbar styles, so it is left
    // out. The CCS styles stop the control from sizing and placing itself, which is the dock's
    // work.
    DWORD window_style = (style & 0xFFFF0000u & ~0x00400000u) | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER |
                         TBSTYLE_TOOLTIPS;
    HWND window = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", window_style, 0, 0, 0, 0, frame->m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleA(nullptr),
                                  nullptr);
    if (!window)
        return false;
    if (!Attach(window)) {
        DestroyWindow(window);
        return false;
    }
    // The control needs the size of the structure before the first button is added.
    SendMessageA(window, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Done after Attach, because Procedure finds the object through the window handle. The
    // control's own procedure is kept to handle whatever the toolbar does not.
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure)));
    return true;
}

LRESULT CALLBACK ClToolBar::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *self = dynamic_cast<ClToolBar *>(FromHandlePermanent(window));
    if (!self)
        return DefWindowProcA(window, message, wparam, lparam);
    // Read before Detach, since the control must still receive WM_NCDESTROY to free its own data.
    WNDPROC original = self->original;
    if (message == WM_NCDESTROY) {
        self->Detach();
        return CallWindowProcA(original, window, message, wparam, lparam);
    }
    return self->WindowProc(message, wparam, lparam);
}

LRESULT ClToolBar::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case CL_WM_SIZEPARENT:
        OnSizeParent(reinterpret_cast<ClSizeParentParams *>(lparam));
        return 0;
    case WM_LBUTTONDOWN: {
        // A press beside the buttons (on a separator or the bar's edge) picks the bar up.
        POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // A negative hit means a separator or no button at all. The bar must also allow docking
        // and sit in a dock with a frame, or EndDrag would have nowhere to put it; otherwise the
        // press goes to the control.
        if (dock_style && dock_bar && dock_bar->frame &&
            SendMessageA(m_hWnd, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&p)) < 0) {
            dragging = true;
            SetCapture(m_hWnd);
            return 0;
        }
        break;
    }
    case WM_LBUTTONUP:
        if (dragging) {
            // Cleared before the capture is released, which sends WM_CAPTURECHANGED to this
            // window.
            dragging = false;
            POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
            // Converted while the bar is still in place, since EndDrag may give it another parent
            // and position.
            ClientToScreen(m_hWnd, &p);
            if (GetCapture() == m_hWnd)
                ReleaseCapture();
            EndDrag(p);
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // Capture taken by another window cancels the drag and leaves the bar where it is.
        dragging = false;
        break;
    default:
        break;
    }
    return Default(message, wparam, lparam);
}

void ClToolBar::EndDrag(POINT screen_point)
{
    ClFrameWnd *frame = dock_bar ? dock_bar->frame : nullptr;
    if (!frame || !frame->m_hWnd)
        return;
    RECT client{};
    GetClientRect(frame->m_hWnd, &client);
    // The drop point is in screen coordinates, so the frame's client area is brought there too.
    MapWindowPoints(frame->m_hWnd, nullptr, reinterpret_cast<POINT *>(&client), 2);
    constexpr int32_t kReach = 32;
    const uint32_t side = cl_dock_drop_site(ClRect{client.left, client.top, client.right, client.bottom},
                                            screen_point.x, screen_point.y, kReach, dock_style);
    // No side means the drop was not near an edge that dock_style allows, and the bar floats at
    // that point.
    if (side) {
        for (int i = 0; i < 4; ++i)
            if (kDockAligns[i] == side) {
                // An empty rectangle is enough, because Insert looks just at the left and top
                // corner.
                const RECT at{screen_point.x, screen_point.y, screen_point.x, screen_point.y};
                frame->DockControlBar(this, kDockIds[i], &at);
            }
    } else {
        frame->FloatControlBar(this, screen_point, CL_CBRS_ALIGN_TOP);
    }
    // The frame places its bars and, on its size message, what they leave to its client.
    frame->RecalcLayout();
    SendMessageA(frame->m_hWnd, WM_SIZE, 0, 0);
}

bool ClToolBar::SetButtons(const UINT *ids, int count)
{
    if (!m_hWnd || count < 0)
        return false;
    // Deletes the first button until none is left, so the new set replaces the old one.
    while (SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0) > 0)
        SendMessageA(m_hWnd, TB_DELETEBUTTON, 0, 0);
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        // An id of 0 makes a separator, and a null list makes count separators to be filled in
        // later through SetButtonInfo.
        button.idCommand = ids ? static_cast<int>(ids[i]) : 0;
        button.fsStyle = ids && ids[i] ? BTNS_BUTTON : BTNS_SEP;
        // For a separator this field is its width in pixels, here 8, not a picture.
        button.iBitmap = ids && ids[i] ? i : 8;
        button.fsState = TBSTATE_ENABLED;
        button.iString = -1;
        // On failure the buttons inserted so far remain.
        if (!SendMessageA(m_hWnd, TB_INSERTBUTTONA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)))
            return false;
    }
    return true;
}

void ClToolBar::SetButtonInfo(int index, UINT id, UINT style, int image)
{
    if (!m_hWnd || index < 0 || index >= GetCount())
        return;
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_IMAGE | TBIF_STATE | TBIF_STYLE;
    info.idCommand = static_cast<int>(id);
    info.iImage = image;
    info.fsStyle = (style & CL_TBBS_SEPARATOR) ? BTNS_SEP : BTNS_BUTTON;
    // The state is built anew, not merged: disabled and checked together leave just
    // TBSTATE_CHECKED. A wrap mark set for a vertical dock is lost here and returns with the next
    // CalcDynamicLayout.
    info.fsState = static_cast<BYTE>(((style & CL_TBBS_DISABLED) ? 0 : TBSTATE_ENABLED) |
                                     ((style & CL_TBBS_CHECKED) ? TBSTATE_CHECKED : 0));
    SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    if (style & CL_TBBS_SEPARATOR) {
        // A separator's image is its width.
        TBBUTTONINFOA width{};
        width.cbSize = sizeof width;
        width.dwMask = TBIF_BYINDEX | TBIF_SIZE;
        width.cx = static_cast<WORD>(image);
        SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&width));
    }
}

void ClToolBar::GetButtonInfo(int index, UINT *id, UINT *style, int *image) const
{
    TBBUTTON button{};
    if (!m_hWnd || !SendMessageA(m_hWnd, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))) {
        // Without a window or for a bad index the results are zeroed. Each pointer may be null
        // when the caller does not need that value.
        if (id)
            *id = 0;
        if (style)
            *style = 0;
        if (image)
            *image = 0;
        return;
    }
    UINT s = 0;
    if (button.fsStyle & BTNS_SEP)
        s |= CL_TBBS_SEPARATOR;
    // The control stores enabled where the bar style stores disabled, so the bit is turned round,
    // the reverse of SetButtonInfo.
    if (!(button.fsState & TBSTATE_ENABLED))
        s |= CL_TBBS_DISABLED;
    if (button.fsState & TBSTATE_CHECKED)
        s |= CL_TBBS_CHECKED;
    if (id)
        *id = static_cast<UINT>(button.idCommand);
    if (style)
        *style = s;
    if (image)
        *image = button.iBitmap;
}

bool ClToolBar::SetButtonText(int index, const char *text)
{
    if (!m_hWnd || index < 0 || index >= GetCount())
        return false;
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    // A null text clears the label.
    info.pszText = const_cast<char *>(text ? text : "");
    return SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)) != 0;
}

int ClToolBar::CommandToIndex(UINT id) const
{
    // Gives -1 both without a window and for an id no button has.
    return m_hWnd ? static_cast<int>(SendMessageA(m_hWnd, TB_COMMANDTOINDEX, id, 0)) : -1;
}

int ClToolBar::GetCount() const
{
    return m_hWnd ? static_cast<int>(SendMessageA(m_hWnd, TB_BUTTONCOUNT, 0, 0)) : 0;
}

void ClToolBar::SetSizes(SIZE button, SIZE image)
{
    button_size = button;
    image_size = image;
    // Without a window the sizes are just stored.
    if (!m_hWnd)
        return;
    SendMessageA(m_hWnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
    SendMessageA(m_hWnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(button.cx, button.cy));
}

// Just stored: CalcDynamicLayout uses it as a least height, and not for a bar down a side.
void ClToolBar::SetHeight(int height) { fixed_height = height; }

bool ClToolBar::SetBitmap(HBITMAP strip)
{
    bitmap = strip;
    return strip != nullptr;
}

void ClToolBar::GetItemRect(int index, RECT *rect) const
{
    *rect = RECT{};
    if (m_hWnd)
        SendMessageA(m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect));
}

// Sets the wrapping for the wanted direction, then derives the bar's size from where the control
// has put its buttons. LayoutBars calls it when measuring too, so the wrap marks can change even
// when no window is moved.
ClSize ClToolBar::CalcDynamicLayout(int, uint32_t mode)
{
    const int count = GetCount();
    const bool vertical = !(mode & CL_LM_HORZ) && (mode & CL_LM_VERTDOCK);
    // Down a side the buttons wrap one under the other.
    for (int i = 0; i < count; ++i) {
        TBBUTTONINFOA info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_BYINDEX | TBIF_STATE;
        SendMessageA(m_hWnd, TB_GETBUTTONINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
        const BYTE state = vertical ? (info.fsState | TBSTATE_WRAP) : (info.fsState & ~TBSTATE_WRAP);
        // The button is written just when its wrap mark really changes, which spares the control
        // needless updates on each layout.
        if (state != info.fsState) {
            info.fsState = state;
            SendMessageA(m_hWnd, TB_SETBUTTONINFOA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
        }
    }
    int32_t width = 0, height = 0;
    for (int i = 0; i < count; ++i) {
        RECT r;
        GetItemRect(i, &r);
        // The furthest right and bottom edges cover wrapped and unwrapped buttons alike. Three
        // wrapped buttons of 23 by 22 end at 22, 44 and 66, giving 23 by 66, or 25 by 68 with the
        // 2 pixels added below when there are no borders.
        width = std::max<int32_t>(width, r.right);
        height = std::max<int32_t>(height, r.bottom);
    }
    RECT window{}, client{};
    GetWindowRect(m_hWnd, &window);
    GetClientRect(m_hWnd, &client);
    // The non-client edges (gripper and borders) come on top of the buttons.
    width += (window.right - window.left) - client.right + 2;
    height += (window.bottom - window.top) - client.bottom + 2;
    if (fixed_height > height && !vertical)
        height = fixed_height;
    // An empty bar takes no room, whatever its borders or fixed height.
    if (count == 0)
        width = height = 0;
    bar.size_default = {width, height};
    return bar.size_default;
}

INT_PTR ClToolBar::OnToolHitTest(POINT point, TOOLINFOA *info) const
{
    if (!m_hWnd)
        return -1;
    // Negative for separators and for points outside the buttons, which both count as no tool.
    const int index = static_cast<int>(SendMessageA(m_hWnd, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&point)));
    if (index < 0 || index >= GetCount())
        return -1;
    UINT id = 0, style = 0;
    GetButtonInfo(index, &id, &style, nullptr);
    if (style & CL_TBBS_SEPARATOR)
        return -1;
    if (info) {
        info->hwnd = m_hWnd;
        info->uId = id;
        GetItemRect(index, &info->rect);
        // The tooltip asks for its text by notification when it is about to show.
        info->lpszText = LPSTR_TEXTCALLBACKA;
    }
    // The result is the button's command id, not its index.
    return static_cast<INT_PTR>(id);
}
