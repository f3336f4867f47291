// Before-images on a list of ten occurrences: captures at the first change, comparisons after
// changes, insertions, deletions and saves, the fetched ranges, deleted-row ids, delta cursors,
// a capture that fails, and the values read back through @bi references.
#include "tests/tm/tm_support.h"
#include "tm/commands/tm_commands.h"
#include "tm/images/tm_images.h"
#include "tm/lists/tm_lists.h"
#include "screen/objects/edit_list.h"
#include "vnt/sm_edit_keys.h"
#include "vnt/sm_rules.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_field.h"
#include "vnt/sm_install.h"
#include "vnt/sm_screen_event.h"

namespace tm_test {
namespace {

class TmImages : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        open("tmlist");
        for (int o = 1; o <= 10; ++o) {
            sm_i_putfield("num", o, std::to_string(o).c_str());
            sm_i_putfield("family", o, ("F" + std::to_string(o)).c_str());
        }
        t_ = start("main plist");
        ASSERT_NE(t_, nullptr);
        t_->mode = TM_UPDATE_MODE;
        ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "plist", 0), 0);
        rec_ = tm_find_view("plist");
        ASSERT_EQ(sm_bi_initialize(), 0);
        fetched(1, 10);
        tm_install_hooks();
    }
    void TearDown() override
    {
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        tm_images_reset();
        TmTest::TearDown();
    }

    static void fetched(int first, int count)
    {
        sm_tm_curinfo_store(TM_OCC, nullptr, first);
        sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, count);
        ASSERT_EQ(sm_bi_copy(), 0);
    }

    static int compare(int occurrence)
    {
        sm_tm_curinfo_store(TM_OCC, nullptr, occurrence);
        return sm_bi_compare();
    }

    std::string ranges() const
    {
        std::string out;
        for (const TmFetchedRange &r : rec_->ranges)
            out += (out.empty() ? "" : " ") + std::to_string(r.first) + "-" + std::to_string(r.last);
        return out;
    }

    // Each image as "occurrence:status:first key" (dead ones as "dN").
    std::string images() const
    {
        std::string out;
        for (const TmBeforeImage &i : rec_->images)
            out += (out.empty() ? "" : " ") + std::string(i.status == BI_DELETED ? "d" : "") +
                   std::to_string(i.occurrence) + ":" + (i.keys.empty() ? "-" : i.keys[0]);
        return out;
    }

    TmTransaction *t_ = nullptr;
    TmTableViewRec *rec_ = nullptr;
};

TEST_F(TmImages, ChangesAreComparedWithTheFirstImage)
{
    EXPECT_EQ(ranges(), "1-10");
    EXPECT_EQ(compare(2), BI_UNCHANGED);
    ASSERT_EQ(sm_i_putfield("family", 2, "Smith"), 0);
    ASSERT_EQ(sm_i_putfield("family", 2, "Jones"), 0);
    EXPECT_EQ(images(), "2:2") << "one image, from before the first change";
    EXPECT_EQ(compare(2), BI_UPDATED);
    EXPECT_STREQ(sm_bi_getval("@bi(family)[2]"), "F2");
    ASSERT_EQ(sm_i_putfield("family", 2, "F2"), 0);
    EXPECT_EQ(compare(2), BI_UNCHANGED) << "changed back";
    // The same text again: no notification, no image.
    ASSERT_EQ(sm_i_putfield("family", 3, "F3"), 0);
    EXPECT_EQ(images(), "2:2");
    // Keys: changed, emptied.
    ASSERT_EQ(sm_i_putfield("num", 4, "40"), 0);
    EXPECT_EQ(compare(4), BI_KEY_CHANGED);
    ASSERT_EQ(sm_i_putfield("num", 5, ""), 0);
    EXPECT_EQ(compare(5), BI_KEY_NULLED);
    // A digits-only key without a digit left is wiped; with one it is another key.
    sm_t_bitop(sm_n_fldno("num"), BIT_SET, SM_NBIT_DIGIT);
    ASSERT_EQ(sm_i_putfield("num", 6, "--"), 0);
    EXPECT_EQ(compare(6), BI_KEY_NULLED);
    ASSERT_EQ(sm_i_putfield("num", 7, "7a"), 0);
    EXPECT_EQ(compare(7), BI_KEY_CHANGED);
    // Outside the fetched rows a change is an insertion.
    rec_->ranges = {{1, 8}};
    ASSERT_EQ(sm_i_putfield("family", 9, "New"), 0);
    EXPECT_EQ(compare(9), BI_INSERTED);
}

