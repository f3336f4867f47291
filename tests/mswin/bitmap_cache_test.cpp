// The bitmap cache and picture lookup: sharing by name and kind, the 3-D colour map of kind 1,
// bitmap resources through an installed finder, freeing at count 0, "logo" found as logo.bmp
// before logo.gif and as a library member before a file, the reader table, moveable blocks,
// picture sizes and wallpaper positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mswin/core/pictures/mw_bitmap.h"
#include "mswin/core/pictures/mw_dib.h"
#include "mswin/core/pictures/mw_global.h"
#include "tests/foundation/library_support.h"
#include "tests/foundation/test_support.h"
#include "tests/mswin/picture_support.h"
#include "tests/support/env_guard.h"
#include "vnt/sm_libs.h"
#include "vnt/sm_os.h"

namespace {

using namespace picture_test;

// Each index that matters gets its own colour, so two swapped roles show up in the mapped table,
// and the grey of the default case would reveal a lookup of any other index.
WcColorRef system_colors(int index)
{
    switch (index) {
    case 15:
        return WC_RGB(1, 2, 3); // button face
    case 16:
        return WC_RGB(4, 5, 6); // shadow
    case 18:
        return WC_RGB(7, 8, 9); // text
    case 20:
        return WC_RGB(10, 11, 12); // highlight
    default:
        return WC_RGB(99, 99, 99);
    }
}

// The first four entries are the greys that the 3-D mapping replaces. 0xC0C0C1 is one step away
// from a mapped grey and 0x123456 is an ordinary colour; both have to come through unchanged.
const std::vector<uint32_t> kToolbarTable = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0xC0C0C1, 0x123456};

class BitmapCache : public library_test::LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        // The colour source is shared by the whole process, so the former one is kept and put back
        // in TearDown; without that, later tests would map with these made-up colours.
        previous_colors = mw_bitmap_set_sys_colors(system_colors);
    }
    void TearDown() override
    {
        mw_bitmap_set_sys_colors(previous_colors);
        // The finder table is shared state too; left installed, it would go on answering the name
        // "Logo" in later tests.
        mw_bitmap_set_resources(nullptr);
        sm_l_close_all();
        LibraryTest::TearDown();
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        test_support::write_file(path(name), bytes);
        return path(name);
    }
    // A picture of six pixels in one row, using each of the six table entries once.
    static std::string toolbar_bmp()
    {
        return bmp_file(dib(6, 1, 8, kToolbarTable, {{0, 1, 2, 3, 4, 5}}));
    }
    MwSysColorFn previous_colors = nullptr;
};

TEST_F(BitmapCache, KindZeroIsSharedAndKindOneIsAPrivateCopyWithThe3dColours)
{
    const std::string name = write("tool.bmp", toolbar_bmp());
    WcBitmap *plain = mw_bitmap_load(name.c_str(), MW_BITMAP_PLAIN);
    ASSERT_NE(plain, nullptr);
    // A second load of the same name and kind returns the same pointer and raises its count, so
    // each load needs a release of its own.
    EXPECT_EQ(mw_bitmap_load(name.c_str(), MW_BITMAP_PLAIN), plain);
    EXPECT_EQ(mw_bitmap_cache_count(plain), 2);

    // The kind is part of the cache key: the same file asked for with the 3-D colours becomes a
    // separate entry with its own count, because its table differs.
    WcBitmap *mapped = mw_bitmap_load(name.c_str(), MW_BITMAP_3D);
    ASSERT_NE(mapped, nullptr);
    EXPECT_NE(mapped, plain);
    EXPECT_EQ(mw_bitmap_cache_count(mapped), 1);

    const void *mapped_dib = mw_bitmap_lock(mapped);
    ASSERT_NE(mapped_dib, nullptr);
    // In table order: black became the text colour 7, 8, 9, 0x808080 the shadow 4, 5, 6, 0xC0C0C0
    // the button face 1, 2, 3 and white the highlight 10, 11, 12. The last two entries are as they
    // were in the file.
    const std::vector<uint32_t> expected = {0x070809, 0x040506, 0x010203, 0x0A0B0C, 0xC0C0C1, 0x123456};
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(table_entry(mapped_dib, int(i)), expected[i]) << i;
    mw_bitmap_unlock(mapped);
    // The plain picture is checked after the mapping, since a mapping done in place on shared
    // memory would have recoloured it for its other users.
    const void *plain_dib = mw_bitmap_lock(plain);
    for (size_t i = 0; i < kToolbarTable.size(); i++)
        EXPECT_EQ(table_entry(plain_dib, int(i)), kToolbarTable[i]) << i;
    mw_bitmap_unlock(plain);

    mw_bitmap_release(plain);
    EXPECT_EQ(mw_bitmap_cache_count(plain), 1);
    mw_bitmap_release(plain);
    EXPECT_EQ(mw_bitmap_cache_count(plain), 0); // freed with its node
    mw_bitmap_release(mapped);

    // Loaded again after the last release: a fresh picture with a count of 1.
    WcBitmap *again = mw_bitmap_load(name.c_str(), MW_BITMAP_PLAIN);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(mw_bitmap_cache_count(again), 1);
    mw_bitmap_release(again);
}

