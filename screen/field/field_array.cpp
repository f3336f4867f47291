// Arrays and occurrences: the occurrence arithmetic, clearing, inserting, deleting and copying.
//
// An array that does not scroll has one occurrence per element and moves text between its
// elements itself. A scrolling array keeps its occurrences in the scrolling store behind its
// scroll record; insertion, deletion and clearing go to the store over the whole synchronised
// ring, and the visible elements are saved to the store first so that nothing typed is lost.
#include "screen/field/field_array.h"
#include "screen/arrays/array_slots.h"

#include <cstring>
#include <string>
#include <vector>

#include "screen/rules/script_slots.h"
#include "screen/arrays/array_scroll.h"
#include "screen/objects/manager_slots.h"
#include "screen/objects/open_screens.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/objects/obj_ids.h"
#include "screen/objects/property_slots.h"
#include "screen/field/field_inquire.h"
#include "screen/ldb/ldb.h"
#include "screen/rules/rules.h"
#include "screen/field/field_text.h"
#include "screen/objects/ext_chain.h"
#include "screen/objects/never_shown.h"
#include "screen/objects/obj_model.h"
#include "screen/objects/oprop.h"
#include "vnt/sm_field.h"
#include "vnt/sm_scroll.h"
#include "vnt/sm_screen_event.h"

