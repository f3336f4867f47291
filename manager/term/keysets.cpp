// Key sets and key-top labels (see keysets.h).
//
// Sets are kept newest first; a label is looked up in the active sets in that order, so a set
// read later overrides the labels of earlier ones. Labels are copies owned by their set.
#include "manager/term/keysets.h"

#include <algorithm>
#include <cstring>

#include "vnt/sm_memory.h"

namespace {

// Head of the chain through KeySet::next, null when no set is linked. Most edits below walk a
// pointer to the link itself, so removing the head needs no special case.
KeySet *g_sets = nullptr;

} // namespace

KeySet *sm_keyset_push(const char *name)
{
    auto *set = static_cast<KeySet *>(sm_zalloc(sizeof(KeySet)));
    if (!set)
        return nullptr;
    // A null name is allowed and leaves the zeroed field null; only a failed copy gives up, before
    // the set is linked.
    if (name && !(set->name = sm_strdup(name))) {
        sm_ffree(set);
        return nullptr;
    }
    set->flags = KEYSET_ACTIVE | KEYSET_OWNS_BLOCKS;
    set->next = g_sets;
    g_sets = set;
    return set;
}

int sm_keyset_add(KeySet *set, const char *sequence, LogicalKey key, const char *label)
{
    if (!set)
        return -1;
    // Capacity goes 0, 16, 32, 64; only the entries in use are copied.
    if (set->count == set->capacity) {
        int capacity = set->capacity ? set->capacity * 2 : 16;
        auto *entries = static_cast<KeyTranslation *>(
            sm_realloc_copy(set->entries, sizeof(KeyTranslation) * static_cast<size_t>(set->count),
                            sizeof(KeyTranslation) * static_cast<size_t>(capacity)));
        if (!entries)
            return -1;
        set->entries = entries;
        set->capacity = capacity;
    }
    KeyTranslation entry{};
    // Sequences are NUL padded, not NUL terminated: six characters fill the field.
    for (size_t i = 0; sequence && i < sizeof(entry.sequence) && sequence[i]; i++)
        entry.sequence[i] = sequence[i];
    entry.key = key;
    // Failing here leaves count unchanged, so the half-made entry never becomes part of the set.
    if (label && !(entry.label = sm_strdup(label)))
        return -1;
    // Appending ignores order, so sm_keyset_sort must run before translate() searches the set.
    set->entries[set->count++] = entry;
    return 0;
}

KeySet *sm_keyset_first()
{
    return g_sets;
}

namespace {

void free_set(KeySet *set)
{
    if (set->flags & KEYSET_OWNS_BLOCKS) {
        for (int i = 0; i < set->count; i++)
            sm_ffree(const_cast<char *>(set->entries[i].label));
        sm_ffree(set->entries);
        sm_ffree(set->name);
    }
    sm_ffree(set);
}

} // namespace

void sm_keyset_free_all()
{
    while (g_sets) {
        KeySet *set = g_sets;
        // The head moves on first, because free_set releases the memory holding next.
        g_sets = set->next;
        free_set(set);
    }
}

void sm_keyset_free_owned()
{
    KeySet **link = &g_sets;
    while (*link) {
        KeySet *set = *link;
        if (set->flags & KEYSET_OWNS_BLOCKS) {
            *link = set->next;
            free_set(set);
        } else {
            // Advance only past a kept set; after a removal, link already leads to the successor.
            link = &set->next;
        }
    }
}

void sm_keyset_link_last(KeySet *set)
{
    if (!set)
        return;
    KeySet **link = &g_sets;
    while (*link && *link != set)
        link = &(*link)->next;
    // A set already linked keeps its place; clearing its next would cut off the sets behind it.
    if (*link == set)
        return;
    set->next = nullptr;
    *link = set;
}

void sm_keyset_link_first(KeySet *set)
{
    if (!set)
        return;
    // Without this, pushing the current head again would make it its own successor.
    sm_keyset_unlink(set);
    set->next = g_sets;
    g_sets = set;
}

bool sm_keyset_unlink(KeySet *set)
{
    for (KeySet **link = &g_sets; *link; link = &(*link)->next)
        if (*link == set) {
            *link = set->next;
            set->next = nullptr;
            return true;
        }
    return false;
}

void sm_keyset_sort(KeySet *set)
{
    if (!set || set->count < 2)
        return;
    // memcmp orders bytes as unsigned, as translate() does. NUL padding puts a sequence before its
    // longer extensions, so translate() finds the complete match at the window's low end.
    std::stable_sort(set->entries, set->entries + set->count,
                     [](const KeyTranslation &a, const KeyTranslation &b) {
                         return std::memcmp(a.sequence, b.sequence, sizeof a.sequence) < 0;
                     });
}
