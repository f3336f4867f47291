// The procedures that subclass every field control (and the edit or list children of combo
// boxes, sliders and grids): they turn the controls' messages into the runtime's mouse events,
// scroll packets and help requests, keep the form's cursor on the controls, collapse the
// selection a text control kept when another takes the focus, and release the control's record
// when its window goes. Whatever they do not handle goes to the class procedure kept in the
// field's record. The procedure is installed with SetWindowLongPtr (GWLP_WNDPROC), so the saved
// procedure is pointer-sized on 64-bit builds.
#include "mswin/win32/wc_controls_win32.h"
#include "mswin/win32/wc_choice_win32.h"

#include <windowsx.h>

#include "manager/widgets/tab_deck_edit.h"
#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/input/wc_mouse_rules.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "mswin/core/text/wc_wrap.h"
#include "mswin/win32/wc_mltext_win32.h"
#include "mswin/win32/mw_ole_win32.h"
#include "mswin/win32/wc_dialogs_win32.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_inq.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_changes.h"

namespace {

constexpr UINT kHelpRequest = WM_USER + 102;
constexpr int kContainerId = -3;

// The control that last lost the focus while it held a non-empty selection.
HWND selection_holder = nullptr;
WcSubclassProcs procs{};

PiObject *object_of(const WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }

int kind_of(const WcFieldRec *field) { return field ? pi_obj_kind(object_of(field)) : 0; }

intptr_t control_id(HWND window) { return window ? static_cast<intptr_t>(GetWindowLongPtrA(window, GWLP_ID)) : 0; }

SmScreen *screen_of(const WcFormRec *form)
{
    auto *pi_form = form ? static_cast<PiForm *>(form->form) : nullptr;
    return pi_form ? pi_form->screen : nullptr;
}

int field_number(const WcFieldRec *field)
{
    PiObject *object = object_of(field);
    return object && object->element ? object->element->field_no : 0;
}

void focus_lost(HWND window, const WcFieldRec *field)
{
    selection_holder = nullptr;
    if (wc_edit_has_selection(window, kind_of(field)))
        selection_holder = window;
}

void focus_gained(HWND window)
{
    HWND held = selection_holder;
    if (!held || held == window)
        return;
    selection_holder = nullptr;
    if (!IsWindow(held))
        return;
    const auto *field = static_cast<const WcFieldRec *>(mw_get_prop(held, 0));
    switch (kind_of(field)) {
    case PI_KIND_MULTILINE_TEXT:
        SendMessageA(held, WC_MLM_SET_ANCHOR, 0, 0);
        SendMessageA(held, WC_MLM_SET_CARET, 0, 0);
        break;
    case PI_KIND_SINGLE_LINE_TEXT:
        SendMessageA(held, EM_SETSEL, 0, 0);
        break;
    case PI_KIND_COMBO_BOX:
        SendMessageA(held, CB_SETEDITSEL, 0, 0);
        break;
    default:
        break;
    }
}

LRESULT set_cursor(LRESULT result, UINT message, const WcFormRec *form)
{
    if (message != WM_SETCURSOR || !form || !form->cursor)
        return result;
    HCURSOR current = GetCursor();
    HCURSOR own = reinterpret_cast<HCURSOR>(form->cursor);
    if (current == own || current != reinterpret_cast<HCURSOR>(wc_globals()->arrow_cursor) || wc_cursor_apply_override())
        return result;
    SetCursor(own);
    return 1;
}

// A word-wrapped text holding the cursor keeps it on the lines it shows after a scroll: the
// cursor moves by as many lines as it went out of view, at the same pixel column, and the screen
// manager is told where it went. False for any other control (its rows are the array's).
bool wrapped_caret_in_view(WcFieldRec *field, HWND window, SmScreen *screen)
{
    PiObject *object = object_of(field);
    SmElement *element = object ? object->element : nullptr;
    if (kind_of(field) != PI_KIND_MULTILINE_TEXT || (GetWindowLongPtrA(window, GWL_STYLE) & ES_AUTOHSCROLL) ||
        !element || !qi_elem_is_wordwrap(element))
        return false;
    SmElement *current = qi_current_elem();
    if (screen != pi_current_screen() || !current || current->widget != element->widget)
        return false;
    const WcMltext *text = wc_mltext_of(window);
    if (!text)
        return false;
    const int offset = qi_elem_cursor_offset(current);
    const int line = static_cast<int>(SendMessageA(window, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0));
    const int lines = wc_wrap_lines_into_view(line, text->first_line, text->visible_lines);
    if (lines == 0)
        return true;
    int32_t moved = offset;
    if (wc_wrap_window_offset_by_lines(window, 0, lines, offset, &moved) != 0)
        return true;
    int at_line = 0, at_column = 0;
    if (qi_ww_offset_to_line(current, moved, &at_line, &at_column) == 0)
        pi_put_pkt_4131_at(screen, current->field_no, at_line, at_column);
    return true;
}

LRESULT vscroll(WNDPROC saved, WcFormRec *form, WcFieldRec *field, HWND window, UINT message, WPARAM wparam,
                LPARAM lparam)
{
    const int kind = kind_of(field);
    const int before = wc_control_first_row(field, kind);
    const LRESULT result = CallWindowProcA(saved, window, message, wparam, lparam);
    const int after = wc_control_first_row(field, kind);
    PiObject *object = object_of(field);
    if (before != after && object)
        pi_array_scroll_to(object, after);
    // Every wheel turn ends its scroll, as the end of a scroll-bar drag does.
    if (after == -1 || !wc_vscroll_ends(message == WM_MOUSEWHEEL, wparam))
        return result;
    SmScreen *screen = screen_of(form);
    if (!screen)
        return result;
    if (wrapped_caret_in_view(field, window, screen))
        return result;
    pi_put_pkt_4130(screen, field_number(field), after + 1, -1);
    return result;
}

LRESULT hscroll(WNDPROC saved, WcFormRec *form, WcFieldRec *field, HWND window, UINT message, WPARAM wparam,
                LPARAM lparam)
{
    const LRESULT result = CallWindowProcA(saved, window, message, wparam, lparam);
    if (LOWORD(wparam) != SB_ENDSCROLL)
        return result;
    const int kind = kind_of(field);
    int column = -1;
    if (kind == PI_KIND_LIST_BOX) {
        TEXTMETRICA metrics{};
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        const int width = metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 1;
        column = (width + 2 * GetScrollPos(window, SB_HORZ)) / (2 * width);
    } else if (kind == PI_KIND_MULTILINE_TEXT) {
        int32_t line = 0;
        const int caret = static_cast<int>(SendMessageA(window, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)));
        const LRESULT range = SendMessageA(window, WC_MLM_VISIBLE_COLS, static_cast<WPARAM>(line), 0);
        column = LOWORD(range);
        const int last = HIWORD(range);
        PiObject *object = object_of(field);
        const int shown = object && object->element ? qi_elem_onscreen_len(object->element) : 0;
        if (last < caret)
            column = last - shown > 0 ? last - shown : 0;
    } else {
        return result;
    }
    if (SmScreen *screen = screen_of(form))
        pi_put_pkt_4130(screen, field_number(field), -1, column);
    return result;
}

