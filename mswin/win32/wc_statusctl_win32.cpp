// The status control (see wc_statusctl_win32.h). One status line per program: the mode, the pane
// edges and the pane types are module state. The record is a moveable global block held in the
// window's GWLP_USERDATA (pointer-sized on 64-bit) and locked for each access; the whole status
// text lives in the same block after the record, the attribute ranges in a second block.
#include "mswin/win32/wc_statusctl_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mswin/core/frame/wc_statusctl_rules.h"
#include "vnt/sm_statbar.h"

namespace {

constexpr const char *kStatusDefaultClass = "KWOBBstatusBAR";
// As min_height it means "take the height from the font". It also decides whether SB_SETMINHEIGHT
// may be routed elsewhere and whether the native bar handles WM_SIZE.
constexpr uint16_t kHeightFromFont = 0xFFFF;
// Drawing and mouse hits must use the same indent, or a click would be matched to the wrong
// character.
constexpr int kTextIndent = 3;
constexpr int kPaneGap = 2;

// The text runs past the end of the structure, so the block must be at least sizeof(StatusRecord)
// plus text and terminator. A pointer into it is valid only while locked and must not be kept
// across status_set_text, which may move the block.
struct StatusRecord {
    HGLOBAL own;
    WNDPROC saved_proc;
    uint16_t frame_width;
    uint16_t color_flags;
    COLORREF background, highlight, shadow, text_color;
    HPALETTE palette;
    uint16_t min_height;
    HFONT font;
    // Filled in only while the parent is being told about a mouse message; status_mouse_message
    // puts the former value back afterwards. WC_STATUS_MOUSE_REPORT therefore has an answer only
    // inside that notification.
    UINT last_mouse;
    LPARAM last_mouse_lparam;
    // Owned by the record and freed with it. Adding a range may replace the handle, which is why
    // status_proc code passes its address.
    MwGlobal ranges;
    uint32_t text_capacity;
    char text[1];
};

// Module state of the one status line.
WNDPROC native_proc = nullptr;
// Right edges as given by SB_SETPARTS. Their number is the pane count for drawing, hit tests and
// bounds checks in both modes.
std::vector<int> pane_edges;
// Has as many entries as pane_edges, because SB_SETPARTS resizes both; type 0 is an ordinary text
// pane.
std::vector<int> pane_types;
// The frame width asked for at creation. status_recompute_frame starts from it, as the width in
// the record may have been changed by an earlier window size.
uint16_t configured_frame_width = 0;

HGLOBAL status_record_block(HWND window) { return reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// The record locked for one access.
class StatusLocked {
public:
    // Locks are counted, so one may be taken while another is held: status_paint_own keeps its
    // lock while the pane drawing takes its own. A window without a record gives an object that
    // tests false.
    explicit StatusLocked(HWND window) : block_(status_record_block(window)), record_(block_ ? static_cast<StatusRecord *>(GlobalLock(block_)) : nullptr) {}
    ~StatusLocked()
    {
        if (record_)
            GlobalUnlock(block_);
    }
    StatusLocked(const StatusLocked &) = delete;
    StatusLocked &operator=(const StatusLocked &) = delete;
    StatusRecord *operator->() const { return record_; }
    StatusRecord *get() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    HGLOBAL block_;
    StatusRecord *record_;
};

// The system colour or the given one, by flag, then optionally the nearest colour the screen can
// show. The flags are read from the record passed in, which lets the caller pass a copy with other
// flags.
COLORREF status_colour(const StatusRecord *r, COLORREF own, int system)
{
    COLORREF c = (r->color_flags & WC_STATUS_SYSTEM_COLORS) ? GetSysColor(system) : own;
    if (r->color_flags & WC_STATUS_NEAREST_COLORS)
        if (HDC dc = GetDC(nullptr)) {
            c = GetNearestColor(dc, c);
            ReleaseDC(nullptr, dc);
        }
    return c;
}

// Starts at offset 0, since the structure is zeroed, and so covers the text from its beginning in
// the record's own colours.
WcStatusRange status_default_range(const StatusRecord *r)
{
    WcStatusRange range{};
    range.background_mode = WC_STATUS_TRANSPARENT;
    range.color_flags = r->color_flags;
    range.text_color = r->text_color;
    range.background_color = r->background;
    return range;
}

// A message taken by the router is answered with 1 and does not reach the native bar. With route
// false the native or default procedure gets it directly.
LRESULT status_pass_on(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool route = true)
{
    if (route && mw_statusbar_route_message(window, message, wparam, lparam))
        return 1;
    return native_proc ? CallWindowProcA(native_proc, window, message, wparam, lparam)
                       : DefWindowProcA(window, message, wparam, lparam);
}

RECT status_inner_rect(HWND window, int frame_width)
{
    RECT r{};
    GetClientRect(window, &r);
    InflateRect(&r, -frame_width, -frame_width);
    return r;
}

// Measures in the given font, or in the fixed system font if there is none. An empty stretch or a
// missing device context gives width 0.
int status_text_width(HWND window, HFONT font, const char *text, int count)
{
    SIZE size{0, 0};
    if (count <= 0)
        return 0;
    if (HDC dc = GetDC(window)) {
        HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FIXED_FONT));
        GetTextExtentPoint32A(dc, text, count, &size);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    return size.cx;
}

// After a change from offset on: the inner area right of the unchanged text is repainted.
void status_repaint_from(HWND window, int offset)
{
    StatusLocked r(window);
    if (!r)
        return;
    RECT area = status_inner_rect(window, r->frame_width);
    const int length = static_cast<int>(std::strlen(r->text));
    // The offset is cut to the text length, so the measurement cannot read past the terminator:
    // offset 80 in a text of 40 characters measures 40.
    area.left += status_text_width(window, r->font, r->text, offset < length ? offset : length);
    InvalidateRect(window, &area, TRUE);
}

// Stores the text and repaints no more than needed: the whole inner area is invalidated, then the
// unchanged beginning is taken out again. It returns 1 on success or for an equal text, 0 without
// a record or memory.
int status_set_text(HWND window, const char *text)
{
    const char *fresh = text ? text : "";
    HGLOBAL block = status_record_block(window);
    std::string old;
    {
        StatusLocked r(window);
        if (!r)
            return 0;
        old = r->text;
    }
    // The position also serves as the length of the unchanged beginning. From "Ready" to "Reading"
    // it is 4, so the width of "Read" is spared from repainting.
    const int first = wc_status_first_difference(old.c_str(), fresh);
    if (first < 0)
        return 1; // the same text: nothing repainted
    const size_t need = std::strlen(fresh) + 1;
    // The block grows when needed and is not shrunk for a shorter text. No lock is held here,
    // since reallocating may move the memory under a locked pointer.
    if (GlobalSize(block) < sizeof(StatusRecord) + need) {
        HGLOBAL grown = GlobalReAlloc(block, sizeof(StatusRecord) + need, GMEM_MOVEABLE | GMEM_ZEROINIT);
        // A failed reallocation leaves the old block valid, so the window keeps its record and its
        // previous text.
        if (!grown)
            return 0;
        block = grown;
        // The handle may have changed, and StatusLocked finds the record through this window slot,
        // so it has to be updated before the next lock.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(block));
    }
    RECT pending{};
    // Remembered before validating: an area that was already waiting to be painted may lie in the
    // unchanged beginning, and ValidateRect would drop it. It is added again at the end.
    const bool had_update = GetUpdateRect(window, &pending, FALSE) != FALSE;
    HFONT font = nullptr;
    int frame = 0;
    {
        StatusLocked r(window);
        r->own = block;
        r->text_capacity = static_cast<uint32_t>(GlobalSize(block) - sizeof(StatusRecord));
        // The length includes the terminator, so nothing of a longer former text shows after the
        // new one.
        std::memcpy(r->text, fresh, need);
        font = r->font;
        frame = r->frame_width;
    }
    RECT area = status_inner_rect(window, frame);
    InvalidateRect(window, &area, TRUE);
    RECT kept = area;
    kept.right = kept.left + status_text_width(window, font, old.c_str(), first);
    if (kept.right > kept.left)
        ValidateRect(window, &kept);
    if (had_update)
        InvalidateRect(window, &pending, TRUE);
    return 1;
}

// Tells the native bar that its panes are drawn by their owner, with no text of its own. The calls
// go straight to the native procedure, past wc_statusctl_proc and its routing.
void status_set_owner_drawn(HWND window, int frame_width)
{
    for (size_t i = 0; i < pane_edges.size(); i++) {
        // SB_SETTEXTA takes the pane index and the drawing type combined in one value.
        WPARAM how = i | SBT_OWNERDRAW;
        if (frame_width == 0)
            how |= SBT_NOBORDERS;
        if (i < pane_types.size() && pane_types[i] == WC_STATUS_PANE_BLANK)
            how |= SBT_POPOUT;
        CallWindowProcA(native_proc, window, SB_SETTEXTA, how, 0);
    }
}

// Null marks a pane that shows a slice of the status text instead of a fixed word.
const char *status_indicator_word(int type)
{
    switch (type) {
    case WC_STATUS_PANE_NUM: return "NUM";
    case WC_STATUS_PANE_CAP: return "CAP";
    case WC_STATUS_PANE_SCR: return "SCR";
    case WC_STATUS_PANE_OVR: return "OVR";
    default: return nullptr;
    }
}

int status_pane_type(size_t pane) { return pane < pane_types.size() ? pane_types[pane] : 0; }

// The pane's text into its rectangle (both modes).
void status_draw_pane_text(HWND window, HDC dc, size_t pane, RECT rect)
{
    const SmStatusBar *sb = sm_statbar_get();
    if (!sb)
        return;
    if (const char *word = status_indicator_word(status_pane_type(pane))) {
        const char *own = sm_sb_gettext(static_cast<int>(pane));
        SetBkMode(dc, TRANSPARENT);
        // The word itself is drawn in both states. The pane's own text serves as the switch:
        // non-empty gives the normal button text colour, empty gives grey.
        SetTextColor(dc, GetSysColor(own && *own ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextA(dc, word, -1, &rect, DT_NOPREFIX | DT_EXTERNALLEADING | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        return;
    }
    StatusLocked r(window);
    if (!r || pane >= static_cast<size_t>(sb->pane_count))
        return;
    const int length = static_cast<int>(std::strlen(r->text));
    // A pane's text begins after the last column of the pane before it; -1 stands for "before the
    // first column" at pane 0.
    const int previous = pane == 0 ? -1 : sb->panes[pane - 1].last_column;
    int first = 0;
    const int count = wc_status_pane_slice(previous, sb->panes[pane].last_column, length, &first);
    if (count <= 0)
        return;
    HPALETTE old_palette = r->palette ? SelectPalette(dc, r->palette, FALSE) : nullptr;
    HGDIOBJ old_font = SelectObject(dc, r->font ? r->font : GetStockObject(SYSTEM_FIXED_FONT));
    const char *text = r->text + first;
    WcStatusRange range{}, next{};
    for (int32_t i = 0; wc_status_range_at(r->ranges, i, &range); i++) {
        // Ranges count from the start of the whole text, and here they become offsets in the pane.
        // If the pane starts at 10 with 10 characters and ranges start at 0 and 14, the first
        // covers 0 to 4 and the second 4 to 10.
        const int from = range.start > first ? range.start - first : 0;
        int to = wc_status_range_at(r->ranges, i + 1, &next) ? next.start - first : count;
        if (to > count)
            to = count;
        // Ranges that end before the pane or start after it come out empty or negative and are
        // skipped.
        if (to <= from)
            continue;
        SIZE before{0, 0};
        // The text before the range is measured to find where the range begins, as character
        // widths may differ between fonts and letters.
        GetTextExtentPoint32A(dc, text, from, &before);
        RECT at = rect;
        at.left = rect.left + kTextIndent + before.cx;
        SetBkMode(dc, range.background_mode == WC_STATUS_OPAQUE ? OPAQUE : TRANSPARENT);
        // The copy takes on the flags of the range, so status_colour decides by them while the
        // record stays unchanged.
        StatusRecord colours = *r.get();
        colours.color_flags = static_cast<uint16_t>(range.color_flags);
        SetBkColor(dc, status_colour(&colours, range.background_color, COLOR_BTNFACE));
        SetTextColor(dc, status_colour(&colours, range.text_color, COLOR_BTNTEXT));
        DrawTextA(dc, text + from, to - from, &at, DT_NOPREFIX | DT_EXTERNALLEADING | DT_SINGLELINE | DT_VCENTER);
    }
    SelectObject(dc, old_font);
    if (old_palette)
        SelectPalette(dc, old_palette, FALSE);
}

// In native mode the bar itself is asked, so drawing and hit tests agree with its layout. In own
// mode the rectangle is computed from the client area, the frame width, the edges and the gap.
RECT status_pane_rect(HWND window, size_t pane)
{
    RECT rect{};
    if (native_proc) {
        CallWindowProcA(native_proc, window, SB_GETRECT, pane, reinterpret_cast<LPARAM>(&rect));
        return rect;
    }
    StatusLocked r(window);
    RECT client{};
    GetClientRect(window, &client);
    const WcRect in{client.left, client.top, client.right, client.bottom};
    const WcRect out = wc_status_pane_rect(&in, r ? r->frame_width : 0, pane_edges.data(),
                                           static_cast<int32_t>(pane_edges.size()), static_cast<int32_t>(pane), kPaneGap);
    return RECT{out.left, out.top, out.right, out.bottom};
}

// Draws a raised or sunken edge as nested one-pixel outlines, swapping the light and dark sides
// when sunken. A frame width of 0 still gives one line.
void status_frame_pane(HDC dc, const StatusRecord *r, RECT rect)
{
    const bool sunken = (r->color_flags & WC_STATUS_SUNKEN) != 0;
    const COLORREF light = status_colour(r, r->highlight, COLOR_BTNHIGHLIGHT);
    const COLORREF dark = status_colour(r, r->shadow, COLOR_BTNSHADOW);
    const COLORREF top_left = sunken ? dark : light, bottom_right = sunken ? light : dark;
    for (int i = 0; i < (r->frame_width ? r->frame_width : 1); i++) {
        HPEN first = CreatePen(PS_SOLID, 1, top_left), second = CreatePen(PS_SOLID, 1, bottom_right);
        HGDIOBJ old = SelectObject(dc, first);
        // Right and bottom lie outside the rectangle, hence the -1. For (0, 0, 100, 20) the first
        // outline runs from (0, 19) up to (0, 0), right to (99, 0), down to (99, 19) and back.
        MoveToEx(dc, rect.left + i, rect.bottom - 1 - i, nullptr);
        LineTo(dc, rect.left + i, rect.top + i);
        LineTo(dc, rect.right - 1 - i, rect.top + i);
        SelectObject(dc, second);
        LineTo(dc, rect.right - 1 - i, rect.bottom - 1 - i);
        LineTo(dc, rect.left + i, rect.bottom - 1 - i);
        // The old pen goes back first, because a pen still selected into a device context cannot
        // be deleted.
        SelectObject(dc, old);
        DeleteObject(first);
        DeleteObject(second);
    }
}

// Paints the bar when there is no native one: background, then frame and text pane by pane.
// BeginPaint and EndPaint run even without a record, otherwise the window would stay invalid and
// be asked to paint again and again.
void status_paint_own(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    StatusLocked r(window);
    if (r) {
        HBRUSH back = CreateSolidBrush(status_colour(r.get(), r->background, COLOR_BTNFACE));
        FillRect(dc, &ps.rcPaint, back);
        const StatusRecord copy = *r.get();
        for (size_t pane = 0; pane < pane_edges.size(); pane++) {
            RECT rect = status_pane_rect(window, pane);
            if (status_pane_type(pane) != WC_STATUS_PANE_BLANK)
                status_frame_pane(dc, &copy, rect);
            // The text area starts inside the frame, so the text does not run over the lines just
            // drawn.
            InflateRect(&rect, -copy.frame_width, -copy.frame_width);
            status_draw_pane_text(window, dc, pane, rect);
        }
        DeleteObject(back);
    }
    EndPaint(window, &ps);
}

void status_recompute_frame(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    StatusLocked r(window);
    if (!r)
        return;
    // The new width depends on the configured width, the current one and the client size, so this
    // runs after the window has been sized, moved or enabled.
    r->frame_width = static_cast<uint16_t>(
        wc_status_frame_width(configured_frame_width, r->frame_width, client.right, client.bottom));
    r->color_flags &= static_cast<uint16_t>(~0x3C00u); // the side bits of the last drawing
}

// Builds the record from the defaults, overlaid with the creation data if there is some. The saved
// procedure in that data decides the mode: with it the native bar is used, without it the control
// draws itself. It returns 0, or -1 if memory runs out.
LRESULT status_create_record(HWND window, const WcStatusCreateParams *params)
{
    const WcStatusCreate *create = params ? params->create : nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(StatusRecord));
    if (!block)
        return -1;
    auto *r = static_cast<StatusRecord *>(GlobalLock(block));
    r->own = block;
    // The zeroed block already holds an empty text, whose terminator is the one character counted
    // here.
    r->text_capacity = 1;
    r->font = static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT));
    r->min_height = kHeightFromFont;
    if (create) {
        r->saved_proc = create->saved_proc;
        r->frame_width = create->frame_width;
        r->color_flags = create->color_flags;
        r->background = create->background;
        r->highlight = create->highlight;
        r->shadow = create->shadow;
        r->text_color = create->text;
        r->palette = create->palette;
        r->min_height = create->min_height;
    }
    const WcStatusRange fallback = status_default_range(r);
    r->ranges = wc_status_ranges_create(&fallback);
    const bool ok = r->ranges != nullptr;
    native_proc = r->saved_proc;
    configured_frame_width = r->frame_width;
    GlobalUnlock(block);
    if (!ok) {
        GlobalFree(block);
        return -1;
    }
    // The window must have its record before the first text is set, because status_set_text looks
    // the record up through the window.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(block));
    if (params && params->text)
        status_set_text(window, params->text);
    return 0;
}

void status_destroy_record(HWND window)
{
    HGLOBAL block = status_record_block(window);
    if (!block)
        return;
    if (auto *r = static_cast<StatusRecord *>(GlobalLock(block))) {
        // The range block is freed first, while the record that holds its handle is still locked
        // and readable.
        mw_global_free(r->ranges);
        GlobalUnlock(block);
    }
    GlobalFree(block);
    // With the slot cleared, later messages find no record and take their empty answers.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

// Answers which character was hit and by which mouse message. The result is 0 outside a mouse
// notification, or when the point lies in no pane.
LRESULT status_mouse_report(HWND window)
{
    UINT message = 0;
    LPARAM where = 0;
    {
        StatusLocked r(window);
        if (!r)
            return 0;
        message = r->last_mouse;
        where = r->last_mouse_lparam;
    }
    if (message < WM_LBUTTONDOWN || message > WM_MBUTTONDBLCLK)
        return 0;
    const SmStatusBar *sb = sm_statbar_get();
    // The words are taken as signed, since positions can be negative while the mouse is captured:
    // 0xFFFB means -5.
    const POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    for (size_t pane = 0; pane < pane_edges.size(); pane++) {
        const RECT rect = status_pane_rect(window, pane);
        if (!PtInRect(&rect, point))
            continue;
        StatusLocked r(window);
        const int length = static_cast<int>(std::strlen(r->text));
        const int previous = !sb || pane == 0 || pane > static_cast<size_t>(sb->pane_count) ? -1 : sb->panes[pane - 1].last_column;
        // A pane without an entry in the status bar data is taken to reach to the end of the text.
        const int last = sb && pane < static_cast<size_t>(sb->pane_count) ? sb->panes[pane].last_column : length - 1;
        int first = 0;
        const int count = wc_status_pane_slice(previous, last, length, &first);
        int index = 0;
        if (count > 0)
            if (HDC dc = GetDC(window)) {
                HGDIOBJ old = SelectObject(dc, r->font);
                index = wc_text_char_at_x_dc(dc, point.x - (rect.left + kTextIndent), r->text + first, count, 0);
                // A point in the indent lies left of the first character and gets index -1 instead
                // of whatever the measurement gave.
                if (point.x < rect.left + kTextIndent)
                    index = -1;
                SelectObject(dc, old);
                ReleaseDC(window, dc);
            }
        // The offset sits in the low word and the message in the high word: offset 12 with
        // WM_LBUTTONDOWN gives 0x0201000C.
        return static_cast<LRESULT>(wc_status_mouse_offset(index, count, first)) | (static_cast<LRESULT>(message) << 16);
    }
    return 0;
}

// Makes the mouse message available to WC_STATUS_MOUSE_REPORT, notifies the parent, then passes
// the message on.
LRESULT status_mouse_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    UINT saved_message = 0;
    LPARAM saved_where = 0;
    {
        StatusLocked r(window);
        if (r) {
            saved_message = r->last_mouse;
            saved_where = r->last_mouse_lparam;
            r->last_mouse = message;
            r->last_mouse_lparam = lparam;
        }
    }
    const int id = GetDlgCtrlID(window);
    // SendMessageA returns after the parent has handled the notification, so its questions arrive
    // while the record still holds this message. No lock is held meanwhile, as the parent may set
    // a new text and so move the block.
    SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(id, 1), reinterpret_cast<LPARAM>(window));
    {
        StatusLocked r(window);
        if (r) {
            // Putting back the former values, not zero, keeps an outer notification intact if
            // another mouse message arrived during it.
            r->last_mouse = saved_message;
            r->last_mouse_lparam = saved_where;
        }
    }
    return status_pass_on(window, message, wparam, lparam);
}

} // namespace