TEST_F(BitmapCache, OnlyEntriesThatAreExactlyTheGreysAreMapped)
{
    // The fourth byte of an entry counts too.
    std::string bytes = toolbar_bmp();
    // The colour table begins after the 14-byte file header and the 40-byte info header. Entry 2
    // is 8 bytes further on and its fourth byte another 3, which makes offset 65.
    bytes[14 + 40 + 2 * 4 + 3] = 1;
    const std::string name = write("reserved.bmp", bytes);
    WcBitmap *mapped = mw_bitmap_load(name.c_str(), MW_BITMAP_3D);
    ASSERT_NE(mapped, nullptr);
    const void *packed = mw_bitmap_lock(mapped);
    // Entry 1 is still mapped, which shows that the mapping ran and passed over entry 2 alone
    // because of its fourth byte; a mapped entry 2 would read 0x010203.
    EXPECT_EQ(table_entry(packed, 1), 0x040506u);
    EXPECT_EQ(table_entry(packed, 2), 0xC0C0C0u);
    mw_bitmap_unlock(mapped);
    mw_bitmap_release(mapped);
}

// A finder over one picture held in memory, counting its loads and frees.
struct FakeResources {
    static std::string picture;
    static int found, released;
    // The name has to match exactly, and found counts hits only.
    static void *find(const char *name) { return std::string(name) == "Logo" ? (found++, &picture) : nullptr; }
    static const void *lock(void *resource) { return static_cast<std::string *>(resource)->data(); }
    static size_t size(void *resource) { return static_cast<std::string *>(resource)->size(); }
    static void release(void *) { released++; }
};
std::string FakeResources::picture;
int FakeResources::found, FakeResources::released;
const MwBitmapResources kFakeResources = {FakeResources::find, FakeResources::lock, FakeResources::size,
                                          FakeResources::release};

