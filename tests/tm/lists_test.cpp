// The column lists of table views on the fixture screen: updatable views by either case of
// "Y", the checks on key and version columns, keys from the parent's join relation, and the
// failures of a view without table name or keys.
#include "tests/tm/tm_support.h"
#include "tm/lists/tm_lists.h"
#include "vnt/sm_field.h"
#include "screen/objects/obj_ids.h"
#include "property/core/pr_request.h"
#include <climits>

namespace tm_test {
namespace {

class TmLists : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        open("tmtree");
        start("main");
    }

    // Builds the lists of a table view reached through a link (none for the root).
    int build(const char *name, const char *link = nullptr)
    {
        TmTableViewRec *rec = get_tv(name);
        // Each view heads its own server view here (the walks that join them come later).
        rec->server_view = rec;
        rec->link = link ? tm_find_link(link) : nullptr;
        rec->parent = rec->link ? tm_view_of_link(rec->link) : nullptr;
        tm_view_rec_contents_free(rec);
        return rd_nonselect_info(name, rec, rec->link);
    }

    std::string dump(const char *name) { return tm_lists_dump(tm_find_view(name)); }
};

TEST_F(TmLists, UpdatableOnlyByUpperCaseY)
{
    ASSERT_EQ(build("patient"), 0);
    std::string upper = dump("patient");
    EXPECT_EQ(upper, "table patients updatable 1 flags 0\n"
                     "select id 0x01 value=pat_id widget=pat_id class=256\n"
                     "select name 0x01 value=pat_name widget=pat_name class=256\n"
                     "insert id 0x09 value=pat_id widget=pat_id class=256\n"
                     "insert name 0x09 value=pat_name widget=pat_name class=256\n"
                     "update name 0x01 value=pat_name widget=pat_name class=256\n"
                     "key id 0x01 value=pat_id widget=pat_id class=256\n");
    // "y" in lower case is a view only: the same lists, but nothing is saved through them.
    tm_transactions_reset();
    close_screens();
    open("tmtree");
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_UPDATABLE, "y", 0), 0);
    start("main");
    ASSERT_EQ(build("patient"), 0);
    EXPECT_EQ(dump("patient"), "table patients updatable 0" + upper.substr(std::string("table patients updatable 1").size()));
    EXPECT_EQ(tm_find_view("patient")->bi_state, 1) << "the state is put back";
}

TEST_F(TmLists, AnUpdatableViewNeedsItsKeys)
{
    // "Y" is updatable: a view without keys fails; a view-only one ("N", or "y") does not.
    SmTableView *doctor = tm_find_view_object("doctor");
    ASSERT_EQ(build("doctor"), 0);
    EXPECT_EQ(tm_find_view("doctor")->updatable, 0);
    tm_transactions_reset();
    ASSERT_EQ(tm_tag_set(doctor, DM_UPDATABLE, "y", 0), 0);
    start("main");
    EXPECT_EQ(build("doctor"), 0) << "no key is required of a view only";
    tm_transactions_reset();
    ASSERT_EQ(tm_tag_set(doctor, DM_UPDATABLE, "Y", 0), 0);
    start("main");
    EXPECT_EQ(build("doctor"), DM_TM_ERR_PRIMARY_KEY);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 1);
    EXPECT_NE(messages().find(std::string(sm_msg_get(DM_TM_PRIMARY_KEY)) + " doctor"), std::string::npos) << messages();
    EXPECT_EQ(tm_find_view("doctor")->has_table, false);
    // Without a table name.
    tm_transactions_reset();
    ASSERT_EQ(tm_tag_set(doctor, DM_TBLNAME, "", 0), 0);
    start("main");
    EXPECT_EQ(build("doctor"), DM_TM_ERR_TBLNAME);
    EXPECT_NE(messages().find("Table name not specified for tableview doctor"), std::string::npos) << messages();
}

TEST_F(TmLists, KeyColumnsMustNotCarryWhereOrVersionProperties)
{
    tm_transactions_reset();
    // Present counts, not the value.
    ASSERT_EQ(tm_tag_set(tm_first_member(tm_find_view_object("patient")), DM_INUPDWHERE, "N", 0), 0);
    start("main");
    EXPECT_EQ(build("patient"), -1);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "Primary key widget 'pat_id' must not set the properties "
                                              "'In Update Where'");
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
}

