// The cursor-position display: while on, the last columns of the status line show the cursor's
// row and column counted from 1, kept there when the status line is rebuilt; off, they are
// blank and the key time-out function installed before is back.
#include "tests/manager/display_support.h"

#include "foundation/test_support.h"
#include "manager/sm_display.h"
#include "manager/sm_msgline.h"
#include "manager/term_file_write.h"
#include "manager/video_key_setup.h"
#include "vnt/sm_install.h"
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
