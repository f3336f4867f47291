// The column lists of table views on the fixture screen: updatable views by either case of
// "Y", the checks on key and version columns, keys from the parent's join relation, and the
// failures of a view without table name or keys.
#include "tests/tm/tm_support.h"
#include "tm/lists/tm_lists.h"
#include "vnt/sm_field.h"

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
        tm_view_rec_contents_free(rec);
        return rd_nonselect_info(name, rec, rec->link);
    }

    std::string dump(const char *name) { return tm_lists_dump(tm_find_view(name)); }
};

TEST_F(TmLists, UpdatableByEitherCase)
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
    // The edits of a view whose DM_UPDATABLE is "y" are saved as well: the same lists.
    tm_transactions_reset();
    close_screens();
    open("tmtree");
    ASSERT_EQ(tm_tag_set(tm_find_view_object("patient"), DM_UPDATABLE, "y", 0), 0);
    start("main");
    ASSERT_EQ(build("patient"), 0);
    EXPECT_EQ(dump("patient"), upper);
    EXPECT_EQ(tm_find_view("patient")->bi_state, 1) << "the state is put back";
}

TEST_F(TmLists, AnUpdatableViewNeedsItsKeys)
{
    // "y" is updatable: a view without keys fails, a view-only one ("N") does not.
    SmTableView *doctor = tm_find_view_object("doctor");
    ASSERT_EQ(build("doctor"), 0);
    EXPECT_EQ(tm_find_view("doctor")->updatable, 0);
    tm_transactions_reset();
    ASSERT_EQ(tm_tag_set(doctor, DM_UPDATABLE, "y", 0), 0);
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

} // namespace
} // namespace tm_test
