// The edge keys of a field and an array (BOLN and EOLN, LWRD and RWRD, BOFD and EOFD), the
// extend-selection page keys, the exit chain, the cursor placement after a mouse click, and two
// small editing operations of the field input loop: shifting the characters of the current
// field around the cursor, and converting edit-mask texts to (kind, character) pairs and back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "screen/arrays/array_scroll.h"
#include "manager/input/arrow_keys.h"
#include "manager/grid/grid.h"
#include "manager/grid/grid_events.h"
#include "manager/input/motion.h"
#include "manager/widgets/tab_cards.h"
#include "manager/widgets/tab_deck_edit.h"
#include "manager/windows/zoom.h"
#include "manager/mouse/mouse_state.h"
#include "manager/windows/window_open.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

namespace {

int option(int index) { return sm_option(index, SM_OPTION_QUERY); }

// The offset is how far the data is moved under the on-screen window, and 0 when the widget has no
// shift record. Adding it to cursor_offset, which counts from the left of the window, gives the
// data position under the cursor: shift 5 and cursor_offset 2 mean position 7.
int shift_of(SmWidget *widget)
{
    auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
    return shift ? shift->offset : 0;
}

bool right_justified(const SmElement *element) { return element->bits[2] & B2_RTJUST; }

// The data positions of an element that hold entered characters (not literals of its mask or
// class), in order.
std::vector<int> data_positions(const SmElement *element)
{
    std::vector<int> positions;
    int length = widget_length(element->widget);
    for (int i = 0; i < length; i++)
        if (element_char_ok(element, i) == 0)
            positions.push_back(i);
    return positions;
}

// The line-edge position of BOLN (start) or EOLN (end) in an element, or -1 when it has no
// data position.
int line_edge(const SmElement *element, bool end)
{
    std::vector<int> positions = data_positions(element);
    if (positions.empty())
        return -1;
    const char *data = element->data;
    auto blank = [&](int i) { return data[positions[i]] == ' ' || data[positions[i]] == '\0'; };
    const int count = static_cast<int>(positions.size());
    if (!end) {
        if (!right_justified(element))
            return positions.front();
        // Right-justified start: skip the leading blanks and step back one. With "  abc" the scan
        // stops at index 2 and the result is index 1. A full field stops at 0 and stays there, and
        // an all-blank field runs to count and gives the last position.
        int i = 0;
        while (i < count && blank(i))
            i++;
        return positions[i > 0 ? i - 1 : 0];
    }
    if (right_justified(element))
        return positions.back();
    // Left-justified end: the first blank after the text. "ab   " stops at index 1 and gives index
    // 2. A full field gives its last position, since there is no blank to stand on, and an
    // all-blank field ends at -1 and gives index 0.
    int i = count - 1;
    while (i >= 0 && blank(i))
        i--;
    return positions[i < count - 1 ? i + 1 : count - 1];
}

// An element without data positions still gets the cursor, at offset 0. sm_off_gofield then shifts
// the field if needed, so that the chosen position is visible.
int go_line_edge(SmElement *element, bool end)
{
    int position = line_edge(element, end);
    return sm_off_gofield(element->field_no, position < 0 ? 0 : position);
}

// Exit processing of the current field for an edge key: false when it refused.
bool leave_field(SmScreen *screen, int reason)
{
    if (!screen->current_field)
        return true;
    int result = field_run_exit(reason, option(IN_VALID));
    return result >= 0 && sm_cur_screen == screen;
}

} // namespace

// The cursor stays in its element here, so no exit processing runs. A key other than EOLN is taken
// as the start of the line.
int sm_key_line_edge(int key)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return -1;
    return go_line_edge(screen->current_element, key == EOLN);
}

