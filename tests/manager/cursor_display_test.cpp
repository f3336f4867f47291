// The cursor-position display: while on, the last columns of the status line show the cursor's
// row and column counted from 1, kept there when the status line is rebuilt; off, they are
// blank and the key time-out function installed before is back.
#include "tests/manager/display_support.h"

#include <algorithm>
#include <functional>

#include "foundation/test_support.h"
#include "manager/display/sm_display.h"
#include "manager/term/sm_keys.h"
#include "manager/messages/sm_msgline.h"
#include "manager/term/term_file_write.h"
#include "manager/term/video_key_setup.h"
#include "vnt/sm_install.h"
#include "vnt/sm_keys.h"
#include "vnt/sm_messages.h"
#include "vnt/sm_startup.h"

using display_test::DisplayFixture;

namespace {

int load_video(const std::string &source)
{
    std::string image = test_support::written_bytes([&](KFILE *out) {
        char error[128] = "";
        return sm_videofile_compile(source.data(), source.size(), out, error, sizeof error);
    });
    return sm_vinit(image.data(), static_cast<long>(image.size()));
}

int application_timeout(void) { return 0; }

struct CursorDisplay : DisplayFixture {
    void SetUp() override
    {
        DisplayFixture::SetUp();
        SmScreen *s = screen_new(nullptr, 8, 30);
        s->default_attr = 7;
        screen_elements_reserve(s, 1);
        ASSERT_NE(widget_new(s, 1, 1, 2, 5, 0, 0, 10, 0), nullptr);
        register_screen("form", s);
    }
    void TearDown() override
    {
        sm_c_vis(0);
        int count = 0;
        sm_install(SM_HOOK_TIMEOUT, nullptr, &count);
        sm_setbkstat("", 7);
        DisplayFixture::TearDown();
        sm_video_file_forget();
    }
    std::string shown_tail()
    {
        std::string text = sm_msgline_shown_text();
        text.resize(40, ' ');
        return text.substr(32, 7);
    }
    void open_on_field()
    {
        ASSERT_EQ(sm_r_form("form"), 0);
        sm_cur_screen->current_element = sm_cur_screen->elements[0];
        sm_cur_screen->flags |= SCR_RECOMPUTE_CURSOR;
    }
};

TEST_F(CursorDisplay, ShowsTheCursorAndKeepsItThroughStatusLineRebuilds)
{
    ASSERT_EQ(load_video("lines = bytes: 13\ncolumns = bytes: 40\ncursor_visibility = 3\n"), 0);
    FuncEntry before{"app", SM_FUNC(application_timeout), SM_LANG_C, 9, 0, 0};
    int count = 1;
    sm_install(SM_HOOK_TIMEOUT, &before, &count);
    open_on_field();

    ASSERT_EQ(sm_c_vis(1), 0);
    EXPECT_EQ(sm_cursor_display_on(), 1);
    EXPECT_EQ(shown_tail(), "  3,  6");
    count = -1;
    FuncEntry *timeout = sm_install(SM_HOOK_TIMEOUT, nullptr, &count);
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(timeout->options, 3) << "the period of the video file";

    sm_setbkstat("Ready", 7); // the status line is rebuilt
    sm_flush();
    EXPECT_EQ(sm_msgline_shown_text().substr(0, 5), "Ready");
    EXPECT_EQ(shown_tail(), "  3,  6");
    EXPECT_EQ(sm_display_shown_text(sm_display_status_line()).substr(32, 7), "  3,  6");

    ASSERT_EQ(sm_c_vis(0), 0);
    EXPECT_EQ(sm_cursor_display_on(), 0);
    EXPECT_EQ(shown_tail(), "       ");
    count = -1;
    timeout = sm_install(SM_HOOK_TIMEOUT, nullptr, &count);
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(timeout->function, SM_FUNC(application_timeout));
    EXPECT_EQ(sm_hook_function(SM_HOOK_STATUS_LINE), nullptr);
}

TEST_F(CursorDisplay, ATerminalWithoutAPeriodShowsNothing)
{
    ASSERT_EQ(load_video("lines = bytes: 13\ncolumns = bytes: 40\n"), 0);
    open_on_field();
    ASSERT_EQ(sm_c_vis(1), 0);
    EXPECT_EQ(sm_cursor_display_on(), 0);
    EXPECT_EQ(sm_hook_function(SM_HOOK_TIMEOUT), nullptr);
    EXPECT_EQ(shown_tail(), "       ");
}

} // namespace

