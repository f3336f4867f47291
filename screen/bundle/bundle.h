// Bundle records and the list they live on (see vnt/sm_bundle.h for the exported interface).
//
// One runtime-wide list holds the bundles, newest first, never more than the bundle limit:
// adding a bundle cuts the list and frees the oldest beyond it. A bundle is freed only after
// it has been unlinked, so a freed bundle can never remain on the list.
//
// A receive evaluates expressions (subscripts of its targets) that may call functions, and
// those may run bundle commands of their own. While a receive holds a bundle (BundleUse), the
// bundle is invisible to lookups, so nested commands neither take its items nor free it: a
// nested send of the same name makes a new bundle, and one that would free the held bundle
// (the list limit) only marks it, to be freed when the hold ends.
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
    int held;   // holds of running receives (BundleUse)
    bool doomed; // unlinked while held: freed when the last hold ends
};

// The bundle of that name (null: the unnamed one), null when none or held by a receive.
Bundle *bundle_find(const char *name);
// A new empty bundle, not on the list; null when memory runs out.
Bundle *bundle_new(const char *name);
// Puts a bundle at the head of the list and cuts the list to the limit.
void bundle_link(Bundle *bundle);
// Takes a bundle off the list (nothing when it is not on it).
void bundle_unlink(Bundle *bundle);
// Frees a bundle that is not on the list, with its items and their targets (when held, once
// the hold ends).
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
// Moves every item of `from` to the end of `to`.
void bundle_take_items(Bundle *to, Bundle *from);

// A receive's hold on a bundle. When it ends, a bundle that was freed meanwhile goes, and one
// that a bundle of the same name replaced meanwhile is freed (the newer one stays).
class BundleUse {
public:
    explicit BundleUse(Bundle *bundle);
    ~BundleUse();
    BundleUse(const BundleUse &) = delete;
    BundleUse &operator=(const BundleUse &) = delete;

private:
    Bundle *bundle_;
};

void bundle_item_free(BundleItem *item);

// Last bundle error (the report writer and the statements read it).
void bundle_error_set(int message);

// Occurrences in use of a field reference (the array layer's count; 0 for what it does not
// count).
int fref_occurrences_in_use(const FieldRef *ref);
// The most occurrences a reference can reach (1 for plain values and single fields).
int fref_occurrence_limit(const FieldRef *ref);
