// List boxes (kind 3) as native "listbox" windows: the selection style by the element's group,
// the items filled from the field's occurrences with their selected state, the rows inserted,
// deleted, replaced and selected one at a time, drawing suspended over a run of changes (the rows
// to repaint kept in a pending region until the last resume), and request 0x423, which hands the
// presentation layer the selected rows in memory it gives back.
#include "mswin/win32/wc_choice_win32.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "manager/windows/sm_object_state.h"
#include "mswin/core/forms/wc_choice_rules.h"
#include "mswin/core/driver/wc_globals.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_memory.h"

namespace {

// MwListExt in the table's 52 bytes on 64-bit builds too. The changed flags stay fifth: the
// control's notification handling sets them there.
#pragma pack(push, 4)
struct MwListExt {
    int32_t total;        // occurrences shown
    int32_t visible;      // rows the window shows
    // While drawing is suspended this stands for the top row: scrolling changes it, row positions
    // are reckoned from it, and the resume applies it.
    int32_t saved_top;
    // -1 when the list did not have the focus at the suspension; the resume then leaves the caret
    // alone.
    int32_t saved_caret;
    int32_t changed;      // selection-changed flags, taken by request 0x423
    // Width of a row as measured at the last fill; when it is not above zero,
    // wc_list_invalidate_rows takes the client width.
    int32_t item_width;
    int32_t row_height;
    HRGN pending;         // update region, exactly while drawing is suspended
    WcRedrawNest nest;    // the suspensions, each remembered as real or skipped
};
#pragma pack(pop)
// The record has to fit in the space the widget-kind table gives it, so a new field that breaks
// the limit stops the build here.
static_assert(sizeof(MwListExt) <= 52, "the widget-kind table's record size");

PiObject *list_object(const WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }
HWND list_hwnd(const WcFieldRec *field) { return field ? reinterpret_cast<HWND>(field->window) : nullptr; }
MwListExt *list_ext(const WcFieldRec *field) { return field ? static_cast<MwListExt *>(field->kind_data) : nullptr; }

std::string trimmed(const char *text)
{
    std::string out = text ? text : "";
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The class procedure: focus changes the list itself causes are no user's.
LRESULT list_call(const WcFieldRec *field, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // Calling the saved procedure directly passes by the one installed over it. Without a saved
    // procedure the message goes the ordinary way.
    const auto saved = reinterpret_cast<WNDPROC>(field->saved_proc);
    return saved ? CallWindowProcA(saved, window, message, wparam, lparam) : SendMessageA(window, message, wparam, lparam);
}

// With a horizontal scroll bar the list scrolls as far as its widest item and a character more.
void widen_extent(HWND window, const std::string &text)
{
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_HSCROLL) || text.empty())
        return;
    HDC dc = GetDC(window);
    // Measuring needs the list's own font; a fresh context holds the system font and would give
    // another width.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    const LONG wanted = size.cx + metrics.tmAveCharWidth;
    // The extent grows but does not shrink. A text of 180 pixels with an average character of 7
    // wants 187: an extent of 150 is raised to 187, one of 200 stays.
    if (wanted > SendMessageA(window, LB_GETHORIZONTALEXTENT, 0, 0))
        SendMessageA(window, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(wanted), 0);
}