namespace {

// The message line shows the first source that applies: a pending message, "Wait" while the
// program works, the current field's status text, the screen's, "Ready" while a key is
// awaited, and the background status.
TEST_F(DisplayFixture, TheMessageLineShowsTheFirstSourceThatApplies)
{
    SmScreen *built_screen = screen_new(nullptr, 8, 30);
    screen_elements_reserve(built_screen, 2);
    ASSERT_NE(widget_new(built_screen, 1, 1, 2, 5, 0, 0, 10, 0), nullptr);
    ASSERT_NE(widget_new(built_screen, 2, 1, 4, 5, 0, 0, 10, 0), nullptr);
    register_screen("form", built_screen);
    ASSERT_EQ(sm_r_form("form"), 0);
    SmScreen *screen = sm_cur_screen;
    ASSERT_EQ(edit_set_str(screen->elements[0]->widget, 6, "field status"), 0);
    sm_msg_set(32837, "Wait");
    sm_msg_set(32836, "Ready");
    sm_setbkstat("background", 7);
    struct Case {
        int status_flag;
        const char *pending;
        int field;
        const char *screen_status;
        const char *shown;
    } cases[] = {
        {-1, "note", 1, "screen status", "note"},
        {-1, nullptr, 1, "screen status", "Wait"},
        {1, nullptr, 1, "screen status", "field status"},
        {1, nullptr, 2, "screen status", "screen status"},
        {0, nullptr, 0, "screen status", "screen status"},
        {1, nullptr, 2, nullptr, "Ready"},
        {0, nullptr, 2, nullptr, "background"},
    };
    for (const Case &c : cases) {
        sm_status_flag_set(c.status_flag);
        screen->current_element = c.field ? screen->elements[c.field - 1] : nullptr;
        if (c.screen_status)
            edit_set_str(screen, 6, c.screen_status);
        else
            edit_set(screen, 6, nullptr, 0);
        sm_d_msg_line(c.pending, 7);
        sm_statline_refresh();
        EXPECT_EQ(sm_msgline_shown_text(), c.shown) << c.status_flag << " field " << c.field;
    }
    sm_status_flag_set(0);
    sm_msg_override_clear();
}

std::vector<std::string> lines_while_waiting;
int waiting_device(int wait)
{
    if (wait == 0)
        return 0;
    lines_while_waiting.push_back(sm_msgline_shown_text());
    return 'x';
}

TEST_F(DisplayFixture, AWorkingStatusSaysReadyWhileAKeyIsAwaited)
{
    sm_msg_set(32837, "Wait");
    sm_msg_set(32836, "Ready");
    lines_while_waiting.clear();
    SmKeyDevice previous = sm_key_device(waiting_device);
    sm_setstatus(1);
    EXPECT_EQ(sm_msgline_shown_text(), "Wait");
    EXPECT_EQ(sm_getkey(), 'x');
    EXPECT_EQ(lines_while_waiting, (std::vector<std::string>{"Ready"}));
    EXPECT_EQ(sm_msgline_shown_text(), "Wait");
    EXPECT_EQ(sm_status_flag(), -1);
    sm_setstatus(0);
    EXPECT_EQ(sm_msgline_shown_text(), "");
    sm_key_device(previous);
    sm_key_reset();
    sm_msg_override_clear();
}

TEST_F(DisplayFixture, ABusyCursorSaysWaitUntilTheNextKeyAndTheAutoBusyStateSaysNothing)
{
    sm_msg_set(32837, "Wait");
    sm_msg_set(32836, "Ready");
    lines_while_waiting.clear();
    SmKeyDevice previous = sm_key_device(waiting_device);
    const int start = sm_delay_cursor(-1);
    EXPECT_EQ(sm_delay_cursor(2), start) << "state 2 is not stored";
    EXPECT_EQ(sm_delay_cursor(-1), start);
    EXPECT_EQ(sm_msgline_shown_text(), "Wait");
    EXPECT_EQ(sm_getkey(), 'x');
    EXPECT_EQ(lines_while_waiting, (std::vector<std::string>{""})) << "the busy flag ends at the wait";
    EXPECT_EQ(sm_msgline_shown_text(), "");

    sm_delay_cursor(4);
    EXPECT_EQ(sm_status_flag(), -1);
    EXPECT_EQ(sm_msgline_shown_text(), "") << "the auto-busy state shows no Wait";
    EXPECT_EQ(sm_delay_cursor(0), 4);
    EXPECT_EQ(sm_status_flag(), 0) << "the status from before the auto-busy state";
    sm_key_device(previous);
    sm_key_reset();
    sm_msg_override_clear();
}

// What a test leaves on the message line is gone once the line is reset, as every display
// test's fixture does before and after it runs: the shown text, the pending message, the
// background status, a switched-off redraw and the question's position.
TEST_F(DisplayFixture, TheMessageLineResetForgetsEverythingLeftOnIt)
{
    sm_setbkstat("status", 7);
    sm_d_msg_line("pending", 7);
    sm_msg_bottom("left over", 7);
    sm_query_pos_set(3, 4);
    sm_statline_enable(0);
    ASSERT_EQ(sm_msgline_shown_text(), "left over");

    sm_msgline_reset();
    EXPECT_EQ(sm_msgline_shown_text(), "");
    EXPECT_EQ(sm_msgline_current(nullptr), nullptr);
    int line = -1, column = -1;
    sm_query_pos_get(&line, &column);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
    sm_statline_refresh(); // redrawn (the switch is on again) from no source at all
    EXPECT_EQ(sm_msgline_shown_text(), "");
    EXPECT_EQ(sm_statline_enable(1), 1);
}

} // namespace