LRESULT mouse(WNDPROC saved, WcFormRec *form, WcFieldRec *field, HWND window, UINT message, WPARAM wparam,
              LPARAM lparam)
{
    PiObject *object = object_of(field);
    SmElement *element = object ? object->element : nullptr;
    if (element && element->widget && sm_obj_on_hidden_card(element->widget))
        return 0;
    // A tab-protected radio button is not to be picked with the mouse: neither the button nor the
    // screen manager sees the click (a right click still brings the popup menu).
    if (message != WM_RBUTTONDOWN && element && element->widget && qi_widget_single_select(element->widget) &&
        !qi_elem_active(element))
        return 0;
    CallWindowProcA(saved, window, message, wparam, lparam);
    // The control's own procedure may have destroyed it (a field that closes its screen).
    if (IsWindow(window) && mw_get_prop(window, 0) == field)
        wc_mouse_event(form, field, window, message, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    return 0;
}

// A drawing area paints with the routine the application attached, else stays as it is.
LRESULT drawing_area_paint(const WcFieldRec *field, HWND window)
{
    using PaintFn = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
    const PaintFn paint = field->kind_data ? *static_cast<const PaintFn *>(field->kind_data) : nullptr;
    if (paint)
        return paint(window, WM_PAINT, 0, 0);
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return 0;
}

void release(HWND window, WcFieldRec *field, WNDPROC saved)
{
    if (const WidgetKindDesc *row = wc_widget_kind_find(kind_of(field)))
        if (row->release)
            row->release(field);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
    mw_remove_prop(window, 0);
    if (selection_holder == window)
        selection_holder = nullptr;
    field->window = 0;
}

} // namespace

