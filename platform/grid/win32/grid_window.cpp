// The "GRIDO32" window class: creation from GridCreateParams, the window procedure with the
// control's own answers to its questions (a subclass answers first), painting and scroll bars.
// Painting asks every shown cell's text (0x52D) and attributes (0x52F) and deletes the brushes
// an answer says it created, so that thousands of paints leave the GDI object count as it was.
#include "platform/grid/win32/grid_window.h"

#include <commctrl.h>

#include <algorithm>
#include <new>
#include <string>

namespace {

// Declared early because GRIDORegisterClass names it well before its definition.
LRESULT CALLBACK grid_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Drawing opaque text with no characters fills the rectangle in the background colour, so no brush
// has to be created or deleted.
void fill(HDC dc, const RECT &r, COLORREF colour)
{
    COLORREF old = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

// Both end points are painted; the +1 is there because a RECT leaves out its right and bottom
// edges. From (10, 5) to (10, 20) fills 10, 5, 11, 21. It suits horizontal and vertical lines
// only, as a slanted one would fill its whole box.
void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    RECT r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
    fill(dc, r, colour);
}

void draw_arrow(HDC dc, const RECT &cell, bool up)
{
    int cx = cell.right - 9, cy = (cell.top + cell.bottom) / 2;
    // The arrow reaches 3 pixels either side of cx, so a rectangle 13 pixels wide or less gets
    // none.
    if (cx - 4 <= cell.left)
        return;
    COLORREF colour = GetSysColor(COLOR_BTNSHADOW);
    for (int i = 0; i < 4; ++i) {
        // The four rows are 1, 3, 5 and 7 pixels wide. With cy at 10 they run from 8 down to 11
        // for up, putting the wide end at the bottom, and from 11 back to 8 otherwise.
        int y = up ? cy - 2 + i : cy + 1 - i;
        line(dc, cx - i, y, cx + i, y, colour);
    }
}

bool in_selection(const GridModel &m, int32_t row, int32_t column)
{
    // Selection bounds are inclusive on all four sides, unlike those of a RECT.
    for (const GridArea &s : m.selections)
        if (column >= s.left && column <= s.right && row >= s.top && row <= s.bottom)
            return true;
    return false;
}

// Paints background, edge, text, arrow, focus and then grid lines, each over the one before. With
// ask false no question is sent, so the cell gets system colours and at most a row number as text.
void paint_cell(GridWindow *w, HDC dc, int32_t row, int32_t column, const RECT &rect, bool ask)
{
    bool heading = row == 0 || column == 0;
    GridCell cell{row, column};
    std::string text = ask ? grid_cell_text(w, row, column) : std::string();
    GridCellAttr attr{};
    bool have_attr = false;
    if (ask) {
        auto *answer = reinterpret_cast<const GridCellAttr *>(
            grid_ask(w, GRIDM_CELL_ATTR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&cell)));
        if (answer) {
            // Copied at once, so that the questions asked later in this function cannot change the
            // values being painted with.
            attr = *answer;
            have_attr = true;
        }
    }
    if (column == 0 && row > 0 && text.empty() && (w->flags & GRIDF_NUMBER_ROWS))
        text = std::to_string(row);
    // Leaves the last pixel column and row free for the grid lines drawn at the end.
    RECT inner{rect.left, rect.top, rect.right - 1, rect.bottom - 1};
    // An attribute answer decides the colours alone, so the selection highlight applies only to
    // cells without one.
    bool marked = !have_attr && !heading && in_selection(w->model, row, column);
    COLORREF back = heading ? GetSysColor(COLOR_BTNFACE) : GetSysColor(marked ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fore = heading ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(marked ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    if (have_attr) {
        back = attr.background_color;
        fore = attr.text_color;
    }
    if (have_attr && attr.background_brush)
        FillRect(dc, &inner, attr.background_brush);
    else
        fill(dc, inner, back);
    if (heading && (w->frame & GRIDF_FRAME_3D)) {
        RECT edge = inner;
        DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    }
    // Only title cells right of column 0 are asked. own_answer returns 1 to this question, so an
    // arrow appears only where a subclass answers 0.
    bool arrow = row == 0 && column > 0 && ask && !grid_ask(w, GRIDM_ARROW_HIDDEN, 0, column);
    if (!text.empty()) {
        HFONT font = have_attr && attr.font ? attr.font : w->font;
        HGDIOBJ old_font = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, fore);
        SetBkMode(dc, TRANSPARENT);
        RECT place{inner.left + 2, inner.top, inner.right - (arrow ? 15 : 2), inner.bottom}; // room for the arrow
        // Alignment comes from the model's own attribute, not from the answer to GRIDM_CELL_ATTR.
        UINT justify = (grid_cell_attr(w->model, row, column).flags & GRID_ATTR_RIGHT) ? DT_RIGHT : DT_LEFT;
        DrawTextA(dc, text.c_str(), int(text.size()), &place, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | justify);
        // Puts the old font back so that neither w->font nor an answered font stays selected in
        // the dc after the cell is done.
        SelectObject(dc, old_font);
    }
    if (arrow)
        draw_arrow(dc, inner, grid_ask(w, GRIDM_ARROW_UP, 0, column) == 1);
    // With an answer its focus field decides. Otherwise the rectangle marks the current cell while
    // the grid has the keyboard focus, which is why grid_proc repaints that cell on focus changes.
    bool focus = have_attr ? attr.focus != 0
                           : !heading && GetFocus() == w->hwnd && row == w->model.current_row &&
                                 column == w->model.current_column;
    if (focus && !w->editor)
        DrawFocusRect(dc, &inner);
    // The brushes can go only now, after the last drawing that uses them. Bit 1 covers the
    // background brush and bit 2 the text brush; comparing the handles keeps one brush used for
    // both from being deleted twice.
    if (have_attr && (attr.brush_created & 1) && attr.background_brush)
        DeleteObject(attr.background_brush);
    if (have_attr && (attr.brush_created & 2) && attr.text_brush && attr.text_brush != attr.background_brush)
        DeleteObject(attr.text_brush);
    COLORREF grid_line = heading ? w->title_lines : w->lines;
    line(dc, rect.right - 1, rect.top, rect.right - 1, rect.bottom - 1, grid_line);
    line(dc, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1, grid_line);
    // Drawn over the grid line just painted at the bottom of the title row, so it has to come
    // after it.
    if (row == 0 && (w->frame & 1))
        line(dc, rect.left, rect.bottom - 1, rect.right - 1, rect.bottom - 1, GetSysColor(COLOR_WINDOWTEXT));
}

// The shown columns and rows in painting order.
std::vector<int32_t> shown_columns(const GridModel &m)
{
    std::vector<int32_t> out;
    // The fixed count includes column 0, so it is at least 1, and it may not pass the column count
    // plus 1.
    int32_t fixed = std::clamp<int32_t>(m.fixed, 1, grid_columns(m) + 1);
    for (int32_t c = 0; c < fixed; ++c)
        if (!grid_column_hidden(m, c))
            out.push_back(c);
    int32_t x, width;
    // After the fixed columns the list jumps to the scroll position: two fixed columns and
    // left_column 5 give 0, 1, 5, 6 and so on. A column without a span is skipped, and the first
    // one starting beyond the client width ends the list.
    for (int32_t c = m.left_column; c <= grid_columns(m); ++c)
        if (grid_column_span(m, c, x, width)) {
            if (x >= m.client_width)
                break;
            out.push_back(c);
        }
    return out;
}

} // namespace

