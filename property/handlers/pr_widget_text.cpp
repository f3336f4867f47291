// The plain widget properties: texts kept in the widget's edit list, the name, the hidden
// state, the status-line text, the password character, the popup menu script, tab stops,
// help screens, default and cancel push buttons, the list-box selection type, and the border
// and title of multi-line texts, list boxes and widgets of type 13. Also the small answers
// and the element choice that every widget handler file shares (pr_widget.h).
#include "property/handlers/pr_widget.h"

#include "screen/arrays/array_scroll.h"
#include "foundation/options/manager_flags.h"
#include "screen/objects/manager_slots.h"
#include "property/core/manager_slots.h"
#include "screen/display/display_marks.h"
#include "screen/field/field_array.h"
#include "screen/field/field_ref.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "vnt/pi_driver.h"
#include "vnt/sm_memory.h"
#include "vnt/pi_changes.h"

#include <cstring>
#include <string>

namespace {

// Handlers here take a PropRequest, find its widget with pr_widget, and read or change state kept
// in the widget's edit list, its extension chain or the screen that owns it. Getters put their
// result into the request through the pr_answer functions and return 0, while a refusal comes back
// as a PR_E code. Values that share one edit, such as the border parts or the two tab-stop
// targets, are read together, changed in one part and written back together. Where a change
// affects how a widget looks, the setter may also mark the display or tell the running driver.
constexpr int kMinKey = 2, kMaxKey = 3, kPasswordKey = 97;
constexpr int kHelpKey = 9, kAutoHelpKey = 23, kItemKey = 20, kAutoItemKey = 24;
constexpr int kPopupKey = 18;
constexpr int kBorderKey = 17;
// The help setter stores a length byte, a key byte, the text and its terminator, so 252 characters
// make 255, the largest count the length byte can hold.
constexpr int kTextLimit = 252;
// The title check uses >=, so the longest accepted title has 250 characters, whereas kTextLimit is
// compared with > and is itself an accepted length.
constexpr int kTitleLimit = 251;
constexpr int kPopupScope = 4;

// A stored text of at most length bytes, cut at its terminator.
std::string stored_text(const unsigned char *data, int length)
{
    int n = 0;
    // The length is tested before the byte is read, so data without a terminator is not read past
    // its end. Five bytes holding "abc", a zero and one more byte give "abc".
    while (n < length && data[n])
        n++;
    return std::string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(n));
}

// An absent edit and an edit with empty text both return an empty string. Callers that must tell
// them apart, such as the help handlers, pass present.
std::string edit_string(SmWidget *widget, int key, bool *present = nullptr)
{
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, key, -1, 1, &length);
    if (present)
        *present = data != nullptr;
    return data ? stored_text(data, length) : std::string();
}

// An empty text goes to edit_put as a null pointer, the same form write_border uses for an absent
// border. Any negative answer is reported as PR_E_MALLOC.
int store_string(SmWidget *widget, int key, const std::string &text)
{
    int answer = text.empty() ? edit_put(widget, key, -1, 0, nullptr, 0)
                              : edit_put(widget, key, -1, 0, text.c_str(), 0);
    return answer < 0 ? PR_E_MALLOC : 0;
}

bool admits(PropRequest *request)
{
    // The remainder keeps the shift below the 32 bits of the mask. Type 13 tests bit 13, and a
    // type 45 would test that same bit.
    int type = pr_widget(request)->type % 32;
    return request->desc && (request->desc->mask & (1u << type));
}

bool is_grid_column(const SmWidget *widget) { return pr_widget_grid(widget) != nullptr; }

// The hidden-state bits: 0x8000 hidden, both bits the second hidden state.
int hidden_state(const SmWidget *widget)
{
    // The second bit counts only together with the hidden bit; on its own it still gives state 0.
    if (!(widget->ext_mask & WIDGET_HIDDEN))
        return 0;
    return (widget->ext_mask & WIDGET_HIDDEN_SECOND) ? 2 : 1;
}

} // namespace

int pr_answer_int(PropRequest *request, int value)
{
    request->type = PR_TYPE_INT;
    request->ival = value;
    return 0;
}

int pr_answer_flag(PropRequest *request, bool value)
{
    request->type = PR_TYPE_FLAG;
    request->ival = value ? 1 : 0;
    return 0;
}

// The text is copied into the scratch buffer, so callers may pass the c_str of a local string that
// ends with their return. Text that does not fit is cut at SM_SCRATCH_SIZE - 1 characters, and a
// null text is answered as a null sval.
int pr_answer_str(PropRequest *request, const char *text)
{
    request->type = PR_TYPE_STR;
    if (!text) {
        request->sval = nullptr;
        return 0;
    }
    char *buffer = sm_scratch_buf();
    std::snprintf(buffer, SM_SCRATCH_SIZE, "%s", text);
    request->sval = buffer;
    return 0;
}

