// The slider control "SLIDER": a composite window of an EDIT child (id 100) that shows and takes
// the value and a trackbar (id 101). Values are real numbers with decimals; the bar works in
// scaled integers divided by a step (mswin/core/wc_slider_math.h). Its record is a moveable
// block held in the window's extra bytes (pointer-sized), locked for each access. Changes go to
// the parent as WM_COMMAND (1 at the end of a scroll, 2 when a step moved it from elsewhere) and
// WM_HSCROLL. Windows 3.x's scroll-bar variant cannot run on 64-bit Windows: only the trackbar is
// built.
#include "mswin/win32/wc_choice_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/messages/yes_no_decimal.h"
#include "mswin/core/forms/wc_slider_math.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/sm_memory.h"

namespace {

// Runs a slider window made of an edit box and a trackbar that follow each other. A bar movement
// reaches slider_wndproc, which computes the new position, writes the value into the box and tells
// the parent; typed text travels the other way and moves the bar. The state lies in a SliderRec
// reached through the window's extra bytes, which slider_create fills and slider_destroy frees.
// The field side creates the record from an object's range, refreshes the control and reports its
// text. The window class must be registered before a slider is created.
constexpr int kEditId = 100, kBarId = 101;
constexpr UINT kLayout = WM_USER, kEditHeight = WM_USER + 1, kDeferredLayout = WM_USER + 5,
               kEditWindow = WM_USER + 6, kAttributes = WM_USER + 7;
constexpr char kSliderDefaultClass[] = "KWOBBslider";

// kScrolling stops the box's change notices from moving the bar while the bar itself is writing
// the text. kLayoutPosted marks a layout message still in the queue. kHorizontal is set at
// creation only.
enum : uint32_t { kScrolling = 0x1, kLayoutPosted = 0x2, kHorizontal = 0x4 };

struct SliderRec {
    HGLOBAL own;
    HWND edit, bar;
    int32_t edit_width;
    float minimum, maximum;
    int32_t decimals;
    int32_t offset;
    WcSliderRange range;
    uint32_t flags;
};

// The trackbar's own procedure, saved when the first slider is made and shared by all bars, since
// they are of one class.
WNDPROC bar_proc = nullptr;
std::string slider_class = "SLIDER";

// The record locked for one access; unlocked when the access ends.
class Locked {
public:
    explicit Locked(HWND window) : block(reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(window, 0)))
    {
        // Locks nest: a message sent to a child can come back to slider_wndproc, which locks the
        // same block again, and each lock is undone by its own destructor.
        rec = block ? static_cast<SliderRec *>(GlobalLock(block)) : nullptr;
    }
    ~Locked()
    {
        if (rec)
            GlobalUnlock(block);
    }
    SliderRec *operator->() const { return rec; }
    explicit operator bool() const { return rec != nullptr; }
    SliderRec *get() const { return rec; }

private:
    HGLOBAL block;
    SliderRec *rec;
};

// A code outside 1 to 255 falls back to a full stop.
char decimal_char()
{
    const int point = sm_decimal_point();
    return point > 0 && point < 256 ? static_cast<char>(point) : '.';
}

// Setting the text makes the edit box send EN_CHANGE, which comes back through WM_COMMAND and runs
// typed_value unless kScrolling is set.
void show_value(SliderRec *s, int position)
{
    const int32_t scaled = wc_slider_value_at(&s->range, position, s->offset, s->minimum, s->maximum, s->decimals);
    char text[48];
    wc_slider_format(scaled, s->decimals, decimal_char(), text, sizeof text);
    SetWindowTextA(s->edit, text);
}

int bar_position(const SliderRec *s) { return static_cast<int>(SendMessageA(s->bar, TBM_GETPOS, 0, 0)); }

