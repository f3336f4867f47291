// Bundle records and the list they live on (see vnt/sm_bundle.h for the exported interface).
//
// One runtime-wide list holds the bundles, newest first, never more than the bundle limit:
// adding a bundle cuts the list and frees the oldest beyond it. A bundle is freed only after
// it has been unlinked, so a freed bundle can never remain on the list.
#pragma once

#include "screen/field/field_ref.h"
#include "vnt/sm_bundle.h"

struct BundleItem {
    BundleItem *next;
    char *data;      // the occurrences one after the other, each a text with its NUL
    int capacity;    // bytes allocated for data
    int used;        // bytes of data in use
    int occurrences;
    int last_target;  // last target occurrence of a receive, -1 unbounded
    int first_target; // first target occurrence of a receive
    FieldRef *target; // owned while a stepwise receive is under way
    int read_offset;  // the next occurrence to receive, as an offset into data
    int received;     // occurrences received so far
};

struct Bundle {
    Bundle *next;
    int item_count;
    int step_target; // occurrences of the first item when a stepwise receive starts
    unsigned step_limit; // smallest maximum occurrence count of the stepwise targets
    BundleItem *first, *last;
    int keep;  // KEEP was written in the last receive
    char *name; // owned; empty for the unnamed bundle
};

// The bundle of that name (null: the unnamed one), null when none.
Bundle *bundle_find(const char *name);
// A new empty bundle, not on the list; null when memory runs out.
Bundle *bundle_new(const char *name);
// Puts a bundle at the head of the list and cuts the list to the limit.
void bundle_link(Bundle *bundle);
// Takes a bundle off the list (nothing when it is not on it).
void bundle_unlink(Bundle *bundle);
// Frees a bundle that is not on the list, with its items and their targets.
void bundle_destroy(Bundle *bundle);
// Unlinks and frees.
void bundle_remove(Bundle *bundle);

// A new empty item at the end of the bundle; null when memory runs out.
BundleItem *bundle_item_add(Bundle *bundle);
// Item k from 1, null when out of range.
BundleItem *bundle_item_at(Bundle *bundle, int k);
// Appends a text (null: the empty text) with its NUL as a new occurrence: 0, or SM_MALLOC when
// the data cannot grow (the item is unchanged).
int bundle_item_append(BundleItem *item, const char *text);
// Takes the first item off the bundle and frees it.
void bundle_drop_first(Bundle *bundle);
// Frees items from `keep_after`'s successor on (all when null), restoring the count.
void bundle_truncate(Bundle *bundle, BundleItem *keep_after, int kept_count);
void bundle_item_free(BundleItem *item);

// Last bundle error (the report writer and the statements read it).
void bundle_error_set(int message);

// Occurrences in use of a field reference: the highest occurrence whose text is not empty
// (0 when none). The reference is left pointing at an unspecified occurrence.
int fref_occurrences_in_use(FieldRef *ref, int mode);
// The most occurrences a reference can reach (1 for plain values and single fields).
int fref_occurrence_limit(const FieldRef *ref);
