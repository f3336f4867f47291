// The brush and font cache over a fake GDI: sharing by description, counts, purge, destroy,
// growth ten entries at a time in sorted order, a failed create, and 65,536 holders of one font.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "mswin/core/paint/mw_gdi_cache.h"

namespace {

struct FakeGdi {
    // Handles count up from 100, so none is 0, the value make() returns for a failed create.
    uintptr_t next = 100;
    int created = 0;
    bool fail = false;
    // Handles made and not yet deleted. make() adds to it, remove() takes from it, and TearDown
    // requires it to be empty.
    std::set<uintptr_t> live;
    std::vector<uintptr_t> deleted;

    // Both factories end here. The description is ignored, so any sharing the tests see comes from
    // the cache. The functions are static because WcGdiOps holds plain function pointers, and the
    // fake itself travels as the context.
    static uintptr_t make(void* context)
    {
        auto* self = static_cast<FakeGdi*>(context);
        if (self->fail)
            return 0;
        ++self->created;
        self->live.insert(self->next);
        return self->next++;
    }
    static uintptr_t brush(void* context, const WcLogBrush*) { return make(context); }
    static uintptr_t font(void* context, const WcLogFont*) { return make(context); }
    static void remove(void* context, uintptr_t object)
    {
        auto* self = static_cast<FakeGdi*>(context);
        // erase returns how many elements it removed, so 1 proves that the handle was live until
        // now.
        EXPECT_EQ(self->live.erase(object), 1u) << "deleted twice or never made: " << object;
        self->deleted.push_back(object);
    }
};

class GdiCache : public ::testing::Test {
protected:
    FakeGdi gdi;
    void SetUp() override
    {
        WcGdiOps ops{&FakeGdi::brush, &FakeGdi::font, &FakeGdi::remove, &gdi};
        mw_gdi_cache_set_ops(&ops);
    }
    void TearDown() override
    {
        // The destroy must come before the operations are withdrawn, because it deletes the
        // remaining objects through FakeGdi::remove. The check between them shows that nothing was
        // left over.
        mw_gdi_cache_destroy();
        EXPECT_TRUE(gdi.live.empty());
        mw_gdi_cache_set_ops(nullptr);
    }
    static WcLogFont font(const char* face, int32_t height)
    {
        WcLogFont f;
        // Every byte of the structure counts in a lookup, also those behind the name, so it is
        // cleared first. Two calls with the same face and height then describe the same font.
        std::memset(&f, 0, sizeof f);
        // At most WC_LF_FACESIZE - 1 bytes are copied, so the last byte stays 0 from the memset
        // and the name is always terminated.
        std::strncpy(f.face_name, face, WC_LF_FACESIZE - 1);
        f.height = height;
        f.weight = 400;
        return f;
    }
    static WcLogBrush brush(WcColorRef color)
    {
        WcLogBrush b;
        std::memset(&b, 0, sizeof b);
        b.color = color;
        return b;
    }
};

TEST_F(GdiCache, SharesReleasesAndPurges)
{
    WcLogFont arial = font("Arial", -13);
    uintptr_t a = mw_gdi_get_font(&arial);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(mw_gdi_get_font(&arial), a);
    EXPECT_EQ(gdi.created, 1);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &arial), 2);
    WcLogFont other = font("Arial", -16);
    uintptr_t b = mw_gdi_get_font(&other);
    EXPECT_NE(b, a);

    mw_gdi_release_font(&arial);
    mw_gdi_release_font(&arial);
    // A count of 0 means cached without a holder, while -1 further down means not in the table.
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &arial), 0);
    mw_gdi_release_font(&arial); // a third release changes nothing
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &arial), 0);
    EXPECT_TRUE(gdi.deleted.empty()); // stays cached until the purge

    mw_gdi_cache_purge();
    // Only the Arial of height -13 goes, as the other font still has one holder.
    EXPECT_EQ(gdi.deleted, std::vector<uintptr_t>{a});
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &arial), -1);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &other), 1);
    WcLogFont unknown = font("Nowhere", 1);
    mw_gdi_release_font(&unknown); // not cached: ignored
    EXPECT_EQ(mw_gdi_cache_count(WC_GDI_FONT), 1);
}

