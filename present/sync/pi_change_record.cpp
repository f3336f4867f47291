// The recorders behind the change requests: each finds the presentation object of the element
// a request names, checks that it can be shown, and queues a change on it (pi_changes.cpp keeps
// the lists). A list-shown array records on its first object, keyed by occurrence; rows the
// driver does not report as visible, and list values while a hold bit is set, are not recorded.
#include "present/sync/pi_changes.h"

#include "screen/arrays/array_scroll.h"
#include "manager/term/term_attrs.h"
#include "manager/windows/zoom.h"
#include "present/input/pi_caret.h"
#include "present/sync/pi_change_internal.h"
#include "present/objects/pi_grid.h"
#include "present/input/pi_keyfilter.h"
#include "present/core/pi_screens.h"
#include "present/sync/pi_sync.h"
#include "screen/rules/rules.h"
#include "vnt/sm_chart.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_rules.h"

#include <algorithm>
#include <cstring>

using namespace pi_change_detail;

// ---- Recorders of field values ----------------------------------------------------------

namespace {

// A new kind-0 change: the range, and the snapshot of what the window shows now (none for
// word-wrapped texts: the recorded range is sent as it is).
PiChange *new_text_change(PiObject *target, int occurrence, SmElement *element, int first, int last, bool from_store)
{
    // data_length cuts the length at 255, so a whole-text change on a longer element covers
    // positions 0 to 254 and its snapshot holds just those characters.
    const int length = data_length(element);
    PiChange *change = pi_change_new(occurrence, PI_CHG_TEXT);
    if (!change)
        return nullptr;
    // A negative first asks for the whole text: with a length of 10 the range becomes 0 to 9, and
    // the given last is ignored.
    change->a = first < 0 ? 0 : first;
    change->b = first < 0 ? length - 1 : last;
    if (wrapped(element)) {
        change->whole = 1;
        return change;
    }
    auto *snapshot = static_cast<char *>(pi_change_alloc(static_cast<std::size_t>(length) + 1));
    if (!snapshot) {
        pi_change_free(change);
        return nullptr;
    }
    // A stored occurrence is read by number through the first element of the array, since it has
    // no element of its own on screen. Otherwise the element's own value is taken.
    const char *shown = from_store ? pi_elem_text(QI_VALUE_ELEMENT_OCC, first_of(target)->element, occurrence)
                                   : pi_elem_text(QI_VALUE_ELEMENT, element);
    std::memcpy(snapshot, shown, static_cast<std::size_t>(length));
    // From here the change owns the buffer. pi_change_free releases it for kind PI_CHG_TEXT, so
    // value must not be overwritten on a text change without freeing the old snapshot first.
    change->value = reinterpret_cast<intptr_t>(snapshot);
    return change;
}

// Keeps one text change per object and occurrence. The first request takes the snapshot; later
// ones just widen the range, so the comparison still runs against the text from before the first
// of them.
int pi_change_new_text(PiObject *target, int occurrence, SmElement *element, int first, int last, bool from_store, bool whole)
{
    PiForm *form = form_of(target);
    if (!form)
        return PI_ERR_MISSING;
    const int length = data_length(element);
    if (PiChange *queued = pi_change_find(form, target, occurrence, PI_CHG_TEXT)) {
        if (first < 0) {
            queued->a = 0;
            queued->b = length - 1;
        } else {
            // The ranges are joined to the smallest one that covers both: a queued 2 to 4 and a
            // new 7 to 9 give 2 to 9, the untouched positions between included.
            queued->a = std::min(queued->a, first);
            queued->b = std::max(queued->b, last);
        }
        if (whole)
            queued->whole = 1;
        return 0;
    }
    PiChange *change = new_text_change(target, occurrence, element, first, last, from_store);
    if (!change)
        return PI_ERR_FAILED;
    // Has to be set before pi_change_add. That call may free the change because queued inserted
    // rows already cover it, so the pointer is not to be used after a successful add.
    if (whole)
        change->whole = 1;
    // pi_change_add takes ownership only when it answers 0. On failure nothing was linked, and the
    // change with its snapshot is still this function's to free.
    if (!register_form(form) || pi_change_add(form, target, change) != 0) {
        pi_change_free(change);
        return PI_ERR_FAILED;
    }
    return 0;
}

// The recording of pi_field_changed; `whole` marks the queued change to be sent uncompared.
int field_changed(int occurrence, const PiElementChange *what, bool whole)
{
    SmElement *element = what ? what->element : nullptr;
    // Word-wrapped elements are turned away here with PI_ERR_MISSING; their edits are queued as
    // ranges by pi_wrap_range_changed.
    if (!pi_obj_of_elem(element) || wrapped(element))
        return PI_ERR_MISSING;
    SmWidget *widget = element->widget;
    sm_chart_find(widget, 0);
    // A zoom window shows a copy of another array: an occurrence that array does not show on
    // screen changes in its store, and its window hears of it too.
    if (SmWidget *source = sm_zoom_owner_widget(widget); source && source != widget && source->first) {
        const int shown = sm_occ_display_no(element);
        if (shown > 0 && sm_occ_to_elem(shown, source->first) == 0) {
            // The change is replayed on the first element of the source array with the same range.
            // The recursion goes on along the owners until one has no further source, and its
            // result does not affect this call's answer.
            PiElementChange again{source->first, what->value, what->extra};
            field_changed(shown, &again, whole);
        }
    }
    // Tab cards pass even when their array has no window-layer record, so t.first may lack its
    // driver object, or be null, in the code below.
    Target t = target_of(element, true);
    if (t.status)
        return t.status;
    // In a text request value and extra are the first and last changed position. With a negative
    // first the last one has no meaning and is set to 0.
    const int first = static_cast<int>(what->value);
    const int last = first < 0 ? 0 : static_cast<int>(what->extra);
    if (list_shown(t.own)) {
        bool from_store = false;
        // A positive occurrence names a row in the store. It is skipped while hold bit 1 is set,
        // and also when an element shows that row, since such a change comes in through the
        // element. Hold bit 2 alone does not stop it.
        if (occurrence > 0) {
            if ((pi_hold_bits() & 1) || sm_occ_to_elem(occurrence, element) != 0)
                return 0;
            from_store = true;
        } else {
            // A change that comes through an element is stopped by either hold bit. Its occurrence
            // is looked up because the list keys its changes by occurrence, not by element.
            if (pi_hold_bits())
                return 0;
            occurrence = qi_elem_occ_no(element);
        }
        // Occurrences count from 1 and rows from 0, so occurrence 1 asks about row 0.
        if (!pi_array_row_shown(t.own->array, occurrence - 1))
            return 0;
        const int result = pi_change_new_text(t.first, occurrence, element, first, last, from_store, whole);
        // The caret code is told even when queuing failed, and the failure is still handed to the
        // caller afterwards.
        pi_caret_note(PI_CARET_EV_TEXT, element);
        return result < 0 ? result : 0;
    }
    // Outside a list the elements have their own objects, so a request by occurrence number has
    // nothing to be recorded on and counts as done.
    if (occurrence > 0)
        return 0;
    if (t.own->kind == PI_KIND_NO_WINDOW && !is_tab_card(element))
        return 0;
    // A plain element has one text, so its change goes on its own object under occurrence 0 and
    // not on the first object of the array.
    const int result = pi_change_new_text(t.own, 0, element, first, last, false, whole);
    pi_caret_note(PI_CARET_EV_TEXT, element);
    return result < 0 ? result : 0;
}

// The occurrence of a list-shown change: the given one, else the one the element shows.
int list_occurrence(const SmElement *element, int given)
{
    return given > 0 ? given : qi_elem_occ_no(element);
}

} // namespace

