// The window stack through its public operations: opening screens by name as forms and windows,
// closing them, selecting, restoring and rotating windows, sibling groups, and viewports.
#include "tests/manager/display_support.h"

#include "manager/window_close.h"
#include "screen/objects/window_setup.h"
#include "vnt/sm_screen_event.h"
#include "vnt/sm_setup.h"

using display_test::DisplayFixture;
using Names = std::vector<std::string>;

namespace {

struct WindowStack : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        for (const char *name : {"base", "one", "two", "three"})
            plain(name, 6, 20);
    }
    void open_all()
    {
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("one", 1, 1), 0);
        ASSERT_EQ(sm_r_window("two", 2, 2), 0);
        ASSERT_EQ(sm_r_window("three", 3, 3), 0);
    }
};

std::vector<std::string> events;
int record_event(int operation, int a, int, int, void *data)
{
    events.push_back(std::to_string(operation) + " " + std::to_string(a) + " " +
                     (data ? static_cast<const char *>(data) : ""));
    return 0;
}

} // namespace

TEST_F(WindowStack, FormsReplaceEveryWindowAndWindowsStackOverThem)
{
    open_all();
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two", "three"}));
    EXPECT_EQ(sm_wcount(), 3);
    EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
    EXPECT_EQ(sm_cur_screen, sm_top_window);
    int numbers[4], i = 0;
    for (SmScreen *w = sm_base_form; w; w = w->above)
        numbers[i++] = w->window_id;
    EXPECT_LT(numbers[0], numbers[1]);
    EXPECT_LT(numbers[2], numbers[3]);

    ASSERT_EQ(sm_r_form("two"), 0);
    EXPECT_EQ(stack_names(), (Names{"two"}));
    EXPECT_EQ(sm_wcount(), 0);
    EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
}

TEST_F(WindowStack, AMissingScreenChangesNothing)
{
    open_all();
    EXPECT_EQ(sm_r_form("nosuch"), -2);
    EXPECT_EQ(sm_r_window("nosuch", 1, 1), -2);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two", "three"}));
}

TEST_F(WindowStack, AWindowAskedForWithNothingOpenBecomesThePlacedBaseForm)
{
    ASSERT_EQ(sm_r_window("one", 5, 10), 0);
    EXPECT_EQ(stack_names(), (Names{"one"}));
    EXPECT_EQ(sm_cur_screen->display_row_offset, 5);
    EXPECT_EQ(sm_cur_screen->display_col_offset, 10);
}

TEST_F(WindowStack, ClosingTheLastWindowNeedsTheSettingOrCloseScreen)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(stack_names(), (Names{"base"}));
    if (!sm_close_last_ok()) {
        EXPECT_EQ(sm_close_window(), -1);
        EXPECT_EQ(stack_names(), (Names{"base"}));
    }
    EXPECT_EQ(sm_close_screen(), 0);
    EXPECT_EQ(sm_wcount(), -1);
    EXPECT_EQ(sm_cur_screen, nullptr);
    EXPECT_EQ(sm_close_screen(), -1);
}

TEST_F(WindowStack, WindowEventsGoToTheScreenEventHook)
{
    sm_screen_event_hook = record_event;
    events.clear();
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    EXPECT_EQ(sm_close_window(), 0);
    sm_screen_event_hook = nullptr;
    EXPECT_EQ(events, (Names{"5 272 base", "5 16 one", "5 384 base"}));
}

TEST_F(WindowStack, SelectionRaisesAndDeselectionRestores)
{
    struct Case {
        int select;
        int answer;
        Names raised;
    };
    const Case cases[] = {
        {0, 0, {"one", "two", "three", "base"}},
        {1, 1, {"base", "two", "three", "one"}},
        {2, 2, {"base", "one", "three", "two"}},
        {3, 3, {"base", "one", "two", "three"}}, // the top: nothing moves
        {9, 3, {"base", "one", "two", "three"}}, // beyond the top: the top's position
        {-1, -1, {"base", "one", "two", "three"}},
    };
    open_all();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.select);
        EXPECT_EQ(sm_wselect(c.select), c.answer);
        EXPECT_EQ(stack_names(), c.raised);
        EXPECT_EQ(sm_cur_screen, sm_top_window);
        EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
        int restored = sm_wdeselect();
        const Names original{"base", "one", "two", "three"};
        EXPECT_EQ(restored, c.raised == original ? -1 : 0);
        EXPECT_EQ(stack_names(), (Names{"base", "one", "two", "three"}));
        EXPECT_TRUE(sm_base_form->flags & SCR_BASE_FORM);
        for (SmScreen *w = sm_base_form->above; w; w = w->above)
            EXPECT_FALSE(w->flags & SCR_BASE_FORM);
    }
    EXPECT_EQ(sm_n_wselect("one"), 1);
    EXPECT_EQ(stack_names(), (Names{"base", "two", "three", "one"}));
    EXPECT_EQ(sm_n_wselect("nosuch"), -1);
}

