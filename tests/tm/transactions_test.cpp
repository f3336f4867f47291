// Transactions on the fixture screens: the root table view, START of a name that exists, the
// records of table views and links, and the state items with their access rules.
#include "tests/tm/tm_support.h"

namespace tm_test {
namespace {

class TmTransactions : public TmTest {};

TEST_F(TmTransactions, TheRootComesFromTheLinks)
{
    open("tmtree");
    EXPECT_EQ(tm_find_root(), "patient");
    // DM_ROOT names it; "-none-" names none.
    ASSERT_EQ(tm_tag_set(sm_cur_screen, DM_ROOT, "visit", 0), 0);
    EXPECT_EQ(tm_find_root(), "visit");
    ASSERT_EQ(tm_tag_set(sm_cur_screen, DM_ROOT, "-none-", 0), 0);
    EXPECT_EQ(tm_find_root(), "");
}

TEST_F(TmTransactions, TwoIndependentParentsLeaveNoRoot)
{
    open("tmtwo");
    EXPECT_EQ(tm_find_root(), "");
    ksl_test::shown().clear();
    EXPECT_EQ(sm_tm_get_transaction("two"), nullptr);
    EXPECT_EQ(messages(), sm_msg_get(DM_TM_NO_ROOT));
    // A root given with the name is taken when it is a table view of the screen.
    EXPECT_NE(sm_tm_get_transaction("two parent2"), nullptr);
    EXPECT_EQ(sm_tm_get_transaction("two nosuch"), nullptr);
    EXPECT_EQ(sm_tm_get_transaction("two a_root_name_that_is_far_too_long_to_keep"), nullptr);
}

TEST_F(TmTransactions, StartingAnExistingNameKeepsItsRecords)
{
    open("tmtree");
    TmTransaction *t = start("main");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->root, "patient");
    EXPECT_EQ(t->mode, 5);
    EXPECT_EQ(t->screen, sm_cur_screen);
    TmTableViewRec *visit = get_tv("visit");
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(tm_view_rec_of(tm_find_view_object("visit")), visit);
    EXPECT_EQ(sm_tm_get_transaction("main drug"), t);
    EXPECT_EQ(t->root, "drug");
    EXPECT_EQ(get_tv("visit"), visit);
    EXPECT_EQ(tm_screen_has_transaction(sm_cur_screen), 1);
    // Freeing the transaction takes the records off the table-view objects.
    tm_free_transaction(nullptr, nullptr, nullptr);
    EXPECT_EQ(tm_view_rec_of(tm_find_view_object("visit")), nullptr);
    EXPECT_EQ(tm_current_transaction(), nullptr);
    EXPECT_EQ(tm_screen_has_transaction(sm_cur_screen), 0);
}

TEST_F(TmTransactions, RecordsTakeTheirHandlersAndLinks)
{
    open("tmtree");
    TmTransaction *t = start("main");
    t->model = "common_model";
    TmTableViewRec *drug = get_tv("drug");
    ASSERT_NE(drug, nullptr);
    EXPECT_EQ(drug->hook_name, "drug_hook");
    EXPECT_EQ(drug->model_name, "common_model");
    EXPECT_EQ(drug->current_occurrence, 1);
    EXPECT_EQ(drug->bi_state, 1);
    EXPECT_EQ(t->building_sv, drug) << "the first record heads the server view being built";
    ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "doctor", 0), 0);
    EXPECT_EQ(sm_tm_set_cur_link(tm_find_link("visit_doctor")), tm_find_link("visit_doctor"));
    EXPECT_EQ(sm_tm_inquire(TM_LINK), 0) << "a server link";
    EXPECT_STREQ(sm_tm_pinquire(TM_PARENT_NAME), "visit");
    EXPECT_EQ(sm_tm_set_cur_link(tm_find_link("pat_visit")), tm_find_link("pat_visit"));
    EXPECT_NE(sm_tm_inquire(TM_LINK), 0);
    // A link without a type leaves the flag as it was.
    ksl_test::shown().clear();
    sm_tm_set_cur_link(tm_find_link("visit_doctor"));
    sm_tm_set_cur_link(tm_find_link("drug_check"));
    EXPECT_EQ(sm_tm_inquire(TM_LINK), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_PARENT_NAME), "drug");
}