int pi_field_changed(int occurrence, const PiElementChange *what) { return field_changed(occurrence, what, false); }

// Passing -1 as first selects the whole range, and the `whole` flag is set on a queued change as
// well as on a new one, so a refresh also upgrades an earlier partial change.
int pi_obj_refresh_text(PiObject *object, int occurrence)
{
    if (!object || !object->element)
        return PI_ERR_MISSING;
    PiElementChange what{object->element, -1, -1};
    return field_changed(occurrence, &what, true);
}

// Turns a new total into a row change at the end of the list. Just the first element of a
// list-shown array that is not word-wrapped records it; the other elements answer 0, so the array
// does not queue it several times.
int pi_rows_count_changed(int count, SmElement *element)
{
    PiObject *own = pi_obj_of_elem(element);
    if (!own || !own->element || !pi_obj_shows_array(own) || own != first_of(own) || wrapped(element))
        return 0;
    if (!own->driver_object)
        return PI_ERR_NO_WINDOW;
    // The element must still report the old count here. From 5 to 8 rows queues +3 at occurrence
    // 6; from 5 to 3 queues -2 at occurrence 4, which takes rows 4 and 5.
    const int n = qi_elem_count(element);
    PiChange *change = pi_change_new(count <= n ? count + 1 : n + 1, PI_CHG_ROWS);
    if (!change)
        return PI_ERR_FAILED;
    change->value = count - n;
    PiForm *form = form_of(own);
    if (!register_form(form) || pi_change_add(form, own, change) != 0) {
        pi_change_free(change);
        return PI_ERR_FAILED;
    }
    return 0;
}

