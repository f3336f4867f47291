// Text editing in fields (see pi_edit.h).
//
// Deleting a selection queues one DELE per editable position only: the literal positions of an
// edit mask or a punctuation class never move, so deleting them would take editable characters
// instead. A paste is queued whole or not at all: a queue that fills up halfway takes back what
// it took, so the field never gets half a paste.
#include "present/input/pi_edit.h"

#include "screen/stores/wrap_engine.h"
#include "manager/windows/window_stack.h"
#include "present/core/pi_access.h"
#include "present/objects/pi_array.h"
#include "present/input/pi_caret.h"
#include "present/sync/pi_changes.h"
#include "present/objects/pi_form.h"
#include "present/core/pi_globals.h"
#include "present/input/pi_inq.h"
#include "present/input/pi_mouse.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "screen/field/field_array.h"
#include "screen/rules/rules.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_motion.h"
#include "vnt/sm_rules.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The field an edit works on.
struct Field {
    SmScreen *screen = nullptr;
    SmElement *element = nullptr; // the current element, or field n + 1's
    PiObject *object = nullptr;
    // Counted from 1, unlike the n that callers pass, which is one less.
    int field_no = 0;             // of the element
    // Packets and cursor calls for a one-window array name this field together with an occurrence;
    // other fields are named by field_no alone.
    int base = 0;                 // base field number (one-window arrays)
    // One native control shows the whole array, so a selection can begin in one occurrence and end
    // in another.
    bool one_window = false;
    bool right = false;
    bool wrapped = false;
    // Upper limit of the offsets used below; an exclusive end offset may equal it.
    int length = 0;               // the field's data length
};

// An object that has no element linked counts as missing, so callers need only one null test.
PiObject *object_of(SmElement *element)
{
    PiObject *object = pi_obj_of_elem(element);
    return object && object->element ? object : nullptr;
}

// Resolves n (0-based, field number n + 1) to its element and object. On false the structure is
// only partly filled and must not be used.
bool find_field(int n, SmScreen *screen, Field *field)
{
    field->screen = screen;
    field->element = pi_screen_field(screen, n + 1);
    if (!field->element)
        return false;
    field->object = object_of(field->element);
    if (!field->object) {
        pi_sync(); // the object may wait for the next synchronisation
        // The element is looked up afresh because the synchronisation just ran and the earlier
        // pointer is not relied on after it.
        field->element = pi_screen_field(screen, n + 1);
        field->object = field->element ? object_of(field->element) : nullptr;
        if (!field->object)
            return false;
    }
    field->field_no = field->element->field_no;
    field->base = sm_base_fldno(field->field_no);
    const int kind = pi_obj_shown_kind(field->object);
    // Only these two kinds take the occurrence-aware paths; a field of another kind is edited as a
    // single element even when it belongs to an array.
    field->one_window = (kind == PI_KIND_LIST_BOX || kind == PI_KIND_MULTILINE_TEXT);
    field->right = qi_elem_right_justified(field->element) != 0;
    field->wrapped = qi_elem_is_wordwrap(field->element) != 0;
    field->length = qi_elem_length(field->element);
    return true;
}

// element_char_ok answers 0 for a position that accepts input; other answers mark a position that
// editing has to step over.
bool editable(const Field &field, int position) { return element_char_ok(field.element, position) == 0; }

// Counts the editable positions in [from, to), cut to the field: from -2 to 99 in a field of
// length 5 looks at positions 0 to 4. A reversed range counts 0.
int editable_count(const Field &field, int from, int to)
{
    int count = 0;
    for (int p = std::max(0, from); p < std::min(to, field.length); p++)
        if (editable(field, p))
            count++;
    return count;
}

// The text of an occurrence (1-based; 0 the element's own), field length long.
std::string occurrence_text(const Field &field, int occurrence)
{
    unsigned flags = 0;
    const char *text = qi_elem_value(&flags, QI_VALUE_ELEMENT_OCC, field.element, occurrence);
    // An element's own data is not terminated: read no further than the field is long.
    const size_t length = static_cast<size_t>(std::max(0, field.length));
    // A null value reads as an empty text, which the padding below turns into all blanks.
    std::string out = text ? std::string(text, strnlen(text, length)) : std::string();
    // Padding to the full length lets callers index every position of the field without a further
    // length check.
    out.resize(length, ' ');
    return out;
}

// Where the data of an occurrence begins and ends (end exclusive).
void data_bounds(const Field &field, int occurrence, int *begin, int *end)
{
    // Blanks inside the data belong to it: "  AB " of length 5 gives begin 2 and end 4. A blank
    // text gives an empty range at the edge where data starts, 0 or, right-justified, the field
    // length.
    const std::string text = occurrence_text(field, occurrence);
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    *begin = first == std::string::npos ? (field.right ? field.length : 0) : static_cast<int>(first);
    *end = last == std::string::npos ? (field.right ? field.length : 0) : static_cast<int>(last) + 1;
}

// Measured from the justified edge, so blanks between that edge and the data count. With length 6,
// "AB  C " gives 5 left-justified, and "   AB " gives 3 right-justified.
int data_length(const Field &field, int occurrence)
{
    int begin = 0, end = 0;
    data_bounds(field, occurrence, &begin, &end);
    return field.right ? field.length - begin : end;
}

// Occurrences in use of a one-window array (at least one).
int occurrences_in_use(const Field &field) { return std::max(1, qi_elem_num_occurs(field.element)); }

// Packet 4131 to an offset: an occurrence (0-based) of a one-window array, else the field.
int go_to(const Field &field, int occurrence, int offset)
{
    // Callers count occurrences from 0 and the packet from 1, so the conversion is made here and
    // nowhere before the call.
    if (field.one_window)
        return pi_put_pkt_4131_at(field.screen, field.base, occurrence + 1, offset);
    // The occurrence argument has no effect here: the element's own field number already says
    // which one is meant.
    return pi_put_pkt_4131_at(field.screen, field.field_no, 0, offset);
}