namespace {

// kRedraw and kSelected have the same value but belong to different bytes: kRedraw is tested and
// set in bits[3], kSelected in bits[2]. kProtection applies to either byte, and kOwnProtection in
// bits[2] decides which of the two supplies the nibble.
constexpr unsigned char kRedraw = 0x10;       // fourth attribute byte: to be redrawn
constexpr unsigned char kAttrCurrent = 0x40;  // fourth attribute byte: drawn attribute current
constexpr unsigned char kSelected = 0x10;     // third attribute byte: N_SELECTED
constexpr unsigned char kProtection = 0x0f;   // a protection nibble (third or fourth byte)
constexpr unsigned char kOwnProtection = 0x80; // third byte: the fourth holds its own protection

unsigned property_flags(const FieldRef *ref)
{
    // The property calls take their own flag word, so the reference's flag is translated here
    // once. Counting, sizing and clearing a property all go through this, which keeps them
    // addressing the same object.
    return (ref->flags & FREF_BY_ELEMENT) ? PR_ID_ELEMENT : 0;
}

// A worker of the group layer, which works on the current screen, run on the group's screen.
template <typename Worker>
int on_group_screen(const FieldRef *ref, Worker worker)
{
    auto *group = static_cast<const SmGroup *>(ref->target);
    if (!group)
        return -1;
    // The current screen is global state, so it is saved, switched and restored around the worker.
    // A group without an owner runs on whatever screen is current. The worker must return
    // normally, since the restore follows it as a plain statement.
    SmScreen *previous = sm_cur_screen;
    if (group->head.owner)
        sm_cur_screen = group->head.owner;
    int result = worker(group->number);
    sm_cur_screen = previous;
    return result;
}

SmWidget *ref_widget(const FieldRef *ref)
{
    // Null when the reference has no element behind it. widget_num_occurs,
    // widget_clear_occurrences and widget_insdel_occurs all turn that null into -1, so callers
    // pass the result on unchecked.
    SmElement *element = fref_element(ref);
    return element ? element->widget : nullptr;
}

std::vector<ScrollRecord *> ring_of(ScrollRecord *scroll)
{
    // The walk begins with the given record, which must not be null, and goes from store to store
    // through the widget that each ring link names. The starting record is therefore always the
    // first entry of the result.
    std::vector<ScrollRecord *> ring;
    ScrollRecord *member = scroll;
    do {
        ring.push_back(member);
        ScrollStoreRecord *next = member->store.ring;
        SmWidget *widget = next ? static_cast<SmWidget *>(next->widget) : nullptr;
        // A missing link, or a widget without a scroll record, is replaced by the starting record,
        // which ends the loop as if the ring had closed. The size limit below ends it when the
        // links form a loop that never comes back to the start.
        member = widget && widget->scroll ? widget->scroll : scroll;
    } while (member != scroll && ring.size() < 4096);
    return ring;
}

// Whether occurrence k of a widget holds data: not empty, not the null text, and with a
// significant character for its class.
bool occurrence_in_use(SmWidget *widget, int k)
{
    FieldRef ref;
    // Occurrences count from 1. One that cannot be referenced counts as unused, so the backward
    // scan in widget_num_occurs passes over it.
    if (!fref_of_widget_elem(&ref, widget, k, FREF_READ))
        return false;
    char text[257];
    int length = fref_get_text(text, &ref);
    // Only an answer of 1 from fref_is_null rules the text out. A field without a null text
    // answers 0 there and is judged by its length and characters alone.
    bool used = length > 0 && fref_is_null(&ref) != 1 && text_has_content(ref.attrs, text, length);
    fref_release(&ref, 0);
    return used;
}

int variable_num_occurs(const FieldRef *ref)
{
    // The answer is the highest occurrence holding data, not the number of filled ones: with
    // values in 1 and 3 only, the scan from the top stops at 3. Gaps thus count as in use. Values
    // live either in a script variable or in fixed slots.
    auto *desc = static_cast<const VarDescriptor *>(ref->target);
    if (!desc)
        return -1;
    if (desc->ksl_var) {
        auto *var = static_cast<KslVar *>(desc->ksl_var);
        for (int k = desc->max_occurrences; k >= 1; k--)
            if (!script_var_get(var, k).empty())
                return k;
        return 0;
    }
    for (int k = desc->max_occurrences; k >= 1; k--) {
        // Slots lie end to end, so with a slot length of 10 occurrence 3 starts at byte 20. A
        // first byte of zero marks the slot as empty, whatever follows it.
        const char *slot = desc->data + static_cast<size_t>(k - 1) * static_cast<size_t>(desc->slot_length);
        if (desc->slot_length > 0 && slot[0] != '\0')
            return k;
    }
    return 0;
}

void variable_clear(FieldRef *ref)
{
    // Clears every occurrence up to the descriptor's maximum, whichever one the reference
    // addresses.
    auto *desc = static_cast<VarDescriptor *>(ref->target);
    if (!desc)
        return;
    if (desc->ksl_var) {
        auto *var = static_cast<KslVar *>(desc->ksl_var);
        for (int k = 1; k <= desc->max_occurrences; k++)
            script_var_put(var, k, std::string());
        // The loop above changes only the variable. A buffer that the reference owns is separate
        // storage and would go on showing the old value, so it is zeroed as well.
        if (ref->data && (ref->flags & FREF_OWNS_DATA))
            std::memset(ref->data, 0, ref->length);
        return;
    }
    // All slots are wiped in one go because they are contiguous. The operands are widened before
    // the multiplication so that the product is not formed in int.
    std::memset(desc->data, 0,
                static_cast<size_t>(desc->max_occurrences) * static_cast<size_t>(desc->slot_length));
}

void announce_selected(SmElement *element)
{
    // This only reports a change; callers set or clear the selected bit first, so that a listener
    // reading the element finds the new state. Nothing is sent without an installed control hook
    // or for an element that is never shown.
    if (!pi_control_installed() || element_never_shown(element))
        return;
    ElementAnnouncement what{element, 0, 0};
    pi_control(PI_CTL_ELEM_STATE_CHANGED, 25, &what);
}

// One occurrence of an array that does not scroll takes another's raw text and selection.
void copy_occurrence(SmWidget *widget, int from, int to)
{
    SmElement *source = widget->first + (from - 1);
    SmElement *target = widget->first + (to - 1);
    FieldRef ref;
    if (!fref_of_widget_elem(&ref, widget, from, FREF_READ))
        return;
    // The bytes are copied out before the source reference is released, so the write below does
    // not depend on it. A reference without data gives an empty string, which empties the target.
    std::string raw(ref.data ? ref.data : "", ref.data ? ref.length : 0);
    fref_release(&ref, 0);
    if (fref_of_widget_elem(&ref, widget, to, FREF_WRITE)) {
        ref.flags &= static_cast<std::uint16_t>(~FREF_ALL_SCREENS);
        fref_put_text(&ref, raw.c_str());
        fref_release(&ref, 0);
    }
    // Selection moves separately from the text and is carried over even when the target could not
    // be opened for writing. The announcement goes out only when the bit really changes, so
    // copying between two equally selected elements is silent.
    bool selected = source->bits[2] & kSelected;
    if (selected != static_cast<bool>(target->bits[2] & kSelected)) {
        target->bits[2] = static_cast<unsigned char>(selected ? target->bits[2] | kSelected
                                                               : target->bits[2] & ~kSelected);
        announce_selected(target);
    }
}

void clear_occurrence(SmWidget *widget, int k)
{
    // The selection is dropped and announced before the text is emptied. An element that was not
    // selected sends no announcement.
    SmElement *element = widget->first + (k - 1);
    if (element->bits[2] & kSelected) {
        element->bits[2] = static_cast<unsigned char>(element->bits[2] & ~kSelected);
        announce_selected(element);
    }
    widget_put_text(widget, k, "");
}

// Moves the data of an array that does not scroll for an insertion (c > 0) or deletion at k.
int move_plain_data(SmWidget *widget, int k, int c)
{
    // Data is moved only up to the last occurrence in use. When that lies before k there is
    // nothing to shift, and the requested number is returned as done, with no events sent and no
    // element touched.
    int used = widget_num_occurs(widget);
    int magnitude = c < 0 ? -c : c;
    if (used < k)
        return magnitude;
    if (c > 0) {
        // Only unused elements at the end can take shifted data. With 5 elements, 3 in use and 4
        // asked for, room is 2 and c becomes 2. A full array returns 0 instead of pushing its last
        // values out.
        int room = widget->element_count - used;
        if (c > room)
            c = room;
        if (c <= 0)
            return 0;
        magnitude = c;
    }
    SmElement *first = widget->first;
    int field_no = first->field_no;
    // The group's range is shifted and the event sent while the texts are still in their old
    // places. The event with zero counts at the end closes the pair once all copying and clearing
    // is done, so every path from here on must reach it.
    group_shift_range(widget, k, c);
    sm_screen_event(SM_EVENT_OCCURRENCES, c, field_no, k, first);
    if (c > 0) {
        // Copying runs from the top down so that no source is overwritten before it has been read.
        // Inserting 2 at k = 2 with 3 in use copies 3 to 5 and 2 to 4, then clears 2 and 3.
        for (int j = used; j >= k; j--)
            copy_occurrence(widget, j, j + c);
        for (int j = k; j < k + c; j++)
            clear_occurrence(widget, j);
    } else {
        // Deletion copies upwards from the first survivor, for the same reason in reverse.
        // Deleting 2 at k = 2 with 5 in use copies 4 to 2 and 5 to 3, leaving 4 and 5 to be
        // cleared.
        int d = magnitude;
        for (int j = k + d; j <= used; j++)
            copy_occurrence(widget, j, j - d);
        // The range to clear covers the vacated tail and also the deleted span when that reaches
        // beyond the data. With 3 in use, deleting 4 at k = 2 copies nothing, and from = 2 and to
        // = 5 clear the whole span.
        int from = used - d + 1 > k ? used - d + 1 : k;
        int to = used > k + d - 1 ? used : k + d - 1;
        if (to > widget->element_count)
            to = widget->element_count;
        for (int j = from; j <= to; j++)
            clear_occurrence(widget, j);
    }
    sm_screen_event(SM_EVENT_OCCURRENCES, 0, 0, 0, first);
    return magnitude;
}

// The screen widget or group a bound reference stands for, as a reference of its own (not
// bound) at occurrence 1; null when it cannot be made.
FieldRef *bound_screen_object(FieldRef *own, const FieldRef *ref)
{
    // The caller's reference is initialised before the first test, so it is in a defined state
    // even when null is returned. A non-null result must be released by the caller.
    fref_init(own);
    if (!ref->bound_object)
        return nullptr;
    return fref_of_object(own, ref->bound_object, 1, FREF_INQUIRE, 0);
}

// These two adapters give counting and clearing the signature that fref_on_bound_entry and on_ref
// expect. Counting ignores the argument; clearing takes it as its single flag.
int num_worker(FieldRef *ref, int) { return fref_num_occurs(ref); }
int clear_worker(FieldRef *ref, int single) { return fref_clear(ref, single); }

} // namespace