// Queues two row changes that cancel out in number, so the list keeps its length: the insertion or
// deletion itself (a negative count deletes), then the opposite change at the end of the list.
int pi_rows_inserted(int count, FieldRef *ref)
{
    SmElement *element = ref ? fref_element(ref) : nullptr;
    Target t = target_of(element);
    if (t.status == PI_ERR_MISSING)
        return PI_ERR_MISSING;
    // This test stands between the two status checks on purpose: an array that is not shown as a
    // list answers 0 even when it has no window-layer record, and only a list-shown one reports
    // that error.
    if (!list_shown(t.own) || wrapped(element) || count == 0)
        return 0;
    if (t.status)
        return t.status;
    PiForm *form = form_of(t.first);
    const int a = ref->occurrence > 0 ? ref->occurrence : qi_elem_occ_no(element);
    const int n = qi_elem_count(element);
    // Example with n = 5: deleting 3 rows from row 4 would reach row 6, so first_count becomes 4 -
    // 1 - 5 = -2. Starting at row 7 the formula gives 1, which min turns into 0, and nothing is
    // queued.
    int first_count = count;
    // A deletion reaching past the last occurrence deletes rows a to n only; the rows that come
    // back blank at the end are as many as were really deleted.
    if (count < 0 && a - count - 1 > n)
        first_count = std::min(0, a - 1 - n);
    if (first_count == 0)
        return 0;
    PiChange *rows = pi_change_new(a, PI_CHG_ROWS);
    if (!rows)
        return PI_ERR_FAILED;
    rows->value = first_count;
    if (!register_form(form) || pi_change_add(form, t.first, rows) != 0) {
        pi_change_free(rows);
        return PI_ERR_FAILED;
    }
    // The position is in the numbering that holds after the first change. With n = 10, inserting 2
    // rows makes 12, so the surplus is deleted from 11 on; deleting 2 leaves 8, so blank rows are
    // inserted at 9. The order of the two adds therefore matters.
    PiChange *refill = pi_change_new(count > 0 ? n + 1 : n + 1 + first_count, PI_CHG_ROWS);
    if (!refill)
        return PI_ERR_FAILED;
    refill->value = -first_count;
    if (pi_change_add(form, t.first, refill) != 0) {
        pi_change_free(refill);
        return PI_ERR_FAILED;
    }
    return 0;
}

// Routes by bit: the two protect bits become a states change, the selection bit is queued here,
// and other bits answer 0 without a record.
int pi_elem_state_changed(int bit, const PiElementChange *what)
{
    if (!what)
        return PI_ERR_MISSING;
    if (bit == SM_NBIT_TPROTECT || bit == SM_NBIT_ALLPROTECT)
        return pi_elem_flags_changed(what->element);
    if (bit != SM_NBIT_SELECTED)
        return 0;
    SmElement *element = what->element;
    Target t = target_of(element);
    if (t.status)
        return t.status;
    PiObject *target = t.own;
    int occurrence = 0;
    if (list_shown(t.own)) {
        if (pi_hold_bits())
            return 0;
        target = t.first;
        occurrence = list_occurrence(element, static_cast<int>(what->value));
        // Grid columns skip the visibility test, so their selection changes are queued for rows
        // out of view too; other lists drop them.
        if (!grid_column(t.first) && !pi_array_row_shown(t.first->array, occurrence - 1))
            return 0;
    }
    PiForm *form = form_of(target);
    // The first queued selection change stays, with the value it was given. Later requests for the
    // same occurrence do not overwrite it before the flush.
    if (pi_change_find(form, target, occurrence, PI_CHG_SELECTION))
        return 0;
    PiChange *change = pi_change_new(occurrence, PI_CHG_SELECTION);
    if (!change)
        return PI_ERR_FAILED;
    change->value = what->extra;
    if (!register_form(form) || pi_change_add(form, target, change) != 0) {
        pi_change_free(change);
        return PI_ERR_FAILED;
    }
    return 0;
}