// A count of zero or less queues nothing, so callers may pass a difference that came out empty.
void repeat_key(int key, int times)
{
    for (int i = 0; i < times; i++)
        pi_inq_put(key);
}

// With nothing selected the user edits the control's text as it stands: it must show what the
// screen manager holds now, not what waits for the next synchronisation. A form whose updates
// are being applied (this is reached from inside its flush) or that has no window yet is left
// to its own synchronisation.
void flush_pending(PiForm *form)
{
    if (!form || !(form->state & PI_FORM_CREATED) || (form->state & (PI_FORM_DETACHED | PI_FORM_APPLYING)))
        return;
    pi_flush_changes(form);
}

// Common start of the edit calls: resets the state, resolves the field, chooses the object the
// driver is asked about and reads the selection. Returns 0 or PI_ERR_NO_EDIT_STATE; 0 does not
// mean that something is selected, which has_selection tells. It can synchronise or flush pending
// changes on the way.
int fill(int n, SmScreen *screen, bool select_all, PiEditState *state, Field *field)
{
    *state = PiEditState{};
    if (!screen || !find_field(n, screen, field))
        return PI_ERR_NO_EDIT_STATE;
    if (field->one_window) {
        state->flags |= PI_EDIT_ONE_WINDOW;
        // The driver is asked through the array's first object whichever occurrence was found;
        // without an array or a first object the field's own object serves.
        PiObject *first = field->object->array ? pi_array_first_obj(field->object->array) : nullptr;
        state->object = first ? first : field->object;
    } else {
        state->object = field->object;
    }
    if (select_all) {
        state->flags |= PI_EDIT_SELECT_ALL;
        // Sends set_whole_selection down its single-element branch although the field is a
        // one-window one.
        if (pi_obj_shown_kind(field->object) == PI_KIND_MULTILINE_TEXT && !field->wrapped)
            state->flags |= PI_EDIT_AS_ELEMENT;
    }
    // A driver without the request answers -1: that is no selection (read as one, every typed
    // key replaced it and went back on the queue, for ever).
    const int answer = pi_driver_call(PI_OP_SELECTION_GET, 0, state);
    // Bit 1 of a positive answer means a selection. The sign is tested first because -1 has that
    // bit set as well.
    if (answer > 0 && (answer & 1))
        state->flags |= PI_EDIT_SELECTION;
    else
        flush_pending(field->object->array ? field->object->array->form : nullptr);
    // False only when both offsets are 0: (0, 5) and the empty range (3, 3) count as wrapped
    // offsets, (0, 0) does not.
    if (state->wrap_start != state->wrap_end || state->wrap_start != 0)
        state->flags |= PI_EDIT_WRAPPED;
    return 0;
}

bool has_selection(const PiEditState &state) { return (state.flags & PI_EDIT_SELECTION) != 0; }

// Deletes the occurrences before the end occurrence of a one-window selection; the part of the
// end occurrence is left to the caller. kRowsMoved when the cursor went to another occurrence,
// kRowsNone when the selection lies beyond the occurrences in use (nothing to delete).
enum RowsDeleted { kRowsNone, kRowsStayed, kRowsMoved };
// Rewrites the state as it goes: afterwards end_occurrence with [start_offset, end_offset) is the
// part still to delete, and the deletion_ fields keep the place where the selection began. The
// plain case works through queued keys, the wrapped case changes the text directly.
RowsDeleted pi_edit_delete_rows(const Field &field, PiEditState &state)
{
    const int in_use = occurrences_in_use(field);
    if (state.start_occurrence >= in_use)
        return kRowsNone;
    // A selection may reach into rows that hold no occurrence. With 3 in use, one from occurrence
    // 1 to 5 is cut to end at occurrence 2, offset field.length.
    if (state.end_occurrence >= in_use) {
        state.end_occurrence = in_use - 1;
        state.end_offset = field.length;
    }
    int k = state.start_offset;
    int first_end = state.end_occurrence == state.start_occurrence ? state.end_offset : field.length;
    if (field.right)
        k = first_end - state.start_offset;
    // Noted before the loop below changes start_offset; sync_with brings the cursor back here
    // after a deletion over several occurrences.
    state.deletion_occurrence = state.start_occurrence;
    state.deletion_offset = field.right ? first_end : state.start_offset;
    // Wrapped text is one run of characters, so its two offsets are turned into line and column
    // pairs and the range goes in a single call.
    if (field.wrapped) {
        int line1 = 0, column1 = 0, line2 = 0, column2 = 0;
        if (qi_ww_offset_to_line(field.element, state.wrap_start, &line1, &column1) == 0 &&
            qi_ww_offset_to_line(field.element, state.wrap_end, &line2, &column2) == 0)
            ww_delete_range(field.element, line1, column1, line2, column2);
        // The selection is collapsed onto its start, so a caller that goes on to handle the end
        // occurrence finds an empty range.
        state.end_occurrence = state.start_occurrence;
        state.end_offset = state.start_offset;
        state.wrap_end = state.wrap_start;
        // No editing key was queued for this deletion, so the caret's placement is requested here
        // and a wake packet is put on the queue.
        pi_activation_reset();
        pi_inq_put(PI_PKT_WAKE);
        return kRowsStayed;
    }
    go_to(field, state.start_occurrence, field.right ? first_end : k);
    // Runs only when the selection spans occurrences; within a single one, the go_to above is all
    // that is queued and the caller deletes the span.
    for (int occurrence = state.start_occurrence; occurrence < state.end_occurrence; occurrence++) {
        // In a left-justified field the k characters before the selection stay: "ABCDEF" selected
        // from offset 2 gets 6 - 2 = 4 DELE. With k at 0 nothing has to stay, and one FERA
        // replaces the single deletions.
        if (occurrence == state.start_occurrence && k != 0)
            repeat_key(DELE, std::max(0, data_length(field, occurrence + 1) - k));
        else
            pi_inq_put(FERA);
        // Occurrences after the first are selected from their beginning, so what is left for the
        // caller in the end occurrence starts at 0.
        state.start_offset = 0;
        const int next = occurrence + 1;
        const int at = field.right ? (next == state.end_occurrence ? state.end_offset : field.length) : 0;
        go_to(field, next, at);
    }
    return state.end_occurrence > state.start_occurrence ? kRowsMoved : kRowsStayed;
}

