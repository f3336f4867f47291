// Key sets: named groups of key translations with their key-top labels.
//
// The key file reader fills these from a key file (one set per key-set record, newest first);
// until it runs there are none, and no key has a label. A translation maps a raw device
// sequence of up to six characters to a logical key and may carry the label printed on the key.
#pragma once

#include "vnt/sm_keys.h"

constexpr int KEYSET_ACTIVE = 0x1;
constexpr int KEYSET_OWNS_BLOCKS = 0x2;

struct KeyTranslation {
    char sequence[6]; // NUL padded
    char spare[2];
    LogicalKey key;
    const char *label; // null when the key has no label
};

struct KeySet {
    KeySet *next;
    char *name; // null for the unnamed first set
    int flags;
    int count;
    int capacity;
    KeyTranslation *entries; // sorted by their six sequence bytes (the translation relies on it)
    // The translation's search window of the sequence being read (see sm_keys.cpp).
    int low, high, matched;
};

// A new empty, active set at the head of the list; null when memory runs out.
KeySet *sm_keyset_push(const char *name);
// Appends a translation; the set keeps its own copy of the label. 0, or -1 out of memory.
int sm_keyset_add(KeySet *set, const char *sequence, LogicalKey key, const char *label);
KeySet *sm_keyset_first();
// Frees every set with the blocks it owns.
void sm_keyset_free_all();
// Frees the sets that own their blocks (those read from a key file); sets built in by other
// layers stay linked, in their order.
void sm_keyset_free_owned();
// Links a set made elsewhere at the end of the list (it is then searched last); the set's
// flags decide whether the list frees its blocks. Unlinking answers whether it was linked.
void sm_keyset_link_last(KeySet *set);
// Links a set made elsewhere at the head of the list (it is then searched first).
void sm_keyset_link_first(KeySet *set);
bool sm_keyset_unlink(KeySet *set);
// Sorts a set's entries by their sequence bytes, keeping the file order of equal sequences.
void sm_keyset_sort(KeySet *set);