// Recorded on the element's own object even inside a list. The value packs the default look as 1
// and the enabled state as 2, so an enabled element with the default look gives 3.
int pi_elem_flags_changed(SmElement *element)
{
    Target t = target_of(element);
    if (t.status)
        return t.status;
    // Leaving early keeps the flags as they were read at the first request. Without this test
    // pi_change_get_or_add would return the queued change and its value would be replaced.
    if (pi_change_find(form_of(t.own), t.own, 0, PI_CHG_STATES))
        return 0;
    const int look = qi_elem_default_look(element) ? 1 : 0;
    const int enabled = qi_elem_enabled(element) ? 2 : 0;
    PiChange *change = pi_change_get_or_add(t.own, PI_CHG_STATES);
    if (!change)
        return PI_ERR_FAILED;
    change->value = look | enabled;
    return 0;
}

// One change is kept per object, and its value is that of the latest request.
int pi_value_word_changed(const PiElementChange *what)
{
    Target t = target_of(what ? what->element : nullptr);
    if (t.status)
        return t.status;
    PiChange *change = pi_change_get_or_add(t.own, PI_CHG_CARET);
    if (!change)
        return PI_ERR_FAILED;
    change->value = what->value;
    return 0;
}

int pi_list_scroll_request(const PiElementChange *what)
{
    Target t = target_of(what ? what->element : nullptr);
    if (t.status)
        return t.status;
    if (!pi_obj_shows_array(t.own))
        return 0;
    // The columns of a grid scroll together, so the first column alone records the request;
    // otherwise one scroll would be queued once for each column.
    if (grid_column(t.own) && !pi_grid_is_first_column(t.own->array))
        return 0;
    PiChange *change = pi_change_get_or_add(t.first, PI_CHG_SCROLL);
    if (!change)
        return PI_ERR_FAILED;
    change->value = what->value; // a later request replaces it
    pi_caret_note(PI_CARET_EV_SCROLL, t.first);
    return 0;
}

// Attribute changes are keyed by occurrence in both cases: on the first object for a list, on the
// element's own object otherwise.
int pi_attr_changed(int occurrence, const PiElementChange *what)
{
    SmElement *element = what ? what->element : nullptr;
    Target t = target_of(element);
    if (t.status)
        return t.status;
    PiObject *target = t.own;
    int all = 0;
    if (list_shown(t.own)) {
        if (pi_hold_bits())
            return 0;
        // With extra at 0 the request stands for the entire array when it comes from the first
        // object, and `all` is set. From another element it is ignored, except in a grid column,
        // where it is recorded for its own occurrence with `all` at 0.
        if (!what->extra) {
            if (t.own == t.first)
                all = 1;
            else if (!grid_column(t.own))
                return 0;
        }
        occurrence = list_occurrence(element, occurrence);
        if (!pi_array_row_shown(t.first->array, occurrence - 1))
            return 0;
        target = t.first;
    } else {
        // An occurrence that no element shows has no window outside a list, so there is nothing to
        // update.
        if (occurrence > 0 && sm_occ_to_elem(occurrence, element) == 0)
            return 0;
        if (occurrence <= 0)
            occurrence = qi_elem_occ_no(element);
    }
    PiForm *form = form_of(target);
    // A queued change makes the new one needless only when both have the same `all`. A change for
    // one occurrence and one for the whole array differ in reach, so the second is queued beside
    // the first.
    if (PiChange *queued = pi_change_find(form, target, occurrence, PI_CHG_ATTR); queued && queued->a == all)
        return 0;
    PiChange *change = pi_change_new(occurrence, PI_CHG_ATTR);
    if (!change)
        return PI_ERR_FAILED;
    change->value = what->value;
    change->a = all;
    if (!register_form(form) || pi_change_add(form, target, change) != 0) {
        pi_change_free(change);
        return PI_ERR_FAILED;
    }
    return 0;
}