namespace {

bool blank_at(const SmElement *element, int position)
{
    return element->data[position] == ' ' || element->data[position] == '\0';
}

// The start of the first or the last word of an element's text, -1 when it holds none.
int word_start(const SmElement *element, bool last)
{
    std::vector<int> positions = data_positions(element);
    const int count = static_cast<int>(positions.size());
    int found = -1;
    for (int i = 0; i < count; i++) {
        if (blank_at(element, positions[i]) || (i > 0 && !blank_at(element, positions[i - 1])))
            continue;
        found = positions[i];
        if (!last)
            break;
    }
    return found;
}

// The word move inside one element: the position found, or -1 when no word lies that way.
int word_in_element(const SmElement *element, int cursor, bool right)
{
    std::vector<int> positions = data_positions(element);
    const int count = static_cast<int>(positions.size());
    int at = 0;
    while (at < count && positions[at] < cursor)
        at++;
    // Going right skips the rest of the current word and then the blanks after it. In "ab cd" with
    // the cursor at 0 the first loop stops at 2 and the second at 3. Running off the end means
    // there is no further word.
    if (right) {
        int i = at;
        while (i < count && !blank_at(element, positions[i]))
            i++;
        while (i < count && blank_at(element, positions[i]))
            i++;
        return i < count ? positions[i] : -1;
    }
    // Going left starts one position before the cursor, so a cursor already on a word's first
    // character moves on to the previous word. In "ab cd", cursor 4 gives 3, the start of "cd",
    // while cursor 3 skips the blank and gives 0.
    int i = at - 1;
    while (i >= 0 && blank_at(element, positions[i]))
        i--;
    if (i < 0)
        return -1;
    while (i > 0 && !blank_at(element, positions[i - 1]))
        i--;
    return positions[i];
}

} // namespace

// The search runs in three stages: within the element, then over the other elements of the widget
// on the screen, then over occurrences of a scrolling array. A move inside the element needs no
// exit processing, so leave_field runs only once the element is known to hold no further word that
// way.
int sm_key_word(int key)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return -1;
    SmElement *element = screen->current_element;
    SmWidget *widget = element->widget;
    if (data_positions(element).empty())
        return -1;
    const bool right = key == RWRD;
    int cursor = shift_of(widget) + widget->cursor_offset;
    int found = word_in_element(element, cursor, right);
    if (found >= 0)
        return sm_off_gofield(element->field_no, found);

    // No further word in the field: an array holding data in more than one occurrence goes on
    // in its next element or occurrence that way.
    int first_field = widget_first_field(widget);
    // sm_num_occurs bounds the move, so the right-hand search ends at the last counted occurrence
    // even if empty elements follow on the screen.
    int last = sm_num_occurs(first_field);
    int occurrence = element_shown_occurrence(element);
    bool more = last > 1 && (right ? occurrence < last : occurrence > 1);
    if (more && (widget->element_count > 1 || widget->scroll)) {
        // A refused exit returns 0 and leaves the cursor where the exit processing left it. The
        // exit runs once, before either loop, whatever number of elements is then skipped.
        if (!leave_field(screen, K_ARROW))
            return 0;
        int direction = right ? 1 : -1;
        int index = static_cast<int>(element - widget->first);
        for (int i = index + direction; i >= 0 && i < widget->element_count; i += direction) {
            SmElement *next = widget->first + i;
            // Field numbers start at 1 while sm_fld_can_enter takes an index from 0, hence the
            // subtraction. Elements that cannot be entered are passed over.
            if (sm_fld_can_enter(next->field_no - 1, 0, 0) != 1)
                continue;
            // Moving right lands on the first word of the new element and moving left on the start
            // of its last word, so repeated presses visit the words in reading order.
            int word = word_start(next, !right);
            if (word >= 0)
                return sm_off_gofield(next->field_no, word);
            return go_line_edge(element, right);
        }
        if (widget->scroll) {
            // This is reached only when no element on the screen in that direction could be
            // entered. Here the loop counts occurrences, so the entry check uses the widget's
            // first field with MF_OCCURRENCES instead of an element's own number.
            for (int k = occurrence + direction; k >= 1 && k <= last; k += direction) {
                if (sm_fld_can_enter(first_field - 1, k, MF_OCCURRENCES) != 1)
                    continue;
                if (sm_o_gofield(first_field, k) != 0)
                    return -1;
                // The element is fetched again because sm_o_gofield made the one showing
                // occurrence k current. From here on `element` is the one that was left.
                SmElement *now = screen->current_element;
                int word = word_start(now, !right);
                if (word >= 0)
                    return sm_off_gofield(now->field_no, word);
                return go_line_edge(now, right);
            }
        }
    }
    return go_line_edge(element, right);
}

