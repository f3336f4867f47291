// The field-to-field keys: TAB and BACK (sm_tab, sm_backtab), NL (sm_nl), HOME (sm_home) and
// EMOH (sm_last). Each asks the motion engine for a stop and enters it; none runs exit or entry
// processing. TAB and BACK take their motion bits from their key option bytes, so a script
// changes how they travel with sm_keyoption.
#include "screen/arrays/array_scroll.h"
#include "manager/input/motion.h"
#include "manager/windows/window_stack.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"

namespace {

// Moves the cursor between fields of the current screen. The searches work on zero-based element
// indexes, while entering a field takes a one-based number, hence the `field_no - 1` going in and
// `found + 1` coming out. With a current element the search leaves from it, carrying its shown
// occurrence if the widget scrolls; without one, TAB and BACK start from the cursor position. NL
// first offers the key to the array handling and then moves by rows, falling back on HOME at the
// bottom of the screen. With no current screen the keys return -1.
int menu_bit(const SmScreen *screen) { return (screen->flags & SCR_MENU_MODE) ? MF_MENU : 0; }

// The cursor position brought up to date from the current field before a position-based move.
void refresh_position(SmScreen *screen)
{
    // With no current element the stored position stands as it is.
    if (SmElement *element = screen->current_element) {
        screen->cursor_row = element->row;
        int column = element->col + element->widget->cursor_offset;
        // The column is held to the last one on the screen: with 80 columns, column 70 plus offset
        // 15 gives 85 and becomes 79.
        screen->cursor_col = static_cast<unsigned char>(column < screen->cols ? column : screen->cols - 1);
    }
}

bool right_justified(const SmElement *element) { return element->bits[2] & B2_RTJUST; }

} // namespace

// TAB with the given motion flags (the input loop passes a key's own group bits).
int sm_tab_flags(int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int occurrence = 0;
    int found;
    if (SmElement *element = screen->current_element) {
        occurrence = element->widget->scroll ? element_shown_occurrence(element) : 0;
        found = sm_motion_next_field(element->field_no - 1, &occurrence, flags, 1);
    } else {
        int at = sm_field_at_pos(screen, screen->cursor_row, screen->cursor_col);
        if (at > 0) {
            found = sm_motion_next_field(at - 1, &occurrence, flags, 1);
        } else {
            // A negative answer is the complement of an element index, so -4 gives 3. An index
            // past the last element starts again at 0.
            int index = ~at;
            if (index >= screen->element_count)
                index = 0;
            // The cursor is not in a field yet, so the element at index is itself a candidate and
            // is tried before the search moves on from it.
            found = sm_fld_can_enter(index, 0, flags) == 1 ? index : sm_motion_next_field(index, &occurrence, flags, 1);
            if (found == index)
                occurrence = 0;
        }
    }
    if (found < 0)
        return found;
    return sm_o_gofield(found + 1, occurrence);
}

// BACK with the given motion flags.
bool sm_backtab_to_start(int flags)
{
    // Only decides whether BACK should return to the start of the current field instead of leaving
    // it; the cursor is moved by sm_backtab_flags.
    SmScreen *screen = sm_cur_screen;
    SmElement *element = screen ? screen->current_element : nullptr;
    if (!element)
        return false;
    SmWidget *widget = element->widget;
    bool protected_field = screen_occ_protected(screen, element->field_no, 0, PROT_ENTRY | PROT_TAB);
    bool plain = !(screen->flags & SCR_MENU_MODE) && !screen->current_group && !right_justified(element) &&
                 !protected_field && widget->type != WT_RADIO_BUTTON && widget->type != WT_CHECK_BOX;
    if (!plain)
        return false;
    int shift = 0;
    if (ShiftRecord *record = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT)))
        shift = record->increment ? record->offset : 0;
    // A shifted field has text off to the left, so a positive shift counts as inside even when the
    // cursor stands at the first position.
    int first = sm_elem_first_pos(element) - shift;
    bool inside = shift > 0 || widget->cursor_offset > first;
    // When a wrapped widget is one stop, any element after its first is inside it, even with the
    // cursor at that element's start.
    if ((flags & MF_WRAP_ONE_STOP) && attrs_wrapped(element->bits) && element != widget->first)
        inside = true;
    return inside;
}

