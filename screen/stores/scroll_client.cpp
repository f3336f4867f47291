// Client operations of the scrolling stores: attaching a store to an array, moving occurrences
// in and out, setting the count, inserting and deleting over a synchronised ring, releasing.
//
// The rest of the screen manager reaches a store only through these: they build the request,
// keep the scroll record's count and last used occurrence in step with the store, announce
// changes to the presentation side and report them to the screen-event slot. A store that
// cannot grow leaves the count where it got; a negative store result becomes -1.
#include <cstring>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "screen/stores/scroll_store.h"
#include "screen/stores/wrap_engine.h"
#include "foundation/hooks/pi_hooks.h"
#include "screen/field/field_ref.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_changes.h"
#include "vnt/sm_install.h"
#include "vnt/sm_memory.h"
#include "vnt/sm_options.h"
#include "vnt/sm_screen_event.h"

namespace {

// Each operation copies the record's state into a ScrollRequest, calls the record's store function
// with an operation code and takes the answer back into the record. sm_scroll_store_init has to
// attach a store first; until then reads, writes, insertions and deletions answer -1. Growth goes
// through sm_scroll_set_count, whether a write lands past the count or an insertion needs room.
// Insertion and deletion gather the ring once, treat its members in turn and rely on
// sm_scroll_last_used to tell filled occurrences from blank ones.
constexpr int kKeyInsertLine = 288; // INSL: asked before occurrences are inserted

int limit_of(const ScrollStoreRecord *record)
{
    return record->maximum > 0 ? record->maximum : 0x7fffffff;
}

// The bits taken from bytes 0, 2 and 3 do not overlap, so they fit in one flag byte: attributes
// 0x40, 0x00, 0x10, 0x02 give 0x52. Byte 1, with the wrap bit, is left out.
unsigned char flags_of(const unsigned char attributes[4])
{
    return static_cast<unsigned char>((attributes[0] & (ATTR0_VALIDED | ATTR0_MDT)) |
                                      (attributes[2] & (ATTR2_SELECTED | ATTR2_OPROTECT)) |
                                      (attributes[3] & ATTR3_PROTECTION));
}

void place_flags(unsigned char attributes[4], unsigned char flags)
{
    attributes[0] = static_cast<unsigned char>((attributes[0] & ~(ATTR0_VALIDED | ATTR0_MDT)) |
                                               (flags & (N_VALIDED | N_MDT)));
    attributes[2] = static_cast<unsigned char>((attributes[2] & ~(ATTR2_SELECTED | ATTR2_OPROTECT)) |
                                               (flags & (N_SELECTED | N_OPROTECT)));
    attributes[3] = static_cast<unsigned char>((attributes[3] & ~ATTR3_PROTECTION) | (flags & 0x0f));
}

ScrollStoreRecord *next_in_ring(const ScrollStoreRecord *record)
{
    return record->ring ? record->ring : const_cast<ScrollStoreRecord *>(record);
}

// The result starts with `record` itself and follows the ring's order. The size bound ends the
// walk if the links never lead back to `record`.
std::vector<ScrollStoreRecord *> ring_members(ScrollStoreRecord *record)
{
    std::vector<ScrollStoreRecord *> members;
    ScrollStoreRecord *member = record;
    do {
        members.push_back(member);
        member = next_in_ring(member);
    } while (member != record && members.size() < 100000);
    return members;
}

// The chosen store function of a record, before operation 1.
SmScrollFunc choose_store(const ScrollStoreRecord *record)
{
    // When sm_inquire answers above zero for I_INXFORM, the array's named store is passed over,
    // but the default hook is still asked. A name that is not in the list, or whose function is
    // not C, also falls through to the hook instead of failing.
    bool designing = sm_inquire(I_INXFORM) > 0;
    if (!designing && record->store_name && *record->store_name) {
        FuncEntry *entry = hooks_list_find(SM_LIST_SCROLL, record->store_name);
        if (entry && entry->function && entry->language == SM_LANG_C)
            return reinterpret_cast<SmScrollFunc>(entry->function);
    }
    if (SmFunc hook = sm_hook_function(SM_HOOK_SCROLL_DEFAULT))
        return reinterpret_cast<SmScrollFunc>(hook);
    return sm_mbscroll;
}

// Occurrence announcements in the records of the presentation contract: a changed value names
// the array's first element with the occurrence as argument, a change of count the element
// itself, inserted or deleted rows a reference to the first occurrence concerned.
void announce(int request, long argument, const ScrollStoreRecord *record, int occurrence)
{
    if (sm_scroll_hidden(record))
        return;
    auto *widget = static_cast<SmWidget *>(record->widget);
    SmElement *first = widget ? widget->first : nullptr;
    switch (request) {
    case PI_CTL_FIELD_CHANGED: {
        PiElementChange what{first, -1, -1};
        pi_control(request, occurrence, &what);
        return;
    }
    case PI_CTL_ROWS_COUNT_CHANGED:
        pi_control(request, argument, first);
        return;
    case PI_CTL_ROWS_INSERTED: {
        FieldRef ref;
        if (!fref_of_widget_elem(&ref, widget, occurrence, FREF_INQUIRE)) {
            // Past what the array reaches now: the reference names the occurrence alone.
            fref_init(&ref);
            ref.kind = FREF_OFFSCREEN;
            ref.target = first;
            ref.screen = widget ? widget->head.owner : nullptr;
            ref.occurrence = occurrence;
        }
        pi_control(request, argument, &ref);
        fref_release(&ref, 0);
        return;
    }
    default:
        return;
    }
}

// Moves the count of one record to n through its store; the count reached.
int store_set_count(ScrollStoreRecord *record, int n)
{
    ScrollRequest request;
    sm_scroll_request(&request, record);
    // The store gets a single blank, made for the first new occurrence. Going from 5 to 8,
    // occurrences 6, 7 and 8 share the blank made for 6.
    std::vector<char> blank(static_cast<size_t>(record->length));
    sm_blank_occurrence(record, record->count + 1, blank.data());
    request.data = blank.data();
    request.attribute = 0;
    request.flags = flags_of(record->attributes);
    request.number = n;
    int reached = record->store(&request, SCROLL_SETCOUNT);
    record->store_private = request.private_data;
    return reached;
}

} // namespace