// Deletes [start, end) of one occurrence through DELE keys, the cursor put on the first (or,
// right-justified, the last) editable position first. False when nothing is editable there.
bool delete_span(const Field &field, int occurrence, int start, int end)
{
    // Start is clamped first and end then against it, so a reversed range becomes empty instead of
    // negative.
    start = std::clamp(start, 0, field.length);
    end = std::clamp(end, start, field.length);
    // Counted before the ends are trimmed; trimming drops only positions that are not editable, so
    // the count stays right.
    const int count = editable_count(field, start, end);
    if (count == 0)
        return false;
    // Trimming puts the cursor on an editable position, where the DELE keys have to begin.
    if (field.right) {
        while (end > start && !editable(field, end - 1))
            end--;
        go_to(field, occurrence, end - 1);
    } else {
        while (start < end && !editable(field, start))
            start++;
        go_to(field, occurrence, start);
    }
    // For "12/34" with the slash as a literal, the span 0 to 5 queues 4 DELE, not 5.
    repeat_key(DELE, count);
    return true;
}

// Deletes the selection and then deals with the key that caused it. Returns 1 when there was no
// key and 2 when there was one, whether it was queued again or used up by the deletion.
int sync_with(const Field &field, PiEditState &state, int key)
{
    RowsDeleted rows = kRowsStayed;
    if (field.one_window)
        rows = pi_edit_delete_rows(field, state);
    // A wrapped text was deleted whole by the word-wrap module.
    if (rows != kRowsNone && !(field.one_window && field.wrapped))
        delete_span(field, field.one_window ? state.end_occurrence : 0, state.start_offset, state.end_offset);
    const bool moved = rows == kRowsMoved;
    // The driver's selection is dropped even when there was nothing to delete, otherwise the next
    // key would find it again.
    pi_driver_call(PI_OP_SELECTION_CLEAR, 0, &state);
    // The row deletion left the queued cursor in the end occurrence; this packet follows the
    // deletion keys and takes it back to where the selection began.
    if (moved)
        pi_put_pkt_4131_at(field.screen, field.base, state.deletion_occurrence + 1, state.deletion_offset);
    if (key == 0)
        return 1;
    // BKSP and DELE have done their work by removing the selection. Another key goes on the queue
    // behind the deletion, so it acts on the shortened text.
    if (key != BKSP && key != DELE)
        pi_inq_put(key);
    return 2;
}

// Puts a text's characters on the queue; false when the queue could not take them all.
bool put_text(const char *text, int length, int *count)
{
    // Two separators in a row leave an empty piece between them, which is a success and not a full
    // queue.
    if (length <= 0)
        return true;
    if (pi_inq_put_chars(text, length) != 0)
        return false;
    *count += length;
    return true;
}

// Like put_text, it raises the count only after the queue accepted the word, because that count is
// what queue_paste takes back.
bool put_word(int word, int *count)
{
    if (pi_inq_put(word) != 0)
        return false;
    (*count)++;
    return true;
}

// The paste's keys between 4128 and 4129: the pieces between separators, joined by line breaks.
bool queue_paste(const Field &field, const PiEditState &state)
{
    // With separators CR and LF, "AB\r\nCD" becomes the begin packet, A, B, one line break, C, D
    // and the end packet, a count of 7. The driver's buffer has to stay valid until this returns.
    const char *text = state.text;
    // An empty separator list means that only a line feed divides the text.
    const char *separators = state.separators[0] ? state.separators : "\n";
    const int length = static_cast<int>(std::strlen(text));
    int count = 0;
    if (!put_word(PI_PKT_PASTE_BEGIN, &count))
        return false;
    int piece = 0;
    bool ok = true;
    bool broke = false;
    for (int i = 0; ok && i < length; i++) {
        const char c = text[i];
        if (!std::strchr(separators, c))
            continue;
        ok = put_text(text + piece, i - piece, &count);
        // A CR LF pair (both separators) is one line break.
        if (c == '\r' && i + 1 < length && text[i + 1] == '\n' && std::strchr(separators, '\n'))
            i++;
        piece = i + 1;
        broke = true;
        if (!ok)
            break;
        // A separator that ends the text starts no further piece, so no break is queued for it
        // here; wrapped text gets its own ending below.
        if (piece < length)
            ok = field.wrapped ? put_word(WNL, &count) : put_word(PI_PKT_PASTE_NEWLINE, &count);
    }
    if (ok)
        ok = put_text(text + piece, length - piece, &count);
    // Keeps the final separator of a wrapped paste: a line feed stays a line break and another
    // separator becomes a blank. In a field that does not wrap, "AB\n" is pasted as "AB".
    if (ok && field.wrapped && broke && piece >= length)
        ok = put_word(text[length - 1] == '\n' ? static_cast<int>(WNL) : ' ', &count);
    if (ok)
        ok = put_word(PI_PKT_PASTE_END, &count);
    // The count includes the begin packet, so the bracket disappears together with the characters
    // already queued.
    if (!ok)
        pi_inq_unput(count);
    return ok;
}

