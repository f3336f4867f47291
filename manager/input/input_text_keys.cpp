// Key handler of text fields, and the steps the handlers of every field kind share: leaving a
// field for a motion key, typing a character, the select-on-entry test and the cursor helpers.
//
// The cursor of the current field is the screen's cursor column; its data position is that less
// the field's column plus the field's shift. Text is changed by building the whole new field text
// and writing it through the field layer, so that the store, the change hook and the
// presentation layer hear of it as of any other write.
#include <cstring>
#include <string>

#include "manager/input/arrow_keys.h"
#include "manager/input/edit_modes.h"
#include "manager/grid/grid_events.h"
#include "manager/messages/help_screens.h"
#include "manager/input/input_loop.h"
#include "manager/input/motion.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/ext_chain.h"
#include "screen/rules/rules.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_field.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"

namespace {

constexpr int kEditReturnKey = 39;   // the key a field or button returns (two bytes, high first)
constexpr int kEventInsDel = 7;      // the screen-event hook's say on INSL and DELL

SmElement *current_element()
{
    return sm_cur_screen ? sm_cur_screen->current_element : nullptr;
}

int shift_of(const SmWidget *widget)
{
    auto *record = reinterpret_cast<const ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    return record ? record->offset : 0;
}

bool right_justified(const SmElement *element) { return (element->bits[2] & B2_RTJUST) != 0; }
bool no_autotab(const SmElement *element) { return (element->bits[1] & B1_NOTAB) != 0; }

std::string element_text(const SmElement *element)
{
    int length = widget_length(element->widget);
    std::string text(element->data, static_cast<size_t>(length));
    return text;
}

// Writes the field's new text as shown. A masked field's data is its data characters alone:
// the literals are taken out here, and writing merges them in again at their places.
int write_text(SmElement *element, const std::string &text)
{
    if (const char *mask = element_edit_mask(element)) {
        std::string data(text.size(), ' ');
        mask_strip(mask, text.c_str(), data.data(), static_cast<int>(text.size()), right_justified(element));
        return element_put_text(element, data.c_str());
    }
    return element_put_text(element, text.c_str());
}

bool enterable(const SmElement *element, int position) { return element_char_ok(element, position) == 0; }

// A character typed on the last place of a field: the terminal's cursor cannot go past it, yet
// the user's place is after it, so a BKSP read next takes that character away, not the one
// before it. (A window system draws its own caret: there BKSP keeps to the cursor.)
struct TypedAtEnd {
    const SmScreen *screen = nullptr;
    const SmElement *element = nullptr;
    int position = -1;
    long serial = -1; // the key serial of the character
};
TypedAtEnd typed_at_end;

// A value the field's check refused as the cursor tried to leave: the field shows it selected, so
// that a new value typed replaces it, but a BKSP read next mends it, taking one character (the
// last typed), not the whole value.
TypedAtEnd refused_value;

bool just_typed_at_end(const SmElement *element, int position)
{
    return !pi_control_installed() && typed_at_end.serial == sm_input_key_serial() - 1 &&
           typed_at_end.screen == sm_cur_screen && typed_at_end.element == element &&
           typed_at_end.position == position;
}

int first_enterable(const SmElement *element)
{
    const int length = widget_length(element->widget);
    int position = 0;
    while (position < length - 1 && !enterable(element, position))
        position++;
    return position;
}

int last_enterable(const SmElement *element)
{
    int position = widget_length(element->widget) - 1;
    while (position >= 0 && !enterable(element, position))
        position--;
    return position;
}

// Clears the field for a typed key when its contents are shown selected: to one blank with a
// null edit, else in character mode. Entered with a click, from the cursor on (a click at its
// start has the text replaced); entered by a key, the whole text (the cursor may stand at the
// field's entry place or at the end of its data), and a left-justified field's typing starts
// at its start.
void clear_selected_contents(SmElement *element)
{
    if (edit_find(element->widget->head.ext, NULLFLD)) {
        write_text(element, " ");
        return;
    }
    const bool right = right_justified(element);
    const bool clicked = sm_input_entry_key() == MOUS;
    FieldRef ref;
    fref_init(&ref);
    if (fref_of_element(&ref, element, 0, FREF_WRITE)) {
        char work[257];
        const int from = clicked ? sm_input_cursor_pos() : 0;
        fref_clear_text(&ref, from < 0 ? 0 : from, work, 0);
    }
    fref_release(&ref, 0);
    element = current_element();
    if (!right && !clicked && element) {
        int first = 0;
        const int length = widget_length(element->widget);
        while (first < length - 1 && !enterable(element, first))
            first++;
        sm_fld_set_cursor_col(element, first);
    }
}

int edit_return_key(const SmElement *element)
{
    int length = 0;
    const unsigned char *data = edit_find_sub(element->widget->head.ext, kEditReturnKey, -1, &length);
    if (!data || length < 2)
        return 0;
    return (data[0] << 8) | data[1];
}

int text_delete(InputKey *k)
{
    SmElement *element = current_element();
    if (sm_input_protection() & PROT_ENTRY)
        return IN_REFUSED;
    const bool mending = k->key == BKSP && sm_input_entered() && refused_value.element == element &&
                         refused_value.screen == sm_cur_screen && refused_value.serial == sm_input_key_serial() - 1;
    refused_value = TypedAtEnd{};
    if (mending) {
        sm_input_clear_entered();
        const int at = sm_input_cursor_pos();
        // On the last place of a full field the user's place is after the character there.
        if (!right_justified(element) && at == last_enterable(element) && element->data[at] != ' ' && element->data[at] != '\0')
            typed_at_end = TypedAtEnd{sm_cur_screen, element, at, sm_input_key_serial() - 1};
    }
    if (sm_fld_select_on_entry())
        clear_selected_contents(element);
    sm_input_clear_entered();
    bool taken = false;
    int deleted = sm_fld_delete_selection();
    if (deleted == 0)
        return IN_REFUSED;
    element = current_element();
    if (!element)
        return IN_HANDLED;
    if (deleted > 0)
        taken = true;
    else if (pi_control_installed() && pi_control(PI_CTL_EDIT_SYNC, k->key, element) != 0)
        taken = true;
    const bool right = right_justified(element);
    const int length = widget_length(element->widget);
    int position = sm_input_cursor_pos();
    bool stepped = false;
    if (!sm_insert_mode() && right && position < length - 1 && position > 0) {
        position--;
        stepped = true;
    }
    if (k->key == BKSP && (taken || !just_typed_at_end(element, position))) {
        int earlier = position - 1;
        while (earlier >= 0 && !enterable(element, earlier))
            earlier--;
        if (earlier < 0)
            return IN_HANDLED;
        position = earlier;
        if (!right)
            sm_fld_set_cursor_col(element, position);
    }
    if (taken)
        return IN_HANDLED;
    if (!enterable(element, position))
        return IN_REFUSED;
    std::string text = element_text(element);
    input_delete_char(element, text, position);
    write_text(element, text);
    element = current_element();
    if (!element)
        return IN_HANDLED;
    if (right) {
        int after = position + (stepped ? 2 : 1);
        while (after < length && !enterable(element, after))
            after++;
        sm_fld_set_cursor_col(element, after < length ? after : position);
    } else {
        sm_fld_set_cursor_col(element, position);
    }
    return IN_HANDLED;
}

int text_insdel(InputKey *k)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = current_element();
    int failed = sm_input_field_exit(k->key, K_INSDEL, 0);
    if (failed < 0)
        return failed;
    screen = sm_cur_screen;
    element = current_element();
    if (!screen || !element)
        return IN_DROPPED;
    const int field_no = element->field_no;
    int occurrence = element_shown_occurrence(element);
    const int position = sm_input_cursor_pos();
    if (sm_input_protection() & (PROT_ENTRY | PROT_CLEAR)) {
        if (!sm_screen_event_hook ||
            sm_screen_event(kEventInsDel, k->key, field_no, 0, element) == 0)
            return IN_REFUSED;
    }
    int maximum = sm_max_occur(field_no);
    if (k->key == INSL) {
        // An array that holds its maximum takes no row: the key is refused with the reason,
        // not only the bell.
        if (sm_o_ioccur(field_no, occurrence, 1) == 0 && maximum > 1) {
            std::string text = sm_msg_get(SM_NO_ROOM_FOR_ROW);
            if (std::size_t at = text.find("%s"); at != std::string::npos)
                text.replace(at, 2, std::to_string(maximum));
            sm_input_refused_because(text.c_str());
            return IN_REFUSED;
        }
    } else {
        sm_o_doccur(field_no, occurrence, 1);
    }
    if (maximum > 0 && occurrence > maximum)
        occurrence = maximum;
    // A new occurrence is empty: typing starts at its start, not at the column the cursor had in
    // the occurrence it pushed down (a digits field refuses a digit after blanks).
    const bool at_start = k->key == INSL || position < 0;
    rules_goto(field_no, occurrence, at_start ? RULES_ENTRY_POSITION : position);
    return IN_HANDLED;
}

} // namespace

