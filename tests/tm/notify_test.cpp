// The screen manager's notifications: a screen's entry asks before loading its script text (a
// listing run answers non-zero and keeps the text out; the transaction manager's hook answers
// with its listing callback, which is none) and announces itself, and entering a field makes
// its occurrence the table view's current one.
#include <algorithm>

#include "tests/tm/tm_support.h"
#include "tm/images/tm_images.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_rules.h"
#include "vnt/sm_screen_event.h"
#include "manager/windows/window_setup.h"
#include "screen/objects/edit_list.h"

namespace tm_test {
namespace {

std::vector<int> told;
int entry_answer = 0;

int recording_hook(int code, int, int, int, void *)
{
    told.push_back(code);
    return code == SM_EVENT_SCREEN_ENTRY ? entry_answer : 0;
}

class TmNotifications : public TmTest {
protected:
    void TearDown() override
    {
        sm_screen_event_hook = nullptr;
        dm_set_bi_value_hooks(nullptr);
        TmTest::TearDown();
    }
};

TEST_F(TmNotifications, AScreenAsksBeforeLoadingItsScriptText)
{
    told.clear();
    entry_answer = 0;
    sm_screen_event_hook = recording_hook;
    open("tmlist");
    EXPECT_EQ(std::count(told.begin(), told.end(), SM_EVENT_SCREEN_ENTRY), 0) << "no script text to load";
    EXPECT_EQ(std::count(told.begin(), told.end(), SM_EVENT_WINDOW), 1) << "the entry is announced";
    EXPECT_TRUE(sm_cur_screen->flags & SCR_ENTERED);
    // With a script text the manager is asked first; a listing run's answer keeps only the text
    // from loading, the entry goes on and is announced.
    ASSERT_EQ(edit_set_str(sm_cur_screen, 40, "proc none\nreturn 0\n"), 0);
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        entry_answer = answer;
        screen_entry_exit(K_EXIT);
        told.clear();
        screen_entry_exit(K_ENTRY);
        EXPECT_EQ(told, (std::vector<int>{SM_EVENT_SCREEN_ENTRY, SM_EVENT_WINDOW}));
        EXPECT_TRUE(sm_cur_screen->flags & SCR_ENTERED);
    }
    // The transaction manager's own answer: no listing callback, the text loads.
    tm_install_hooks();
    EXPECT_EQ(sm_screen_event(SM_EVENT_SCREEN_ENTRY, 0, 0, 0, nullptr), 0);
}

int quiet_model(int) { return TM_OK; }

TEST_F(TmNotifications, EnteringAFieldMakesItsOccurrenceCurrent)
{
    install({"quiet_model(i)", SM_FUNC(quiet_model), SM_LANG_C, 0, 0, 0});
    open("tmlist");
    ASSERT_EQ(tm_tag_set(sm_cur_screen, DM_TRAN_MODEL, "quiet_model", 0), 0);
    tm_install_hooks();
    ASSERT_EQ(sm_tm_command("START main plist"), 0);
    int family = sm_n_fldno("family");
    const struct {
        int flags, occurrence, current;
    } cases[] = {{K_ENTRY, 3, 3}, {K_EXIT, 5, 3}, {K_ENTRY | K_EXPOSE, 2, 2}};
    for (const auto &c : cases) {
        sm_screen_event(SM_EVENT_FIELD_ENTRY, c.flags, family, c.occurrence, nullptr);
        EXPECT_EQ(sm_tm_inquire(TM_CURRENT_OCC), c.current) << c.flags;
    }
    sm_tm_command("FINISH");
}

} // namespace
} // namespace tm_test