bool sm_scroll_hidden(const ScrollStoreRecord *record)
{
    return record && record->view && record->view->hidden && record->view->hidden(record);
}

void sm_scroll_record_init(ScrollStoreRecord *record, int element_count, int length, int maximum)
{
    *record = ScrollStoreRecord{};
    record->ring = record;
    record->element_count = element_count < 1 ? 1 : element_count;
    record->length = length;
    // The maximum ends up no lower than the element count: 5 elements with a maximum of 3 give 5.
    // sm_scroll_set_count raises counts to the element count, which a lower maximum would put out
    // of reach.
    record->maximum = maximum > 0 ? maximum : 0x7fffffff;
    if (record->maximum < record->element_count)
        record->maximum = record->element_count;
    record->first_displayed = 1;
    record->count = 1;
}

void sm_scroll_request(ScrollRequest *request, const ScrollStoreRecord *record)
{
    *request = ScrollRequest{};
    request->private_data = record->store_private;
    request->count = record->count;
    request->maximum = limit_of(record);
    // When the last used occurrence is not known exactly, the count stands in for it, so the store
    // treats the whole array as filled.
    request->last_used = (record->flags & SCROLL_LAST_USED_VALID) ? record->last_used : record->count;
    request->length = record->length;
}

void sm_blank_occurrence(ScrollStoreRecord *record, int occurrence, char *buffer)
{
    std::memset(buffer, ' ', static_cast<size_t>(record->length));
    if (record->view && record->view->make_blank)
        record->view->make_blank(record, occurrence, buffer);
}