TEST_F(GdiCache, FaceBytesBehindTheNulCount)
{
    WcLogFont clean = font("Arial", -13);
    WcLogFont dirty = clean;
    // "Arial" ends with its NUL at index 5, so byte 20 changes nothing for a string comparison and
    // still makes a second entry.
    dirty.face_name[20] = 'x';
    EXPECT_NE(mw_gdi_get_font(&clean), mw_gdi_get_font(&dirty));
    EXPECT_EQ(mw_gdi_cache_count(WC_GDI_FONT), 2);
}

TEST_F(GdiCache, BrushTableGrowsByTenAndStaysSorted)
{
    // Colours given out of order.
    const WcColorRef colours[] = {9, 3, 7, 1, 11, 5, 2, 8, 10, 4, 6};
    for (int i = 0; i < 10; ++i) {
        WcLogBrush b = brush(colours[i]);
        ASSERT_NE(mw_gdi_get_brush(&b), 0u);
    }
    EXPECT_EQ(mw_gdi_cache_capacity(WC_GDI_BRUSH), 10);
    WcLogBrush eleventh = brush(colours[10]);
    mw_gdi_get_brush(&eleventh);
    EXPECT_EQ(mw_gdi_cache_count(WC_GDI_BRUSH), 11);
    EXPECT_EQ(mw_gdi_cache_capacity(WC_GDI_BRUSH), 20);
    for (WcColorRef c : colours) {
        WcLogBrush b = brush(c);
        EXPECT_EQ(mw_gdi_cache_references(WC_GDI_BRUSH, &b), 1) << c; // found by binary search
    }
    // Brushes and fonts are separate tables.
    EXPECT_EQ(mw_gdi_cache_count(WC_GDI_FONT), 0);
    // Three brushes drop to no holders, so the purge leaves 11 - 3 = 8. Finding colour 4
    // afterwards shows that the remaining entries are still in order for the search.
    for (WcColorRef c : {1u, 2u, 3u}) {
        WcLogBrush b = brush(c);
        mw_gdi_release_brush(&b);
    }
    mw_gdi_cache_purge();
    EXPECT_EQ(mw_gdi_cache_count(WC_GDI_BRUSH), 8);
    EXPECT_EQ(mw_gdi_cache_capacity(WC_GDI_BRUSH), 20); // the capacity stays
    WcLogBrush b4 = brush(4);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_BRUSH, &b4), 1);
}

TEST_F(GdiCache, FailedCreateCachesNothing)
{
    gdi.fail = true;
    WcLogBrush b = brush(7);
    EXPECT_EQ(mw_gdi_get_brush(&b), 0u);
    EXPECT_EQ(mw_gdi_cache_count(WC_GDI_BRUSH), 0);
    EXPECT_EQ(mw_gdi_get_brush(nullptr), 0u);
    mw_gdi_release_brush(nullptr);
    gdi.fail = false;
    // The same description succeeds once the fake works again, so a failure is not remembered.
    EXPECT_NE(mw_gdi_get_brush(&b), 0u);
}

TEST_F(GdiCache, ManyHoldersDoNotWrap)
{
    WcLogFont grid = font("Courier New", -12);
    uintptr_t handle = 0;
    // 65,536 is one more than a 16-bit count can hold. Such a count would be back at 0 here, and
    // the purge would delete a font that is still in use.
    for (int i = 0; i < 65536; ++i)
        handle = mw_gdi_get_font(&grid);
    EXPECT_EQ(mw_gdi_cache_references(WC_GDI_FONT, &grid), 65536);
    mw_gdi_cache_purge();
    EXPECT_TRUE(gdi.deleted.empty()); // still held: never deleted
    EXPECT_EQ(mw_gdi_get_font(&grid), handle);
}

} // namespace