int sm_input_cursor_pos(void)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = current_element();
    if (!element)
        return -1;
    (void)screen;
    int offset = element->widget->cursor_offset;
    if (offset < 0)
        offset = 0;
    return offset + shift_of(element->widget);
}

int sm_fld_data_end(const SmElement *element, int position)
{
    const int length = widget_length(element->widget);
    const char *data = element->data;
    if (position < 0 || position >= length)
        return position;
    if (!right_justified(element)) {
        for (int i = position; i < length; i++)
            if (data[i] != ' ')
                return position;
        int end = position;
        while (end > 0 && data[end - 1] == ' ')
            end--;
        return end;
    }
    for (int i = 0; i < position; i++)
        if (data[i] != ' ')
            return position;
    int start = position;
    while (start < length - 1 && data[start + 1] == ' ')
        start++;
    return start;
}

void sm_fld_cursor_to_end(void)
{
    SmElement *element = current_element();
    if (!element)
        return;
    int position = sm_input_cursor_pos();
    int end = sm_fld_data_end(element, position);
    if (end != position)
        sm_fld_set_cursor_col(element, end);
}

void sm_fld_set_cursor_col(SmElement *element, int position)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !element)
        return;
    SmWidget *widget = element->widget;
    const int length = widget_length(widget);
    if (position > length - 1)
        position = length - 1;
    if (position < 0)
        position = 0;
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    if (shift) {
        // The field shifts until the position is in view.
        int shown = widget->length;
        int limit = length - shown;
        int wanted = shift->offset;
        if (position < wanted)
            wanted = position;
        else if (position > wanted + shown - 1)
            wanted = position - shown + 1;
        if (wanted > limit)
            wanted = limit < 0 ? 0 : limit;
        if (wanted != shift->offset)
            sm_oshift(element->field_no, wanted - shift->offset);
        position -= shift->offset;
    }
    motion_place_cursor(screen, element, position);
}

