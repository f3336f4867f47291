// The transaction manager's property set as the property system serves it: names, stored
// properties read and set through their value tables, settability, computed properties and
// item counts, on the fixture screen's table views, widgets and links.
#include "property/core/pr_index.h"
#include "property/core/pr_request.h"
#include "screen/objects/obj_ids.h"
#include "tests/tm/tm_support.h"
#include "vnt/sm_tm_props.h"

namespace tm_test {
namespace {

// Reads and writes properties by integer object id and code, comparing the answers with the tags
// and table view records behind them. Each test starts with the properties registered and the
// screen tmtree open, and the helpers turn view names, widgets and field numbers into ids on that
// screen. No transaction is started by the fixture, because some answers depend on there being
// none; a test that needs one starts it and fetches its view records itself.
class TmPropSet : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        // A failure here leaves SetUp before the screen opens; GoogleTest then skips the test body
        // but still runs TearDown.
        ASSERT_EQ(tm_register_props(), 0);
        open("tmtree");
    }
    void TearDown() override
    {
        // The hook is cleared before the base class tears down, so that none outlives the fixture.
        pr_set_dbi_hook(nullptr);
        TmTest::TearDown();
    }
    // The id is made from the screen's object, not from a transaction's record, so it can be had
    // before any transaction starts.
    static int view_id(const char *name) { return pr_make_id(0, SM_OBJ_TABLE_VIEW, tm_find_view_object(name)); }
    static int widget_id(SmWidget *w) { return pr_make_id(0, SM_OBJ_WIDGET, w); }
    static int field_id(int field) { return widget_id(screen_widget_of_field(sm_cur_screen, field)); }
};

TEST_F(TmPropSet, NamesAndIdsBothWays)
{
    EXPECT_EQ(tm_register_props(), 0) << "a second start-up registers nothing more";
    struct Case {
        const char *name;
        int id;
    } cases[] = {{"primary_key", 1024 + DM_PKEY}, {"rel_op", 1024 + DM_REL_OP}, {"conn_pool_size", 1300},
                 {"bi_status", 1294},           {"where_use_if_null", 1089},   {"default_tran", 1030}};
    for (const Case &c : cases) {
        // Each pair is checked in both directions, so a code that answers to a different name
        // fails even when the name finds the code.
        EXPECT_EQ(pr_lookup_prop_name(c.name), c.id) << c.name;
        EXPECT_STREQ(pr_prop_id_to_name(c.id), c.name);
    }
}

TEST_F(TmPropSet, StoredPropertiesThroughTheirTables)
{
    int patient = view_id("patient");
    int name = field_id(2);
    int remark = field_id(12);
    int check = widget_id(tm_find_link("drug_check"));
    EXPECT_STREQ(pr_get_str(0, patient, 0, PR_TABLE, 0), "patients");
    EXPECT_EQ(pr_get_int(0, patient, 0, PR_UPDATABLE, 0), 1);
    EXPECT_EQ(pr_get_int(0, name, 0, PR_WHERE_OPERATOR, 0), PV_WHERE_LIKE_R);
    EXPECT_EQ(pr_get_int(0, remark, 0, PR_WHERE_OPERATOR, 0), PV_WHERE_NONE);
    EXPECT_EQ(pr_get_int(0, remark, 0, PR_SYNCHRONIZATION, 0), PV_DEFAULT);
    EXPECT_EQ(pr_get_int(0, check, 0, PR_TYPE, 0), -1) << "a link without a link type";
    // Setting by value stores the table's text; the empty entry removes the tag.
    EXPECT_EQ(pr_set_int(0, remark, 0, PR_WHERE_OPERATOR, 0, PV_WHERE_NOT_LESS), 0);
    // Reads the tag by field number, past the property id: PV_WHERE_NOT_LESS went in as a number
    // and must be stored as the text ">=".
    EXPECT_STREQ(sm_tm_prop_get(12, DM_WHERE), ">=");
    // 14 is no entry of the operator's value table, so the set is refused.
    EXPECT_EQ(pr_set_int(0, remark, 0, PR_WHERE_OPERATOR, 0, 14), PR_E_PROP_VAL);
    EXPECT_EQ(pr_set_int(0, remark, 0, PR_WHERE_OPERATOR, 0, PV_WHERE_NONE), 0);
    EXPECT_EQ(tm_tag_count(screen_widget_of_field(sm_cur_screen, 12)->head.ext, DM_WHERE), 0);
    EXPECT_EQ(pr_set_str(0, remark, 0, PR_USE_IN_UPDATE, 0, "Y"), 0);
    EXPECT_STREQ(sm_tm_prop_get(12, DM_INUPDATE), "Y");
    // A code the object kind does not carry; an item a single-item code does not have.
    EXPECT_EQ(pr_get_int(0, patient, 0, PR_WHERE_OPERATOR, 0), PR_E_PROP);
    EXPECT_EQ(pr_get_int(0, name, 0, PR_COLUMN_NAME, 2), PR_E_PROP_ITEM);
    EXPECT_EQ(pr_get_int(0, check, 0, PR_COLUMN_NAME, 0), PR_E_PROP) << "widget properties of a link";
}