// While the statements are only listed, a comparison answers the occurrence type it was given.
TEST_F(TmImages, AListingAnswersTheTypeItWasGiven)
{
    ASSERT_EQ(sm_i_putfield("family", 2, "Smith"), 0);
    dm_tm_set_listing_sql([](const char *, void *) { return 0; }, nullptr);
    sm_tm_curinfo_store(TM_OCC_TYPE, nullptr, BI_INSERTED);
    EXPECT_EQ(compare(2), BI_INSERTED);
    EXPECT_EQ(compare(3), BI_INSERTED);
    dm_tm_set_listing_sql(nullptr, nullptr);
    EXPECT_EQ(compare(2), BI_UPDATED);
}

// An occurrence is empty unless a member holds a value: a field with a null text holds one when
// not null, even a blank one; any other field when not empty.
TEST_F(TmImages, AnOccurrenceWithANullTextFieldNotNullIsNotEmpty)
{
    SmTableView *view = tm_find_view_object("plist");
    ASSERT_EQ(sm_i_putfield("num", 10, ""), 0);
    ASSERT_EQ(sm_i_putfield("family", 10, ""), 0);
    EXPECT_EQ(tm_bi_occ_status(view, rec_, 10) & PV_BI_EMPTY, PV_BI_EMPTY);
    ASSERT_EQ(edit_set_str(screen_widget_of_field(sm_cur_screen, sm_n_fldno("family")), NULLFLD, "n?"), 0);
    EXPECT_EQ(tm_bi_occ_status(view, rec_, 10) & PV_BI_EMPTY, 0) << "empty is not its null value";
    ASSERT_EQ(sm_i_putfield("family", 10, "?"), 0);
    EXPECT_EQ(tm_bi_occ_status(view, rec_, 10) & PV_BI_EMPTY, PV_BI_EMPTY);
}

TEST_F(TmImages, InsertionsAndDeletionsMoveImagesAndRanges)
{
    ASSERT_EQ(sm_i_putfield("family", 6, "Changed"), 0);
    ASSERT_EQ(dm_insdel(1, 1, 4), 0);
    ASSERT_EQ(dm_insdel(0, 0, 0), 0);
    EXPECT_EQ(ranges(), "1-3 5-11");
    EXPECT_EQ(images(), "7:6");
    // Deleting 3 to 5: the fetched rows 5 and 3 become deleted rows 1 and 2 (ids from the
    // last); the inserted row 4 never came from the database.
    ASSERT_EQ(dm_insdel(-3, 1, 3), 0);
    dm_insdel(0, 0, 0);
    EXPECT_EQ(images(), "4:6 d1:5 d2:3");
    EXPECT_EQ(ranges(), "1-2 3-8");
    EXPECT_EQ(tm_bi_deleted_count(), 2);
    EXPECT_EQ(compare(-2), BI_DELETED);
    EXPECT_STREQ(dm_bi_value("num", 0, -2, 2), "3") << "a deleted row's key for the DELETE";
    // A delta cursor walks the live images only.
    std::string cursor = tm_delta_open();
    EXPECT_EQ(cursor, "Delta0000");
    EXPECT_EQ(tm_delta_next(cursor), 4);
    EXPECT_EQ(tm_delta_next(cursor), 0);
    tm_delta_close(cursor);
    EXPECT_EQ(tm_delta_next(cursor), -1);
}