bool sm_fld_select_on_entry(void)
{
    SmElement *element = current_element();
    if (!element)
        return false;
    switch (element->widget->type) {
    case WT_FIELD: case WT_SINGLE_LINE_TEXT: case WT_MULTILINE_TEXT: case WT_COMBO_BOX: break;
    default: return false;
    }
    const int length = widget_length(element->widget);
    bool blank = true;
    for (int i = 0; i < length; i++)
        if (element->data[i] != ' ')
            blank = false;
    if (edit_find(element->widget->head.ext, NULLFLD) && sm_o_null(element->field_no, 0) == 1)
        return true;
    if (!sm_input_entered() || !(element->bits[0] & IN_B0_SELECT_ON_ENTRY) || blank)
        return false;
    // A click selects the text, unless the application asks for the clicked column.
    if (sm_input_entry_key() == MOUS && !(pr_qel7_word() & PR_QEL7_CLICK_SELECT_ON_ENTRY))
        return true;
    int position = sm_input_cursor_pos();
    // Entered by a key, the field shows selected where the entry put the cursor: at its entry
    // place (Tab, Shift-Tab and the arrows put it on the first, or a right-justified field's
    // last, enterable place) or at the end of its data (the start for right-justified fields).
    const int entry_place = right_justified(element) ? last_enterable(element) : first_enterable(element);
    if (position == entry_place && sm_input_entry_key() != MOUS)
        return true;
    return sm_fld_data_end(element, position) == position &&
           (right_justified(element) ? position == 0 || element->data[position - 1] == ' '
                                     : position >= length - 1 || element->data[position] == ' ' ||
                                           position == length);
}