TEST_F(TmPropSet, KeysAreItemsAndStructureStaysUnderATransaction)
{
    int ward = view_id("ward");
    // Key items count from 1, and item 0 is refused below.
    EXPECT_EQ(pr_set_str(0, ward, 0, PR_PRIMARY_KEY, 1, "ward_id"), 0) << "the first key";
    EXPECT_EQ(pr_set_str(0, ward, 0, PR_PRIMARY_KEY, 2, "other"), PR_E_ERROR) << "no second by a setter";
    // The setter has just refused a second key, so it is added straight to the tags.
    ASSERT_EQ(tm_tag_add(tm_find_view_object("ward"), DM_PKEY, "site"), 1);
    // An empty text removes the key and the later ones move up: from "ward_id", "site" item 1
    // becomes "site".
    EXPECT_EQ(pr_set_str(0, ward, 0, PR_PRIMARY_KEY, 1, ""), 0);
    EXPECT_STREQ(pr_get_str(0, ward, 0, PR_PRIMARY_KEY, 1), "site");
    EXPECT_EQ(pr_get_int(0, ward, 0, PR_PRIMARY_KEY, 0), PR_E_PROP_ITEM);
    start("main");
    get_tv("visit");
    // Once visit has a record in the transaction its table name is fixed, while its hook function
    // may still change.
    EXPECT_EQ(pr_set_str(0, view_id("visit"), 0, PR_TABLE, 0, "other"), PR_E_NO_SET);
    EXPECT_EQ(pr_set_str(0, view_id("visit"), 0, PR_FUNCTION, 0, "visit_hook"), 0);
    EXPECT_EQ(pr_set_int(0, view_id("visit"), 0, PR_NUM_COLUMNS, 0, 3), PR_E_NO_SET) << "computed";
    EXPECT_STREQ(pr_get_str(0, view_id("visit"), 0, PR_TABLE, 0), "visits");
}