// The new range is worked out in a local copy, so a refusal leaves record and bar as they were. On
// success the bar jumps to the range's starting position, and the caller must refresh the box with
// show_value.
bool setup_range(SliderRec *s)
{
    WcSliderRange range{};
    if (wc_slider_range_setup(s->minimum, s->maximum, s->decimals, (s->flags & kHorizontal) != 0, &range) != 0)
        return false;
    s->range = range;
    s->offset = 0;
    SendMessageA(s->bar, TBM_SETRANGEMIN, FALSE, range.bar_min);
    SendMessageA(s->bar, TBM_SETRANGEMAX, FALSE, range.bar_max);
    // The frequency is raised to at least 1.
    SendMessageA(s->bar, TBM_SETTICFREQ, std::max(1, range.tic_frequency), 0);
    SendMessageA(s->bar, TBM_SETPOS, TRUE, range.position);
    return true;
}

// Places both children in the client area and returns the height the box really got, which is
// limited to the client height.
int layout(HWND window, SliderRec *s, int edit_height)
{
    RECT client{};
    GetClientRect(window, &client);
    const int h = std::clamp(edit_height, 0, static_cast<int>(client.bottom));
    int width = static_cast<int>(client.right);
    if (s->edit_width > 0) {
        HDC dc = GetDC(window);
        HFONT font = reinterpret_cast<HFONT>(SendMessageA(s->edit, WM_GETFONT, 0, 0));
        HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        // edit_width counts characters, so the box is measured as that many zeros in its own font.
        // With 6 characters of 8 pixels, borders of 1 and a left margin of 3, the width is 48 + 2
        // + 6 = 56.
        const std::string zeros(static_cast<size_t>(s->edit_width), '0');
        SIZE extent{};
        GetTextExtentPoint32A(dc, zeros.c_str(), static_cast<int>(zeros.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        const DWORD margins = static_cast<DWORD>(SendMessageA(s->edit, EM_GETMARGINS, 0, 0));
        width = extent.cx + 2 * GetSystemMetrics(SM_CXBORDER) + 2 * LOWORD(margins);
    }
    width = std::min(width, static_cast<int>(client.right));
    if (s->flags & kHorizontal) {
        MoveWindow(s->edit, (client.right - width) / 2, 0, width, h, FALSE);
        // The bar starts one pixel inside the box, so that their edges overlap. In a client height
        // of 50 with h = 20 it begins at 19, is 31 high and still ends at 50.
        MoveWindow(s->bar, 0, h - 1, client.right, client.bottom - h + 1, FALSE);
    } else {
        MoveWindow(s->edit, 0, (client.bottom - h) / 2, width, h, FALSE);
        MoveWindow(s->bar, width - 1, 0, client.right - width + 1, client.bottom, FALSE);
    }
    RECT rect{};
    GetWindowRect(window, &rect);
    HWND parent = GetParent(window);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&rect), 2);
    // The moves above asked for no repainting; the whole slider area is therefore invalidated
    // through the parent.
    InvalidateRect(parent, &rect, TRUE);
    return h;
}

// Several changes in a row end in one layout, because nothing more is posted while the flag is
// set. Posting also lets a WM_SETFONT reach the edit box before its font is measured.
void post_layout(HWND window, SliderRec *s)
{
    if (s->flags & kLayoutPosted)
        return;
    s->flags |= kLayoutPosted;
    // If the queue takes no message the flag must be cleared, or no later layout would be posted;
    // the layout is then done at once.
    if (!PostMessageA(window, kDeferredLayout, 0, 0)) {
        s->flags &= ~kLayoutPosted;
        RECT edit{};
        GetWindowRect(s->edit, &edit);
        layout(window, s, edit.bottom - edit.top);
    }
}

// Moves the bar to match the text but leaves the text itself alone, so the user's typing is not
// rewritten under the cursor. Only a text reported as blank is replaced by the value at the bar.
void typed_value(SliderRec *s)
{
    char text[32] = "";
    GetWindowTextA(s->edit, text, sizeof text);
    int32_t blank = 0;
    const double value = wc_slider_typed_value(text, decimal_char(), s->minimum, s->maximum, &blank);
    const int position = wc_slider_position_of(&s->range, wc_slider_scaled(value, s->decimals), s->offset);
    SendMessageA(s->bar, TBM_SETPOS, TRUE, position);
    if (blank)
        show_value(s, bar_position(s));
}

