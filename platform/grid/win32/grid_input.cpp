// The grid's input: keyboard navigation, scroll bars and the wheel, presses that move the
// current cell and the selections, column resize and move drags, and the cell notifications
// 0x498-0x49B. Every user move asks its veto first and changes nothing when refused; a drag
// ended by WM_LBUTTONUP at (-1, -1) or a lost capture changes nothing either.
#include "platform/grid/win32/grid_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Used both as the move threshold in mouse_move, where a press must travel 4 pixels sideways to
// count, and as the reach on either side of a column edge in resize_edge.
const int drag_slack = 3; // pixels a press may move before it becomes a drag

// A nonzero answer blocks selections in press and layout changes in user_layout; the current cell
// may still move.
bool inert(GridWindow *w) { return grid_ask(w, GRIDM_INERT, 0, 0) != 0; }

// Keeps just these four flags, so other mouse flags cannot leak into the word notify_cell builds.
// Shift with the left button gives 5.
WPARAM key_bits(WPARAM keys)
{
    WPARAM bits = 0;
    if (keys & MK_LBUTTON)
        bits |= 1;
    if (keys & MK_RBUTTON)
        bits |= 2;
    if (keys & MK_SHIFT)
        bits |= 4;
    if (keys & MK_CONTROL)
        bits |= 8;
    return bits;
}

// The character of the cell's text under x (its count of characters left of x).
int character_offset(GridWindow *w, int32_t row, int32_t column, int x)
{
    std::string text = grid_cell_text(w, row, column);
    GridArea a;
    if (text.empty() || !grid_cell_rect(w->model, row, column, a))
        return 0;
    HDC dc = GetDC(w->hwnd);
    HGDIOBJ old = SelectObject(dc, w->font ? w->font : GetStockObject(DEFAULT_GUI_FONT));
    int fit = 0;
    SIZE size;
    // The 2 matches the left inset paint_cell gives the text. With a cell starting at 100 and x at
    // 130, 28 pixels are left to fit characters into; with no room the offset stays 0.
    int room = x - (a.left + 2);
    if (room > 0)
        GetTextExtentExPointA(dc, text.c_str(), int(text.size()), room, &fit, nullptr, &size);
    SelectObject(dc, old);
    ReleaseDC(w->hwnd, dc);
    // notify_cell has eight bits for this value, hence the cap.
    return std::min(fit, 255);
}

// Tells nothing when the point hits no cell. The row travels in lparam and the rest is packed into
// wparam: key bits at the bottom, character offset from bit 16, column from bit 24. Shift and left
// button on column 3, offset 7, gives 0x03070005. Columns above 255 are all reported as 255.
void notify_cell(GridWindow *w, UINT message, WPARAM keys, int x, int y)
{
    int32_t row, column;
    if (!grid_cell_at(w->model, x, y, row, column))
        return;
    WPARAM wparam = key_bits(keys) | WPARAM(character_offset(w, row, column, x)) << 16 |
                    WPARAM(std::min(column, 255)) << 24;
    grid_ask(w, message, wparam, row);
}

// Passes its targets on unchecked, so keeping them in range is left to the two scroll calls. When
// neither position changes there is no repaint and no GRIDM_SCROLLED.
void set_top(GridWindow *w, int32_t row, int32_t column)
{
    int32_t top = w->model.top_row, left = w->model.left_column;
    grid_scroll_to_row(w->model, row);
    grid_scroll_to_column(w->model, column);
    if (top != w->model.top_row || left != w->model.left_column)
        grid_sync_view(w, top, left);
}

// The result may lie outside the grid: from row 10 with a page of 20, SB_PAGEUP gives -10. Codes
// not listed, such as the end of a scroll, return the present position, which makes set_top do
// nothing.
int32_t scroll_target(GridWindow *w, int bar, WPARAM wparam, int32_t now, int32_t page)
{
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(w->hwnd, bar, &si);
    switch (LOWORD(wparam)) {
    case SB_LINEUP: return now - 1;
    case SB_LINEDOWN: return now + 1;
    case SB_PAGEUP: return now - std::max(page, 1);
    case SB_PAGEDOWN: return now + std::max(page, 1);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return si.nTrackPos; // 32 bits, unlike HIWORD(wparam)
    case SB_TOP: return 0;
    case SB_BOTTOM: return INT32_MAX;
    default: return now;
    }
}