int fref_on_bound_entry(const FieldRef *ref, int (*worker)(FieldRef *, int), int argument)
{
    // A negative result of the worker looks the same as a missing entry. fref_num_occurs relies on
    // this and falls back to the screen object for either, while fref_clear ignores the result
    // altogether.
    if (!ref || !(ref->flags & FREF_LDB_BOUND) || !ref->bound_object || !worker)
        return -1;
    void *block = ldb_bound_object(ref->bound_object);
    // The entry's reference lives only for this call and is released before returning, so a worker
    // must not keep the pointer it is given.
    FieldRef entry;
    fref_init(&entry);
    if (!block || !fref_of_object(&entry, block, 1, FREF_INQUIRE, 0))
        return -1;
    int result = worker(&entry, argument);
    fref_release(&entry, 0);
    return result;
}

int element_occ_no(const SmElement *element)
{
    if (!element || !element->widget)
        return 0;
    const SmWidget *widget = element->widget;
    // The elements of a widget are contiguous, so the pointer difference is the zero-based
    // position within the array. Without scrolling, that position plus one is the occurrence.
    int index = static_cast<int>(element - widget->first);
    if (!widget->scroll)
        return index + 1;
    const ScrollStoreRecord &store = widget->scroll->store;
    int first = store.first_displayed > 0 ? store.first_displayed : 1;
    long occurrence = static_cast<long>(index) + first;
    // Wraps a circular array: with a maximum of 10 and occurrence 8 shown first, the element at
    // index 4 gives 12, which becomes 2. A maximum of zero or less switches the wrap off.
    if (occurrence > store.maximum && store.maximum > 0)
        occurrence -= store.maximum;
    return static_cast<int>(occurrence);
}

