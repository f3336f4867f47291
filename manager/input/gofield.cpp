// Going to a field: the operations that put the cursor into a field of the current screen (by
// field number, occurrence, name, element, object id or character offset), at a screen
// position, and the change of the current field with what follows it (current group, the tab
// cards holding the field, redraw of the fields around the old and new one).
//
// Nothing here runs exit or entry processing: the caller has run the exit processing of the
// field being left, and the field input loop runs the entry processing of the new field when it
// next starts. Every failure leaves the current field as it was.
#include <algorithm>

#include "screen/arrays/array_scroll.h"
#include "manager/grid/grid_draw.h"
#include "manager/input/motion.h"
#include "manager/display/sm_display_image.h"
#include "manager/windows/window_stack.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/obj_model.h"
#include "screen/rules/rules.h"
#include "vnt/pr_compat.h"
#include "vnt/sm_field.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_options.h"
#include "vnt/sm_prop.h"

namespace {

constexpr unsigned kGofieldScroll = 0x8000; // qel70_gofield_scroll in the QEL-7 word
constexpr unsigned char kSelectOnEntry = 0x80; // first attribute byte: the text shows selected on entry

// Field numbers start at 1. The slot itself may be null or have no widget, and callers rely on
// this check to fail before they change any state.
SmElement *field_element(SmScreen *screen, int field_no)
{
    if (!screen || field_no < 1 || field_no > screen->element_count)
        return nullptr;
    SmElement *element = screen->elements[field_no - 1];
    return element && element->widget ? element : nullptr;
}

ShiftRecord *widget_shift(SmWidget *widget)
{
    return reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT));
}

int shift_of(SmWidget *widget)
{
    ShiftRecord *shift = widget_shift(widget);
    return shift ? shift->offset : 0;
}

// A shift record alone is not enough: without a positive increment the field does not shift, and
// sm_off_gofield then limits the cursor to the on-screen length.
bool shifting(SmWidget *widget)
{
    ShiftRecord *shift = widget_shift(widget);
    return shift && shift->increment > 0;
}

bool right_justified(const SmElement *element) { return element->bits[2] & B2_RTJUST; }

bool button_like(const SmWidget *widget)
{
    return widget->type == WT_RADIO_BUTTON || widget->type == WT_CHECK_BOX;
}

// Marks the cells of other fields next to an element whose emphasis changes: the borders and
// neighbours drawn around the current field stay right when the cursor leaves or arrives.
void redraw_neighbours(SmScreen *screen, SmWidget *widget)
{
    // When the whole screen is to be redrawn anyway, the pairwise comparison below is skipped.
    if (!screen || !widget || (screen->flags & SCR_REDRAW_ALL))
        return;
    for (int i = 0; i < widget->element_count; i++) {
        SmElement *element = widget->first + i;
        ElemBounds mine = sm_elem_bounds(element);
        for (int j = 0; j < screen->element_count; j++) {
            SmElement *other = screen->elements[j];
            if (!other || !other->widget || other->widget == widget)
                continue;
            // A cheap test first: elements more than one row apart are skipped before their bounds
            // are computed.
            if (other->row + 1 < element->row || other->row > element->row + 1)
                continue;
            ElemBounds theirs = sm_elem_bounds(other);
            // The common rectangle of both bounds is marked. Columns 9-20 and 20-30 share only
            // column 20, so the span is one cell wide; if the first exceeds the last there is no
            // overlap.
            int first_row = std::max(mine.first_row, theirs.first_row);
            int last_row = std::min(mine.last_row, theirs.last_row);
            int first_col = std::max(mine.first_col, theirs.first_col);
            int last_col = std::min(mine.last_col, theirs.last_col);
            if (first_row > last_row || first_col > last_col)
                continue;
            for (int row = first_row; row <= last_row; row++) {
                // On the first and last visible rows the whole row is marked, not just the
                // overlap.
                if (row == screen->view_first_row || row == screen->view_last_row)
                    sm_win_dirty_span(screen, row, 0, screen->cols);
                else
                    sm_win_dirty_span(screen, row, first_col, last_col - first_col + 1);
            }
        }
    }
}