namespace {

// A refresh that finds the same source and text draws nothing, so what was laid over the line
// stays; a new message, even with the same text, a new background status or a cleared line
// draws again.
TEST_F(DisplayFixture, ARefreshDrawsOnlyWhenWhatItWouldShowChanged)
{
    auto lay_marker = [] {
        sm_msgline_put("XY", 0, 2, 7, 1);
        sm_msgline_show();
    };
    struct Step {
        const char *what;
        std::function<void()> action;
        const char *shown;
    } steps[] = {
        {"background", [] { sm_setbkstat("background", 7); }, "background"},
        {"marker", lay_marker, "XYckground"},
        {"unchanged refresh", [] { sm_statline_refresh(); }, "XYckground"},
        {"same background again", [] { sm_setbkstat("background", 7); }, "background"},
        {"marker", lay_marker, "XYckground"},
        {"cleared", [] { sm_msgline_clear(); }, "background"},
        {"message", [] { sm_d_msg_line("note", 7); }, "note"},
        {"marker", lay_marker, "XYte"},
        {"unchanged refresh", [] { sm_statline_refresh(); }, "XYte"},
        {"same message again", [] { sm_d_msg_line("note", 7); }, "note"},
        {"message dropped", [] { sm_d_msg_line("", 7); }, "background"},
        {"direct writer", [] { sm_msg_bottom("other", 7); }, "other"},
        {"refresh after it", [] { sm_statline_refresh(); }, "background"},
    };
    for (const Step &step : steps) {
        step.action();
        EXPECT_EQ(sm_msgline_shown_text(), step.shown) << step.what;
    }
}

// sm_msg lays a text at a column of the line, at most `length` columns, in the attribute the
// line was last drawn with; a column outside the line lays nothing.
TEST_F(DisplayFixture, AMessageTextIsLaidAtItsColumnWithinItsLength)
{
    const int width = sm_display_cols();
    struct Case {
        int column;
        int length;
        const char *text;
        std::string shown;
        int result;
    } cases[] = {
        {2, 3, "abc", "01abc56789", 5},
        {2, 2, "abc", "01ab456789", 4 | SM_MSGLINE_LEFT_OVER},
        {0, 0, "abc", "0123456789", 0},
        {-1, 3, "abc", "0123456789", -1},
        {width, 3, "abc", "0123456789", width},
        {width - 2, 5, "abc", "0123456789" + std::string(static_cast<size_t>(width - 12), ' ') + "ab",
         width | SM_MSGLINE_LEFT_OVER},
    };
    for (const Case &c : cases) {
        sm_msg_bottom("0123456789", 0x47);
        EXPECT_EQ(sm_msg(c.column, c.length, c.text), c.result) << c.column << "," << c.length;
        EXPECT_EQ(sm_msgline_shown_text(), c.shown) << c.column << "," << c.length;
    }
    sm_msg_bottom("", 0x17);
    sm_msg(4, 2, "ab");
    EXPECT_EQ(sm_msgline_shown_attr(4), 0x17);
    EXPECT_EQ(sm_msgline_shown_attr(3), 7);
}

// With option SMSGPOS p the message line (the last row) goes to device row p - 1 and the rows
// from there on move down one; the mapping back undoes it for every row.
TEST_F(DisplayFixture, TheMessageLinePositionMapsRowsToTheDeviceAndBack)
{
    const int m = sm_display_rows(); // the message line follows the body rows
    const int rows = m + 1;
    struct Case {
        int position;
        int row;
        int device;
    } cases[] = {
        {1, m, 0}, {1, 0, 1}, {1, m - 1, m},
        {3, 1, 1}, {3, 2, 3}, {3, m, 2}, {3, m - 1, m},
        {rows, 0, 0}, {rows, m, m},
    };
    for (const Case &c : cases) {
        sm_option(SMSGPOS, c.position);
        EXPECT_EQ(sm_row_to_device(c.row), c.device) << "p " << c.position << " row " << c.row;
        EXPECT_EQ(sm_row_from_device(c.device), c.row) << "p " << c.position << " device " << c.device;
    }
    for (int position : {1, 2, rows / 2, rows}) {
        sm_option(SMSGPOS, position);
        std::vector<int> devices;
        for (int row = 0; row < rows; row++) {
            int device = sm_row_to_device(row);
            EXPECT_EQ(sm_row_from_device(device), row) << "p " << position;
            devices.push_back(device);
        }
        std::sort(devices.begin(), devices.end());
        EXPECT_EQ(std::adjacent_find(devices.begin(), devices.end()), devices.end()) << "p " << position;
    }
}

// The terminal gets the message line on the device row SMSGPOS names, and nothing else there.
TEST_F(DisplayFixture, TheMessageLineIsDrawnOnTheDeviceRowItsPositionNames)
{
    const int m = sm_display_rows();
    for (int position : {1, 5, m + 1}) {
        sm_option(SMSGPOS, position);
        sm_setbkstat("status", 7);
        display_test::spans().clear();
        sm_rescreen();
        sm_flush();
        std::vector<int> status_rows;
        for (const display_test::Span &span : display_test::spans())
            if (span.text.rfind("status", 0) == 0)
                status_rows.push_back(span.row);
        EXPECT_EQ(status_rows, std::vector<int>{position - 1}) << "p " << position;
        for (const display_test::Span &span : display_test::spans()) {
            if (span.row == position - 1) {
                EXPECT_EQ(span.text.rfind("status", 0), 0u) << "p " << position << ": " << span.text;
            }
        }
    }
}

// A key region starts at its column; recording one drops those that start inside its range.
TEST_F(DisplayFixture, KeyRegionsOfTheMessageLineGiveTheKeyOfTheRegionClicked)
{
    struct Step {
        int column, key, first, last;
        std::vector<std::pair<int, int>> clicks; // column, key
    } steps[] = {
        {0, MOUS, 0, 40, {{0, MOUS}, {39, MOUS}, {79, MOUS}}},
        {40, 500, 40, 80, {{39, MOUS}, {40, 500}, {79, 500}}},
        {20, 600, 10, 40, {{5, MOUS}, {25, 600}, {45, 500}}},
        {0, 700, 0, 30, {{5, 700}, {25, 700}, {45, 500}}},
        {50, 800, 0, 40, {{55, 500}, {5, 700}}}, // outside its range: nothing recorded
    };
    for (const Step &step : steps) {
        sm_statline_key_region(step.column, step.key, step.first, step.last);
        for (auto [column, key] : step.clicks)
            EXPECT_EQ(sm_statline_key_at(column), key) << "region at " << step.column << ", click " << column;
    }
    sm_msgline_reset();
    EXPECT_EQ(sm_statline_key_at(5), 0);
}

} // namespace