// BOFD aims at the first occurrence and another key at the last. If the cursor is already there
// and may be there, only the line edge is taken, without exit processing. After a successful exit
// the search runs from the target back toward the other end until an occurrence can be entered.
int sm_key_occ_edge(int key)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return -1;
    SmElement *element = screen->current_element;
    SmWidget *widget = element->widget;
    int field_no = widget_first_field(widget);
    int last = sm_num_occurs(field_no);
    // A count below 1 is raised to 1, so an empty array or a plain field is still treated as
    // having one occurrence.
    if (last < 1)
        last = 1;
    bool first_edge = key == BOFD;
    int target = first_edge ? 1 : last;
    int current = element_shown_occurrence(element);
    bool there = current == target && sm_fld_can_enter(element->field_no - 1, 0, 0) == 1;
    if (!there) {
        if (!leave_field(screen, K_ARROW))
            return 0;
        int other = first_edge ? last : 1;
        int step = first_edge ? 1 : -1;
        // The loop stops before `other`. With five occurrences EOFD tries 5, 4, 3, 2 in that
        // order, and with a single occurrence the body does not run. If nothing is found the
        // cursor keeps its element and only the line-edge step below applies.
        for (int k = target; k != other; k += step) {
            if (sm_fld_can_enter(field_no - 1, k, MF_OCCURRENCES) == 1) {
                if (sm_o_gofield(field_no, k) != 0)
                    return -1;
                break;
            }
        }
    }
    SmElement *now = screen->current_element;
    // A plain field on a hidden screen is left without a line-edge move; other widgets, and fields
    // on a visible screen, get it.
    if (now && !(now->widget->type == WT_FIELD && (screen->flags & SCR_HIDDEN)))
        go_line_edge(now, !first_edge);
    return 0;
}

// Makes sure the cursor rests on an enterable occurrence after a jump. It returns 1 at once if it
// already does, else tries one vertical extend move in the preferred direction and then one in the
// other, and returns -1 if neither ends on an enterable place.
int sm_extend_select(int downward_first)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return -1;
    auto enterable = [&]() {
        SmElement *element = screen->current_element;
        return element && sm_fld_can_enter(element->field_no - 1, 0, MF_OCCURRENCES) == 1;
    };
    if (enterable())
        return 1;
    int order[2] = {downward_first ? EXTD : EXTU, downward_first ? EXTU : EXTD};
    for (int key : order)
        if (sm_key_vertical(key, MF_OCCURRENCES) == 0 && enterable())
            return 1;
    return -1;
}

// Computes a target occurrence, jumps there in the same data column, and lets sm_extend_select
// settle on an enterable occurrence. The result is 0 only if the cursor ends on a different
// occurrence, so a caller can tell a real extension from a key that had no effect.
int sm_key_extend_page(int key)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return -1;
    SmElement *element = screen->current_element;
    SmWidget *widget = element->widget;
    int field_no = widget_first_field(widget);
    int current = element_shown_occurrence(element);
    int last = sm_num_occurs(field_no);
    if (last < 1)
        return -1;
    // A page is the scroll increment when the array scrolls and has one, otherwise the number of
    // elements on the screen.
    int page = widget->scroll && widget->scroll->increment > 0 ? widget->scroll->increment : widget->element_count;
    int target;
    switch (key) {
    // Both page moves stop at the ends of the array. With a page of 5 and 20 occurrences, EXTPU
    // from 3 gives max(1, -2) = 1, and EXTPD from 18 would reach 23 and gives 20.
    case EXTPU: target = std::max(1, current - page); break;
    case EXTPD: target = current + page <= last ? current + page : last; break;
    case EXTFB: target = 1; break;
    case EXTFE: target = last; break;
    default: return -1;
    }
    if (target == current)
        return -1;
    int offset = shift_of(widget) + widget->cursor_offset;
    if (sm_o_off_gofield(field_no, target, offset) != 0)
        return -1;
    // The second try follows the key: upward first for EXTPU and EXTFB, downward first for the
    // others.
    sm_extend_select(key != EXTPU && key != EXTFB);
    SmElement *now = screen->current_element;
    // sm_extend_select may have moved the cursor back to where it started; that counts as no
    // movement.
    return now && element_shown_occurrence(now) == current ? -1 : 0;
}