bool pr_widget_wrapped(const SmWidget *widget)
{
    // The first element's flag stands for the whole widget. A null widget or one without elements
    // counts as not wrapped.
    return widget && widget->first && (widget->first->bits[1] & 0x40);
}

// A non-null answer is also the test for being a grid column, which is_grid_column relies on. The
// grid is reached through the widget's extension record.
SmArea *pr_widget_grid(const SmWidget *widget)
{
    auto *column = reinterpret_cast<GridColumnMember *>(ext_find(widget->head.ext, EXT_GRID_COLUMN));
    return column ? column->grid : nullptr;
}

// Occurrence 0 means the first element. Otherwise the number is either a 1-based element position,
// when the request names an element, or an occurrence that sm_occ_to_elem turns into such a
// position. Null covers a widget without elements and a position outside 1 to element_count, so
// callers must test for it.
SmElement *pr_request_element(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (!widget->first || widget->element_count == 0)
        return nullptr;
    int n = request->occurrence;
    if (n == 0)
        return widget->first;
    if (pr_element_id(request))
        return n >= 1 && n <= widget->element_count ? widget->first + (n - 1) : nullptr;
    int element = sm_occ_to_elem(n, widget->first);
    return element >= 1 && element <= widget->element_count ? widget->first + (element - 1)
                                                            : nullptr;
}

// This is the opposite direction to pr_request_element: an element position becomes an occurrence
// number. Occurrence 0 and numbers that are already occurrences pass through unchecked, and -1
// marks an element position out of range.
int pr_request_occurrence(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int n = request->occurrence;
    if (n == 0 || !pr_element_id(request))
        return n;
    if (n < 1 || n > widget->element_count || !widget->first)
        return -1;
    return element_occ_no(widget->first + (n - 1));
}

int pr_widget_edit_text_get(PropRequest *request)
{
    // This test must come first, because it also refuses a request without a descriptor, and the
    // key is read from that descriptor next.
    if (!admits(request))
        return PR_E_PROP;
    int key = request->desc->param;
    if ((key == kMinKey || key == kMaxKey || key == kPasswordKey) && pr_widget_wrapped(pr_widget(request)))
        return PR_E_PROP;
    return pr_edit_text_get(request);
}

int pr_wt_status_text_set(PropRequest *request)
{
    int answer = pr_edit_text_set(request);
    // The message line is cleared whether or not the text was stored, and the caller still gets
    // the answer of the store.
    manager_msgline_clear();
    return answer;
}

int pr_wt_password_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (pr_pi_running() && widget->first) {
        // Every occurrence is shown again, with or without masking.
        PiElementChange data{nullptr, -1, -1};
        if (!widget->scroll) {
            for (int i = 0; i < widget->element_count; i++) {
                data.element = widget->first + i;
                pr_pi_request(PI_CTL_FIELD_CHANGED, 0, &data);
            }
        } else {
            // With first_shown 4, three elements and ten occurrences in use, 1 to 3 and 7 to 10
            // are sent by number with the first element as carrier, while 4 to 6 are sent through
            // their own elements with number 0.
            int first_shown = widget->scroll->store.first_displayed;
            int in_use = widget_num_occurs(widget);
            data.element = widget->first;
            for (int occ = 1; occ < first_shown; occ++)
                pr_pi_request(PI_CTL_FIELD_CHANGED, occ, &data);
            for (int i = 0; i < widget->element_count; i++) {
                data.element = widget->first + i;
                pr_pi_request(PI_CTL_FIELD_CHANGED, 0, &data);
            }
            data.element = widget->first;
            for (int occ = first_shown + widget->element_count; occ <= in_use; occ++)
                pr_pi_request(PI_CTL_FIELD_CHANGED, occ, &data);
        }
    }
    const char *text = request->sval ? request->sval : "";
    // Just the first character is kept, so "*x" is stored as "*". A leading space becomes an empty
    // text.
    char one[2] = {text[0] == ' ' ? '\0' : text[0], '\0'};
    request->sval = one;
    int answer = pr_edit_text_set(request);
    // The request must not keep pointing at the local array, which ends with this function.
    request->sval = "";
    display_mark_widget(widget);
    return answer;
}