int sm_fld_delete_selection(void)
{
    SmElement *element = current_element();
    if (!element || !pi_control_installed())
        return -1;
    // The layer answers the selection's length and puts its start into the cell.
    int start = sm_input_cursor_pos();
    int count = pi_control(PI_CTL_EDIT_QUERY, element->field_no, &start);
    const int length = widget_length(element->widget);
    if (start < 0 || count <= 0 || start >= length)
        return -1;
    if (count > length - start)
        count = length - start;
    // Literal positions of the class or the edit mask stay where they are; the enterable
    // characters of the selection go and the text closes up over them.
    int first = -1, last = -1, removed = 0;
    for (int i = start; i < start + count; i++)
        if (enterable(element, i)) {
            if (first < 0)
                first = i;
            last = i;
            removed++;
        }
    if (removed == 0)
        return 0;
    std::string text = element_text(element);
    const bool right = right_justified(element);
    const int field_no = element->field_no;
    for (int i = 0; i < removed; i++)
        input_delete_char(element, text, right ? last : first);
    write_text(element, text);
    if ((element = current_element()) != nullptr)
        sm_fld_set_cursor_col(element, first);
    // The control's selection goes with the text it selected.
    pi_control(PI_CTL_EDIT_REQUEST, field_no, nullptr);
    return removed;
}

namespace {

// Closes the current grid row; a refusing row-exit function keeps the cursor's row current, so
// that its entry does not run again while the cursor stays.
int close_grid_row(int reason)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_grid_row)
        return 0;
    const int row = screen->current_grid_row;
    SmElement *element = current_element();
    int answer = sm_grid_row_exit(reason);
    if (answer < 0 && sm_cur_screen == screen && current_element() == element)
        screen->current_grid_row = row;
    return answer;
}

} // namespace

int sm_input_field_exit(int key, int mode, int value)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return 0;
    if (sm_input_menu_mode())
        value = 0;
    int answer = field_run_exit(mode, value);
    // A group inside a grid row: the row closes before the group.
    if (answer >= 0 && (sm_key_option_byte(key) & 0x0c) == 0x0c && sm_cur_screen &&
        sm_cur_screen->current_group_no) {
        answer = close_grid_row(mode);
        if (answer >= 0)
            answer = sm_group_exit(mode, value);
    }
    return answer < 0 ? IN_DROPPED : 0;
}

int sm_input_motion_exit(InputKey *k, bool validate)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = current_element();
    if (!element)
        return IN_NOT_HANDLED;
    if (validate) {
        sm_input_set_entered();
        int result = validate_current_element(K_NORMAL);
        if (result != 0 && sm_cur_screen == screen && current_element() == element)
            refused_value = TypedAtEnd{screen, element, sm_input_cursor_pos(), sm_input_key_serial()};
        if (result != 0 || sm_cur_screen != screen || current_element() != element)
            return IN_DROPPED;
    }
    if (element->bits[1] & IN_B1_RETURN_KEY) {
        int key = edit_return_key(element);
        if (!key && no_autotab(element)) {
            int position = sm_input_cursor_pos();
            key = static_cast<unsigned char>(element->data[position < 0 ? 0 : position]);
        }
        if (key)
            k->key = key;
        return IN_RETURN;
    }
    // The exit runs without validating again: a validating leave has just validated the
    // element (its functions would otherwise run twice), and the others leave without it.
    if (field_run_exit(input_key_reason(k->key), 0) < 0)
        return IN_DROPPED;
    // NL closes a grid row before it moves, so that a row-exit function refusing keeps the
    // cursor in the row, which stays the current row (its entry does not run again).
    if (k->key == NL && close_grid_row(input_key_reason(k->key)) < 0)
        return IN_DROPPED;
    if (sm_cur_screen && (input_key_groups(k) & 0x0c) == 0x0c) {
        if (const GroupMember *member = widget_group_member(element->widget); member && member->group) {
            if (group_validate(member->group->number, K_NORMAL) < 0)
                return IN_DROPPED;
            k->key = ' ';
        }
    }
    if (pi_control_installed() && pi_control(PI_CTL_PASTE_SKIP, k->key, element) != 0)
        return IN_HANDLED;
    return input_move_after_exit(k->key, input_key_groups(k));
}

