// The window of the layer's own text control: messages become calls of the portable model
// (mswin/core/wc_mltext.h) and the model's requests become GDI and window calls. Window word 0
// holds the window record (pointer-sized). When the window goes, the owner's slot for it is
// cleared, so that a field whose control destroyed itself (no memory for its line buffer)
// holds no dead handle.
#include "mswin/win32/wc_mltext_win32.h"
#include "mswin/win32/wc_controls_win32.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vnt/sm_options.h"

namespace {

// The record is allocated zeroed in WM_CREATE and freed in WM_NCDESTROY. It owns the model and the
// measuring context; the font is only borrowed from whoever sent WM_SETFONT and is never deleted
// here.
struct MltextWindow {
    HWND window;
    WcMltext* model;
    // Null stands for the stock GUI font, see ml_current_font.
    HFONT font;
    HDC measure_dc;     // memory context with the font selected, for measuring
    // The object the memory context came with; it goes back in before the context is deleted, so
    // the field's font is not left selected.
    HGDIOBJ measure_old;
    // Address of the owner's handle variable, or null when the creator passed no parameters.
    void** owner_window;
    // Set while ml_layout runs, so that a nested WM_SIZE only raises layout_again instead of
    // laying out recursively.
    bool in_layout;
    bool layout_again;
};

// One hook shared by all windows of this class. Null means no hook; when set, it sees a left press
// first and a zero answer swallows the press.
WcEditDragFn ml_drag_slot = nullptr;

// Null until WM_CREATE has succeeded and again from WM_NCDESTROY on, so callers must check the
// result.
MltextWindow* ml_record_of(HWND window)
{
    return reinterpret_cast<MltextWindow*>(GetWindowLongPtrA(window, 0));
}

HFONT ml_current_font(const MltextWindow* w)
{
    return w->font ? w->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Width in pixels of count characters in the current font. It is 0 for an empty run and also while
// the model is being created, because the measuring context is made after the model.
int32_t ml_measure(void* context, const char* text, int32_t count, int32_t tab_width)
{
    auto* w = static_cast<MltextWindow*>(context);
    if (count <= 0 || !w->measure_dc)
        return 0;
    if (tab_width > 0) {
        // A single tab stop is repeated at its multiples: a width of 40 gives stops at 40, 80,
        // 120. The call packs the height into the high word, so only the low word is the width.
        int tabs = tab_width;
        return LOWORD(GetTabbedTextExtentA(w->measure_dc, text, count, 1, &tabs));
    }
    SIZE size{};
    GetTextExtentPoint32A(w->measure_dc, text, count, &size);
    return size.cx;
}

void ml_invalidate(void* context, const WcRect* rect)
{
    auto* w = static_cast<MltextWindow*>(context);
    // A null rectangle means the whole client area.
    if (!rect) {
        InvalidateRect(w->window, nullptr, TRUE);
        return;
    }
    const RECT r{rect->left, rect->top, rect->right, rect->bottom};
    InvalidateRect(w->window, &r, TRUE);
}

void ml_scroll(void* context, int32_t dy, const WcRect* clip)
{
    auto* w = static_cast<MltextWindow*>(context);
    const RECT r{clip->left, clip->top, clip->right, clip->bottom};
    // The same rectangle limits what moves and where it may land, so pixels outside it stay put.
    // Windows adds the strip laid bare to the update region, and a later WM_PAINT fills it.
    ScrollWindow(w->window, 0, dy, &r, &r);
}

void ml_notify(void* context, int32_t code)
{
    auto* w = static_cast<MltextWindow*>(context);
    HWND parent = GetParent(w->window);
    if (!parent)
        return;
    const int id = GetDlgCtrlID(w->window);
    // Sent, not posted: the parent handles the notification while the model call that raised it is
    // still on the stack.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(w->window));
}

void ml_scroll_bar(void* context, int32_t bar, int32_t mode, int32_t maximum, int32_t page)
{
    auto* w = static_cast<MltextWindow*>(context);
    const int which = bar ? SB_VERT : SB_HORZ;
    const LONG_PTR style_bit = bar ? WS_VSCROLL : WS_HSCROLL;
    const LONG_PTR style = GetWindowLongPtrA(w->window, GWL_STYLE);
    // The bar is added the first time the model asks for it, and its style bit is not removed
    // again here. SWP_FRAMECHANGED makes Windows recompute the frame, which shrinks the client
    // area and can bring a WM_SIZE into a running ml_layout.
    if (!(style & style_bit)) {
        SetWindowLongPtrA(w->window, GWL_STYLE, style | style_bit);
        SetWindowPos(w->window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The maximum is inclusive, so content fits when maximum < page: positions 0 to 9 with a page
    // of 10 leave nothing to scroll, while a maximum of 10 does. The bar is greyed and its old
    // range stays.
    if (mode == WC_MLBAR_DISABLE && maximum < page) {
        EnableScrollBar(w->window, which, ESB_DISABLE_BOTH);
        return;
    }
    // Undoes the greying of an earlier call, now that there is something to scroll.
    if (mode == WC_MLBAR_DISABLE)
        EnableScrollBar(w->window, which, ESB_ENABLE_BOTH);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    // SIF_DISABLENOSCROLL greys an unneeded bar instead of hiding it, which would change the
    // client area again. The position is not in the mask; ml_scroll_pos sets it.
    info.fMask = SIF_DISABLENOSCROLL | SIF_PAGE | SIF_RANGE;
    info.nMin = 0;
    info.nMax = maximum;
    // A negative page would turn into a huge unsigned number, so it is raised to 0.
    info.nPage = UINT(std::max<int32_t>(0, page));
    SetScrollInfo(w->window, which, &info, FALSE);
}

void ml_scroll_pos(void* context, int32_t bar, int32_t position)
{
    auto* w = static_cast<MltextWindow*>(context);
    SetScrollPos(w->window, bar ? SB_VERT : SB_HORZ, position, TRUE);
}

void ml_caret(void* context, int32_t x, int32_t y)
{
    auto* w = static_cast<MltextWindow*>(context);
    SetCaretPos(x, y);
    // The caret is created hidden on focus and shown at its first placement, after SetCaretPos, so
    // it does not appear at a stale spot. ShowCaret calls count up against HideCaret calls, hence
    // the flag that limits it to one call per creation.
    if (w->model->flags & WC_MLF_CARET_HIDDEN) {
        ShowCaret(w->window);
        w->model->flags &= ~WC_MLF_CARET_HIDDEN;
    }
}

void ml_select_measure_font(MltextWindow* w)
{
    if (!w->measure_dc)
        return;
    // The replaced font is not kept: measure_old already holds the context's original object.
    SelectObject(w->measure_dc, ml_current_font(w));
}

// Lays the control out for its client area; false when the window had to go.
bool ml_layout(MltextWindow* w)
{
    if (w->in_layout) {
        // A scroll bar added during layout resized the client area: once more afterwards.
        w->layout_again = true;
        return true;
    }
    w->in_layout = true;
    int32_t result = 0;
    // Each pass reads the client size afresh, since the pass before may have added a scroll bar.
    // The loop ends when a pass causes no resize or when the model reports failure.
    do {
        w->layout_again = false;
        RECT client{};
        GetClientRect(w->window, &client);
        TEXTMETRICA metrics{};
        // Metrics come from the memory context, so the new font must be selected there before
        // layout; WM_SETFONT does it in that order.
        GetTextMetricsA(w->measure_dc, &metrics);
        SIZE blank{}, narrow{};
        GetTextExtentPoint32A(w->measure_dc, " ", 1, &blank);
        GetTextExtentPoint32A(w->measure_dc, "l", 1, &narrow);
        const WcMltextFont font{metrics.tmHeight, metrics.tmMaxCharWidth, metrics.tmOverhang, blank.cx, narrow.cx};
        result = wc_mltext_layout(w->model, WcRect{client.left, client.top, client.right, client.bottom}, &font);
    } while (result == 0 && w->layout_again);
    w->in_layout = false;
    if (result != 0) {
        // DestroyWindow runs WM_DESTROY and WM_NCDESTROY before it returns, which frees w and the
        // model. After a false result the caller must touch neither.
        DestroyWindow(w->window);
        return false;
    }
    return true;
}

LRESULT ml_on_create(HWND window, const CREATESTRUCTA* create)
{
    auto* w = static_cast<MltextWindow*>(std::calloc(1, sizeof(MltextWindow)));
    // Answering -1 to WM_CREATE makes the window creation fail.
    if (!w)
        return -1;
    w->window = window;
    WcMltextHost host{};
    host.context = w;
    host.measure = ml_measure;
    host.invalidate = ml_invalidate;
    host.scroll = ml_scroll;
    host.notify = ml_notify;
    host.scroll_bar = ml_scroll_bar;
    host.scroll_pos = ml_scroll_pos;
    host.caret = ml_caret;
    const auto* params = static_cast<const WcMltextCreate*>(create->lpCreateParams);
    int32_t style = 0;
    if (create->style & ES_MULTILINE)
        style |= WC_MLF_MULTILINE;
    if (create->style & ES_RIGHT)
        style |= WC_MLF_RIGHT;
    // The host callbacks get w as their context, so w->window is filled in before the model
    // exists.
    w->model = wc_mltext_create(params, &host, style, sm_option(WWTAB, SM_OPTION_QUERY));
    w->measure_dc = CreateCompatibleDC(nullptr);
    if (!w->model || !w->measure_dc) {
        wc_mltext_free(w->model);
        if (w->measure_dc)
            DeleteDC(w->measure_dc);
        std::free(w);
        return -1;
    }
    w->measure_old = SelectObject(w->measure_dc, ml_current_font(w));
    w->owner_window = params ? params->owner_window : nullptr;
    // Stored last: until here the window procedure finds no record and uses default handling.
    // After a failed creation WM_NCDESTROY therefore finds null and does not free the record
    // twice.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(w));
    return 0;
}

void ml_on_nc_destroy(HWND window, MltextWindow* w)
{
    // The word is cleared before anything is freed, so a message arriving from now on cannot reach
    // a dead record.
    SetWindowLongPtrA(window, 0, 0);
    if (!w)
        return;
    // The slot is cleared only if it still names this window; the owner may have put another
    // handle there meanwhile.
    if (w->owner_window && *w->owner_window == window)
        *w->owner_window = nullptr;
    wc_mltext_free(w->model);
    if (w->measure_dc) {
        SelectObject(w->measure_dc, w->measure_old);
        DeleteDC(w->measure_dc);
    }
    std::free(w);
}

// Asks the parent for the field's colours. The parent sets text and background colour in dc while
// answering, so the call matters even where the brush is ignored. The brush is not the caller's to
// delete.
HBRUSH ml_field_brush(HWND window, HDC dc)
{
    HWND parent = GetParent(window);
    HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(
                                SendMessageA(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(window)))
                          : nullptr;
    // No parent or no answer: the system's window colours are set here instead, so dc is prepared
    // on both paths.
    if (!brush) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        brush = GetSysColorBrush(COLOR_WINDOW);
    }
    return brush;
}

// Draws one run of a line. origin is the x from which tab stops are counted, so a piece starting
// in mid-line still meets the stops of the whole line. Tabs are expanded only in word-wrap mode.
void ml_draw_piece(MltextWindow* w, HDC dc, int32_t x, int32_t y, const char* text, int32_t count, int32_t origin)
{
    if (count <= 0)
        return;
    if (w->model->flags & WC_MLF_WORDWRAP) {
        int tabs = std::max<int32_t>(1, w->model->tab_width);
        TabbedTextOutA(dc, x, y, text, count, 1, &tabs, origin);
    } else {
        TextOutA(dc, x, y, text, count);
    }
}

void ml_paint(MltextWindow* w)
{
    WcMltext* m = w->model;
    // Pending scrolling comes before BeginPaint, so that areas it invalidates are part of this
    // paint.
    wc_mltext_apply_scroll(m);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w->window, &ps);
    // Even with nothing to draw, BeginPaint and EndPaint must run as a pair; otherwise the update
    // region stays and WM_PAINT keeps coming.
    if (!m->buffer || IsRectEmpty(&ps.rcPaint)) {
        EndPaint(w->window, &ps);
        return;
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, m->text.left, m->text.top, m->text.right, m->text.bottom);
    SelectObject(dc, ml_current_font(w));
    // Called for the colours it sets in dc; the brush is not needed, as the background was filled
    // in WM_ERASEBKGND.
    ml_field_brush(w->window, dc);
    SetBkMode(dc, OPAQUE);
    const bool right = (m->flags & WC_MLF_RIGHT) != 0;
    SetTextAlign(dc, right ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP);
    // The offset moves the text out of the clip rectangle: with a left edge of 4 and an offset of
    // 30, drawing starts at -26 and the first 30 pixels are cut off. Right-aligned text mirrors
    // this from the right edge.
    const int32_t origin = right ? m->text.right + m->h_offset : m->text.left - m->h_offset;
    const int32_t bottom = std::min(m->last_line, m->first_line + m->visible_lines - 1);
    for (int32_t line = m->first_line; line <= bottom; line++) {
        const int32_t y = m->text.top + (line - m->first_line) * m->line_height;
        // Lines wholly above or below the update rectangle are skipped.
        if (y >= ps.rcPaint.bottom || y + m->line_height <= ps.rcPaint.top)
            continue;
        int32_t length = 0;
        const char* text = wc_mltext_visible_line(m, line, &length);
        if (text)
            ml_draw_piece(w, dc, origin, y, text, length, origin);
    }
    // The selection over the normal text, in the system's highlight colours.
    int32_t l0 = m->anchor_line, c0 = m->anchor_col, l1 = m->caret_line, c1 = m->caret_col;
    // The anchor may lie after the caret when the user selected backwards: anchor (5,3) and caret
    // (2,7) become the range (2,7) to (5,3).
    if (l1 < l0 || (l1 == l0 && c1 < c0)) {
        std::swap(l0, l1);
        std::swap(c0, c1);
    }
    if (l0 != l1 || c0 != c1) {
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        // Column positions are left edges, so the highlight is drawn left-aligned even in a
        // right-aligned field.
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        for (int32_t line = std::max(l0, m->first_line); line <= std::min(l1, bottom); line++) {
            int32_t length = 0;
            const char* text = wc_mltext_visible_line(m, line, &length);
            if (!text)
                continue;
            const int32_t from = line == l0 ? std::min(c0, length) : 0;
            const int32_t to = line == l1 ? std::min(c1, length) : length;
            const int32_t y = m->text.top + (line - m->first_line) * m->line_height;
            ml_draw_piece(w, dc, wc_mltext_column_x(m, line, from), y, text + from, to - from,
                       wc_mltext_column_x(m, line, 0));
        }
    }
    RestoreDC(dc, saved);
    EndPaint(w->window, &ps);
}

bool ml_focused(const MltextWindow* w) { return (w->model->flags & WC_MLF_FOCUSED) != 0; }

// A press takes the capture, and moves and releases count only while this window holds it. Except
// for the press, the model is told of mouse events only while the control has the focus.
LRESULT ml_on_mouse(MltextWindow* w, UINT message, WPARAM wparam, LPARAM lparam)
{
    const int x = GET_X_LPARAM(lparam);
    const int y = GET_Y_LPARAM(lparam);
    const bool modified = (wparam & (MK_SHIFT | MK_CONTROL)) != 0;
    int kind = WC_MLMOUSE_MOVE;
    switch (message) {
    case WM_LBUTTONDOWN:
        if (ml_drag_slot && ml_drag_slot(w->window, POINT{x, y}) == 0)
            return 0;
        // A press with Shift or Ctrl takes no capture, so the moves and release that follow are
        // dropped too.
        if (modified)
            return 0;
        SetCapture(w->window);
        kind = WC_MLMOUSE_PRESS;
        break;
    case WM_LBUTTONUP:
        if (GetCapture() != w->window)
            return 0;
        // Released before the focus test, so a focus lost during the drag does not leave the mouse
        // captured.
        ReleaseCapture();
        if (!ml_focused(w))
            return 0;
        kind = WC_MLMOUSE_UP;
        break;
    case WM_MOUSEMOVE:
        if (GetCapture() != w->window || !ml_focused(w))
            return 0;
        break;
    case WM_LBUTTONDBLCLK:
        if (modified || !ml_focused(w))
            return 0;
        kind = WC_MLMOUSE_DOUBLE;
        break;
    default:
        return 0;
    }
    const int32_t scrolled = wc_mltext_mouse(w->model, kind, x, y);
    UpdateWindow(w->window);
    MSG queued;
    // Keeps a drag scrolling while the mouse rests: if the move scrolled the text and no mouse
    // message is waiting, the same move is posted again. It stops when nothing scrolls, or when
    // the capture or focus is gone.
    if (message == WM_MOUSEMOVE && scrolled &&
        !PeekMessageA(&queued, w->window, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE))
        PostMessageA(w->window, WM_MOUSEMOVE, wparam, lparam);
    return 0;
}

} // namespace

extern "C" {

void wc_mltext_set_drag_slot(WcEditDragFn fn) { ml_drag_slot = fn; }

WcMltext* wc_mltext_of(HWND window)
{
    char name[32] = "";
    // The class is checked first because word 0 of another class's window is not an MltextWindow
    // pointer.
    if (!window || !GetClassNameA(window, name, sizeof name) || std::strcmp(name, WC_MLTEXT_CLASS) != 0)
        return nullptr;
    MltextWindow* w = ml_record_of(window);
    return w ? w->model : nullptr;
}

// Marks start to end as the selection, then replaces it; null text counts as empty and so deletes
// the range. Returns -2 when the window is not this control, or has no record, and 0 otherwise.
int wc_wrap_replace_text(HWND window, const char* text, int32_t start, int32_t end)
{
    if (!wc_mltext_of(window))
        return -2;
    SendMessageA(window, WC_MLM_SET_ANCHOR, WPARAM(start), 0);
    SendMessageA(window, WC_MLM_SET_CARET, WPARAM(end), 0);
    SendMessageA(window, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    return 0;
}

int wc_wrap_window_line_bounds(HWND window, int exclude_blank, int32_t offset, int32_t* start, int32_t* end)
{
    const WcMltext* m = wc_mltext_of(window);
    // -2 has the same meaning as in wc_wrap_replace_text; other results come from the model.
    return m ? wc_wrap_line_bounds(m, exclude_blank, offset, start, end) : -2;
}

int wc_wrap_window_offset_by_lines(HWND window, int from_first_visible, int32_t lines, int32_t offset, int32_t* out)
{
    const WcMltext* m = wc_mltext_of(window);
    return m ? wc_wrap_offset_by_lines(m, from_first_visible, lines, offset, out) : -2;
}

int wc_mltext_register(HINSTANCE instance)
{
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the window would get a second press instead of WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = wc_mltext_wndproc;
    // Room for window word 0, which holds the record.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = WC_MLTEXT_CLASS;
    if (RegisterClassA(&wc))
        return 1;
    // An existing registration counts as success, so repeated calls do no harm.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0;
}

LRESULT CALLBACK wc_mltext_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Handled before the record lookup, because this message creates the record.
    if (message == WM_CREATE)
        return ml_on_create(window, reinterpret_cast<const CREATESTRUCTA*>(lparam));
    MltextWindow* w = ml_record_of(window);
    if (message == WM_NCDESTROY) {
        ml_on_nc_destroy(window, w);
        // Default handling still runs for the window's own cleanup; w is already freed here.
        return DefWindowProcA(window, message, wparam, lparam);
    }
    // Covers messages that arrive before WM_CREATE, such as WM_NCCREATE.
    if (!w)
        return DefWindowProcA(window, message, wparam, lparam);
    WcMltext* m = w->model;
    switch (message) {
    case WM_DESTROY:
        if (ml_focused(w))
            DestroyCaret();
        // With the flags cleared, a later WM_KILLFOCUS does not destroy the caret a second time.
        // The model itself lives on until WM_NCDESTROY.
        m->flags &= ~(WC_MLF_FOCUSED | WC_MLF_CARET_HIDDEN);
        return 0;
    case WM_SIZE:
        ml_layout(w);
        return 0;
    case WM_SETFOCUS: {
        // The caret is made for the field's background, which the parent's colour answer gives.
        HDC dc = GetDC(window);
        HBRUSH brush = ml_field_brush(window, dc);
        const COLORREF background = GetBkColor(dc);
        ReleaseDC(window, dc);
        wc_caret_create(brush, background, window, 2 * GetSystemMetrics(SM_CXBORDER), m->line_height);
        // Both flags are set before the caret is scrolled into view, so that its first placement
        // through ml_caret also shows it.
        m->flags |= WC_MLF_FOCUSED | WC_MLF_CARET_HIDDEN;
        wc_mltext_scroll_caret(m);
        return 0;
    }
    case WM_KILLFOCUS:
        if (ml_focused(w))
            DestroyCaret();
        m->flags &= ~(WC_MLF_FOCUSED | WC_MLF_CARET_HIDDEN);
        return 0;
    case WM_SETTEXT:
        wc_mltext_set_text(m, reinterpret_cast<const char*>(lparam));
        return TRUE;
    case WM_GETTEXT:
        return wc_mltext_get_text(m, reinterpret_cast<char*>(lparam), int32_t(wparam));
    case WM_GETTEXTLENGTH:
        return wc_mltext_text_length(m);
    case WM_PAINT:
        ml_paint(w);
        return 0;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        RECT client;
        GetClientRect(window, &client);
        // The parent's colour answer changes dc, which belongs to the sender, so its state is
        // saved and restored.
        const int saved = SaveDC(dc);
        FillRect(dc, &client, ml_field_brush(window, dc));
        RestoreDC(dc, saved);
        return 1;
    }
    case WM_SETFONT: {
        HFONT font = reinterpret_cast<HFONT>(wparam);
        if (font != w->font) {
            w->font = font;
            ml_select_measure_font(w);
            // On failure the window and w are gone, so nothing below may run.
            if (!ml_layout(w))
                return 0;
        }
        if (LOWORD(lparam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case EM_GETSEL: {
        int32_t start = 0, end = 0;
        wc_mltext_get_sel(m, &start, &end);
        if (wparam)
            *reinterpret_cast<DWORD*>(wparam) = DWORD(start);
        if (lparam)
            *reinterpret_cast<DWORD*>(lparam) = DWORD(end);
        // The packed result has 16 bits for each end: 3 and 10 give 0x000A0003. Larger offsets
        // need the two pointers.
        return LRESULT(DWORD(start) | (DWORD(end) << 16));
    }
    case EM_SETSEL:
        wc_mltext_set_sel(m, int32_t(wparam), int32_t(lparam));
        return 0;
    case EM_GETRECT:
        if (lparam)
            *reinterpret_cast<RECT*>(lparam) = RECT{m->text.left, m->text.top, m->text.right, m->text.bottom};
        return 0;
    case EM_LINESCROLL:
        // No line scrolling while a mouse drag holds the capture.
        if (GetCapture() == window)
            return 1;
        wc_mltext_line_scroll(m, int32_t(lparam));
        wc_mltext_apply_scroll(m);
        return 1;
    case EM_SCROLLCARET:
    case WC_MLM_APPLY_SCROLL:
        wc_mltext_apply_scroll(m);
        return 0;
    case EM_GETLINECOUNT:
        // last_line is a zero-based index, so a single line gives 1.
        return m->last_line + 1;
    case EM_LINEINDEX:
        return wc_mltext_line_index(m, int32_t(wparam));
    case EM_LINELENGTH:
        return wc_mltext_line_length_at(m, int32_t(wparam));
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lparam);
        wc_mltext_replace_sel(m, text, text ? int32_t(std::strlen(text)) : 0);
        return 0;
    }
    case EM_LINEFROMCHAR:
        return wc_mltext_line_from_char(m, int32_t(wparam));
    case EM_GETFIRSTVISIBLELINE:
        return m->first_line;
    case WM_VSCROLL:
        // The thumb position travels in the high word and is read as a signed 16-bit value.
        wc_mltext_vscroll(m, LOWORD(wparam), int16_t(HIWORD(wparam)));
        return 0;
    case WM_HSCROLL:
        wc_mltext_hscroll(m, LOWORD(wparam), int16_t(HIWORD(wparam)));
        return 0;
    case WM_MOUSEWHEEL:
        wc_mltext_wheel(m, GET_WHEEL_DELTA_WPARAM(wparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
        return ml_on_mouse(w, message, wparam, lparam);
    case WC_MLM_SET_CPL:
        // A new layout is made only when the model answers non-zero. It may destroy the window, so
        // the code returns without using w or m again.
        if (wc_mltext_set_chars_per_line(m, int32_t(wparam)))
            ml_layout(w);
        return 0;
    case WC_MLM_SET_ANCHOR:
        wc_mltext_set_anchor(m, int32_t(wparam), int32_t(lparam));
        return 0;
    case WC_MLM_SET_CARET:
        wc_mltext_set_caret(m, int32_t(wparam), int32_t(lparam));
        return 0;
    case WC_MLM_GET_ANCHOR:
    case WC_MLM_GET_CARET: {
        const bool anchor = message == WC_MLM_GET_ANCHOR;
        const int32_t line = anchor ? m->anchor_line : m->caret_line;
        const int32_t column = anchor ? m->anchor_col : m->caret_col;
        const bool wraps = (m->flags & WC_MLF_WORDWRAP) != 0;
        if (lparam)
            *reinterpret_cast<int32_t*>(lparam) = wraps ? 0 : line;
        return wraps ? wc_mltext_offset_of(m, line, column) : column;
    }
    case WC_MLM_SCROLL_CARET:
        wc_mltext_scroll_caret(m);
        return 0;
    case WC_MLM_LINES_CHANGED:
        wc_mltext_lines_changed(m, int32_t(wparam), int32_t(lparam));
        return 0;
    case WC_MLM_VISIBLE_COLS:
        return wc_mltext_visible_columns(m, int32_t(wparam));
    default:
        // Reached only by messages of this range that have no case above.
        if (message >= WC_MLM_OVERRIDE_FIRST && message <= WC_MLM_OVERRIDE_LAST)
            return -1;
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // extern "C"
