// The caret requests (0xb00-0xb03): the screen manager's one cursor carried onto the native
// controls. A placement gives the focus to the current field's control (never taking it from
// another thread's window), moves the control's selection to the cursor, and draws the caret as
// a bar in insert mode or a block over the character in overtype mode, its bitmap inverted on a
// dark background while the application palette is in use. A combo box's edit is first filled
// out to the cursor's column from the field's display text (its edit holds the text without the
// blanks that pad it); in overtype mode the character after the cursor is scrolled into view. A
// grid cell's caret goes into the cell's editor, and a tab card's placement gives its deck's tab
// control the focus.
#include "mswin/win32/wc_controls_win32.h"

#include <algorithm>
#include <string>

#include "mswin/core/input/wc_caret_rules.h"
#include "mswin/core/paint/wc_draw.h"
#include "mswin/core/text/wc_mltext.h"
#include "mswin/core/input/wc_mouse_rules.h"
#include "present/core/pi_access.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_caret.h"
#include "present/core/pi_screens.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "present/sync/pi_changes.h"
#include "mswin/win32/wc_graph_win32.h"
#include "mswin/win32/wc_graph_windows_win32.h"
#include "mswin/win32/wc_grid_win32.h"
#include "platform/grid/grido32.h"

namespace {

HBITMAP caret_bitmap = nullptr;

WcFieldRec *field_of(PiObject *object) { return object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr; }

HWND window_of(const WcFieldRec *field)
{
    HWND window = field ? reinterpret_cast<HWND>(field->window) : nullptr;
    return window && IsWindow(window) ? window : nullptr;
}

bool other_thread(HWND window) { return window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId(); }

bool is_child_of(HWND child, HWND parent)
{
    for (HWND at = child; at; at = GetParent(at))
        if (at == parent)
            return true;
    return false;
}

bool class_is(HWND window, const char *name)
{
    char text[32] = "";
    return window && GetClassNameA(window, text, sizeof text) && lstrcmpiA(text, name) == 0;
}

// Gives the target the focus; false when the focus belongs to another thread's window.
bool take_focus(HWND target, int kind)
{
    HWND focus = GetFocus();
    if (!focus) {
        // Our thread holds no focus: another program may be in front; it keeps its focus.
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        if (GetGUIThreadInfo(0, &info) && info.hwndFocus && other_thread(info.hwndFocus))
            return false;
        SetFocus(target);
        return true;
    }
    if (focus == target)
        return true;
    if (other_thread(focus))
        return false;
    if ((kind == PI_KIND_OPTION_MENU || kind == PI_KIND_COMBO_BOX || kind == PI_KIND_ACTIVEX) && is_child_of(focus, target))
        return true;
    WcGlobals *g = wc_globals();
    const uint32_t pending = g->flags & WC_FLAG_LEFT_PENDING;
    // Leaving a combo box must not look like the release of a press in it.
    if (pending && class_is(focus, "ComboBox"))
        g->flags &= ~WC_FLAG_LEFT_PENDING;
    SetFocus(target);
    g->flags |= pending;
    return true;
}

HFONT control_font(HWND window, PiObject *object)
{
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    return font ? font : mw_get_widget_font(WC_FONT_KIND_FIELD, object);
}

// Height of the widget font and width of the caret for the character at the column.
void caret_size(HWND window, PiObject *object, const PiCaretPlacement &placement, bool selection, int *width,
                int *height)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, control_font(window, object));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    *height = metrics.tmHeight;
    int char_width = 0;
    const char *text = pi_elem_text(2, object, placement.occurrence);
    const int column = placement.offset;
    if (text && column >= 0 && column < static_cast<int>(lstrlenA(text))) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text + column, 1, &size);
        char_width = size.cx;
    }
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    *width = wc_caret_width(placement.flags, selection ? 1 : 0, GetSystemMetrics(SM_CXBORDER), char_width);
}