TEST_F(BitmapCache, ResourcesAreUsedInPlaceOrCopiedForKindOne)
{
    FakeResources::picture = dib(6, 1, 8, kToolbarTable, {{0, 1, 2, 3, 4, 5}});
    FakeResources::found = FakeResources::released = 0;
    mw_bitmap_set_resources(&kFakeResources);

    WcBitmap *plain = mw_bitmap_load("Logo", MW_BITMAP_PLAIN);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->from_resource, 1);
    // The same address proves that a plain resource bitmap is not copied. The resource must
    // therefore stay held until the bitmap's last release, which is why released is still low
    // further down.
    EXPECT_EQ(mw_bitmap_lock(plain), FakeResources::picture.data());
    mw_bitmap_unlock(plain);
    int width = 0, height = 0;
    wc_bitmap_get_size(plain, &width, &height);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 1);

    WcBitmap *mapped = mw_bitmap_load("Logo", MW_BITMAP_3D);
    ASSERT_NE(mapped, nullptr);
    // The mapping has to write to the colour table, so this kind gets memory of its own and no
    // longer counts as a resource bitmap.
    EXPECT_EQ(mapped->from_resource, 0);
    EXPECT_EQ(FakeResources::released, 1); // the resource behind the copy
    const void *copy = mw_bitmap_lock(mapped);
    EXPECT_EQ(table_entry(copy, 2), 0x010203u);
    mw_bitmap_unlock(mapped);
    // The resource memory keeps its grey, so other users of the resource are not recoloured.
    EXPECT_EQ(table_entry(FakeResources::picture.data(), 2), 0xC0C0C0u);

    mw_bitmap_release(mapped);
    mw_bitmap_release(plain);
    // The second release belongs to the plain bitmap. The mapped one had given its resource back
    // at load time, so releasing it adds nothing here.
    EXPECT_EQ(FakeResources::released, 2);

    // A resource that is no sound picture gives no copy.
    FakeResources::picture = "not a picture";
    EXPECT_EQ(mw_bitmap_load("Logo", MW_BITMAP_3D), nullptr);
    // An unknown name, an empty one and a null pointer give null just as a broken picture does, so
    // a caller has one result to check.
    EXPECT_EQ(mw_bitmap_load("Nothing", MW_BITMAP_PLAIN), nullptr);
    EXPECT_EQ(mw_bitmap_load("", MW_BITMAP_PLAIN), nullptr);
    EXPECT_EQ(mw_bitmap_load(nullptr, MW_BITMAP_PLAIN), nullptr);
}

TEST_F(BitmapCache, LogoFindsTheBmpFileBeforeTheGif)
{
    // Two colours decode to 1 bit per pixel while the BMP beside it has 24, so the bit count alone
    // tells which of the two files was read.
    Gif gif;
    gif.width = 2;
    gif.height = 2;
    gif.global = grey_ramp(2);
    gif.pixels = {0, 1, 1, 0};
    write("logo.gif", gif.build());
    write("logo.bmp", bmp_file(dib(3, 1, 24, {}, {{1, 2, 3}})));

    MwGlobal found = mw_bitmap_read_file(path("logo").c_str());
    {
        Locked read(found);
        ASSERT_TRUE(read);
        EXPECT_EQ(header_of(read.dib()).bit_count, 24);
    }
    std::remove(path("logo.bmp").c_str());
    // With the BMP gone, the same name without extension falls through to the GIF.
    Locked read(mw_bitmap_read_file(path("logo").c_str()));
    ASSERT_TRUE(read);
    EXPECT_EQ(header_of(read.dib()).bit_count, 1);

    // Along the search path by the bare name.
    settings.set(SM_OS_PATH, dir.path());
    // The bare name carries no directory, so the search path set just before is what leads to the
    // file; the width of 2 is the GIF's.
    Locked searched(mw_bitmap_read_file("logo"));
    ASSERT_TRUE(searched);
    EXPECT_EQ(header_of(searched.dib()).width, 2);
}

TEST_F(BitmapCache, ALibraryMemberComesBeforeAFile)
{
    // The directory is on the search path, so "logo" could also be answered by the file logo.bmp,
    // 3 pixels wide. The member is a GIF 5 pixels wide: the library wins even though .bmp comes
    // before .gif among files.
    settings.set(SM_OS_PATH, dir.path());
    write("logo.bmp", bmp_file(dib(3, 1, 24, {}, {{1, 2, 3}})));
    KLIB *library = library_test::create_library(path("pictures.lib"));
    ASSERT_NE(library, nullptr);
    Gif gif;
    gif.width = 5;
    gif.height = 1;
    gif.global = grey_ramp(2);
    gif.pixels = {1, 0, 1, 0, 1};
    EXPECT_EQ(library_test::put(library, "logo.gif", gif.build()), 0);
    EXPECT_EQ(kw_lib_release(library, "logo.gif"), 0);
    // The handle used for writing is closed before the library is opened again for lookups.
    kw_lib_close(library);
    ASSERT_GT(sm_l_open(path("pictures.lib").c_str()), 0);

    test_support::TempDir temp; // the members' copies, removed once read
    test_support::EnvGuard env;
    // TMP points at a fresh directory, so finding it empty afterwards shows that this read left no
    // copy behind.
    env.set("TMP", temp.path().c_str());
    Locked read(mw_bitmap_read_file("logo"));
    ASSERT_TRUE(read);
    EXPECT_EQ(header_of(read.dib()).width, 5);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

    // A .jpg name whose file holds a BMP is read by the BMP reader.
    write("photo.jpg", bmp_file(dib(2, 2, 24, {}, {{1, 2}, {3, 4}})));
    Locked photo(mw_bitmap_read_file(path("photo.jpg").c_str()));
    ASSERT_TRUE(photo);
    EXPECT_EQ(pixel(photo.dib(), 1, 1), 4u);
}