// Sets a selection of the whole text; false when the text is empty.
bool set_whole_selection(const Field &field, PiEditState &state)
{
    // Three forms of selection: offsets into the whole wrapped text, a range of occurrences, or a
    // span in the element's own text.
    if (field.wrapped && field.one_window) {
        state.flags |= PI_EDIT_WRAPPED;
        state.wrap_start = 0;
        state.wrap_end = qi_ww_text_length(field.element);
        if (state.wrap_end <= 0)
            return false;
    } else if (field.one_window && !(state.flags & PI_EDIT_AS_ELEMENT)) {
        // Blank occurrences at the end are left out, those in between are kept: with data in the
        // first and third of five, last becomes 2.
        int last = -1;
        const int in_use = occurrences_in_use(field);
        for (int occurrence = 0; occurrence < in_use; occurrence++)
            if (data_length(field, occurrence + 1) > 0)
                last = occurrence;
        if (last < 0)
            return false;
        int begin = 0, end = 0;
        data_bounds(field, 1, &begin, &end);
        state.start_occurrence = 0;
        // Right-justified data starts at its first character that is not blank; left-justified
        // data is taken from position 0, leading blanks included.
        state.start_offset = field.right ? std::min(begin, field.length) : 0;
        state.end_occurrence = last;
        data_bounds(field, last + 1, &begin, &end);
        state.end_offset = field.right ? field.length : end;
    } else {
        int begin = 0, end = 0;
        data_bounds(field, 0, &begin, &end);
        // Literals in front of the first input position are not selected in left-justified text:
        // with "(12)" and only the digits editable, the selection starts at 1.
        int first_input = 0;
        while (first_input < field.length && !editable(field, first_input))
            first_input++;
        // Without an editable position this ends at -1 and first_input at the field length; both
        // cases fail the test below, so nothing is selected.
        int last_input = field.length - 1;
        while (last_input >= 0 && !editable(field, last_input))
            last_input--;
        state.start_occurrence = state.end_occurrence = 0;
        if (field.right) {
            state.start_offset = begin;
            state.end_offset = last_input + 1;
        } else {
            state.start_offset = first_input;
            state.end_offset = end;
        }
        if (state.end_offset <= state.start_offset)
            return false;
    }
    // The old selection is cleared before the new one is set, and only once the new range is known
    // not to be empty.
    pi_driver_call(PI_OP_SELECTION_CLEAR, 0, &state);
    pi_driver_call(PI_OP_SELECTION_SET, 0, &state);
    // Marks the caret as native, so that the edit control keeps the selection just made.
    pi_caret_set_native(1);
    return true;
}

// ---- Selection keys -------------------------------------------------------------------------

struct Point {
    int occurrence;
    int offset;
};
// Reading order: the occurrence decides first and the offset only within the same one.
bool before(Point a, Point b) { return a.occurrence < b.occurrence || (a.occurrence == b.occurrence && a.offset < b.offset); }
bool at_or_before(Point a, Point b) { return !before(b, a); }

// The direction in a group name tells which end of a selection moves, or which end the cursor
// falls back to.
enum Group { kNone, kExtendLeft, kExtendRight, kCollapseLeft, kCollapseRight, kSelectWord, kSelectAll };

// Vertical, page and whole-field keys count as left when they go towards the start of the text and
// as right when they go towards its end.
Group group_of(int key)
{
    switch (key) {
    case EXTU: case EXTL: case EXTWL: case EXTLB: case EXTPU: case EXTFB: return kExtendLeft;
    case EXTD: case EXTR: case EXTWR: case EXTLE: case EXTPD: case EXTFE: return kExtendRight;
    case LARR: case UARR: case LWRD: case BOLN: case BOFD: return kCollapseLeft;
    case RARR: case DARR: case RWRD: case EOLN: case EOFD: return kCollapseRight;
    case SLWRD: return kSelectWord;
    case SLALL: return kSelectAll;
    default: return kNone;
    }
}

// Positions outside the text count as blank, so word scans stop at either edge without a separate
// range check.
bool blank_at(const std::string &text, int offset)
{
    return offset < 0 || offset >= static_cast<int>(text.size()) || text[static_cast<size_t>(offset)] == ' ' ||
           text[static_cast<size_t>(offset)] == '\t' || text[static_cast<size_t>(offset)] == '\n';
}

// Works out where a key leads without moving the cursor or touching the selection. It holds a
// reference to the field, which must outlive it.
struct Mover {
    const Field &field;
    int last;  // last occurrence in use (0-based)
    int page;  // rows the array shows

    // Offsets stop at the end of the data and not at the end of the padded field, so the blanks
    // behind the data are not selected.
    int occurrence_end(int occurrence) const { return data_length(field, field.one_window ? occurrence + 1 : 0); }
    std::string text(int occurrence) const { return occurrence_text(field, field.one_window ? occurrence + 1 : 0); }