// The tab cards holding a widget become the current cards of their decks, outermost last.
void show_cards_of(SmWidget *widget)
{
    TabCard *card = obj_card(widget);
    // The climb goes from a card to the card holding that card's own widget. The limit of 64
    // levels keeps a chain that loops back on itself from running forever.
    for (int depth = 0; card && depth < 64; depth++) {
        TabDeck *deck = card->deck;
        if (deck && deck->cards)
            for (int i = 0; i < deck->card_count; i++)
                if (deck->cards[i] == card->widget && deck->current != i) {
                    // Full redraw is requested only when a deck really changes its card, so moving
                    // within a visible card stays cheap.
                    deck->current = i;
                    if (SmScreen *screen = widget->head.owner)
                        screen->flags |= SCR_REDRAW_ALL;
                }
        card = card->widget ? obj_card(card->widget) : nullptr;
    }
}

// The window offset of a data position inside the on-screen window.
int window_offset(SmWidget *widget, int data_position)
{
    return data_position - shift_of(widget);
}

} // namespace

// Takes an offset within the on-screen window, not a data position, so callers subtract the shift
// first. The offset is clamped to the widget's length, so a width of 10 allows 0 to 9, and the
// resulting column is kept inside the screen.
void motion_place_cursor(SmScreen *screen, SmElement *element, int offset)
{
    if (!screen || !element)
        return;
    SmWidget *widget = element->widget;
    if (offset < 0)
        offset = 0;
    if (widget->length > 0 && offset >= widget->length)
        offset = widget->length - 1;
    widget->cursor_offset = static_cast<short>(offset);
    screen->cursor_row = element->row;
    int column = element->col + offset;
    if (sm_widget_grid(widget)) { // a grid shows the cell where its layout puts it
        // The grid follows the cursor first, because the cell's column is asked for afterwards and
        // has to match the layout then in effect.
        sm_grid_follow_cursor(element);
        column = sm_grid_cell_column(element, offset);
    }
    screen->cursor_col = static_cast<unsigned char>(std::min(column, screen->cols > 0 ? screen->cols - 1 : 0));
    screen->flags |= SCR_CURSOR_MOVED;
}

// Returns a data position, not a window offset, and looks only at the part now visible. If that
// part holds no data position the start of the window is returned, so callers get a usable place
// even in a field made of literals.
int sm_elem_first_pos(const SmElement *element)
{
    SmWidget *widget = element->widget;
    int shift = shift_of(widget);
    int length = widget_length(widget);
    int end = std::min(shift + static_cast<int>(widget->length), length);
    for (int position = shift; position < end; position++)
        if (element_char_ok(element, position) == 0)
            return position;
    return shift;
}

int sm_elem_last_pos(const SmElement *element)
{
    SmWidget *widget = element->widget;
    int shift = shift_of(widget);
    int length = widget_length(widget);
    // The window may reach past the data: with shift 10, width 20 and 25 data characters the end
    // is 25, not 30, and the search starts at 24.
    int end = std::min(shift + static_cast<int>(widget->length), length);
    for (int position = end - 1; position >= shift; position--)
        if (element_char_ok(element, position) == 0)
            return position;
    return end > shift ? end - 1 : shift;
}

// Chooses where the cursor stands when a field is entered without an explicit offset: the first
// visible data position, or the last one in a right-justified field. Only cursor_offset is stored;
// motion_place_cursor moves the screen cursor later.
void sm_field_entry_offset(SmWidget *widget)
{
    if (!widget || !widget->first)
        return;
    if (button_like(widget)) {
        widget->cursor_offset = 1;
        return;
    }
    if (widget->type == WT_HORIZONTAL_SCALE || widget->type == WT_VERTICAL_SCALE) {
        widget->cursor_offset = 0;
        return;
    }
    SmElement *element = widget->first;
    if (SmScreen *screen = sm_cur_screen; screen && widget->head.owner == screen && widget_shift(widget)) {
        int field_no = widget_first_field(widget);
        // The shift has to change before the position is looked up, because both search functions
        // look only at the visible part. sm_oshift is given just a field number, so the call is
        // limited to widgets of the current screen.
        sm_oshift(field_no, right_justified(element) ? 255 : -255);
    }
    int position = right_justified(element) ? sm_elem_last_pos(element) : sm_elem_first_pos(element);
    widget->cursor_offset = static_cast<short>(window_offset(widget, position));
}

