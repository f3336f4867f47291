// Field timers: while the key reader waits, a field occurrence is written afresh every period on
// the driven clock; timers follow their window and go when it does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/hooks/hooks_internal.h"
#include "manager/term/keysets.h"
#include "manager/term/sm_keys.h"
#include "manager/windows/window_stack.h"
#include "platform/term/term_record.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/sm_keys.h"

namespace {

class FieldTimer : public ::testing::Test {
protected:
    SmScreen *screen = nullptr;
    SmWidget *clock = nullptr;
    SmWidget *other = nullptr;

    void SetUp() override
    {
        sm_install_forget_all();
        sm_keys_forget();
        term_record_install();
        screen = screen_new("timers", 24, 80);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen, 4), 0);
        clock = widget_new(screen, 1, 1, 1, 1, 1, 0, 5, 0);
        other = widget_new(screen, 2, 1, 2, 1, 1, 0, 5, 0);
        ASSERT_TRUE(clock && other);
        screen->window_id = 7;
        sm_top_window = sm_cur_screen = screen;
        fill();
    }
    void TearDown() override
    {
        sm_top_window = sm_cur_screen = nullptr;
        screen_free(screen);
        term_record_uninstall();
        sm_keys_forget();
        sm_install_forget_all();
    }
    void fill()
    {
        std::memcpy(clock->first->data, "abc  ", 5);
        std::memcpy(other->first->data, "xyz  ", 5);
    }
    static std::string text(SmWidget *w) { return std::string(w->first->data, 5); }
};

TEST_F(FieldTimer, TheFieldIsWrittenWhenItsPeriodEndsWhileWaiting)
{
    struct Case {
        const char *what;
        int key_after; // tenths until the key arrives
        bool written;
    } cases[] = {
        {"the key comes before the period ends", 15, false},
        {"the period ends before the key", 25, true},
    };
    ASSERT_EQ(sm_fld_timer_set(7, 1, 2), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        term_record_input("k", c.key_after);
        EXPECT_EQ(sm_getkey(), 'k');
        EXPECT_EQ(text(clock), c.written ? "     " : "abc  ");
        EXPECT_EQ(text(other), "xyz  "); // only the timed field
    }
}

TEST_F(FieldTimer, EveryWaitStartsTheTimerAfreshAndItRepeats)
{
    ASSERT_EQ(sm_fld_timer_set(7, 1, 1), 0);
    // Two short waits of 6 tenths each: the timer is re-armed at each, so it never fires.
    term_record_input("a", 6);
    term_record_input("b", 6);
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(text(clock), "abc  ");
    // A long wait fires it every period; the clock waits for the timer, not past it.
    term_record_input("c", 35);
    EXPECT_EQ(sm_getkey(), 'c');
    EXPECT_EQ(text(clock), "     ");
}

TEST_F(FieldTimer, SettingAgainChangesThePeriodAndClearingRemoves)
{
    ASSERT_EQ(sm_fld_timer_set(7, 1, 1), 0);
    ASSERT_EQ(sm_fld_timer_set(7, 1, 5), 0); // the same field: one timer, now 5 seconds
    term_record_input("k", 20);
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(text(clock), "abc  ");

    ASSERT_EQ(sm_fld_timer_set(7, 2, 1), 0);
    EXPECT_EQ(sm_fld_timer_clear(7, 0), 0); // every timer of the window
    EXPECT_EQ(sm_fld_timer_clear(7, 1), -1);
    term_record_input("k", 60);
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(text(clock), "abc  ");
    EXPECT_EQ(text(other), "xyz  ");
}

TEST_F(FieldTimer, BadWindowsAndFieldsAreRefusedAndAClosedWindowDropsItsTimers)
{
    EXPECT_EQ(sm_fld_timer_set(8, 1, 1), -1); // no window 8
    EXPECT_EQ(sm_fld_timer_set(7, 9, 1), -1); // no field 9
    EXPECT_EQ(sm_fld_timer_set(7, 1, 0), -1); // no period
    ASSERT_EQ(sm_fld_timer_set(7, 1, 1), 0);
    sm_top_window = sm_cur_screen = nullptr; // the window closed
    term_record_input("k", 15);
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(sm_fld_timer_clear(7, 1), -1); // dropped when it came due
    sm_top_window = sm_cur_screen = screen;
}

} // namespace