bool multiple_selection(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int list_style(WcFieldData *data, void **, uint32_t *style, int16_t *)
{
    PiObject *object = data ? static_cast<PiObject *>(data->object) : nullptr;
    const SmWidget *widget = object && object->element ? object->element->widget : nullptr;
    int group = WC_LIST_GROUP_NONE;
    // Multiple selection is tested first and wins if a widget answers to both; an element without
    // a widget gets the style for no group.
    if (widget && qi_widget_multi_select(widget))
        group = WC_LIST_GROUP_MULTIPLE;
    else if (widget && qi_widget_single_select(widget))
        group = WC_LIST_GROUP_SINGLE;
    *style |= wc_list_selection_style(group) | WS_VSCROLL | LBS_DISABLENOSCROLL;
    return 0;
}

int list_update(WcFieldRec *field, int created)
{
    HWND window = list_hwnd(field);
    PiObject *object = list_object(field);
    auto *ext = static_cast<MwListExt *>(field ? field->kind_data : nullptr);
    if (!window || !object || !ext)
        return 0;
    if (created) {
        // The font is set before rows go in because both the widths in widen_extent and the row
        // height read below depend on it. The system font is skipped, being what a list box uses
        // when none is set.
        HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, object);
        if (font && font != static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
            SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    } else {
        // A refill empties the list first, otherwise the occurrences would be added to the old
        // rows.
        SendMessageA(window, LB_RESETCONTENT, 0, 0);
    }
    SmElement *element = object->element;
    SmScreen *screen = object->array ? pi_form_screen(object->array->form) : nullptr;
    const int total = element ? qi_elem_num_occurs(element) : 0;
    const bool multiple = multiple_selection(window);
    for (int occurrence = 1; occurrence <= total; occurrence++) {
        // Each occurrence's own text (the element's mode would give the first one every time).
        const std::string item = trimmed(pi_elem_text(QI_VALUE_ELEMENT_OCC, element, occurrence));
        // Occurrences count from 1 and rows from 0, so occurrence 1 becomes row 0. LB_INSERTSTRING
        // keeps that order even in a sorted list, unlike LB_ADDSTRING.
        SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(occurrence - 1), reinterpret_cast<LPARAM>(item.c_str()));
        widen_extent(window, item);
        if (screen && sm_fld_is_selected(screen, element->field_no, occurrence) == 1) {
            // LB_SETSEL serves lists with multiple selection and LB_SETCURSEL the others. In a
            // single-selection list each call replaces the one before, so the last selected
            // occurrence stays chosen.
            if (multiple)
                SendMessageA(window, LB_SETSEL, TRUE, occurrence - 1);
            else
                SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(occurrence - 1), 0);
        }
    }
    const int top = object->array && object->array->first_shown_row > 0 ? object->array->first_shown_row : 0;
    SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    RECT item{}, client{};
    SendMessageA(window, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    GetClientRect(window, &client);
    ext->total = total;
    // Only differences of the rectangle's edges are used, so it does not matter that row 0 may lie
    // above the window after the scroll.
    ext->item_width = item.right - item.left;
    ext->row_height = item.bottom - item.top;
    // Whole rows only: a client height of 100 with rows of 16 gives 6, and the partly shown
    // seventh is covered by the "visible + 1" in wc_list_invalidate_rows.
    ext->visible = ext->row_height > 0 ? client.bottom / ext->row_height : 0;
    // Just a new window starts with no suspension; a refill in the middle of one must keep the
    // region and the count, or the resume would not match.
    if (created) {
        ext->pending = nullptr;
        ext->nest = WcRedrawNest{};
    }
    return 0;
}

void list_release(WcFieldRec *field)
{
    if (MwListExt *ext = list_ext(field); ext && ext->pending) {
        DeleteObject(ext->pending);
        ext->pending = nullptr;
    }
}

bool is_selected(HWND window, int index)
{
    // The comparison with 0 also turns LB_ERR, which is -1, into "not selected".
    if (multiple_selection(window))
        return SendMessageA(window, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0;
    return SendMessageA(window, LB_GETCURSEL, 0, 0) == index;
}

void select_row(HWND window, int index, bool state)
{
    // In a single-selection list a false state does nothing here, and a row already current is not
    // set again, since LB_SETCURSEL scrolls its row into view.
    if (multiple_selection(window))
        SendMessageA(window, LB_SETSEL, state ? TRUE : FALSE, index);
    else if (state && SendMessageA(window, LB_GETCURSEL, 0, 0) != index)
        SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Request 0x423: 0 collects the selected rows (1-based) and the change flags, 1 gives them back.
int list_get_selection(intptr_t free_it, void *data)
{
    auto *selection = static_cast<PiListSelection *>(data);
    if (!selection)
        return 0;
    // The second half of the exchange: the array made by the collecting call is freed here and the
    // record emptied, so giving it back twice does no harm.
    if (free_it) {
        sm_ffree(selection->occurrences);
        selection->occurrences = nullptr;
        selection->count = 0;
        return 0;
    }
    // Cleared before the early returns, so a list without window, selection or memory reports zero
    // rows.
    selection->count = 0;
    selection->occurrences = nullptr;
    selection->anchor = 0;
    auto *object = static_cast<PiObject *>(selection->object);
    auto *field = object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr;
    HWND window = list_hwnd(field);
    if (!window)
        return 0;
    std::vector<int> rows;
    if (multiple_selection(window)) {
        const LRESULT count = SendMessageA(window, LB_GETSELCOUNT, 0, 0);
        if (count > 0) {
            rows.resize(static_cast<size_t>(count));
            // Cut to the number of rows really copied; an error of -1 becomes 0 and leaves no
            // rows.
            rows.resize(static_cast<size_t>(std::max<LRESULT>(
                0, SendMessageA(window, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rows.data())))));
        }
    } else {
        const LRESULT current = SendMessageA(window, LB_GETCURSEL, 0, 0);
        if (current >= 0)
            rows.push_back(static_cast<int>(current));
    }
    // The flags are handed over once and cleared. This comes before the test for no rows, so a
    // change that emptied the selection is reported too.
    if (auto *ext = static_cast<MwListExt *>(field->kind_data)) {
        selection->anchor = ext->changed;
        ext->changed = 0;
    }
    if (rows.empty())
        return 0;
    auto *out = static_cast<int32_t *>(sm_zalloc(rows.size() * sizeof(int32_t)));
    if (!out)
        return 0; // no memory: nothing selected
    // Rows 0 and 3 go out as occurrences 1 and 4.
    for (size_t i = 0; i < rows.size(); i++)
        out[i] = rows[i] + 1;
    selection->occurrences = out;
    selection->count = static_cast<int32_t>(rows.size());
    return 0;
}

} // namespace

