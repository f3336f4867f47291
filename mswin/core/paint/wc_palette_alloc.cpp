// The palette entry allocator: free entries are found from a hint downwards, else appended.
#include "mswin/core/paint/wc_palette_alloc.h"

#include <cstddef>
#include <new>
#include <vector>

#include "mswin/core/paint/wc_draw.h"

// Hands out palette indexes for RGB colours and shares them by reference count, keeping its own
// copy of what the entries hold. A request tries the nearest existing entry, then a freed slot,
// then an entry appended through the resize function, and settles for the nearest one when none of
// these works. A new entry is claimed with count -1 until its first reference makes it 1; once its
// references drop to 0 the slot may be taken again. The contrasting shade is looked up afresh from
// the stored RGB, so a release must pass the same shade flag as the reference it undoes.
struct WcPaletteAlloc {
    WcPaletteOps ops{};
    std::vector<WcColorRef> entries; // maximum entries; those up to last are in the palette
    std::vector<int32_t> counts;
    int32_t maximum = 0;
    int32_t reserved = 0;
    int32_t last = -1;
    uint8_t mask = 0xFF;
    // Where add starts its downward search for a free slot; release raises it, and at 0 the search
    // finds nothing.
    int32_t free_hint = 0;
};

namespace {

bool managed(const WcPaletteAlloc* p, int32_t index)
{
    return index >= p->reserved && index <= p->last;
}

// Compares only the significant bits of each primary: with colour_bits 6 the mask is 0xFC, so 0x81
// and 0x83 both become 0x80 and count as equal.
bool matches(const WcPaletteAlloc* p, int32_t index, WcColorRef color)
{
    const WcColorRef entry = p->entries[static_cast<size_t>(index)];
    return (WC_GET_R(entry) & p->mask) == (WC_GET_R(color) & p->mask) &&
           (WC_GET_G(entry) & p->mask) == (WC_GET_G(color) & p->mask) &&
           (WC_GET_B(entry) & p->mask) == (WC_GET_B(color) & p->mask);
}

// An answer outside 0..last becomes 0, an index that exists because create demands at least one
// used entry; callers may therefore index entries with the result.
int32_t nearest(const WcPaletteAlloc* p, WcColorRef color)
{
    const int32_t index = p->ops.nearest_index ? p->ops.nearest_index(p->ops.context, color) : 0;
    return index >= 0 && index <= p->last ? index : 0;
}

// Takes a free entry out of reach of add's slot search before a reference is held; a claim or a
// running count stays as it is.
void claim_if_free(WcPaletteAlloc* p, int32_t index)
{
    if (managed(p, index) && p->counts[static_cast<size_t>(index)] == 0)
        p->counts[static_cast<size_t>(index)] = -1;
}

void ref_one(WcPaletteAlloc* p, WcColorRef color)
{
    if (!WC_IS_PALETTEINDEX(color))
        return;
    const int32_t index = static_cast<int32_t>(color & 0xFFFF);
    if (!managed(p, index))
        return;
    int32_t& count = p->counts[static_cast<size_t>(index)];
    // The first reference replaces the claim, -1 to 1, instead of adding to it. A count of 0 is
    // left alone, so a reference cannot revive a freed entry.
    if (count == -1)
        count = 1;
    else if (count > 0)
        ++count;
}

void release_one(WcPaletteAlloc* p, WcColorRef color)
{
    if (!WC_IS_PALETTEINDEX(color))
        return;
    const int32_t index = static_cast<int32_t>(color & 0xFFFF);
    if (!managed(p, index))
        return;
    int32_t& count = p->counts[static_cast<size_t>(index)];
    // A claim of -1 does not change here. The hint only rises at this point, because the search
    // runs downwards and must start at or above the highest freed slot.
    if (count > 0 && --count == 0 && index > p->free_hint)
        p->free_hint = index;
}

} // namespace

WcPaletteAlloc* wc_palette_alloc_create(const WcPaletteOps* ops, const WcColorRef* entries,
                                        int32_t used, int32_t maximum, int32_t reserved,
                                        int32_t colour_bits)
{
    // A palette-index colour has 16 bits for the index, hence the limit of 0x10000 entries.
    if (!ops || maximum <= 0 || maximum > 0x10000 || used < 1 || used > maximum || reserved < 0)
        return nullptr;
    auto* p = new (std::nothrow) WcPaletteAlloc;
    if (!p)
        return nullptr;
    try {
        p->entries.assign(static_cast<size_t>(maximum), 0);
        p->counts.assign(static_cast<size_t>(maximum), 0);
    } catch (const std::bad_alloc&) {
        delete p;
        return nullptr;
    }
    p->ops = *ops;
    for (int32_t i = 0; i < used; ++i)
        p->entries[static_cast<size_t>(i)] = entries ? entries[i] & 0xFFFFFF : 0;
    p->maximum = maximum;
    p->reserved = reserved;
    p->last = used - 1;
    if (colour_bits > 0 && colour_bits < 8)
        p->mask = static_cast<uint8_t>(0xFF << (8 - colour_bits));
    return p;
}

