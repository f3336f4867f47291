// The status bar: panes inserted and deleted, laid out from both edges around the message pane,
// their texts drawn on the bottom line, the time panes on a driven clock, and whole layouts
// saved and restored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/display/sm_display.h"
#include "manager/input/edit_modes.h"
#include "manager/messages/sm_msgline.h"
#include "manager/messages/status_bar.h"
#include "manager/messages/status_line.h"
#include "manager/term/sm_keys.h"
#include "platform/term/term_record.h"
#include "vnt/sm_date.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_statbar.h"

namespace {

long long clock_now;
long long driven_clock() { return clock_now; }

// The columns the line shows from `first` to `last`, both included.
std::string line_columns(int first, int last)
{
    return std::string(sm_statline_line()).substr(static_cast<std::size_t>(first),
                                                  static_cast<std::size_t>(last - first + 1));
}

class StatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm_display_set_size(24, 80);
        sm_msgline_reset();
        sm_statbar_destroy();
        ASSERT_EQ(sm_statbar_create(), 0);
        clock_now = 1000000;
        previous_clock = sm_date_set_clock(driven_clock);
    }
    void TearDown() override
    {
        sm_statbar_destroy();
        sm_date_set_clock(previous_clock);
        sm_msgline_reset();
    }
    // The first and last column of every pane.
    static std::vector<std::pair<int, int>> extents()
    {
        std::vector<std::pair<int, int>> result;
        for (int i = 0; i < sm_statbar_get()->pane_count; i++) {
            int first = -1, last = -1;
            EXPECT_EQ(sm_sb_pane_extent(i, &first, &last), 0);
            result.emplace_back(first, last);
        }
        return result;
    }
    SmDateClock previous_clock = nullptr;
};