int fref_max_occurs(const FieldRef *ref)
{
    if (!ref)
        return 0;
    // The limit comes from a different owner for each kind: the field's maximum, the group, the
    // variable's descriptor or the property. A constant holds exactly one value.
    switch (fref_kind(ref)) {
    case FREF_ELEMENT:
    case FREF_SHOWN:
    case FREF_OFFSCREEN: return fref_max_occurrences(ref);
    case FREF_GROUP: return group_max_occurrences(static_cast<const SmGroup *>(ref->target));
    case FREF_VARIABLE: return static_cast<const VarDescriptor *>(ref->target)->max_occurrences;
    case FREF_CONSTANT: return 1;
    case FREF_PROPERTY: return prop_max_items(property_flags(ref), ref->object_id, fref_property_id(ref));
    default: return -1;
    }
}

int fref_size_of_array(const FieldRef *ref)
{
    // Counts elements, not occurrences: a scrolling array with 5 elements and a maximum of 100
    // answers 5. References without a widget have no elements to count and answer their maximum
    // instead.
    SmWidget *widget = ref_widget(ref);
    if (widget)
        return widget->element_count;
    return fref_max_occurs(ref);
}

int widget_num_occurs(SmWidget *widget)
{
    if (!widget)
        return -1;
    // The store knows its last used occurrence, including those out of view. Without a store the
    // elements are tested from the end, so as for variables the answer is the last one in use and
    // empty ones before it are included.
    if (widget->scroll)
        return sm_array_last_used(widget->scroll);
    for (int k = widget->element_count; k >= 1; k--)
        if (occurrence_in_use(widget, k))
            return k;
    return 0;
}