// Handles one scroll notice of the bar. The trackbar's notification codes have the same numbers as
// the SB_ codes, so those are used here.
void bar_scrolled(HWND window, SliderRec *s, WPARAM wparam)
{
    const int code = LOWORD(wparam);
    if (code == SB_ENDSCROLL) {
        s->flags &= ~kScrolling;
        SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 1),
                     reinterpret_cast<LPARAM>(window));
        return;
    }
    // Stays set until SB_ENDSCROLL, so that the texts written meanwhile do not come back as typed
    // values.
    s->flags |= kScrolling;
    const int p = bar_position(s);
    const int lo = static_cast<int>(SendMessageA(s->bar, TBM_GETRANGEMIN, 0, 0));
    const int hi = static_cast<int>(SendMessageA(s->bar, TBM_GETRANGEMAX, 0, 0));
    long long delta = 0;
    switch (code) {
    case SB_LINEUP: delta = -1; break;
    case SB_LINEDOWN: delta = 1; break;
    // A page is a tenth of the range, but at least one position: 0 to 200 moves by 20, while 0 to
    // 5 would give 0 and moves by 1.
    case SB_PAGEUP: delta = (lo - hi) / 10 ? (lo - hi) / 10 : -1; break;
    case SB_PAGEDOWN: delta = (hi - lo) / 10 ? (hi - lo) / 10 : 1; break;
    case SB_THUMBPOSITION:
    // These two codes carry the position itself, read as a signed 16-bit number. With the bar at
    // 30 and the thumb at 45 the delta is 15, which leads back to 45.
    case SB_THUMBTRACK: delta = static_cast<short>(HIWORD(wparam)) - p; break;
    default: break;
    }
    // Added as long long, so the sum cannot overflow before it is limited to the bar's range.
    const int position = static_cast<int>(std::clamp<long long>(p + delta, lo, hi));
    SendMessageA(s->bar, TBM_SETPOS, TRUE, position);
    show_value(s, position);
    // A step made while the bar lacks the focus brings the focus to the slider, whose WM_SETFOCUS
    // passes it on to the edit box. The parent gets code 2 at once and need not wait for the end
    // of the scroll.
    if (GetFocus() != s->bar) {
        SetFocus(window);
        SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), 2),
                     reinterpret_cast<LPARAM>(window));
    }
}

LRESULT CALLBACK bar_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The bar takes the system colours afresh before each painting.
    if (message == WM_PAINT)
        CallWindowProcA(bar_proc, window, WM_SYSCOLORCHANGE, 0, 0);
    return CallWindowProcA(bar_proc, window, message, wparam, lparam);
}