int sm_scroll_store_init(ScrollStoreRecord *record)
{
    if (!record || record->length < 1 || record->length > kScrollMaxLength)
        return -1;
    if (!record->ring)
        record->ring = record;
    if (record->attributes[1] & ATTR1_WRAP)
        return ww_store_init(record);
    SmScrollFunc store = choose_store(record);
    ScrollRequest request;
    sm_scroll_request(&request, record);
    // INIT starts without private data and hands its own back in this field. The record takes it
    // over only after success, so a refused INIT leaves the record's store as it was.
    request.private_data = nullptr;
    if (store(&request, SCROLL_INIT) != 0)
        return -1;
    record->store = store;
    record->store_private = request.private_data;
    // From no occurrences, so that attaching announces no change of count.
    record->count = 0;
    // Asking for 1 is enough, because the count is raised to the element count: an array of 5
    // elements starts with 5 blank occurrences.
    return sm_scroll_set_count(record, 1) < 0 ? -1 : 0;
}

int sm_scroll_store_reinit(ScrollStoreRecord *record, const unsigned char attributes[4])
{
    if (!record)
        return -1;
    if (record->store) {
        ScrollRequest request;
        sm_scroll_request(&request, record);
        // The old store is freed before the attributes are replaced, since the new ones may lead
        // sm_scroll_store_init to the word-wrap store instead.
        record->store(&request, SCROLL_FREE);
        record->store = nullptr;
        record->store_private = nullptr;
    }
    if (attributes)
        std::memcpy(record->attributes, attributes, 4);
    record->flags &= static_cast<unsigned char>(~SCROLL_LAST_USED_VALID);
    record->last_used = 0;
    record->count = 1;
    return sm_scroll_store_init(record);
}

int sm_scroll_get_occ(ScrollStoreRecord *record, ScrollOccurrence *occurrence)
{
    if (!record || !occurrence)
        return -1;
    // Copied before the checks, so a caller that gets -1 for an occurrence past the count still
    // has the template's attributes.
    std::memcpy(occurrence->attributes, record->attributes, 4);
    int k = occurrence->occurrence;
    if (!record->store || k < 1 || k > record->count)
        return -1;
    if (!occurrence->data) {
        // A buffer made here belongs to the occurrence until sm_scroll_occ_free. A caller's own
        // buffer, with owns_data false, is left alone even when the store fails.
        occurrence->data = static_cast<char *>(sm_fmalloc(static_cast<size_t>(record->length)));
        if (!occurrence->data)
            return -1;
        occurrence->owns_data = true;
        sm_blank_occurrence(record, k, occurrence->data);
    }
    ScrollRequest request;
    sm_scroll_request(&request, record);
    request.occurrence = k;
    request.data = occurrence->data;
    if (record->store(&request, SCROLL_GET) < 0) {
        sm_scroll_occ_free(occurrence);
        return -1;
    }
    occurrence->attribute = request.attribute;
    place_flags(occurrence->attributes, request.flags);
    return 0;
}

void sm_scroll_occ_free(ScrollOccurrence *occurrence)
{
    if (occurrence && occurrence->owns_data) {
        sm_ffree(occurrence->data);
        occurrence->data = nullptr;
        occurrence->owns_data = false;
    }
}

int sm_scroll_put_occ(ScrollStoreRecord *record, const ScrollOccurrence *occurrence)
{
    if (!record || !occurrence || !record->store)
        return -1;
    int k = occurrence->occurrence;
    if (k < 1 || k > limit_of(record))
        return -1;
    // Writing occurrence 8 of an array with 5 first grows it to 8. If the store stops at 6, the
    // write fails and the count stays at 6.
    if (k > record->count && (sm_scroll_set_count(record, k) < 0 || k > record->count))
        return -1;
    // The announcement goes out before the store is written, so a listener that reads the
    // occurrence at this moment still gets the old value.
    announce(PI_CTL_FIELD_CHANGED, 0, record, k);
    ScrollRequest request;
    sm_scroll_request(&request, record);
    request.occurrence = k;
    request.data = occurrence->data;
    request.attribute = occurrence->attribute;
    request.flags = flags_of(occurrence->attributes);
    int result = record->store(&request, SCROLL_PUT);
    return result < 0 ? -1 : 0;
}