int fref_num_occurs(const FieldRef *ref)
{
    if (!ref)
        return -1;
    // A bound reference is counted on its block entry first. The fallback makes a reference that
    // is no longer bound, so the recursive call takes the switch below instead of coming back
    // here.
    if (ref->flags & FREF_LDB_BOUND) {
        int count = fref_on_bound_entry(ref, num_worker, 0);
        if (count >= 0)
            return count;
        // The entry is gone: the screen object counts for itself.
        FieldRef own;
        if (!bound_screen_object(&own, ref))
            return -1;
        count = fref_num_occurs(&own);
        fref_release(&own, 0);
        return count;
    }
    switch (fref_kind(ref)) {
    case FREF_ELEMENT:
    case FREF_SHOWN:
    case FREF_OFFSCREEN: return widget_num_occurs(ref_widget(ref));
    case FREF_VARIABLE: return variable_num_occurs(ref);
    // A constant counts as one value in use unless its text is empty.
    case FREF_CONSTANT: return ref->length != 0 ? 1 : 0;
    case FREF_PROPERTY:
        return prop_num_items(property_flags(ref), ref->object_id, ref->item, fref_property_id(ref));
    case FREF_GROUP:
        // A single selection that can never be empty always counts as one value in use.
        if (ref->target && group_kind(static_cast<const SmGroup *>(ref->target)) == 1)
            return 1;
        return on_group_screen(ref, [](int group_no) { return group_selected_count(group_no); });
    default: return -1;
    }
}

void widget_clear_elements(SmWidget *widget, int protection_mask)
{
    if (!widget)
        return;
    if (auto *shift = reinterpret_cast<ShiftRecord *>(ext_find(widget->head.ext, EXT_SHIFT))) {
        // Emptied text starts again at its natural edge. A left-justified field goes back to
        // offset 0, while a right-justified one shows its end: a shift length of 30 in a width of
        // 20 gives offset 10. The change is announced only if the offset differs and the widget
        // can be shown.
        int offset = 0;
        if (widget->element_count > 0 && attrs_right_justified(widget->first->bits))
            offset = shift->shift_length > widget->length ? shift->shift_length - widget->length : 0;
        if (offset != shift->offset) {
            shift->offset = static_cast<unsigned char>(offset);
            ElementAnnouncement what{widget->first, offset, 0};
            if (!widget_never_shown(widget))
                pi_control(PI_CTL_VALUE_WORD_CHANGED, 0, &what);
        }
    }
    const bool shown = !widget_never_shown(widget);
    for (int i = 0; i < widget->element_count; i++) {
        SmElement *element = widget->first + i;
        // The element's own protection when it has one, else the nibble of its third byte.
        int protection = (element->bits[2] & kOwnProtection) ? element->bits[3] & kProtection
                                                               : element->bits[2] & kProtection;
        // A mask of 0 matches no protection bit and so clears every element.
        // widget_clear_occurrences uses that for the array it was asked to clear and passes
        // N_CPROTECT for its ring partners, whose elements with that bit keep their text.
        if (!(protection & protection_mask)) {
            element_put_text(element, "");
            // An attribute override belonged to the value just removed, so it goes with it;
            // elements skipped by the mask keep theirs.
            manager_elem_set_attr_override(element, 0);
            if (element->bits[2] & kSelected) {
                element->bits[2] = static_cast<unsigned char>(element->bits[2] & ~kSelected);
                announce_selected(element);
            }
        }
        // This is done for protected elements too, since it stands outside the protection test.
        // The drawn attribute is declared out of date and the element is marked for redrawing.
        if (shown)
            element->bits[3] = static_cast<unsigned char>((element->bits[3] & ~kAttrCurrent) | kRedraw);
    }
    // Marks on the elements are paired with a flag on the owning screen. Both are skipped for a
    // widget that is never shown.
    if (SmScreen *screen = widget->head.owner; screen && shown)
        screen->flags |= SCR_WIDGETS_MARKED;
    // A shifting field's indicator follows its emptied text.
    if (shown && ext_find(widget->head.ext, EXT_SHIFT))
        array_view_shift_indicators(widget);
    // A grid column shows its sort arrow only over data.
    if (ext_find(widget->head.ext, EXT_GRID_COLUMN))
        prop_set_int(0, pr_obj_id(0, widget), 0, PR_COLUMN_ARROW_HIDDEN, 0, 1);
}