// Switches current_element and current_group, and accepts a null element for "no current field".
// Nothing happens if the element is already current. It does not touch cursor_offset,
// current_field or current_group_no, and marking the elements themselves for redraw is left to the
// callers.
void sm_field_leave_enter(SmScreen *screen, SmElement *element)
{
    if (!screen || screen->current_element == element)
        return;
    if (SmElement *old = screen->current_element) {
        // A field that showed its text selected on entry drops that selection as it is left.
        if (pi_control_installed() && (old->bits[0] & kSelectOnEntry))
            pi_control(PI_CTL_EDIT_REQUEST, old->field_no, nullptr);
        // Neighbours are marked around both the old and the new widget, since the emphasis changes
        // at both places.
        redraw_neighbours(screen, old->widget);
    }
    if (element)
        redraw_neighbours(screen, element->widget);
    screen->current_element = element;
    if (element) {
        GroupMember *member = widget_group_member(element->widget);
        screen->current_group = member ? member->group : nullptr;
        show_cards_of(element->widget);
    } else {
        screen->current_group = nullptr;
    }
    screen->flags |= SCR_CURSOR_MOVED;
}

extern "C" {

// Enters a field at its entry offset. The number is checked before anything is changed, so a bad
// one leaves the current field alone.
int sm_gofield(int field_no)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = field_element(screen, field_no);
    if (!element)
        return -1;
    // Must be saved now: sm_field_leave_enter replaces current_element, and the old element still
    // has to be marked for redraw.
    SmElement *old = screen->current_element;
    sm_field_entry_offset(element->widget);
    screen->flags |= SCR_CURSOR_MOVED;
    sm_field_leave_enter(screen, element);
    if (old)
        sm_elem_mark_redraw(old);
    sm_elem_mark_redraw(element);
    motion_place_cursor(screen, element, element->widget->cursor_offset);
    return 0;
}

// Occurrence 0 means the field exactly as numbered. A positive occurrence is resolved to the
// element that shows it, whose own field number is then used; if there is none, the result is -1.
int sm_o_gofield(int field_no, int occurrence)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = field_element(screen, field_no);
    if (!element || occurrence < 0)
        return -1;
    if (occurrence == 0)
        return sm_gofield(field_no);
    SmElement *shown = sm_array_occ_elem(element->widget, occurrence);
    return shown ? sm_gofield(shown->field_no) : -1;
}

// The offset is a position in the field's data, counted from its start and independent of the
// shift. It is clamped, brought into view by shifting if the field can shift, and only then turned
// into a window offset for motion_place_cursor.
int sm_off_gofield(int field_no, int offset)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = field_element(screen, field_no);
    if (!element)
        return -1;
    SmWidget *widget = element->widget;
    SmElement *old = screen->current_element;
    sm_field_leave_enter(screen, element);
    if (old)
        sm_elem_mark_redraw(old);
    sm_elem_mark_redraw(element);
    int window;
    switch (widget->type) {
    case WT_RADIO_BUTTON:
    case WT_CHECK_BOX:
        // Radio buttons and check boxes put the cursor at offset 1, as sm_field_entry_offset does,
        // whatever offset was asked for.
        window = 1;
        break;
    case WT_PUSH_BUTTON: case WT_TOGGLE_BUTTON: case WT_OPTION_MENU: case WT_HORIZONTAL_SCALE:
    case WT_VERTICAL_SCALE: case 13: case WT_TAB_CARD: case WT_ACTIVEX:
        window = 0;
        break;
    default: {
        ShiftRecord *shift = widget_shift(widget);
        // A shifting field can reach all its data, another field only what fits on the screen. The
        // limit is at least 1 so that the clamp below never gets an upper bound under its lower
        // one.
        int limit = shifting(widget) ? widget_length(widget) : widget->length;
        if (limit < 1)
            limit = 1;
        offset = std::clamp(offset, 0, limit - 1);
        // In a word-wrapped line the cursor stands on a column that holds a character (or the
        // end of the text): the last such column at or before the offset.
        if (attrs_wrapped(element->bits)) {
            ScrollStoreRecord *wrapped = widget->scroll ? &widget->scroll->store : nullptr;
            if (wrapped && ww_record(wrapped)) {
                offset = ww_last_col_at(wrapped, element_shown_occurrence(element), offset);
                if (offset < 0)
                    return -1;
            } else if (widget->length > 0) {
                offset = std::min(offset, widget->length - 1);
            }
        }
        if (shifting(widget)) {
            // Shifts by the least amount that makes the offset visible. In a window of 10 with
            // shift 0, offset 14 asks for shift 5 and ends in the last column; with shift 5,
            // offset 3 asks for shift 3 and ends in the first.
            int current = shift->offset;
            int wanted = current;
            if (offset < current)
                wanted = offset;
            else if (offset >= current + widget->length)
                wanted = offset - widget->length + 1;
            if (wanted != current)
                sm_oshift(widget_first_field(widget), wanted - current);
        }
        // The shift is read again rather than taken from `wanted`, so the window offset matches
        // the shift actually in effect.
        window = offset - shift_of(widget);
        int first = window_offset(widget, sm_elem_first_pos(element));
        int last = window_offset(widget, sm_elem_last_pos(element));
        // Keeps the cursor between the first and last visible data positions, off leading and
        // trailing literals. The inner max is needed because std::clamp requires its lower bound
        // not to exceed its upper bound.
        window = std::clamp(window, first, std::max(first, last));
    }
    }
    motion_place_cursor(screen, element, window);
    pi_control(PI_CTL_CARET_EVENT, 0, nullptr); // the caret goes to the current field
    return 0;
}