int sm_input_type_char(InputKey *k)
{
    SmElement *element = current_element();
    if (!element)
        return IN_REFUSED;
    const int c = k->key;
    // A character refused there leaves the user's place after the one typed on the last place.
    const TypedAtEnd kept = just_typed_at_end(element, sm_input_cursor_pos()) ? typed_at_end : TypedAtEnd{};
    typed_at_end = TypedAtEnd{};
    auto refused = [&kept](int answer) {
        if (kept.element) {
            typed_at_end = kept;
            typed_at_end.serial = sm_input_key_serial();
        }
        return answer;
    };
    // A control key the key file does not name (Ctrl-A, Ctrl-T) is no text: in a terminal it
    // would not show, or show as a piece of a frame, and be saved so. A window system's edit
    // control takes such keys itself.
    if ((c < 0x20 || c == 0x7f) && !pi_control_installed())
        return refused(IN_REFUSED);
    int deleted = sm_fld_delete_selection();
    if (deleted == 0)
        return IN_REFUSED;
    element = current_element();
    if (!element)
        return IN_REFUSED;
    // A character replacing a selection is inserted, whatever the insert mode.
    struct InsertForOne {
        bool on;
        explicit InsertForOne(bool wanted) : on(wanted && !sm_insert_mode())
        {
            if (on)
                sm_toggle_insert();
        }
        ~InsertForOne()
        {
            if (on)
                sm_toggle_insert();
        }
    } insert_for_one(deleted > 0);
    if (pi_control_installed() && pi_control(PI_CTL_EDIT_SYNC, c, element) == 2)
        return IN_HANDLED;
    const bool right = right_justified(element);
    const int length = widget_length(element->widget);
    int position = sm_input_cursor_pos();
    if ((element->bits[0] & B0_CLASS) == CLASS_YES_NO)
        position = right ? length - 1 : 0;
    if (position < 0 || position >= length || !enterable(element, position))
        return IN_REFUSED;
    int next = position + 1;
    while (next < length && !enterable(element, next))
        next++;
    const int last = last_enterable(element);
    int typed = field_type_char(c, 0);
    if (typed == 0)
        return refused(sm_option(CHAR_VAL_OPT, SM_OPTION_QUERY) ? IN_HANDLED : IN_REFUSED);
    const bool endchar = sm_option(IN_ENDCHAR, SM_OPTION_QUERY) != 0;
    if (endchar && position == last && no_autotab(element) && !right && element->data[position] != ' ')
        return refused(IN_REFUSED);
    const bool first_key = sm_input_entered();
    if (element->bits[1] & B1_WRAP) {
        // The first key replaces the whole text only where the field clears on input, as a text
        // field shown selected does: typed into notes just entered, it goes in at the cursor.
        const bool replaces = first_key && (element->bits[0] & IN_B0_SELECT_ON_ENTRY);
        sm_input_clear_entered();
        return ww_type_char(typed, replaces ? 1 : 0) < 0 ? IN_REFUSED : IN_HANDLED;
    }
    const bool clear_first = sm_fld_select_on_entry();
    sm_input_clear_entered();
    if (clear_first) {
        clear_selected_contents(element);
        element = current_element();
        if (!element)
            return IN_HANDLED;
        // The typing starts where the cleared text starts.
        position = sm_input_cursor_pos();
        if (position < 0 || position >= length)
            return IN_REFUSED;
        next = position + 1;
        while (next < length && !enterable(element, next))
            next++;
    }
    std::string text = element_text(element);
    const bool insert = sm_insert_mode() != 0;
    if (insert || (right && position == last)) {
        bool opened = input_open_gap(element, text, position);
        if (!opened && !(!endchar && position == last && no_autotab(element) && !right))
            return refused(IN_REFUSED);
        text[static_cast<size_t>(position)] = ' ';
    }
    if (text[static_cast<size_t>(position)] != static_cast<char>(typed) || element_text(element) != text) {
        // Told before the text changes, so that what it was can still be read.
        sm_screen_event(SM_EVENT_FIELD_CHANGING, 0, 0, 0, element->data);
        text[static_cast<size_t>(position)] = static_cast<char>(typed);
        write_text(element, text);
    }
    element = current_element();
    if (!element)
        return IN_HANDLED;
    // A right-justified field has room while its first enterable place is blank (a mask's
    // literal may stand before it).
    int first = 0;
    while (first < length - 1 && !enterable(element, first))
        first++;
    const bool room = right && text[static_cast<size_t>(first)] == ' ';
    if (next < length && !(insert && right)) {
        sm_fld_set_cursor_col(element, next);
        return IN_HANDLED;
    }
    if (!right)
        typed_at_end = TypedAtEnd{sm_cur_screen, element, position, sm_input_key_serial()};
    if (next < length || no_autotab(element) || (right && room))
        return IN_HANDLED;
    InputKey tab{TAB, sm_key_option_byte(TAB)};
    int left = sm_input_motion_exit(&tab, true);
    if (left == IN_RETURN && tab.key != TAB) {
        k->key = tab.key;
        return IN_RETURN;
    }
    return IN_HANDLED;
}