int widget_clear_occurrences(SmWidget *widget, int single)
{
    if (!widget || !widget->first)
        return -1;
    SmScreen *screen = widget->head.owner;
    // The widget's own screen is made current for the calls below. Each return after this point
    // has to put the previous one back, including the early one when the store fails.
    SmScreen *previous = sm_cur_screen;
    if (screen)
        sm_cur_screen = screen;
    // Remembered because scrolling the array below can change which element is current; it is put
    // back at the end.
    SmElement *current = screen ? screen->current_element : nullptr;
    ScrollRecord *scroll = widget->scroll;
    int first_before = 0;
    if (scroll) {
        first_before = scroll->store.first_displayed;
        // What the elements show is saved first: partners keep their protected occurrences.
        sm_ring_save_visible(scroll);
        // The store is cleared before any element. If that fails, -2 is returned with the visible
        // text untouched. The single flag is handed on as 0x1 and also keeps the partner loop
        // below from running.
        if (!array_store_of(scroll) || sm_scroll_clear_array(scroll, single ? 0x1 : 0) < 0) {
            sm_cur_screen = previous;
            return -2;
        }
    }
    // The array itself is cleared regardless of protection, and the partners only where they are
    // not protected against clearing.
    widget_clear_elements(widget, 0);
    if (scroll && !single) {
        for (ScrollRecord *member : ring_of(scroll))
            if (member != scroll)
                widget_clear_elements(member->widget, N_CPROTECT);
    }
    // Clearing may have moved the array to another first occurrence. The old position is restored
    // only if a full window still fits there: first 4 with 5 elements ends at 8, so a store count
    // of 10 scrolls back and a count of 6 does not.
    if (scroll && scroll->store.first_displayed != first_before &&
        first_before - 1 + widget->element_count <= scroll->store.count)
        sm_array_scroll_on(screen, widget_first_field(widget), first_before, -1);
    // Element and field number describe the same position and are restored together.
    if (screen && current && screen->current_element != current) {
        screen->current_element = current;
        screen->current_field = current->field_no;
    }
    sm_cur_screen = previous;
    return 0;
}

int fref_clear(FieldRef *ref, int single)
{
    if (!ref)
        return -1;
    if (ref->flags & FREF_LDB_BOUND) {
        // The block entry is cleared the same way first (a read-only one refuses), then the
        // screen widget or group the reference was made for.
        fref_on_bound_entry(ref, clear_worker, single);
        FieldRef own;
        if (!bound_screen_object(&own, ref))
            return -1;
        // The reference made here is not bound, so this call clears the screen object directly.
        // Its result is the one reported; the outcome on the block entry is not passed on.
        int result = fref_clear(&own, single);
        fref_release(&own, 0);
        return result;
    }
    SmScreen *screen = fref_screen(ref);
    // Block data on a read-only screen is refused before anything is changed. The test reads the
    // FREF_LDB bit of the raw kind, which exists beside the value that fref_kind returns for the
    // switch.
    if (screen && (screen->flags & SCR_LDB_READ_ONLY) && (ref->kind & FREF_LDB))
        return -1;
    switch (fref_kind(ref)) {
    case FREF_ELEMENT:
    case FREF_SHOWN:
    case FREF_OFFSCREEN: return widget_clear_occurrences(ref_widget(ref), single);
    case FREF_VARIABLE: variable_clear(ref); return 0;
    case FREF_GROUP:
        on_group_screen(ref, [](int group_no) { return group_clear_selection(group_no); });
        return 0;
    case FREF_PROPERTY: {
        unsigned flags = property_flags(ref);
        int prop = fref_property_id(ref);
        // The item count is read once, before the first change. Going from the last item down
        // means that a list which shortens when an item is emptied does not disturb the numbers
        // still to be visited.
        for (int item = prop_num_items(flags, ref->object_id, ref->item, prop); item >= 1; item--)
            prop_set_str(flags, ref->object_id, ref->item, prop, item, "");
        return 0;
    }
    default: return -1;
    }
}