TEST_F(BitmapCache, FindFileOrMemberTriesTheExtensionAndBoundsTheName)
{
    write("app.ico", "icon bytes");
    const char *found = mw_find_file_or_member(path("app").c_str(), ".ico");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(test_support::read_file(found), "icon bytes");
    EXPECT_EQ(mw_find_file_or_member(path("none").c_str(), ".ico"), nullptr);

    // A name and its extension must fit in 255 characters; names over 252 are refused.
    const std::string base = path("");
    // The directory counts towards the limit, so the padding is worked out from its length. A path
    // of 251 characters with ".ico" makes 255 and fits; one of 252 makes 256 and does not.
    const std::string fits = base + std::string(251 - base.size(), 'a');
    const std::string over = base + std::string(252 - base.size(), 'b');
    // Both files are created, so the refusal of the longer name below comes from its length and
    // not from a missing file. write adds the directory itself, hence the cut.
    write(fits.substr(base.size()) + ".ico", "fits");
    write(over.substr(base.size()) + ".ico", "over");
    found = mw_find_file_or_member(fits.c_str(), ".ico");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(test_support::read_file(found), "fits");
    EXPECT_EQ(mw_find_file_or_member(over.c_str(), ".ico"), nullptr);
    // This name has 253 characters and is refused even with an empty extension.
    EXPECT_EQ(mw_find_file_or_member((over + "c").c_str(), ""), nullptr);
    EXPECT_EQ(mw_find_file_or_member(nullptr, ".ico"), nullptr);

    KLIB *library = library_test::create_library(path("icons.lib"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library_test::put(library, "member.ico", "member bytes"), 0);
    EXPECT_EQ(kw_lib_release(library, "member.ico"), 0);
    kw_lib_close(library);
    ASSERT_GT(sm_l_open(path("icons.lib").c_str()), 0);
    // A member is handed over as a file holding a copy of it, and the caller removes that file
    // when done, as the last line of this test does.
    found = mw_find_file_or_member("member", ".ico");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(test_support::read_file(found), "member bytes");
    sm_file_remove(found);
}

TEST(BitmapSize, AnUnlockableBitmapHasNoSize)
{
    int width = 5, height = 5;
    // Both outputs start at 5, so the zeros show that a failed lock overwrites them instead of
    // leaving old values.
    wc_bitmap_get_size(nullptr, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

// Records the positions in the order they are reported, so the sequence of tiles is tested as well
// as the set.
struct Placed {
    std::vector<std::pair<int, int>> at;
    static void place(void *context, int x, int y) { static_cast<Placed *>(context)->at.emplace_back(x, y); }
};

TEST(Wallpaper, CentredAndTiledPositions)
{
    struct Case {
        const char *name;
        WcRect rect;
        WcPoint offset;
        int width, height, centre;
        std::vector<std::pair<int, int>> at;
    };
    // Centring halves the space left over: (100 - 40) / 2 = 30 and (60 - 20) / 2 = 20. An axis on
    // which the picture is larger starts at 0 instead of going negative. Tiling covers the
    // rectangle from 0, with the last tile overhanging. In the offset case a width of 40 plus an
    // offset of 5 is 45, which takes three tiles of 20 where two would do without the offset, and
    // the positions do not include the rectangle's own left and top.
    const std::vector<Case> cases = {
        {"centred", {0, 0, 100, 60}, {0, 0}, 40, 20, 1, {{30, 20}}},
        {"larger than the rectangle", {0, 0, 100, 60}, {0, 0}, 300, 200, 1, {{0, 0}}},
        {"wider only", {0, 0, 100, 60}, {0, 0}, 300, 20, 1, {{0, 20}}},
        {"tiled", {0, 0, 100, 50}, {0, 0}, 40, 30, 0, {{0, 0}, {40, 0}, {80, 0}, {0, 30}, {40, 30}, {80, 30}}},
        {"tiled with an offset", {10, 10, 50, 30}, {5, 0}, 20, 20, 0, {{0, 0}, {20, 0}, {40, 0}}},
        {"no size", {0, 0, 100, 60}, {0, 0}, 0, 10, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Placed placed;
        // The return value has to equal the number of positions passed to the callback, which is 0
        // for a picture without a width.
        EXPECT_EQ(wc_bitmap_wallpaper_positions(&c.rect, c.offset, c.width, c.height, c.centre, Placed::place, &placed),
                  int(c.at.size()));
        EXPECT_EQ(placed.at, c.at);
    }
}

TEST(MovableBlocks, LockCountsAndHandlesFromPointers)
{
    MwGlobal block = mw_global_alloc(100, 1);
    ASSERT_NE(block, nullptr);
    // The block may be larger than asked for, so the size is only bounded from below.
    EXPECT_GE(mw_global_size(block), 100u);
    auto *memory = static_cast<unsigned char *>(mw_global_lock(block));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory[99], 0);
    // The handle can be found again from the locked pointer alone.
    EXPECT_EQ(mw_global_handle(memory), block);
    // Locks nest: after this second one the block needs two unlocks, and only the last of them
    // returns 0.
    EXPECT_NE(mw_global_lock(block), nullptr);
    EXPECT_NE(mw_global_unlock(block), 0); // still locked once
    EXPECT_EQ(mw_global_unlock(block), 0);
    mw_global_free(block);
    // A request for 0 bytes gives null, and a null handle is tolerated by the lock and size calls
    // below.
    EXPECT_EQ(mw_global_alloc(0, 0), nullptr);
    EXPECT_EQ(mw_global_lock(nullptr), nullptr);
    EXPECT_EQ(mw_global_size(nullptr), 0u);
}

int counting_reader_calls;
// Counts its calls and yields no picture, so a lookup goes on to the next slot and reaches every
// copy of it.
MwGlobal counting_reader(const char *)
{
    counting_reader_calls++;
    return nullptr;
}

TEST(ReaderTable, TwentyFourSlotsAtMost)
{
    int added = 0;
    // Registers the same reader until the table refuses, so added is the number of slots that were
    // free beforehand.
    while (mw_bitmap_add_reader(counting_reader, nullptr) == 0)
        added++;
    int slots = 0;
    // The list ends at the first slot without a reader, so even a full table needs such an end
    // mark after its last usable slot.
    for (const MwImageReaderSlot *slot = mw_image_readers(); slot->reader; slot++)
        slots++;
    EXPECT_EQ(slots, MW_IMAGE_READER_SLOTS);
    EXPECT_GE(added, 1);
    EXPECT_EQ(mw_bitmap_add_reader(nullptr, "x"), -1);
    // The built-in order puts bmp before gif, in line with logo.bmp being found before logo.gif.
    EXPECT_EQ(std::string(mw_image_readers()[0].extension), "bmp");
    EXPECT_EQ(std::string(mw_image_readers()[1].extension), "gif");
    counting_reader_calls = 0;
    EXPECT_EQ(mw_bitmap_read_file("/nonexistent/picture"), nullptr);
    // The copies were added without an extension and are tried for a name that has none, even
    // though no such file exists.
    EXPECT_GE(counting_reader_calls, added);

    // One call takes out every slot holding this reader. The table outlives the test, so without
    // it later lookups would still run the counting reader and find no free slot.
    mw_bitmap_remove_reader(counting_reader);
    slots = 0;
    for (const MwImageReaderSlot *slot = mw_image_readers(); slot->reader; slot++)
        slots++;
    EXPECT_EQ(slots, MW_IMAGE_READER_SLOTS - added);
}

} // namespace
