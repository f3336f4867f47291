// Option menus (kind 5, a drop-down list) and combo boxes (kind 14, with an edit part) as native
// "combobox" windows: their items from the screen manager's item list, the field's value
// selected among them or shown as an extra item at index 0 until the next fill, the drop-down
// height, the smallest replacement of a combo box's edit text, the requests 0x41a and 0x41b, and
// the notifications a form receives from them.
#include "mswin/win32/wc_choice_win32.h"

#include <algorithm>
#include <string>
#include <vector>

#include "manager/widgets/option_menu.h"
#include "mswin/core/forms/wc_choice_rules.h"
#include "mswin/core/paint/wc_edge3d.h"
#include "mswin/core/driver/wc_widget_kinds.h"
#include "present/core/pi_access.h"
#include "present/core/pi_screens.h"
#include "present/input/pi_caret.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_optmenu.h"
#include "present/objects/pi_array.h"
#include "present/objects/pi_form.h"

namespace {

// Set in OptmenuData::flags while index 0 of the list holds a text that was put there by
// show_extra_item and not by the item source. While it is set, each item of the source sits one
// index higher than in the source's list.
constexpr uint32_t kExtraItem = 0x1;

// The kind's private record, in the table's 20 bytes on 64-bit builds too: the edit part of a
// combo box and its class procedure first (the control-child procedure reads them there), then
// the counts, kept small.
#pragma pack(push, 4)
struct OptmenuData {
    // Found once, when the control is created; stays null for a drop-down list, which has no edit
    // part.
    HWND edit;
    WNDPROC edit_proc;
    // Number of items at the last fill, without the extra item; CB_GETCOUNT gives the number with
    // it.
    int16_t count;
    int8_t rows;   // fixed row count of the item source, 0: as many as items
    uint8_t flags;
};
#pragma pack(pop)
// With 4-byte packing a 64-bit build needs 8 + 8 + 2 + 1 + 1 = 20 bytes, exactly the limit.
// Natural alignment would round this up to 24, and one more field would break the limit too.
static_assert(sizeof(OptmenuData) <= 20, "the widget-kind table's record size");

// The selection remembered when a list closed without a choice.
struct Remembered {
    // One record serves all lists of the process, so it is cleared each time a list opens. The
    // valid flag tells a remembered empty text from nothing remembered.
    bool valid = false;
    int index = -1;
    std::string text;
} remembered;

// Choices made in open lists, for the window log.
int choices_made = 0;

OptmenuData *optmenu_data(WcFieldRec *field) { return field ? static_cast<OptmenuData *>(field->kind_data) : nullptr; }
HWND combo_hwnd(const WcFieldRec *field) { return field ? reinterpret_cast<HWND>(field->window) : nullptr; }
PiObject *combo_object(const WcFieldRec *field) { return field ? static_cast<PiObject *>(field->object) : nullptr; }

// The two low style bits hold the combo box type: 1 simple, 2 drop-down with edit, 3 drop-down
// list. The type is a number and not a set of flags, so it is compared as a whole.
bool has_edit_part(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & 3) != CBS_DROPDOWNLIST; }
bool is_dropped(HWND window) { return SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0) != 0; }

SmScreen *combo_screen(const WcFieldRec *field)
{
    // Null when the object belongs to no array; callers must check before they send anything to
    // the screen manager.
    PiObject *object = combo_object(field);
    return object && object->array ? pi_form_screen(object->array->form) : nullptr;
}

// A combo box writes the chosen item's text into its field.
bool writes_choice(const WcFieldRec *field) { return pi_obj_kind(combo_object(field)) == 14; }

// An option menu that lists its own occurrences: the choice scrolls the field's array.
bool plain_optmenu(const WcFieldRec *field)
{
    PiObject *object = combo_object(field);
    return object && object->element && qi_optmenu_no_source(object->element->widget) &&
           !has_edit_part(combo_hwnd(field));
}