// The change holds the display start as of the latest request, because a queued one is found again
// and its value replaced.
int pi_elem_text_changed(SmElement *element)
{
    Target t = target_of(element);
    if (t.status)
        return t.status;
    PiChange *change = pi_change_get_or_add(t.own, PI_CHG_TEXT_REFRESH);
    if (!change)
        return PI_ERR_FAILED;
    change->value = qi_elem_display_start(element);
    return 0;
}

// This kind carries no value; being queued is the whole message, so a repeated request finds the
// same change and adds nothing.
int pi_elem_kind15_changed(SmElement *element)
{
    Target t = target_of(element);
    if (t.status)
        return t.status;
    return pi_change_get_or_add(t.own, PI_CHG_ATTR_REFRESH) ? 0 : PI_ERR_FAILED;
}

int pi_wrap_range_changed(const PiWrapChange *what)
{
    if (!what)
        return PI_ERR_MISSING;
    // An empty range without inserted text changes nothing, and stopping here keeps zero-length
    // edits out of the queue.
    if (what->start == what->end && what->inserted <= 0)
        return 0;
    Target t = target_of(what->element);
    if (t.status)
        return t.status;
    if (t.first->kind != PI_KIND_MULTILINE_TEXT && !pi_obj_shows_array(t.first))
        return 0;
    int result = 0;
    // A replacement becomes a deletion followed by an insertion at the same place. Start and end
    // may come in either order: start 5, end 2 and 4 inserted give a deletion of 3 at 2, then an
    // insertion of 4 at 2.
    if (what->start != what->end)
        result = pi_wrap_change_add(t.first, PI_WRAP_DELETE, std::min(what->start, what->end),
                                 what->end > what->start ? what->end - what->start : what->start - what->end);
    if (result == 0 && what->inserted > 0)
        result = pi_wrap_change_add(t.first, PI_WRAP_INSERT, std::min(what->start, what->end), what->inserted);
    sm_chart_find(what->element->widget, 0);
    return result;
}

// ---- Array-level recorders --------------------------------------------------------------

int pi_size_changed(PiObject *first)
{
    if (!first || !first->array)
        return PI_ERR_MISSING;
    // The first queued size stays, so value and a describe the array as it was at the first
    // request, however often the size changes before the flush.
    if (pi_change_find(form_of(first), first, 0, PI_CHG_SIZE))
        return 0;
    PiChange *change = pi_change_get_or_add(first, PI_CHG_SIZE);
    if (!change)
        return PI_ERR_FAILED;
    change->value = qi_widget_onscreen_len(first->array->widget);
    // Width fills the low 16 bits and height the high 16: width 20 and height 3 give 0x00030014.
    // The cast through uint16_t keeps a negative width from spreading its sign bits over the
    // height.
    change->a = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(first->array->width))) |
                                          (static_cast<std::uint32_t>(static_cast<std::uint16_t>(first->array->height)) << 16));
    return 0;
}

int pi_length_changed(long value, PiObject *first)
{
    if (!first || !first->array || !first->array->widget)
        return PI_ERR_MISSING;
    // Scales have their length change recorded as a size change, and the value passed in is not
    // used for them.
    const int type = first->array->widget->type;
    if (type == WT_HORIZONTAL_SCALE || type == WT_VERTICAL_SCALE)
        return pi_size_changed(first);
    // A length already queued keeps its first value, but the texts below are dropped on each call,
    // since new ones may have been recorded in the meantime.
    if (!pi_change_find(form_of(first), first, 0, PI_CHG_LENGTH)) {
        PiChange *change = pi_change_get_or_add(first, PI_CHG_LENGTH);
        if (!change)
            return PI_ERR_FAILED;
        change->value = value;
    }
    // Texts recorded at the old length compare against snapshots of the wrong size.
    pi_change_drop(first, PI_CHG_TEXT);
    return 0;
}