extern "C" {

int wc_list_redraw_suspend(int state, WcFieldRec *field)
{
    HWND window = list_hwnd(field);
    MwListExt *ext = list_ext(field);
    if (!window || !ext)
        return -2;
    if (state) {
        // A single-selection list tracking the mouse would lose its drag if frozen.
        const bool skip = GetCapture() == window && !multiple_selection(window);
        // Suspensions nest: the count is kept in ext->nest, and the work below is done just when
        // the answer is to freeze.
        if (wc_redraw_suspend(&ext->nest, skip ? 1 : 0) != WC_REDRAW_FREEZE)
            return 0;
        if (GetFocus() == window) {
            ext->saved_caret = static_cast<int32_t>(SendMessageA(window, LB_GETCARETINDEX, 0, 0));
            // The list is told it lost the focus while it can still draw, so its focus mark is
            // taken down; the focus itself does not move. The caret row is read before that.
            list_call(field, window, WM_KILLFOCUS, 0, 0);
        } else {
            ext->saved_caret = -1;
        }
        // What was already waiting to be painted is saved here, because the resume validates the
        // whole window and would otherwise lose it.
        ext->pending = CreateRectRgn(0, 0, 0, 0);
        if (ext->pending)
            GetUpdateRgn(window, ext->pending, FALSE);
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
        ext->saved_top = static_cast<int32_t>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
        return 0;
    }
    switch (wc_redraw_resume(&ext->nest)) {
    case WC_REDRAW_UNPAIRED:
        wc_output_defer("A list's drawing was resumed without being suspended\n");
        return 0;
    case WC_REDRAW_THAW:
        break;
    default:
        return 0;
    }
    // The top row is set while drawing is still off, so the jump is not seen.
    SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(ext->saved_top), 0);
    SendMessageA(window, WM_SETREDRAW, TRUE, 0);
    // Everything is marked as painted first, then just the collected region is invalidated: rows
    // that did not change are not drawn again.
    ValidateRect(window, nullptr);
    if (ext->pending) {
        InvalidateRgn(window, ext->pending, TRUE);
        DeleteObject(ext->pending);
        ext->pending = nullptr;
    }
    if (GetFocus() == window) {
        list_call(field, window, WM_SETFOCUS, 0, 0);
        if (ext->saved_caret >= 0)
            SendMessageA(window, LB_SETCARETINDEX, static_cast<WPARAM>(ext->saved_caret), FALSE);
    }
    return 0;
}

int wc_list_suspension(const WcFieldRec *field, int *saved_top)
{
    const MwListExt *ext = list_ext(field);
    if (!ext)
        return -2;
    // The top row means something while the returned count is above zero; outside a suspension it
    // is left over from the last one.
    if (saved_top)
        *saved_top = ext->saved_top;
    return ext->nest.count;
}