// Returning -1 makes the creation of the window fail. Equal bounds are accepted here, reversed
// ones are not.
LRESULT slider_create(HWND window, const CREATESTRUCTA *create)
{
    const auto *params = create ? static_cast<const WcSliderParams *>(create->lpCreateParams) : nullptr;
    if (!params || params->minimum > params->maximum)
        return -1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(SliderRec));
    if (!block)
        return -1;
    // Stored before anything else, since Locked finds the record only through the extra bytes, and
    // so do the messages the children send while they are being made.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(block));
    bool made = false;
    {
        Locked s(window);
        s->own = block;
        s->minimum = params->minimum;
        s->maximum = params->maximum;
        s->decimals = params->decimals;
        s->flags = (params->flags & 1) ? uint32_t{kHorizontal} : 0u;
        s->edit_width = wc_slider_edit_width(s->minimum, s->maximum, s->decimals);
        HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
        // Both children are made hidden with a provisional size and shown only after the layout
        // has placed them.
        s->edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 10, 10, window,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), instance, nullptr);
        s->bar = CreateWindowExA(0, TRACKBAR_CLASSA, "",
                                 WS_CHILD | TBS_AUTOTICKS | ((s->flags & kHorizontal) ? 0 : TBS_VERT), 0, 0, 10, 10,
                                 window, reinterpret_cast<HMENU>(static_cast<intptr_t>(kBarId)), instance, nullptr);
        if (s->edit && s->bar && setup_range(s.get())) {
            auto previous = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(s->bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bar_subclass)));
            // Only the first bar's procedure is kept; bar_subclass calls it for every bar.
            if (!bar_proc)
                bar_proc = previous;
            // This style belongs to the trackbar class, not to this one window.
            SetClassLongPtrA(s->bar, GCL_STYLE, GetClassLongPtrA(s->bar, GCL_STYLE) | CS_DBLCLKS);
            layout(window, s.get(), params->text_height);
            show_value(s.get(), bar_position(s.get()));
            ShowWindow(s->edit, SW_SHOW);
            ShowWindow(s->bar, SW_SHOW);
            made = true;
        } else {
            if (s->edit)
                DestroyWindow(s->edit);
            if (s->bar)
                DestroyWindow(s->bar);
        }
    }
    if (!made) {
        // The inner scope has ended, so the lock is already released. Clearing the extra bytes
        // lets later messages go to DefWindowProcA.
        GlobalFree(block);
        SetWindowLongPtrA(window, 0, 0);
        return -1;
    }
    return 0;
}

void slider_destroy(HWND window)
{
    auto block = reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(window, 0));
    if (!block)
        return;
    // The children go first, while the record still exists, because their last messages may still
    // reach slider_wndproc.
    if (auto *s = static_cast<SliderRec *>(GlobalLock(block))) {
        if (s->edit)
            DestroyWindow(s->edit);
        if (s->bar)
            DestroyWindow(s->bar);
        GlobalUnlock(block);
    }
    // Every lock is undone before the block goes.
    while (GlobalFlags(block) & GMEM_LOCKCOUNT)
        GlobalUnlock(block);
    GlobalFree(block);
    SetWindowLongPtrA(window, 0, 0);
}

// which selects the value to change: 1 the decimals, passed directly, 2 the minimum and 3 the
// maximum, each passed as a pointer to a float. The pointer is read during the call, so the
// message must be sent, not posted.
LRESULT attributes(HWND window, SliderRec *s, WPARAM which, LPARAM value)
{
    int32_t decimals = s->decimals;
    float minimum = s->minimum, maximum = s->maximum;
    if (which == 1)
        decimals = static_cast<int32_t>(value);
    else if ((which == 2 || which == 3) && value)
        (which == 2 ? minimum : maximum) = *reinterpret_cast<const float *>(value);
    const int32_t width = wc_slider_edit_width(minimum, maximum, decimals);
    if (width != s->edit_width) {
        s->edit_width = width;
        RECT edit{};
        GetWindowRect(s->edit, &edit);
        layout(window, s, edit.bottom - edit.top);
    }
    // Unchanged values skip setup_range, which would put the bar back to its starting position.
    // This matters because slider_update sends all three attributes each time.
    if (decimals != s->decimals || minimum != s->minimum || maximum != s->maximum) {
        const SliderRec before = *s;
        s->decimals = decimals;
        s->minimum = minimum;
        s->maximum = maximum;
        // Bounds refused keep the bar's range as it was.
        if (!setup_range(s)) {
            s->decimals = before.decimals;
            s->minimum = before.minimum;
            s->maximum = before.maximum;
        }
    }
    show_value(s, bar_position(s));
    return 0;
}