TEST_F(WindowStack, SiblingGroupsMoveTogetherAndStayJoined)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    sm_setsibling();
    ASSERT_EQ(sm_r_window("two", 2, 2), 0);
    sm_setsibling();
    ASSERT_EQ(sm_r_window("three", 3, 3), 0);
    ASSERT_EQ(stack_names(), (Names{"base", "one", "two+", "three+"}));
    // Selecting the group's bottom from under a window over the group.
    plain("four", 4, 20);
    ASSERT_EQ(sm_r_window("four", 4, 4), 0);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two+", "three+", "four"}));
    EXPECT_EQ(sm_wselect(1), 1);
    EXPECT_EQ(stack_names(), (Names{"base", "four", "two", "three+", "one+"}));
    EXPECT_EQ(sm_wdeselect(), 0);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two+", "three+", "four"}));
}

TEST_F(WindowStack, RotationTurnsTheTopGroup)
{
    struct Case {
        int by;
        int answer;
        Names after;
    };
    const Case cases[] = {
        {1, 2, {"base", "three", "one+", "two+"}},
        {-2, 2, {"base", "three", "one+", "two+"}},
        {3, 2, {"base", "one", "two+", "three+"}},
        {0, 2, {"base", "one", "two+", "three+"}},
        {2, 2, {"base", "two", "three+", "one+"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.by);
        while (sm_top_window)
            sm_close_screen();
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("one", 1, 1), 0);
        sm_setsibling();
        ASSERT_EQ(sm_r_window("two", 2, 2), 0);
        sm_setsibling();
        ASSERT_EQ(sm_r_window("three", 3, 3), 0);
        EXPECT_EQ(sm_wrotate(c.by), c.answer);
        EXPECT_EQ(stack_names(), c.after);
        EXPECT_EQ(sm_wselect_level_step(0), 0) << "a rotation leaves no level behind";
    }
    while (sm_top_window)
        sm_close_screen();
    EXPECT_EQ(sm_wrotate(1), -1);
    ASSERT_EQ(sm_r_form("base"), 0);
    EXPECT_EQ(sm_wrotate(1), 0);
}

TEST_F(WindowStack, SelectionLevelsWrapAfterTwentyOne)
{
    int start = sm_wselect_level_step(0);
    for (int i = 0; i < 21; i++)
        sm_wselect_level_step(1);
    EXPECT_EQ(sm_wselect_level_step(0), start);
    EXPECT_EQ(sm_wselect_level_step(-1), start == 0 ? 20 : start - 1);
    sm_wselect_level_step(1);
}

TEST_F(WindowStack, SiblingMarksSkipTheBaseFormAndDialogs)
{
    ASSERT_EQ(sm_r_form("base"), 0);
    sm_sibling(1);
    EXPECT_FALSE(sm_cur_screen->flags & SCR_SIBLING);
    ASSERT_EQ(sm_r_window("one", 1, 1), 0);
    sm_sibling(1);
    EXPECT_TRUE(sm_cur_screen->flags & SCR_SIBLING);
    sm_sibling(0);
    EXPECT_FALSE(sm_cur_screen->flags & SCR_SIBLING);
    sm_setsibling();
    ASSERT_EQ(sm_r_window("two", 2, 2), 0);
    ASSERT_EQ(sm_r_window("three", 3, 3), 0);
    EXPECT_EQ(stack_names(), (Names{"base", "one", "two+", "three"}));
}

TEST_F(WindowStack, WindowAtFindsTheTopmostWindowCoveringAPosition)
{
    open_all();
    struct Case {
        int row, column;
        const char *name;
    };
    const Case cases[] = {{0, 0, "base"}, {1, 1, "one"}, {3, 3, "three"}, {8, 22, "three"}, {9, 22, nullptr}, {11, 39, nullptr}};
    for (const Case &c : cases) {
        SmScreen *found = sm_window_at(c.row, c.column);
        if (!c.name)
            EXPECT_EQ(found, nullptr) << c.row << "," << c.column;
        else
            EXPECT_STREQ(found ? found->name : "", c.name) << c.row << "," << c.column;
    }
}