void place_in_text(HWND target, int kind, const PiCaretPlacement &placement)
{
    const int line = kind == PI_KIND_MULTILINE_TEXT && placement.occurrence > 0 ? placement.occurrence - 1 : 0;
    const bool scrolls = (GetWindowLongPtrA(target, GWL_STYLE) & ES_AUTOHSCROLL) != 0;
    const int column = scrolls ? placement.offset : placement.wrap_offset;
    if (placement.flags & WC_CARET_KEEP_SELECTION)
        return;
    SendMessageA(target, WC_MLM_SET_ANCHOR, static_cast<WPARAM>(column), line);
    SendMessageA(target, WC_MLM_SET_CARET, static_cast<WPARAM>(column), line);
    SendMessageA(target, WC_MLM_SCROLL_CARET, 0, 0);
}

void place_in_list(HWND target, PiObject *object, int line)
{
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
        return;
    if (SendMessageA(target, LB_GETCARETINDEX, 0, 0) != line &&
        SendMessageA(target, LB_SETCARETINDEX, static_cast<WPARAM>(line), FALSE) == LB_ERR)
        SendMessageA(target, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    pi_array_scroll_to(object, static_cast<int>(SendMessageA(target, LB_GETTOPINDEX, 0, 0)));
}

// A combo box: the cursor's column in its edit, which may hold less of the field's text than
// the column (the padding blanks, or what the user has not typed yet): the missing part of the
// display text is appended first. In overtype mode the edit is first scrolled to the character
// after the cursor, so that the character being typed over is in view.
void place_in_combo(HWND combo, PiObject *object, const PiCaretPlacement &placement)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    HWND edit = GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
    const int column = placement.offset;
    if (!edit || edit == combo) {
        // A drop-down list has no edit: its selection is all there is.
        if (!(placement.flags & WC_CARET_KEEP_SELECTION))
            SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(column, column));
        return;
    }
    const int length = GetWindowTextLengthA(edit);
    if (length < column) {
        const char *text = pi_elem_text(2, object, placement.occurrence);
        const int shown = text ? lstrlenA(text) : 0;
        if (shown > length) {
            const std::string missing(text + length, static_cast<size_t>(std::min(column, shown) - length));
            SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
            SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(missing.c_str()));
        }
    }
    if (placement.flags & WC_CARET_KEEP_SELECTION)
        return;
    if (!(placement.flags & WC_CARET_INSERT) && column + 1 <= GetWindowTextLengthA(edit)) {
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(column + 1), column + 1);
        SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    }
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(column), column);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

// The layer's caret in a combo box's edit, where the edit put its own: a bar in insert mode, a
// block over the character in overtype mode, as in a text field.
void draw_in_combo(HWND combo, WcFieldRec *field, PiObject *object, const PiCaretPlacement &placement)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    HWND edit = GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
    if (!edit || edit == combo || GetFocus() != edit || !wc_caret_wanted(placement.flags))
        return;
    POINT at{};
    if (!GetCaretPos(&at))
        return;
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    int width = 0, height = 0;
    caret_size(edit, object, placement, start != end, &width, &height);
    wc_caret_create(reinterpret_cast<HBRUSH>(field->background_pair.display_brush),
                    field->background_pair.display_brush ? field->background_pair.display.color : GetSysColor(COLOR_WINDOW),
                    edit, width, height);
    SetCaretPos(at.x, at.y);
    ShowCaret(edit);
}

// A tab card: its deck's tab control takes the focus; no caret is drawn.
int place_on_tab_card(PiObject *object)
{
    SmWidget *widget = object->array ? object->array->widget : nullptr;
    if (!widget || widget->type != WT_TAB_CARD)
        return -1;
    HWND tab = wc_tabcard_window(widget);
    if (!tab || !take_focus(tab, PI_KIND_NO_WINDOW))
        return -1;
    DestroyCaret();
    return 0;
}