LRESULT CALLBACK slider_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // These two messages create and free the block themselves, so they are handled before the lock
    // is taken.
    if (message == WM_CREATE)
        return slider_create(window, reinterpret_cast<const CREATESTRUCTA *>(lparam));
    if (message == WM_DESTROY) {
        slider_destroy(window);
        return 0;
    }
    // Messages that arrive before WM_CREATE find no record and get the default treatment.
    Locked s(window);
    if (!s)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case kLayout: return layout(window, s.get(), static_cast<int>(wparam));
    case kEditHeight: {
        RECT edit{};
        GetWindowRect(s->edit, &edit);
        return edit.bottom - edit.top;
    }
    case kDeferredLayout: {
        // Cleared before the work, so that a change arriving from here on can post a layout of its
        // own.
        s->flags &= ~kLayoutPosted;
        RECT edit{};
        GetWindowRect(s->edit, &edit);
        TEXTMETRICA metrics{};
        HDC dc = GetDC(s->edit);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(s->edit, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(s->edit, dc);
        // The box grows to the height of a larger font, but is not made lower for a smaller one.
        return layout(window, s.get(), std::max<int>(edit.bottom - edit.top, metrics.tmHeight));
    }
    case kEditWindow: return reinterpret_cast<LRESULT>(s->edit);
    case kAttributes: return attributes(window, s.get(), wparam, lparam);
    // Text and font belong to the edit box, so the slider's window text is its value.
    // slider_update and wc_slider_command rely on this.
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT: return s->edit ? SendMessageA(s->edit, message, wparam, lparam) : -1;
    case WM_SETFONT:
        post_layout(window, s.get());
        return SendMessageA(s->edit, message, wparam, lparam);
    case WM_SIZE:
    case WM_ENABLE:
        post_layout(window, s.get());
        if (message == WM_ENABLE) {
            EnableWindow(s->edit, static_cast<BOOL>(wparam));
            EnableWindow(s->bar, static_cast<BOOL>(wparam));
        }
        break;
    case WM_SETFOCUS: SetFocus(s->edit); return 0;
    case WM_ERASEBKGND: {
        // The parent is asked for colours as though the slider were an edit control; without a
        // brush from it the system window colour is used.
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageA(GetParent(window), WM_CTLCOLOREDIT, wparam, reinterpret_cast<LPARAM>(window)));
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
        return 1;
    }
    // Both children's requests go up as one kind, with the slider's handle in place of the
    // child's, so the parent deals with a single control.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return SendMessageA(GetParent(window), WM_CTLCOLOREDIT, wparam, reinterpret_cast<LPARAM>(window));
    case WM_COMMAND:
        if (LOWORD(wparam) == kEditId && HIWORD(wparam) == EN_CHANGE && !(s->flags & kScrolling))
            typed_value(s.get());
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lparam) == s->bar) {
            bar_scrolled(window, s.get(), wparam);
            // Sent after bar_scrolled, so that the parent finds bar and text already updated. A
            // vertical slider reports WM_HSCROLL too.
            SendMessageA(GetParent(window), WM_HSCROLL, wparam, reinterpret_cast<LPARAM>(window));
        }
        return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Kind 8: the creation record from the field's range, the bounds normalised.
int slider_style(WcFieldData *data, void **param, uint32_t *style, int16_t *)
{
    WcFieldRec *field = data ? data->field : nullptr;
    auto *object = field ? static_cast<PiObject *>(field->object) : nullptr;
    if (!object || !field->form_record || !field->form_record->form)
        return 0;
    // On success the record passes to the caller through param, and slider_create reads it as the
    // creation parameter. Only a failed allocation returns 1.
    auto *params = static_cast<WcSliderParams *>(sm_zalloc(sizeof(WcSliderParams)));
    if (!params)
        return 1;
    params->minimum = static_cast<float>(pi_obj_range_min(object));
    params->maximum = static_cast<float>(pi_obj_range_max(object));
    wc_slider_normalise_bounds(&params->minimum, &params->maximum);
    params->decimals = pi_obj_range_decimals(object);
    TEXTMETRICA metrics{};
    if (HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic); dc && GetTextMetricsA(dc, &metrics))
        params->text_height = metrics.tmHeight;
    else
        params->text_height = 16;
    // Bit 0 makes slider_create build a horizontal slider.
    params->flags = pi_obj_is_scale_type10(object) ? 1 : 0;
    if (object->element && !qi_elem_enabled(object->element))
        *style |= WS_DISABLED;
    *param = params;
    return 0;
}