int pr_wt_popup_script_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    // The old name has to be read before the new text is stored over it, because it is needed
    // later both to unload the old script and to put the name back on failure.
    std::string old_name = edit_string(widget, kPopupKey);
    std::string new_name = request->sval ? request->sval : "";
    if (int answer = pr_edit_text_set(request))
        return answer;
    if (sm_suppress_flag)
        return 0; // named only: loaded later
    // The script is loaded for the field's popup scope: the widget's screen current and its
    // first element the current element while it loads.
    SmScreen *screen = widget->head.owner;
    PrScreenGuard guard(widget);
    SmElement *element = screen->current_element;
    screen->current_element = widget->first;
    int failed = new_name.empty() ? 0 : manager_mnscript_load(kPopupScope, new_name.c_str());
    // The old script is unloaded after the new one has loaded, so a failed load leaves the old
    // script in place and its name is written back below.
    if (!failed && !old_name.empty())
        manager_mnscript_unload(kPopupScope, old_name.c_str());
    // The current element is restored before the result is examined, so the failure path leaves
    // the screen's selection as it was too.
    screen->current_element = element;
    if (failed) {
        store_string(widget, kPopupKey, old_name);
        return PR_E_PROP_VAL;
    }
    return 0;
}

int pr_wt_name_get(PropRequest *request) { return pr_name_get(request); }

int pr_wt_name_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    return pr_name_set(request, widget->head.owner, widget);
}

int pr_wt_hidden_get(PropRequest *request) { return pr_answer_int(request, hidden_state(pr_widget(request))); }

int pr_wt_hidden_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (int error = pr_range_check(request, 0, 2))
        return error;
    // A widget in the second hidden state can be changed only while its screen has SCR_EDITING
    // set; otherwise even a valid value is refused.
    if (hidden_state(widget) == 2 && !(widget->head.owner->flags & SCR_EDITING))
        return PR_E_PROP_VAL;
    manager_widget_hidden(widget, request->ival);
    return 0;
}

namespace {

// A tab-stop record: primary target, optionally "|" and an alternate.
void split_targets(const std::string &text, std::string *primary, std::string *alternate)
{
    std::size_t bar = text.find('|');
    *primary = bar == std::string::npos ? text : text.substr(0, bar);
    *alternate = bar == std::string::npos ? std::string() : text.substr(bar + 1);
}

bool alternate_stop(int prop) { return prop == PR_ALT_NEXT_TAB_STOP || prop == PR_ALT_PREV_TAB_STOP; }

} // namespace

int pr_wt_tab_stop_get(PropRequest *request)
{
    std::string primary, alternate;
    split_targets(edit_string(pr_widget(request), request->desc->param), &primary, &alternate);
    return pr_answer_str(request, alternate_stop(request->prop) ? alternate.c_str() : primary.c_str());
}

// Both targets share one edit, so the stored pair is split, one half replaced and the result
// joined again. With "A|B" stored, setting the alternate to "C" writes "A|C".
int pr_wt_tab_stop_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int key = request->desc->param;
    std::string primary, alternate;
    split_targets(edit_string(widget, key), &primary, &alternate);
    (alternate_stop(request->prop) ? alternate : primary) = request->sval ? request->sval : "";
    // An alternate without a primary moves into the primary's place: clearing the primary of "A|B"
    // stores "B", and the alternate then reads as empty.
    if (primary.empty()) {
        primary = alternate;
        alternate.clear();
    }
    std::string text = alternate.empty() ? primary : primary + "|" + alternate;
    // The limit applies to the joined text with its bar: 150 and 101 characters make 252 and pass,
    // one more is refused and the stored pair stays unchanged.
    if (text.size() > kTextLimit)
        return PR_E_ERROR;
    return store_string(widget, key, text);
}

namespace {

// Picks the two edit keys under which one name may be stored, 9 and 23 for help or 20 and 24 for
// items. The return value tells whether the property is the automatic flag rather than the name.
bool help_pair(int prop, int *plain, int *automatic)
{
    bool help = prop == PR_HELP_SCREEN || prop == PR_AUTO_HELP;
    *plain = help ? kHelpKey : kItemKey;
    *automatic = help ? kAutoHelpKey : kAutoItemKey;
    return prop == PR_AUTO_HELP || prop == PR_AUTO_ITEM;
}

} // namespace

int pr_wt_help_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int plain, automatic;
    bool flag = help_pair(request->prop, &plain, &automatic);
    if (plain == kItemKey && pr_widget_wrapped(widget))
        return PR_E_PROP;
    bool present = false;
    if (flag) {
        edit_string(widget, automatic, &present);
        return pr_answer_flag(request, present);
    }
    std::string name = edit_string(widget, plain, &present);
    // The name may be stored under either key, so the automatic edit is tried when there is no
    // plain one.
    if (!present)
        name = edit_string(widget, automatic);
    return pr_answer_str(request, name.c_str());
}

