// The descriptor index of the property registry, as the request path reads it.
#pragma once

#include "property/core/pr_request.h"

struct PropIndexEntry {
    int prop;
    int kind;
    int builtin; // 1 for descriptors of the built-in set
    const PropClassRow *row;
    const PropDescriptor *desc;
};

struct PropIndexRange {
    const PropIndexEntry *first = nullptr;
    int count = 0;
};

// The entries of one (property id, object kind) pair, the other sets' before the built-in
// set's; sorts the index first when a registration left it unsorted.
PropIndexRange pr_index_find(int prop, int kind);
// Whether a set with that base is registered.
bool pr_set_registered(int base);
int pr_call_dbi_hook(int request, PropRequest *data);