TEST_F(TmPropSet, ComputedPropertiesAndItemCounts)
{
    int drug_link = widget_id(tm_find_link("pat_drug"));
    EXPECT_EQ(pr_get_int(0, drug_link, 0, PR_NUM_RELATIONS, 0), 3);
    EXPECT_STREQ(pr_get_str(0, drug_link, 0, PR_REL_PARENT, 2), "'A'");
    EXPECT_EQ(pr_get_int(0, drug_link, 0, PR_REL_OP, 2), PV_REL_OP_LOOKUP);
    EXPECT_EQ(pr_get_int(0, drug_link, 0, PR_REL_OP, 3), PR_E_ERROR) << "an upper-case operator";
    EXPECT_EQ(pr_num_items(0, drug_link, 0, PR_RELATIONS), 3);
    // Table views answer from their records: none before a transaction has them.
    EXPECT_EQ(pr_get_int(0, view_id("patient"), 0, PR_NUM_CHILDREN, 0), PR_E_ERROR);
    TmTransaction *t = start("main patient");
    ASSERT_NE(t, nullptr);
    // Fills in by hand the tree the counts below rely on: visit and drug under patient, doctor
    // under visit, ward under doctor. A server view is the row's own view or an earlier row's, so
    // its record exists when it is looked up.
    struct Record {
        const char *view, *link, *server_view;
    } records[] = {{"patient", nullptr, "patient"}, {"visit", "pat_visit", "visit"}, {"drug", "pat_drug", "drug"},
                   {"doctor", "visit_doctor", "visit"}, {"ward", "doctor_ward", "visit"}};
    for (const Record &r : records) {
        TmTableViewRec *rec = get_tv(r.view);
        ASSERT_NE(rec, nullptr);
        rec->link = r.link ? tm_find_link(r.link) : nullptr;
        rec->parent = rec->link ? tm_view_of_link(rec->link) : nullptr;
        rec->server_view = tm_find_view(r.server_view);
    }
    EXPECT_EQ(pr_num_items(0, view_id("patient"), 0, PR_CHILD), 2);
    // The views served by visit include itself: visit, doctor and ward.
    EXPECT_EQ(pr_num_items(0, view_id("visit"), 0, PR_TV), 3);
    EXPECT_EQ(pr_get_int(0, view_id("visit"), 0, PR_NUM_TVS, 0), 3);
    EXPECT_EQ(pr_get_int(0, view_id("ward"), 0, PR_SV, 0), view_id("visit"));
    EXPECT_EQ(pr_get_int(0, field_id(5), 0, PR_TV, 0), view_id("doctor"));
    EXPECT_EQ(pr_get_int(0, view_id("patient"), 0, PR_NUM_FIELDS, 0), 2);
    EXPECT_EQ(pr_get_int(0, view_id("patient"), 0, PR_FIELD, 2), field_id(2));
    EXPECT_EQ(pr_get_int(0, view_id("patient"), 0, PR_NUM_FIELDS_BELOW, 0), 6);
    EXPECT_EQ(pr_get_int(0, PR_APPLICATION, 0, PR_NUM_FIELDS_BELOW, 0), 6) << "asked of the root";
    // The patient view has two fields, so item 3 is past the end and gives an item error, not an
    // empty answer.
    EXPECT_EQ(pr_get_int(0, view_id("patient"), 0, PR_FIELD, 3), PR_E_PROP_ITEM);
}

TEST_F(TmPropSet, ApplicationSettingsAndTheScreensDefaultName)
{
    // The old limit is kept and put back below, since the setting belongs to the application and
    // not to the screen. The checks between are EXPECT, which go on after a failure, so the
    // restore is still reached.
    int before = pr_get_int(0, PR_APPLICATION, 0, PR_MAX_FETCHES, 0);
    EXPECT_EQ(pr_set_int(0, PR_APPLICATION, 0, PR_MAX_FETCHES, 0, 0), PR_E_ERROR) << "below the minimum";
    EXPECT_EQ(pr_set_int(0, PR_APPLICATION, 0, PR_MAX_FETCHES, 0, before + 1), 0);
    EXPECT_EQ(pr_get_int(0, PR_APPLICATION, 0, PR_MAX_FETCHES, 0), before + 1);
    dm_set_max_fetches(before);
    EXPECT_EQ(pr_set_int(0, PR_APPLICATION, 0, PR_TM_CLEAR_FAST, 0, 5), PR_E_ERROR) << "not taken over";
    EXPECT_EQ(pr_get_int(0, PR_APPLICATION, 0, PR_SV, 0), PR_E_ERROR) << "no transaction";
    int screen = pr_make_id(0, SM_OBJ_SCREEN, sm_cur_screen);
    // The default name is the screen's id, an underscore and the screen name: id 7 would give
    // "7_tmtree". It is derived, so setting it is refused.
    EXPECT_EQ(std::string(pr_get_str(0, screen, 0, PR_DEFAULT_TRAN, 0)), std::to_string(screen) + "_tmtree");
    EXPECT_EQ(pr_set_str(0, screen, 0, PR_DEFAULT_TRAN, 0, "x"), PR_E_NO_SET);
}

} // namespace
} // namespace tm_test
