// The screen manager's notifications that need no screen of table views: the set-up of a screen
// asks before its entry processing (a listing run answers non-zero and takes it over), and the
// transaction manager's hook answers with its listing callback, which is none.
#include <algorithm>

#include "tests/tm/tm_support.h"
#include "tm/images/tm_images.h"
#include "vnt/dm_bi.h"
#include "vnt/sm_screen_event.h"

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
        dm_set_bi_value_hook(nullptr);
        TmTest::TearDown();
    }
};

TEST_F(TmNotifications, AScreenAsksBeforeItsEntryProcessing)
{
    told.clear();
    entry_answer = 0;
    sm_screen_event_hook = recording_hook;
    open("tmlist");
    EXPECT_EQ(std::count(told.begin(), told.end(), SM_EVENT_SCREEN_ENTRY), 1);
    EXPECT_TRUE(sm_cur_screen->flags & SCR_ENTERED);
    close_screens();
    entry_answer = 1;
    open("tmlist");
    EXPECT_FALSE(sm_cur_screen->flags & SCR_ENTERED) << "a listing run takes the screen over";
    // The transaction manager's own answer: no listing callback, the entry goes on.
    tm_install_hooks();
    EXPECT_EQ(sm_screen_event(SM_EVENT_SCREEN_ENTRY, 0, 0, 0, nullptr), 0);
}

} // namespace
} // namespace tm_test