// The field's text, trailing blanks cut; one blank is no text.
std::string field_text(const WcFieldRec *field)
{
    const char *text = pi_elem_text(2, combo_object(field), 0);
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string list_text(HWND window, int index)
{
    // The length excludes the terminating null, hence the extra byte below. A failed request gives
    // an empty string, which the caller cannot tell from an empty item.
    const LRESULT length = SendMessageA(window, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR || length < 0)
        return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    if (SendMessageA(window, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data())) == CB_ERR)
        return std::string();
    return buffer.data();
}

int line_height(const WcFieldRec *field)
{
    HDC dc = reinterpret_cast<HDC>(wc_globals()->display_ic);
    HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, combo_object(field));
    TEXTMETRICA metrics{};
    // The display context is shared, so the font selected for measuring is taken out again before
    // returning. Without a context or metrics the height counts as 16 pixels.
    HGDIOBJ old = dc && font ? SelectObject(dc, font) : nullptr;
    if (!dc || !GetTextMetricsA(dc, &metrics))
        metrics.tmHeight = 16;
    if (old)
        SelectObject(dc, old);
    return metrics.tmHeight;
}

void set_dropdown_rows(WcFieldRec *field, int rows)
{
    HWND window = combo_hwnd(field);
    // An open list is not resized; the next fill or change of the extra item while it is closed
    // sets the height again.
    if (!window || is_dropped(window))
        return;
    const auto *metrics = static_cast<const WcCheckmarkMetrics *>(wc_globals()->checkmark_metrics);
    const int allowance = metrics ? metrics->margin_y : 2 * GetSystemMetrics(SM_CYEDGE);
    const int height = wc_dropdown_height(rows, line_height(field), GetSystemMetrics(SM_CYBORDER), allowance,
                                          GetSystemMetrics(SM_CYSCREEN));
    RECT rect{};
    GetWindowRect(window, &rect);
    // For a combo box the window height given here covers the dropped list as well, so this sets
    // how far the list opens. Position and width stay as they are.
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// The first item equal to the text, case counting, selected; -1 when none.
int select_exact(HWND window, const std::string &text)
{
    // CB_FINDSTRINGEXACT ignores case, so each hit is compared again with case and the search goes
    // on behind it. With items "abc" and "ABC", a search for "ABC" hits index 0, rejects it, then
    // hits and selects index 1.
    int last = -1;
    for (;;) {
        const LRESULT found =
            SendMessageA(window, CB_FINDSTRINGEXACT, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(text.c_str()));
        // The search wraps round at the end of the list, so a hit at or before the last one means
        // that all candidates were seen. Without this test a search for "Abc" in that list would
        // never end.
        if (found == CB_ERR || found <= last)
            return -1;
        if (list_text(window, static_cast<int>(found)) == text) {
            SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
            return static_cast<int>(found);
        }
        last = static_cast<int>(found);
    }
}

void show_extra_item(WcFieldRec *field, const std::string &text)
{
    HWND window = combo_hwnd(field);
    OptmenuData *data = optmenu_data(field);
    if (!window || !data || is_dropped(window))
        return;
    // The former extra item goes first, so that there is at most one and it is always at index 0.
    if (data->flags & kExtraItem)
        SendMessageA(window, CB_DELETESTRING, 0, 0);
    data->flags |= kExtraItem;
    SendMessageA(window, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(window, CB_SETCURSEL, 0, 0);
    // With a fixed row count the height does not depend on the number of items; otherwise the list
    // grows by the row just added.
    if (!data->rows)
        set_dropdown_rows(field, static_cast<int>(SendMessageA(window, CB_GETCOUNT, 0, 0)));
}

void remove_extra_item(WcFieldRec *field)
{
    HWND window = combo_hwnd(field);
    OptmenuData *data = optmenu_data(field);
    if (!window || !data || !(data->flags & kExtraItem) || is_dropped(window))
        return;
    const int count = static_cast<int>(SendMessageA(window, CB_GETCOUNT, 0, 0));
    // An extra item that is alone in the list stays, with its flag, so the control keeps showing
    // the field's value.
    if (count < 2)
        return;
    SendMessageA(window, CB_DELETESTRING, 0, 0);
    // The count was read before the deletion, hence count - 1 rows below.
    data->flags &= ~kExtraItem;
    if (!data->rows)
        set_dropdown_rows(field, count - 1);
}

int optmenu_update(WcFieldRec *field, int created)
{
    HWND window = combo_hwnd(field);
    OptmenuData *data = optmenu_data(field);
    if (!window || !data)
        return 0;
    PiObject *object = combo_object(field);
    // First call for a new window: the record starts empty, and the edit part gets the
    // control-child procedure, with its previous procedure kept in edit_proc for that procedure to
    // read. Later calls skip this; hooking twice would store the hook as its own predecessor.
    if (created) {
        *data = OptmenuData{};
        const auto *procs = static_cast<const WcSubclassProcs *>(wc_globals()->subclass_procs);
        if (has_edit_part(window) && (data->edit = FindWindowExA(window, nullptr, "Edit", nullptr)) && procs &&
            procs->procs[2])
            data->edit_proc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(data->edit, GWLP_WNDPROC, static_cast<LONG_PTR>(procs->procs[2])));
        // Only a control with an edit part accepts drops, and not on a screen that is open in the
        // editor.
        SmScreen *screen = combo_screen(field);
        if (has_edit_part(window) && !(screen && pi_screen_in_editor(screen)))
            wc_drop_target_register(window);
        HFONT font = mw_get_widget_font(WC_FONT_KIND_FIELD, object);
        if (font && font != static_cast<HFONT>(GetStockObject(SYSTEM_FONT)))
            SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    wc_optmenu_fill(field, 0);
    // Stays 0 for a combo box, whose edit part can show a text that is not in the list, so no
    // extra item is added for it.
    int selected = 0;
    const std::string text = field_text(field);
    if (plain_optmenu(field)) {
        // Occurrences count from 1 and list items from 0: occurrence 3 selects index 2. An index
        // outside the list gives CB_ERR and leads to the extra item below.
        const int occurrence = object->element ? qi_elem_occ_no(object->element) : 1;
        selected = static_cast<int>(SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(occurrence - 1), 0));
    } else if (has_edit_part(window)) {
        SetWindowTextA(window, text.c_str());
    } else {
        selected = select_exact(window, text);
    }
    // CB_ERR is -1, the same value select_exact returns for no match, so one test covers both ways
    // of selecting.
    if (selected == CB_ERR)
        show_extra_item(field, text);
    return 0;
}

// Undoes the registration made in optmenu_update. It is installed for kind 14 only, as a drop-down
// list registers no drop target.
void optmenu_release(WcFieldRec *field) { wc_drop_target_revoke(combo_hwnd(field)); }

int show_list(intptr_t open, void *data)
{
    auto *object = static_cast<PiObject *>(data);
    HWND window = combo_hwnd(object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr);
    // Returns -2 when the object has no control window, as set_selection does; success is 1 here
    // and 0 there.
    if (!window)
        return -2;
    SendMessageA(window, CB_SHOWDROPDOWN, open ? TRUE : FALSE, 0);
    return 1;
}

int set_selection(intptr_t index, void *data)
{
    auto *object = static_cast<PiObject *>(data);
    auto *field = object ? static_cast<WcFieldRec *>(object->driver_object) : nullptr;
    HWND window = combo_hwnd(field);
    if (!window)
        return -2;
    SendMessageA(window, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL also copies the item's text into the edit part, so the field's own text is put
    // back after it.
    if (has_edit_part(window))
        SetWindowTextA(window, field_text(field).c_str());
    return 0;
}

// The window log: each option menu's and combo box's field value, as the screen manager holds it.
BOOL CALLBACK log_choice(HWND window, LPARAM data)
{
    // A longer class name is cut to 15 characters and still cannot equal "ComboBox", so the small
    // buffer is enough.
    char name[16] = "";
    GetClassNameA(window, name, sizeof name);
    auto *field = lstrcmpiA(name, "ComboBox") == 0 ? static_cast<WcFieldRec *>(mw_get_prop(window, 0)) : nullptr;
    PiObject *object = combo_object(field);
    if (object && object->element) {
        std::string &out = *reinterpret_cast<std::string *>(data);
        out += "choice." + std::to_string(object->element->field_no) + " class=field kind=" +
               std::to_string(pi_obj_kind(object)) + " chosen=" + std::to_string(choices_made) + " text=\"" +
               field_text(field) + "\"\n";
    }
    return TRUE;
}

BOOL CALLBACK log_choices_of(HWND window, LPARAM data)
{
    // The thread enumeration yields top-level windows only; this one goes down through all their
    // descendants.
    EnumChildWindows(window, log_choice, data);
    return TRUE;
}

void log_choices(std::string &out) { EnumThreadWindows(GetCurrentThreadId(), log_choices_of, reinterpret_cast<LPARAM>(&out)); }

} // namespace

extern "C" {

int wc_optmenu_fill(WcFieldRec *field, int drop)
{
    HWND window = combo_hwnd(field);
    OptmenuData *data = optmenu_data(field);
    if (!window || !data)
        return 0;
    // An open option menu keeps its items, so the indexes under the user's pointer do not change.
    // A combo box is refilled even while open, since its choice is sent as text and not as an
    // index.
    if (is_dropped(window) && !writes_choice(field))
        return data->count;
    PiObject *object = combo_object(field);
    SmWidget *widget = object && object->element ? object->element->widget : nullptr;
    OptionList *list = widget ? sm_optmnu_build_list(widget, 0) : nullptr;
    if (list && list->count > 0) {
        // The reset also drops the selection and the extra item; optmenu_update and
        // wc_optmenu_put_text therefore select again after the fill.
        SendMessageA(window, CB_RESETCONTENT, 0, 0);
        for (int i = 0; i < list->count; i++)
            SendMessageA(window, CB_INSERTSTRING, static_cast<WPARAM>(i),
                         reinterpret_cast<LPARAM>(list->items[i] ? list->items[i] : ""));
        // Capped before the cast: 40000 items would otherwise become a negative count, which
        // callers would take for an empty list.
        data->count = static_cast<int16_t>(std::min(list->count, 32767));
        data->flags &= ~kExtraItem;
        // Limited to what the 8-bit field holds; 0 or less becomes 0, and the height then follows
        // the item count.
        data->rows = static_cast<int8_t>(std::clamp(list->lines, 0, 127));
        set_dropdown_rows(field, data->rows ? data->rows : data->count);
    } else if (drop) {
        // Only an opening list treats an empty source as empty, and the count of 0 makes
        // CBN_DROPDOWN close it again. With drop at 0 the old items and count remain.
        remove_extra_item(field);
        data->count = 0;
    }
    return data->count;
}

void wc_optmenu_put_text(WcFieldRec *field, const char *text)
{
    HWND window = combo_hwnd(field);
    if (!window)
        return;
    std::string s = text ? text : "";
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    // The fill must come before the search, as it replaces the items and would undo the selection.
    wc_optmenu_fill(field, 0);
    if (select_exact(window, s) < 0)
        show_extra_item(field, s);
}

void wc_combo_edit_replace(WcFieldRec *field, const char *text)
{
    HWND window = combo_hwnd(field);
    if (!window || is_dropped(window))
        return;
    HWND edit = FindWindowExA(window, nullptr, "Edit", nullptr);
    if (!edit)
        return;
    // The whole text, however long: a cut copy would misplace the replacement.
    const LRESULT length = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    SendMessageA(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    const std::string wanted = text ? text : "";
    size_t start = 0, old_count = 0, new_count = 0;
    // Without a difference the edit part is not touched at all, so its caret and scroll position
    // stay put.
    if (!wc_edit_replacement(buffer.data(), wanted.c_str(), &start, &old_count, &new_count))
        return;
    // The user's selection is read first because EM_REPLACESEL works on the selection and needs it
    // moved. For "abXd" with start 2, old_count 1 and new_count 1, characters 2 to 3 are selected
    // and replaced by "X", then the former selection is set again by position.
    DWORD sel_start = 0, sel_end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&sel_start), reinterpret_cast<LPARAM>(&sel_end));
    SendMessageA(edit, EM_SETSEL, start, start + old_count);
    const std::string part = wanted.substr(start, new_count);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
    SendMessageA(edit, EM_SETSEL, sel_start, sel_end);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

// Returns 1 for a notification handled here, and 0 for other codes or when the control has no
// window, element or screen.
int wc_optmenu_command(WcFieldRec *field, int code)
{
    HWND window = combo_hwnd(field);
    PiObject *object = combo_object(field);
    SmScreen *screen = combo_screen(field);
    if (!window || !object || !object->element || !screen)
        return 0;
    const int field_no = object->element->field_no;
    switch (code) {
    case CBN_DROPDOWN: {
        remembered = Remembered{};
        pi_activation_reset();
        // For a disabled field the items are not refreshed and the screen manager hears nothing of
        // the opening.
        if (!qi_elem_enabled(object->element))
            return 1;
        if (screen != pi_current_screen())
            pi_put_pkt_4132(screen);
        if (wc_optmenu_fill(field, 1) > 0) {
            pi_optmenu_dropdown(object, 1);
        } else {
            // Posted and not sent: this notification comes before the list is shown, so a close
            // carried out now would have nothing to close.
            PostMessageA(window, CB_SHOWDROPDOWN, FALSE, 0);
            pi_put_pkt_4131_at(screen, field_no, 0, 15);
        }
        return 1;
    }
    case CBN_CLOSEUP:
        // The mouse capture is given up before the screen manager is told that the list is closed,
        // so its reaction does not run with the mouse still bound to this control.
        if (GetCapture() == window)
            ReleaseCapture();
        pi_optmenu_dropdown(object, 0);
        return 1;
    case CBN_SELENDOK: {
        const int index = static_cast<int>(SendMessageA(window, CB_GETCURSEL, 0, 0));
        if (plain_optmenu(field)) {
            // An option menu of its own occurrences sends an occurrence number counted from 1:
            // list index 2 goes out as 3.
            pi_put_pkt_4130(screen, field_no, index + 1, 0);
        } else {
            // A remembered text wins over the current selection, even when it is empty. With
            // neither, no text is sent, but the steps after it still run.
            const std::string text = remembered.valid ? remembered.text : index >= 0 ? list_text(window, index) : "";
            if (remembered.valid || index >= 0)
                pi_put_pkt_4134(screen, field_no, 0, text.c_str());
        }
        remembered = Remembered{};
        pi_optmenu_selected(object);
        choices_made++;
        return 1;
    }
    case CBN_SELENDCANCEL:
        // Only a list that is still open has a selection worth keeping; otherwise whatever was
        // remembered before is dropped.
        if (is_dropped(window)) {
            remembered.valid = true;
            remembered.index = static_cast<int>(SendMessageA(window, CB_GETCURSEL, 0, 0));
            remembered.text = remembered.index >= 0 ? list_text(window, remembered.index) : std::string();
            // An empty or unreadable item counts as no index, yet the record stays valid with an
            // empty text.
            if (remembered.text.empty() && remembered.index >= 0)
                remembered.index = -1;
        } else {
            remembered = Remembered{};
        }
        return 1;
    default: return 0;
    }
}

void wc_optmenus_install(WcDriverRoutines *r)
{
    wc_widget_kind_set_routines(5, nullptr, optmenu_update, nullptr);
    wc_widget_kind_set_routines(14, nullptr, optmenu_update, optmenu_release);
    r->wc_optmenu_show_list = show_list;
    r->wc_optmenu_set_selection = set_selection;
    // The log source is added once however often the routines are installed; a failed attempt
    // leaves the flag false, so the next install tries again.
    static bool logged = false;
    if (!logged)
        logged = wc_gui_log_add_source(log_choices) == 0;
}

void wc_choice_widgets_install(WcDriverRoutines *r)
{
    wc_buttons_install(r);
    wc_optmenus_install(r);
    wc_listboxes_install(r);
    wc_texts_install();
    wc_sliders_install();
}

} // extern "C"