// Resolves the occurrence as sm_o_gofield does, but keeps the caller's offset instead of using the
// entry offset.
int sm_o_off_gofield(int field_no, int occurrence, int offset)
{
    SmScreen *screen = sm_cur_screen;
    SmElement *element = field_element(screen, field_no);
    if (!element || occurrence < 0)
        return -1;
    if (occurrence > 0) {
        element = sm_array_occ_elem(element->widget, occurrence);
        if (!element)
            return -1;
    }
    return sm_off_gofield(element->field_no, offset);
}

} // extern "C"

namespace {

// A field or group occurrence named by a reference on the current screen, with the offset
// (negative: the entry offset).
int fref_go(FieldRef *ref, int occurrence, int offset)
{
    SmScreen *screen = sm_cur_screen;
    // The functions called below take plain field numbers and look them up on the current screen,
    // so a reference to another screen must be refused here.
    if (!ref || !screen || fref_screen(ref) != screen)
        return -1;
    if (fref_kind(ref) == FREF_GROUP) {
        auto *group = static_cast<SmGroup *>(ref->target);
        int member_occurrence = 0;
        // A group occurrence is translated into a member field and an occurrence within that
        // field. Occurrence 0 is treated as the first one.
        int field_no = group_nth_occurrence(group->number, occurrence > 0 ? occurrence : 1, &member_occurrence);
        if (field_no <= 0)
            return -1;
        return offset < 0 ? sm_o_gofield(field_no, member_occurrence) : sm_o_off_gofield(field_no, member_occurrence, offset);
    }
    SmElement *element = fref_element(ref);
    if (!element || !element->widget)
        return -1;
    // Occurrences are counted from the widget's first field, so a positive one starts there. With
    // occurrence 0 the referenced element's own number is used, which may lie in the middle of an
    // array.
    int field_no = occurrence > 0 ? widget_first_field(element->widget) : element->field_no;
    return offset < 0 ? sm_o_gofield(field_no, occurrence) : sm_o_off_gofield(field_no, occurrence, offset);
}

int named_go(const char *name, int occurrence, int offset)
{
    if (!name || !sm_cur_screen)
        return -1;
    // The option is set to 1 only while the name is looked up and put back right after, before the
    // result is tested, so the failure path restores it too.
    int previous = sm_option(ENTEXT_OPTION, 1);
    FieldRef ref;
    fref_init(&ref);
    FieldRef *made = fref_make(&ref, name, 0, 0, 0, FREF_INQUIRE);
    sm_option(ENTEXT_OPTION, previous);
    if (!made)
        return -1;
    int result = fref_go(&ref, occurrence, offset);
    fref_release(&ref, 0);
    return result;
}

} // namespace

int sm_fref_gofield(FieldRef *ref, int occurrence) { return fref_go(ref, occurrence, -1); }

// The owner must be the current screen, because sm_gofield receives only the number and would
// otherwise go to whatever field has that number there.
int sm_elem_gofield(SmElement *element)
{
    if (!element || !sm_cur_screen || element->widget->head.owner != sm_cur_screen)
        return -1;
    return sm_gofield(element->field_no);
}

int sm_widget_o_gofield(SmWidget *widget, int occurrence)
{
    if (!widget || !widget->first || !sm_cur_screen || widget->head.owner != sm_cur_screen)
        return -1;
    return sm_o_gofield(widget_first_field(widget), occurrence);
}