TEST_F(WindowStack, ViewportsAreClampedNeverRefused)
{
    plain("big", 10, 40);
    ASSERT_EQ(sm_r_form("big"), 0);
    SmScreen *w = sm_cur_screen;
    struct Case {
        int row, column, rows, columns, row_offset, column_offset;
        int first_row, last_row, first_col, last_col, display_row, display_col;
    };
    // The display holds 12 window lines of 40 columns.
    const Case cases[] = {
        {0, 0, 2, 4, 0, 0, 0, 2, 0, 5, 0, 0},        // at least 3 rows and 6 columns
        {30, 0, 0, 0, 0, 0, 0, 9, 0, 39, 2, 0},      // pushed up to fit: 12 - 10
        {0, 0, 5, 10, 99, 99, 5, 9, 30, 39, -5, -30}, // offsets cut to screen size - viewport
        {-4, -9, 0, 0, 0, 0, 0, 9, 0, 39, 0, 0},      // negative places become 0
    };
    for (const Case &c : cases) {
        sm_viewport(c.row, c.column, c.rows, c.columns, c.row_offset, c.column_offset);
        EXPECT_EQ(w->view_first_row, c.first_row);
        EXPECT_EQ(w->view_last_row, c.last_row);
        EXPECT_EQ(w->view_first_col, c.first_col);
        EXPECT_EQ(w->view_last_col, c.last_col);
        EXPECT_EQ(w->display_row_offset, c.display_row);
        EXPECT_EQ(w->display_col_offset, c.display_col);
    }
    EXPECT_EQ(sm_resize(255, 80), -1);
    EXPECT_EQ(sm_display_rows(), 12);
}

TEST_F(WindowStack, ACentredDialogOpensInTheMiddle)
{
    plain("dialog", 4, 16, 0, SCR_DIALOG);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("dialog", 0, 0), 0);
    EXPECT_EQ(sm_cur_screen->display_row_offset, 4);  // (12 - 4) / 2
    EXPECT_EQ(sm_cur_screen->display_col_offset, 12); // (40 - 16) / 2
}

TEST_F(WindowStack, TheCursorFollowsIntoTheViewport)
{
    SmScreen *s = screen_new(nullptr, 30, 20);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 1), 0);
    ASSERT_NE(widget_new(s, 1, 1, 10, 2, 1, 0, 5, WT_FIELD), nullptr);
    register_screen("tall", s);
    ASSERT_EQ(sm_r_form("tall"), 0);
    SmScreen *w = sm_cur_screen;
    sm_viewport(0, 0, 10, 20, 0, 0);
    ASSERT_EQ(w->view_first_row, 0);
    w->current_element = w->elements[0];
    sm_viewport_follow_cursor(w);
    // The cursor on row 10 just below rows 0..9: 10 - 10 * 55 / 144 = 7 rows down.
    EXPECT_EQ(w->view_first_row, 7);
    EXPECT_EQ(w->view_last_row, 16);
}

// A screen built and registered stays the test's: widgets kept from building are still its
// own, and the open screen read from the image has widgets of its own.
TEST_F(WindowStack, ARegisteredScreenKeepsItsWidgetsBesideTheOpenCopy)
{
    SmScreen *s = screen_new(nullptr, 8, 20);
    s->default_attr = 7;
    ASSERT_EQ(screen_elements_reserve(s, 2), 0);
    SmWidget *kept = widget_new(s, 1, 2, 2, 3, 1, 0, 6, WT_FIELD);
    ASSERT_NE(kept, nullptr);
    register_screen("kept", s);
    ASSERT_EQ(sm_r_form("kept"), 0);
    EXPECT_EQ(kept->head.owner, s);
    EXPECT_EQ(kept->length, 6);
    EXPECT_EQ(kept->element_count, 2);
    SmWidget *open = open_widget(2);
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open, kept);
    EXPECT_EQ(open->head.owner, sm_cur_screen);
    EXPECT_EQ(open->length, kept->length);
    EXPECT_EQ(open_widget(3), nullptr);
}

TEST_F(WindowStack, ScreenSupplyHookHasItsOwnSlot)
{
    static std::vector<std::string> asked;
    asked.clear();
    sm_screen_supply_hook([](int operation, void *, void *request) {
        asked.push_back(std::to_string(operation) + " " + static_cast<SmScreenRequest *>(request)->name);
        return 0;
    });
    EXPECT_EQ(sm_r_form("base"), 0);
    sm_screen_supply_hook(nullptr);
    EXPECT_EQ(asked, (Names{"6 base"}));
}

TEST(WindowCancel, CancelEndsWithAFailureStatus)
{
    EXPECT_EXIT(sm_cancel(0), ::testing::ExitedWithCode(1), "");
}