int widget_insdel_occurs(SmWidget *widget, int k, int c)
{
    if (!widget || k < 1)
        return -1;
    // The limit is the store's maximum for a scrolling array and the number of elements otherwise.
    // An occurrence beyond it is an error, whereas a count that is too large is cut down below.
    int m = widget->scroll ? widget->scroll->store.maximum : widget->element_count;
    if (k > m)
        return -1;
    if (c < 0) {
        // A deletion stops at the end of the array: with m = 10 and k = 8, a count of -5 becomes
        // -3. Widening to long before negating keeps the most negative int from overflowing where
        // long is wider.
        if (-static_cast<long>(c) > m - k + 1)
            c = -(m - k + 1);
    } else if (c > 0) {
        if (m == 1)
            return 0;
        // An insertion is limited to the places after k: with m = 10 and k = 8, 5 becomes 2. At k
        // = m nothing remains and the result is 0, as it is for an array of one occurrence.
        if (c > m - k)
            c = m - k;
    }
    if (c == 0)
        return 0;
    int result = widget->scroll ? sm_ring_insert_delete(widget->scroll, k, c) : move_plain_data(widget, k, c);
    if (result < 0)
        return result;
    // Per-occurrence property values (a button's control string) stay with their occurrences,
    // in every array of the ring.
    std::vector<SmWidget *> moved;
    if (widget->scroll)
        for (ScrollRecord *member : scroll_ring_members(widget->scroll))
            if (member->widget)
                moved.push_back(member->widget);
    // An array outside a ring moves the property values of its own widget only.
    if (moved.empty())
        moved.push_back(widget);
    for (SmWidget *each : moved) {
        // Widgets without per-occurrence values are skipped. The others shift at the same k by the
        // limited count, which is positive for insertion and is negated for deletion.
        if (!oprop_count(each))
            continue;
        if (c > 0)
            oprop_insert_all(each, k, c);
        else
            oprop_delete_all(each, k, -c);
    }
    return result;
}

int fref_insdel_occurs(FieldRef *ref, int count)
{
    // Groups, variables, constants and properties are refused here. A reference made without an
    // occurrence works at occurrence 1.
    if (!fref_is_element(ref))
        return -1;
    SmScreen *screen = fref_screen(ref);
    if (screen && (screen->flags & SCR_LDB_READ_ONLY) && (ref->kind & FREF_LDB))
        return -1;
    return widget_insdel_occurs(ref_widget(ref), ref->occurrence > 0 ? ref->occurrence : 1, count);
}

int screen_num_occurs(SmScreen *screen, const char *name)
{
    // The name is resolved on the current screen, so that is switched for the call and restored
    // afterwards. A null screen leaves the current one in place.
    SmScreen *previous = sm_cur_screen;
    if (screen)
        sm_cur_screen = screen;
    int result = sm_n_num_occurs(name);
    sm_cur_screen = previous;
    return result;
}

