// The bundle list and the item operations: creating, finding, extending and freeing bundles,
// and the exported functions that inspect and build bundles directly.
//
// Item data grows by used + needed + half the old capacity, never beyond BUNDLE_ITEM_MAX; a
// failed growth leaves the item as it was.
#include "screen/bundle/bundle.h"

#include <cstring>

#include "vnt/sm_memory.h"

namespace {

// Keeps named bundles in one linked list, newest first, each owning a chain of items whose data is
// a run of NUL-terminated strings. The exported functions look a bundle up by name on each call,
// then work on its items by 1-based position. A BundleUse raises the held count, which hides the
// bundle from lookup and postpones its freeing until the last use ends. The list length is cut to
// the limit whenever a bundle is linked or the limit is set.
Bundle *bundle_list = nullptr;
int bundle_limit = 0; // 0: never set, BUNDLE_DEFAULT_MAX applies
int last_error = 0;

int limit() { return bundle_limit > 0 ? bundle_limit : BUNDLE_DEFAULT_MAX; }

const char *name_of(const char *name) { return name ? name : ""; }

// Walks by the address of each link, so the head is unlinked like any other entry. With a limit of
// 2 and the list C, B, A, the walk keeps C and B and drops A, the oldest.
void cut_to_limit()
{
    int n = 0;
    for (Bundle **link = &bundle_list; *link;) {
        if (++n <= limit()) {
            link = &(*link)->next;
            continue;
        }
        Bundle *gone = *link;
        *link = gone->next;
        // Cleared because a held bundle outlives this call and must not point back into the list.
        gone->next = nullptr;
        bundle_destroy(gone);
    }
}

} // namespace

// Held bundles are skipped, so a name in use looks absent and a second bundle of that name can be
// created meanwhile. A null name matches the empty name.
Bundle *bundle_find(const char *name)
{
    const char *wanted = name_of(name);
    for (Bundle *b = bundle_list; b; b = b->next)
        if (!b->held && std::strcmp(b->name, wanted) == 0)
            return b;
    return nullptr;
}

BundleUse::BundleUse(Bundle *bundle) : bundle_(bundle) { bundle_->held++; }

// Ends one use; just the last one acts. A doomed bundle is already off the list and is freed now.
// Otherwise the bundle becomes findable again, and if a lookup of its name yields a different
// bundle, this one gives way and is removed.
BundleUse::~BundleUse()
{
    if (--bundle_->held > 0)
        return;
    if (bundle_->doomed) {
        bundle_destroy(bundle_);
        return;
    }
    Bundle *newer = bundle_find(bundle_->name);
    if (newer && newer != bundle_)
        bundle_remove(bundle_);
}

Bundle *bundle_new(const char *name)
{
    auto *bundle = static_cast<Bundle *>(sm_zalloc(sizeof(Bundle)));
    if (!bundle)
        return nullptr;
    // The bundle owns this copy of its name; bundle_destroy frees it.
    bundle->name = sm_strdup(name_of(name));
    if (!bundle->name) {
        sm_ffree(bundle);
        return nullptr;
    }
    bundle->step_limit = ~0u;
    return bundle;
}

void bundle_link(Bundle *bundle)
{
    bundle->next = bundle_list;
    bundle_list = bundle;
    cut_to_limit();
}

void bundle_unlink(Bundle *bundle)
{
    for (Bundle **link = &bundle_list; *link; link = &(*link)->next) {
        if (*link == bundle) {
            *link = bundle->next;
            bundle->next = nullptr;
            return;
        }
    }
}

void bundle_item_free(BundleItem *item)
{
    if (!item)
        return;
    if (item->target)
        fref_release(item->target, 1);
    sm_ffree(item->data);
    sm_ffree(item);
}

// Expects a bundle that is already off the list, since it does not unlink. While held, it is
// merely marked doomed, and the last BundleUse calls here again with the count at zero.
void bundle_destroy(Bundle *bundle)
{
    if (!bundle)
        return;
    if (bundle->held) {
        bundle->doomed = true;
        return;
    }
    for (BundleItem *item = bundle->first; item;) {
        // Read before the item is freed, as the link lives inside it.
        BundleItem *next = item->next;
        bundle_item_free(item);
        item = next;
    }
    sm_ffree(bundle->name);
    sm_ffree(bundle);
}

void bundle_remove(Bundle *bundle)
{
    bundle_unlink(bundle);
    bundle_destroy(bundle);
}

BundleItem *bundle_item_add(Bundle *bundle)
{
    auto *item = static_cast<BundleItem *>(sm_zalloc(sizeof(BundleItem)));
    if (!item)
        return nullptr;
    item->last_target = -1;
    item->first_target = 1;
    if (bundle->last)
        bundle->last->next = item;
    else
        bundle->first = item;
    bundle->last = item;
    bundle->item_count++;
    return item;
}

// Positions start at 1; a null bundle, a position below 1 or one past the end gives null, so
// callers can pass a failed bundle_find straight in.
BundleItem *bundle_item_at(Bundle *bundle, int k)
{
    if (!bundle || k < 1)
        return nullptr;
    BundleItem *item = bundle->first;
    for (int i = 1; item && i < k; i++)
        item = item->next;
    return item;
}