namespace {

int driver_kind_change(int kind, long value, PiObject *first)
{
    if (!first || !first->array)
        return PI_ERR_MISSING;
    // Once a change of this kind is queued, later values replace its value without asking the
    // driver again.
    if (PiChange *queued = pi_change_find(form_of(first), first, 0, kind)) {
        queued->value = value;
        return 0;
    }
    // Only a value of 0 that the driver says it supports is queued, and it needs no assignment
    // since the new change comes from sm_zalloc. A nonzero value, or a refusal, goes to the
    // request below.
    if (value == 0 && pi_driver_call(PI_OP_FIELD_CHANGE_SUPPORTED, kind, first) != 0)
        return pi_change_get_or_add(first, kind) ? 0 : PI_ERR_FAILED;
    // The driver cannot apply it in place: the array is built again at the next sync.
    return pi_array_request(PI_CTL_ARRAY_UNREGISTER, 1, first->array->widget);
}

} // namespace

int pi_kind10_changed(long value, PiObject *first) { return driver_kind_change(PI_CHG_10, value, first); }
int pi_kind11_changed(long value, PiObject *first) { return driver_kind_change(PI_CHG_11, value, first); }

int pi_hidden_changed(long value, PiObject *first)
{
    if (!first || !first->array)
        return PI_ERR_NO_WINDOW;
    // The first hidden request decides the value until the flush, unlike pi_readonly_changed,
    // where the last one does.
    if (pi_change_find(form_of(first), first, 0, PI_CHG_HIDDEN))
        return 0;
    PiChange *change = pi_change_get_or_add(first, PI_CHG_HIDDEN);
    if (!change)
        return PI_ERR_FAILED;
    change->value = value;
    return 0;
}

int pi_readonly_changed(long value, PiObject *first)
{
    if (!first || !first->array)
        return PI_ERR_MISSING;
    PiChange *change = pi_change_get_or_add(first, PI_CHG_READONLY);
    if (!change)
        return PI_ERR_FAILED;
    change->value = value;
    return 0;
}

int pi_cell_changed(PiObject *first)
{
    return first && first->array ? (pi_change_get_or_add(first, PI_CHG_CELL) ? 0 : PI_ERR_FAILED) : PI_ERR_MISSING;
}

int pi_card_picture_changed(PiObject *first)
{
    return first && first->array ? (pi_change_get_or_add(first, PI_CHG_CARD_PICTURE) ? 0 : PI_ERR_FAILED)
                                 : PI_ERR_MISSING;
}

// ---- Selections -------------------------------------------------------------------------

int pi_occ_selected(FieldRef *ref, int occurrence, int kind)
{
    // Works on its own reference when an occurrence is given and on the caller's otherwise. An
    // occurrence of 0 thus tests the one the caller's reference already names.
    if (!ref)
        return 0;
    SmElement *element = fref_element(ref);
    FieldRef at{};
    FieldRef *made = nullptr;
    if (element && occurrence > 0)
        // Read, not only inquired: an occurrence scrolled out of the elements keeps its bits in
        // the scrolling store, and only a read fetches them from there.
        made = fref_of_element(&at, element->widget ? element->widget->first : element, occurrence, FREF_READ);
    FieldRef *use = made ? made : ref;
    // Anything but 1 from the bit test counts as not selected, error answers included.
    int selected = fref_bitop(use, BIT_TST, SM_NBIT_SELECTED, 0) == 1 ? 1 : 0;
    // A list box row also counts as selected when it is displayed in reverse. The attribute set
    // for the occurrence is tried first, and the element's own attribute serves when that is 0 or
    // negative.
    if (!selected && kind == PI_KIND_LIST_BOX) {
        int attribute = sm_widget_inquire(use, FD_SCATTR);
        if (attribute <= 0)
            attribute = static_cast<int>(qi_elem_attr(element));
        selected = (attribute & SM_ATTR_REVERSE) ? 1 : 0;
    }
    // Only the reference made here is released; the one passed in stays with the caller.
    if (made)
        fref_release(made, 0);
    return selected;
}