TEST_F(TmLists, VersionColumnsAndWhereColumns)
{
    tm_transactions_reset();
    SmWidget *name = tm_next_member(tm_first_member(tm_find_view_object("patient")));
    ASSERT_EQ(tm_tag_set(name, DM_VERCOL, "Y", 0), 0);
    start("main");
    EXPECT_EQ(build("patient"), DM_TM_ERR_VC_TYPE) << "a version column of a text field";
    tm_transactions_reset();
    ASSERT_EQ(tm_tag_set(name, DM_VERCOL, "", 0), 0);
    ASSERT_EQ(tm_tag_set(name, DM_INUPDWHERE, "Y", 0), 0);
    ASSERT_EQ(tm_tag_set(name, DM_INDELWHERE, "y", 0), 0);
    start("main");
    ASSERT_EQ(build("patient"), 0);
    EXPECT_EQ(dump("patient"), "table patients updatable 1 flags 7\n"
                               "select id 0x01 value=pat_id widget=pat_id class=256\n"
                               "select name 0x01 value=pat_name widget=pat_name class=256\n"
                               "insert id 0x09 value=pat_id widget=pat_id class=256\n"
                               "insert name 0xc9 value=pat_name widget=pat_name class=256\n"
                               "update name 0xc1 value=pat_name widget=pat_name class=256\n"
                               "delete name 0xc2 value= widget=pat_name class=256\n"
                               "key id 0x01 value=pat_id widget=pat_id class=256\n");
}

TEST_F(TmLists, KeysAndColumnsFromTheParentsJoin)
{
    ASSERT_EQ(build("patient"), 0);
    sm_putfield(1, "P17");
    SmTableView *visit = tm_find_view_object("visit");
    // visit's keys: visit_id has no field and no relation, patient_id comes from the patient.
    EXPECT_EQ(build("visit", "pat_visit"), DM_TM_ERR_COL_NOT_FOUND);
    ASSERT_EQ(tm_tag_set(visit, DM_PKEY, "", 0), 0);
    tm_transactions_reset();
    start("main");
    ASSERT_EQ(build("patient"), 0);
    ASSERT_EQ(build("visit", "pat_visit"), 0);
    // The key from the parent is both a key entry and the first insert entry.
    EXPECT_EQ(dump("visit"), "table visits updatable 1 flags 0\n"
                             "select visit_date 0x01 value=visit_date widget=visit_date class=256\n"
                             "insert patient_id 0x05 value=pat_id widget= kind=1 captured= class=256\n"
                             "insert visit_date 0x09 value=visit_date widget=visit_date class=256\n"
                             "key patient_id 0x05 value=pat_id widget=pat_id kind=1 captured=P17 class=256\n");
    // A lookup relation supplies nothing; the drug's join on "name" needs the parent's record.
    ASSERT_EQ(tm_tag_set(tm_find_view_object("drug"), DM_UPDATABLE, "N", 0), 0);
    ASSERT_EQ(build("drug", "pat_drug"), 0);
    EXPECT_EQ(dump("drug"), "table drugs updatable 0 flags 0\n"
                            "select drug 0x01 value=drug_name widget=drug_name class=256\n"
                            "insert patient_id 0x05 value=pat_id widget=pat_id kind=1 captured=P17 class=256\n"
                            "insert drug 0x09 value=drug_name widget=drug_name class=256\n");
}

