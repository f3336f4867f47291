// Every screen with table views gets a transaction of its own: started when the screen opens,
// made current again when the screen is active again after a window over it, finished when the
// screen closes; a screen whose root is "-none-" gets none, and one whose table views have no
// single root says so.
#include "tests/tm/tm_support.h"
#include "tm/images/tm_images.h"
#include "vnt/dm_bi.h"
#include "vnt/dm_qdb.h"
#include "vnt/sm_screen_event.h"

namespace tm_test {
namespace {

int calls = 0; // commands the debugger hook saw

class TmScreenTransactions : public TmTest {
protected:
    void SetUp() override
    {
        TmTest::SetUp();
        // The engine's transaction model settles each START.
        ASSERT_EQ(dm_register_engines(dm_engine_table()), 0);
        ASSERT_EQ(dm_dbi6_init(), 0);
        previous_ = sm_set_msg_hook(ksl_test::record_message);
        ksl_test::shown().clear();
    }
    void TearDown() override
    {
        sm_set_msg_hook(previous_);
        close_screens();
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        tm_images_reset();
        TmTest::TearDown();
    }
    static int count()
    {
        int n = 0;
        for (TmTransaction *t = tm_first_transaction(); t; t = t->next)
            n++;
        return n;
    }
    SmMsgErrorHook previous_ = nullptr;
};

TEST_F(TmScreenTransactions, StartedAtOpenCurrentOnReturnFinishedAtClose)
{
    open("tmlist");
    SmScreen *list = sm_cur_screen;
    const std::string own = tm_screen_tran_name(list);
    ASSERT_NE(tm_current_transaction(), nullptr);
    EXPECT_EQ(tm_current_transaction()->name, own);
    EXPECT_EQ(tm_current_transaction()->root, "plist");
    EXPECT_EQ(tm_current_mode(), TM_INITIAL_MODE);
    // A transaction of the screen's script becomes current; a window over the screen and back.
    ASSERT_EQ(sm_tm_command("START other plist"), 0) << ksl_test::joined(ksl_test::shown());
    EXPECT_EQ(tm_current_transaction()->name, "other");
    ASSERT_EQ(sm_r_window("twindow", 1, 1), 0);
    EXPECT_EQ(count(), 2) << "a window without table views starts nothing";
    ASSERT_EQ(sm_close_window(), 0);
    ASSERT_EQ(sm_cur_screen, list);
    EXPECT_EQ(tm_current_transaction()->name, own) << "the screen's own transaction is current again";
    // Active again while its own transaction is current: nothing runs.
    sm_tm_set_debug_hook([](int, int, const char *) { return ++calls, 0; });
    calls = 0;
    sm_screen_event(SM_EVENT_WINDOW, 0x180, 0, 0, nullptr);
    EXPECT_EQ(calls, 0);
    sm_tm_set_debug_hook(nullptr);
    // Closing the screen finishes both, the screen's own first.
    ASSERT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(tm_current_transaction(), nullptr);
    EXPECT_EQ(ksl_test::joined(ksl_test::shown()), "");
}

TEST_F(TmScreenTransactions, ARootOfNoneGetsNoTransactionAndNoRootIsSaid)
{
    open("tmlist");
    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    ASSERT_EQ(tm_tag_set(sm_cur_screen, DM_ROOT, "-none-", 0), 0);
    EXPECT_EQ(sm_tm_scr_func(0x80), 0);
    EXPECT_EQ(count(), 0);
    // Its scripts start their own, which closing the screen finishes all the same.
    ASSERT_EQ(sm_tm_command("START mine plist"), 0);
    ASSERT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(count(), 0);
    // Two parents of one child, and no DM_ROOT: the screen has no single root.
    ksl_test::shown().clear();
    open("tmtwo");
    EXPECT_EQ(count(), 0);
    EXPECT_NE(ksl_test::joined(ksl_test::shown()).find(sm_msg_get(DM_TM_NO_ROOT)), std::string::npos)
        << ksl_test::joined(ksl_test::shown());
}

} // namespace
} // namespace tm_test