// Queues a selection change for an object without a request from outside, by reading the current
// state and going through pi_elem_state_changed, so hold bits and visibility apply as usual.
int pi_obj_sync_selection(PiObject *object, int occurrence)
{
    if (!object || !object->element)
        return PI_ERR_MISSING;
    SmElement *element = object->element;
    const bool list = list_shown(object);
    const int occ = list ? list_occurrence(element, occurrence) : 0;
    FieldRef ref{};
    FieldRef *made = fref_of_element(&ref, element, 0, FREF_INQUIRE);
    const int selected = made ? pi_occ_selected(made, list ? occ : 0, object->kind) : 0;
    if (made)
        fref_release(made, 0);
    // extra is the opposite of the state just read, 0 for a selected row and 1 for one that is
    // not, and becomes the value of a newly queued change.
    PiElementChange what{element, occ, selected ? 0 : 1};
    const int result = pi_elem_state_changed(SM_NBIT_SELECTED, &what);
    if (result != 0)
        return result;
    PiObject *target = list ? first_of(object) : object;
    // The change is looked up again because a result of 0 does not prove that one was added: the
    // row may be held back or out of view, or an earlier change may already be queued. Whichever
    // is found gets the mark.
    if (PiChange *queued = pi_change_find(form_of(target), target, list ? occ : 0, PI_CHG_SELECTION))
        queued->a = 1;
    return 0;
}

// The array requests' slot: kind 0 is the object's release (forget its queued changes).
int record_array_change(PiObject *first, int kind, long value)
{
    // Kinds not listed answer 0, so the array code can report them without getting an error.
    // Dropping with -1 removes the changes of all kinds, which must happen before the object goes
    // away.
    switch (kind) {
    case 0: pi_change_drop(first, -1); return 0;
    case PI_CHG_SIZE: return pi_size_changed(first);
    case PI_CHG_LENGTH: return pi_length_changed(value, first);
    case PI_CHG_10: return pi_kind10_changed(value, first);
    case PI_CHG_11: return pi_kind11_changed(value, first);
    case PI_CHG_HIDDEN: return pi_hidden_changed(value, first);
    case PI_CHG_READONLY: return pi_readonly_changed(value, first);
    case PI_CHG_CELL: return pi_cell_changed(first);
    case PI_CHG_CARD_PICTURE: return pi_card_picture_changed(first);
    default: return 0;
    }
}

// ---- The control requests ---------------------------------------------------------------

int pi_change_request(int request, long argument, void *data)
{
    // The request decides the type behind data, and the casts are not checked: a caller has to
    // pass the structure that belongs to its request. Unknown requests answer 0.
    switch (request) {
    case PI_CTL_FIELD_CHANGED:
        return pi_field_changed(static_cast<int>(argument), static_cast<PiElementChange *>(data));
    case PI_CTL_HOLD_LIST_CHANGES:
        pi_hold_list_changes(static_cast<int>(argument));
        return 0;
    case PI_CTL_ROWS_COUNT_CHANGED:
        return pi_rows_count_changed(static_cast<int>(argument), static_cast<SmElement *>(data));
    case PI_CTL_ELEM_STATE_CHANGED:
        return pi_elem_state_changed(static_cast<int>(argument), static_cast<PiElementChange *>(data));
    case PI_CTL_ROWS_INSERTED:
        return pi_rows_inserted(static_cast<int>(argument), static_cast<FieldRef *>(data));
    case PI_CTL_HOLD_LIST_CHANGES_2:
        pi_hold_list_changes2(static_cast<int>(argument));
        return 0;
    case PI_CTL_VALUE_WORD_CHANGED:
        return pi_value_word_changed(static_cast<PiElementChange *>(data));
    case PI_CTL_LIST_SCROLL:
        return pi_list_scroll_request(static_cast<PiElementChange *>(data));
    case PI_CTL_ATTR_CHANGED:
        return pi_attr_changed(static_cast<int>(argument), static_cast<PiElementChange *>(data));
    case PI_CTL_ELEM_FLAGS_CHANGED:
        return pi_elem_flags_changed(static_cast<SmElement *>(data));
    case PI_CTL_ELEM_TEXT_CHANGED:
        return pi_elem_text_changed(static_cast<SmElement *>(data));
    case PI_CTL_ELEM_CHANGED_15:
        return pi_elem_kind15_changed(static_cast<SmElement *>(data));
    case PI_CTL_WRAP_RANGE_CHANGED:
        return pi_wrap_range_changed(static_cast<PiWrapChange *>(data));
    default:
        return 0;
    }
}