extern "C" {

LRESULT wc_field_colors(HDC dc, const WcFieldRec *field, LRESULT fallback)
{
    if (!field)
        return fallback;
    PiObject *object = object_of(field);
    const int kind = pi_obj_kind(object);
    // Texts, combo boxes and grid cells fill their background with the colour as displayed;
    // every other control is drawn over the form in the exact colour.
    const bool filled = kind == PI_KIND_MULTILINE_TEXT || kind == PI_KIND_SINGLE_LINE_TEXT ||
                        kind == PI_KIND_COMBO_BOX || kind == PI_KIND_GRID_COLUMN;
    const WcBrushPair &fg = field->foreground_pair;
    const WcBrushPair &bg = field->background_pair;
    HBRUSH brush = reinterpret_cast<HBRUSH>(filled ? bg.display_brush : bg.exact_brush);
    COLORREF text = filled ? fg.display.color : fg.exact.color;
    bool has_text = filled ? fg.display_brush != 0 : fg.exact_brush != 0;
    if ((kind == PI_KIND_OPTION_MENU || kind == PI_KIND_COMBO_BOX) && object && object->element &&
        !qi_elem_active(object->element)) {
        text = GetSysColor(COLOR_GRAYTEXT);
        has_text = true;
    }
    wc_palette_select(dc);
    if (has_text)
        SetTextColor(dc, text);
    if (!brush)
        return fallback;
    SetBkMode(dc, filled ? OPAQUE : TRANSPARENT);
    SetBkColor(dc, filled ? bg.display.color : bg.exact.color);
    return reinterpret_cast<LRESULT>(brush);
}

int wc_control_first_row(const WcFieldRec *field, int kind)
{
    HWND window = field ? reinterpret_cast<HWND>(field->window) : nullptr;
    if (!window)
        return -1;
    if (kind == PI_KIND_LIST_BOX)
        return static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
    if (kind == PI_KIND_MULTILINE_TEXT)
        return wc_text_first_visible_line(field);
    return -1;
}

LRESULT wc_control_message(WNDPROC saved, WcFormRec *form, WcFieldRec *field, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SETFOCUS:
        focus_gained(window);
        break;
    case WM_KILLFOCUS:
        focus_lost(window, field);
        break;
    case WM_PAINT:
        if (kind_of(field) == PI_KIND_DRAWN_LABEL)
            return drawing_area_paint(field, window);
        if (kind_of(field) == PI_KIND_STATIC_TEXT && field && field->pixmap && wc_static_paint_picture(field, window))
            return 0;
        break;
    case WM_ERASEBKGND:
        // An owner-drawn button paints all of itself.
        if ((GetWindowLongPtrA(window, GWL_STYLE) & 0xB) == 0xB)
            return 0;
        break;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: {
        // The list and edit parts of option menus and combo boxes ask their box, which hands the
        // question on to the form: the parts take the field's colours too.
        const LRESULT result = CallWindowProcA(saved, window, message, wparam, lparam);
        const int kind = kind_of(field);
        if (kind == PI_KIND_OPTION_MENU || kind == PI_KIND_COMBO_BOX)
            return wc_field_colors(reinterpret_cast<HDC>(wparam), field, result);
        return result;
    }
    case WM_NOTIFY:
        if (wc_tooltip_need_text(window, reinterpret_cast<NMHDR *>(lparam)))
            return 1;
        break;
    case WM_CONTEXTMENU: {
        POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        ScreenToClient(window, &at);
        wc_mouse_event(form, field, window, WM_RBUTTONDOWN, MK_RBUTTON, at.x, at.y);
        return 0;
    }
    case WM_NCHITTEST: {
        mw_set_hit_window(window);
        const LRESULT hit = CallWindowProcA(saved, window, message, wparam, lparam);
        return hit == HTTRANSPARENT ? HTCLIENT : hit;
    }
    case WM_HSCROLL:
        return hscroll(saved, form, field, window, message, wparam, lparam);
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        return vscroll(saved, form, field, window, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        wc_close_focus_dropdown(window);
        return mouse(saved, form, field, window, message, wparam, lparam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
        return mouse(saved, form, field, window, message, wparam, lparam);
    case WM_RBUTTONUP:
        return 0; // no context menu of the control's own
    case WM_INITMENU:
        wc_edit_menu_update(reinterpret_cast<HMENU>(wparam));
        return 0;
    case kHelpRequest:
        wc_help_request(form, field_number(field), nullptr);
        return 0;
    case WM_SETCURSOR:
        return set_cursor(CallWindowProcA(saved, window, message, wparam, lparam), message, form);
    case WM_NCDESTROY: {
        const LRESULT result = CallWindowProcA(saved, window, message, wparam, lparam);
        if (field)
            release(window, field, saved);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcA(saved, window, message, wparam, lparam);
}

LRESULT CALLBACK wc_control_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *field = static_cast<WcFieldRec *>(mw_get_prop(window, 0));
    const auto saved = field ? reinterpret_cast<WNDPROC>(field->saved_proc) : nullptr;
    if (!saved)
        return DefWindowProcA(window, message, wparam, lparam);
    // Inside a container window (id -3) the form is the grandparent.
    HWND parent = GetParent(window);
    HWND form_window = control_id(parent) == kContainerId ? GetParent(parent) : parent;
    return wc_control_message(saved, wc_form_rec_of_window(form_window), field, window, message, wparam, lparam);
}

LRESULT CALLBACK wc_control_child_subclass_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND parent = GetParent(window);
    HWND owner = control_id(parent) == kContainerId ? window : parent;
    auto *field = static_cast<WcFieldRec *>(mw_get_prop(owner, 0));
    WNDPROC saved = nullptr;
    // The kinds keep their child's class procedure in their own records (the slider's first word,
    // the combo box's second).
    if (field && field->kind_data) {
        auto *words = static_cast<uintptr_t *>(field->kind_data);
        const int kind = kind_of(field);
        if (kind == PI_KIND_SCALE)
            saved = reinterpret_cast<WNDPROC>(words[0]);
        else if (kind == PI_KIND_COMBO_BOX)
            saved = reinterpret_cast<WNDPROC>(words[1]);
    }
    if (!saved)
        return DefWindowProcA(window, message, wparam, lparam);
    // The field's record goes with the control itself, not with its child.
    if (message == WM_NCDESTROY)
        return CallWindowProcA(saved, window, message, wparam, lparam);
    HWND grandparent = parent ? GetParent(parent) : nullptr;
    return wc_control_message(saved, wc_form_rec_of_window(grandparent), field, window, message, wparam, lparam);
}

void wc_control_procs_install(void)
{
    procs.procs[1] = reinterpret_cast<uintptr_t>(wc_control_subclass_proc);
    procs.procs[2] = reinterpret_cast<uintptr_t>(wc_control_child_subclass_proc);
    wc_globals()->subclass_procs = &procs;
}

} // extern "C"
