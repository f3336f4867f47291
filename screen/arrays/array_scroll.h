// screen/arrays/ owns arrays that hold more than they show: the scroll record of an array and
// its store, moving data between elements and the store, scrolling a ring, synchronised groups
// and the screen-file records that set them up. What the screen manager does with them (drawing,
// the grid over a group, the cursor's reach) it is told through array_slots.h; the array keys,
// the script functions of scrolling and the word-wrap keys are the manager's (manager/arrays/).
//
// Scrolling arrays on screens: the scroll record of a widget (extension 257) with its store,
// moving data between the on-screen elements and the store, scrolling, the occurrence count
// of a synchronised ring, the last used occurrence, and synchronised groups.
//
// The scroll record holds the store part (ScrollStoreRecord: ring, store, counts, first
// occurrence shown, maximum, flag template, flags) that the scrolling stores keep, so the
// stores and the screen read the same numbers.
#pragma once

#include <vector>

#include "screen/stores/scroll_store.h"
#include "screen/objects/sm_screen.h"
#include "vnt/pi_changes.h"

// Presentation requests of scrolling

// The data of the element requests: the presentation contract's one record.
using ElementAnnouncement = PiElementChange;

// Attaching and releasing stores
// Gives a scrolling array its store (the widget must have its scroll record); 0 or -1.
int sm_scroll_store_init(ScrollRecord *scroll);
// Frees the store, takes the array out of its group and ring, detaches and frees the record.
void sm_scroll_store_release(ScrollRecord *scroll);
// The same for every scrolling array of a screen.
void sm_scroll_release_screen(SmScreen *screen);
// The store part of a scroll record, with what its widget knows brought up to date; null
// without a store.
ScrollStoreRecord *array_store_of(ScrollRecord *scroll);

// Lookups
ScrollRecord *sm_fld_array_desc(int field_no);
ScrollRecord *sm_elem_array(const SmElement *element);
SmElement *sm_array_first_elem(const ScrollRecord *scroll);
SmWidget *sm_array_widget(const ScrollRecord *scroll);
// Element position (1-based) that shows an occurrence; 0 when scrolled out of view; -1 when
// the occurrence is not positive or exceeds the maximum (the element count without a record).
int sm_occ_to_elem(int occurrence, const SmElement *element);
// occurrence - first shown + 1 (the occurrence itself for a non-scrolling array).
int sm_occ_position(int occurrence, const SmElement *element);
int sm_last_displayed(const ScrollRecord *scroll);
// The occurrence an element shows; while its array is being cleared, the array's first element
// reports the occurrence it showed before the clear.
int sm_occ_display_no(const SmElement *element);
// While alive, the first element of the array keeps reporting the occurrence it shows now.
class ArrayClearShown {
public:
    explicit ArrayClearShown(const ScrollRecord *scroll);
    ~ArrayClearShown();
    ArrayClearShown(const ArrayClearShown &) = delete;
    ArrayClearShown &operator=(const ArrayClearShown &) = delete;

private:
    const ScrollRecord *saved_scroll;
    int saved_occurrence;
};

// The element of a widget that shows occurrence k, scrolling a scrolling array first when k is
// out of view (a full circular array takes k round its maximum); null when k is out of range or
// the scroll failed.
SmElement *sm_array_occ_elem(SmWidget *widget, int occurrence);

// Moving data between elements and the store
void sm_elem_save(SmElement *element);
void sm_elem_load(SmElement *element);
// The element of element's array that shows occurrence k (0: the element's own occurrence) to
// or from the store; nothing when k is not on screen. A word-wrapped text is not saved this way.
void sm_occ_save(SmElement *element, int occurrence);
void sm_occ_load(SmElement *element, int occurrence);
void sm_array_save_visible(ScrollRecord *scroll);
void sm_ring_save_visible(ScrollRecord *scroll);
int sm_ring_load_visible(ScrollRecord *scroll);