    // From offset 0 it goes on at the data end of the previous occurrence; at the very start it
    // returns the point unchanged.
    Point left(Point p) const
    {
        if (p.offset > 0)
            return {p.occurrence, p.offset - 1};
        if (p.occurrence > 0)
            return {p.occurrence - 1, occurrence_end(p.occurrence - 1)};
        return p;
    }
    // Past the data of an occurrence it goes to offset 0 of the next one; at the end of the last
    // occurrence the point stays.
    Point right(Point p) const
    {
        if (p.offset < occurrence_end(p.occurrence))
            return {p.occurrence, p.offset + 1};
        if (p.occurrence < last)
            return {p.occurrence + 1, 0};
        return p;
    }
    // In "AB CD", offset 4 leads to 3, the start of the same word, and offset 3 leads over the
    // blank to 0.
    Point word_left(Point p) const
    {
        // Back over blanks, then to the start of the word, crossing occurrences.
        Point q = left(p);
        while (!(q.occurrence == 0 && q.offset == 0) && blank_at(text(q.occurrence), q.offset)) {
            const Point r = left(q);
            if (r.occurrence == q.occurrence && r.offset == q.offset)
                break;
            q = r;
        }
        const std::string line = text(q.occurrence);
        while (q.offset > 0 && !blank_at(line, q.offset - 1))
            q.offset--;
        return q;
    }
    // In "AB CD", offset 0 leads to 3: first to the end of the word, then over the blank. Empty
    // occurrences are crossed in the loop, and without a further word the point ends at the data
    // end of the last one.
    Point word_right(Point p) const
    {
        std::string line = text(p.occurrence);
        const int end = occurrence_end(p.occurrence);
        while (p.offset < end && !blank_at(line, p.offset))
            p.offset++;
        for (;;) {
            line = text(p.occurrence);
            const int stop = occurrence_end(p.occurrence);
            while (p.offset < stop && blank_at(line, p.offset))
                p.offset++;
            if (p.offset < stop || p.occurrence >= last)
                return p;
            p = {p.occurrence + 1, 0};
        }
    }
    Point move(int key, Point p) const
    {
        switch (key) {
        // The column is kept as far as the target row has data: from offset 8 into a row of 3
        // characters gives 3.
        case EXTD: return {std::min(p.occurrence + 1, last), std::min(p.offset, occurrence_end(std::min(p.occurrence + 1, last)))};
        case EXTU: return {std::max(p.occurrence - 1, 0), std::min(p.offset, occurrence_end(std::max(p.occurrence - 1, 0)))};
        case EXTL: return left(p);
        case EXTR: return right(p);
        case EXTWL: return word_left(p);
        case EXTWR: return word_right(p);
        // The first press goes to the start of the row, a press made at that start goes to the
        // start of the previous row; in the first row it stays at 0.
        case EXTLB:
            if (p.offset > 0 || p.occurrence == 0)
                return {p.occurrence, 0};
            return {p.occurrence - 1, 0};
        case EXTLE:
            if (p.offset < occurrence_end(p.occurrence) || p.occurrence >= last)
                return {p.occurrence, occurrence_end(p.occurrence)};
            return {p.occurrence + 1, occurrence_end(p.occurrence + 1)};
        // A page shorter than usual at either end stops at the first or last occurrence instead of
        // being refused.
        case EXTPU: {
            const int occurrence = std::max(0, p.occurrence - page);
            return {occurrence, std::min(p.offset, occurrence_end(occurrence))};
        }
        case EXTPD: {
            const int occurrence = std::min(last, p.occurrence + page);
            return {occurrence, std::min(p.offset, occurrence_end(occurrence))};
        }
        case EXTFB: return {0, 0};
        case EXTFE: return {last, occurrence_end(last)};
        default: return p;
        }
    }
};

// Moves the cursor at once, unlike go_to, which queues a packet. The selection keys compare cursor
// and selection on the next press, so both have to change together.
void put_cursor(const Field &field, Point p)
{
    if (field.one_window)
        sm_o_off_gofield(field.base, p.occurrence + 1, p.offset);
    else
        sm_off_gofield(field.field_no, p.offset);
}

// Expects start not after end, with end exclusive; extend_plain puts them in order before calling.
void send_selection(PiEditState &state, Point start, Point end)
{
    state.start_occurrence = start.occurrence;
    state.start_offset = start.offset;
    state.end_occurrence = end.occurrence;
    state.end_offset = end.offset;
    pi_driver_call(PI_OP_SELECTION_SET, 0, &state);
    pi_caret_set_native(1);
}

// The selection keys of a field that does not wrap.
int extend_plain(int key, const Field &field, PiEditState &state)
{
    // Returns 1 when the key was used up here and 0 when its normal action has still to follow.
    const Group group = group_of(key);
    SmElement *element = field.element;
    // The offset counts from the start of the data and not of the visible part, hence the shift is
    // added to the position in the field.
    const Point cursor{field.one_window ? std::max(0, element_occ_no(element) - 1) : 0,
                       qi_elem_shift_offset(element) + qi_field_cursor_offset(element)};
    Mover mover{field, field.one_window ? occurrences_in_use(field) - 1 : 0,
                std::max(1, static_cast<int>(element->widget->element_count))};
    Point start{state.start_occurrence, state.start_offset};
    // The two ends may arrive in either order; the code below relies on start coming first.
    Point end{state.end_occurrence, state.end_offset};
    if (before(end, start))
        std::swap(start, end);
    if (group == kSelectWord) {
        // The word at the cursor, as in wrapped text; blanks around it are not taken.
        const std::string line = mover.text(cursor.occurrence);
        Point from = cursor, to = cursor;
        while (from.offset > 0 && !blank_at(line, from.offset - 1))
            from.offset--;
        while (to.offset < mover.occurrence_end(cursor.occurrence) && !blank_at(line, to.offset))
            to.offset++;
        // Between blanks there is no word to take. The key still counts as handled, and the
        // present selection stays as it was.
        if (to.offset == from.offset)
            return 1;
        put_cursor(field, to);
        send_selection(state, from, to);
        return 1;
    }
    const bool collapse = group == kCollapseLeft || group == kCollapseRight;
    if (!has_selection(state)) {
        if (collapse)
            return 0;
        // An empty range at the cursor serves as the start, and the movement then opens it in one
        // direction.
        start = end = cursor;
    } else if (collapse) {
        // The cursor goes to the edge on the side of the key, whichever end was moving before.
        put_cursor(field, group == kCollapseLeft ? start : end);
        pi_driver_call(PI_OP_SELECTION_CLEAR, 0, &state);
        // For the plain arrows, reaching the edge is the whole movement. Keys such as EOLN return
        // 0, so they still make their own move from that edge.
        return key == LARR || key == RARR ? 1 : 0;
    }
    // Which end moves: the one the cursor is at. The end offset is exclusive, so a cursor on it
    // stands past the selection and a left key takes the end back.
    bool start_active;
    // With 2 to 5 selected and the cursor on 5, EXTL moves the end and gives 2 to 4, EXTR gives 2
    // to 6. With the cursor on 2, EXTR moves the start and gives 3 to 5.
    if (!has_selection(state))
        start_active = group == kExtendLeft;
    else if (group == kExtendLeft)
        start_active = before(cursor, end);
    else
        start_active = at_or_before(cursor, start);
    const Point moved = mover.move(key, start_active ? start : end);
    Point new_start = start_active ? moved : start;
    Point new_end = start_active ? end : moved;
    // The moving end can jump over the fixed one: 2 to 5 with the cursor on 5 and EXTLB gives 2
    // and 0, sent as 0 to 2.
    if (before(new_end, new_start))
        std::swap(new_start, new_end);
    put_cursor(field, moved);
    send_selection(state, new_start, new_end);
    return 1;
}

