// The static splitter window on Win32 (see cl_splitter_wnd.h).
#include "platform/classlib/win32/cl_splitter_wnd.h"

#include <windowsx.h>

namespace {

// Shows a grid of child windows separated by bars the user can drag. CreateStatic fixes the grid
// and makes the window, whose messages Procedure routes to the attached object's WindowProc. The
// layout member is the shared state: RecalcLayout fits it to the client area and moves the panes,
// while HitBar and OnPaint walk the same sizes to find and draw the bars. A drag writes a new size
// into layout and runs RecalcLayout again.
constexpr char kSplitterClass[] = "AfxSplitter";

bool register_splitter_class(WNDPROC procedure)
{
    WNDCLASSA wc{};
    // Registering a name twice fails, so a class that already exists counts as success.
    if (GetClassInfoA(GetModuleHandleA(nullptr), kSplitterClass, &wc))
        return true;
    // With CS_DBLCLKS the second press of a double click arrives as a message of its own and
    // starts no drag.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = kSplitterClass;
    return RegisterClassA(&wc) != 0;
}

} // namespace

LRESULT CALLBACK ClSplitterWnd::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The object is attached at the first creation message that carries its pointer, so WindowProc
    // already sees the rest of the creation.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTA *>(lparam);
        if (auto *self = static_cast<ClSplitterWnd *>(create->lpCreateParams))
            self->Attach(window);
    }
    auto *self = dynamic_cast<ClSplitterWnd *>(FromHandlePermanent(window));
    if (!self)
        return DefWindowProcA(window, message, wparam, lparam);
    const LRESULT answer = self->WindowProc(message, wparam, lparam);
    // WM_NCDESTROY is the window's last message. The handle is compared because a derived
    // WindowProc may already have detached the object.
    if (message == WM_NCDESTROY && self->m_hWnd == window)
        self->Detach();
    return answer;
}

bool ClSplitterWnd::CreateStatic(HWND parent, int rows, int cols, DWORD style, UINT id)
{
    if (m_hWnd || !parent)
        return false;
    ClSplitter made;
    // The bar is two sizing borders and one pixel wide: a border of 4 gives 9.
    made.gap = GetSystemMetrics(SM_CXSIZEFRAME) * 2 + 1;
    if (cl_splitter_create_static(made, rows, cols) != 0)
        return false;
    if (!register_splitter_class(Procedure))
        return false;
    // Set before the window is made, since messages sent during CreateWindowExA already lay out
    // from it. The refusals above leave the old layout untouched.
    layout = made;
    RECT client{};
    GetClientRect(parent, &client);
    HWND window = CreateWindowExA(0, kSplitterClass, "", style | WS_CHILD | WS_CLIPCHILDREN, 0, 0, client.right,
                                  client.bottom, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  GetModuleHandleA(nullptr), this);
    return window != nullptr && m_hWnd == window;
}

HWND ClSplitterWnd::GetPane(int row, int col) const
{
    const UINT id = IdFromRowCol(row, col);
    // An id of 0 stands for no cell and gives null.
    return m_hWnd && id ? GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr;
}

void ClSplitterWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    cl_splitter_recalc(layout, client.right, client.bottom);
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.cols; ++c)
            if (HWND pane = GetPane(r, c)) {
                int32_t cell[4];
                cl_splitter_cell_rect(layout, r, c, cell);
                // The cell holds left, top, right and bottom, so the size is the difference of the
                // edges.
                SetWindowPos(pane, nullptr, cell[0], cell[1], cell[2] - cell[0], cell[3] - cell[1],
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Walks the columns first, then the rows, adding up sizes and gaps. With columns of 100, 80 and 50
// and a gap of 9, the bars cover 100 to 108 and 189 to 197, so x = 190 gives axis 0 and index 1.
// The last column or row has no bar after it.
bool ClSplitterWnd::HitBar(int x, int y, int *axis, int *index) const
{
    for (int pass = 0; pass < 2; ++pass) {
        auto const &info = pass == 0 ? layout.col_info : layout.row_info;
        const int pos = pass == 0 ? x : y;
        int start = 0;
        for (size_t i = 0; i + 1 < info.size(); ++i) {
            start += info[i].current;
            if (pos >= start && pos < start + layout.gap) {
                *axis = pass;
                *index = static_cast<int>(i);
                return true;
            }
            start += layout.gap;
        }
    }
    return false;
}

void ClSplitterWnd::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // The bars only: the panes paint themselves.
    for (int pass = 0; pass < 2; ++pass) {
        auto const &info = pass == 0 ? layout.col_info : layout.row_info;
        int start = 0;
        for (size_t i = 0; i + 1 < info.size(); ++i) {
            start += info[i].current;
            RECT bar = pass == 0 ? RECT{start, 0, start + layout.gap, client.bottom}
                                 : RECT{0, start, client.right, start + layout.gap};
            FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &bar, EDGE_RAISED, BF_RECT);
            start += layout.gap;
        }
    }
    EndPaint(m_hWnd, &paint);
}

LRESULT ClSplitterWnd::WindowProc(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background is erased, which avoids flicker; the bars are filled in OnPaint.
        return 1;
    case WM_SETCURSOR: {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(m_hWnd, &p);
        int axis = -1, index = -1;
        if (reinterpret_cast<HWND>(wparam) == m_hWnd && HitBar(p.x, p.y, &axis, &index)) {
            SetCursor(LoadCursorA(nullptr, axis == 0 ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        int axis = -1, index = -1;
        const int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
        if (HitBar(x, y, &axis, &index)) {
            auto const &info = axis == 0 ? layout.col_info : layout.row_info;
            drag = Drag{axis, index, axis == 0 ? x : y, info[static_cast<size_t>(index)].current};
            // Capture keeps the mouse messages coming when the pointer leaves the window.
            SetCapture(m_hWnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (drag.axis >= 0) {
            const int pos = drag.axis == 0 ? GET_X_LPARAM(lparam) : GET_Y_LPARAM(lparam);
            // Measured from the start of the drag, so rounding in the layout does not add up. A
            // size of 100 grabbed at 103 and now at 133 becomes 130; positions left of or above
            // the window are negative, hence the floor at 0.
            int size = drag.start_size + pos - drag.start;
            if (size < 0)
                size = 0;
            cl_splitter_set_info(layout, drag.axis, drag.index, size, 0);
            RecalcLayout();
            if (message == WM_LBUTTONUP) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this
                // window.
                drag = Drag{};
                ReleaseCapture();
            }
            return 0;
        }
        break;
    // Losing the capture to another window ends the drag at the last size set.
    case WM_CAPTURECHANGED:
        drag = Drag{};
        break;
    default:
        break;
    }
    return Default(message, wparam, lparam);
}