// The slider's value box and its class procedure first in the kind's record (the control-child
// procedure reads the procedure there); the bounds sent through the same rule as at creation.
int slider_update(WcFieldRec *field, int created)
{
    HWND window = reinterpret_cast<HWND>(field->window);
    auto *object = static_cast<PiObject *>(field->object);
    auto *words = static_cast<uintptr_t *>(field->kind_data);
    if (!window || !object)
        return 0;
    // Done at creation only: a second pass would save the replacement procedure as the previous
    // one, and it would then call itself.
    if (created && words) {
        HWND edit = reinterpret_cast<HWND>(SendMessageA(window, kEditWindow, 0, 0));
        const auto *procs = static_cast<const WcSubclassProcs *>(wc_globals()->subclass_procs);
        if (edit && procs && procs->procs[2]) {
            words[1] = reinterpret_cast<uintptr_t>(edit);
            words[0] = static_cast<uintptr_t>(SetWindowLongPtrA(edit, GWLP_WNDPROC, static_cast<LONG_PTR>(procs->procs[2])));
        }
    }
    float minimum = static_cast<float>(pi_obj_range_min(object));
    float maximum = static_cast<float>(pi_obj_range_max(object));
    wc_slider_normalise_bounds(&minimum, &maximum);
    SendMessageA(window, kAttributes, 1, pi_obj_range_decimals(object));
    SendMessageA(window, kAttributes, 2, reinterpret_cast<LPARAM>(&minimum));
    SendMessageA(window, kAttributes, 3, reinterpret_cast<LPARAM>(&maximum));
    const char *text = pi_elem_text(2, object, 0);
    std::string value = text ? text : "";
    // Trailing blanks of the field are dropped, so "12  " is shown as "12".
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    SetWindowTextA(window, value.c_str());
    return 0;
}

} // namespace

extern "C" {

// Registers the class under the given name, or under the default name for null. A class that
// already exists counts as success, so the call can be repeated.
int mw_slider_register(const char *class_name)
{
    slider_class = class_name ? class_name : kSliderDefaultClass;
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = slider_wndproc;
    wc.cbWndExtra = sizeof(HGLOBAL);
    wc.hInstance = wc_instance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // No background of its own, as WM_ERASEBKGND fills the area with the parent's brush.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = slider_class.c_str();
    WNDCLASSA existing{};
    if (GetClassInfoA(wc.hInstance, wc.lpszClassName, &existing))
        return 0;
    return RegisterClassA(&wc) ? 0 : -1;
}

// Takes the codes 1 and 2 that bar_scrolled sends to the parent. Returns 1 when the value was
// passed on and 0 when the code or the field does not fit.
int wc_slider_command(WcFieldRec *field, int code)
{
    auto *object = field ? static_cast<PiObject *>(field->object) : nullptr;
    SmScreen *screen = object && object->array ? pi_form_screen(object->array->form) : nullptr;
    HWND window = field ? reinterpret_cast<HWND>(field->window) : nullptr;
    if (!screen || !window || !object->element || (code != 1 && code != 2))
        return 0;
    // The field's screen is made current before the packets that name its field.
    if (screen != pi_current_screen())
        pi_put_pkt_4132(screen);
    char text[48] = "";
    GetWindowTextA(window, text, sizeof text);
    pi_put_pkt_4134(screen, object->element->field_no, 0, text);
    pi_put_pkt_4131_at(screen, object->element->field_no, 1, 15);
    return 1;
}

void wc_sliders_install(void)
{
    // The trackbar class must be loaded before slider_create can make a bar.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    mw_slider_register("SLIDER");
    wc_widget_kind_set_routines(8, slider_style, slider_update, nullptr);
}

} // extern "C"