// The selection keys of word-wrapped text: offsets into the whole text; lines through the
// driver, which knows where the control wrapped them.
int extend_wrapped(int key, const Field &field, PiEditState &state)
{
    const Group group = group_of(key);
    SmElement *element = field.element;
    const int cursor = std::max(0, ww_cursor_offset(element));
    const int length = qi_ww_text_length(element);
    int start = state.wrap_start, end = state.wrap_end;
    if (start > end)
        std::swap(start, end);
    int from_length = length;
    const char *all = qi_wrap_text(element, 0, &from_length);
    // The text is copied before the release below, because the word scans still read it
    // afterwards.
    const std::string text = all ? std::string(all, static_cast<size_t>(std::max(0, from_length))) : "";
    qi_wrap_text_release();
    auto blank = [&](int offset) { return blank_at(text, offset); };
    if (group == kSelectWord) {
        int from = cursor, to = cursor;
        while (from > 0 && !blank(from - 1))
            from--;
        while (to < length && !blank(to))
            to++;
        if (to == from)
            return 1;
        state.flags |= PI_EDIT_WRAPPED;
        state.wrap_start = from;
        state.wrap_end = to;
        ww_place_cursor(element, to);
        pi_driver_call(PI_OP_SELECTION_SET, 0, &state);
        pi_caret_set_native(1);
        return 1;
    }
    const bool collapse = group == kCollapseLeft || group == kCollapseRight;
    if (!has_selection(state)) {
        if (collapse)
            return 0;
        start = end = cursor;
    } else if (collapse) {
        ww_place_cursor(element, group == kCollapseLeft ? start : end);
        pi_driver_call(PI_OP_SELECTION_CLEAR, 0, &state);
        return key == LARR || key == RARR ? 1 : 0;
    }
    bool start_active;
    if (!has_selection(state))
        start_active = group == kExtendLeft;
    else if (group == kExtendLeft)
        start_active = cursor < end;
    else
        start_active = cursor <= start;
    // Only this offset moves; the helpers below read and change it, and the other end stays fixed.
    int p = start_active ? start : end;
    void *widget_word = pi_obj_array_drvobj(field.object);
    // When the driver refuses the line move, p stays and the selection is sent again unchanged.
    auto lines = [&](int count) {
        PiWrapLines request{widget_word, p, count};
        if (pi_driver_call(PI_OP_WRAP_MOVE_LINES, 0, &request) == 0)
            p = request.offset;
    };
    // Which is 0 for the start of the line and 1 for its end. A negative answer counts as the
    // present position, so the key then has no effect.
    auto bound = [&](int which) {
        PiWrapLines request{widget_word, p, 0};
        const int at = pi_driver_call(PI_OP_WRAP_LINE_BOUNDS, which, &request);
        return at >= 0 ? at : p;
    };
    const int page = std::max(1, static_cast<int>(element->widget->element_count));
    switch (key) {
    case EXTD: lines(1); break;
    case EXTU: lines(-1); break;
    case EXTL: p = std::max(0, p - 1); break;
    case EXTR: p = std::min(length, p + 1); break;
    // Scans the whole text and not one line; since a line feed counts as blank, a word movement
    // crosses line breaks.
    case EXTWL:
        while (p > 0 && blank(p - 1))
            p--;
        while (p > 0 && !blank(p - 1))
            p--;
        break;
    case EXTWR:
        while (p < length && !blank(p))
            p++;
        while (p < length && blank(p))
            p++;
        break;
    case EXTLB: {
        // Already at the line's start: the previous line's.
        int at = bound(0);
        if (at == p && p > 0) {
            p--;
            at = bound(0);
        }
        p = at;
        break;
    }
    // At the end of a line p steps one character on, so that the driver answers with the bounds of
    // the line after it.
    case EXTLE: {
        int at = bound(1);
        if (at == p && p < length) {
            p++;
            at = bound(1);
        }
        p = at;
        break;
    }
    case EXTPU: lines(-page); break;
    case EXTPD: lines(page); break;
    case EXTFB: p = 0; break;
    case EXTFE: p = length; break;
    default: break;
    }
    // The driver's offsets come from the control's text; they are brought into the screen
    // manager's length before use.
    p = std::clamp(p, 0, length);
    int new_start = start_active ? p : start;
    int new_end = start_active ? end : p;
    if (new_end < new_start)
        std::swap(new_start, new_end);
    state.flags |= PI_EDIT_WRAPPED;
    state.wrap_start = new_start;
    state.wrap_end = new_end;
    ww_place_cursor(element, p);
    pi_driver_call(PI_OP_SELECTION_SET, 0, &state);
    pi_caret_set_native(1);
    return 1;
}

// The current field in the 0-based form the edit calls take, or -1 without a screen or a current
// element.
int current_n() { return sm_cur_screen && sm_cur_screen->current_element ? sm_cur_screen->current_element->field_no - 1 : -1; }

} // namespace

int pi_edit_state_of(int n, SmScreen *screen, bool select_all, PiEditState *state)
{
    Field field;
    return state ? fill(n, screen, select_all, state, &field) : PI_ERR_NO_EDIT_STATE;
}

// Answers 0 both for no selection and for a field that cannot be edited, so callers cannot tell
// the two apart.
int pi_field_edit_active(int n, SmScreen *screen)
{
    PiEditState state;
    Field field;
    return fill(n, screen, false, &state, &field) == 0 && has_selection(state) ? 1 : 0;
}

// Returns 0 when nothing was selected, leaving the key to the caller; otherwise 1 or 2 from
// sync_with, and after 2 the caller must not process the key again.
int pi_edit_sync(int n, int key)
{
    PiEditState state;
    Field field;
    if (fill(n, sm_cur_screen, false, &state, &field) != 0 || !has_selection(state))
        return 0;
    return sync_with(field, state, key);
}