// The column whose right edge is within the slack of x on the title row, or -1.
int32_t resize_edge(GridWindow *w, int x)
{
    int32_t row, column;
    if (!grid_cell_at(w->model, x, 0, row, column) || row != 0)
        return -1;
    // An edge can be grabbed from either side, so the column under x is tried first and then its
    // left neighbour. Hidden columns are stepped over to the left, which may run c below 0. A
    // column at 100 with width 80 has its edge at 180 and answers for x from 177 to 183.
    for (int32_t c : {column, column - 1}) {
        int32_t left, width;
        while (c >= 0 && grid_column_hidden(w->model, c))
            --c;
        if (c >= 0 && grid_column_span(w->model, c, left, width) && std::abs(left + width - x) <= drag_slack)
            return c;
    }
    return -1;
}

// Layout changes need a nonzero GRIDM_USER_LAYOUT and a grid that is not inert; the second
// question is asked only after the first says yes.
bool user_layout(GridWindow *w) { return grid_ask(w, GRIDM_USER_LAYOUT, 0, 0) != 0 && !inert(w); }

// Selections after a press on (row, column); anchor is the current cell before the press.
void select_on_press(GridWindow *w, WPARAM keys, int32_t row, int32_t column, GridCell anchor)
{
    GridModel &m = w->model;
    // A press on a row heading selects the row from column 1 to the last, whatever keys are down.
    if (column == 0) {
        m.selections.assign(1, GridArea{1, row, grid_columns(m), row});
    } else if ((keys & MK_SHIFT) && anchor.row > 0) {
        // Sorts the corners so that left <= right and top <= bottom, which in_selection relies on.
        // Anchor row 5, column 2 and a press on row 3, column 4 give columns 2 to 4, rows 3 to 5.
        GridArea a{std::min(column, anchor.column), std::min(row, anchor.row), std::max(column, anchor.column),
                   std::max(row, anchor.row)};
        if (m.selections.empty())
            m.selections.push_back(a);
        else
            m.selections[0] = a;
        return;
    } else if (keys & MK_CONTROL) {
        m.selections.push_back(GridArea{column, row, column, row});
    } else {
        m.selections.assign(1, GridArea{column, row, column, row});
    }
    InvalidateRect(w->hwnd, nullptr, FALSE);
}

// Both buttons take the focus and are notified, but only the left one goes on. A press on row 0
// starts a layout drag; one below it moves the current cell and starts a selection.
void press(GridWindow *w, UINT message, WPARAM keys, int x, int y)
{
    SetFocus(w->hwnd);
    notify_cell(w, GRIDM_CELL_PRESS, keys, x, y);
    int32_t row, column;
    if (message != WM_LBUTTONDOWN || !grid_cell_at(w->model, x, y, row, column))
        return;
    // Stored before any veto, because GRIDM_DRAG_FROM_PRESS may later start a move of drag_column
    // from a press that began no drag here.
    w->press = POINT{x, y};
    w->press_keys = keys;
    w->drag_column = column;
    if (row == 0) {
        if (!user_layout(w))
            return;
        int32_t edge = resize_edge(w, x);
        if (edge >= 0) {
            int32_t left, width;
            grid_column_span(w->model, edge, left, width);
            w->drag = GridDragMode::resize;
            w->drag_column = edge;
            // Starting from the present width means a release without any movement proposes the
            // width the column already has.
            w->drag_width = width;
        } else {
            w->drag = GridDragMode::pending_move;
        }
        // With the capture, moves and the release still arrive when the pointer leaves the window.
        SetCapture(w->hwnd);
        return;
    }
    if (!grid_ask(w, GRIDM_PRESS_MAY_MOVE, 0, 0))
        return;
    // Must be read before grid_move_current overwrites it, or a Shift selection would shrink to
    // the pressed cell.
    GridCell anchor{w->model.current_row, w->model.current_column};
    // Column 0 cannot be current, so a press on a row heading keeps the current column. The row is
    // selected even if that move fails, whereas a failed move to an ordinary cell ends the press.
    int32_t target = column == 0 ? std::max(w->model.current_column, 1) : column;
    if (!grid_move_current(w, row, target) && column != 0)
        return;
    if (inert(w))
        return;
    select_on_press(w, keys, row, column, anchor);
    w->drag = GridDragMode::select;
    SetCapture(w->hwnd);
}