// Validation, when asked for, comes before the group's exit processing, and a negative result
// skips the exit. The exit is also skipped if validation changed the current screen, because the
// group number belongs to the old one. When the exit runs, its result replaces that of the
// validation.
int sm_group_exit(int reason, int validate)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_group_no)
        return 0;
    int result = 0;
    if (validate)
        result = group_validate(screen->current_group_no, reason);
    if (result >= 0 && sm_cur_screen == screen)
        result = group_run_exit(reason);
    return result;
}

// Leaves the levels around the current field from the inside out: field, grid row, group, grid,
// tab cards. Each outer level is exited only if the target lies outside it. A null target lies
// outside all of them, so everything that is current is exited.
int sm_exit_chain(int reason, int validation_mode, SmElement *target)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return 0;
    // On a screen being edited nothing is validated or exited; the current field and group numbers
    // are just cleared.
    if (screen->flags & SCR_EDITING) {
        screen->current_field = 0;
        screen->current_group_no = 0;
        return 0;
    }
    // The exit processing runs on the owner's field: a zoom window the cursor leaves is held
    // aside first, and comes back (or closes) after.
    const bool stepped = sm_zoom_step_out() != 0;
    // Stepping out of a zoom window can change the current screen, so the pointer is read again.
    // From here every return must go through unwind, or the zoom window that was set aside would
    // not be brought back.
    screen = sm_cur_screen;
    auto unwind = [&](int result) {
        if (stepped)
            sm_zoom_unwind();
        return result;
    };
    // Moving between lines of the same word-wrapped widget is not treated as leaving the field,
    // unless WW_COMPATIBLE is 1. The bounds test on current_field must come before it is used as
    // an index into elements.
    if (target && attrs_wrapped(target->bits) && option(WW_COMPATIBLE) != 1 && screen->current_field > 0 &&
        screen->current_field <= screen->element_count && screen->elements[screen->current_field - 1] &&
        screen->elements[screen->current_field - 1]->widget == target->widget)
        return unwind(0);
    int result = field_run_exit(reason, validation_mode);
    // A later step runs after a clean step, or after a refusal that changed nothing when no
    // validation was asked for.
    auto go_on = [&]() {
        // The lambda reads `result` by reference, so each later step is judged by the step run
        // most recently. With a target, a result of 1 ends the chain even when no validation was
        // asked for.
        return result == 0 || (sm_cur_screen == screen && validation_mode == 0 && (!target || result != 1));
    };
    SmWidget *widget = target ? target->widget : nullptr;
    SmArea *target_grid = widget ? sm_widget_grid(widget) : nullptr;
    // The grid and the row are compared together, so moving sideways between cells of one row
    // triggers no row exit.
    const int target_row = target_grid ? element_shown_occurrence(target) : 0;
    // The grid row left: a row exit that refuses keeps the cursor, and the row stays current.
    if (go_on() && screen->current_grid_row &&
        (target_grid != screen->current_grid || target_row != screen->current_grid_row)) {
        const int row = screen->current_grid_row;
        const int field = screen->current_field;
        result = sm_grid_row_exit(reason);
        // The row number is put back only if the refusal left screen and field as they were and
        // the row exit had cleared it; otherwise some other code has already moved on and its
        // state is kept.
        if (result != 0 && sm_cur_screen == screen && screen->current_field == field && !screen->current_grid_row)
            screen->current_grid_row = row;
    }
    if (go_on()) {
        int target_group = 0;
        if (widget) {
            GroupMember *member = widget_group_member(widget);
            // Zero stands for a target without a group. It differs from a nonzero current group
            // number, so going to an ungrouped field exits the group.
            target_group = member && member->group ? member->group->number : 0;
        }
        if (screen->current_group_no && target_group != screen->current_group_no)
            result = sm_group_exit(reason, validation_mode);
    }
    if (go_on() && screen->current_grid && target_grid != screen->current_grid)
        result = sm_grid_exit(reason, 0);
    if (go_on() && screen->current_card) {
        // The target's card is passed along with the current one, so that sm_tabcard_exit_path
        // knows both ends of the move.
        TabCard *target_card = widget ? sm_obj_tabcard(widget) : nullptr;
        if (target_card != screen->current_card)
            result = sm_tabcard_exit_path(screen->current_card, target_card, reason);
    }
    return unwind(result);
}