int sm_backtab_flags(int flags)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int occurrence = 0;
    int start;
    if (SmElement *element = screen->current_element) {
        SmWidget *widget = element->widget;
        if (sm_backtab_to_start(flags)) {
            // The start of a one-stop wrapped widget is occurrence 1 of its first element, not the
            // start of the current line.
            if ((flags & MF_WRAP_ONE_STOP) && attrs_wrapped(element->bits))
                return sm_o_gofield(widget->first->field_no, 1);
            return sm_gofield(element->field_no);
        }
        start = element->field_no - 1;
        occurrence = widget->scroll ? element_shown_occurrence(element) : 0;
    } else {
        int at = sm_field_at_pos(screen, screen->cursor_row, screen->cursor_col);
        if (at > 0)
            return at;
        start = ~at;
        if (start >= screen->element_count)
            start = 0;
    }
    int found = sm_motion_next_field(start, &occurrence, flags, -1);
    if (found < 0)
        return found;
    return sm_o_gofield(found + 1, occurrence);
}

extern "C" {

int sm_tab(void) { return sm_cur_screen ? sm_tab_flags(motion_flags_for_key(TAB)) : -1; }

int sm_backtab(void) { return sm_cur_screen ? sm_backtab_flags(motion_flags_for_key(BACK)) : -1; }

int sm_nl(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    if (SmElement *element = screen->current_element) {
        bool protected_field = screen_occ_protected(screen, element->field_no, 0, PROT_ENTRY | PROT_TAB);
        // A protected field hands the array code DARR in place of NL. An answer of 0 ends the key
        // here; any other goes on to the move by rows.
        if (sm_array_keys(protected_field ? DARR : NL) == 0)
            return 0;
    }
    // The row tests below read cursor_row, which must match the current field first.
    refresh_position(screen);
    // On the last row (row 23 of 24) NL goes home. sm_home gives a field number when it enters a
    // field and 0 when it only places the cursor, so the latter becomes -1 here.
    if (screen->cursor_row + 1 >= screen->rows)
        return sm_home() > 0 ? 0 : -1;
    // Starting at the last column passes over the rest of this row. The row test then rejects a
    // result that is not further down, such as one found by wrapping to the top.
    int found = sm_next_field_from_pos(screen->cursor_row, screen->cols > 0 ? screen->cols - 1 : 0, MF_NO_EDITS);
    if (found >= 0 && screen->elements[found]->row > screen->cursor_row)
        return sm_gofield(found + 1);
    // With nothing enterable below, a current field is entered again; only without one does the
    // cursor drop to column 0 of the next row.
    if (SmElement *element = screen->current_element)
        return sm_gofield(element->field_no);
    sm_field_leave_enter(screen, nullptr);
    screen->cursor_row = static_cast<unsigned char>(screen->cursor_row + 1);
    screen->cursor_col = 0;
    return 0;
}

int sm_home(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int occurrence = 0;
    // Starting at -1, before the first element, lets element 0 be found too.
    int found = sm_motion_next_field(-1, &occurrence, menu_bit(screen), 1);
    // The number returned is read from the current element after entry, and found + 1 serves only
    // if there is none. If the search or the entry fails, the cursor goes to the top left corner
    // and the answer is 0.
    if (found >= 0 && sm_o_gofield(found + 1, occurrence) == 0)
        return screen->current_element ? screen->current_element->field_no : found + 1;
    sm_field_leave_enter(screen, nullptr);
    screen->cursor_row = 0;
    screen->cursor_col = 0;
    screen->flags |= SCR_CURSOR_MOVED;
    return 0;
}

int sm_last(void)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen)
        return -1;
    int occurrence = 0;
    // The same start as sm_home but searching backwards, and without the menu bit even in menu
    // mode.
    int found = sm_motion_next_field(-1, &occurrence, 0, -1);
    if (found < 0)
        return found;
    return sm_o_gofield(found + 1, occurrence);
}

} // extern "C"