int pr_wt_help_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    int plain, automatic;
    bool flag = help_pair(request->prop, &plain, &automatic);
    bool has_plain = false, has_auto = false;
    std::string plain_name = edit_string(widget, plain, &has_plain);
    std::string auto_name = edit_string(widget, automatic, &has_auto);
    if (flag) {
        // The key byte of the record changes in place; without a record nothing changes.
        if (!has_plain && !has_auto)
            return 0;
        // Switching the flag keeps the name and changes its key: "HELP1" under key 9 is written
        // under key 23 when the flag is turned on. If both edits exist, the plain name wins.
        std::string name = has_plain ? plain_name : auto_name;
        int key = request->ival ? automatic : plain;
        unsigned char records[EDIT_RECORD_MAX + 1];
        records[0] = static_cast<unsigned char>(name.size() + 3);
        records[1] = static_cast<unsigned char>(key);
        std::memcpy(records + 2, name.c_str(), name.size() + 1);
        records[name.size() + 3] = 0;
        return edit_set_paired(widget, plain, records) < 0 ? PR_E_MALLOC : 0;
    }
    std::string name = request->sval ? request->sval : "";
    if (name.empty())
        return edit_set_paired(widget, plain, reinterpret_cast<const unsigned char *>("")) < 0 ? PR_E_MALLOC : 0;
    if (name.size() > kTextLimit)
        return PR_E_ERROR;
    // A new name stays under the key already in use, so renaming an automatic help screen keeps it
    // automatic. Without a stored record the plain key is used.
    int key = has_plain ? plain : has_auto ? automatic : plain;
    unsigned char records[EDIT_RECORD_MAX + 1];
    // For "abc" the record is 6 bytes: this length, the key, three letters and their terminator.
    // The zero written at index 6 follows the record and ends the list.
    records[0] = static_cast<unsigned char>(name.size() + 3);
    records[1] = static_cast<unsigned char>(key);
    std::memcpy(records + 2, name.c_str(), name.size() + 1);
    records[name.size() + 3] = 0;
    return edit_set_paired(widget, plain, records) < 0 ? PR_E_MALLOC : 0;
}

namespace {

// The screen records each role as a field number and an occurrence, so a widget holds it only
// through its first element's field and occurrence 1.
bool holds_role(SmWidget *widget, int field, int occurrence)
{
    return widget->first && field == widget->first->field_no && occurrence == 1;
}

int redraw_buttons(int kind, void *object, void *)
{
    if (kind != SM_OBJ_WIDGET)
        return 0;
    auto *widget = static_cast<SmWidget *>(object);
    if (widget->type != WT_PUSH_BUTTON)
        return 0;
    for (int i = 0; i < widget->element_count; i++) {
        SmElement *element = widget->first + i;
        pr_pi_request(PI_CTL_ELEM_FLAGS_CHANGED, 0, element);
    }
    return 0;
}

} // namespace

int pr_wt_default_cancel_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    SmScreen *screen = widget->head.owner;
    bool is_default = holds_role(widget, screen->default_button_field, screen->default_button_occ);
    bool is_cancel = holds_role(widget, screen->cancel_button_field, screen->cancel_button_occ);
    // The answers are 1 for both roles, 2 for default alone, 3 for cancel alone and 0 for neither;
    // the setter takes the same numbers.
    return pr_answer_int(request, is_default && is_cancel ? 1 : is_default ? 2 : is_cancel ? 3 : 0);
}

int pr_wt_default_cancel_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    SmScreen *screen = widget->head.owner;
    int value = request->ival;
    if (value < 0 || value > 3 || !widget->first)
        return PR_E_PROP_VAL;
    int field = widget->first->field_no;
    bool is_default = holds_role(widget, screen->default_button_field, screen->default_button_occ);
    bool is_cancel = holds_role(widget, screen->cancel_button_field, screen->cancel_button_occ);
    bool want_default = value == 1 || value == 2;
    bool want_cancel = value == 1 || value == 3;
    // A role is cleared only if this widget holds it, so setting 0 on an ordinary button leaves
    // another button's role alone. Going from 2 to 3 clears default here and sets cancel below.
    if (is_default && !want_default)
        manager_default_button_clear(screen);
    if (is_cancel && !want_cancel)
        manager_cancel_button_clear(screen);
    if (want_default && !is_default && manager_default_button_set(screen, field, 1) < 0)
        return PR_E_MALLOC;
    if (want_cancel && !is_cancel && manager_cancel_button_set(screen, field, 1) < 0)
        return PR_E_MALLOC;
    // The whole screen is walked because a role that moves here also changes the button that held
    // it before.
    if (pr_pi_running())
        screen_walk_objects(screen, redraw_buttons, nullptr);
    return 0;
}