// Works out which window a click belongs to before moving the cursor. Menu windows above the
// clicked screen are closed or kept depending on the field clicked, and any other window in
// between stops the click. The return is 1 when the click was on no field or on the field whose
// submenu is open, and 0 when it is still to be handled or was blocked.
int sm_mouse_place(void)
{
    SmScreen *clicked = sm_mouse.screen;
    if (!clicked || !sm_top_window)
        return 0;
    int field_no = sm_mouse.field;
    int submenus = 0;
    SmScreen *stop = sm_top_window;
    // Walks down from the top window. Menu windows are counted and sibling windows passed over;
    // any other window that is not the clicked one ends the walk and blocks the click. Running off
    // the bottom leaves `stop` null.
    for (; stop && stop != clicked; stop = stop->below) {
        if (stop->flags & SCR_MENU_WINDOW) {
            submenus++;
            continue;
        }
        if (stop->flags & SCR_SIBLING)
            continue;
        break;
    }
    if (!stop)
        return 0;
    if (stop != clicked) {
        // A blocked click closes the menus above the blocking window, stopping at the first close
        // that fails, and then selects that window instead of the clicked one.
        while (submenus-- > 0 && sm_submenu_close() == 0) {
        }
        sm_wselect_ptr(stop);
        return 0;
    }
    int consumed = field_no <= 0 ? 1 : 0;
    if (submenus > 0) {
        bool same_field = field_no > 0 && clicked->current_field == field_no;
        // A click on the field that is already current keeps the lowest submenu open: with three
        // submenus two are closed. A click elsewhere closes all three and goes on to place the
        // cursor.
        int closing = same_field ? submenus - 1 : submenus;
        for (int i = 0; i < closing; i++)
            if (sm_submenu_close() != 0)
                break;
        if (same_field) {
            SmScreen *now = sm_cur_screen;
            for (int i = 0; now && i < now->element_count; i++)
                if (now->elements[i] && (now->elements[i]->bits[1] & B1_MENU)) {
                    sm_gofield(i + 1);
                    break;
                }
            return 1;
        }
    }
    SmScreen *screen = sm_cur_screen;
    // The screen is tested again because closing the submenus may have failed or made another
    // screen current, and field_no is valid only on the clicked one.
    if (screen != clicked || field_no < 1 || field_no > screen->element_count)
        return consumed;
    SmElement *element = screen->elements[field_no - 1];
    // Either kind of entry is enough: ordinary entry, or entry in menu mode.
    if (!element || (sm_fld_can_enter(field_no - 1, 0, 0) != 1 && sm_fld_can_enter(field_no - 1, 0, MF_MENU) != 1))
        return consumed;
    // The screen column becomes a data position. A click in column 14 on an element at column 10
    // with a shift of 3 gives 7. Clicks left of the element count as position 0.
    int offset = sm_mouse.form_col - element->col + shift_of(element->widget);
    sm_off_gofield(field_no, offset < 0 ? 0 : offset);
    return consumed;
}

