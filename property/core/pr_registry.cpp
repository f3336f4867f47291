// The registry of property sets and the descriptor index over all of them.
//
// Twenty slots: slot 19 holds the built-in set (base 0), slots 0 to 18 the other sets in the
// order they register. The name lookup scans the slots in order, so the sets registered before
// and after the built-in one (web, presentation, report writer, transaction manager) are asked
// before the built-in names; a name the built-in set has as well keeps its built-in id.
//
// The index has one entry per descriptor of every registered class row. It is sorted lazily
// by the first request after a registration: by property id, object kind, then the built-in
// mark, so that for one (id, kind) pair the other sets' descriptors come before the built-in
// set's. Nothing is ever unregistered while the program runs.
#include "property/activex/ax_props.h"
#include "property/core/pr_index.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr int kSlots = 20;
constexpr int kBuiltinSlot = 19;

struct SetSlot {
    bool used;
    int base;
    int name_count;
    const PropName *names;
    const PropClassRow *classes;
};

SetSlot slots[kSlots];
std::vector<PropIndexEntry> index_entries;
bool index_sorted = true;

PropItemHook dbi_hook;
PropItemHook ext_hook;

bool entry_before(const PropIndexEntry &a, const PropIndexEntry &b)
{
    if (a.prop != b.prop)
        return a.prop < b.prop;
    if (a.kind != b.kind)
        return a.kind < b.kind;
    return a.builtin < b.builtin;
}

int count_names(const PropName *names)
{
    int count = 0;
    while (names && names[count].name)
        count++;
    return count;
}

} // namespace

int pr_register_props(int base, const PropName *names, const PropClassRow *classes)
{
    int slot = -1;
    if (base == 0) {
        if (!slots[kBuiltinSlot].used)
            slot = kBuiltinSlot;
    } else {
        for (int i = 0; i < kBuiltinSlot && slot < 0; i++)
            if (!slots[i].used)
                slot = i;
    }
    std::vector<PropIndexEntry> added;
    try {
        for (const PropClassRow *row = classes; row && row->descriptors; row++)
            for (const PropDescriptor *desc = row->descriptors; desc->id; desc++)
                added.push_back({desc->id, row->kind, base == 0 ? 1 : 0, row, desc});
        index_entries.reserve(index_entries.size() + added.size());
    } catch (const std::bad_alloc &) {
        return -1;
    }
    index_entries.insert(index_entries.end(), added.begin(), added.end());
    if (!added.empty())
        index_sorted = false;
    // The index entries stay even when no slot is free: the descriptors answer requests, only
    // the names are not found.
    if (slot < 0)
        return -1;
    slots[slot] = {true, base, count_names(names), names, classes};
    return 0;
}

int pr_lookup_prop_name(const char *name)
{
    if (!name)
        return -1;
    for (const SetSlot &slot : slots) {
        if (!slot.used)
            continue;
        // The sets registered after the built-in one are consulted first: a name they share
        // with it (the report writer's "placement") means theirs.
        int id = pr_names_find(slot.names, slot.name_count, name);
        if (id >= 0)
            return id;
    }
    // "ax_" plus the name of a property that an ActiveX control of a loaded screen stores.
    return ax_prop_lookup_id(name);
}

const char *pr_prop_id_to_name(int id)
{
    for (const SetSlot &slot : slots)
        for (int i = 0; slot.used && i < slot.name_count; i++)
            if (slot.names[i].id == id)
                return slot.names[i].name;
    return nullptr;
}

void pr_registry_reset(void)
{
    for (SetSlot &slot : slots)
        slot = SetSlot{};
    index_entries.clear();
    index_sorted = true;
    dbi_hook = nullptr;
    ext_hook = nullptr;
}

bool pr_set_registered(int base)
{
    for (const SetSlot &slot : slots)
        if (slot.used && slot.base == base)
            return true;
    return false;
}

PropIndexRange pr_index_find(int prop, int kind)
{
    if (!index_sorted) {
        std::stable_sort(index_entries.begin(), index_entries.end(), entry_before);
        index_sorted = true;
    }
    PropIndexEntry key{prop, kind, 0, nullptr, nullptr};
    auto first = std::lower_bound(index_entries.begin(), index_entries.end(), key,
                                  [](const PropIndexEntry &a, const PropIndexEntry &b) {
                                      return a.prop != b.prop ? a.prop < b.prop : a.kind < b.kind;
                                  });
    auto last = first;
    while (last != index_entries.end() && last->prop == prop && last->kind == kind)
        ++last;
    PropIndexRange range;
    range.first = first == last ? nullptr : &*first;
    range.count = static_cast<int>(last - first);
    return range;
}

PropItemHook pr_set_dbi_hook(PropItemHook hook)
{
    PropItemHook previous = dbi_hook;
    dbi_hook = hook;
    return previous;
}

int pr_call_dbi_hook(int request, PropRequest *data)
{
    return dbi_hook ? dbi_hook(request, data) : -1;
}

PropItemHook pr_set_ext_hook(PropItemHook hook)
{
    PropItemHook previous = ext_hook;
    ext_hook = hook;
    return previous;
}

PropItemHook pr_get_ext_hook(void) { return ext_hook; }

int pr_call_ext_hook(int request, PropRequest *data)
{
    return ext_hook ? ext_hook(request, data) : -1;
}