// Gives null for a null or dead handle, a window of another class, or a grid whose state is not
// yet set or already deleted.
GridWindow *grid_window(HWND grid)
{
    if (!grid || !IsWindow(grid))
        return nullptr;
    char name[16];
    // The class must be checked before slot 0 is read, because another class keeps something else
    // in its extra bytes, or has none.
    if (!GetClassNameA(grid, name, sizeof name) || lstrcmpiA(name, GRIDO32_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<GridWindow *>(GetWindowLongPtrA(grid, 0));
}

// Sending to the window, rather than calling own_answer, is what gives a subclass procedure its
// chance to answer. The call returns once the answer is known.
LRESULT grid_ask(GridWindow *w, UINT message, WPARAM wparam, LPARAM lparam)
{
    return SendMessageA(w->hwnd, message, wparam, lparam);
}

std::string grid_cell_text(GridWindow *w, int32_t row, int32_t column)
{
    GridCell cell{row, column};
    auto *text = reinterpret_cast<const char *>(grid_ask(w, GRIDM_CELL_TEXT, 0, reinterpret_cast<LPARAM>(&cell)));
    // The text is copied straight away, so callers need not care how long the answered pointer
    // stays valid. A null answer becomes an empty string.
    return text ? std::string(text) : std::string();
}

void grid_update_scroll_bars(GridWindow *w)
{
    if (w->updating_bars)
        return; // showing a bar resizes the client, which comes back here
    w->updating_bars = true;
    GridModel &m = w->model;
    // A bar with nothing to scroll is shown disabled instead of vanishing, which would change the
    // client size.
    SCROLLINFO si{sizeof si, SIF_ALL | SIF_DISABLENOSCROLL, 0, 0, 0, 0, 0};
    bool vertical = (w->flags & GRIDF_VSCROLL_WANTED) != 0;
    ShowScrollBar(w->hwnd, SB_VERT, vertical);
    if (vertical) {
        // Rows count from 1. The system stops the thumb at nMax - nPage + 1, so 100 rows with 20
        // visible scroll as far as 81. An empty grid gets the range 1 to 1 with a page of 1.
        si.nMin = 1;
        si.nMax = std::max(m.rows, 1);
        si.nPage = UINT(m.rows ? grid_visible_rows(m) : 1);
        si.nPos = m.top_row;
        SetScrollInfo(w->hwnd, SB_VERT, &si, TRUE);
    }
    bool horizontal = (w->flags & GRIDF_HSCROLL) != 0;
    ShowScrollBar(w->hwnd, SB_HORZ, horizontal);
    if (horizontal) {
        // The horizontal bar counts columns, not pixels, and starts at the first one that is not
        // fixed. Two fixed, a last column of 10 and 4 visible give the range 2 to 10 with a
        // highest position of 7.
        int32_t fixed = std::clamp<int32_t>(m.fixed, 1, grid_columns(m) + 1);
        si.nMin = fixed;
        si.nMax = std::max(grid_columns(m), fixed);
        si.nPage = UINT(std::max(grid_visible_columns(m), 1));
        si.nPos = m.left_column;
        SetScrollInfo(w->hwnd, SB_HORZ, &si, TRUE);
    }
    w->flags = (w->flags & ~GRIDF_VSCROLL_SHOWN) | (vertical ? uint32_t(GRIDF_VSCROLL_SHOWN) : 0u);
    w->updating_bars = false;
}

// Call it after changing the model, with the scroll position from before the change. The bars and
// the picture are refreshed in any case; the editor is moved and GRIDM_SCROLLED sent only if the
// position differs. Passing the present position, as end_drag does, gives a plain refresh.
void grid_sync_view(GridWindow *w, int32_t old_top, int32_t old_left)
{
    grid_update_scroll_bars(w);
    InvalidateRect(w->hwnd, nullptr, FALSE);
    if (old_top != w->model.top_row || old_left != w->model.left_column) {
        grid_follow_editor(w);
        grid_ask(w, GRIDM_SCROLLED, 0, 0);
    }
}

void grid_invalidate_cell(GridWindow *w, int32_t row, int32_t column)
{
    GridArea a;
    if (!grid_cell_rect(w->model, row, column, a))
        return;
    RECT r{a.left, a.top, a.right, a.bottom};
    InvalidateRect(w->hwnd, &r, TRUE);
}

void grid_paint(GridWindow *w, HDC dc, const RECT &clip)
{
    GridModel &m = w->model;
    // A nonzero answer makes this paint run without asking for texts, attributes or arrows.
    bool ask = grid_ask(w, GRIDM_PAINT_START, 0, 0) == 0;
    std::vector<int32_t> columns = shown_columns(m);
    int32_t right = 0, bottom = 0;
    auto paint_row = [&](int32_t row) {
        int32_t y, h;
        if (!grid_row_span(m, row, y, h))
            return;
        // The extent grows for cells outside the clip too, because the fills below need to know
        // where the whole grid ends.
        bottom = std::max(bottom, y + h);
        for (int32_t c : columns) {
            GridArea a;
            grid_cell_rect(m, row, c, a);
            right = std::max(right, a.right);
            RECT r{a.left, a.top, a.right, a.bottom}, hit;
            if (IntersectRect(&hit, &r, &clip))
                paint_cell(w, dc, row, c, r, ask);
        }
    };
    paint_row(0);
    int32_t y, h;
    for (int32_t r = m.top_row; r <= m.rows; ++r) {
        // Rows are laid out downwards, so the first one starting below the client area ends the
        // loop; without this every row of a large grid would be visited.
        if (grid_row_span(m, r, y, h) && y >= m.client_height)
            break;
        paint_row(r);
    }
    // The outside: right of the last column and under the last row.
    fill(dc, RECT{right, 0, std::max<LONG>(clip.right, right), m.client_height}, w->outside);
    // Stops at right, where the fill above begins, so the two areas do not overlap.
    fill(dc, RECT{0, bottom, right, std::max<LONG>(clip.bottom, bottom)}, w->outside);
    // Drawn last so that no cell covers it. The model still holds the old width, so the cells keep
    // their places until the release.
    if (w->drag == GridDragMode::resize) {
        int32_t x, width;
        if (grid_column_span(m, w->drag_column, x, width))
            line(dc, x + w->drag_width - 1, 0, x + w->drag_width - 1, m.client_height, RGB(0, 0, 0));
    }
}

// Returns 1 on success and also when the class is already registered, so calling it again is
// harmless; 0 means registration failed.
int GRIDORegisterClass(HINSTANCE instance)
{
    WNDCLASSEXA wc{};
    if (GetClassInfoExA(instance, GRIDO32_CLASS, &wc))
        return 1;
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the double-click messages would never arrive; CS_GLOBALCLASS lets other
    // modules of the process create the window.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = grid_proc;
    // Room for the GridWindow pointer, which create stores at offset 0.
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = GRIDO32_CLASS;
    return RegisterClassExA(&wc) ? 1 : 0;
}

namespace {

// Runs on WM_NCCREATE. A null result makes grid_proc answer FALSE, and the window is then not
// created.
GridWindow *create(HWND hwnd, const CREATESTRUCTA *cs)
{
    auto *w = new (std::nothrow) GridWindow;
    if (!w)
        return nullptr;
    w->hwnd = hwnd;
    auto *params = static_cast<const GridCreateParams *>(cs->lpCreateParams);
    // Without parameters the grid is one row by one column. Given counts are clamped to at least 1
    // and at most 0x1000000 rows and 0x10000 columns.
    int32_t rows = 1, columns = 1;
    if (params) {
        // The shown bit is kept by grid_update_scroll_bars, so a caller cannot preset it.
        w->flags = params->style & ~GRIDF_VSCROLL_SHOWN;
        w->frame = params->frame;
        w->attribute = params->attribute;
        rows = std::clamp<int32_t>(params->rows, 1, 0x1000000);
        columns = std::clamp<int32_t>(params->columns, 1, 0x10000);
    }
    grid_set_rows(w->model, rows);
    grid_insert_columns(w->model, 0, columns);
    // From here the window owns the object; WM_NCDESTROY deletes it.
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(w));
    return w;
}

// The answers used when no subclass has replied. 1 permits the move, resize or column change, or
// hides the arrow. GRIDM_USER_LAYOUT is not listed and gets 0, so heading drags stay off until a
// subclass allows them.
LRESULT own_answer(GridWindow *w, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case GRIDM_PRESS_MAY_MOVE:
    case GRIDM_KEYS_MAY_MOVE:
    case GRIDM_ARROW_HIDDEN:
    case GRIDM_ENTER_COLUMN:
    case GRIDM_RESIZE_COLUMN:
    case GRIDM_MOVE_COLUMN: return 1;
    // Reaches grid_input_message as the release that ends a drag without applying it.
    case GRIDM_END_CAPTURE: SendMessageA(w->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(-1, -1)); return 0;
    case GRIDM_SET_CURSOR: SetCursor(LoadCursorA(nullptr, IDC_ARROW)); return 0;
    case GRIDM_TOOLTIP: {
        w->tooltip = reinterpret_cast<HWND>(lparam);
        if (w->tooltip) {
            TOOLINFOA ti{};
            // The shorter first-version size is accepted by old and new common controls alike.
            ti.cbSize = TTTOOLINFOA_V1_SIZE;
            ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            // The parent is asked for the tip text through the callback, while the tool itself is
            // the grid window, whose mouse messages the tooltip watches by subclassing.
            ti.hwnd = GetParent(w->hwnd);
            ti.uId = reinterpret_cast<UINT_PTR>(w->hwnd);
            ti.lpszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(w->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        }
        return 0;
    }
    case GRIDM_COLUMN_BOUND: {
        GridArea a;
        if (grid_cell_rect(w->model, 0, int32_t(wparam), a))
            InvalidateRect(w->hwnd, nullptr, FALSE);
        return 0;
    }
    default: return 0;
    }
}

LRESULT CALLBACK grid_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *w = reinterpret_cast<GridWindow *>(GetWindowLongPtrA(hwnd, 0));
    if (message == WM_NCCREATE) {
        if (!create(hwnd, reinterpret_cast<CREATESTRUCTA *>(lparam)))
            return FALSE;
        return DefWindowProcA(hwnd, message, wparam, lparam);
    }
    // Some messages arrive before WM_NCCREATE has stored the state, and others may come after
    // WM_NCDESTROY has cleared it.
    if (!w)
        return DefWindowProcA(hwnd, message, wparam, lparam);
    // Questions and notifications that no subclass took end here. The four exceptions pass on:
    // GRIDM_DRAG_FROM_PRESS is handled by grid_input_message, and the editor messages fall through
    // to default processing.
    if (message >= 0x464 && message <= 0x53E && message != GRIDM_EDIT_STARTED &&
        message != GRIDM_EDIT_ENDED && message != GRIDM_EDIT_CANCELLED && message != GRIDM_DRAG_FROM_PRESS)
        return own_answer(w, message, wparam, lparam);
    LRESULT result = 0;
    if (grid_input_message(w, message, wparam, lparam, result))
        return result;
    switch (message) {
    case WM_NCDESTROY:
        // Cleared before the delete so that neither grid_window nor a late message can reach the
        // freed object.
        SetWindowLongPtrA(hwnd, 0, 0);
        delete w;
        return DefWindowProcA(hwnd, message, wparam, lparam);
    case WM_DESTROY:
        // The editor is ended here, while the window and its model still exist.
        if (w->editor && IsWindow(w->editor))
            grid_end_edit(w, true);
        return 0;
    case WM_SIZE: {
        // The old position is taken first, because a new size can change how far the grid may
        // scroll; both scroll calls then reapply it to the new client area.
        int32_t top = w->model.top_row, left = w->model.left_column;
        w->model.client_width = LOWORD(lparam);
        w->model.client_height = HIWORD(lparam);
        grid_scroll_to_row(w->model, w->model.top_row);
        grid_scroll_to_column(w->model, w->model.left_column);
        grid_sync_view(w, top, left);
        return 0;
    }
    case WM_SETFONT:
        // The handle is only stored and never deleted here, so it must stay valid for as long as
        // the grid may paint with it.
        w->font = reinterpret_cast<HFONT>(wparam);
        if (LOWORD(lparam))
            InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_ERASEBKGND: return 1; // painting fills every pixel
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        grid_paint(w, dc, ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // The target dc belongs to the caller and carries no update region, so the whole client
        // area serves as the clip.
        RECT all{0, 0, w->model.client_width, w->model.client_height};
        grid_paint(w, reinterpret_cast<HDC>(wparam), all);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        grid_invalidate_cell(w, w->model.current_row, w->model.current_column);
        break;
    // Keeps a dialog from using arrows and Tab for its own navigation, so that they reach
    // key_down.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

} // namespace