TEST_F(TmTransactions, StateItemsFollowTheirAccessRules)
{
    open("tmtree");
    // Without a transaction.
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 0);
    EXPECT_EQ(sm_tm_iset(TM_STATUS, 1), -2);
    EXPECT_STREQ(sm_tm_pinquire(TM_BUFFER), "");
    char buffer[300];
    EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, buffer, 10), -6);
    start("main");
    // A proposed status is taken only while the status is 0: the first failure of a command is
    // its status.
    EXPECT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, 7), 0);
    EXPECT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, 9), 0);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 7);
    struct Case {
        int item;
        int inquire;           // sm_tm_inquire's answer
        int iset;              // sm_tm_iset(item, 7)'s answer
    } cases[] = {
        {TM_BUFFER, -1, -1},        {TM_AT_OR_BELOW, 0, -1},      {TM_VALUE, 0, 0},
        {TM_VALUE2, 0, 0},          {TM_USER_VALUE, 0, 0},        {TM_OCC, 0, -2},
        {TM_TV_FIELD_NO, -1, -1},   {TM_TRANS_MODEL, -1, -1},     {TM_CURRENT_MODE, 5, -1},
        {TM_PROPOSE_STATUS, -1, 0}, {TM_MSG, 0, 0},               {TM_CANCEL_ON_DISCARD, 0, 0},
        {TM_SV_SEL_COUNT, 0, -2},    {55, -1, -1},                 {TM_HOOK, -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_tm_inquire(c.item), c.inquire) << c.item;
        EXPECT_EQ(sm_tm_iset(c.item, 7), c.iset) << c.item;
    }
    EXPECT_EQ(sm_tm_inquire(TM_VALUE), 7);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), 7) << "the refusals above proposed -1 too late";
    EXPECT_EQ(sm_tm_inquire(TM_MSG), 7);
    EXPECT_EQ(sm_tm_inquire(TM_CANCEL_ON_DISCARD), 7);
    EXPECT_EQ(sm_tm_iset(TM_CANCEL_ON_DISCARD, 0), 0);
}

TEST_F(TmTransactions, TextItemsAndTheirLimits)
{
    open("tmtree");
    start("main");
    EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "main");
    EXPECT_STREQ(sm_tm_pinquire(TM_ROOT_NAME), "patient");
    EXPECT_EQ(sm_tm_pset(TM_ROOT_NAME, "visit"), -1);
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, nullptr), -1);
    EXPECT_EQ(sm_tm_pset(TM_BUFFER, "kept"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_BUFFER), "kept");
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "first"), 0);
    EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "second"), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "first");
    // A text of 256 characters or more is not answered, nor copied.
    std::string long_text(300, 'x');
    EXPECT_EQ(sm_tm_pset(TM_USER_BUFFER, long_text.c_str()), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_USER_BUFFER), "");
    char buffer[300];
    EXPECT_EQ(sm_tm_pcopy(TM_USER_BUFFER, buffer, -1), -1);
    EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, buffer, 3), -1) << "the size is the longest text taken";
    EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, buffer, 4), 0);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, nullptr, 4), -10);
    EXPECT_EQ(sm_tm_pcopy(TM_VALUE, buffer, 4), -19);
    // The table-view items: a name without a record makes none current.
    EXPECT_EQ(sm_tm_curinfo_store(TM_TV_NAME, "visit", 0), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), "");
    EXPECT_EQ(sm_tm_curinfo_store(TM_TV_NAME_CREATE, "visit", 0), 0);
    EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), "visit");
    EXPECT_EQ(sm_tm_iset(TM_OCC, 3), 0);
    EXPECT_EQ(sm_tm_inquire(TM_OCC), 3);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_OCC), 1);
}

TEST_F(TmTransactions, ModesAndSwitches)
{
    EXPECT_EQ(sm_tm_set_mode(TM_VIEW_MODE), -6) << "no transaction";
    open("tmtree");
    start("main");
    EXPECT_EQ(sm_tm_set_mode(5), -7);
    EXPECT_EQ(sm_tm_set_mode(TM_UPDATE_MODE), 0);
    EXPECT_EQ(tm_current_mode(), TM_UPDATE_MODE);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    EXPECT_EQ(sm_tm_update_pkey(), 0);
    EXPECT_EQ(tm_set_update_pkey(1), 1);
    EXPECT_EQ(tm_set_update_pkey(2), 1);
    EXPECT_EQ(sm_tm_update_pkey(), 1);
    // The before-image state of the current table view is saved and put back.
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, "patient", 0);
    EXPECT_EQ(tm_view_bi_state(0), 0);
    EXPECT_EQ(tm_view_bi_state(-1), 0);
    EXPECT_EQ(tm_view_bi_state(-1), -1);
    EXPECT_EQ(tm_current_transaction()->current->bi_state, 1);
    EXPECT_EQ(tm_view_bi_state(-2), 0);
    EXPECT_EQ(tm_current_transaction()->current->bi_state, 0);
    EXPECT_EQ(tm_view_bi_state(-2), -1);
    EXPECT_EQ(tm_view_bi_state(3), -1);
}

} // namespace
} // namespace tm_test