void end_drag(GridWindow *w, bool apply, int x)
{
    GridDragMode drag = w->drag;
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; its handler then finds
    // no drag to cancel. A select drag needs nothing more, since mouse_move has already updated
    // the area.
    w->drag = GridDragMode::none;
    if (GetCapture() == w->hwnd)
        ReleaseCapture();
    if (!apply)
        return InvalidateRect(w->hwnd, nullptr, FALSE), void();
    if (drag == GridDragMode::resize) {
        // mouse_move keeps the lower limit of 2 and this line the upper one. The model is written
        // only after the question is answered with nonzero, while the view is refreshed either way
        // to remove the drag line.
        int32_t width = std::min<int32_t>(w->drag_width, GRID_MAX_SIZE);
        if (grid_ask(w, GRIDM_RESIZE_COLUMN, WPARAM(w->drag_column), width))
            w->model.widths[size_t(w->drag_column)] = width;
        grid_sync_view(w, w->model.top_row, w->model.left_column);
    } else if (drag == GridDragMode::move) {
        int32_t row, target;
        // The height is given as 0, so a release anywhere below still finds the title column at x.
        // Dropping on the same column or among the fixed ones is ruled out before the question is
        // asked. The source goes in the low word and the target in the high word.
        if (grid_cell_at(w->model, x, 0, row, target) && target != w->drag_column && target >= w->model.fixed &&
            grid_ask(w, GRIDM_MOVE_COLUMN, 0, MAKELPARAM(w->drag_column, target)))
            grid_move_column(w->model, w->drag_column, target);
        grid_sync_view(w, w->model.top_row, w->model.left_column);
    }
}

void mouse_move(GridWindow *w, WPARAM keys, int x, int y)
{
    if (w->drag == GridDragMode::pending_move && std::abs(x - w->press.x) > drag_slack)
        w->drag = GridDragMode::move;
    if (w->drag == GridDragMode::resize) {
        int32_t left, width;
        if (grid_column_span(w->model, w->drag_column, left, width)) {
            // Counts the pixel under the pointer: left 100 and x 159 give 60. Only the proposal
            // changes here; grid_paint draws it as a line and end_drag applies it.
            w->drag_width = std::max(x - left + 1, 2);
            InvalidateRect(w->hwnd, nullptr, FALSE);
        }
        return;
    }
    if (w->drag == GridDragMode::select) {
        int32_t row, column;
        // The dragged area spans from the current cell, set by the press, to the cell under the
        // pointer. Over a heading or outside the cells it keeps its last shape.
        if (grid_cell_at(w->model, x, y, row, column) && row > 0 && column > 0 && !w->model.selections.empty()) {
            GridArea &s = w->model.selections.back();
            GridArea a{std::min(column, w->model.current_column), std::min(row, w->model.current_row),
                       std::max(column, w->model.current_column), std::max(row, w->model.current_row)};
            // Most moves stay within one cell, and comparing first avoids repainting the whole
            // window for them.
            if (memcmp(&a, &s, sizeof a) != 0) {
                s = a;
                InvalidateRect(w->hwnd, nullptr, FALSE);
            }
        }
    }
    notify_cell(w, GRIDM_CELL_MOVE, keys, x, y);
}

// False hands the key on to default processing, as when GRIDM_KEYS_MAY_MOVE is answered with 0.
bool key_down(GridWindow *w, WPARAM key)
{
    if (!grid_ask(w, GRIDM_KEYS_MAY_MOVE, 0, 0))
        return false;
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    int32_t row, column;
    // Tab, paging, Home, End and arrow keys count as handled even when they lead nowhere, as do
    // keys whose move is then vetoed.
    if (!grid_navigate(w->model, int(key), shift, control, row, column))
        return key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN);
    grid_move_current(w, row, column);
    return true;
}

} // namespace

// False means nothing changed: the cell is out of range, its column is hidden, or the veto
// refused. The question is asked only when the column changes, so moves within a column are not
// put to it.
bool grid_move_current(GridWindow *w, int32_t row, int32_t column)
{
    GridModel &m = w->model;
    if (row < 1 || row > m.rows || column < 1 || column > grid_columns(m) || grid_column_hidden(m, column))
        return false;
    if (column != m.current_column && !grid_ask(w, GRIDM_ENTER_COLUMN, WPARAM(column), 0))
        return false;
    // The scroll position must be saved before grid_show_cell, because grid_sync_view compares it
    // with the new one to learn whether the view scrolled.
    int32_t top = m.top_row, left = m.left_column;
    m.current_row = row;
    m.current_column = column;
    grid_show_cell(m, row, column);
    grid_sync_view(w, top, left);
    return true;
}