int sm_id_gofield(int object_id, int item, int occurrence)
{
    return sm_id_off_gofield(object_id, item, occurrence, -1);
}

// A negative offset is passed on unchanged and selects the entry offset, which is how
// sm_id_gofield uses this function. The reference is released only after it was made successfully.
int sm_id_off_gofield(int object_id, int item, int occurrence, int offset)
{
    int previous = sm_option(ENTEXT_OPTION, 1);
    FieldRef ref;
    fref_init(&ref);
    FieldRef *made = fref_of_id(&ref, 0, object_id, item, FREF_INQUIRE);
    sm_option(ENTEXT_OPTION, previous);
    if (!made)
        return -1;
    int result = fref_go(&ref, occurrence, offset);
    fref_release(&ref, 0);
    return result;
}

// Puts the cursor on an exact cell, whether or not a field is there. If none is, no field is
// current afterwards. An existing field becomes current without its entry offset or any shifting,
// so the cursor stays on the requested column.
int sm_cursor_to_pos(int row, int column)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || row < 0 || column < 0 || row >= screen->rows || column >= screen->cols)
        return -1;
    screen->cursor_row = static_cast<unsigned char>(row);
    screen->cursor_col = static_cast<unsigned char>(column);
    int found = sm_field_at_pos(screen, row, column);
    SmElement *element = found > 0 ? screen->elements[found - 1] : nullptr;
    SmElement *old = screen->current_element;
    sm_field_leave_enter(screen, element);
    if (element) {
        // The offset counts from the element's left edge on the screen, as cursor_offset does
        // elsewhere: column 12 in an element at column 10 gives 2.
        element->widget->cursor_offset = static_cast<short>(column - element->col);
        if (old != element) {
            if (old)
                sm_elem_mark_redraw(old);
            sm_elem_mark_redraw(element);
        }
    }
    // Stored once more after the field change, so the requested cell holds whatever the calls in
    // between did to the cursor.
    screen->cursor_row = static_cast<unsigned char>(row);
    screen->cursor_col = static_cast<unsigned char>(column);
    return 0;
}

extern "C" {

int sm_n_gofield(const char *name)
{
    // The bit decides between occurrence 1, counted from the widget's first field, and occurrence
    // 0, the named element itself.
    return sm_i_gofield(name, (pr_qel7_word() & kGofieldScroll) ? 1 : 0);
}

int sm_i_gofield(const char *name, int occurrence)
{
    if (occurrence < 0)
        return -1;
    return named_go(name, occurrence, -1);
}

int sm_e_gofield(const char *name, int element)
{
    int field_no = sm_e_fldno(name, element);
    return field_no > 0 ? sm_gofield(field_no) : -1;
}

int sm_n_off_gofield(const char *name, int offset)
{
    int field_no = sm_e_fldno(name, 0);
    return field_no > 0 ? sm_off_gofield(field_no, offset) : -1;
}

int sm_e_off_gofield(const char *name, int element, int offset)
{
    int field_no = sm_e_fldno(name, element);
    return field_no > 0 ? sm_off_gofield(field_no, offset) : -1;
}

int sm_i_off_gofield(const char *name, int occurrence, int offset)
{
    if (occurrence < 0)
        return -1;
    // A negative offset is raised to 0 here, because named_go would take it as a request for the
    // entry offset.
    return named_go(name, occurrence, offset < 0 ? 0 : offset);
}

// Request 0 only asks, 1 switches menu mode on, 2 switches it off and 3 flips it. The result is
// the state before the call, 1 for on and 2 for off, so it can be passed back as a request to
// restore that state.
int sm_mnutogl(int request)
{
    SmScreen *screen = sm_cur_screen;
    if (!screen || request < 0 || request > 3)
        return -1;
    bool on = screen->flags & SCR_MENU_MODE;
    bool want = on;
    if (request == 1)
        want = true;
    else if (request == 2)
        want = false;
    else if (request == 3)
        want = !on;
    if (want != on) {
        // The flip is correct only under the test above it, which ensures the wanted state differs
        // from the present one. The current element is redrawn just in that case.
        screen->flags ^= SCR_MENU_MODE;
        if (screen->current_element)
            sm_elem_mark_redraw(screen->current_element);
    }
    return on ? 1 : 2;
}

} // extern "C"
