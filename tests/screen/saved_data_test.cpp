// Saved screen data: snapshots of a range of fields (plain fields, scrolling arrays with all
// their stored occurrences, group selections) and their restore; only live snapshots restore.
#include "screen_test_support.h"

#include "screen/arrays/array_scroll.h"
#include "screen/rules/rules.h"
#include "vnt/sm_field.h"
#include "vnt/sm_kept.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct SavedData : ::testing::Test {
    SmScreen *screen = nullptr;
    void SetUp() override
    {
        screen = screen_new("saved", 24, 80);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen, 6), 0);
        widget_new(screen, 1, 1, 1, 5, 1, 0, 8, WT_FIELD);
        widget_new(screen, 2, 1, 2, 5, 1, 0, 8, WT_FIELD);
        SmWidget *rows = widget_new(screen, 3, 3, 4, 5, 1, 0, 8, WT_FIELD);
        ASSERT_NE(rows, nullptr);
        ASSERT_EQ(edit_set_str(rows, 1, "rows"), 0);
        ScrollRecord *scroll = widget_scroll_record(rows, 100000);
        ASSERT_EQ(sm_scroll_store_init(scroll), 0);
        widget_new(screen, 6, 1, 9, 5, 1, 0, 8, WT_FIELD);
        screen_set_current(screen);
    }
    void TearDown() override
    {
        screen_free(screen);
        sm_cur_screen = nullptr;
    }
    static std::string get(int field, int occurrence = 0)
    {
        char buffer[257] = {};
        if (occurrence)
            sm_o_getfield(buffer, field, occurrence);
        else
            sm_getfield(buffer, field);
        return buffer;
    }
};

TEST_F(SavedData, ASnapshotPutsBackFieldsAndEveryStoredOccurrence)
{
    sm_putfield(1, "first");
    sm_putfield(2, "second");
    for (int k = 1; k <= 7; k++)
        ASSERT_EQ(sm_i_putfield("rows", k, ("row" + std::to_string(k)).c_str()), 0);
    sm_putfield(6, "last");
    char *snapshot = sm_save_data();
    ASSERT_NE(snapshot, nullptr);
    sm_putfield(1, "changed");
    sm_putfield(6, "");
    ASSERT_EQ(sm_clear_array(3), 0);
    EXPECT_EQ(sm_restore_data(snapshot), 0);
    EXPECT_EQ(get(1), "first");
    EXPECT_EQ(get(6), "last");
    for (int k = 1; k <= 7; k++)
        EXPECT_EQ(get(3, k), "row" + std::to_string(k));
    sm_sv_free(snapshot);
}

// The count of an array's occurrences is two bytes, high byte first; an array holding more
// than two bytes can count is refused whole, never written with a count that wraps.
TEST_F(SavedData, TheOccurrenceCountIsTwoBytesBigEndian)
{
    struct Case {
        int last_occurrence;
        bool taken;
        unsigned char high, low;
    } cases[] = {{300, true, 0x01, 0x2c}, {65535, true, 0xff, 0xff}, {70000, false, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.last_occurrence);
        ASSERT_EQ(sm_clear_array(3), 0);
        ASSERT_EQ(sm_i_putfield("rows", c.last_occurrence, "far"), 0);
        char *snapshot = sm_sv_data(3, 5);
        if (!c.taken) {
            EXPECT_EQ(snapshot, nullptr);
            EXPECT_EQ(get(3, c.last_occurrence), "far") << "the refused snapshot changed nothing";
            continue;
        }
        ASSERT_NE(snapshot, nullptr);
        const auto *bytes = reinterpret_cast<const unsigned char *>(snapshot);
        EXPECT_EQ(bytes[0], c.high);
        EXPECT_EQ(bytes[1], c.low);
        // The first occurrence follows at once: its element word, its (empty) text.
        EXPECT_EQ(bytes[6], 0);
        ASSERT_EQ(sm_clear_array(3), 0);
        EXPECT_EQ(sm_rs_data(3, 5, snapshot), 0);
        EXPECT_EQ(get(3, c.last_occurrence), "far");
        sm_sv_free(snapshot);
    }
}

TEST_F(SavedData, OnlyLiveSnapshotsAreRestored)
{
    sm_putfield(1, "kept");
    char *first = sm_sv_data(1, 2);
    ASSERT_NE(first, nullptr);
    char *later[10];
    for (char *&snapshot : later)
        snapshot = sm_sv_data(1, 2);
    // The eleventh snapshot reused the first one's slot: its pointer is refused, never read.
    sm_putfield(1, "other");
    EXPECT_EQ(sm_rs_data(1, 2, first), -1);
    EXPECT_EQ(get(1), "other");
    char not_a_snapshot[16] = "kept";
    EXPECT_EQ(sm_rs_data(1, 2, not_a_snapshot), -1);
    EXPECT_EQ(sm_rs_data(1, 2, nullptr), 0);
    EXPECT_EQ(sm_rs_data(1, 2, later[9]), 0);
    EXPECT_EQ(get(1), "kept");
    // A freed snapshot is refused too, and the next one takes its slot: no live one goes.
    sm_sv_free(later[9]);
    EXPECT_EQ(sm_rs_data(1, 2, later[9]), -1);
    char *again = sm_sv_data(1, 2);
    ASSERT_NE(again, nullptr);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(sm_rs_data(1, 2, later[i]), 0) << i;
    EXPECT_EQ(sm_rs_data(1, 2, again), 0);
    // The next one replaces the oldest live snapshot.
    ASSERT_NE(sm_sv_data(1, 2), nullptr);
    EXPECT_EQ(sm_rs_data(1, 2, later[0]), -1);
    EXPECT_EQ(sm_rs_data(1, 2, later[1]), 0);
}

TEST_F(SavedData, ASnapshotInAFreedSlotLivesUntilTenLaterOnes)
{
    char *older[10];
    for (char *&snapshot : older)
        snapshot = sm_sv_data(1, 2);
    sm_sv_free(older[4]);
    char *refill = sm_sv_data(1, 2);
    ASSERT_NE(refill, nullptr);
    // Nine later snapshots push out the nine older ones still live, never the refill.
    for (int i = 0; i < 9; i++) {
        ASSERT_NE(sm_sv_data(1, 2), nullptr);
        EXPECT_EQ(sm_rs_data(1, 2, refill), 0) << i;
    }
    ASSERT_NE(sm_sv_data(1, 2), nullptr);
    EXPECT_EQ(sm_rs_data(1, 2, refill), -1);
}

TEST_F(SavedData, RangesOutsideTheScreenAreRefused)
{
    EXPECT_EQ(sm_sv_data(0, 2), nullptr);
    EXPECT_EQ(sm_sv_data(3, 2), nullptr);
    EXPECT_EQ(sm_sv_data(1, 7), nullptr);
    char *snapshot = sm_sv_data(1, 2);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(sm_rs_data(3, 7, snapshot), -1);
}

TEST_F(SavedData, AnEmptyScrollingArrayHoldsOnlyItsCount)
{
    char *snapshot = sm_sv_data(3, 5);
    ASSERT_NE(snapshot, nullptr);
    std::uint32_t length = 0;
    std::memcpy(&length, snapshot - 4, 4);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(std::memcmp(snapshot, "\0\0", 2), 0);
}

} // namespace