// Mode 0 deletes the character at the cursor and closes up; another mode opens a blank there. The
// change is made in a copy and touches data positions only, so mask literals stay in place. With
// write_back 0, opening a gap is only a test of whether there is room; a deletion is written back
// regardless.
int sm_field_shift_chars(int mode, int write_back)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || !screen->current_element)
        return -1;
    SmElement *element = screen->current_element;
    std::vector<int> positions = data_positions(element);
    if (positions.empty() || !element->data)
        return -1;
    int length = widget_length(element->widget);
    std::string text(element->data, static_cast<size_t>(length));
    int cursor = shift_of(element->widget) + element->widget->cursor_offset;
    const int count = static_cast<int>(positions.size());
    int at = 0;
    while (at < count && positions[at] < cursor)
        at++;
    // A cursor beyond the last data position works on the last one.
    if (at >= count)
        at = count - 1;
    // A right-justified field runs toward its start: work on the positions reversed.
    if (right_justified(element)) {
        std::reverse(positions.begin(), positions.end());
        // The index is mirrored with the list: among 5 positions, index 3 becomes 1. Deleting "b"
        // from "  abc" then pulls "a" to the right and gives "   ac", with the blank added at the
        // far left.
        at = count - 1 - at;
    }
    if (mode == 0) {
        // The copy runs away from the cursor, so each character is read before it is overwritten:
        // "abcd" with the cursor at 1 becomes "acd ".
        for (int i = at; i + 1 < count; i++)
            text[positions[i]] = text[positions[i + 1]];
        text[positions[count - 1]] = ' ';
    } else {
        // Opening a gap pushes the outermost character off the end, so it is refused unless that
        // character is a space.
        if (text[positions[count - 1]] != ' ')
            return -1;
        // This copy runs from the end back to the cursor; the other order would spread one
        // character over the rest. "abc " with the cursor at 1 becomes "a bc".
        for (int i = count - 1; i > at; i--)
            text[positions[i]] = text[positions[i - 1]];
        text[positions[at]] = ' ';
    }
    if (write_back || mode == 0) {
        // The event is raised before the copy, while element->data still holds the old text.
        sm_screen_event(SM_EVENT_FIELD_CHANGING, 0, 0, 0, element->data);
        std::memcpy(element->data, text.data(), static_cast<size_t>(length));
        // The field is marked as modified and no longer validated, so a validation result from
        // before the edit does not stand for the new text.
        element->bits[0] = static_cast<unsigned char>((element->bits[0] | B0_MDT) & ~B0_VALIDED);
        rules_mark_redraw(element);
    }
    return 0;
}

int sm_field_delete_char(void) { return sm_field_shift_chars(0, 1); }

int sm_field_open_gap(int write_back) { return sm_field_shift_chars(1, write_back); }

// Each mask character becomes two output characters: '1' and the letter for an escaped *, 9, A or
// X, '0' and the character for a literal. The mask \9-\A becomes "190-1A" and returns 6. The
// output needs room for twice the mask length plus the terminator. On -1 it may hold a partial
// result without a terminator.
int sm_mask_to_pairs(char *output, const char *mask)
{
    if (!output || !mask)
        return -1;
    int written = 0;
    for (const char *p = mask; *p; p++) {
        if (*p != '\\') {
            output[written++] = '0';
            output[written++] = *p;
            continue;
        }
        p++;
        if (*p == '*' || *p == '9' || *p == 'A' || *p == 'X') {
            output[written++] = '1';
            output[written++] = *p;
        } else if (*p == '\\') {
            output[written++] = '0';
            output[written++] = '\\';
        } else {
            return -1; // another character after a backslash, or a trailing backslash
        }
    }
    output[written] = '\0';
    return written;
}

// The inverse of sm_mask_to_pairs: "190-1A" gives \9-\A again. A literal backslash is escaped too,
// while a literal 9, stored as "09", comes back as a plain 9. A single character left over at the
// end is ignored. The output is never longer than the pairs.
int sm_pairs_to_mask(char *output, const char *pairs)
{
    if (!output || !pairs)
        return -1;
    int written = 0;
    for (const char *p = pairs; p[0] && p[1]; p += 2) {
        if (p[0] == '1' || p[1] == '\\')
            output[written++] = '\\';
        output[written++] = p[1];
    }
    output[written] = '\0';
    return written;
}
