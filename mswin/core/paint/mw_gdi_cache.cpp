// The brush and font cache: sorted tables searched by description, grown ten entries at a time.
#include "mswin/core/paint/mw_gdi_cache.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

using Description = std::array<unsigned char, sizeof(WcLogFont)>;

// One cached object: the key it is found by, the handle the installed create function returned,
// and the number of users.
struct Entry {
    Description description{};
    uintptr_t handle = 0;
    // 32 bits: a grid holds one reference per cell, and a wrapped count would let a purge
    // delete a font in use.
    uint32_t references = 0;
};

// Entries stay sorted by the memcmp order of their descriptions, which the binary search in find
// depends on. key_size is the byte length of a caller's description of this kind.
struct Table {
    std::vector<Entry> entries;
    size_t key_size;
};

// Indexed by kind, so the order of the two initialisers must match WC_GDI_BRUSH (0) and
// WC_GDI_FONT (1).
Table tables[2] = {{{}, sizeof(WcLogBrush)}, {{}, sizeof(WcLogFont)}};
WcGdiOps installed{};

// Copies size bytes and leaves the rest zero, so the shorter brush description can be compared
// over the full array width like a font's.
Description key_of(const void* description, size_t size)
{
    Description key{};
    std::memcpy(key.data(), description, size);
    return key;
}

bool less(const Entry& entry, const Description& key)
{
    return std::memcmp(entry.description.data(), key.data(), key.size()) < 0;
}

std::vector<Entry>::iterator find(Table& table, const Description& key)
{
    // lower_bound gives the first entry not less than the key, which may be another description,
    // hence the equality test.
    auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key, less);
    if (it != table.entries.end() && it->description == key)
        return it;
    return table.entries.end();
}

void delete_object(uintptr_t handle)
{
    if (handle && installed.delete_object)
        installed.delete_object(installed.context, handle);
}

uintptr_t get(int kind, const void* description)
{
    if (!description)
        return 0;
    Table& table = tables[kind];
    const Description key = key_of(description, table.key_size);
    auto it = find(table, key);
    if (it == table.entries.end()) {
        uintptr_t handle = 0;
        if (kind == WC_GDI_BRUSH && installed.create_brush)
            handle = installed.create_brush(installed.context,
                                            static_cast<const WcLogBrush*>(description));
        else if (kind == WC_GDI_FONT && installed.create_font)
            handle = installed.create_font(installed.context,
                                           static_cast<const WcLogFont*>(description));
        if (!handle)
            return 0;
        try {
            if (table.entries.size() == table.entries.capacity())
                table.entries.reserve(table.entries.capacity() + 10);
            Entry entry;
            entry.description = key;
            entry.handle = handle;
            // The position is searched afresh because the reserve above may have moved the entries
            // and invalidated older iterators.
            it = table.entries.insert(
                std::lower_bound(table.entries.begin(), table.entries.end(), key, less), entry);
        } catch (const std::bad_alloc&) {
            // Without an entry nothing would keep track of the new object, so it is deleted before
            // 0 is returned.
            delete_object(handle);
            return 0;
        }
    }
    if (it->references != UINT32_MAX)
        ++it->references;
    return it->handle;
}

void release(int kind, const void* description)
{
    if (!description)
        return;
    Table& table = tables[kind];
    auto it = find(table, key_of(description, table.key_size));
    // The guard keeps a surplus release from wrapping 0 to the maximum count, which would hold the
    // object back from a purge.
    if (it != table.entries.end() && it->references > 0)
        --it->references;
}

} // namespace

void mw_gdi_cache_set_ops(const WcGdiOps* ops)
{
    // Cached entries are not touched. They are deleted later through whatever functions are
    // installed then, so purge or destroy the cache before installing functions that cannot delete
    // the old handles.
    installed = ops ? *ops : WcGdiOps{};
}

uintptr_t mw_gdi_get_font(const WcLogFont* font)
{
    return get(WC_GDI_FONT, font);
}

uintptr_t mw_gdi_get_brush(const WcLogBrush* brush)
{
    return get(WC_GDI_BRUSH, brush);
}

void mw_gdi_release_font(const WcLogFont* font)
{
    release(WC_GDI_FONT, font);
}

void mw_gdi_release_brush(const WcLogBrush* brush)
{
    release(WC_GDI_BRUSH, brush);
}

void mw_gdi_cache_purge(void)
{
    for (Table& table : tables) {
        // The predicate deletes the object as it decides, which works because remove_if calls it
        // exactly once for each entry. Kept entries retain their relative order, so the table
        // stays sorted.
        auto kept = std::remove_if(table.entries.begin(), table.entries.end(), [](const Entry& e) {
            if (e.references != 0)
                return false;
            delete_object(e.handle);
            return true;
        });
        table.entries.erase(kept, table.entries.end());
    }
}

void mw_gdi_cache_destroy(void)
{
    for (Table& table : tables) {
        for (const Entry& e : table.entries)
            delete_object(e.handle);
        // Swapping with an empty vector also gives the storage back, which clear would not do.
        // Handles that callers still hold are dead from here on.
        std::vector<Entry>().swap(table.entries);
    }
}

int32_t mw_gdi_cache_count(int32_t kind)
{
    return kind == WC_GDI_BRUSH || kind == WC_GDI_FONT
               ? static_cast<int32_t>(tables[kind].entries.size())
               : 0;
}

int32_t mw_gdi_cache_capacity(int32_t kind)
{
    return kind == WC_GDI_BRUSH || kind == WC_GDI_FONT
               ? static_cast<int32_t>(tables[kind].entries.capacity())
               : 0;
}

// The 64-bit result lets -1 stand apart from the full range of the 32-bit count.
int64_t mw_gdi_cache_references(int32_t kind, const void* description)
{
    if ((kind != WC_GDI_BRUSH && kind != WC_GDI_FONT) || !description)
        return -1;
    Table& table = tables[kind];
    auto it = find(table, key_of(description, table.key_size));
    return it == table.entries.end() ? -1 : static_cast<int64_t>(it->references);
}