TEST_F(TmImages, RangesAfterDeletingAndSaving)
{
    rec_->ranges = {{1, 6}};
    ASSERT_EQ(dm_insdel(-4, 1, 5), 0);
    dm_insdel(0, 0, 0);
    EXPECT_EQ(ranges(), "1-4");
    // A row inserted between two fetched runs joins them after the save.
    rec_->ranges = {{1, 3}, {5, 9}};
    rec_->images.clear();
    ASSERT_EQ(sm_i_putfield("family", 4, "Inserted"), 0);
    EXPECT_EQ(compare(4), BI_INSERTED);
    ASSERT_EQ(sm_bi_reinitialize(), 0);
    EXPECT_EQ(ranges(), "1-9");
    EXPECT_EQ(images(), "");
    // A copy inside a fetched range leaves it whole.
    fetched(2, 3);
    EXPECT_EQ(ranges(), "1-9");
}

TEST_F(TmImages, AFailedCaptureStillCountsAsAChange)
{
    tm_bi_fail_captures(1);
    ASSERT_EQ(sm_i_putfield("family", 7, "Changed"), 0);
    ASSERT_EQ(sm_i_putfield("family", 7, "Changed again"), 0);
    EXPECT_EQ(compare(7), BI_UPDATED) << "the save writes the row";
    ASSERT_EQ(sm_i_putfield("num", 8, "80"), 0);
    EXPECT_EQ(compare(8), BI_KEY_CHANGED) << "later captures work again";
    rec_->ranges = {{1, 5}};
    tm_bi_fail_captures(1);
    ASSERT_EQ(sm_i_putfield("family", 9, "New"), 0);
    EXPECT_EQ(compare(9), BI_INSERTED);
}

TEST_F(TmImages, ValuesReadBack)
{
    ASSERT_EQ(sm_i_putfield("family", 2, "Smith"), 0);
    struct Case {
        const char *text, *value;
    } cases[] = {{"@BI(family)[2]", "F2"},  {"@Bi(family)[2]", nullptr}, {"  @bi( family )[ 2 ] ", "F2"},
                 {"@bi(family) [2]", nullptr}, {"@bi(family)[2] x", nullptr}, {"@bi(#2)[2]", "F2"},
                 {"@bi(family)[3]", "F3"}};
    for (const Case &c : cases) {
        const char *value = sm_bi_getval(c.text);
        if (c.value)
            EXPECT_STREQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, nullptr) << c.text;
    }
    // A long value is cut at the scratch buffer's size, never past it; the binding sees it whole.
    std::string long_text(300, 'x');
    rec_->images.front().values[1] = long_text;
    EXPECT_EQ(std::string(sm_i_get_bi_data("family", 2)), long_text.substr(0, 255));
    EXPECT_EQ(std::string(dm_bi_value("family", 0, 2, 1)), long_text);
    EXPECT_EQ(sm_tm_old_bi_context(-1), 0);
}

// Occurrences a scrolling array is about to cut off are taken as changed first; between the two
// all-zero notices that bracket an item operation nothing is taken.
TEST_F(TmImages, OccurrencesAboutToBeCutOffAreTakenFirst)
{
    const int family = sm_n_fldno("family");
    sm_screen_event(SM_EVENT_COUNT_REDUCED, 2, family, 8, nullptr);
    EXPECT_EQ(images(), "9:9 10:10");
    sm_screen_event(SM_EVENT_COUNT_REDUCED, 0, 0, 0, nullptr);
    sm_screen_event(SM_EVENT_COUNT_REDUCED, 1, family, 6, nullptr);
    sm_screen_event(SM_EVENT_COUNT_REDUCED, 0, 0, 0, nullptr);
    EXPECT_EQ(images(), "9:9 10:10");
    sm_screen_event(SM_EVENT_COUNT_REDUCED, 1, family, 6, nullptr);
    EXPECT_EQ(images(), "9:9 10:10 7:7");
}