// The presence of the style record is the whole state: 3 with it, 2 without it.
int pr_wt_listbox_type_get(PropRequest *request)
{
    return pr_answer_int(request, ext_find(pr_widget(request)->head.ext, EXT_LISTBOX_STYLE) ? 3 : 2);
}

// Only the value 3 adds the record. Other values act like 2 and remove it if it is there, and no
// range check is made here.
int pr_wt_listbox_type_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (request->ival == 3) {
        if (!ext_get_or_add(widget, EXT_LISTBOX_STYLE, sizeof(ExtRecord) + 8))
            return PR_E_MALLOC;
    } else if (ext_find(widget->head.ext, EXT_LISTBOX_STYLE)) {
        ext_detach(widget, EXT_LISTBOX_STYLE, true);
    }
    return 0;
}

namespace {

// Edit 17: style byte, a second byte, the title text.
struct Border {
    bool present = false;
    int style = 0;
    int second = 0;
    std::string title;
};

Border read_border(SmWidget *widget)
{
    Border border;
    int length = 0;
    const unsigned char *data = edit_find_nth(widget->head.ext, kBorderKey, -1, 1, &length);
    if (!data)
        return border;
    border.present = true;
    // A record may be shorter than its full layout: a missing style or second byte reads as 0 and
    // a missing title as empty.
    border.style = length > 0 ? data[0] : 0;
    border.second = length > 1 ? data[1] : 0;
    if (length > 2)
        border.title = stored_text(data + 2, length - 2);
    return border;
}

// Writes the complete record, or passes null data when present is false. The driver is told only
// after the edit has been stored, so a failure returns before any notice goes out.
int write_border(SmWidget *widget, const Border &border)
{
    display_mark_widget(widget);
    int answer;
    if (!border.present) {
        answer = edit_put(widget, kBorderKey, -1, 0, nullptr, 0);
    } else {
        unsigned char data[EDIT_RECORD_MAX];
        data[0] = static_cast<unsigned char>(border.style);
        data[1] = static_cast<unsigned char>(border.second);
        std::memcpy(data + 2, border.title.c_str(), border.title.size() + 1);
        // The 3 counts the style byte, the second byte and the title's terminator, so the title
        // "Log" gives 6 bytes.
        answer = edit_put(widget, kBorderKey, -1, 0, data, static_cast<int>(border.title.size() + 3));
    }
    display_mark_widget(widget);
    if (answer < 0)
        return PR_E_MALLOC;
    if (pr_pi_running()) {
        PiKindObject which{SM_OBJ_WIDGET, widget};
        pr_pi_request(PI_CTL_PROP_CHANGED_KIND, 0, &which);
    }
    return 0;
}

} // namespace

int pr_wt_border_get(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    if (is_grid_column(widget))
        return PR_E_PROP;
    Border border = read_border(widget);
    if (request->prop == PR_BORDER)
        return pr_answer_flag(request, border.present);
    // Style and title exist only inside a border record, so without one they are refused.
    // PR_BORDER was answered above, since absence is a valid value for it.
    if (!border.present)
        return PR_E_PROP;
    if (request->prop == PR_TITLE)
        return pr_answer_str(request, border.title.c_str());
    return pr_answer_int(request, border.style);
}

int pr_wt_border_set(PropRequest *request)
{
    SmWidget *widget = pr_widget(request);
    Border border = read_border(widget);
    switch (request->prop) {
    case PR_BORDER:
        if (request->ival && !border.present) {
            // A new border starts with style 1 and no title. Style and title live in the record
            // that turning the border off drops, so they do not come back when it is turned on
            // again.
            border = Border{true, 1, 0, ""};
        } else if (!request->ival) {
            border.present = false;
        } else {
            // Turning on a border that is already there must not reach the write, and keeps its
            // style and title.
            return 0;
        }
        break;
    case PR_TITLE: {
        std::string text = request->sval ? request->sval : "";
        if (text.size() >= kTitleLimit)
            return PR_E_PROP_VAL;
        border.title = text;
        break;
    }
    default:
        if (request->ival < 0 || request->ival > 9)
            return PR_E_PROP_VAL;
        border.style = request->ival;
        break;
    }
    return write_border(widget, border);
}