void wc_palette_alloc_destroy(WcPaletteAlloc* palette)
{
    delete palette;
}

WcColorRef wc_palette_alloc_add(WcPaletteAlloc* p, uint8_t red, uint8_t green, uint8_t blue)
{
    if (!p)
        return WC_RGB(red, green, blue);
    const WcColorRef color = WC_RGB(red, green, blue);
    const int32_t near = nearest(p, color);
    if (matches(p, near, color)) {
        claim_if_free(p, near);
        return WC_PALETTEINDEX(near);
    }
    int32_t index = -1;
    for (int32_t i = p->free_hint; i >= p->reserved && i > 0; --i) {
        if (managed(p, i) && p->counts[static_cast<size_t>(i)] == 0) {
            index = i;
            break;
        }
    }
    // The next search goes on below the slot just taken. After a failed search the 0 spares later
    // calls the scan until a release raises the hint.
    p->free_hint = index > 0 ? index - 1 : 0;
    if (index < 0) {
        // The new index is last + 1, so the palette needs last + 2 entries: with last 19 it grows
        // to 21 and the colour gets index 20.
        if (p->last + 1 >= p->maximum || !p->ops.resize ||
            !p->ops.resize(p->ops.context, p->last + 2)) {
            claim_if_free(p, near);
            return WC_PALETTEINDEX(near);
        }
        index = ++p->last;
    }
    if (!p->ops.set_entry || !p->ops.set_entry(p->ops.context, index, color)) {
        claim_if_free(p, near);
        return WC_PALETTEINDEX(near);
    }
    p->entries[static_cast<size_t>(index)] = color;
    p->counts[static_cast<size_t>(index)] = -1;
    return WC_PALETTEINDEX(index);
}

// Looks among the existing entries only and adds none, which is why get adds the shade before it
// takes references.
WcColorRef wc_palette_alloc_shade(WcPaletteAlloc* p, WcColorRef color)
{
    if (!p || !WC_IS_PALETTEINDEX(color))
        return WC_PALETTEINDEX(0);
    const int32_t index = static_cast<int32_t>(color & 0xFFFF);
    if (index > p->last)
        return WC_PALETTEINDEX(0);
    const WcColorRef shade =
        wc_color_shade(p->entries[static_cast<size_t>(index)], WC_SHADE_CONTRAST);
    const int32_t near = nearest(p, shade);
    return matches(p, near, shade) ? WC_PALETTEINDEX(near) : WC_PALETTEINDEX(0);
}

WcColorRef wc_palette_alloc_get(WcPaletteAlloc* p, uint8_t red, uint8_t green, uint8_t blue,
                                int32_t shade)
{
    if (!p)
        return WC_RGB(red, green, blue);
    const WcColorRef color = wc_palette_alloc_add(p, red, green, blue);
    if (shade) {
        const int32_t index = static_cast<int32_t>(color & 0xFFFF);
        if (index <= p->last) {
            // The shade comes from the stored RGB, which may differ from the triple asked for. The
            // colour is already claimed, so adding the shade cannot take its slot.
            const WcColorRef s =
                wc_color_shade(p->entries[static_cast<size_t>(index)], WC_SHADE_CONTRAST);
            wc_palette_alloc_add(p, WC_GET_R(s), WC_GET_G(s), WC_GET_B(s));
        }
    }
    wc_palette_alloc_ref(p, color, shade);
    return color;
}

void wc_palette_alloc_ref(WcPaletteAlloc* p, WcColorRef color, int32_t shade)
{
    if (!p)
        return;
    ref_one(p, color);
    if (shade)
        ref_one(p, wc_palette_alloc_shade(p, color));
}

void wc_palette_alloc_release(WcPaletteAlloc* p, WcColorRef color, int32_t shade)
{
    if (!p)
        return;
    // Freeing an entry leaves its RGB in entries, so the shade can still be worked out after this.
    release_one(p, color);
    if (shade)
        release_one(p, wc_palette_alloc_shade(p, color));
}

WcColorRef wc_palette_alloc_map(const WcPaletteAlloc* p, WcColorRef color)
{
    if (!p || !WC_IS_PALETTEINDEX(color))
        return color;
    const int32_t index = static_cast<int32_t>(color & 0xFFFF);
    if (index > p->last)
        return color;
    // The stored RGB outlives the freeing, so the count has to tell a freed entry; reserved
    // entries skip this test.
    if (managed(p, index) && p->counts[static_cast<size_t>(index)] == 0)
        return 0;
    return p->entries[static_cast<size_t>(index)];
}

int32_t wc_palette_alloc_count(const WcPaletteAlloc* p, int32_t index)
{
    return p && index >= 0 && index < p->maximum ? p->counts[static_cast<size_t>(index)] : 0;
}

int32_t wc_palette_alloc_last(const WcPaletteAlloc* p)
{
    return p ? p->last : -1;
}