// Which record a value is read in: while a select runs, the table view being selected has no
// values (its rows are being replaced); a deleted row's value is reached by its id written n or
// -n, and a row's value (kind 1) only by an occurrence above 0.
TEST_F(TmImages, TheRecordOfAValueFollowsWhatRuns)
{
    ASSERT_EQ(sm_i_putfield("family", 2, "Smith"), 0);
    EXPECT_EQ(tm_bi_value("family", 2), "F2");
    tm_command_state().select_in_progress = true;
    EXPECT_EQ(tm_bi_value("family", 2), "");
    tm_command_state().select_in_progress = false;
    ASSERT_EQ(dm_insdel(-1, sm_n_fldno("num"), 3), 0);
    ASSERT_EQ(dm_insdel(0, 0, 0), 0);
    EXPECT_STREQ(dm_bi_value("num", 0, 1, 2), "3");
    EXPECT_STREQ(dm_bi_value("num", 0, -1, 2), "3");
    EXPECT_STREQ(dm_bi_value(nullptr, sm_n_fldno("num"), -1, 2), "3") << "by the field's number";
    EXPECT_STREQ(dm_bi_value("num", 0, -1, 1), "") << "kind 1 names rows, not deleted ones";
}

// What a capture reads: the value as the record's images hold it, looked up with the record
// current and no select running, both given back after; else the field's current text.
TEST_F(TmImages, ACaptureReadsAsTheRecordSeesIt)
{
    ASSERT_EQ(sm_i_putfield("family", 2, "Smith"), 0);
    const int family = sm_n_fldno("family");
    t_->current = nullptr;
    tm_command_state().select_in_progress = true;
    EXPECT_EQ(tm_bi_value_in_view(family, 2, rec_), "F2");
    EXPECT_EQ(tm_bi_value_in_view(family, 3, rec_), "F3") << "no image: the current text";
    EXPECT_TRUE(tm_command_state().select_in_progress);
    EXPECT_EQ(t_->current, nullptr);
    tm_command_state().select_in_progress = false;
    EXPECT_STREQ(tm_bi_value_by_number(family, 2), "F2");
    EXPECT_STREQ(tm_bi_deleted_value_by_number(family, 1), "");
}

// The hooks bring the script functions of the export and of the before-image values.
TEST_F(TmImages, TheHooksInstallTheScriptFunctions)
{
    int count = -1;
    const FuncEntry *list = sm_install(SM_LIST_PROTO, nullptr, &count);
    ASSERT_NE(list, nullptr);
    std::string names;
    for (int i = 0; i < count; i++)
        names += std::string(list[i].name) + " ";
    for (const char *name : {"sm_tm_export_data(s,s,i)", "sm_tm_import_tv_data_fp(s)", "sm_bi_compare()",
                             "sm_bi_getval(s)", "sm_o_get_tv_bi_data(i,i,s)", "sm_tm_set_save_backward(i)",
                             "sm_tm_ap_exported(i)", "sm_tm_old_bi_context(i)"})
        EXPECT_NE(names.find(std::string(name) + " "), std::string::npos) << name;
}

// On a screen of several table views: a field of none has no before-image value but an empty
// text; while a select runs, another table view's field is read in the parent of the one
// being selected.
class TmImagesTree : public TmTest {};

TEST_F(TmImagesTree, AFieldOutsideTheSelectedViewIsReadInItsParent)
{
    open("tmtree");
    sm_i_putfield("pat_name", 1, "Adams");
    TmTransaction *t = start("main");
    ASSERT_NE(t, nullptr);
    t->mode = TM_UPDATE_MODE;
    tm_install_hooks();
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "patient", 0), 0);
    TmTableViewRec *patient = tm_find_view("patient");
    ASSERT_EQ(sm_bi_initialize(), 0);
    sm_tm_curinfo_store(TM_OCC, nullptr, 1);
    sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 1);
    ASSERT_EQ(sm_bi_copy(), 0);
    ASSERT_EQ(sm_i_putfield("pat_name", 1, "Brown"), 0);
    EXPECT_EQ(tm_bi_value("pat_name", 1), "Adams");
    EXPECT_STREQ(sm_i_get_bi_data("remark", 1), "") << "no table view";
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "visit", 0), 0);
    TmTableViewRec *visit = tm_find_view("visit");
    visit->parent = patient;
    t->current = visit;
    tm_command_state().select_in_progress = true;
    EXPECT_EQ(tm_bi_value("pat_name", 1), "Adams") << "in the parent";
    EXPECT_EQ(tm_bi_value("visit_date", 1), "") << "the view being selected";
    tm_command_state().select_in_progress = false;
}

} // namespace
} // namespace tm_test