// Adds one occurrence behind the existing ones, its NUL included; null text counts as an empty
// occurrence of one byte. From an empty item, "abc" needs 4 bytes and allocates 4; "de" then needs
// 3 and allocates 4 + 3 + 2 = 9, if the maximum allows.
int bundle_item_append(BundleItem *item, const char *text)
{
    if (!text)
        text = "";
    long needed = static_cast<long>(std::strlen(text)) + 1;
    if (item->used + needed > item->capacity) {
        long grown = item->used + needed + item->capacity / 2;
        if (grown > BUNDLE_ITEM_MAX)
            grown = BUNDLE_ITEM_MAX;
        // After capping, the text may still not fit; returning here leaves data, used and
        // occurrences untouched.
        if (item->used + needed > grown)
            return SM_MALLOC;
        auto *data = static_cast<char *>(sm_fmalloc(static_cast<size_t>(grown)));
        if (!data)
            return SM_MALLOC;
        if (item->used)
            std::memcpy(data, item->data, static_cast<size_t>(item->used));
        sm_ffree(item->data);
        item->data = data;
        item->capacity = static_cast<int>(grown);
    }
    std::memcpy(item->data + item->used, text, static_cast<size_t>(needed));
    item->used += static_cast<int>(needed);
    item->occurrences++;
    return 0;
}

void bundle_drop_first(Bundle *bundle)
{
    BundleItem *item = bundle->first;
    if (!item)
        return;
    bundle->first = item->next;
    // The dropped item was the only one, so the tail must not keep pointing at freed memory.
    if (bundle->last == item)
        bundle->last = nullptr;
    bundle->item_count--;
    bundle_item_free(item);
}

// Splices the whole chain onto the end without copying items. The source is emptied afterwards so
// that destroying it cannot free items the target now owns.
void bundle_take_items(Bundle *to, Bundle *from)
{
    if (!from->first)
        return;
    if (to->last)
        to->last->next = from->first;
    else
        to->first = from->first;
    to->last = from->last;
    to->item_count += from->item_count;
    from->first = from->last = nullptr;
    from->item_count = 0;
}

void bundle_error_set(int message) { last_error = message; }

extern "C" {

int bundle_last_error(void) { return last_error; }

// Returns the limit in force before the call, the default if none was set. Zero or a negative
// value changes nothing and so serves as a query.
int bundle_set_max(int new_limit)
{
    int previous = limit();
    if (new_limit > 0) {
        bundle_limit = new_limit;
        cut_to_limit();
    }
    return previous;
}

void bundle_free_all(void)
{
    while (bundle_list)
        bundle_remove(bundle_list);
    bundle_limit = 0;
    last_error = 0;
}

int sm_create_bundle(const char *name)
{
    Bundle *bundle = bundle_new(name);
    if (!bundle)
        return -2;
    // The new bundle is complete before the old one goes, so a failed allocation leaves the old
    // one in place. Removing the old one before linking also keeps it from counting towards the
    // limit.
    if (Bundle *old = bundle_find(name))
        bundle_remove(old);
    bundle_link(bundle);
    return 0;
}

int sm_free_bundle(const char *name)
{
    Bundle *bundle = bundle_find(name);
    if (!bundle)
        return -1;
    bundle_remove(bundle);
    return 0;
}

int sm_is_bundle(const char *name) { return bundle_find(name) ? 1 : 0; }

char *sm_get_next_bundle_name(const char *name)
{
    if (!name || !*name)
        return bundle_list ? bundle_list->name : nullptr;
    Bundle *bundle = bundle_find(name);
    return bundle && bundle->next ? bundle->next->name : nullptr;
}

int sm_get_bundle_item_count(const char *name)
{
    Bundle *bundle = bundle_find(name);
    return bundle ? bundle->item_count : -1;
}

int sm_get_bundle_occur_count(const char *name, int k)
{
    BundleItem *item = bundle_item_at(bundle_find(name), k);
    return item ? item->occurrences : -1;
}

// Returns a pointer into the item's own buffer, which a growing append replaces. For data holding
// "abc" and "de", n = 2 skips 4 bytes to reach "de"; the check against occurrences keeps the walk
// inside the used bytes.
char *sm_get_bundle_data(const char *name, int k, int n)
{
    BundleItem *item = bundle_item_at(bundle_find(name), k);
    if (!item || n < 1 || n > item->occurrences)
        return nullptr;
    char *text = item->data;
    for (int i = 1; i < n; i++)
        text += std::strlen(text) + 1;
    return text;
}

int sm_append_bundle_item(const char *name)
{
    Bundle *bundle = bundle_find(name);
    if (!bundle)
        return -1;
    return bundle_item_add(bundle) ? 0 : -2;
}

int sm_append_bundle_data(const char *name, int k, const char *text)
{
    BundleItem *item = bundle_item_at(bundle_find(name), k);
    if (!item)
        return -1;
    return bundle_item_append(item, text) == 0 ? 0 : -1;
}

int sm_append_bundle_done(const char *name) { return bundle_find(name) ? 0 : -1; }

} // extern "C"