// A grid cell: the caret goes into the cell's in-place editor when it edits the current cell,
// as into a single-line text; a list-box column's grid takes the focus and shows no caret. A
// cell without its editor yet is answered 0: the edit request that follows the placement opens
// it (with the text and selection the screen manager has).
bool grid_cell_target(PiObject *object, const PiCaretPlacement &placement, HWND *target, WcFieldRec **field)
{
    HWND grid = wc_grid_window_of_object(object);
    if (!grid)
        return false;
    SmWidget *widget = object->array ? object->array->widget : nullptr;
    if (widget && widget->type == WT_LIST_BOX) {
        if (take_focus(grid, PI_KIND_GRID_COLUMN))
            DestroyCaret();
        return false;
    }
    int32_t row = 0, column = 0;
    HWND editor = GRIDOGetEditHandle(grid);
    if (!editor || !wc_grid_edit_cell(grid, &row, &column) || row != placement.occurrence)
        return false;
    auto *record = static_cast<WcFieldRec *>(mw_get_prop(editor, 0));
    if (!record)
        return false; // a plain editor keeps its own caret
    *target = editor;
    *field = record;
    return true;
}

// A grid's cell editor that holds the focus while the cursor goes to another window: the grid's
// edit ends (its text is the screen manager's already), so no editor is left open behind it.
void end_other_grid_edit(HWND target)
{
    HWND focus = GetFocus();
    if (!focus || focus == target || other_thread(focus))
        return;
    HWND grid = GetParent(focus);
    if (grid && GetWindowLongPtrA(grid, GWLP_ID) == WC_GRID_CONTROL_ID && grid != target)
        GRIDOEndEdit(grid, 0);
}

int caret_place(intptr_t kind_argument, void *data)
{
    auto *placement = static_cast<PiCaretPlacement *>(data);
    auto *object = placement ? static_cast<PiObject *>(placement->object) : nullptr;
    int kind = static_cast<int>(kind_argument);
    if (!object)
        return -1;
    if (kind == PI_KIND_NO_WINDOW)
        return place_on_tab_card(object);
    WcFieldRec *field = field_of(object);
    HWND target = window_of(field);
    if (kind == PI_KIND_GRID_COLUMN) {
        if (!grid_cell_target(object, *placement, &target, &field))
            return 0;
        kind = PI_KIND_SINGLE_LINE_TEXT; // the cell's editor is a text control
    }
    if (!target)
        return -1;
    end_other_grid_edit(target);
    SmScreen *screen = object->array && object->array->form ? object->array->form->screen : nullptr;
    if (screen && pi_screen_in_editor(screen)) {
        DestroyCaret();
        return -1;
    }
    if (!take_focus(target, kind))
        return -1;
    const int line = placement->occurrence > 0 ? placement->occurrence - 1 : 0;
    bool selection = false;
    switch (kind) {
    case PI_KIND_LIST_BOX:
        place_in_list(target, object, line);
        return 0;
    case PI_KIND_MULTILINE_TEXT:
    case PI_KIND_SINGLE_LINE_TEXT:
        selection = wc_edit_has_selection(target, kind) != 0;
        if (selection && (pi_globals()->caret->flags & PI_CARET_NATIVE)) {
            // The user's selection stays; only the caret is kept in view.
            SendMessageA(target, WC_MLM_SCROLL_CARET, 0, 0);
            return 0;
        }
        place_in_text(target, kind, *placement);
        break;
    case PI_KIND_COMBO_BOX:
        if (SendMessageA(target, CB_GETDROPPEDSTATE, 0, 0))
            return 0; // a dropped list shows no caret
        place_in_combo(target, object, *placement);
        draw_in_combo(target, field, object, *placement);
        return 0;
    default:
        return 0;
    }
    if (!wc_caret_wanted(placement->flags))
        return 0;
    int width = 0, height = 0;
    caret_size(target, object, *placement, selection, &width, &height);
    wc_caret_create(reinterpret_cast<HBRUSH>(field->background_pair.display_brush),
                    field->background_pair.display_brush ? field->background_pair.display.color : GetSysColor(COLOR_WINDOW),
                    target, width, height);
    // The control moves the new caret to its position and shows it.
    SendMessageA(target, WC_MLM_SCROLL_CARET, 0, 0);
    ShowCaret(target);
    return 0;
}

int caret_destroy(intptr_t keep)
{
    if (!keep)
        DestroyCaret();
    return 0;
}

int caret_ignore(intptr_t) { return 0; }

