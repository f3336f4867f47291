// The override cursors under Wine: the hourglass on and off, twice on, the help cursor over the
// hourglass, and what the windows are told on WM_SETCURSOR.
#include <windows.h>

#include <gtest/gtest.h>

#include "mswin/core/driver/wc_globals.h"
#include "mswin/win32/wc_win32.h"

namespace {

// Stores the arrow in the globals as the cursor that returns when the overrides go off. The three
// cursors are shared system ones, so their handles can be compared with GetCursor.
class OverrideCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        wc_globals_reset();
        wc_globals()->arrow_cursor = reinterpret_cast<uintptr_t>(arrow);
    }
    void TearDown() override { wc_globals_reset(); }
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    HCURSOR help = LoadCursorA(nullptr, IDC_HELP); // the test program has no "vnthelp"
};

// wc_cursor_set_wait returns the state before the call: 0 at first, then 1.
TEST_F(OverrideCursor, WaitOnTwiceAndOff)
{
    EXPECT_EQ(wc_cursor_apply_override(), 0) << "neither on: the window sets its own";
    EXPECT_EQ(wc_cursor_set_wait(1), 0);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_NE(wc_globals()->flags & WC_FLAG_WAIT_CURSOR, 0u);
    // Puts the arrow up behind the override's back; a repeated "on" that set the cursor again
    // would show the hourglass.
    SetCursor(arrow);
    EXPECT_EQ(wc_cursor_set_wait(1), 1);
    EXPECT_EQ(GetCursor(), arrow) << "on twice changes nothing";
    EXPECT_EQ(wc_cursor_set_wait(2), 1);
    EXPECT_EQ(GetCursor(), arrow) << "no such state";
    EXPECT_EQ(wc_cursor_apply_override(), 1);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(wc_cursor_set_wait(0), 1);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(wc_globals()->wait_cursor, 0u);
    EXPECT_EQ(wc_globals()->flags & WC_FLAG_WAIT_CURSOR, 0u);
    EXPECT_EQ(wc_cursor_set_wait(0), 0);
}

// Help and wait are separate states: switching help off uncovers the hourglass, and the arrow
// returns when wait is off too.
TEST_F(OverrideCursor, HelpShowsOverWait)
{
    wc_cursor_set_wait(1);
    EXPECT_EQ(wc_cursor_set_help(1), 0);
    EXPECT_EQ(GetCursor(), help);
    // With both on, wc_cursor_apply_override must choose help again.
    SetCursor(arrow);
    EXPECT_EQ(wc_cursor_apply_override(), 1);
    EXPECT_EQ(GetCursor(), help);
    wc_cursor_set_help(0);
    EXPECT_EQ(GetCursor(), wait) << "the hourglass again";
    wc_cursor_set_wait(0);
    EXPECT_EQ(GetCursor(), arrow);
    EXPECT_EQ(wc_cursor_apply_override(), 0);
    EXPECT_EQ(wc_load_cursor_by_name("nosuchcursor"), nullptr);
}

} // namespace
