// The palette entry allocator over a fake palette: sharing a colour, freeing and reusing an
// entry, a full palette, failing resizes, the significant bits of a primary and the shade.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "mswin/core/paint/wc_palette_alloc.h"

namespace {

// Runs the palette allocator against a plain vector of colours in place of a system palette. The
// allocator reaches the vector through three callbacks, which get the FakePalette back as their
// context pointer. The fixture's make loads black and white as the first two entries and creates
// the allocator over them, so a fixture test calls make first; TearDown destroys the allocator.
// Added colours therefore start at index 2, and the tests compare counts, last index and mapped
// colours as entries are taken and given back.
struct FakePalette {
    std::vector<WcColorRef> entries;
    bool refuse_resize = false;
    int sets = 0;

    static int32_t nearest(void* context, WcColorRef c)
    {
        auto* self = static_cast<FakePalette*>(context);
        int32_t best = 0;
        // -1 means no entry measured yet, as a sum of absolute differences is never negative. The
        // strict comparison below keeps the lowest index on a tie.
        long best_distance = -1;
        for (size_t i = 0; i < self->entries.size(); ++i) {
            WcColorRef e = self->entries[i];
            long d = std::labs(long(WC_GET_R(e)) - WC_GET_R(c)) +
                     std::labs(long(WC_GET_G(e)) - WC_GET_G(c)) +
                     std::labs(long(WC_GET_B(e)) - WC_GET_B(c));
            if (best_distance < 0 || d < best_distance) {
                best_distance = d;
                best = static_cast<int32_t>(i);
            }
        }
        return best;
    }
    static int32_t resize(void* context, int32_t n)
    {
        auto* self = static_cast<FakePalette*>(context);
        // A refusal leaves the entries untouched and answers 0, the failure the allocator has to
        // cope with.
        if (self->refuse_resize)
            return 0;
        self->entries.resize(static_cast<size_t>(n), 0);
        return 1;
    }
    static int32_t set(void* context, int32_t index, WcColorRef c)
    {
        auto* self = static_cast<FakePalette*>(context);
        // at() throws on an index outside the entries, so setting a colour before the palette has
        // grown cannot write past the vector.
        self->entries.at(static_cast<size_t>(index)) = c;
        ++self->sets;
        return 1;
    }
};

class PaletteAlloc : public ::testing::Test {
protected:
    FakePalette fake;
    WcPaletteAlloc* palette = nullptr;
    void make(int32_t maximum, int32_t bits = 8)
    {
        fake.entries = {WC_RGB(0, 0, 0), WC_RGB(255, 255, 255)}; // the static colours
        WcPaletteOps ops{&FakePalette::nearest, &FakePalette::resize, &FakePalette::set, &fake};
        palette = wc_palette_alloc_create(&ops, fake.entries.data(), 2, maximum, 2, bits);
        ASSERT_NE(palette, nullptr);
    }
    void TearDown() override { wc_palette_alloc_destroy(palette); }
};

TEST_F(PaletteAlloc, SharedColourFreedAndReused)
{
    make(8);
    WcColorRef a = wc_palette_alloc_get(palette, 10, 20, 30, 0);
    EXPECT_EQ(wc_palette_alloc_get(palette, 10, 20, 30, 0), a);
    EXPECT_EQ(a, WC_PALETTEINDEX(2));
    EXPECT_EQ(wc_palette_alloc_count(palette, 2), 2);
    EXPECT_EQ(wc_palette_alloc_map(palette, a), WC_RGB(10, 20, 30));
    // Two gets counted the entry twice, so it takes two releases to free it.
    wc_palette_alloc_release(palette, a, 0);
    wc_palette_alloc_release(palette, a, 0);
    EXPECT_EQ(wc_palette_alloc_count(palette, 2), 0);
    wc_palette_alloc_release(palette, a, 0); // a free entry stays free
    EXPECT_EQ(wc_palette_alloc_count(palette, 2), 0);
    EXPECT_EQ(wc_palette_alloc_map(palette, a), 0u); // a freed entry shows black
    WcColorRef b = wc_palette_alloc_get(palette, 200, 100, 50, 0);
    EXPECT_EQ(b, WC_PALETTEINDEX(2)); // reused
    EXPECT_EQ(wc_palette_alloc_last(palette), 2);
    EXPECT_EQ(wc_palette_alloc_map(palette, b), WC_RGB(200, 100, 50));
}

TEST_F(PaletteAlloc, StaticAndRgbColoursAreNotCounted)
{
    make(8);
    EXPECT_EQ(wc_palette_alloc_get(palette, 255, 255, 255, 0), WC_PALETTEINDEX(1));
    EXPECT_EQ(wc_palette_alloc_count(palette, 1), 0);
    wc_palette_alloc_ref(palette, WC_RGB(1, 2, 3), 0);
    wc_palette_alloc_release(palette, WC_PALETTEINDEX(1), 0);
    wc_palette_alloc_ref(palette, WC_PALETTEINDEX(7), 0); // beyond the last entry
    EXPECT_EQ(wc_palette_alloc_count(palette, 7), 0);
    EXPECT_EQ(wc_palette_alloc_map(palette, WC_RGB(1, 2, 3)), WC_RGB(1, 2, 3));
    EXPECT_EQ(wc_palette_alloc_map(palette, WC_PALETTEINDEX(1)), WC_RGB(255, 255, 255));
}

TEST_F(PaletteAlloc, FullPaletteGivesTheNearestEntry)
{
    make(4);
    EXPECT_EQ(wc_palette_alloc_get(palette, 250, 0, 0, 0), WC_PALETTEINDEX(2));
    EXPECT_EQ(wc_palette_alloc_get(palette, 0, 0, 250, 0), WC_PALETTEINDEX(3));
    // (240, 10, 0) is 10 + 10 + 0 = 20 away from entry 2 and 240 + 10 + 250 = 500 from entry 3, so
    // entry 2 is shared and its count rises to 2.
    EXPECT_EQ(wc_palette_alloc_get(palette, 240, 10, 0, 0), WC_PALETTEINDEX(2));
    EXPECT_EQ(wc_palette_alloc_count(palette, 2), 2);
    EXPECT_EQ(wc_palette_alloc_last(palette), 3);
}

TEST_F(PaletteAlloc, RefusedResizeGivesTheNearestEntry)
{
    make(8);
    fake.refuse_resize = true;
    // White is 3 * 15 = 45 away and black 720, so the answer is entry 1.
    EXPECT_EQ(wc_palette_alloc_get(palette, 240, 240, 240, 0), WC_PALETTEINDEX(1));
    EXPECT_EQ(wc_palette_alloc_last(palette), 1);
    EXPECT_EQ(fake.sets, 0);
}

TEST_F(PaletteAlloc, SignificantBitsDecideAMatch)
{
    make(8, 6);
    WcColorRef a = wc_palette_alloc_get(palette, 10, 20, 30, 0);
    // With 6 bits the low two of each primary do not count: 10 and 11 both give 2 when shifted
    // right by two, while 14 gives 3 and needs an entry of its own.
    EXPECT_EQ(wc_palette_alloc_get(palette, 11, 21, 31, 0), a);
    EXPECT_NE(wc_palette_alloc_get(palette, 14, 20, 30, 0), a);
}

TEST_F(PaletteAlloc, ShadeIsAddedAndCounted)
{
    make(8);
    WcColorRef a = wc_palette_alloc_get(palette, 0, 0, 200, 1);
    WcColorRef s = wc_palette_alloc_shade(palette, a);
    ASSERT_NE(s, WC_PALETTEINDEX(0));
    EXPECT_EQ(wc_palette_alloc_count(palette, static_cast<int32_t>(a & 0xFFFF)), 1);
    EXPECT_EQ(wc_palette_alloc_count(palette, static_cast<int32_t>(s & 0xFFFF)), 1);
    // The release passes the same last argument as the get, so the shade's count falls together
    // with the colour's.
    wc_palette_alloc_release(palette, a, 1);
    EXPECT_EQ(wc_palette_alloc_count(palette, static_cast<int32_t>(s & 0xFFFF)), 0);
    EXPECT_EQ(wc_palette_alloc_shade(palette, WC_RGB(1, 1, 1)), WC_PALETTEINDEX(0));
}

TEST(PaletteAllocCreate, RefusesBadSizes)
{
    WcPaletteOps ops{};
    WcColorRef one = 0;
    // No entries at all, then 5 entries against a maximum of 4, then no callbacks.
    EXPECT_EQ(wc_palette_alloc_create(&ops, &one, 0, 4, 0, 8), nullptr);
    EXPECT_EQ(wc_palette_alloc_create(&ops, &one, 5, 4, 0, 8), nullptr);
    EXPECT_EQ(wc_palette_alloc_create(nullptr, &one, 1, 4, 0, 8), nullptr);
    EXPECT_EQ(wc_palette_alloc_get(nullptr, 1, 2, 3, 0), WC_RGB(1, 2, 3));
}

} // namespace