// Request 0xb00: the caret's (or the current row's) rectangle in form coordinates.
int caret_get_rect(void *data)
{
    auto *request = static_cast<PiCaretRecord *>(data);
    auto *object = request ? static_cast<PiObject *>(request->object) : nullptr;
    WcFieldRec *field = field_of(object);
    HWND window = window_of(field);
    if (!window)
        return -2;
    RECT rect{};
    switch (pi_obj_kind(object)) {
    case PI_KIND_LIST_BOX: {
        const LRESULT row = SendMessageA(window, LB_GETCARETINDEX, 0, 0);
        SendMessageA(window, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect));
        break;
    }
    case PI_KIND_MULTILINE_TEXT:
    case PI_KIND_SINGLE_LINE_TEXT:
    case PI_KIND_GRID_COLUMN: {
        POINT at{};
        GetCaretPos(&at);
        int average = 0, line_height = 0, widest = 0;
        mw_font_metrics(WC_FONT_KIND_FIELD, object, &average, &line_height, &widest);
        rect = RECT{at.x, at.y, at.x + widest, at.y + line_height};
        break;
    }
    default:
        GetClientRect(window, &rect);
        break;
    }
    const WcFormRec *form = field->form_record;
    HWND form_window = form ? wc_form_hwnd(form) : GetParent(window);
    MapWindowPoints(window, form_window, reinterpret_cast<POINT *>(&rect), 2);
    const int dx = form ? form->scroll_x : 0, dy = form ? form->scroll_y : 0;
    request->x = rect.left + dx;
    request->y = rect.top + dy;
    request->width = rect.right - rect.left;
    request->height = rect.bottom - rect.top;
    return 0;
}

} // namespace

extern "C" {

void wc_caret_create(HBRUSH background, COLORREF background_color, HWND window, int width, int height)
{
    if (caret_bitmap) {
        DestroyCaret();
        DeleteObject(caret_bitmap);
        caret_bitmap = nullptr;
    }
    COLORREF color = background_color;
    if ((color >> 24) == 1) // a palette index: its entry's colour
        color = wc_palette_map_color(color);
    // Without a palette a plain caret inverts the background, which on a mid grey shows nothing:
    // there the caret is a bitmap too, black or white against it.
    if (!background || (!wc_palette_in_use() && !wc_caret_inversion_weak(color & 0xFFFFFF))) {
        CreateCaret(window, nullptr, width, height);
        return;
    }
    HDC screen = GetDC(window);
    HDC dc = CreateCompatibleDC(screen);
    caret_bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, caret_bitmap);
    HPALETTE old_palette = wc_palette_select(dc);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, background);
    uint16_t hue = 0, lightness = 0, saturation = 0;
    wc_rgb_to_hls(static_cast<WcColorRef>(color & 0xFFFFFF), &hue, &lightness, &saturation);
    if (wc_caret_inverted(hue, lightness))
        InvertRect(dc, &all);
    if (old_palette)
        SelectPalette(dc, old_palette, FALSE);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(window, screen);
    CreateCaret(window, caret_bitmap, width, height);
}

int wc_edit_has_selection(HWND window, int kind)
{
    if (!window)
        return 0;
    if (kind == PI_KIND_MULTILINE_TEXT) {
        int32_t anchor_line = 0, caret_line = 0;
        const LRESULT anchor = SendMessageA(window, WC_MLM_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&anchor_line));
        const LRESULT caret = SendMessageA(window, WC_MLM_GET_CARET, 0, reinterpret_cast<LPARAM>(&caret_line));
        return anchor != caret || anchor_line != caret_line;
    }
    if (kind == PI_KIND_SINGLE_LINE_TEXT || kind == PI_KIND_GRID_COLUMN) {
        DWORD start = 0, end = 0;
        SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    }
    if (kind == PI_KIND_COMBO_BOX) {
        DWORD start = 0, end = 0;
        SendMessageA(window, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    }
    return 0;
}

void wc_driver_fill_caret(WcDriverRoutines *r)
{
    r->wc_caret_get_rect = caret_get_rect;
    r->wc_caret_destroy = caret_destroy;
    r->wc_caret_ignore = caret_ignore;
    r->wc_caret_place = caret_place;
}

} // extern "C"