int sm_scroll_set_count(ScrollStoreRecord *record, int count)
{
    if (!record || record->setting_count)
        return -1;
    // The flag turns away nested calls. The screen event, the announcement and the reload callback
    // below run while it is set, and a count change made from one of them answers -1.
    record->setting_count = true;
    const int count_before = record->count, first_before = record->first_displayed;
    int n = count > limit_of(record) ? limit_of(record) : count;
    // Only a last used occurrence known exactly can show that data is being cut off: with 12 used
    // and n at 9, the event reports 3. Occurrence 9 may itself be blank, so the flag is cleared;
    // last_used is clipped to the count further down and serves as the start of the next scan.
    if ((record->flags & SCROLL_LAST_USED_VALID) && n < record->last_used) {
        sm_screen_event(SM_EVENT_COUNT_REDUCED, record->last_used - n, record->field_number, n, nullptr);
        record->flags &= static_cast<unsigned char>(~SCROLL_LAST_USED_VALID);
    }
    if (n < record->element_count)
        n = record->element_count;
    int result = 0;
    if (record->store) {
        if (record->count != 0)
            announce(PI_CTL_ROWS_COUNT_CHANGED, n, record, 0);
        int reached = store_set_count(record, n);
        if (reached >= 0)
            record->count = reached;
        else
            result = -1;
        if (!(record->flags & SCROLL_CIRCULAR)) {
            // The last page has to stay full: 20 occurrences on 5 elements allow a first displayed
            // occurrence of 16 at most.
            int last_top = record->count - record->element_count + 1;
            if (last_top < 1)
                last_top = 1;
            if (record->first_displayed > last_top) {
                record->first_displayed = last_top;
                if (record->view && record->view->reload)
                    record->view->reload(record);
            }
        }
    }
    if (record->last_used > record->count)
        record->last_used = record->count;
    // Cleared before `moved` is called, so that callback may set the count again.
    record->setting_count = false;
    if ((record->count != count_before || record->first_displayed != first_before) && record->view &&
        record->view->moved)
        record->view->moved(record);
    // Growth that stops short keeps the occurrences it reached but still answers -1.
    if (result == 0 && record->count != n)
        result = -1;
    return result;
}

int sm_scroll_last_used(ScrollStoreRecord *record)
{
    if (!record)
        return 0;
    if (record->flags & SCROLL_LAST_USED_VALID)
        return record->last_used;
    // The scan starts at the old last_used if that lies within the count, otherwise at the count,
    // and goes downwards only. Code that clears the flag therefore has to leave last_used at or
    // above the last filled occurrence, or at 0 to have the whole count scanned.
    int k = record->last_used > 0 && record->last_used <= record->count ? record->last_used : record->count;
    std::vector<char> data(static_cast<size_t>(record->length));
    std::vector<char> blank(static_cast<size_t>(record->length));
    for (; k > 0; k--) {
        ScrollOccurrence occurrence{};
        occurrence.occurrence = k;
        occurrence.data = data.data();
        if (sm_scroll_get_occ(record, &occurrence) < 0)
            continue;
        sm_blank_occurrence(record, k, blank.data());
        if (std::memcmp(data.data(), blank.data(), data.size()) != 0)
            break;
    }
    record->last_used = k;
    record->flags |= SCROLL_LAST_USED_VALID;
    return k;
}

namespace {

// Whether a ring member takes part in an insertion or deletion started at `record`.
bool takes_part(const ScrollStoreRecord *record, const ScrollStoreRecord *member, bool all)
{
    return all || member == record || !(member->attributes[3] & N_CPROTECT);
}

} // namespace

