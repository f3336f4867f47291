// The keyboard and mouse window sizer: the steps of each mode on the edited rectangle, and
// whole runs on a window with keys from a key list (moving, sizing, the fixed-size flag, the
// markers, refusal with a presentation driver).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "display_support.h"
#include "manager/input/motion.h"
#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_stack.h"
#include "manager/windows/window_setup.h"
#include "manager/windows/window_sizer.h"
#include "manager/windows/window_viewport.h"
#include "property/core/pr_request.h"
#include "vnt/sm_field.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_menu.h"
#include "vnt/sm_messages.h"

using namespace display_test;

namespace {

struct Sizer : DisplayFixture {
    // A bordered 6 x 16 window at display row 3, column 5 over a form.
    SmScreen *open_window(std::uint32_t flags = 0)
    {
        plain("form", 12, 40);
        plain("win", 6, 16, 0x80, flags);
        EXPECT_EQ(sm_r_form("form"), 0);
        EXPECT_EQ(sm_r_window("win", 3, 5), 0);
        return sm_cur_screen;
    }
    // A sibling group of bordered 4 x 10 windows "one", "two" (and "three") over a form.
    void open_siblings(int count)
    {
        plain("form", 12, 40);
        ASSERT_EQ(sm_r_form("form"), 0);
        const char *names[] = {"one", "two", "three"};
        const int columns[] = {1, 12, 24};
        for (int k = 0; k < count && k < 3; k++) {
            plain(names[k], 4, 10, 0x80);
            if (k > 0)
                sm_setsibling();
            ASSERT_EQ(sm_r_window(names[k], k + 1, columns[k]), 0);
        }
    }
    static int top(SmScreen *w) { return w->view_first_row + w->display_row_offset; }
    static int left(SmScreen *w) { return w->view_first_col + w->display_col_offset; }
    static int height(SmScreen *w) { return w->view_last_row - w->view_first_row + 1; }
    static int width(SmScreen *w) { return w->view_last_col - w->view_first_col + 1; }
    // The key list of sm_wsz_run: keys in reading order.
    static std::vector<int> key_list(std::vector<int> keys)
    {
        std::vector<int> list{static_cast<int>(keys.size())};
        list.insert(list.end(), keys.rbegin(), keys.rend());
        return list;
    }
};

TEST(SizerSteps, EachModeChangesTheRectangleAsItsTableSays)
{
    // Rows: viewport on display rows 4..8 showing screen rows 0..4 of 10; columns 10..29 of 40.
    const WszRectangle start{{4, 8, 4, 22, 9}, {10, 29, 10, 79, 39}};
    struct Case {
        const char *what;
        int key, mode, count;
        WszRectangle after;
    };
    const Case cases[] = {
        {"move HOME: first row and column 0", HOME, WSZ_MOVE, 1, {{0, 4, 0, 22, 9}, {0, 19, 0, 79, 39}}},
        {"move EMOH: last at the display's end", EMOH, WSZ_MOVE, 1, {{18, 22, 18, 22, 9}, {60, 79, 60, 79, 39}}},
        {"move down twice", DARR, WSZ_MOVE, 2, {{6, 10, 6, 22, 9}, {10, 29, 10, 79, 39}}},
        {"move left stops at column 0", LARR, WSZ_MOVE, 15, {{4, 8, 4, 22, 9}, {0, 19, 0, 79, 39}}},
        {"resize narrower", LARR, WSZ_RESIZE, 3, {{4, 8, 4, 22, 9}, {10, 26, 10, 79, 39}}},
        {"resize taller", DARR, WSZ_RESIZE, 2, {{4, 10, 4, 22, 9}, {10, 29, 10, 79, 39}}},
        {"resize EMOH grows to the screen's end", EMOH, WSZ_RESIZE, 1, {{4, 13, 4, 22, 9}, {10, 49, 10, 79, 39}}},
        {"offset EMOH shows the bottom-right", EMOH, WSZ_OFFSET, 1, {{4, 8, -1, 22, 9}, {10, 29, -10, 79, 39}}},
        {"offset down scrolls one row", DARR, WSZ_OFFSET, 1, {{4, 8, 3, 22, 9}, {10, 29, 10, 79, 39}}},
        {"rows-only offset ignores columns", RARR, WSZ_OFFSET_ROWS, 1, {{4, 8, 4, 22, 9}, {10, 29, 10, 79, 39}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_wsz_rectangle_set(start);
        EXPECT_EQ(sm_wsz_step(c.key, c.mode, c.count), 0);
        WszRectangle got = sm_wsz_rectangle();
        const WszGroup *g[] = {&got.rows, &got.columns}, *w[] = {&c.after.rows, &c.after.columns};
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(g[i]->first, w[i]->first);
            EXPECT_EQ(g[i]->last, w[i]->last);
            EXPECT_EQ(g[i]->origin, w[i]->origin);
        }
    }
    sm_wsz_rectangle_set(start);
    EXPECT_EQ(sm_wsz_step(HOME, WSZ_OFFSET_ROWS, 1), -1) << "HOME is refused in the one-way offset modes";
    EXPECT_EQ(sm_wsz_step('x', WSZ_MOVE, 1), -1);
}

TEST(SizerSteps, OffsetOnAScreenNoLargerThanItsViewportDoesNothing)
{
    const WszRectangle fits{{4, 8, 4, 22, 4}, {10, 29, 10, 79, 19}};
    for (int key : {LARR, RARR, UARR, DARR}) {
        sm_wsz_rectangle_set(fits);
        sm_wsz_step(key, WSZ_OFFSET, 3);
        EXPECT_EQ(sm_wsz_rectangle().rows.origin, 4);
        EXPECT_EQ(sm_wsz_rectangle().columns.origin, 10);
    }
}

TEST_F(Sizer, KeysMoveTheWindowAndTheMarkersCloseAgain)
{
    SmScreen *w = open_window();
    const int row = top(w), column = left(w);
    sm_msg_bottom("kept", 7);
    auto keys = key_list({RARR, RARR, DARR, TAB, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    EXPECT_EQ(top(w), row + 1);
    EXPECT_EQ(left(w), column + 2 + 4); // TAB steps by a tenth of the display's columns
    EXPECT_EQ(sm_cur_screen, w);
    EXPECT_EQ(stack_names(), (std::vector<std::string>{"form", "win"}));
    EXPECT_FALSE(sm_wsz_running());
    EXPECT_EQ(sm_msgline_shown_text(), "kept");
}

TEST_F(Sizer, HomeAndEndPlaceTheWindowAtTheDisplaysCorners)
{
    // HOME and EMOH, or the line-edge keys that the terminals' Home and End keys send.
    SmScreen *w = open_window();
    for (auto [first, last] : {std::pair{HOME, EMOH}, std::pair{BOLN, EOLN}}) {
        SCOPED_TRACE(first);
        auto home = key_list({first, EXIT});
        EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, home.data()), 0);
        EXPECT_EQ(top(w), 0);
        EXPECT_EQ(left(w), 0);
        auto end = key_list({last, EXIT});
        EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, end.data()), 0);
        EXPECT_EQ(top(w) + height(w) - 1, sm_display_rows() - 1);
        EXPECT_EQ(left(w) + width(w) - 1, sm_display_cols() - 1);
    }
}