int sm_input_help_key(InputKey *k)
{
    const int key = k->key;
    if (sm_help_key(key) != 1)
        return IN_HANDLED;
    // A value came back into the field: it is left as for TAB, unless the help key is one the
    // application takes back itself or the field keeps the cursor.
    const bool internal = key == HARD_HELP || key == HARD_ITSEL;
    SmElement *element = current_element();
    if (!element || (!internal && (sm_key_option_byte(key) & RETURN)) || (element->bits[1] & B1_NOTAB))
        return IN_HANDLED;
    k->key = TAB;
    return sm_input_motion_exit(k, true);
}

int sm_input_text_key(InputKey *k)
{
    SmElement *element = current_element();
    if (!element)
        return IN_NOT_HANDLED;
    const int key = k->key;
    if (key >= 1 && key <= 255) {
        if (sm_input_protection() & PROT_ENTRY)
            return IN_REFUSED;
        return sm_input_type_char(k);
    }
    // Moving the cursor inside the field ends its selection on entry: what is typed next goes
    // where the cursor is (a move into another field enters that one afresh).
    if (key == LARR || key == RARR || key == LWRD || key == RWRD || key == BOLN || key == EOLN)
        sm_input_clear_entered();
    if (pi_control_installed()) {
        int answer = pi_control(PI_CTL_EDIT_KEY, key, element);
        if (answer != 0)
            return answer;
    }
    switch (key) {
    case HELP: case FHLP: case CSHLP: case ITSEL: case HARD_HELP: case HARD_ITSEL:
        return sm_input_help_key(k);
    case TAB:
    case NL:
        return sm_input_motion_exit(k, true);
    case BKSP:
    case DELE:
        return text_delete(k);
    case BACK: {
        // Where BACK goes to the start of the field first (BACK's own rule), it goes there here.
        if (!sm_backtab_to_start(motion_flags_for_key(BACK)))
            return IN_NOT_HANDLED;
        int start = 0;
        const int length = widget_length(element->widget);
        while (start < length - 1 && !enterable(element, start))
            start++;
        sm_fld_set_cursor_col(element, start);
        return IN_HANDLED;
    }
    case FERA: {
        if (sm_input_protection() & PROT_CLEAR)
            return IN_REFUSED;
        // A field showing its contents selected has them all cleared, as BKSP and DELE do:
        // the cursor stands where the selection ends.
        if (sm_fld_select_on_entry())
            clear_selected_contents(element);
        else
            field_clear_from_cursor(0);
        sm_input_clear_entered();
        return IN_HANDLED;
    }
    case RARR:
        if ((element->bits[0] & B0_CLASS) == CLASS_FCMASK) {
            if (field_type_char(RARR, 0) == 0)
                return sm_option(CHAR_VAL_OPT, SM_OPTION_QUERY) ? IN_HANDLED : IN_REFUSED;
        }
        return IN_NOT_HANDLED;
    case LWRD: case RWRD: case BOLN:
        return input_move(key, input_key_groups(k));
    case EOLN: {
        const int answer = input_move(key, input_key_groups(k));
        // End in a field filled to its last place stands on the last character, yet the user's
        // place is after it (as after typing it there): BKSP next takes that character away.
        SmElement *moved = current_element();
        const int position = sm_input_cursor_pos();
        if (moved && !right_justified(moved) && position >= 0 && position == last_enterable(moved) &&
            moved->data && moved->data[position] != ' ' && moved->data[position] != '\0')
            typed_at_end = TypedAtEnd{sm_cur_screen, moved, position, sm_input_key_serial()};
        return answer;
    }
    case INSL:
    case DELL:
        return text_insdel(k);
    default:
        return IN_NOT_HANDLED;
    }
}