int wc_list_scroll_to(WcFieldRec *field, int top)
{
    HWND window = list_hwnd(field);
    MwListExt *ext = list_ext(field);
    if (!window || !ext)
        return -2;
    // Without a suspension the list scrolls and repaints by itself.
    if (ext->nest.count == 0) {
        SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        return 0;
    }
    if (top == ext->saved_top)
        return 0;
    // With 6 visible rows, going from top 10 to 20 is a distance of 10, so the whole client area
    // joins the pending region; going to 13 is near and is scrolled at once.
    if (std::abs(top - ext->saved_top) > ext->visible) {
        // Nothing of the old view stays: all of it is drawn at the resume.
        RECT client{};
        GetClientRect(window, &client);
        if (ext->pending) {
            HRGN all = CreateRectRgnIndirect(&client);
            CombineRgn(ext->pending, ext->pending, all, RGN_OR);
            DeleteObject(all);
        }
    } else {
        // Near: let the list scroll the pixels it has, then hold drawing again.
        SendMessageA(window, WM_SETREDRAW, TRUE, 0);
        SendMessageA(window, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        SendMessageA(window, WM_SETREDRAW, FALSE, 0);
    }
    ext->saved_top = top;
    return 0;
}

int wc_list_invalidate_rows(WcFieldRec *field, int first, int count)
{
    HWND window = list_hwnd(field);
    MwListExt *ext = list_ext(field);
    if (!window || !ext)
        return -2;
    const int top = ext->nest.count > 0 ? ext->saved_top : static_cast<int>(SendMessageA(window, LB_GETTOPINDEX, 0, 0));
    // A first of -1 means all rows shown, including one cut off at the bottom.
    int start = 0, end = ext->visible + 1;
    if (first != -1) {
        // Rows become positions below the top row, and those above it are cut off. With top 10, 6
        // visible rows, first 8 and count 5, start is -2, so count drops to 3 and start to 0: rows
        // 10 to 12 are repainted.
        start = first - top;
        if (start < 0) {
            count += start;
            start = 0;
            if (count <= 0)
                return 0;
        }
        if (start > ext->visible)
            return 0;
        end = std::min(start + count, ext->visible + 1);
    }
    RECT rows{0, start * ext->row_height, ext->item_width, end * ext->row_height};
    if (rows.right <= 0) {
        RECT client{};
        GetClientRect(window, &client);
        rows.right = client.right;
    }
    // While a region is pending the rows are added to it, since the resume would wipe out a plain
    // invalidation.
    if (ext->nest.count > 0 && ext->pending) {
        HRGN add = CreateRectRgnIndirect(&rows);
        CombineRgn(ext->pending, ext->pending, add, RGN_OR);
        DeleteObject(add);
    } else {
        InvalidateRect(window, &rows, TRUE);
    }
    return 0;
}

int wc_list_set_item_selected(WcFieldRec *field, int index, int state)
{
    HWND window = list_hwnd(field);
    if (!window || !list_ext(field))
        return -2;
    if (is_selected(window, index) == (state != 0))
        return 0;
    if (!multiple_selection(window) && !state)
        return 0; // single selection: only a choice acts
    select_row(window, index, state != 0);
    // The list's own repaint of the row is lost at the resume, so the row is added to the pending
    // region by hand.
    if (list_ext(field)->nest.count > 0)
        wc_list_invalidate_rows(field, index, 1);
    return 0;
}

int wc_list_replace_item(WcFieldRec *field, int index, const char *text)
{
    HWND window = list_hwnd(field);
    if (!window || !list_ext(field))
        return -2;
    if (index < 0 || index >= SendMessageA(window, LB_GETCOUNT, 0, 0))
        return 0;
    // A list box has no message to change a text, so the row is deleted and inserted again. That
    // loses its selection, which is why it is noted first and put back afterwards.
    const bool selected = is_selected(window, index);
    const std::string item = trimmed(text);
    SendMessageA(window, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.c_str()));
    if (selected)
        select_row(window, index, true);
    widen_extent(window, item);
    wc_list_invalidate_rows(field, index, 1);
    return 0;
}

int wc_list_insert_delete(WcFieldRec *field, int row, int count, const char *text)
{
    HWND window = list_hwnd(field);
    MwListExt *ext = list_ext(field);
    if (!window || !ext)
        return -2;
    // The row comes in counted from 1: 5 becomes index 4, while 0 and 1 both give 0.
    const int at = std::max(0, row - 1);
    wc_list_redraw_suspend(1, field);
    if (count < 0) {
        // The last top row that still fills the window after the deletion. With 20 rows, 5 deleted
        // and 6 visible it is 9, so a list standing at 12 is scrolled back to 9 before its rows
        // go.
        const int new_top = std::max(0, ext->total + count - ext->visible);
        if (new_top < ext->saved_top)
            wc_list_scroll_to(field, new_top);
        PiObject *object = list_object(field);
        const bool none_in_use = object && object->element && qi_elem_num_occurs(object->element) <= 0;
        if (new_top == 0 && none_in_use) {
            // Nothing left to show: as many empty rows as remain.
            SendMessageA(window, LB_RESETCONTENT, 0, 0);
            // With 3 rows and 1 deleted, 2 blank rows are put in.
            for (int i = 0; i < ext->total + count; i++)
                SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(""));
        } else {
            // The same index each time, because the rows below move up after every deletion.
            for (int i = 0; i < -count; i++)
                SendMessageA(window, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
        }
    } else {
        const std::string item = trimmed(text);
        // Each new row pushes the one before it down; as they share one text, their order makes no
        // difference.
        for (int i = 0; i < count; i++)
            SendMessageA(window, LB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(item.c_str()));
        widen_extent(window, item);
    }
    // The rows after the change have shifted, so more than the changed ones need painting. This
    // comes before the resume, which draws the collected region.
    wc_list_invalidate_rows(field, at, ext->visible + 1);
    wc_list_redraw_suspend(0, field);
    // Updated last because the steps above reckon with the old total.
    ext->total = std::max(0, ext->total + count);
    return 0;
}

} // extern "C"

extern "C" void wc_listboxes_install(WcDriverRoutines *r)
{
    wc_widget_kind_set_routines(3, list_style, list_update, list_release);
    r->wc_list_get_selection = list_get_selection;
}
