// The message line with a presentation layer: every change reaches it as request 1024 with the
// screen-changed mark, unless the status-line function shows the line itself; leaving a field's
// status text clears the pane before the background status shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hooks/hooks_internal.h"
#include "manager/display/sm_display.h"
#include "manager/messages/sm_msgline.h"
#include "manager/windows/window_stack.h"
#include "screen/objects/edit_list.h"
#include "screen/objects/obj_build.h"
#include "screen/objects/obj_model.h"
#include "vnt/pi_driver.h"
#include "vnt/pi_hooks.h"
#include "vnt/sm_install.h"
#include "vnt/sm_options.h"

namespace {

// What the layer heard: the mark and the line's text at each status-line request.
struct Heard {
    long mark;
    std::string text;
    bool operator==(const Heard &) const = default;
};
std::vector<Heard> heard;

int hear(int request, long argument, void *)
{
    if (request == PI_CTL_STATUS_SET)
        heard.push_back({argument, sm_msgline_shown_text()});
    return 0;
}

int status_answer;
int status_calls;
int status_function()
{
    status_calls++;
    return status_answer;
}

constexpr int kEditStatusText = 6;

class MessageLinePresented : public ::testing::Test {
protected:
    void SetUp() override
    {
        sm_display_set_size(24, 80);
        sm_msgline_reset();
        heard.clear();
        status_calls = 0;
        kept = pi_set_control_hook(hear);
    }
    void TearDown() override
    {
        sm_install_one(SM_HOOK_STATUS_LINE, nullptr);
        pi_set_control_hook(kept);
        sm_cur_screen = nullptr;
        if (screen)
            screen_free(screen);
        sm_option_reset_defaults();
        sm_msgline_reset();
    }
    // A screen of two fields, the first with a status text, current with the cursor in `field`.
    void open_form(int field)
    {
        screen = screen_new("form", 24, 80);
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen_elements_reserve(screen, 2), 0);
        SmWidget *named = widget_new(screen, 1, 1, 1, 1, 1, 0, 10, 0);
        SmWidget *plain = widget_new(screen, 2, 1, 2, 1, 1, 0, 10, 0);
        ASSERT_TRUE(named && plain);
        edit_set_str(named, kEditStatusText, "Enter the name");
        screen->window_id = 4;
        screen->current_element = (field == 1 ? named : plain)->first;
        sm_cur_screen = screen;
    }
    SmScreen *screen = nullptr;
    PiControlHook kept = nullptr;
};

TEST_F(MessageLinePresented, TheStatusLineFunctionMayShowTheLineItself)
{
    struct Case {
        const char *what;
        bool installed;
        int answer;
        std::vector<Heard> heard;
    };
    const Case cases[] = {
        {"no status-line function", false, 0, {{0, "Filed"}}},
        {"the function leaves the line to the layer", true, 0, {{0, "Filed"}}},
        {"the function showed it", true, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sm_install_one(SM_HOOK_STATUS_LINE, c.installed ? SM_FUNC(status_function) : nullptr);
        status_answer = c.answer;
        status_calls = 0;
        heard.clear();
        sm_d_msg_line("Filed", 7);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(status_calls, c.installed ? 1 : 0);
        EXPECT_EQ(sm_msgline_shown_text(), "Filed"); // shown either way
        sm_install_one(SM_HOOK_STATUS_LINE, nullptr);
        sm_d_msg_line("", 7);
    }
}

TEST_F(MessageLinePresented, TheMarkTellsWhenTheLineNoLongerBelongsToTheScreen)
{
    sm_setbkstat("Idle", 7);
    EXPECT_EQ(heard, (std::vector<Heard>{{1, "Idle"}})); // the background status: no screen's
    heard.clear();
    sm_setbkstat("Idle", 7); // the same text drawn again still belongs to no screen
    EXPECT_EQ(heard, (std::vector<Heard>{{1, "Idle"}}));

    heard.clear();
    sm_d_msg_line("Saved", 7); // set with no screen current, shown with none
    EXPECT_EQ(heard, (std::vector<Heard>{{0, "Saved"}}));
    heard.clear();
    sm_statline_refresh(); // nothing changed: nothing drawn, the mark cleared
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(sm_statline_screen_changed(), 0);

    open_form(2); // another screen current now: the message is no longer its own
    heard.clear();
    sm_msgline_clear();
    EXPECT_EQ(heard, (std::vector<Heard>{{1, "Saved"}}));
    EXPECT_EQ(sm_statline_screen_changed(), 0);
}

TEST_F(MessageLinePresented, LeavingAFieldsStatusTextClearsThePaneFirst)
{
    sm_setbkstat("Idle", 7);
    open_form(1);
    heard.clear();
    sm_statline_refresh();
    EXPECT_EQ(heard, (std::vector<Heard>{{0, "Enter the name"}}));

    screen->current_element = screen->elements[1];
    heard.clear();
    sm_statline_refresh();
    EXPECT_EQ(heard, (std::vector<Heard>{{0, ""}, {1, "Idle"}}));

    // Without a presentation layer the background status simply replaces the text.
    pi_set_control_hook(nullptr);
    screen->current_element = screen->elements[0];
    sm_statline_refresh();
    EXPECT_EQ(sm_msgline_shown_text(), "Enter the name");
    screen->current_element = screen->elements[1];
    sm_statline_refresh();
    EXPECT_EQ(sm_msgline_shown_text(), "Idle");
}

} // namespace