int sm_sync_set_count(ScrollStoreRecord *record, int n)
{
    std::vector<ScrollStoreRecord *> members = ring_members(record);
    int failed = 0;
    int smallest = n;
    for (ScrollStoreRecord *member : members) {
        // A refusal does not end the loop, so `smallest` covers the whole ring. If n is 10 and one
        // of two members stops at 7, the other is cut back to 7 and the answer is still -1.
        if (sm_scroll_set_count(member, n) < 0)
            failed = -1;
        if (member->count < smallest)
            smallest = member->count;
    }
    if (failed)
        for (ScrollStoreRecord *member : members)
            if (member->count != smallest)
                sm_scroll_set_count(member, smallest);
    return failed;
}

int sm_scroll_insert(ScrollStoreRecord *record, int k, int n)
{
    if (!record || !record->store || k < 1 || n <= 0)
        return record && n == 0 ? 0 : -1;
    bool all = sm_screen_event_hook &&
               sm_screen_event(SM_EVENT_ASK, kKeyInsertLine, record->field_number, 0, nullptr) != 0;
    std::vector<ScrollStoreRecord *> members = ring_members(record);
    int needed = 0;
    for (ScrollStoreRecord *member : members) {
        if (!takes_part(record, member, all))
            continue;
        int used = sm_scroll_last_used(member);
        // An array that has outgrown its elements grows by the full n, while one that still fits
        // them uses up its blank occurrences first. With 5 elements, a count of 5 and 3 used,
        // inserting 2 needs no growth; with a count of 8 it needs 10.
        int base = member->count > member->element_count ? member->count : used;
        int room = base + n;
        if (room < member->count)
            room = member->count;
        if (room > limit_of(member)) {
            // n shrinks for the whole ring, so that its members shift by the same number: a room
            // of 10 against a maximum of 9 turns 2 into 1.
            n -= room - limit_of(member);
            room = limit_of(member);
        }
        if (room > needed)
            needed = room;
    }
    if (n <= 0)
        return 0;
    // Growth that falls short does not stop the insertion. sm_mbscroll then limits it to the
    // occurrences between the last used one and the count.
    if (needed > record->count)
        sm_sync_set_count(record, needed);
    int inserted = 0;
    std::vector<char> blank(static_cast<size_t>(record->length));
    for (ScrollStoreRecord *member : members) {
        if (!takes_part(record, member, all))
            continue;
        blank.resize(static_cast<size_t>(member->length));
        sm_blank_occurrence(member, k, blank.data());
        ScrollRequest request;
        sm_scroll_request(&request, member);
        request.last_used = sm_scroll_last_used(member);
        request.occurrence = k;
        request.number = n;
        request.data = blank.data();
        request.flags = flags_of(member->attributes) & static_cast<unsigned char>(~(N_MDT | N_VALIDED));
        int result = member->store(&request, SCROLL_INSERT);
        member->store_private = request.private_data;
        if (result < 0)
            return -1;
        if (result > 0) {
            announce(PI_CTL_ROWS_INSERTED, result, member, k);
            // Inserting at or before the last used occurrence pushes it down: 6 used and 2
            // inserted at 3 give 8. Beyond it only blanks were added, so it stays.
            if (member->last_used >= k) {
                member->last_used += result;
                if (member->last_used > member->count)
                    member->last_used = member->count;
            }
        }
        if (member == record)
            inserted = result;
    }
    sm_screen_event(SM_EVENT_OCCURRENCES, inserted, record->field_number, k, nullptr);
    sm_screen_event(SM_EVENT_OCCURRENCES, 0, 0, 0, nullptr);
    return inserted;
}