int pi_edit_selection_length(int n, int *start)
{
    PiEditState state;
    Field field;
    if (fill(n, sm_cur_screen, false, &state, &field) != 0 || !has_selection(state))
        return 0;
    // One start and one length cannot describe a selection across occurrences or one given in
    // wrapped offsets, so these report 0 and leave start unwritten.
    if (state.start_occurrence != state.end_occurrence || (state.flags & PI_EDIT_WRAPPED))
        return 0;
    if (start)
        *start = state.start_offset;
    return std::max(0, state.end_offset - state.start_offset);
}

// Drops the selection without deleting text or moving the cursor.
int pi_edit_collapse(int n)
{
    PiEditState state;
    Field field;
    if (fill(n, sm_cur_screen, false, &state, &field) != 0)
        return PI_ERR_NO_EDIT_STATE;
    if (!has_selection(state))
        return PI_ERR_NO_SELECTION;
    pi_driver_call(PI_OP_SELECTION_CLEAR, 0, &state);
    return 0;
}

int pi_edit_copy(int n)
{
    PiEditState state;
    Field field;
    if (fill(n, sm_cur_screen, false, &state, &field) != 0)
        return PI_ERR_NO_EDIT_STATE;
    if (!has_selection(state))
        return PI_ERR_NO_SELECTION;
    return pi_driver_call(PI_OP_COPY, 0, &state) != 0 ? PI_ERR_REFUSED : 0;
}

int pi_edit_cut(int n)
{
    // Nothing is deleted unless the copy succeeded, so a refused copy leaves text and selection in
    // place.
    if (pi_edit_copy(n) != 0)
        return -1;
    pi_edit_sync(n, 0);
    return 0;
}

int pi_edit_paste(int n, int mode)
{
    // The deletion of a selection is queued ahead of the pasted characters, so these land where it
    // began.
    pi_edit_sync(n, 0);
    PiEditState state;
    Field field;
    // The state is read again because the deletion above cleared the driver's selection and may
    // have changed the text.
    if (fill(n, sm_cur_screen, false, &state, &field) != 0)
        return PI_ERR_NO_EDIT_STATE;
    const bool drop = mode == 2;
    const int status = pi_driver_call(drop ? PI_OP_DROP_GET : PI_OP_PASTE_GET, 0, &state);
    if (status != 0 || !state.text) {
        // A text handed over together with a failing status still belongs to the driver and is
        // given back.
        if (state.text)
            pi_driver_call(drop ? PI_OP_DROP_FREE : PI_OP_SELECTION_FREE, 0, &state);
        return PI_ERR_REFUSED;
    }
    queue_paste(field, state);
    // The text is released by the operation that matches the one that fetched it, and only after
    // queue_paste has read it.
    pi_driver_call(drop ? PI_OP_DROP_FREE : PI_OP_SELECTION_FREE, 0, &state);
    return 0;
}

int pi_edit_select_all(int n)
{
    PiEditState state;
    Field field;
    if (fill(n, sm_cur_screen, true, &state, &field) != 0)
        return PI_ERR_NO_EDIT_STATE;
    // An empty text is no error; the cursor then stays where it is.
    if (!set_whole_selection(field, state))
        return 0;
    if (field.wrapped && field.one_window) {
        int line = 0, column = 0;
        // The line serves as the 0-based occurrence for go_to, so the cursor lands behind the last
        // wrapped character.
        if (qi_ww_offset_to_line(field.element, state.wrap_end, &line, &column) == 0)
            go_to(field, line, column);
        return 0;
    }
    // The cursor goes to the end of the selection that lies away from the justified edge: the
    // start when right-justified, otherwise the exclusive end.
    if (field.right && field.one_window)
        go_to(field, state.start_occurrence, state.start_offset);
    else if (field.right)
        go_to(field, 0, state.start_offset);
    else
        go_to(field, state.end_occurrence, state.end_offset);
    return 0;
}

// Takes a field number counted from 1 and a screen that need not be the current one. It sets the
// selection without queueing a cursor move, and an empty text also returns 0.
int pi_edit_select_field(int field_no, SmScreen *screen)
{
    PiEditState state;
    Field field;
    if (fill(field_no - 1, screen, true, &state, &field) != 0)
        return PI_ERR_NO_EDIT_STATE;
    set_whole_selection(field, state);
    return 0;
}

int pi_edit_clear(int n)
{
    PiEditState state;
    Field field;
    if (fill(n, sm_cur_screen, false, &state, &field) != 0)
        return PI_ERR_NO_EDIT_STATE;
    if (!has_selection(state))
        return PI_ERR_NO_SELECTION;
    SmScreen *screen = field.screen;
    // The cursor's offset in the data, taken before anything is queued so that it can be restored
    // last: column 12 in a field at column 10 with a shift of 3 gives 5.
    const int back = screen->cursor_col - qi_elem_col(field.element) + qi_elem_shift_offset(field.element);
    if (field.one_window)
        pi_edit_delete_rows(field, state);
    go_to(field, field.one_window ? state.end_occurrence : 0, state.start_offset);
    // One blank is queued for each editable position of the span, so the literals of a mask are
    // not counted.
    const int count = editable_count(field, state.start_offset, state.end_offset);
    if (pi_put_pkt_4139() == 0) {
        if (pi_inq_put_chars(std::string(static_cast<size_t>(count), ' ').c_str(), count) != 0 ||
            pi_put_pkt_4129() != 0)
            pi_inq_unput(1 + count); // the bracket is taken back with what it held
    }
    pi_driver_call(PI_OP_SELECTION_CLEAR, 0, &state);
    go_to(field, field.one_window ? std::max(0, element_occ_no(field.element) - 1) : 0, back);
    return 0;
}