// Scrolling
int sm_array_scroll_on(SmScreen *screen, int field_no, int first, int shift);
int sm_widget_ascroll(SmWidget *widget, int occurrence);
// Sets one array's maximum: a selection group it belongs to follows, and a circular array's
// scroll indicators are drawn again.
void sm_array_set_maximum(ScrollRecord *scroll, int maximum);
// Sets the count of every array of the ring; non-zero when some array refused.
int sm_sync_set_count(ScrollRecord *scroll, int count);
// Cuts every store of the array's ring to `count` occurrences (raised to the element count);
// 0, non-zero when a store refused.
int sm_sync_scroll_to(ScrollRecord *scroll, int count);
// Raises the last-used bound after a write of an occurrence.
void sm_array_note_write(ScrollRecord *scroll, int occurrence);
// The last occurrence holding data (cached).
int sm_array_last_used(ScrollRecord *scroll);
// Inserts (count > 0) or deletes (count < 0) occurrences in every array of a ring; the number
// inserted or deleted, -1 on failure.
int sm_ring_insert_delete(ScrollRecord *scroll, int occurrence, int count);

// The page and edge keys on arrays (SPGU, SPGD, DARR and NL on the last element, UARR on the first):
// 0 done, -1 not applicable, -2 already at the limit.
int sm_array_keys(int key);
// SPGU and SPGD for the input loop: sm_array_keys, then, when the cursor was in an array, on to an
// occurrence that can be entered; sm_array_keys' result.
int sm_array_page_key(int key);
// The arrays of a synchronised ring, starting with this one (itself alone when unsynchronised).
std::vector<ScrollRecord *> scroll_ring_members(ScrollRecord *scroll);
// Clears an array's occurrences (flag 0x1: this array only, else its ring; 0x4: protected
// occurrences too, and the array's protection); 0 or -1.
int sm_scroll_clear_array(ScrollRecord *scroll, int flags);

// Synchronised groups
SyncGroup *sm_sync_group_new(SmScreen *screen, const char *name);
SyncGroup *sm_sync_group_find(const char *name, SmScreen *screen);
int sm_sync_add_array(SyncGroup *group, SmWidget *widget);
void sm_sync_remove_array(SmWidget *widget);
void sm_sync_group_free(SyncGroup *group);
// what: 1 the element count, 2 the maximum, 3 the page step, 4 the circular flag; 0 or -1.
int sm_sync_group_set(SyncGroup *group, int what, int value);
// The most rows every member can show (a grid column: what its grid can show; unlimited, INT_MAX,
// with a presentation driver or without members): the largest element count the group allows.
int sm_sync_group_min(SyncGroup *group);
// Takes every member out of a group and adds it again, applying the group's values; 0 or -1.
int sm_sync_reapply(SyncGroup *group);
// The same for every group of a screen (after its tables were rebuilt).
int sm_sync_reapply_all(SmScreen *screen);
// Puts the members of every group of a screen back in rising order of first field number, the
// ring's order, after the fields were numbered anew (nothing else of the groups changes).
void sm_sync_order_rings(SmScreen *screen);
// The largest last used occurrence over a ring.
int sm_sync_max_occurs(ScrollRecord *scroll);
// The group of a screen equal to a model group (same name and settings), or a new group with a
// copy of the model's edit list and settings (named uniquely from "sync" when the name is
// taken by a group with other settings); null when the name is another object's.
SyncGroup *sm_sync_group_get(SmScreen *screen, const SyncGroup *model);
// Collecting arrays to join into one group: the first call starts the collection (making the
// widget a scrolling array when it is not one); later ones add widgets, -2 when their element
// count or circular mode differs from the first's. Committing (discard 0) joins them into the
// first array's group or a new one, each bringing its ring or its whole group along; discard 1
// drops the collection. 0, or -1 when an array could not be added.
int sm_sync_collect(SmWidget *widget);
int sm_sync_commit(int discard);
// Validates occurrences from..to of every array of a ring, occurrence by occurrence in field
// order (off-screen ones in the store); only the ring's first array works for a walk from 1,
// only its last otherwise. 0, or -1 at the first failure.
int sm_sync_validate(ScrollRecord *scroll, int from, int to);

// Screen-file records that set up scrolling, from their payload (all numbers big-endian).
// 0, -1 for a bad record (a number or length outside what the screen and the record hold),
// -5 when memory runs out.
int screen_read_lengths(SmScreen *screen, const unsigned char *payload, long length, int count);
int screen_read_sync_groups(SmScreen *screen, const unsigned char *payload, long length, int count);
int sm_sync_read(SmScreen *screen, const unsigned char *payload, long length, int count);
// Record 22: values longer than their elements, and the text of word-wrapped fields.
int screen_read_long_values(SmScreen *screen, const unsigned char *payload, long length, int count);