TEST_F(TmLists, ComputedPropertiesOfRecordsAndLinks)
{
    std::string text;
    int value = 0;
    SmWidget *link = tm_find_link("pat_drug");
    ASSERT_EQ(tm_link_relation_get(link, DM_NUM_RELATIONS, 0, &text, &value), 0);
    EXPECT_EQ(value, 3);
    ASSERT_EQ(tm_link_relation_get(link, DM_REL_PARENT, 2, &text, &value), 0);
    EXPECT_EQ(text, "'A'");
    ASSERT_EQ(tm_link_relation_get(link, DM_REL_CHILD, 1, &text, &value), 0);
    EXPECT_EQ(text, "patient_id");
    ASSERT_EQ(tm_link_relation_get(link, DM_REL_OP, 2, &text, &value), 0);
    EXPECT_EQ(value, PV_REL_OP_LOOKUP);
    EXPECT_EQ(tm_link_relation_get(link, DM_REL_OP, 3, &text, &value), -1) << "\"Join\": upper case";
    EXPECT_EQ(tm_link_relation_get(link, DM_REL_CHILD, 4, &text, &value), -7);
    EXPECT_EQ(tm_link_relation_get(link, DM_REL_CHILD, 0, &text, &value), -7);

    SmTableView *patient = tm_find_view_object("patient");
    SmTableView *visit = tm_find_view_object("visit");
    EXPECT_EQ(tm_view_computed_get(patient, DM_NUM_CHILDREN_CODE, 0, &text, &value), -1) << "no record yet";
    EXPECT_EQ(tm_view_computed_get(patient, DM_NUM_SORTS_CODE, 0, &text, &value), 0);
    ASSERT_EQ(tm_tag_set(visit, DM_PKEY, "", 0), 0);
    ASSERT_EQ(build("patient"), 0);
    sm_putfield(1, "P17");
    ASSERT_EQ(build("visit", "pat_visit"), 0);
    tm_tag_set(tm_find_view_object("drug"), DM_UPDATABLE, "N", 0);
    ASSERT_EQ(build("drug", "pat_drug"), 0);
    // Two children of the patient, in the transaction's order.
    ASSERT_EQ(tm_view_computed_get(patient, DM_NUM_CHILDREN_CODE, 0, &text, &value), 0);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(tm_view_computed_get(patient, DM_CHTABLE, 2, &text, &value), 0);
    EXPECT_EQ(value, pr_make_id(0, SM_OBJ_TABLE_VIEW, tm_find_view_object("drug")));
    EXPECT_EQ(tm_view_computed_get(patient, DM_CHTABLE, 3, &text, &value), -7);
    ASSERT_EQ(tm_view_computed_get(visit, DM_PTABLE, 0, &text, &value), 0);
    EXPECT_EQ(value, pr_make_id(0, SM_OBJ_TABLE_VIEW, patient));
    ASSERT_EQ(tm_view_computed_get(patient, DM_NUM_FIELDS_CODE, 0, &text, &value), 0);
    EXPECT_EQ(value, 2);
    // Keys: the visit's one key comes from the patient's field.
    ASSERT_EQ(tm_view_computed_get(visit, DM_NUM_KEY_COLUMNS_CODE, 0, &text, &value), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(tm_view_computed_get(visit, DM_KEY_FIELD_CODE, 1, &text, &value), 0);
    EXPECT_EQ(value, pr_make_id(0, SM_OBJ_WIDGET, tm_first_member(patient)));
    ASSERT_EQ(tm_view_computed_get(visit, DM_KEY_CONSTANT_CODE, 1, &text, &value), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(tm_view_computed_get(tm_find_view_object("drug"), DM_NUM_KEY_COLUMNS_CODE, 0, &text, &value), -105);

    // The server view of three tables, member by member; walked forward item by item, or asked
    // again from the start, the answers are the same.
    ASSERT_EQ(tm_view_computed_get(visit, DM_TV_CODE, 3, &text, &value), 0);
    EXPECT_EQ(value, pr_make_id(0, SM_OBJ_TABLE_VIEW, tm_find_view_object("ward")));
    EXPECT_EQ(tm_view_computed_get(visit, DM_TV_CODE, 4, &text, &value), -7);
    const char *members[] = {"visit", "doctor", "ward"};
    for (int round = 0; round < 2; ++round)
        for (int item = 1; item <= 3; ++item) {
            ASSERT_EQ(tm_view_computed_get(visit, DM_TV_CODE, item, &text, &value), 0) << item;
            EXPECT_EQ(value, pr_make_id(0, SM_OBJ_TABLE_VIEW, tm_find_view_object(members[item - 1]))) << item;
        }

    // Item counts as the property system asks them (ids 1024 + code).
    struct Case {
        int request, kind;
        void *object;
        int code, count;
    } cases[] = {
        {26, SM_OBJ_TABLE_VIEW, patient, DM_CHTABLE, 2},   {25, SM_OBJ_TABLE_VIEW, patient, DM_CHTABLE, INT_MAX},
        {25, SM_OBJ_WIDGET, link, DM_CHTABLE, 1},          {26, SM_OBJ_WIDGET, link, DM_RELATIONS, 3},
        {26, SM_OBJ_WIDGET, link, DM_REL_OP, 3},           {26, SM_OBJ_TABLE_VIEW, visit, DM_PKEY, 1},
        {26, SM_OBJ_TABLE_VIEW, patient, DM_FIELD_CODE, 2}, {25, SM_OBJ_TABLE_VIEW, patient, DM_TBLNAME, 1},
        {26, SM_OBJ_TABLE_VIEW, patient, DM_TBLNAME, -1},  {26, SM_OBJ_TABLE_VIEW, visit, DM_TV_CODE, 3},
        {26, SM_OBJ_WIDGET, link, DM_TV_CODE, -1},  {26, SM_OBJ_TABLE_VIEW, tm_find_view_object("drug"), DM_PKEY, 0},
        // The tree below: server views patient, visit, drug; visit's has doctor and ward.
        {26, SM_OBJ_TABLE_VIEW, patient, DM_SV_BELOW_CODE, 3}, {26, SM_OBJ_TABLE_VIEW, patient, DM_TV_BELOW_CODE, 5},
        {26, SM_OBJ_TABLE_VIEW, visit, DM_SV_FIELD_CODE, 3},   {26, SM_OBJ_TABLE_VIEW, patient, DM_FIELD_BELOW_CODE, 6},
        {25, SM_OBJ_TABLE_VIEW, patient, 99, -1}, // no property of the set
    };
    for (const Case &c : cases) {
        PropRequest request{};
        request.kind = c.kind;
        request.object = c.object;
        request.prop = 1024 + c.code;
        EXPECT_EQ(tm_prop_item_count(c.request, &request), c.count) << c.request << " " << c.code;
    }
    PropRequest other{};
    other.prop = 1000;
    EXPECT_EQ(tm_prop_item_count(26, &other), -1);
}

} // namespace
} // namespace tm_test