// Returns 1 when the selection keys used the key up. On 0 the caller still has to give it its
// normal action.
int pi_edit_extend_key(int key, SmElement *element)
{
    if (!element || group_of(key) == kNone)
        return 0;
    SmScreen *screen = sm_cur_screen;
    PiEditState state;
    Field field;
    if (fill(element->field_no - 1, screen, false, &state, &field) != 0)
        return 0;
    // The lookup by number may have given another element pointer; cursor, occurrence and shift
    // have to be read from the one the key was meant for.
    field.element = element;
    if (group_of(key) == kSelectAll) {
        pi_edit_select_all(element->field_no - 1);
        return 1;
    }
    if (field.wrapped && field.one_window)
        return extend_wrapped(key, field, state);
    return extend_plain(key, field, state);
}

// Handles keys in word-wrapped text. Returns 1 when the key is finished here and 0 when the screen
// manager has still to process it, as it does with typed characters.
int pi_edit_wrap_key(int key, SmElement *element)
{
    if (!element)
        return 0;
    PiEditState state;
    Field field;
    if (fill(element->field_no - 1, sm_cur_screen, false, &state, &field) != 0)
        return 0;
    const bool selected = has_selection(state);
    if (key >= 1 && key <= 255) {
        // The typed character replaces the selection; the screen manager then types it.
        if (selected && sm_bitop(element->field_no, BIT_TST, SM_NBIT_EPROTECT) <= 0)
            pi_edit_delete_rows(field, state);
        return 0;
    }
    if (key == BKSP || key == DELE) {
        if (!selected)
            return 0;
        pi_edit_delete_rows(field, state);
        return 1;
    }
    // Lines are where the window wrapped them, which may not be where the screen manager's own
    // layout would break them: their bounds and the line moves come from the driver.
    const int length = qi_ww_text_length(element);
    void *widget_word = pi_obj_array_drvobj(field.object);
    // A negative cursor offset becomes 0 and one beyond the text its length, so the arithmetic
    // below starts inside the text.
    int p = std::clamp(ww_cursor_offset(element), 0, std::max(length, 0));
    if (selected) {
        // A movement starts from the end of the selection it goes towards; the selection goes.
        const int low = std::min(state.wrap_start, state.wrap_end), high = std::max(state.wrap_start, state.wrap_end);
        const bool leftwards = key == LARR || key == UARR || key == BOLN || key == LSHF;
        const bool movement = leftwards || key == RARR || key == DARR || key == EOLN || key == RSHF;
        if (movement) {
            // With 4 to 9 selected, LARR leaves the cursor on 4 and RARR on 9, and both end there.
            // DARR goes on from 9 and moves one line down.
            p = leftwards ? low : high;
            ww_place_cursor(element, p);
            pi_driver_call(PI_OP_SELECTION_CLEAR, 0, &state);
            if (key == LARR || key == RARR)
                return 1;
        }
    }
    // Hands on a negative answer, unlike the helper in extend_wrapped, so that each key can return
    // 0 when the line is unknown.
    auto bound = [&](int which) {
        PiWrapLines request{widget_word, p, 0};
        return pi_driver_call(PI_OP_WRAP_LINE_BOUNDS, which, &request);
    };
    auto moved_lines = [&](int count) {
        PiWrapLines request{widget_word, p, count};
        if (pi_driver_call(PI_OP_WRAP_MOVE_LINES, 0, &request) != 0)
            return false; // it cannot move so far
        return ww_place_cursor(element, request.offset) >= 0;
    };
    auto delete_between = [&](int from, int to) {
        int line1 = 0, column1 = 0, line2 = 0, column2 = 0;
        // An empty range, or an offset that has no line, deletes nothing. The keys below count as
        // handled all the same.
        if (to <= from || qi_ww_offset_to_line(element, from, &line1, &column1) != 0 ||
            qi_ww_offset_to_line(element, to, &line2, &column2) != 0)
            return 0;
        ww_delete_range(element, line1, column1, line2, column2);
        return 1;
    };
    const int page = std::max(1, static_cast<int>(element->widget->element_count));
    switch (key) {
    case FERA: {
        // From the cursor to the end of its line.
        const int line_end = bound(1);
        if (line_end < 0)
            return 0;
        // The line end comes from the control's text, so it is limited to the length the screen
        // manager knows.
        delete_between(p, std::min(line_end, length));
        return 1;
    }
    case DELL: {
        // The whole line the cursor is on.
        const int line_start = bound(0), line_end = bound(1);
        if (line_start < 0 || line_end < 0)
            return 0;
        delete_between(line_start, std::min(line_end, length));
        return 1;
    }
    case LARR:
        // At the start of the text the key is left to the caller, just as RARR is at the end.
        if (p == 0)
            return 0;
        ww_place_cursor(element, p - 1);
        return 1;
    case RARR:
        if (p >= length)
            return 0;
        ww_place_cursor(element, p + 1);
        return 1;
    case UARR: return moved_lines(-1) ? 1 : 0;
    case DARR: return moved_lines(1) ? 1 : 0;
    case LSHF: return moved_lines(-page) ? 1 : 0;
    case RSHF: return moved_lines(page) ? 1 : 0;
    case BOLN:
    case EOLN: {
        const int at = bound(key == BOLN ? 0 : 1);
        if (at < 0)
            return 0;
        ww_place_cursor(element, std::min(at, length));
        return 1;
    }
    default:
        return 0;
    }
}

// Maps a control request to the edit call for the current field and passes its result on, so the
// meaning of a return value depends on the request. An unknown request returns 0.
int pi_edit_current(int request)
{
    const int n = current_n();
    if (n < 0)
        return PI_ERR_NO_EDIT_STATE;
    switch (request) {
    case PI_CTL_KEY_CUT: return pi_edit_cut(n);
    case PI_CTL_KEY_COPY: return pi_edit_copy(n);
    // Mode 1 takes the text through the paste operations; only mode 2 is a drop.
    case PI_CTL_KEY_PASTE: return pi_edit_paste(n, 1);
    case PI_CTL_KEY_SYNC: return pi_edit_sync(n, 0);
    case PI_CTL_KEY_EDIT_4: return pi_edit_select_all(n);
    case PI_CTL_KEY_EDIT_5: return pi_edit_clear(n);
    default: return 0;
    }
}