namespace {

using RefWorker = int (*)(FieldRef *, int);

int on_ref(const char *name, int field_no, int occurrence, int mode, RefWorker worker, int argument,
           int unresolved)
{
    // The common path of the exported calls: make the reference, run one worker, release, return
    // the plain number. The unresolved argument lets each family choose its own answer for an
    // unknown field, since 0 suits a size but would read as a valid count of occurrences.
    FieldRef ref;
    if (!fref_make(&ref, name, field_no, 0, occurrence, mode))
        return unresolved;
    int result = worker(&ref, argument);
    fref_release(&ref, 0);
    return result;
}

int size_worker(FieldRef *ref, int) { return fref_size_of_array(ref); }
int max_worker(FieldRef *ref, int) { return fref_max_occurs(ref); }
int insdel_worker(FieldRef *ref, int count) { return fref_insdel_occurs(ref, count); }

int ioccur(const char *name, int field_no, int k, int count, int sign)
{
    // Callers pass a count of zero or more and the sign chooses the direction, so deleting 3
    // reaches the worker as -3. A negative count is refused, as it would turn an insertion into a
    // deletion.
    if (count < 0 || k < 1)
        return -1;
    return on_ref(name, field_no, k, FREF_INQUIRE, insdel_worker, sign * count, -1);
}

int copy_array(const char *destination_name, int destination_no, const char *source_name, int source_no)
{
    FieldRef destination, source;
    // Both references must exist before anything is written. If the source fails, the destination
    // is released before leaving.
    if (!fref_make(&destination, destination_name, destination_no, 0, 1, FREF_WRITE))
        return -1;
    if (!fref_make(&source, source_name, source_no, 0, 1, FREF_READ)) {
        fref_release(&destination, 0);
        return -1;
    }
    // Copies as many occurrences as the source uses, but no more than the destination can hold: 12
    // into a maximum of 10 copies 10.
    int n = fref_max_occurs(&destination);
    int available = fref_num_occurs(&source);
    if (available < n)
        n = available;
    char text[257];
    // The flags to write with are fixed once, without FREF_ALL_SCREENS. After each move to another
    // occurrence they are applied again, together with the FREF_OWNS_DATA bit the move left,
    // because that bit describes the buffer now held.
    std::uint16_t write_flags = destination.flags & static_cast<std::uint16_t>(~FREF_ALL_SCREENS);
    for (int k = 1; k <= n; k++) {
        if (!fref_set_occ(&source, k, FREF_READ) || !fref_set_occ(&destination, k, FREF_WRITE))
            break;
        fref_get_text(text, &source);
        destination.flags = static_cast<std::uint16_t>((destination.flags & FREF_OWNS_DATA) | write_flags);
        fref_put_text(&destination, text);
    }
    // Old values behind the copied ones are blanked. A destination with 6 in use that receives 4
    // still counts 6 here, so 5 and 6 are emptied. An occurrence that cannot be reached ends
    // either loop early, and the result is still 0.
    int used = fref_num_occurs(&destination);
    for (int k = n + 1; k <= used; k++) {
        if (!fref_set_occ(&destination, k, FREF_WRITE))
            break;
        destination.flags = static_cast<std::uint16_t>((destination.flags & FREF_OWNS_DATA) | write_flags);
        fref_put_text(&destination, "");
    }
    fref_release(&destination, 0);
    fref_release(&source, 0);
    return 0;
}

} // namespace

extern "C" {

// For an unknown field the size and maximum calls answer 0, while the counting and clearing calls
// answer -1, because 0 is a normal result for those.
int sm_size_of_array(int n) { return on_ref(nullptr, n, 0, FREF_INQUIRE, size_worker, 0, 0); }
int sm_n_size_of_array(const char *name) { return on_ref(name, 0, 0, FREF_INQUIRE, size_worker, 0, 0); }
int sm_max_occur(int n) { return on_ref(nullptr, n, 0, FREF_INQUIRE, max_worker, 0, 0); }
int sm_n_max_occur(const char *name) { return on_ref(name, 0, 0, FREF_INQUIRE, max_worker, 0, 0); }
int sm_num_occurs(int n) { return on_ref(nullptr, n, 0, FREF_INQUIRE, num_worker, 0, -1); }
int sm_n_num_occurs(const char *name) { return on_ref(name, 0, 0, FREF_INQUIRE, num_worker, 0, -1); }
int sm_clear_array(int n) { return on_ref(nullptr, n, 0, FREF_INQUIRE, clear_worker, 0, -1); }
int sm_n_clear_array(const char *name) { return on_ref(name, 0, 0, FREF_INQUIRE, clear_worker, 0, -1); }
// The 1clear forms pass 1 as the single flag, which leaves the other arrays of a synchronised ring
// alone.
int sm_1clear_array(int n) { return on_ref(nullptr, n, 0, FREF_INQUIRE, clear_worker, 1, -1); }
int sm_n_1clear_array(const char *name) { return on_ref(name, 0, 0, FREF_INQUIRE, clear_worker, 1, -1); }
int sm_o_ioccur(int n, int k, int count) { return ioccur(nullptr, n, k, count, 1); }
int sm_i_ioccur(const char *name, int k, int count) { return ioccur(name, 0, k, count, 1); }
int sm_o_doccur(int n, int k, int count) { return ioccur(nullptr, n, k, count, -1); }
int sm_i_doccur(const char *name, int k, int count) { return ioccur(name, 0, k, count, -1); }
int sm_copyarray(int destination, int source) { return copy_array(nullptr, destination, nullptr, source); }
int sm_n_copyarray(const char *destination, const char *source)
{
    return copy_array(destination, 0, source, 0);
}

} // extern "C"

