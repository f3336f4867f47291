// Rows of arrays that scroll together but belong to two table views (the orders and their notes
// of tmpair): inserting or deleting a row moves the images and fetched rows of both, the child
// table views below keep the parent row they belong to, a row sort carries the images along, and
// deleting a row of synchronised single arrays clears the server view's word-wrapped texts.
#include "tests/tm/tm_support.h"
#include "tm/images/tm_images.h"
#include "screen/field/field_ref.h"
#include "tm/lists/tm_lists.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_field.h"
#include "vnt/sm_screen_event.h"

namespace tm_test {
namespace {

class TmScrolledViews : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        open("tmpair");
        for (int o = 1; o <= 5; ++o) {
            std::string n = std::to_string(o);
            sm_i_putfield("ord_no", o, n.c_str());
            sm_i_putfield("item", o, ("I" + n).c_str());
            sm_i_putfield("note_no", o, ("N" + n).c_str());
            sm_i_putfield("note", o, ("text " + n).c_str());
        }
        TmTransaction *t = start("main orders");
        ASSERT_NE(t, nullptr);
        t->mode = TM_UPDATE_MODE;
        for (const char *view : {"orders", "notes"}) {
            ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, view, 0), 0);
            ASSERT_EQ(sm_bi_initialize(), 0);
            sm_tm_curinfo_store(TM_OCC, nullptr, 1);
            sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 5);
            ASSERT_EQ(sm_bi_copy(), 0);
        }
        // The lines were selected for the third order.
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "lines", 0), 0);
        tm_find_view("lines")->parenting_occurrence = 3;
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME, "orders", 0), 0);
        tm_install_hooks();
    }
    void TearDown() override
    {
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        tm_images_reset();
        TmTest::TearDown();
    }

    static std::string ranges(const char *view)
    {
        std::string out;
        for (const TmFetchedRange &r : tm_find_view(view)->ranges)
            out += (out.empty() ? "" : " ") + std::to_string(r.first) + "-" + std::to_string(r.last);
        return out;
    }
    // Each image as "occurrence:first key" (dead ones as "dN").
    static std::string images(const char *view)
    {
        std::string out;
        for (const TmBeforeImage &i : tm_find_view(view)->images)
            out += (out.empty() ? "" : " ") + std::string(i.status == BI_DELETED ? "d" : "") +
                   std::to_string(i.occurrence) + ":" + (i.keys.empty() ? "-" : i.keys[0]);
        return out;
    }
    // The deleted rows' images only, as "dN:first key".
    static std::string deleted(const char *view)
    {
        std::string out;
        for (const TmBeforeImage &i : tm_find_view(view)->images)
            if (i.status == BI_DELETED)
                out += (out.empty() ? "d" : " d") + std::to_string(i.occurrence) + ":" + i.keys[0];
        return out;
    }
    static int parenting() { return tm_find_view("lines")->parenting_occurrence; }
};

TEST_F(TmScrolledViews, BothTableViewsRowsMoveAndTheChildsParentRowFollows)
{
    ASSERT_EQ(sm_i_putfield("note", 4, "changed"), 0);
    EXPECT_EQ(images("notes"), "4:N4");
    // A row inserted before the second one, through the orders' array: the notes' rows move too.
    ASSERT_EQ(sm_i_ioccur("ord_no", 2, 1), 1);
    EXPECT_EQ(ranges("orders"), "1-1 3-6");
    EXPECT_EQ(ranges("notes"), "1-1 3-6");
    EXPECT_EQ(images("notes"), "5:N4");
    EXPECT_EQ(parenting(), 4) << "the lines belong to the order that moved to row 4";
    // The lines' order itself deleted: the lines point at its deleted-row id.
    ASSERT_EQ(sm_i_doccur("item", 4, 1), 1);
    EXPECT_EQ(deleted("orders"), "d1:3");
    EXPECT_EQ(images("notes"), "4:N4 d1:N3");
    EXPECT_EQ(ranges("notes"), "1-1 3-5");
    EXPECT_EQ(parenting(), -1);
    // Rows inserted or deleted past the parent row leave it.
    tm_find_view("lines")->parenting_occurrence = 2;
    ASSERT_EQ(sm_i_doccur("note", 3, 1), 1);
    EXPECT_EQ(parenting(), 2);
    EXPECT_EQ(deleted("orders"), "d1:3 d2:2");
}

// A row sort of the orders (screen-event code 14 before the rows are written back): the images
// take the rows' new places, and fetched ranges that do not cover every row are rebuilt.
TEST_F(TmScrolledViews, ASortedArrayTakesItsImagesAlong)
{
    ASSERT_EQ(sm_i_putfield("item", 2, "changed"), 0);
    tm_find_view("orders")->ranges = {{1, 2}, {4, 5}}; // row 3 is a new one
    // Records of four bytes in occurrence order; ascending, the new order is 5, 2, 4, 1, 3.
    unsigned char records[5 * 4] = {};
    unsigned char *order[5] = {records + 16, records + 4, records + 12, records + 0, records + 8};
    FieldRef first;
    fref_init(&first);
    ASSERT_NE(fref_make(&first, "ord_no", 0, 0, 1, FREF_WRITE), nullptr);
    SmSortEvent sort{&first, order, records};
    int told = sm_screen_event(SM_EVENT_SORT_WRITING, 4, 1, 5, &sort);
    EXPECT_EQ(told, 1) << "the capture switch was on";
    EXPECT_FALSE(tm_capture_on()) << "the rows written back are no changes";
    sm_screen_event(SM_EVENT_SORT_WRITTEN, told, 0, 0, nullptr);
    EXPECT_TRUE(tm_capture_on());
    fref_release(&first, 0);
    EXPECT_EQ(images("orders"), "2:2") << "the changed row stays at the second place";
    // Old rows 1, 2, 4, 5 were fetched: new places 4, 2, 3, 1.
    EXPECT_EQ(ranges("orders"), "1-4");
    // Descending, the same order read from the end: new places 1..5 take old 3, 1, 4, 2, 5.
    ASSERT_EQ(sm_screen_event(SM_EVENT_SORT_WRITING, 4, 0, 5, &sort), 1);
    sm_screen_event(SM_EVENT_SORT_WRITTEN, 1, 0, 0, nullptr);
    EXPECT_EQ(images("orders"), "4:2");
}

} // namespace
} // namespace tm_test