int sm_scroll_delete(ScrollStoreRecord *record, int k, int n)
{
    if (!record || !record->store || k < 1 || n <= 0)
        return record && n == 0 ? 0 : -1;
    bool all = sm_screen_event_hook &&
               sm_screen_event(SM_EVENT_ASK, kKeyInsertLine, record->field_number, 0, nullptr) != 0;
    std::vector<ScrollStoreRecord *> members = ring_members(record);
    std::vector<char> blank;
    for (ScrollStoreRecord *member : members) {
        int used = sm_scroll_last_used(member);
        // A protected member is left out only if it holds data from k on. Without any there, it
        // loses nothing by joining in.
        if (!takes_part(record, member, all) && used >= k)
            continue;
        blank.resize(static_cast<size_t>(member->length));
        sm_blank_occurrence(member, member->count, blank.data());
        ScrollRequest request;
        sm_scroll_request(&request, member);
        // Giving the count as last used makes the store shift everything up to the end. With a
        // count of 8, deleting 2 at 3 moves 5 to 8 into 3 to 6 and blanks 7 and 8.
        request.last_used = member->count;
        request.occurrence = k;
        request.number = n;
        request.data = blank.data();
        request.flags = flags_of(member->attributes) & static_cast<unsigned char>(~(N_MDT | N_VALIDED));
        if (member == record) {
            sm_screen_event(SM_EVENT_OCCURRENCES, -n, record->field_number, k, nullptr);
            sm_screen_event(SM_EVENT_OCCURRENCES, 0, 0, 0, nullptr);
        }
        int deleted = member->store(&request, SCROLL_DELETE);
        member->store_private = request.private_data;
        if (deleted < 0)
            return -1;
        announce(PI_CTL_ROWS_INSERTED, -deleted, member, k);
        if (used >= k + deleted - 1) {
            member->last_used = used - deleted;
        } else if (used >= k) {
            // The deletion ran past the last used occurrence: with 6 used, deleting 4 at 5 leaves
            // data up to 4 at most. Occurrence k - 1 may be blank too, so the flag is cleared and
            // the next sm_scroll_last_used looks again.
            member->last_used = k - 1;
            member->flags &= static_cast<unsigned char>(~SCROLL_LAST_USED_VALID);
        }
    }
    int extent = record->element_count;
    for (ScrollStoreRecord *member : members)
        if (member->last_used > extent)
            extent = member->last_used;
    for (ScrollStoreRecord *member : members) {
        if (!(member->flags & SCROLL_CIRCULAR)) {
            // The top is measured against the extent because the count is brought down to it
            // below. With 5 elements and an extent of 9, the first displayed occurrence is 5 at
            // most.
            int last_top = extent - member->element_count + 1;
            if (last_top < 1)
                last_top = 1;
            if (member->first_displayed > last_top)
                member->first_displayed = last_top;
        }
        if (member->view && member->view->reload)
            member->view->reload(member);
    }
    if (extent < record->count) {
        // Kept in a variable because sm_sync_set_count changes record->count before the second
        // event. sm_scroll_set_count adds no event of its own here, since the extent is not below
        // the last_used of any member.
        int lost = record->count - extent;
        sm_screen_event(SM_EVENT_COUNT_REDUCED, lost, record->field_number, extent, nullptr);
        sm_sync_set_count(record, extent);
        sm_screen_event(SM_EVENT_COUNT_REDUCED, lost, record->field_number, extent, nullptr);
    }
    return n;
}

void sm_scroll_store_release(ScrollStoreRecord *record)
{
    if (!record)
        return;
    if (record->store) {
        ScrollRequest request;
        sm_scroll_request(&request, record);
        record->store(&request, SCROLL_FREE);
    }
    record->store = nullptr;
    record->store_private = nullptr;
    // Unlink from the ring.
    if (record->ring && record->ring != record) {
        // The ring is linked one way, so the predecessor is found by going round it; a null link
        // ends the search.
        ScrollStoreRecord *before = record->ring;
        while (before->ring != record && before->ring != nullptr)
            before = before->ring;
        if (before->ring == record)
            before->ring = record->ring;
    }
    record->ring = record;
}