TEST_F(Sizer, HomeKeepsTheWindowOffTheLinesKeptForTheMenuBar)
{
    struct Kept {
        Kept() { sm_reserved_top_lines_set(1); }
        ~Kept() { sm_reserved_top_lines_set(0); }
    } kept;
    SmScreen *w = open_window();
    auto home = key_list({HOME, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, home.data()), 0);
    EXPECT_EQ(top(w), 1);
    EXPECT_EQ(left(w), 0);
}

TEST_F(Sizer, ResizingChangesTheScreenAndZoomTakesAllThatFits)
{
    SmScreen *w = open_window();
    auto keys = key_list({SM_PF(3), RARR, RARR, DARR, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    EXPECT_EQ(w->cols, 18);
    EXPECT_EQ(w->rows, 7);
    EXPECT_EQ(width(w), 18);
    auto zoom = key_list({ZOOM, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_RESIZE, 0, zoom.data()), 0);
    EXPECT_EQ(height(w), 7) << "the screen itself limits the window";

    // A screen larger than the display: ZOOM takes the whole display.
    plain("big", 20, 60, 0x80);
    ASSERT_EQ(sm_r_window("big", 3, 5), 0);
    SmScreen *big = sm_cur_screen;
    sm_viewport_set(big, 3, 5, 4, 10, 0, 0);
    ASSERT_EQ(height(big), 4);
    auto zoom_again = key_list({ZOOM, EXIT}); // a key list is used up as it is read
    EXPECT_EQ(sm_wsz_run(WSZ_RESIZE, 0, zoom_again.data()), 0);
    EXPECT_EQ(top(big), 0);
    EXPECT_EQ(left(big), 0);
    EXPECT_EQ(height(big), sm_display_rows());
    EXPECT_EQ(width(big), sm_display_cols());
}

TEST_F(Sizer, AFixedSizeWindowIsOnlyMoved)
{
    SmScreen *w = open_window(SCR_NOT_RESIZEABLE);
    auto refused = key_list({EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_RESIZE, 0, refused.data()), -1);
    auto keys = key_list({SM_PF(3), RARR, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    EXPECT_EQ(w->cols, 16) << "PF3 kept move mode";
    EXPECT_EQ(left(w), 6);
}

TEST_F(Sizer, APresentationDriverRefusesTheSizer)
{
    open_window();
    pi_set_control_hook([](int, long, void *) { return 0; });
    EXPECT_EQ(sm_winsize(), -1);
    pi_set_control_hook(nullptr);
}

TEST_F(Sizer, PF5GoesOnWithTheNextWindowOfTheSiblingGroup)
{
    open_siblings(3);
    SmScreen *two = sm_top_window->below;
    SmScreen *three = sm_top_window;
    const int two_row = top(two), three_row = top(three);
    // PF5 leaves "three" and sizes "two", which comes to the top; DARR moves it down.
    auto keys = key_list({SM_PF(5), DARR, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    EXPECT_EQ(sm_cur_screen, two);
    EXPECT_EQ(sm_top_window, two);
    EXPECT_EQ(top(two), two_row + 1);
    EXPECT_EQ(top(three), three_row);
    EXPECT_FALSE(sm_wsz_running());
    // From the group's bottom the walk starts again at the top.
    ASSERT_EQ(sm_wselect(1), 1);
    SmScreen *one = sm_cur_screen;
    ASSERT_EQ(std::string(one->name), "one");
    auto again = key_list({SM_PF(5), EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, again.data()), 0);
    EXPECT_NE(sm_cur_screen, one);
}

TEST_F(Sizer, WithoutAMenuManagerTheModeIsOnTheMessageLine)
{
    open_window();
    sm_msg_bottom("before", 7);
    static std::string shown;
    shown.clear();
    // PF4 from the key list; the device then sees the offset mode's message and ends the run.
    sm_key_device([](int) -> int {
        shown = sm_msgline_shown_text();
        return EXIT;
    });
    auto keys = key_list({SM_PF(4)});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    sm_key_device(nullptr);
    EXPECT_EQ(shown, sm_msg_get(32847));
    EXPECT_EQ(sm_msgline_shown_text(), "before") << "the message line is given back";
}

// The menu manager's side: the sizer menu installed while the sizer runs, its items marked.
std::vector<std::string> menu_requests;
int viewport_item_active = -1; // the last value the window stack gave "sm_vp_resize"
int recording_menu_hook(int request, int argument, void *record)
{
    if (request == 16) // every display flush sends it; not the sizer's
        return MNERR_OK;
    auto *r = static_cast<MenuRequest *>(record);
    // Each window that comes to the top offers the viewport item anew: the stack's, not the sizer's.
    if (request == 32 && r && r->menu && std::string(r->menu) == "sm_viewport_menu") {
        viewport_item_active = r->int_value;
        return MNERR_OK;
    }
    std::string line = std::to_string(request) + ":" + std::to_string(argument);
    if (r && request != 11) {
        line += std::string(" ") + (r->script ? r->script : "") + "/" + (r->menu ? r->menu : "");
        if (r->item)
            line += std::string("/") + r->item + " " + std::to_string(r->property) + "=" + std::to_string(r->int_value);
    }
    menu_requests.push_back(line);
    return MNERR_OK;
}

TEST_F(Sizer, WithAMenuManagerTheSizerMenuIsInstalledAndMarked)
{
    open_window(SCR_NOT_RESIZEABLE);
    menu_requests.clear();
    viewport_item_active = -1;
    SmMenuHook previous = sm_menu_hook_set(recording_menu_hook);
    sm_msg_bottom("before", 7);
    auto keys = key_list({SM_PF(4), EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    sm_menu_hook_set(previous);
    const std::vector<std::string> expected = {
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_next 209=0", // not a sibling window
        "41:4 smsysmen/sm_win_size_menu",
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_move 208=1",
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_resize 208=0",
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_offset 208=0",
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_resize 209=0", // a fixed-size window
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_move 208=0",
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_resize 208=0",
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_offset 208=1",
        "32:0 smsysmen/sm_win_size_menu/sm_wsz_resize 209=0",
        "42:4 /",
    };
    EXPECT_EQ(menu_requests, expected);
    EXPECT_EQ(viewport_item_active, 0) << "the fixed-size window is back on top";
    EXPECT_EQ(sm_msgline_shown_text(), "before") << "no mode message with a menu";
}

TEST_F(Sizer, HelpShowsTheSizersHelpScreen)
{
    SmScreen *w = open_window();
    plain("qmviewhl", 8, 30, 0x80);
    static std::string seen;
    seen.clear();
    // The key read while the help is shown is scripted through the input device.
    sm_key_device([](int) -> int {
        if (seen.empty())
            seen = sm_top_window && sm_top_window->name ? sm_top_window->name : "";
        return EXIT;
    });
    auto keys = key_list({HELP, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    sm_key_device(nullptr);
    EXPECT_EQ(seen, "qmviewhl");
    EXPECT_EQ(sm_cur_screen, w) << "the help closed again";
}

TEST_F(Sizer, StartsOnlyWhenTheInputLoopIsIdleOrBusyWordHasBit4)
{
    open_window();
    const int busy = sm_input_busy;
    struct Case {
        int word;
        int result;
        const char *why;
    };
    const Case cases[] = {
        {0, 0, "idle"},
        {0x1, -1, "a message waits for its acknowledgement"},
        {0x8, -1, "the system menu is open (it passes the sizer its keys after closing)"},
        {0x4, -1, "the value 4 is not bit 4"},
        {0x10, 0, "bit 4"},
        {0x11, 0, "bit 4 with others"},
    };
    for (const Case &c : cases) {
        sm_input_busy = c.word;
        auto keys = key_list({EXIT});
        EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), c.result) << c.why;
    }
    sm_input_busy = busy;
}

std::vector<std::pair<int, int>> hook_calls;
int recording_hook(int request, PropRequest *data)
{
    hook_calls.emplace_back(request, data ? data->ival : 0);
    return 0;
}

TEST_F(Sizer, AControlStringKeyGoesToTheExtensionHookAndOtherKeysRing)
{
    SmScreen *w = open_window();
    const int row = top(w);
    hook_calls.clear();
    PropItemHook previous = pr_set_ext_hook(recording_hook);
    const long bells = sm_bell_count();
    auto keys = key_list({QCTL, 'x', DARR, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    pr_set_ext_hook(previous);
    EXPECT_EQ(hook_calls, (std::vector<std::pair<int, int>>{{PR_HOOK_KEY, QCTL}}));
    EXPECT_EQ(sm_bell_count(), bells + 1) << "only the key the sizer does not know rings";
    EXPECT_EQ(top(w), row + 1) << "the sizer went on after the hook";
}

// The sizer selects the windows it walks at the application's selection level: the level seen
// while it runs, before and after PF5, is the one it started on.
TEST_F(Sizer, WindowsAreSelectedAtTheCurrentSelectionLevel)
{
    static std::vector<int> levels;
    levels.clear();
    open_siblings(2);
    const int level = sm_wselect_level_step(0);
    PropItemHook previous = pr_set_ext_hook([](int, PropRequest *) {
        levels.push_back(sm_wselect_level_step(0));
        return 0;
    });
    auto keys = key_list({QCTL, SM_PF(5), QCTL, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    pr_set_ext_hook(previous);
    EXPECT_EQ(levels, (std::vector<int>{level, level}));
    EXPECT_EQ(sm_wselect_level_step(0), level);
}

} // namespace

TEST_F(Sizer, WhileACharacterModeMenuRunsOnlyTheRightBorderDragStarts)
{
    SmScreen *w = open_window();
    const int state = sm_menu_state_set(0);
    const struct {
        int mode, expected;
    } cases[] = {{WSZ_MOVE, -1}, {WSZ_RESIZE, -1}, {WSZ_OFFSET, -1}, {WSZ_OFFSET_COLUMNS, -1}, {WSZ_OFFSET_ROWS, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        auto keys = key_list({EXIT});
        EXPECT_EQ(sm_wsz_run(c.mode, 0, keys.data()), c.expected);
        EXPECT_EQ(sm_cur_screen, w);
    }
    sm_menu_state_set(state);
}

namespace {

// Scrolling a screen inside its window leaves the cursor at the viewport's middle, and the field
// under it becomes the current one, as a click there would make it.
TEST_F(Sizer, AfterScrollingTheFieldUnderTheCursorIsCurrent)
{
    plain("form", 12, 40);
    SmScreen *s = screen_new(nullptr, 20, 60);
    s->default_attr = 7;
    s->style = 0x80;
    ASSERT_EQ(screen_elements_reserve(s, 6), 0);
    ASSERT_NE(widget_new(s, 1, 1, 1, 1, 0, 0, 4, WT_FIELD), nullptr);
    for (int field = 2; field <= 6; field++) // the rows the bottom-right part shows
        ASSERT_NE(widget_new(s, field, 1, 12 + field, 40, 0, 0, 19, WT_FIELD), nullptr);
    register_screen("tall", s);
    ASSERT_EQ(sm_r_form("form"), 0);
    ASSERT_EQ(sm_r_window("tall", 1, 1), 0);
    SmScreen *w = sm_cur_screen;
    sm_viewport_set(w, 1, 1, 6, 20, 0, 0);
    ASSERT_EQ(sm_getcurno(), 1);
    auto keys = key_list({SM_PF(4), EMOH, EXIT});
    EXPECT_EQ(sm_wsz_run(WSZ_MOVE, 0, keys.data()), 0);
    EXPECT_GT(sm_getcurno(), 1);
    EXPECT_EQ(sm_field_at_pos(w, w->cursor_row, w->cursor_col), sm_getcurno());
}

} // namespace