TEST_F(StatusBar, InsertsAndDeletesLayThePanesOutAroundTheMessagePane)
{
    struct Step {
        const char *what;
        bool insert;
        int position, kind, width;
        int answer;
        std::vector<int> kinds;
        std::vector<std::pair<int, int>> extents;
    };
    const Step steps[] = {
        {"a text at the end", true, 5, SBS_TEXT, 10, 1, {SBS_MSGLINE, SBS_TEXT}, {{0, 69}, {70, 79}}},
        {"overstrike, width forced", true, 0, SBS_OVERLAY, 12, 2,
         {SBS_MSGLINE, SBS_TEXT, SBS_OVERLAY}, {{0, 66}, {67, 76}, {77, 79}}},
        {"a second overstrike", true, 1, SBS_OVERLAY, 3, -1,
         {SBS_MSGLINE, SBS_TEXT, SBS_OVERLAY}, {{0, 66}, {67, 76}, {77, 79}}},
        {"a second message pane", true, 1, SBS_MSGLINE, 3, -1,
         {SBS_MSGLINE, SBS_TEXT, SBS_OVERLAY}, {{0, 66}, {67, 76}, {77, 79}}},
        {"caps before the text", true, 1, SBS_CAPS, 0, 1,
         {SBS_MSGLINE, SBS_CAPS, SBS_TEXT, SBS_OVERLAY}, {{0, 63}, {64, 66}, {67, 76}, {77, 79}}},
        {"a separator", true, -4, SBS_SEPARATOR, 1, 4,
         {SBS_MSGLINE, SBS_CAPS, SBS_TEXT, SBS_OVERLAY, SBS_SEPARATOR},
         {{0, 62}, {63, 65}, {66, 75}, {76, 78}, {79, 79}}},
        {"delete -1: the last", false, -1, 0, 0, 4, {SBS_MSGLINE, SBS_CAPS, SBS_TEXT, SBS_OVERLAY},
         {{0, 63}, {64, 66}, {67, 76}, {77, 79}}},
        {"delete the message pane", false, 0, 0, 0, -1, {SBS_MSGLINE, SBS_CAPS, SBS_TEXT, SBS_OVERLAY},
         {{0, 63}, {64, 66}, {67, 76}, {77, 79}}},
        {"delete past the end: the last", false, 9, 0, 0, 3, {SBS_MSGLINE, SBS_CAPS, SBS_TEXT},
         {{0, 66}, {67, 69}, {70, 79}}},
        {"num, width forced", true, 3, SBS_NUM, 7, 3, {SBS_MSGLINE, SBS_CAPS, SBS_TEXT, SBS_NUM},
         {{0, 63}, {64, 66}, {67, 76}, {77, 79}}},
        {"scroll", true, 3, SBS_SCROLL, 1, 3, {SBS_MSGLINE, SBS_CAPS, SBS_TEXT, SBS_SCROLL, SBS_NUM},
         {{0, 60}, {61, 63}, {64, 73}, {74, 76}, {77, 79}}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        int answer = step.insert ? sm_sb_insert(step.position, step.kind, step.width) : sm_sb_delete(step.position);
        EXPECT_EQ(answer, step.answer);
        std::vector<int> kinds;
        const SmStatusBar *bar = sm_statbar_get();
        for (int i = 0; i < bar->pane_count; i++)
            kinds.push_back(bar->panes[i].kind);
        EXPECT_EQ(kinds, step.kinds);
        EXPECT_EQ(extents(), step.extents);
    }
}

TEST_F(StatusBar, TextsAreDrawnInTheirPanesAndTheMessageKeepsToItsPane)
{
    ASSERT_EQ(sm_sb_insert(1, SBS_TEXT, 8), 1);
    EXPECT_EQ(sm_sb_settext(1, "Page 12 of 340"), 0);
    EXPECT_EQ(line_columns(72, 79), "Page 12 ");
    EXPECT_STREQ(sm_sb_gettext(1), "Page 12"); // cut at the pane's end
    EXPECT_EQ(sm_sb_settext(1, nullptr), -1);
    EXPECT_EQ(sm_sb_settext(7, "x"), -1);
    EXPECT_EQ(sm_sb_gettext(7), nullptr);

    sm_msg_bottom(std::string(100, 'm').c_str(), 7);
    EXPECT_EQ(line_columns(0, 71), std::string(72, 'm'));
    EXPECT_EQ(line_columns(72, 79), "Page 12 "); // the pane is not overwritten
    sm_msg_bottom("", 7);
    EXPECT_EQ(line_columns(72, 79), "Page 12 ");
    EXPECT_EQ(sm_msgline_shown_text(), std::string(72, ' ') + "Page 12");

    EXPECT_EQ(sm_sb_format(1, "n%0h"), 0); // not a time pane: unchanged
    EXPECT_EQ(sm_statbar_get()->panes[1].format, nullptr);
    EXPECT_EQ(sm_sb_format(1, nullptr), -1);
}

TEST_F(StatusBar, TheElapsedTimePaneCountsFromItsInsertOnTheClock)
{
    ASSERT_EQ(sm_sb_insert(1, SBS_ELAPSED_TIME, 8), 1);
    EXPECT_STREQ(sm_sb_gettext(1), "00:00:00");
    clock_now += 86400 + 3600 + 60 + 1; // one day, one hour, one minute and one second
    sm_sb_tick();
    EXPECT_STREQ(sm_sb_gettext(1), "01:01:01"); // the day count is not in the format
    EXPECT_STREQ(sm_statbar_get()->panes[1].format, "n%0h:%0M:%0s");
    EXPECT_EQ(sm_sb_format(1, "n%0M:%0s"), 0);
    EXPECT_STREQ(sm_sb_gettext(1), "01:01");
}

TEST_F(StatusBar, PushStartsAFreshBarAndPopBringsThePanesAndTextsBack)
{
    ASSERT_EQ(sm_sb_insert(1, SBS_TEXT, 5), 1);
    ASSERT_EQ(sm_sb_insert(2, SBS_TEXT, 5), 2);
    sm_sb_settext(1, "left");
    sm_sb_settext(2, "right");
    EXPECT_EQ(sm_sb_push(), 0);
    EXPECT_EQ(sm_statbar_get()->pane_count, 1);
    EXPECT_EQ(sm_msgline_shown_text(), "");
    EXPECT_EQ(sm_sb_pop(), 3);
    EXPECT_EQ(sm_statbar_get()->pane_count, 3);
    EXPECT_EQ(line_columns(70, 79), "left right");
    EXPECT_STREQ(sm_sb_gettext(2), "right");
    EXPECT_EQ(sm_sb_pop(), 0); // nothing saved
}

// The terminal's driven clock (tenths) seen as calendar seconds from a fixed start.
long long terminal_clock() { return 1000000 + term_record_clock() / 10; }

class StatusBarTimer : public StatusBar {
protected:
    void SetUp() override
    {
        sm_install_forget_all();
        sm_keys_forget();
        term_record_install();
        StatusBar::SetUp();
        sm_date_set_clock(terminal_clock);
    }
    void TearDown() override
    {
        StatusBar::TearDown();
        term_record_uninstall();
        sm_keys_forget();
        sm_install_forget_all();
    }
};

TEST_F(StatusBarTimer, TimePanesTickFromTheTimerNamedSWhileAKeyIsAwaited)
{
    ASSERT_EQ(sm_sb_insert(1, SBS_ELAPSED_TIME, 8), 1);
    ASSERT_EQ(sm_sb_insert(1, SBS_SYSTEM_TIME, 8), 1);
    EXPECT_EQ(sm_sb_format(1, "n%0h:%0M:%0s"), 0);
    // One entry named "s" with an interval of one: a second.
    const FuncEntry *timer = hooks_list_find(SM_LIST_TIMER, "s");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval, 1);
    EXPECT_EQ(timer->argument_mask, 0);
    int count = -1;
    sm_install(SM_LIST_TIMER, nullptr, &count);
    EXPECT_EQ(count, 1); // the second time pane installed no second timer

    term_record_input("k", 35);
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_STREQ(sm_sb_gettext(2), "00:00:03"); // ticked at 1, 2 and 3 seconds
    // The clock pane read the driven clock, not the machine's.
    std::string expected = sm_sdtime("n%0h:%0M:%0s");
    EXPECT_STREQ(sm_sb_gettext(1), expected.c_str());

    term_record_input("m", 5);
    EXPECT_EQ(sm_getkey(), 'm');
    EXPECT_STREQ(sm_sb_gettext(2), "00:00:03"); // half a second: no tick
}

// The overstrike pane shows "OVR" in overstrike mode and nothing in insert mode, and follows
// every press of the insert key at once, with no time pane to tick it.
TEST_F(StatusBarTimer, TheOverstrikePaneFollowsTheInsertKey)
{
    ASSERT_EQ(sm_sb_insert(1, SBS_OVERLAY, 3), 1);
    int first = -1, last = -1;
    ASSERT_EQ(sm_sb_pane_extent(1, &first, &last), 0);
    for (int press = 0; press < 4; press++) {
        SCOPED_TRACE(press);
        const char *shown = sm_insert_mode() ? "" : "OVR";
        EXPECT_STREQ(sm_sb_gettext(1), shown);
        EXPECT_EQ(line_columns(first, last), *shown ? "OVR" : "   ");
        sm_ungetkey(INS); // acted on, not returned
        term_record_input("k");
        EXPECT_EQ(sm_getkey(), 'k');
    }
}

} // namespace