// True means the message is finished and result is its answer; false lets grid_proc go on with it.
bool grid_input_message(GridWindow *w, UINT message, WPARAM wparam, LPARAM lparam, LRESULT &result)
{
    result = 0;
    // These macros keep the sign, which the (-1, -1) release depends on and which captured drags
    // left of the window need.
    int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
    GridModel &m = w->model;
    switch (message) {
    case WM_KEYDOWN: return key_down(w, wparam);
    case WM_VSCROLL:
        set_top(w, scroll_target(w, SB_VERT, wparam, m.top_row, grid_visible_rows(m)), m.left_column);
        return true;
    case WM_HSCROLL:
        set_top(w, m.top_row, scroll_target(w, SB_HORZ, wparam, m.left_column, grid_visible_columns(m)));
        return true;
    case WM_MOUSEWHEEL:
        // One notch forward, 120, moves three rows towards the top; -240 moves six rows down.
        set_top(w, m.top_row - GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA * 3, m.left_column);
        return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: press(w, message, wparam, x, y); return true;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: {
        // A double click arrives in place of the second button-down message, so press does not run
        // for it.
        notify_cell(w, GRIDM_CELL_DBLCLICK, wparam, x, y);
        int32_t row, column;
        if (message == WM_LBUTTONDBLCLK && grid_cell_at(m, x, y, row, column) && row > 0 && column > 0 &&
            grid_ask(w, GRIDM_DBLCLICK_EDITS, 0, 0))
            grid_start_edit(w, row, column, grid_cell_text(w, row, column).c_str());
        return true;
    }
    case WM_MOUSEMOVE: mouse_move(w, wparam, x, y); return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (x == -1 && y == -1) { // ends a capture: nothing moves, nothing is told
            end_drag(w, false, x);
            return true;
        }
        // The drag is finished first, so the cell reported below is found in the new layout.
        // Releasing the right button leaves a left-button drag running.
        if (message == WM_LBUTTONUP && w->drag != GridDragMode::none)
            end_drag(w, true, x);
        notify_cell(w, GRIDM_CELL_RELEASE, wparam, x, y);
        return true;
    case GRIDM_DRAG_FROM_PRESS:
        // Starts a column move without waiting for drag_slack. If no move is pending but the press
        // was in the title height, user_layout is asked afresh and the capture taken here, since
        // press may have returned before doing so.
        if (wparam == 4 && w->drag == GridDragMode::pending_move)
            w->drag = GridDragMode::move;
        else if (wparam == 4 && w->press.y < m.title_height && user_layout(w)) {
            w->drag = GridDragMode::move;
            SetCapture(w->hwnd);
        }
        return true;
    case WM_CAPTURECHANGED:
        // The capture is already gone, so the mode is simply dropped without applying it. lparam
        // names the window gaining the capture; the grid taking it again is no loss.
        if (w->drag != GridDragMode::none && reinterpret_cast<HWND>(lparam) != w->hwnd) {
            w->drag = GridDragMode::none;
            InvalidateRect(w->hwnd, nullptr, FALSE);
        }
        return true;
    case WM_CANCELMODE:
    case WM_KILLFOCUS:
        // own_answer turns this into the (-1, -1) release. Returning false lets grid_proc still
        // repaint the focus cell on WM_KILLFOCUS.
        if (w->drag != GridDragMode::none)
            grid_ask(w, GRIDM_END_CAPTURE, 0, 0);
        return false;
    case WM_SETCURSOR:
        // Leaves the cursor alone over child windows and over non-client parts such as the scroll
        // bars.
        if (reinterpret_cast<HWND>(wparam) != w->hwnd || LOWORD(lparam) != HTCLIENT)
            return false;
        {
            POINT p;
            // lparam holds a hit code here, not a position, so the pointer is read directly. The
            // cheap edge test below runs before user_layout, which keeps the question to places
            // near an edge.
            GetCursorPos(&p);
            ScreenToClient(w->hwnd, &p);
            if (w->drag == GridDragMode::resize || (p.y < m.title_height && resize_edge(w, p.x) >= 0 && user_layout(w)))
                SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
            else
                grid_ask(w, GRIDM_SET_CURSOR, 0, 0);
        }
        result = TRUE;
        return true;
    default: return false;
    }
}