namespace {

void retext_column(PiArray *column, int occurrence, int count)
{
    pi_list_retext(pi_array_first_obj(column), occurrence, count);
}

void scroll_other(SmScreen *screen, int field, std::int32_t)
{
    FieldRef ref{};
    FieldRef *made = qi_fref_make(&ref, screen, nullptr, field, 0, 0, FREF_INQUIRE);
    if (!made)
        return;
    PiObject *object = pi_obj_of_widget(made);
    SmElement *element = fref_element(made);
    // The row is the occurrence shown by the first element of the widget, counted from 0. If it
    // shows occurrence 4 the row is 3, and without an element the row is 0.
    const int row = (element && element->widget ? qi_elem_occ_no(element->widget->first) : 1) - 1;
    // The object and the row are taken out before the release, since the reference cannot be used
    // after it.
    fref_release(made, 0);
    if (!object)
        return;
    // The layer's own position is moved first and the driver then gets the same row, which keeps
    // the two in step.
    pi_array_scroll_to(object, row);
    pi_driver_call(PI_OP_FIELD_TOP_ROW, row, first_of(object));
}

void list_selection(SmScreen *screen, int field)
{
    SmElement *element = pi_screen_field(screen, field);
    PiObject *object = first_of(pi_obj_of_elem(element));
    if (!object)
        return;
    PiListSelection selection{object, 0, nullptr, 0};
    // The driver gets the same record twice, with 0 before the selection is applied and with 1
    // after it. Keep the three calls in this order, with no return between them.
    pi_driver_call(PI_OP_LIST_SELECTION, 0, &selection);
    pi_list_selection_apply(screen, object, &selection);
    pi_driver_call(PI_OP_LIST_SELECTION, 1, &selection);
}

} // namespace

namespace {

std::uint32_t *form_state(void *form) { return &static_cast<PiForm *>(form)->state; }

// A list window that was just made knows no selections: mark every selected occurrence.
void refresh_selections(PiObject *object) { pi_list_refresh_selections(object, 1, 0); }

} // namespace

// Fills the hooks through which other modules reach the recorders. The form_state slot is set only
// when empty, so one installed earlier stays; the others are overwritten.
void pi_changes_install()
{
    pi_array_set_change_recorder(record_array_change);
    PiSyncSteps &steps = pi_sync_steps();
    // The synchronisation visits a registered form only when it can read its state.
    if (!steps.form_state)
        steps.form_state = form_state;
    // The form update's flush step comes with the first queued change (pi_change_add).
    pi_grid_set_retext(retext_column);
    PiKeyFilterSteps &filter = pi_key_filter_steps();
    filter.scroll_other = scroll_other;
    filter.list_selection = list_selection;
    pi_array_neighbours().refresh_selections = refresh_selections;
}

void pi_changes_uninstall()
{
    pi_array_set_change_recorder(nullptr);
    PiSyncSteps &steps = pi_sync_steps();
    // The slots in the shared step tables are compared first, so that a function put there by
    // another module survives. The recorder and the grid's retext hook are cleared without such a
    // test.
    if (steps.form_state == form_state)
        steps.form_state = nullptr;
    if (steps.update[PI_UPD_CHANGE_LISTS] == pi_change_flush_step)
        steps.update[PI_UPD_CHANGE_LISTS] = nullptr;
    pi_grid_set_retext(nullptr);
    PiKeyFilterSteps &filter = pi_key_filter_steps();
    if (filter.scroll_other == scroll_other)
        filter.scroll_other = nullptr;
    if (filter.list_selection == list_selection)
        filter.list_selection = nullptr;
    if (pi_array_neighbours().refresh_selections == refresh_selections)
        pi_array_neighbours().refresh_selections = nullptr;
}
