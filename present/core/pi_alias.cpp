// Font aliases (see pi_alias.h). The entries' values belong to the driver and go back to it
// with PI_OP_ALIAS_FREE.
#include "present/core/pi_alias.h"

#include "present/core/pi_globals.h"
#include "vnt/sm_memory.h"

#include <algorithm>
#include <cstring>

namespace {

// Collects the driver's alias entries into one sorted array and answers names from it.
// pi_alias_build opens a section, reads entries until the driver's next call returns non-zero,
// closes the section, trims the array to size and sorts it. pi_alias_lookup depends on that order
// for its binary search. Collected entries stay owed to the driver until give_back returns them,
// either on a failed build or in pi_alias_free.
constexpr int kGrowth = 20;

void give_back(PiAliasEntry *entries, int count)
{
    for (int i = 0; i < count; i++)
        pi_driver_call(PI_OP_ALIAS_FREE, 0, &entries[i]);
}

// A null name ranks as an empty string. Sorting and searching must share this comparison, or the
// binary search would miss entries.
bool by_name(const PiAliasEntry &a, const PiAliasEntry &b)
{
    return std::strcmp(a.name ? a.name : "", b.name ? b.name : "") < 0;
}

} // namespace

PiAliasTable *pi_alias_build(int section)
{
    void *handle = nullptr;
    if (pi_driver_call(PI_OP_ALIAS_OPEN, section, &handle) != 0)
        return nullptr;
    auto *table = static_cast<PiAliasTable *>(sm_zalloc(sizeof(PiAliasTable)));
    auto close_section = [&] { pi_driver_call(PI_OP_ALIAS_CLOSE, section, &handle); };
    if (!table) {
        close_section();
        return nullptr;
    }
    int capacity = 0;
    // Captures by reference, so it sees the entries and count as they stand at the failure. It
    // also closes the section, so it fits only while the section is open.
    auto fail = [&]() -> PiAliasTable * {
        give_back(table->entries, table->count);
        sm_ffree(table->entries);
        sm_ffree(table);
        close_section();
        return nullptr;
    };
    for (;;) {
        PiAliasEntry entry{};
        entry.section = handle;
        if (pi_driver_call(PI_OP_ALIAS_NEXT, section, &entry) != 0)
            break;
        // Capacity runs 0, 20, 40: the 21st entry moves the first 20 into an array of 40.
        if (table->count == capacity) {
            auto *grown = static_cast<PiAliasEntry *>(sm_fmalloc(sizeof(PiAliasEntry) * (capacity + kGrowth)));
            if (!grown) {
                // This entry is not counted yet, so fail() would not give it back.
                pi_driver_call(PI_OP_ALIAS_FREE, 0, &entry);
                return fail();
            }
            if (table->count)
                std::memcpy(grown, table->entries, sizeof(PiAliasEntry) * table->count);
            sm_ffree(table->entries);
            table->entries = grown;
            capacity += kGrowth;
        }
        table->entries[table->count++] = entry;
    }
    close_section();
    if (table->count == 0) {
        sm_ffree(table->entries);
        sm_ffree(table);
        return nullptr;
    }
    if (table->count < capacity) {
        auto *exact = static_cast<PiAliasEntry *>(sm_fmalloc(sizeof(PiAliasEntry) * table->count));
        // The section is already closed here, so fail() would close it a second time.
        if (!exact) {
            give_back(table->entries, table->count);
            sm_ffree(table->entries);
            sm_ffree(table);
            return nullptr;
        }
        std::memcpy(exact, table->entries, sizeof(PiAliasEntry) * table->count);
        sm_ffree(table->entries);
        table->entries = exact;
    }
    std::sort(table->entries, table->entries + table->count, by_name);
    return table;
}

void pi_alias_free(PiAliasTable *table)
{
    if (!table)
        return;
    give_back(table->entries, table->count);
    sm_ffree(table->entries);
    sm_ffree(table);
}

const char *pi_alias_lookup(const char *name, const PiAliasTable *table)
{
    if (!name || !table)
        return name;
    const PiAliasEntry key{name, nullptr, nullptr};
    const PiAliasEntry *end = table->entries + table->count;
    const PiAliasEntry *found = std::lower_bound(static_cast<const PiAliasEntry *>(table->entries), end, key, by_name);
    // lower_bound answers the first entry not less than the name, which may be a different name,
    // hence the equality test.
    return found != end && std::strcmp(found->name, name) == 0 ? found->value : name;
}

PiAliasTable *pi_alias_table() { return *pi_globals()->font_aliases; }