extern "C" {

LRESULT CALLBACK wc_statusctl_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Taken once on entry. "Own" means that no native procedure is set, so the control must itself
    // answer the part, border and paint messages.
    const bool own = native_proc == nullptr;
    switch (message) {
    case WC_STATUS_CREATE:
        return status_create_record(window, reinterpret_cast<const WcStatusCreateParams *>(lparam));
    case SB_SETPARTS: {
        const auto *edges = reinterpret_cast<const int *>(lparam);
        // A null pointer gives an empty list and so removes all panes.
        pane_edges.assign(edges, edges ? edges + wparam : edges);
        // Panes that remain keep their types and added ones start with 0, so types have to be sent
        // after the parts.
        pane_types.resize(pane_edges.size(), 0);
        return own ? (InvalidateRect(window, nullptr, TRUE), 1) : status_pass_on(window, message, wparam, lparam);
    }
    case SB_GETPARTS:
        if (own) {
            auto *out = reinterpret_cast<int *>(lparam);
            // Copies at most wparam edges, but the answer below is the full number of panes, so a
            // caller can ask for the count with a null buffer.
            for (size_t i = 0; out && i < wparam && i < pane_edges.size(); i++)
                out[i] = pane_edges[i];
            return static_cast<LRESULT>(pane_edges.size());
        }
        break;
    case SB_GETBORDERS:
        if (own) {
            StatusLocked r(window);
            auto *out = reinterpret_cast<int *>(lparam);
            if (!r || !out)
                return 0;
            // The width of the side borders, the top and bottom borders, and the space between
            // panes: a frame of 1 gives 1, 1 and 4.
            out[0] = out[1] = r->frame_width;
            out[2] = 2 * r->frame_width + 2;
            return 1;
        }
        break;
    case SB_SETMINHEIGHT: {
        bool route = true;
        {
            StatusLocked r(window);
            // With a height taken from the font the router is left out and the message goes
            // directly to the native or default procedure.
            route = !r || r->min_height != kHeightFromFont;
        }
        return status_pass_on(window, message, wparam, lparam, route);
    }
    case SB_GETRECT:
        if (own) {
            auto *out = reinterpret_cast<RECT *>(lparam);
            if (!out || wparam >= pane_edges.size())
                return 0;
            *out = status_pane_rect(window, wparam);
            return 1;
        }
        break;
    case WC_STATUS_INNER_SIZE: {
        StatusLocked r(window);
        const RECT in = status_inner_rect(window, r ? r->frame_width : 0);
        return MAKELONG(in.right - in.left, in.bottom - in.top);
    }
    case WC_STATUS_TEXT_EXTENT: {
        HFONT font = nullptr;
        {
            StatusLocked r(window);
            font = r ? r->font : nullptr;
        }
        HDC dc = GetDC(window);
        SIZE size{0, 0};
        if (dc) {
            HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FIXED_FONT));
            GetTextExtentPoint32A(dc, reinterpret_cast<const char *>(lparam), static_cast<int>(wparam), &size);
            SelectObject(dc, old);
            ReleaseDC(window, dc);
        }
        return MAKELONG(size.cx, size.cy);
    }
    case WC_STATUS_SIZE_FOR: {
        StatusLocked r(window);
        if (!r)
            return 0;
        TEXTMETRICA tm{};
        if (HDC dc = GetDC(window)) {
            HGDIOBJ old = SelectObject(dc, r->font);
            GetTextMetricsA(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(window, dc);
        }
        // For 80 characters at a maximum width of 8, 16 high, with a frame of 2, the own bar needs
        // 644 by 20. In native mode the width leaves out the frame and is 640. A configured height
        // replaces the computed one.
        const int width = (own ? 2 * r->frame_width : 0) + static_cast<int>(wparam) * tm.tmMaxCharWidth;
        const int height = r->min_height != kHeightFromFont ? r->min_height : tm.tmHeight + 2 * r->frame_width;
        return MAKELONG(width, height);
    }
    case WC_STATUS_MOUSE_REPORT:
        return status_mouse_report(window);
    case WC_STATUS_RANGES_REMOVE: {
        int32_t from = -1;
        {
            StatusLocked r(window);
            if (!r)
                return 0;
            const WcStatusRange fallback = status_default_range(r.get());
            from = wc_status_ranges_remove(r->ranges, static_cast<uint32_t>(wparam), &fallback);
        }
        // A negative position means that nothing changed on screen, and no repaint is asked for.
        if (from >= 0)
            status_repaint_from(window, from);
        return 0;
    }
    case WC_STATUS_RANGE_ADD: {
        int32_t answer = -1;
        uint32_t start = static_cast<uint32_t>(wparam);
        {
            StatusLocked r(window);
            if (!r)
                return -1;
            const auto *given = reinterpret_cast<const WcStatusRange *>(lparam);
            const WcStatusRange range = given ? *given : status_default_range(r.get());
            // The start in a given range wins over wparam, which counts only when the default
            // range is added.
            if (given)
                start = given->start;
            answer = wc_status_ranges_add(&r->ranges, &range, start);
        }
        if (answer == 0)
            status_repaint_from(window, static_cast<int>(start));
        return answer;
    }
    case WC_STATUS_PANE_TYPES: {
        const auto *types = reinterpret_cast<const int *>(lparam);
        // Limited by the panes already set up, so types sent before SB_SETPARTS are dropped.
        for (size_t i = 0; types && i < wparam && i < pane_types.size(); i++)
            pane_types[i] = types[i];
        return 1;
    }
    case WM_SETTEXT: {
        int frame = 0;
        {
            StatusLocked r(window);
            frame = r ? r->frame_width : 0;
        }
        status_set_text(window, reinterpret_cast<const char *>(lparam));
        if (!own) {
            // The native bar does not receive the text itself. Its panes are marked for owner
            // drawing again, and the parent's draw items then lead to wc_statusline_draw_part.
            status_set_owner_drawn(window, frame);
            return TRUE;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    }
    case WM_SETFONT: {
        {
            StatusLocked r(window);
            // A null or non-font handle leaves the former font in place. The control does not
            // delete fonts, so the sender must keep the font alive while it is in use.
            if (r && wparam && GetObjectType(reinterpret_cast<HGDIOBJ>(wparam)) == OBJ_FONT)
                r->font = reinterpret_cast<HFONT>(wparam);
        }
        if (LOWORD(lparam))
            InvalidateRect(window, nullptr, TRUE);
        return status_pass_on(window, message, wparam, lparam);
    }
    case WM_GETTEXT: {
        // The stored text: the native bar's own copy is the owner-drawn panes' data.
        StatusLocked r(window);
        auto *out = reinterpret_cast<char *>(lparam);
        if (!r || !out || wparam == 0)
            return 0;
        // One place is kept for the terminator: "Ready" into a buffer of 4 gives "Rea" and the
        // answer 3.
        const size_t length = std::min(std::strlen(r->text), static_cast<size_t>(wparam - 1));
        std::memcpy(out, r->text, length);
        out[length] = '\0';
        return static_cast<LRESULT>(length);
    }
    case WM_GETTEXTLENGTH: {
        StatusLocked r(window);
        return r ? static_cast<LRESULT>(std::strlen(r->text)) : 0;
    }
    case WM_GETFONT: {
        StatusLocked r(window);
        // A zero answer to WM_GETFONT is the Windows convention for the system font.
        if (!r || r->font == GetStockObject(SYSTEM_FONT))
            return 0;
        return reinterpret_cast<LRESULT>(r->font);
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
        return status_mouse_message(window, message, wparam, lparam);
    case WM_ERASEBKGND:
        // status_paint_own fills the background itself, so erasing beforehand would just cause
        // flicker.
        if (own)
            return 1;
        break;
    case WM_PAINT:
        if (own) {
            status_paint_own(window);
            return 0;
        }
        break;
    case WM_MOVE: case WM_ENABLE:
        if (own) {
            const LRESULT answer = DefWindowProcA(window, message, wparam, lparam);
            status_recompute_frame(window);
            InvalidateRect(window, nullptr, TRUE);
            return answer;
        }
        break;
    case WM_SIZE: {
        bool from_font = false;
        {
            StatusLocked r(window);
            from_font = r && r->min_height == kHeightFromFont;
        }
        if (from_font && own) {
            // The frame width goes into the pane rectangles, so it is settled before the repaint
            // and before the layout that follows.
            status_recompute_frame(window);
            InvalidateRect(window, nullptr, TRUE);
        }
        // The native bar places and sizes itself along its parent's bottom first, at the height
        // of its font; a height the ini file gives is the bar layout's, which placed it already
        // (the native bar would shrink it back to its font's).
        if (!own && from_font)
            CallWindowProcA(native_proc, window, message, wparam, lparam);
        wc_statusline_layout(0);
        return 0;
    }
    case WM_DESTROY: {
        // The procedure is copied before the module state is cleared: the native bar still gets
        // its WM_DESTROY, while the next status control starts without an inherited mode.
        const WNDPROC saved = native_proc;
        status_destroy_record(window);
        native_proc = nullptr;
        return saved ? CallWindowProcA(saved, window, message, wparam, lparam)
                     : DefWindowProcA(window, message, wparam, lparam);
    }
    default:
        break;
    }
    return status_pass_on(window, message, wparam, lparam);
}

ATOM mw_statusctl_register(const char *name)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = wc_statusctl_proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = wc_instance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name ? name : kStatusDefaultClass;
    const ATOM atom = RegisterClassA(&wc);
    // An already registered class counts as success and gives 1, which is not its real atom.
    // Callers can test the result for zero but should create windows by name.
    return atom ? atom : (GetLastError() == ERROR_CLASS_ALREADY_EXISTS ? 1 : 0);
}

// Draws one pane of the native bar from its owner-draw item. It answers 0 for a missing item or an
// index beyond the panes, and 1 once drawn.
int wc_statusline_draw_part(const DRAWITEMSTRUCT *item)
{
    if (!item || item->itemID >= pane_edges.size())
        return 0;
    HWND window = item->hwndItem;
    RECT rect = status_pane_rect(window, item->itemID);
    int frame = 0;
    {
        StatusLocked r(window);
        frame = r ? r->frame_width : 0;
    }
    // Without a frame the pane uses the full height of the bar, so the text is centred between its
    // top and bottom edges.
    if (frame == 0) {
        RECT client{};
        GetClientRect(window, &client);
        rect.top = client.top;
        rect.bottom = client.bottom;
    }
    status_draw_pane_text(window, item->hDC, item->itemID, rect);
    return 1;
}

} // extern "C"
